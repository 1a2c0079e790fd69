#include "device/seats.h"

#include "device/connection_diagnosis.h"
#include "device/port_discovery.h"
#include "device/serial_device_map.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <unistd.h>

namespace lumora {
namespace {

const QString kFixtures = QStringLiteral(LUMORA_SYSFS_FIXTURES);
const QString kDevRoot = QStringLiteral("/test-dev");

// Two trees made by hand in the kernel's layout for one room (colons in device names written
// as underscores, as in the recorded trees): four Prolific adapters behind two hubs on the root
// hub, one of them behind a third hub on the second, a Pico on CDC ACM and a built-in UART.
//   sysfs-seats-two-hubs/   plugged in far socket first: ttyUSB0 is at 1-2.4.3
//   sysfs-seats-replugged/  the same sockets the next morning, plugged in another order; the
//                           cable at 1-1.2 came while ttyUSB3 was still held, so it is ttyUSB4
const QString kTwoHubs = kFixtures + QStringLiteral("/sysfs-seats-two-hubs");
const QString kReplugged = kFixtures + QStringLiteral("/sysfs-seats-replugged");

std::map<std::string, std::string> usbPathsOf(const QString &sysfsRoot)
{
    std::map<std::string, std::string> paths;
    const QHash<QString, QString> read = readUsbPaths(sysfsRoot, kDevRoot);
    for (auto it = read.begin(); it != read.end(); ++it)
        paths.emplace(it.key().toStdString(), it.value().toStdString());
    return paths;
}

struct UsbPathCase
{
    const char *tree;
    std::map<std::string, std::string> paths;
};

void PrintTo(const UsbPathCase &row, std::ostream *os)
{
    *os << row.tree;
}

class UsbPaths : public testing::TestWithParam<UsbPathCase>
{};

// Only ttys on USB have a place; the built-in UART, the virtual consoles and the root hub none.
TEST_P(UsbPaths, AreTheKernelsNamesOfTheSockets)
{
    EXPECT_EQ(usbPathsOf(kFixtures + u'/' + QString::fromLatin1(GetParam().tree)), GetParam().paths);
}

INSTANTIATE_TEST_SUITE_P(
    Trees,
    UsbPaths,
    testing::Values(UsbPathCase{"sysfs-seats-two-hubs",
                                {{"/test-dev/ttyUSB0", "1-2.4.3"},
                                 {"/test-dev/ttyUSB1", "1-1.1"},
                                 {"/test-dev/ttyUSB2", "1-1.2"},
                                 {"/test-dev/ttyUSB3", "1-2.1"},
                                 {"/test-dev/ttyACM0", "1-1.3"}}},
                    UsbPathCase{"sysfs-seats-replugged",
                                {{"/test-dev/ttyUSB0", "1-1.1"},
                                 {"/test-dev/ttyUSB1", "1-2.1"},
                                 {"/test-dev/ttyUSB2", "1-2.4.3"},
                                 {"/test-dev/ttyUSB4", "1-1.2"},
                                 {"/test-dev/ttyACM0", "1-1.3"}}},
                    // Recorded from a real machine: every adapter straight on the root hub.
                    UsbPathCase{"sysfs",
                                {{"/test-dev/ttyUSB0", "1-1"},
                                 {"/test-dev/ttyUSB1", "1-2"},
                                 {"/test-dev/ttyUSB2", "1-3"},
                                 {"/test-dev/ttyUSB10", "1-4"},
                                 {"/test-dev/ttyUSB3", "1-5"},
                                 {"/test-dev/ttyUSB4", "1-6"},
                                 {"/test-dev/ttyUSB5", "1-7"},
                                 {"/test-dev/ttyACM0", "1-8"}}},
                    UsbPathCase{"sysfs-serial-base", {}},
                    UsbPathCase{"no-such-sysfs", {}}),
    [](const testing::TestParamInfo<UsbPathCase> &info) {
        return QString::fromLatin1(info.param.tree).remove(u'-').toStdString();
    });

// A seats file written into a folder of the test's own.
class SeatsFolder : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(file.write(bytes), bytes.size());
        return path;
    }

    QByteArray contents(const QString &name)
    {
        QFile file(m_dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    QTemporaryDir m_dir;
};

// The room's names, given once to the sockets.
const QByteArray kRoomSeats = "# 理科室\n"
                              "1-1.1=1班\n"
                              "1-1.2=2班\n"
                              "1-2.1=3班\n"
                              "1-2.4.3=4班\n";

// The adapters of a tree in the map's order, each with its seat.
std::vector<std::string> adapterSeats(const QString &sysfsRoot, const Seats &seats)
{
    const QHash<QString, QString> usbPaths = readUsbPaths(sysfsRoot, kDevRoot);
    std::vector<std::string> lines;
    const SysfsSerialDeviceMap map(sysfsRoot, kDevRoot);
    for (const QString &port : devicePortsAmong(map.entries()))
        lines.push_back((port + u' ' + seats.nameFor(seatKey(port, usbPaths))).toStdString());
    return lines;
}

// Whatever order the cables came in and whichever tty each got, a light's seat is its socket's.
TEST_F(SeatsFolder, ALightKeepsItsSeatWhenPluggedBackIntoTheSameSocket)
{
    const Seats seats = Seats::load({write(QStringLiteral("room.conf"), kRoomSeats), {}, {}});
    ASSERT_TRUE(seats.problems().isEmpty()) << seats.problems().join(u' ').toStdString();

    const std::vector<std::string> yesterday = {
        "/test-dev/ttyUSB0 4班",
        "/test-dev/ttyUSB1 1班",
        "/test-dev/ttyUSB2 2班",
        "/test-dev/ttyUSB3 3班",
    };
    EXPECT_EQ(adapterSeats(kTwoHubs, seats), yesterday);
    // ttyUSB4 is the cable ttyUSB2 was: renumbered, still 2班.
    const std::vector<std::string> today = {
        "/test-dev/ttyUSB0 1班",
        "/test-dev/ttyUSB1 3班",
        "/test-dev/ttyUSB2 4班",
        "/test-dev/ttyUSB4 2班",
    };
    EXPECT_EQ(adapterSeats(kReplugged, seats), today);
}

TEST(SeatKey, IsTheUsbPathOrElseThePortItself)
{
    const QHash<QString, QString> usbPaths = readUsbPaths(kTwoHubs, kDevRoot);
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("/test-dev/ttyUSB0"), QStringLiteral("1-2.4.3")},
        // The port text as the map may hold it, with a trailing ":".
        {QStringLiteral("/test-dev/ttyUSB3:"), QStringLiteral("1-2.1")},
        {QStringLiteral("/test-dev/ttyS0"), QStringLiteral("/test-dev/ttyS0")},
        {QStringLiteral("/dev/pts/7"), QStringLiteral("/dev/pts/7")},
    };
    for (const auto &[port, key] : cases)
        EXPECT_EQ(seatKey(port, usbPaths), key) << port.toStdString();
}

TEST(UsbPathForm, TakesBusDashPortsOnly)
{
    for (const char *text : {"1-1", "1-1.4.2", "12-3.10"})
        EXPECT_TRUE(isUsbPath(QString::fromLatin1(text))) << text;
    for (const char *text : {"", "usb1", "1-", "1-1.", "1-1:1.0", "/dev/ttyUSB0", "1-1.a", " 1-1"})
        EXPECT_FALSE(isUsbPath(QString::fromLatin1(text))) << text;
}

// The user's names go before the room's, seat by seat; the room's others stay.
TEST_F(SeatsFolder, TheUsersNamesGoBeforeTheRooms)
{
    const QString room = write(QStringLiteral("room.conf"), kRoomSeats);
    const QString user = write(QStringLiteral("user.conf"), "1-1.2 = 窓側\n/dev/pts/3=先生の机\n");
    const Seats seats = Seats::load({user, room, {}});
    EXPECT_TRUE(seats.problems().isEmpty());
    EXPECT_EQ(seats.nameFor(QStringLiteral("1-1.1")), QStringLiteral("1班"));
    EXPECT_EQ(seats.nameFor(QStringLiteral("1-1.2")), QStringLiteral("窓側"));
    EXPECT_EQ(seats.nameFor(QStringLiteral("/dev/pts/3")), QStringLiteral("先生の机"));
    EXPECT_EQ(seats.nameFor(QStringLiteral("1-9")), QString());
    EXPECT_EQ(seats.names(),
              (QStringList{QStringLiteral("1班"),
                           QStringLiteral("窓側"),
                           QStringLiteral("3班"),
                           QStringLiteral("4班"),
                           QStringLiteral("先生の机")}));
    EXPECT_FALSE(seats.isEmpty());

    const Seats none = Seats::load({m_dir.filePath(QStringLiteral("absent.conf")), {}, {}});
    EXPECT_TRUE(none.isEmpty());
    EXPECT_TRUE(none.problems().isEmpty()) << "no file is no problem";
}

TEST_F(SeatsFolder, WindowsLineEndsAByteOrderMarkAndCommentsAreRead)
{
    const SeatsFile file = readSeatsFile(
        write(QStringLiteral("seats.conf"), "\xEF\xBB\xBF# 2組\r\n\r\n  # 窓\r\n1-1=1班\r\n"));
    EXPECT_TRUE(file.problem.isEmpty()) << file.problem.toStdString();
    EXPECT_EQ(file.nameFor(QStringLiteral("1-1")), QStringLiteral("1班"));
}

struct DamagedCase
{
    const char *name;
    QByteArray bytes;
    const char *said; // a part of the message beside the file's name
};

// A damaged file gives a sentence naming the file (and the line) and none of its names, so
// that no light gets a wrong one; the good file beside it still counts.
TEST_F(SeatsFolder, ADamagedFileIsSaidAndItsNamesAreLeftOut)
{
    const std::vector<DamagedCase> cases = {
        {"not UTF-8", "1-1=1\x94\xc7\n", "UTF-8 で書かれていない"},
        {"no equals sign", "1-1=1班\n1-2 2班\n", "2 行目は「USBの場所=席の名前」"},
        {"no key", "=1班\n", "1 行目は「USBの場所=席の名前」"},
        {"no name", "1-1=\n", "1 行目: 席の名前がありません"},
        {"a key twice", "1-1=1班\n1-2=2班\n1-1=3班\n", "3 行目で、1-1 に二つめの名前"},
        {"a control character", "1-1=1\x1b[31m班\n", "見えない文字"},
        {"a name too long", "1-1=" + QByteArray(33, 'x') + "\n", "32 文字まで"},
        {"too big", QByteArray(70 * 1024, '#'), "大きすぎます"},
    };
    const QString room = write(QStringLiteral("room.conf"), "1-9=9班\n");
    for (const DamagedCase &row : cases) {
        SCOPED_TRACE(row.name);
        const QString user = write(QStringLiteral("user.conf"), row.bytes);
        const Seats seats = Seats::load({user, room, {}});
        ASSERT_EQ(seats.problems().size(), 1);
        const QString said = seats.problems().first();
        EXPECT_TRUE(said.contains(user)) << said.toStdString();
        EXPECT_TRUE(said.contains(QString::fromUtf8(row.said))) << said.toStdString();
        EXPECT_TRUE(seats.user().names.isEmpty());
        EXPECT_EQ(seats.names(), QStringList{QStringLiteral("9班")});
    }

    // A folder where the file should be.
    ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("folder.conf"))));
    const SeatsFile folder = readSeatsFile(m_dir.filePath(QStringLiteral("folder.conf")));
    EXPECT_TRUE(folder.problem.contains(QStringLiteral("ふつうのファイルではありません")));

    if (::geteuid() != 0) {
        const QString closed = write(QStringLiteral("closed.conf"), "1-1=1班\n");
        QFile::setPermissions(closed, QFileDevice::Permissions());
        EXPECT_TRUE(readSeatsFile(closed).problem.contains(QStringLiteral("読めません")));
    }
}

// `seats name` edits the user's file in place: comments and other names stay where they were.
TEST_F(SeatsFolder, NamingRewritesOnlyTheSeatsLine)
{
    const QString path = write(QStringLiteral("Lumora/seats.conf"),
                               "# 3年2組\n1-1=1班\n# 窓ぎわ\n1-2=2班\n");
    SeatsFile file = readSeatsFile(path);
    setSeatName(file, QStringLiteral("1-1"), QStringLiteral("前の机"));
    setSeatName(file, QStringLiteral("1-3"), QStringLiteral("3班"));
    setSeatName(file, QStringLiteral("1-2"), QString());
    QString problem;
    ASSERT_TRUE(writeSeatsFile(file, &problem)) << problem.toStdString();
    EXPECT_EQ(contents(QStringLiteral("Lumora/seats.conf")),
              QByteArray("# 3年2組\n1-1=前の机\n# 窓ぎわ\n1-3=3班\n"));

    const SeatsFile again = readSeatsFile(path);
    EXPECT_TRUE(again.problem.isEmpty());
    EXPECT_EQ(again.names,
              (QList<std::pair<QString, QString>>{{QStringLiteral("1-1"), QStringLiteral("前の机")},
                                                  {QStringLiteral("1-3"), QStringLiteral("3班")}}));

    // A first name makes the file and its folder, with a word on what the file is.
    SeatsFile fresh = readSeatsFile(m_dir.filePath(QStringLiteral("new/Lumora/seats.conf")));
    setSeatName(fresh, QStringLiteral("/dev/ttyS0"), QStringLiteral("先生の机"));
    ASSERT_TRUE(writeSeatsFile(fresh, &problem)) << problem.toStdString();
    const QByteArray written = contents(QStringLiteral("new/Lumora/seats.conf"));
    EXPECT_TRUE(written.startsWith("# ")) << written.toStdString();
    EXPECT_TRUE(written.endsWith("\n/dev/ttyS0=先生の机\n")) << written.toStdString();
}

TEST_F(SeatsFolder, AFileThatCannotBeWrittenIsSaidAndTheOldOneStays)
{
    // The file's folder is a file: nothing can be made there.
    write(QStringLiteral("blocked"), "not a folder");
    SeatsFile file = readSeatsFile(m_dir.filePath(QStringLiteral("blocked/seats.conf")));
    setSeatName(file, QStringLiteral("1-1"), QStringLiteral("1班"));
    QString problem;
    EXPECT_FALSE(writeSeatsFile(file, &problem));
    EXPECT_TRUE(problem.contains(QStringLiteral("書きこめませんでした"))) << problem.toStdString();
}

// The seats files are found through the XDG folders of a private environment.
class SeatsPlacesTest : public SeatsFolder
{
protected:
    void SetUp() override
    {
        SeatsFolder::SetUp();
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"})
            m_saved.emplace_back(name, qEnvironmentVariable(name));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("home"))));
        // A relative folder is to be ignored, as XDG says.
        qputenv("XDG_CONFIG_DIRS",
                QFile::encodeName(QStringLiteral("relative:%1:%2")
                                      .arg(m_dir.filePath(QStringLiteral("first")),
                                           m_dir.filePath(QStringLiteral("second")))));
    }

    void TearDown() override
    {
        for (const auto &[name, value] : m_saved) {
            if (value.isEmpty())
                qunsetenv(name);
            else
                qputenv(name, QFile::encodeName(value));
        }
    }

    std::vector<std::pair<const char *, QString>> m_saved;
};

TEST_F(SeatsPlacesTest, TheFirstSystemFolderWithASeatsFileIsTheRooms)
{
    EXPECT_EQ(seatsPlaces().userFile, m_dir.filePath(QStringLiteral("home/Lumora/seats.conf")));
    EXPECT_EQ(seatsPlaces().roomFile, QString()) << "no folder has one yet";

    write(QStringLiteral("second/Lumora/seats.conf"), "1-1=二番目\n");
    EXPECT_EQ(seatsPlaces().roomFile, m_dir.filePath(QStringLiteral("second/Lumora/seats.conf")));
    write(QStringLiteral("first/Lumora/seats.conf"), "1-1=一番目\n");
    EXPECT_EQ(Seats::load().nameFor(QStringLiteral("1-1")), QStringLiteral("一番目"));
    write(QStringLiteral("home/Lumora/seats.conf"), "1-1=自分の\n");
    EXPECT_EQ(Seats::load().nameFor(QStringLiteral("1-1")), QStringLiteral("自分の"));
}

TEST_F(SeatsPlacesTest, TheRoomsSettingsMayNameAnotherSeatsFile)
{
    write(QStringLiteral("first/Lumora/seats.conf"), "1-1=そばの\n");
    write(QStringLiteral("shared/理科室.conf"), "1-1=共有の\n");

    struct Case
    {
        const char *setting;
        QString expected;
    };
    const std::vector<Case> cases = {
        // Relative to the folder of the settings file.
        {"[classroom]\nseatsFile=../../shared/理科室.conf\n", m_dir.filePath("shared/理科室.conf")},
        {"[classroom]\nseatsFile=", m_dir.filePath("shared/理科室.conf")},
        // Without the key, the seats file beside it.
        {"[General]\nOther=1\n", m_dir.filePath("first/Lumora/seats.conf")},
    };
    for (const Case &row : cases) {
        QByteArray setting = row.setting;
        if (setting.endsWith('='))
            setting += QFile::encodeName(m_dir.filePath(QStringLiteral("shared/理科室.conf")));
        write(QStringLiteral("first/Lumora/Lumora.conf"), setting + '\n');
        const SeatsPlaces places = seatsPlaces();
        EXPECT_EQ(places.roomFile, row.expected) << row.setting;
    }

    write(QStringLiteral("first/Lumora/Lumora.conf"),
          "[classroom]\nseatsFile=/no/such/seats.conf\n");
    const Seats seats = Seats::load();
    ASSERT_EQ(seats.problems().size(), 1);
    EXPECT_TRUE(seats.problems().first().contains(QStringLiteral("/no/such/seats.conf")));
    EXPECT_TRUE(seats.problems().first().contains(QStringLiteral("classroom/seatsFile")));
    EXPECT_TRUE(seats.isEmpty()) << "not the seats file beside it either";
}

TEST_F(SeatsPlacesTest, TheEditorAsksForOnePortsSeat)
{
    // A port that is not on USB is its own place.
    write(QStringLiteral("home/Lumora/seats.conf"), "/dev/lumora-test-port=先生の机\n");
    EXPECT_EQ(seatNameForPort(QStringLiteral("/dev/lumora-test-port")), QStringLiteral("先生の机"));
    EXPECT_EQ(seatNameForPort(QStringLiteral("/dev/lumora-test-port:")), QStringLiteral("先生の机"));
    EXPECT_EQ(seatNameForPort(QStringLiteral("/dev/lumora-other-port")), QString());
}

// doctor's sentences for the teacher put a port's seat before it.
TEST_F(SeatsFolder, TheDiagnosisNamesTheSeatBeforeThePort)
{
    const QString twoAdapters = kFixtures + QStringLiteral("/sysfs-doctor-two-adapters");
    const SysfsSerialDeviceMap map(twoAdapters, kDevRoot);
    const Seats seats = Seats::load(
        {write(QStringLiteral("seats.conf"), "1-1=1班\n1-3=窓側\n"), {}, {}});
    ConnectionSources sources;
    sources.map = &map;
    sources.sysfsRoot = twoAdapters;
    sources.devRoot = kDevRoot;
    sources.seats = &seats;
    ConnectionFacts facts = readConnectionFacts(sources);
    EXPECT_EQ(facts.seatNames,
              (QHash<QString, QString>{{QStringLiteral("/test-dev/ttyUSB0"), QStringLiteral("1班")},
                                       {QStringLiteral("/test-dev/ttyUSB1"),
                                        QStringLiteral("窓側")}}));

    // As if the port had opened.
    facts.openResult = OpenFailure::Reason::None;
    const ConnectionDiagnosis several = diagnoseConnection(facts);
    EXPECT_EQ(several.cause, ConnectionCause::SeveralAdapters);
    EXPECT_EQ(several.seat, QStringLiteral("窓側"));
    EXPECT_TRUE(
        several.fix.contains(QStringLiteral("最後に見つかった 窓側の /test-dev/ttyUSB1 を")))
        << several.fix.toStdString();
    EXPECT_TRUE(several.fix.contains(QStringLiteral("（1班の /test-dev/ttyUSB0）")))
        << several.fix.toStdString();

    facts.openResult = OpenFailure::Reason::AccessDenied;
    EXPECT_TRUE(
        diagnoseConnection(facts).fix.startsWith(QStringLiteral("窓側の /test-dev/ttyUSB1 は")));

    // Without seats, not a word of them.
    sources.seats = nullptr;
    ConnectionFacts plain = readConnectionFacts(sources);
    EXPECT_TRUE(plain.seatNames.isEmpty());
    plain.openResult = OpenFailure::Reason::None;
    EXPECT_TRUE(diagnoseConnection(plain).fix.contains(
        QStringLiteral("最後に見つかった /test-dev/ttyUSB1 を")));
}

} // namespace
} // namespace lumora
