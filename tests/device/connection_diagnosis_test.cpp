#include "device/connection_diagnosis.h"

#include "sim/pty_light.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// Failures show the text, not its UTF-16 units.
void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace lumora {

#if defined(Q_OS_LINUX)
namespace {

// Trees cut down from real machines in the style of the serial-device map's fixtures:
//   sysfs-doctor-none          a built-in UART and a USB receiver: no USB serial device
//   sysfs-doctor-prolific      one pl2303 adapter, ttyUSB0
//   sysfs-doctor-two-adapters  two pl2303-served adapters (Prolific's, ATEN's), ttyUSB0/1
//   sysfs-doctor-no-driver     a Prolific chip newer than the kernel: on USB, no tty
//   sysfs-doctor-other-maker   FTDI and CH340 adapters, ttyUSB0/1
//   sysfs                      the map's own recorded tree (no bus/usb/devices in it)
const QString kFixtures = QStringLiteral(LUMORA_SYSFS_FIXTURES);

// How a port of the fixture shows up in the dev folder the test makes.
enum class Node {
    Missing,   // listed in sysfs, not in /dev: pulled out just now
    Light,     // a virtual light
    HeldLight, // a virtual light another program holds open
};

struct FixtureCase
{
    const char *name;
    const char *fixture;
    std::vector<std::pair<const char *, Node>> nodes;
    ConnectionCause cause;
    const char *port; // tty name, or "" for none
    std::vector<const char *> others;
    std::vector<const char *> messageWords; // "%PORT" stands for the port's path
    std::vector<const char *> fixWords;
};

void PrintTo(const FixtureCase &row, std::ostream *os)
{
    *os << row.name;
}

// Another program that holds a port open, as ModemManager or a second editor would.
class PortHolderProcess
{
public:
    bool hold(const QString &port)
    {
        m_process.start(QStringLiteral(LUMORA_PORT_HOLDER_PATH), {port});
        return m_process.waitForReadyRead(30000) && m_process.readLine().trimmed() == "held";
    }
    ~PortHolderProcess()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(30000))
            m_process.kill();
    }
    qint64 pid() const { return m_process.processId(); }

private:
    QProcess m_process;
};

class ConnectionDiagnosisFixture : public testing::TestWithParam<FixtureCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dev.isValid());
        for (const auto &[tty, node] : GetParam().nodes) {
            if (node == Node::Missing)
                continue;
            auto light = std::make_unique<sim::PtyLight>();
            std::string error;
            ASSERT_TRUE(light->plugIn(&error)) << error;
            const QString path = m_dev.filePath(QString::fromLatin1(tty));
            ASSERT_TRUE(QFile::link(QString::fromStdString(light->portPath()), path));
            if (node == Node::HeldLight) {
                m_holders.push_back(std::make_unique<PortHolderProcess>());
                ASSERT_TRUE(m_holders.back()->hold(path));
            }
            m_lights.push_back(std::move(light));
        }
    }

    QString dev(const char *tty) const
    {
        return *tty == '\0' ? QString() : m_dev.filePath(QString::fromLatin1(tty));
    }

    QTemporaryDir m_dev;
    std::vector<std::unique_ptr<sim::PtyLight>> m_lights;
    std::vector<std::unique_ptr<PortHolderProcess>> m_holders;
};

TEST_P(ConnectionDiagnosisFixture, NamesTheCauseThePortAndTheFix)
{
    const FixtureCase &row = GetParam();
    ConnectionSources sources;
    const QString sysfs = kFixtures + u'/' + QString::fromLatin1(row.fixture);
    const SysfsSerialDeviceMap map(sysfs, m_dev.path());
    sources.map = &map;
    sources.sysfsRoot = sysfs;
    sources.devRoot = m_dev.path();
    const ConnectionDiagnosis diagnosis = runConnectionDiagnosis(sources);

    EXPECT_EQ(diagnosis.cause, row.cause) << diagnosis.message.toStdString();
    EXPECT_EQ(diagnosis.port, dev(row.port));
    QStringList others;
    for (const char *tty : row.others)
        others.append(dev(tty));
    EXPECT_EQ(diagnosis.others.join(u' '), others.join(u' '));
    EXPECT_FALSE(diagnosis.message.isEmpty());
    EXPECT_FALSE(diagnosis.fix.isEmpty());
    const auto expand = [this, &row](const char *word) {
        return QString::fromUtf8(word).replace(QStringLiteral("%PORT"), dev(row.port));
    };
    for (const char *word : row.messageWords)
        EXPECT_TRUE(diagnosis.message.contains(expand(word)))
            << word << " in " << diagnosis.message.toStdString();
    // A path means nothing to a pupil: it is the teacher's.
    EXPECT_FALSE(diagnosis.message.contains(u'/')) << diagnosis.message.toStdString();
    for (const char *word : row.fixWords)
        EXPECT_TRUE(diagnosis.fix.contains(expand(word)))
            << word << " in " << diagnosis.fix.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    RecordedSysfs,
    ConnectionDiagnosisFixture,
    testing::Values(
        FixtureCase{"NothingAttached",
                    "sysfs-doctor-none",
                    {},
                    ConnectionCause::NoUsbSerial,
                    "",
                    {},
                    {"見つかりません"},
                    {"USB"}},
        FixtureCase{"AdapterAnswers",
                    "sysfs-doctor-prolific",
                    {{"ttyUSB0", Node::Light}},
                    ConnectionCause::Ready,
                    "ttyUSB0",
                    {},
                    {"ライトのケーブルはつながっています。"},
                    {"%PORT"}},
        FixtureCase{"AdapterGoneBeforeItOpened",
                    "sysfs-doctor-prolific",
                    {{"ttyUSB0", Node::Missing}},
                    ConnectionCause::PortGone,
                    "ttyUSB0",
                    {},
                    {"外れた"},
                    {"%PORT"}},
        FixtureCase{"AdapterHeldByAnotherProgram",
                    "sysfs-doctor-prolific",
                    {{"ttyUSB0", Node::HeldLight}},
                    ConnectionCause::PortBusy,
                    "ttyUSB0",
                    {},
                    {"ライトのケーブル", "port_holder"},
                    {"port_holder", "プロセス番号", "%PORT"}},
        // The editor takes the last adapter listed; the pupil hears which, the teacher
        // which others are left alone.
        FixtureCase{"TwoAdaptersTheLastOneIsUsed",
                    "sysfs-doctor-two-adapters",
                    {{"ttyUSB0", Node::Light}, {"ttyUSB1", Node::Light}},
                    ConnectionCause::SeveralAdapters,
                    "ttyUSB1",
                    {"ttyUSB0"},
                    {"2 本"},
                    {"%PORT", "ttyUSB0", "lumora --port"}},
        // The one in use decides, even when the other would be free.
        FixtureCase{"TwoAdaptersTheUsedOneIsHeld",
                    "sysfs-doctor-two-adapters",
                    {{"ttyUSB0", Node::Light}, {"ttyUSB1", Node::HeldLight}},
                    ConnectionCause::PortBusy,
                    "ttyUSB1",
                    {"ttyUSB0"},
                    {"ほかのプログラム"},
                    {"port_holder", "%PORT"}},
        FixtureCase{"ProlificChipWithoutDriver",
                    "sysfs-doctor-no-driver",
                    {},
                    ConnectionCause::NoDriver,
                    "",
                    {},
                    {"先生"},
                    {"067b:23d3", "pl2303"}},
        // Another maker's adapters, one of them claiming to be "Prolific PL2303 compatible"
        // in its product string.
        FixtureCase{"OtherMakersAdapters",
                    "sysfs-doctor-other-maker",
                    {},
                    ConnectionCause::OtherMaker,
                    "ttyUSB0",
                    {"ttyUSB1"},
                    {"べつのUSBケーブル"},
                    {"lumora --port %PORT", "lumora-cli --port %PORT", "ttyUSB1"}},
        // The map's own recorded tree: five Prolific-served ports, none of them in /dev.
        FixtureCase{"RecordedTreeWithFiveAdapters",
                    "sysfs",
                    {},
                    ConnectionCause::PortGone,
                    "ttyUSB10",
                    {"ttyUSB0", "ttyUSB1", "ttyUSB2", "ttyUSB5"},
                    {},
                    {"%PORT"}}),
    [](const testing::TestParamInfo<FixtureCase> &info) { return std::string(info.param.name); });

// The reader sees the USB devices as sysfs lists them: Prolific's, or those with a tty.
TEST(ConnectionFactsReader, ListsProlificDevicesAndUsbTtys)
{
    ConnectionSources sources;
    sources.devRoot = QStringLiteral("/test-dev");
    const QString noDriver = kFixtures + QStringLiteral("/sysfs-doctor-no-driver");
    const SysfsSerialDeviceMap noDriverMap(noDriver, sources.devRoot);
    sources.map = &noDriverMap;
    sources.sysfsRoot = noDriver;
    ConnectionFacts facts = readConnectionFacts(sources);
    ASSERT_EQ(facts.usbDevices.size(), 1) << "the root hub and the receiver are no serial devices";
    EXPECT_EQ(facts.usbDevices[0].vendorId, QStringLiteral("067b"));
    EXPECT_EQ(facts.usbDevices[0].productId, QStringLiteral("23d3"));
    EXPECT_TRUE(facts.usbDevices[0].ports.isEmpty());
    EXPECT_EQ(facts.openResult, OpenFailure::Reason::None) << "no port, nothing opened";

    const QString twoAdapters = kFixtures + QStringLiteral("/sysfs-doctor-two-adapters");
    const SysfsSerialDeviceMap twoAdaptersMap(twoAdapters, sources.devRoot);
    sources.map = &twoAdaptersMap;
    sources.sysfsRoot = twoAdapters;
    facts = readConnectionFacts(sources);
    ASSERT_EQ(facts.usbDevices.size(), 2);
    EXPECT_EQ(facts.usbDevices[0].ports.join(u' '), QStringLiteral("/test-dev/ttyUSB0"));
    EXPECT_EQ(facts.usbDevices[1].description, QStringLiteral("ATEN UC232A"));
    EXPECT_EQ(facts.usbDevices[1].ports.join(u' '), QStringLiteral("/test-dev/ttyUSB1"));
}

// Without a map of its own, the diagnosis reads the one discovery reads from the same roots.
TEST(ConnectionFactsReader, DefaultMapComesFromTheSameSysfs)
{
    ConnectionSources sources;
    sources.sysfsRoot = kFixtures + QStringLiteral("/sysfs-doctor-other-maker");
    sources.devRoot = QStringLiteral("/test-dev");
    const ConnectionDiagnosis diagnosis = runConnectionDiagnosis(sources);
    EXPECT_EQ(diagnosis.cause, ConnectionCause::OtherMaker);
    EXPECT_EQ(diagnosis.port, QStringLiteral("/test-dev/ttyUSB0"));
}

class SystemRootTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_root.isValid()); }

    void install(const QString &folder)
    {
        ASSERT_TRUE(QDir(m_root.path()).mkpath(folder));
        QFile rule(m_root.filePath(folder + u'/' + kUdevRuleName));
        ASSERT_TRUE(rule.open(QIODevice::WriteOnly));
    }

    QString foundRule() const
    {
        ConnectionSources sources;
        sources.sysfsRoot = kFixtures + QStringLiteral("/sysfs-doctor-none");
        sources.systemRoot = m_root.path();
        return readConnectionFacts(sources).installedUdevRule;
    }

    QTemporaryDir m_root;
};

TEST_F(SystemRootTest, FindsTheUdevRuleWhereUdevReadsIt)
{
    EXPECT_EQ(foundRule(), QString());
    install(QStringLiteral("usr/share/lumora"));
    EXPECT_EQ(foundRule(), QString()) << "udev never reads that folder";
    install(QStringLiteral("usr/lib/udev/rules.d"));
    EXPECT_EQ(foundRule(), QStringLiteral("/usr/lib/udev/rules.d/70-lumora-prolific.rules"));
    install(QStringLiteral("etc/udev/rules.d"));
    EXPECT_EQ(foundRule(), QStringLiteral("/etc/udev/rules.d/70-lumora-prolific.rules"))
        << "the administrator's copy is the one udev takes";
}

// A /proc tree built by hand: who has which file open.
class HandBuiltProc : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_proc.isValid()); }

    // `fdInfo`: what the kernel tells of each descriptor, for the terminal masters.
    void process(qint64 pid,
                 const QByteArray &commandLine,
                 const QByteArray &comm,
                 const QStringList &openFiles,
                 const QList<QByteArray> &fdInfo = {})
    {
        const QString folder = m_proc.filePath(QString::number(pid));
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/fd")));
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/fdinfo")));
        write(folder + QStringLiteral("/cmdline"), commandLine);
        write(folder + QStringLiteral("/comm"), comm + '\n');
        for (int descriptor = 0; descriptor < openFiles.size(); ++descriptor) {
            ASSERT_TRUE(QFile::link(openFiles.at(descriptor),
                                    folder + QStringLiteral("/fd/%1").arg(descriptor)));
            write(folder + QStringLiteral("/fdinfo/%1").arg(descriptor),
                  fdInfo.value(descriptor, "pos:\t0\nflags:\t02\n"));
        }
    }

    void write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QTemporaryDir m_proc;
};

TEST_F(HandBuiltProc, NamesEveryOtherProgramThatHasThePortOpen)
{
    const QString port = QStringLiteral("/dev/ttyUSB0");
    process(812, QByteArray("/usr/sbin/ModemManager\0", 23), "ModemManager", {port});
    process(77, QByteArray("/usr/bin/lumora\0--simulate\0", 27), "lumora", {"/dev/null", port});
    // A kernel thread has no command line: the kernel's name for it serves.
    process(3001, QByteArray(), "picocom", {port});
    process(4000, QByteArray("/usr/bin/cat\0", 13), "cat", {"/dev/ttyUSB1"});
    process(QCoreApplication::applicationPid(), QByteArray("self\0", 5), "self", {port});
    ASSERT_TRUE(QDir().mkpath(m_proc.filePath(QStringLiteral("self/fd"))));
    ASSERT_TRUE(QDir().mkpath(m_proc.filePath(QStringLiteral("sys"))));

    const QList<PortHolder> expected = {
        {77, QStringLiteral("lumora")},
        {812, QStringLiteral("ModemManager")},
        {3001, QStringLiteral("picocom")},
    };
    EXPECT_EQ(portHolders(port, m_proc.path()), expected);
    EXPECT_TRUE(portHolders(QStringLiteral("/dev/ttyUSB9"), m_proc.path()).isEmpty());
}

// A virtual light's terminal: the program serving its other end is the light itself, whatever
// it is called; a program that merely reads it (cat, with no lock) is in the way.
TEST_F(HandBuiltProc, TheLightServingATerminalIsNotInTheWay)
{
    const QString port = QStringLiteral("/dev/pts/7");
    const QByteArray servesSeven = "pos:\t0\nflags:\t02104002\nmnt_id:\t23\ntty-index:\t7\n";
    const QByteArray servesThree = "pos:\t0\nflags:\t02104002\nmnt_id:\t23\ntty-index:\t3\n";
    process(5000,
            QByteArray("/usr/bin/lumora-light-sim\0", 26),
            "lumora-light-si",
            {"/dev/ptmx", port},
            {servesSeven, {}});
    process(5100,
            QByteArray("/opt/tests/lumora_cli_test\0", 28),
            "lumora_cli_test",
            {"/dev/null", "/dev/pts/ptmx", port},
            {{}, servesSeven, {}});
    // Serves another terminal and reads this one: in the way.
    process(6000,
            QByteArray("/usr/bin/screen\0", 16),
            "screen",
            {"/dev/ptmx", port},
            {servesThree, {}});
    process(6100, QByteArray("/usr/bin/cat\0", 13), "cat", {port});
    // Named like the light, without serving the terminal: in the way like any other.
    process(6200, QByteArray("/tmp/lumora-light-sim\0", 22), "lumora-light-si", {port});
    // Serves the terminal and has opened it once more, as the editor sending to its own
    // virtual light does.
    process(6300,
            QByteArray("/usr/bin/lumora\0", 16),
            "lumora",
            {"/dev/ptmx", port, port},
            {servesSeven, {}, {}});

    const QList<PortHolder> expected = {
        {6000, QStringLiteral("screen")},
        {6100, QStringLiteral("cat")},
        {6200, QStringLiteral("lumora-light-sim")},
        {6300, QStringLiteral("lumora")},
    };
    EXPECT_EQ(portHolders(port, m_proc.path()), expected);
}

// Another program's name is its own choice: shown in a terminal or a window, none of its
// characters may move the cursor, colour the text, start a line or turn the text around.
TEST(VisibleText, EscapesControlAndDirectionCharacters)
{
    const std::vector<std::pair<QString, QString>> rows = {
        {QStringLiteral("cat"), QStringLiteral("cat")},
        {QStringLiteral("日本語のなまえ"), QStringLiteral("日本語のなまえ")},
        {QStringLiteral("🙂face"), QStringLiteral("🙂face")},
        {QStringLiteral("two\nlines"), QStringLiteral("two\\nlines")},
        {QStringLiteral("cr\rtab\t"), QStringLiteral("cr\\rtab\\t")},
        {QStringLiteral("\x1b[31mred\x1b[0m"), QStringLiteral("\\x1b[31mred\\x1b[0m")},
        {QStringLiteral("\x1b]0;title\x07"), QStringLiteral("\\x1b]0;title\\x07")},
        {QStringLiteral("del\x7f"), QStringLiteral("del\\x7f")},
        {QStringLiteral("next\u0085line"), QStringLiteral("next\\u{85}line")},
        {QStringLiteral("csi\u009b31m"), QStringLiteral("csi\\u{9b}31m")},
        {QStringLiteral("txt.\u202eexe"), QStringLiteral("txt.\\u{202e}exe")},
        {QStringLiteral("\u202dforced\u202c"), QStringLiteral("\\u{202d}forced\\u{202c}")},
        {QStringLiteral("iso\u2067late\u2069"), QStringLiteral("iso\\u{2067}late\\u{2069}")},
        {QStringLiteral("marks\u200e\u200f\u061c"),
         QStringLiteral("marks\\u{200e}\\u{200f}\\u{61c}")},
        {QStringLiteral("line\u2028para\u2029"), QStringLiteral("line\\u{2028}para\\u{2029}")},
        {QStringLiteral("zero\u200bwidth"), QStringLiteral("zero\\u{200b}width")},
        {QStringLiteral("tag\U000e0041"), QStringLiteral("tag\\u{e0041}")},
        {QStringLiteral("nul\0end"), QStringLiteral("nul\\x00end")},
        // A backslash of its own is doubled, so no name can pass for an escape.
        {QStringLiteral("back\\x1b"), QStringLiteral("back\\\\x1b")},
    };
    for (const auto &[given, shown] : rows)
        EXPECT_EQ(visibleText(given), shown) << given.toStdString();
    // A lone half of a surrogate pair is no character at all.
    EXPECT_EQ(visibleText(QString(QChar(0xd800)) + u'x'), QStringLiteral("\\u{d800}x"));
}

// The decisions on facts as the reader would give them, for what a fixture cannot show.
struct FactsCase
{
    const char *name;
    ConnectionFacts facts;
    ConnectionCause cause;
    std::vector<const char *> messageWords;
    std::vector<const char *> fixWords;
    std::vector<const char *> absentFromFix;
};

void PrintTo(const FactsCase &row, std::ostream *os)
{
    *os << row.name;
}

class ConnectionDecision : public testing::TestWithParam<FactsCase>
{};

TEST_P(ConnectionDecision, SaysWhatToDo)
{
    const FactsCase &row = GetParam();
    const ConnectionDiagnosis diagnosis = diagnoseConnection(row.facts);
    EXPECT_EQ(diagnosis.cause, row.cause);
    EXPECT_FALSE(diagnosis.message.contains(u'/')) << diagnosis.message.toStdString();
    for (const char *word : row.messageWords)
        EXPECT_TRUE(diagnosis.message.contains(QString::fromUtf8(word)))
            << word << " in " << diagnosis.message.toStdString();
    for (const char *word : row.fixWords)
        EXPECT_TRUE(diagnosis.fix.contains(QString::fromUtf8(word)))
            << word << " in " << diagnosis.fix.toStdString();
    for (const char *word : row.absentFromFix)
        EXPECT_FALSE(diagnosis.fix.contains(QString::fromUtf8(word)))
            << word << " in " << diagnosis.fix.toStdString();
}

const QList<SerialDeviceEntry> kOneAdapter = {
    {QStringLiteral("serial8250"), QStringLiteral("/dev/ttyS0")},
    {QStringLiteral("Prolific USB-to-Serial Comm Port (067b:2303)"), QStringLiteral("/dev/ttyUSB0")},
};

ConnectionFacts opened(OpenFailure::Reason reason)
{
    ConnectionFacts facts;
    facts.entries = kOneAdapter;
    facts.openResult = reason;
    facts.deviceGroup = QStringLiteral("dialout");
    facts.userName = QStringLiteral("sensei");
    return facts;
}

ConnectionFacts with(ConnectionFacts facts, const auto &change)
{
    change(facts);
    return facts;
}

INSTANTIATE_TEST_SUITE_P(
    Facts,
    ConnectionDecision,
    testing::Values(
        FactsCase{"DeniedWithoutTheRule",
                  opened(OpenFailure::Reason::AccessDenied),
                  ConnectionCause::AccessDenied,
                  {"ライトのケーブルを使うことが", "先生"},
                  {"/dev/ttyUSB0",
                   "dialout",
                   "sudo usermod -aG dialout sensei",
                   "ログアウト",
                   "70-lumora-prolific.rules"},
                  {"udevadm"}},
        FactsCase{"DeniedWithTheRuleInstalled",
                  with(opened(OpenFailure::Reason::AccessDenied),
                       [](ConnectionFacts &f) {
                           f.installedUdevRule = QStringLiteral(
                               "/usr/lib/udev/rules.d/70-lumora-prolific.rules");
                           f.deviceGroup = QStringLiteral("uucp");
                       }),
                  ConnectionCause::AccessDenied,
                  {},
                  {"sudo usermod -aG uucp sensei",
                   "ログアウト",
                   "/usr/lib/udev/rules.d/70-lumora-prolific.rules",
                   "udevadm"},
                  {"dialout"}},
        FactsCase{"HeldByModemManager",
                  with(opened(OpenFailure::Reason::Busy),
                       [](ConnectionFacts &f) {
                           f.holders = {{812, QStringLiteral("ModemManager")}};
                       }),
                  ConnectionCause::PortBusy,
                  {"ModemManager"},
                  {"812", "systemctl stop ModemManager", "70-lumora-prolific.rules"},
                  {}},
        FactsCase{"HeldBySecondLumora",
                  with(opened(OpenFailure::Reason::Busy),
                       [](ConnectionFacts &f) {
                           f.holders = {{77, QStringLiteral("lumora")}};
                       }),
                  ConnectionCause::PortBusy,
                  {"lumora"},
                  {"もう一つ", "77"},
                  {"ModemManager"}},
        FactsCase{"HeldBySomeoneWeCannotSee",
                  opened(OpenFailure::Reason::Busy),
                  ConnectionCause::PortBusy,
                  {"ほかのプログラム"},
                  {"fuser"},
                  {}},
        FactsCase{"SettingsRefused",
                  with(opened(OpenFailure::Reason::SettingsRefused),
                       [](ConnectionFacts &f) {
                           f.openSystemText = QStringLiteral("Inappropriate ioctl for device");
                       }),
                  ConnectionCause::PortFailed,
                  {"ライトのケーブルを使えませんでした。"},
                  // The system's English on a line of its own, never inside a sentence.
                  {"/dev/ttyUSB0", "。\nシステムの答え: Inappropriate ioctl for device"},
                  {"（Inappropriate"}},
        // --port names a device the map does not list: it is the one, and it answers.
        FactsCase{"RequestedPortOutsideTheMap",
                  with(opened(OpenFailure::Reason::None),
                       [](ConnectionFacts &f) { f.requestedPort = QStringLiteral("/dev/ttyACM3"); }),
                  ConnectionCause::Ready,
                  {"ライトのケーブルはつながっています。"},
                  {"/dev/ttyACM3"},
                  {}},
        // A Prolific adapter with a port wins over a second chip without a driver.
        FactsCase{"AdapterBesideADriverlessChip",
                  with(
                      opened(OpenFailure::Reason::None),
                      [](ConnectionFacts &f) {
                          f.usbDevices = {{QStringLiteral("067b"), QStringLiteral("23d3"), {}, {}}};
                      }),
                  ConnectionCause::Ready,
                  {"つながっています"},
                  {"/dev/ttyUSB0"},
                  {}},
        // --port names a file that no list ever held: not "pulled out", simply not there.
        FactsCase{"RequestedPortNeverListed",
                  with(opened(OpenFailure::Reason::NotFound),
                       [](ConnectionFacts &f) { f.requestedPort = QStringLiteral("/tmp/x"); }),
                  ConnectionCause::NoSuchPort,
                  {"ライトのケーブルが見つかりません。"},
                  {"/tmp/x", "lumora-cli ports"},
                  {"一覧にありました"}},
        // The editor's --port ":" names no device: said so, not with an empty name.
        FactsCase{"RequestedPortNamesNoDevice",
                  with(opened(OpenFailure::Reason::NotFound),
                       [](ConnectionFacts &f) { f.requestedPort = QStringLiteral(":"); }),
                  ConnectionCause::NoSuchPort,
                  {"見つかりません"},
                  {"「:」", "lumora-cli ports"},
                  {" はありません", "一覧にありました"}},
        // Opened, and another program (no lock of its own) has it open too.
        FactsCase{"OpenedButReadByAnotherProgram",
                  with(opened(OpenFailure::Reason::None),
                       [](ConnectionFacts &f) {
                           f.holders = {{4242, QStringLiteral("cat")}};
                       }),
                  ConnectionCause::PortBusy,
                  {"ほかのプログラム（cat）"},
                  {"cat（プロセス番号 4242）", "/dev/ttyUSB0"},
                  {"問題はありません"}},
        FactsCase{"ListedAdapterGone",
                  opened(OpenFailure::Reason::NotFound),
                  ConnectionCause::PortGone,
                  {"外れた"},
                  {"/dev/ttyUSB0", "一覧にありました"},
                  {}},
        // Still there when the open began, pulled out before its settings took: gone too.
        FactsCase{"ListedAdapterUnpluggedWhileOpening",
                  opened(OpenFailure::Reason::Unplugged),
                  ConnectionCause::PortGone,
                  {"外れた"},
                  {"/dev/ttyUSB0", "一覧にありました"},
                  {}},
        // The virtual light is called by its name, as its window is.
        FactsCase{"VirtualLightAnswers",
                  with(opened(OpenFailure::Reason::None),
                       [](ConnectionFacts &f) {
                           f.entries = {{QStringLiteral("Prolific (virtual light)"),
                                         QStringLiteral("/tmp/lumora-light")}};
                           f.virtualLights = {QStringLiteral("/tmp/lumora-light")};
                       }),
                  ConnectionCause::Ready,
                  {"バーチャルライトはつながっています。"},
                  {"/tmp/lumora-light"},
                  {}},
        FactsCase{"VirtualLightNamedButGone",
                  with(opened(OpenFailure::Reason::NotFound),
                       [](ConnectionFacts &f) { f.requestedPort = QStringLiteral("/dev/pts/3"); }),
                  ConnectionCause::NoSuchPort,
                  {"バーチャルライトが見つかりません。"},
                  {"/dev/pts/3"},
                  {}}),
    [](const testing::TestParamInfo<FactsCase> &info) { return std::string(info.param.name); });

} // namespace
#endif

} // namespace lumora
