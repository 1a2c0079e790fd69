#include "device/serial_device_map.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace lumora {

void PrintTo(const SerialDeviceEntry &entry, std::ostream *os)
{
    *os << '{' << entry.driverName.toStdString() << ", " << entry.portName.toStdString() << '}';
}

#if defined(Q_OS_LINUX)
namespace {

// sysfs trees recorded from real machines and cut down to what the map reads. Colons in
// kernel device names ("1-1:1.0", "pci0000:00") became underscores so the tree can be checked
// out on Windows; the reader never looks at those names.
//   sysfs/             the classic layout (Debian 12's kernel 6.1): USB adapters, a CDC ACM
//                      board, a built-in UART, empty 8250 slots and virtual ttys
//   sysfs-serial-base/ kernel 6.5 and later, where serial-base sits between UART and tty
const QString kFixtures = QStringLiteral(LUMORA_SYSFS_FIXTURES);
const QString kRecordedSysfs = kFixtures + QStringLiteral("/sysfs");
const QString kSerialBaseSysfs = kFixtures + QStringLiteral("/sysfs-serial-base");
const QString kDevRoot = QStringLiteral("/test-dev");

QList<SerialDeviceEntry> entriesOf(const QString &sysfsRoot)
{
    return SysfsSerialDeviceMap(sysfsRoot, kDevRoot).entries();
}

std::vector<std::string> portNamesOf(const QList<SerialDeviceEntry> &entries)
{
    std::vector<std::string> names;
    for (const SerialDeviceEntry &entry : entries)
        names.push_back(entry.portName.toStdString());
    return names;
}

std::optional<SerialDeviceEntry> entryFor(const QList<SerialDeviceEntry> &entries,
                                          const QString &ttyName)
{
    for (const SerialDeviceEntry &entry : entries) {
        if (entry.portName == kDevRoot + QLatin1Char('/') + ttyName)
            return entry;
    }
    return std::nullopt;
}

TEST(SysfsSerialDeviceMap, ListsDeviceBackedTtysInNaturalOrder)
{
    // Not listed: tty0 and ptmx (no device), ttyS1..ttyS3 (8250 slots without a UART).
    // ttyUSB10 comes last, not between ttyUSB1 and ttyUSB2.
    const std::vector<std::string> expected = {
        "/test-dev/ttyACM0",
        "/test-dev/ttyS0",
        "/test-dev/ttyUSB0",
        "/test-dev/ttyUSB1",
        "/test-dev/ttyUSB2",
        "/test-dev/ttyUSB3",
        "/test-dev/ttyUSB4",
        "/test-dev/ttyUSB5",
        "/test-dev/ttyUSB10",
    };
    EXPECT_EQ(portNamesOf(entriesOf(kRecordedSysfs)), expected);
}

TEST(SysfsSerialDeviceMap, DevRootWithTrailingSlashGivesCleanPortNames)
{
    const QList<SerialDeviceEntry> entries
        = SysfsSerialDeviceMap(kRecordedSysfs, QStringLiteral("/dev/")).entries();
    ASSERT_FALSE(entries.isEmpty());
    EXPECT_EQ(entries.first().portName, QStringLiteral("/dev/ttyACM0"));
}

TEST(SysfsSerialDeviceMap, SysfsWithoutTtysGivesEmptyList)
{
    QTemporaryDir emptyRoot;
    ASSERT_TRUE(emptyRoot.isValid());
    EXPECT_TRUE(entriesOf(kFixtures + QStringLiteral("/no-such-sysfs")).isEmpty());
    EXPECT_TRUE(entriesOf(emptyRoot.path()).isEmpty());
}

TEST(SysfsSerialDeviceMap, RootReachedThroughSymlinkListsTheSame)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString linkedRoot = dir.filePath(QStringLiteral("sys"));
    ASSERT_TRUE(QFile::link(kRecordedSysfs, linkedRoot));
    EXPECT_EQ(entriesOf(linkedRoot), entriesOf(kRecordedSysfs));
}

// Since kernel 6.5 every 8250 tty hangs below serial-base's "port" device, so its driver
// link says "port" for real UARTs and empty slots alike.
TEST(SysfsSerialDeviceMap, SerialBaseLayoutNamesTheUartDriverAndDropsEmptySlots)
{
    const QList<SerialDeviceEntry> expected = {
        {QStringLiteral("serial"), QStringLiteral("/test-dev/ttyS0")},
    };
    EXPECT_EQ(entriesOf(kSerialBaseSysfs), expected);
}

struct DriverNameCase
{
    const char *ttyName;
    bool prolific;
    const char *driverName;
};

void PrintTo(const DriverNameCase &row, std::ostream *os)
{
    *os << row.ttyName;
}

class SysfsDriverName : public testing::TestWithParam<DriverNameCase>
{};

TEST_P(SysfsDriverName, NamesProlificServedPortsOnly)
{
    const DriverNameCase &row = GetParam();
    const std::optional<SerialDeviceEntry> entry = entryFor(entriesOf(kRecordedSysfs),
                                                            QString::fromLatin1(row.ttyName));
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->driverName.contains(QLatin1String("Prolific")), row.prolific)
        << entry->driverName.toStdString();
    EXPECT_EQ(entry->driverName.toStdString(), row.driverName);
}

INSTANTIATE_TEST_SUITE_P(
    RecordedSysfs,
    SysfsDriverName,
    testing::Values(
        DriverNameCase{"ttyUSB0",
                       true,
                       "Prolific USB-to-Serial Comm Port (Prolific Technology Inc. USB-Serial "
                       "Controller, 067b:2303)"},
        // The manufacturer string ends in a blank on this chip.
        DriverNameCase{"ttyUSB1",
                       true,
                       "Prolific USB-to-Serial Comm Port (Prolific Technology Inc. USB-Serial "
                       "Controller D, 067b:23a3)"},
        // Another brand's adapter: Prolific only through the pl2303 driver.
        DriverNameCase{"ttyUSB2", true, "Prolific USB-to-Serial Comm Port (ATEN UC232A, 0557:2008)"},
        // A clone without any USB strings.
        DriverNameCase{"ttyUSB10", true, "Prolific USB-to-Serial Comm Port (067b:2303)"},
        // A chip newer than the kernel's pl2303 table, forced onto the generic driver:
        // Prolific only through its vendor id.
        DriverNameCase{"ttyUSB5",
                       true,
                       "Prolific USB-to-Serial Comm Port (Prolific Technology Inc. USB-Serial "
                       "Controller, 067b:23f3)"},
        DriverNameCase{"ttyUSB3", false, "ftdi_sio (0403:6001)"},
        // Its product string claims to be "Prolific PL2303 compatible".
        DriverNameCase{"ttyUSB4", false, "ch341 (1a86:7523)"},
        DriverNameCase{"ttyACM0", false, "cdc_acm (2e8a:000a)"},
        DriverNameCase{"ttyS0", false, "serial8250"}),
    [](const testing::TestParamInfo<DriverNameCase> &info) {
        return std::string(info.param.ttyName);
    });

// A tty tree built by hand, for layouts the recorded trees do not show.
class HandBuiltSysfs : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString root() const { return m_dir.filePath(QStringLiteral("sys")); }

    void writeFile(const QString &path, const QByteArray &text)
    {
        const QString fullPath = m_dir.filePath(path);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(fullPath).path()));
        QFile file(fullPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(text), text.size());
    }

    void makeLink(const QString &path, const QString &target)
    {
        const QString fullPath = m_dir.filePath(path);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(fullPath).path()));
        ASSERT_TRUE(QFile::link(target, fullPath));
    }

private:
    QTemporaryDir m_dir;
};

// An FTDI adapter wired straight below the root, with Prolific's vendor id lying around
// in the root and above it: the walk up to the USB device must not leave the tree.
TEST_F(HandBuiltSysfs, UsbLookupStopsAtTheRoot)
{
    writeFile(QStringLiteral("idVendor"), "067b\n");
    writeFile(QStringLiteral("sys/idVendor"), "067b\n");
    writeFile(QStringLiteral("sys/bus/usb-serial/drivers/ftdi_sio/uevent"), "");
    makeLink(QStringLiteral("sys/devices/ttyUSB0/driver"),
             QStringLiteral("../../bus/usb-serial/drivers/ftdi_sio"));
    makeLink(QStringLiteral("sys/devices/ttyUSB0/tty/ttyUSB0/device"),
             QStringLiteral("../../../ttyUSB0"));
    makeLink(QStringLiteral("sys/class/tty/ttyUSB0"),
             QStringLiteral("../../devices/ttyUSB0/tty/ttyUSB0"));

    const QList<SerialDeviceEntry> expected = {
        {QStringLiteral("ftdi_sio"), QStringLiteral("/test-dev/ttyUSB0")},
    };
    EXPECT_EQ(entriesOf(root()), expected);
}

} // namespace
#endif

} // namespace lumora
