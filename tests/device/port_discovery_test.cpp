/*
 * Tests two pieces of serial port discovery. The first is picking the light's adapter from a
 * serial device map, where an entry counts when its driver text holds "Prolific" and has non-blank
 * data, and the last such entry wins. The second is the registry through which virtual lights add
 * themselves to that map, kept in a per-user runtime folder. The map-only tests feed a hand-set
 * FixedDeviceMap to PortDiscovery and to the free functions, and expect the same answer from both.
 * The registry tests share process-wide state, XDG_RUNTIME_DIR and TMPDIR, which their fixture
 * points at private folders and restores afterwards.
 */
#include "device/port_discovery.h"
#include "device/virtual_port_registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace lumora {
namespace {

// Appended by com() so that port names look the way the registry stores them, with a trailing NUL
// that trimming must keep.
const QChar kNul(0);

// The cases pin down three things. Matches don't overlap: "aaa" holds "aa" once and "aaaa" twice.
// Case counts, so "prolific" and "PROLIFIC" give 0. Text of blanks only gives 0 even for a " "
// separator, while " a " gives 2.
TEST(CountMatchesTest, CountsWithoutOverlapAndCaseSensitively)
{
    struct Case
    {
        QString text;
        QString separator;
        int count;
    };
    const std::vector<Case> cases = {
        {QString(), QStringLiteral("Prolific"), 0},
        {QStringLiteral("   "), QStringLiteral("Prolific"), 0},
        // A text of spaces only counts as empty, even when looking for a space.
        {QStringLiteral("   "), QStringLiteral(" "), 0},
        {QStringLiteral(" a "), QStringLiteral(" "), 2},
        {QStringLiteral("\\Device\\Serial0"), QStringLiteral("Prolific"), 0},
        {QStringLiteral("\\Device\\ProlificSerial0"), QStringLiteral("Prolific"), 1},
        {QStringLiteral("Prolific"), QStringLiteral("Prolific"), 1},
        {QStringLiteral("ProlificProlific"), QStringLiteral("Prolific"), 2},
        {QStringLiteral("aaa"), QStringLiteral("aa"), 1},
        {QStringLiteral("aaaa"), QStringLiteral("aa"), 2},
        {QStringLiteral("prolific"), QStringLiteral("Prolific"), 0},
        {QStringLiteral("PROLIFIC"), QStringLiteral("Prolific"), 0},
        {QStringLiteral("Prolifi"), QStringLiteral("Prolific"), 0},
    };
    for (const Case &c : cases) {
        // The streamed text names the failing pair, since the cases themselves carry no name.
        EXPECT_EQ(countMatches(c.text, c.separator), c.count)
            << '"' << c.text.toStdString() << "\" / \"" << c.separator.toStdString() << '"';
    }
}

// The system's map as a test sets it.
class FixedDeviceMap : public SerialDeviceMap
{
public:
    // Returns the list as it stands at each call, so a test can change the list between searches
    // and the next search sees the change.
    QList<SerialDeviceEntry> entries() const override { return list; }

    QList<SerialDeviceEntry> list;
};

QString com(int number)
{
    // For example, com(5) is "COM5" plus the NUL, five characters in all.
    return QStringLiteral("COM%1").arg(number) + kNul;
}

// Only the driver text decides what counts as an adapter: kBuiltIn lacks "Prolific" and is never
// chosen, while both adapter names contain it.
const QString kBuiltIn = QStringLiteral("\\Device\\Serial0");
const QString kAdapter = QStringLiteral("\\Device\\ProlificSerial0");
const QString kSecondAdapter = QStringLiteral("\\Device\\ProlificSerial1");

// The expected port is always the last adapter with data, whatever the order of built-in ports. A
// case-changed "prolific" is not matched. An adapter with empty data is passed over, so "{COM5,
// empty}" still yields COM5. Blanks around the data are trimmed but the NUL stays, so "  COM5\0  "
// becomes "COM5\0".
TEST(PortDiscoveryTest, FindsTheLastProlificAdapter)
{
    struct Case
    {
        const char *name;
        QList<SerialDeviceEntry> entries;
        QString port;
    };
    const std::vector<Case> cases = {
        {"built-in port and adapter", {{kBuiltIn, com(1)}, {kAdapter, com(5)}}, com(5)},
        {"adapter before built-in port", {{kAdapter, com(5)}, {kBuiltIn, com(1)}}, com(5)},
        {"two adapters: the last wins", {{kAdapter, com(5)}, {kSecondAdapter, com(7)}}, com(7)},
        {"lower-case driver name", {{QStringLiteral("\\Device\\prolificSerial0"), com(5)}}, {}},
        {"adapter without data is skipped",
         {{kAdapter, com(5)}, {kSecondAdapter, QString()}},
         com(5)},
        {"only an adapter without data", {{kAdapter, QString()}}, {}},
        {"no devices at all", {}, {}},
        {"only built-in ports",
         {{kBuiltIn, com(1)}, {QStringLiteral("\\Device\\Serial1"), com(2)}},
         {}},
        {"spaces around the data go, the NUL stays",
         {{kAdapter, QStringLiteral("  COM5") + kNul + QStringLiteral("  ")}},
         com(5)},
        {"a Linux adapter",
         {{QStringLiteral("Prolific pl2303"), QStringLiteral("/dev/ttyUSB0")}},
         QStringLiteral("/dev/ttyUSB0")},
    };
    for (const Case &c : cases) {
        FixedDeviceMap map;
        map.list = c.entries;
        // A fresh PortDiscovery per case, so no result carries over from the case before.
        PortDiscovery discovery(map);
        discovery.findDevicePort();
        EXPECT_EQ(discovery.discoveredPort(), c.port) << c.name;
        // The free function must agree with the object's search on every case.
        EXPECT_EQ(devicePortAmong(c.entries), c.port) << c.name;
    }
    // The NUL is part of the name, as the registry stores it.
    EXPECT_EQ(com(5).size(), 5);
}

// --all talks to every adapter; the one the editor takes stays the last of them.
TEST(PortDiscoveryTest, ListsEveryProlificAdapterInTheMapsOrder)
{
    struct Case
    {
        const char *name;
        QList<SerialDeviceEntry> entries;
        QStringList ports;
    };
    // Order follows the map: COM7 before COM5 because that is how they appear, not by number. The
    // ftdi_sio entry is skipped for lacking "Prolific", and " COM9 " comes back trimmed as "COM9".
    const std::vector<Case> cases = {
        {"no devices at all", {}, {}},
        {"only built-in ports", {{kBuiltIn, com(1)}}, {}},
        {"adapters around a built-in port",
         {{kSecondAdapter, com(7)}, {kBuiltIn, com(1)}, {kAdapter, com(5)}},
         {com(7), com(5)}},
        {"adapter without data is skipped",
         {{kAdapter, com(5)}, {kSecondAdapter, QString()}, {kAdapter, QStringLiteral(" COM9 ")}},
         {com(5), QStringLiteral("COM9")}},
        {"Linux adapters and another maker's",
         {{QStringLiteral("Prolific USB-to-Serial Comm Port (067b:2303)"),
           QStringLiteral("/dev/ttyUSB0")},
          {QStringLiteral("ftdi_sio (0403:6001)"), QStringLiteral("/dev/ttyUSB1")},
          {QStringLiteral("Prolific USB-to-Serial Comm Port (virtual light)"),
           QStringLiteral("/dev/pts/3")}},
         {QStringLiteral("/dev/ttyUSB0"), QStringLiteral("/dev/pts/3")}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(devicePortsAmong(c.entries), c.ports) << c.name;
        // Ties the single-port answer to the list: the last element, or an empty string when the
        // list is empty.
        EXPECT_EQ(devicePortAmong(c.entries), c.ports.isEmpty() ? QString() : c.ports.last())
            << c.name;
    }
}

// Each findDevicePort call recomputes from the map's current entries, with no memory of earlier
// results.
TEST(PortDiscoveryTest, FindingAgainFollowsTheMap)
{
    FixedDeviceMap map;
    PortDiscovery discovery(map);
    EXPECT_TRUE(discovery.discoveredPort().isEmpty()) << "nothing before the first search";

    map.list = {{kAdapter, com(5)}};
    discovery.findDevicePort();
    EXPECT_EQ(discovery.discoveredPort(), com(5));

    map.list = {{kBuiltIn, com(1)}, {kSecondAdapter, com(7)}};
    discovery.findDevicePort();
    EXPECT_EQ(discovery.discoveredPort(), com(7));

    // The adapter was pulled out: the old port must not linger.
    map.list = {{kBuiltIn, com(1)}};
    discovery.findDevicePort();
    // Once the map loses its adapter, the search must clear the port, not keep COM7 from the
    // search before.
    EXPECT_TRUE(discovery.discoveredPort().isEmpty());
}

// Uses lstat rather than stat, so a symbolic link reports its own mode, not its target's. Returns
// 0 when nothing is at the path, which lets callers tell "absent" from any real mode.
mode_t modeOf(const QString &path)
{
    struct stat info
    {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode;
}

// Every test gets a runtime folder and a temporary location of its own, so that no test sees
// another's lights (or a real session's).
class VirtualPortRegistryTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // qgetenv yields a null array for an unset variable, and restore() relies on that to unset
        // it again.
        m_savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        m_savedTemp = qgetenv("TMPDIR");
        ASSERT_TRUE(m_root.isValid());
        // Canonical, as QDir::tempPath() gives it.
        const QString root = QDir(m_root.path()).canonicalPath();
        m_runtime = root + QStringLiteral("/runtime");
        m_temp = root + QStringLiteral("/tmp");
        ASSERT_TRUE(QDir().mkpath(m_runtime));
        ASSERT_TRUE(QDir().mkpath(m_temp));
        // Mode 0700 makes this runtime folder private. PrivateSessionFolderIsUsedAsItIs depends on
        // it, and OpenOrMissingSessionFolderFallsBackToAPrivateOne loosens it to 0777 to force the
        // fallback.
        ASSERT_EQ(::chmod(QFile::encodeName(m_runtime).constData(), 0700), 0);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime));
        qputenv("TMPDIR", QFile::encodeName(m_temp));
        // Checked because the fallback folder is placed under the temporary location; if TMPDIR
        // were ignored, tests would touch the real one.
        ASSERT_EQ(QDir::tempPath(), m_temp) << "the temporary location follows TMPDIR";
    }

    void TearDown() override
    {
        restore("XDG_RUNTIME_DIR", m_savedRuntime);
        restore("TMPDIR", m_savedTemp);
    }

    // A null value means the variable was unset before the test, so it is unset again rather than
    // left set to an empty string.
    static void restore(const char *name, const QByteArray &value)
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }

    QString registryFolder() const { return m_runtime + QStringLiteral("/lumora-serial-devices"); }

    // Where the runtime folder falls back to when the session's is unusable.
    QString fallbackFolder() const
    {
        // The temporary location plus "lumora-" and the user id; for user id 1000 this is
        // ".../tmp/lumora-1000".
        return m_temp + QStringLiteral("/lumora-") + QString::number(::getuid());
    }

    // An entry file as another process would leave it.
    void writeEntry(const QString &fileName, const QByteArray &content)
    {
        // The folder is made first, because no registration may have created it yet.
        ASSERT_TRUE(QDir().mkpath(registryFolder()));
        QFile file(registryFolder() + u'/' + fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    QTemporaryDir m_root;
    QString m_runtime;
    QString m_temp;
    QByteArray m_savedRuntime;
    QByteArray m_savedTemp;
};

const QString kVirtualDriver = QStringLiteral("Prolific virtual light");

// The system map must grow by exactly one entry, and that entry must be last, which is why
// discovery then picks the virtual port. After unregistering, the map must be back to `before`.
TEST_F(VirtualPortRegistryTest, RegisteredLightIsListedLastAndDiscovered)
{
    EXPECT_TRUE(registeredVirtualPorts().isEmpty());
    // The real system map may already list devices, so the checks compare against `before` rather
    // than an absolute list.
    const std::unique_ptr<SerialDeviceMap> system = createSystemSerialDeviceMap();
    PortDiscovery discovery(*system);
    const QList<SerialDeviceEntry> before = system->entries();

    VirtualPortRegistration registration;
    QString error;
    ASSERT_TRUE(registration.registerPort(kVirtualDriver, QStringLiteral("/dev/pts/77"), &error))
        << error.toStdString();
    EXPECT_TRUE(registration.isRegistered());

    const SerialDeviceEntry entry{kVirtualDriver, QStringLiteral("/dev/pts/77")};
    EXPECT_EQ(registeredVirtualPorts(), QList<SerialDeviceEntry>{entry});
    const QList<SerialDeviceEntry> all = system->entries();
    ASSERT_EQ(all.size(), before.size() + 1);
    EXPECT_EQ(all.back(), entry);
    discovery.findDevicePort();
    EXPECT_EQ(discovery.discoveredPort(), QStringLiteral("/dev/pts/77"));

    registration.unregister();
    EXPECT_FALSE(registration.isRegistered());
    EXPECT_TRUE(registeredVirtualPorts().isEmpty());
    EXPECT_EQ(system->entries(), before);
    registration.unregister(); // twice is harmless
}

// Leaving the scope destroys the registration, and the test expects that alone to remove both the
// entry and its file.
TEST_F(VirtualPortRegistryTest, EntryGoesWithItsRegistration)
{
    {
        VirtualPortRegistration registration;
        ASSERT_TRUE(registration.registerPort(kVirtualDriver, QStringLiteral("/dev/pts/70")));
        EXPECT_EQ(registeredVirtualPorts().size(), 1);
    }
    EXPECT_TRUE(registeredVirtualPorts().isEmpty());
    EXPECT_TRUE(QDir(registryFolder()).isEmpty()) << "no file is left behind";
}

// Listing goes oldest first, and registering an existing registration again puts it at the end
// with its new port.
TEST_F(VirtualPortRegistryTest, SeveralLightsAreListedOldestFirst)
{
    VirtualPortRegistration first;
    VirtualPortRegistration second;
    ASSERT_TRUE(first.registerPort(kVirtualDriver, QStringLiteral("/dev/pts/71")));
    ASSERT_TRUE(
        second.registerPort(QStringLiteral("Virtual light B"), QStringLiteral("/dev/pts/72")));
    EXPECT_EQ(registeredVirtualPorts(),
              (QList<SerialDeviceEntry>{{kVirtualDriver, QStringLiteral("/dev/pts/71")},
                                        {QStringLiteral("Virtual light B"),
                                         QStringLiteral("/dev/pts/72")}}));

    // Registering again moves the light: one entry, the new port.
    ASSERT_TRUE(first.registerPort(kVirtualDriver, QStringLiteral("/dev/pts/73")));
    EXPECT_EQ(registeredVirtualPorts(),
              (QList<SerialDeviceEntry>{{QStringLiteral("Virtual light B"),
                                         QStringLiteral("/dev/pts/72")},
                                        {kVirtualDriver, QStringLiteral("/dev/pts/73")}}));
}

// Entry files hold a driver line, then a port line. Per the comments here, the leading digits of
// the name are a process id. Reading the registry drops entries whose process is gone and deletes
// their files, but leaves those of living processes alone.
TEST_F(VirtualPortRegistryTest, EntriesOfDeadProcessesAreDroppedAndRemoved)
{
    // pid_max is far below this, so no process can have it.
    const QString dead = QStringLiteral("0999999999-0000.port");
    writeEntry(dead, "Prolific ghost\n/dev/pts/66\n");
    // Process 1 is always alive; a light of another living process stays listed.
    const QString alive = QStringLiteral("0000000001-0000.port");
    writeEntry(alive, "Prolific other\n/dev/pts/67\n");

    const SerialDeviceEntry other{QStringLiteral("Prolific other"), QStringLiteral("/dev/pts/67")};
    EXPECT_EQ(registeredVirtualPorts(), QList<SerialDeviceEntry>{other});
    EXPECT_FALSE(QFile::exists(registryFolder() + u'/' + dead));
    EXPECT_TRUE(QFile::exists(registryFolder() + u'/' + alive));

    const std::unique_ptr<SerialDeviceMap> system = createSystemSerialDeviceMap();
    PortDiscovery discovery(*system);
    discovery.findDevicePort();
    EXPECT_EQ(discovery.discoveredPort(), QStringLiteral("/dev/pts/67"));
}

TEST_F(VirtualPortRegistryTest, EntriesWithoutAPortAreIgnored)
{
    // A missing port line, an empty port line and a name without the .port suffix are each
    // ignored, so all three leave the list empty.
    writeEntry(QStringLiteral("0000000001-0001.port"), "Prolific no port\n");
    writeEntry(QStringLiteral("0000000001-0002.port"), "Prolific empty port\n\n");
    writeEntry(QStringLiteral("0000000001-0003.txt"), "Prolific not an entry\n/dev/pts/1\n");
    EXPECT_TRUE(registeredVirtualPorts().isEmpty());
}

TEST_F(VirtualPortRegistryTest, PrivateSessionFolderIsUsedAsItIs)
{
    QString error;
    // A private session folder is returned as it is, with no error, and no fallback folder is
    // made.
    EXPECT_EQ(privateRuntimeFolder(&error), m_runtime);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(fallbackFolder()));

    VirtualPortRegistration registration;
    ASSERT_TRUE(registration.registerPort(kVirtualDriver, QStringLiteral("/dev/pts/74")));
    // The registry folder inside it is expected to be private too, at mode 0700.
    EXPECT_EQ(modeOf(registryFolder()) & 0777, 0700u);
    EXPECT_EQ(QDir(registryFolder()).entryList(QDir::Files).size(), 1);
}

TEST_F(VirtualPortRegistryTest, OpenOrMissingSessionFolderFallsBackToAPrivateOne)
{
    ASSERT_EQ(::chmod(QFile::encodeName(m_runtime).constData(), 0777), 0);
    // The first pass tries an open session folder, the second an unset variable. The second pass
    // finds the fallback already made by the first, so it also shows that the fallback is used
    // again.
    for (const bool unset : {false, true}) {
        if (unset)
            qunsetenv("XDG_RUNTIME_DIR");
        QString error;
        EXPECT_EQ(privateRuntimeFolder(&error), fallbackFolder()) << "unset " << unset;
        EXPECT_TRUE(error.isEmpty());
        const mode_t mode = modeOf(fallbackFolder());
        EXPECT_TRUE(S_ISDIR(mode));
        EXPECT_EQ(mode & 0777, 0700u);
    }

    // Registration goes there too, and nothing into the open folder.
    VirtualPortRegistration registration;
    ASSERT_TRUE(registration.registerPort(kVirtualDriver, QStringLiteral("/dev/pts/75")));
    EXPECT_EQ(registeredVirtualPorts().size(), 1);
    EXPECT_TRUE(QFileInfo::exists(fallbackFolder() + QStringLiteral("/lumora-serial-devices")));
    // Nothing may be created inside the world-writable session folder.
    EXPECT_FALSE(QFileInfo::exists(registryFolder()));
}

TEST_F(VirtualPortRegistryTest, OwnPrivateFallbackIsUsedAgain)
{
    qunsetenv("XDG_RUNTIME_DIR");
    ASSERT_TRUE(QDir().mkpath(fallbackFolder()));
    ASSERT_EQ(::chmod(QFile::encodeName(fallbackFolder()).constData(), 0700), 0);
    // An existing fallback owned by the user with mode 0700 is accepted as it is.
    EXPECT_EQ(privateRuntimeFolder(), fallbackFolder());
}

// Each case leaves something unusable at the fallback path. The folder lookup must then return
// empty with an error naming that path, and registration must fail without writing anything.
TEST_F(VirtualPortRegistryTest, FallbackThatIsNotOursIsRefused)
{
    qunsetenv("XDG_RUNTIME_DIR");
    const QByteArray fallback = QFile::encodeName(fallbackFolder());
    const QString elsewhere = m_root.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_EQ(::chmod(QFile::encodeName(elsewhere).constData(), 0700), 0);

    struct Case
    {
        const char *name;
        std::function<void()> prepare;
    };
    const std::vector<Case> cases = {
        {"open to everybody",
         [&] {
             QDir().mkpath(fallbackFolder());
             ::chmod(fallback.constData(), 0777);
         }},
        {"open to the group",
         [&] {
             QDir().mkpath(fallbackFolder());
             ::chmod(fallback.constData(), 0750);
         }},
        // Even a link to a private folder of ours: whoever made the link chose where it points.
        {"a symbolic link",
         [&] { ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(), fallback), 0); }},
        {"a file",
         [&] {
             QFile file(fallbackFolder());
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         }},
    };
    for (const Case &c : cases) {
        c.prepare();
        QString error;
        EXPECT_TRUE(privateRuntimeFolder(&error).isEmpty()) << c.name;
        EXPECT_TRUE(error.contains(fallbackFolder())) << c.name << ": " << error.toStdString();

        VirtualPortRegistration registration;
        QString registrationError;
        EXPECT_FALSE(registration.registerPort(kVirtualDriver,
                                               QStringLiteral("/dev/pts/76"),
                                               &registrationError))
            << c.name;
        EXPECT_FALSE(registration.isRegistered());
        EXPECT_FALSE(registrationError.isEmpty()) << c.name;
        EXPECT_TRUE(registeredVirtualPorts().isEmpty()) << c.name;

        // Nothing was written through the link or into the open folder.
        EXPECT_TRUE(QDir(elsewhere).isEmpty()) << c.name;
        // Whatever was prepared must still be there; the lookup may refuse it but not remove it.
        EXPECT_TRUE(modeOf(fallbackFolder()) != 0) << c.name << ": left where it was";
        if (S_ISDIR(modeOf(fallbackFolder()))) {
            EXPECT_TRUE(QDir(fallbackFolder()).isEmpty()) << c.name;
        }
        // remove() takes away a file or link, and rmdir() a folder, so one of the two clears each
        // case before the next case's setup.
        QFile::remove(fallbackFolder());
        QDir().rmdir(fallbackFolder());
        // isSymLink is checked too, since exists() follows a link and can report false while the
        // link itself remains.
        ASSERT_FALSE(QFileInfo::exists(fallbackFolder()) || QFileInfo(fallbackFolder()).isSymLink());
    }
}

TEST_F(VirtualPortRegistryTest, FallbackOwnedBySomeoneElseIsRefused)
{
    // Changing a folder's owner needs root, so other users skip the test.
    if (::getuid() != 0)
        GTEST_SKIP() << "only root can make a folder for another user";
    qunsetenv("XDG_RUNTIME_DIR");
    ASSERT_TRUE(QDir().mkpath(fallbackFolder()));
    const QByteArray fallback = QFile::encodeName(fallbackFolder());
    ASSERT_EQ(::chmod(fallback.constData(), 0700), 0);
    // The folder is handed to another user and group id. Its mode is still 0700, so ownership
    // alone must cause the refusal.
    ASSERT_EQ(::chown(fallback.constData(), 65534, 65534), 0);
    QString error;
    EXPECT_TRUE(privateRuntimeFolder(&error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(VirtualPortRegistryTest, UnusableTemporaryLocationIsAnError)
{
    qunsetenv("XDG_RUNTIME_DIR");
    // A file where the temporary folder should be: no folder can be made inside it.
    const QString notAFolder = m_root.filePath(QStringLiteral("not-a-folder"));
    {
        QFile file(notAFolder);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // TMPDIR now names a regular file, so no fallback folder can be made under it. Both the lookup
    // and the listing must then fail quietly, with an error but no ports.
    qputenv("TMPDIR", QFile::encodeName(notAFolder));
    QString error;
    EXPECT_TRUE(privateRuntimeFolder(&error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(registeredVirtualPorts().isEmpty());
}

} // namespace
} // namespace lumora
