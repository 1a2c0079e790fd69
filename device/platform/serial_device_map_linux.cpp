#include "device/serial_device_map.h"

#include "device/seats.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>

namespace lumora {
namespace {

// A sysfs attribute never holds more than one page.
constexpr qint64 kMaxAttributeBytes = 4096;

// From the device a tty points at to its USB device: a usb-serial port sits two levels below
// it (port, interface), a CDC ACM interface one level. The slack covers drivers that nest one
// level deeper, without wandering far enough to find an unrelated device up the tree.
constexpr int kMaxUsbAncestorLevels = 4;

// serial-base (kernel 6.5 and later) slips a "ctrl" and a "port" device between a UART's own
// device and its tty; its driver sits at most this many levels above the tty's device.
constexpr int kMaxSerialBaseLevels = 2;

constexpr QLatin1String kProlificDriver("pl2303");
constexpr QLatin1String kProlificVendorId("067b");
constexpr QLatin1String kBuiltInUartDriver("serial8250");
constexpr QLatin1String kBuiltInUartPrefix("ttyS");
constexpr QLatin1String kSerialBaseBus("serial-base");

// Prolific's own driver registers its ports under this name.
constexpr QLatin1String kProlificPortName("Prolific USB-to-Serial Comm Port");

struct UsbStrings
{
    QString vendorId;
    QString productId;
    QString manufacturer;
    QString product;
};

// The attribute's text on one line, or an empty text when the file is missing or unreadable.
QString readAttribute(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.read(kMaxAttributeBytes)).simplified();
}

QString parentPath(const QString &path)
{
    return QFileInfo(path).path();
}

// True when path lies strictly below root, so walking up never leaves the tree we were given.
bool isBelow(const QString &path, const QString &root)
{
    return path.size() > root.size() + 1 && path.startsWith(root)
           && path.at(root.size()) == QLatin1Char('/');
}

// The bus a device's driver belongs to and the driver's name, read from the "driver" link
// (".../bus/<bus>/drivers/<name>"). Both are empty when no driver is bound.
struct DriverLink
{
    QString bus;
    QString name;
};

DriverLink readDriverLink(const QString &devicePath)
{
    const QString target = QFileInfo(devicePath + QLatin1String("/driver")).symLinkTarget();
    if (target.isEmpty())
        return {};
    const QStringList parts = target.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return {parts.size() >= 3 ? parts.at(parts.size() - 3) : QString(), parts.last()};
}

// The driver that serves the tty's device. With serial-base, the device a tty points at is
// bound to the generic "port" driver; the UART's own driver (serial8250, pnp's serial, ...) is
// the one that tells a real port from an empty slot, so look past serial-base.
QString driverName(const QString &devicePath, const QString &root)
{
    QString path = devicePath;
    DriverLink driver = readDriverLink(path);
    for (int level = 0; level < kMaxSerialBaseLevels && driver.bus == kSerialBaseBus; ++level) {
        path = parentPath(path);
        if (!isBelow(path, root))
            break;
        driver = readDriverLink(path);
    }
    return driver.name;
}

// The nearest USB device at or above the tty's device (interfaces carry no ids); empty for a
// tty that is not on USB.
QString usbDevicePath(const QString &devicePath, const QString &root)
{
    QString path = devicePath;
    for (int level = 0; level <= kMaxUsbAncestorLevels && isBelow(path, root); ++level) {
        if (QFileInfo::exists(path + QLatin1String("/idVendor")))
            return path;
        path = parentPath(path);
    }
    return {};
}

// The strings of the tty's USB device; all empty for a tty that is not on USB.
UsbStrings readUsbStrings(const QString &devicePath, const QString &root)
{
    const QString path = usbDevicePath(devicePath, root);
    if (path.isEmpty())
        return {};
    return {readAttribute(path + QLatin1String("/idVendor")).toLower(),
            readAttribute(path + QLatin1String("/idProduct")).toLower(),
            readAttribute(path + QLatin1String("/manufacturer")),
            readAttribute(path + QLatin1String("/product"))};
}

// The kernel creates a ttyS slot for every possible 8250 port (nr_uarts, often 32), whether or
// not a UART answers there. Probing sets the port type; a slot where no UART was found keeps
// type 0 (PORT_UNKNOWN) and stays on the serial8250 platform device. So a ttyS counts as real
// when another driver claimed it (pnp, PCI, a board's own UART driver) or when a UART was found.
bool isPhantomUart(const QString &ttyName, const QString &entryPath, const QString &driver)
{
    if (!ttyName.startsWith(kBuiltInUartPrefix) || driver != kBuiltInUartDriver)
        return false;
    return readAttribute(entryPath + QLatin1String("/type")).toInt() == 0;
}

QString usbIds(const UsbStrings &usb)
{
    if (usb.vendorId.isEmpty())
        return {};
    if (usb.productId.isEmpty())
        return usb.vendorId;
    return usb.vendorId + QLatin1Char(':') + usb.productId;
}

// The driver-side name, as the light's port is looked for by "Prolific" in it.
// Prolific-served ports read like Prolific's own driver names them, followed by what the USB
// device says of itself. Every other port is named from its kernel driver and USB ids only:
// USB strings are free text that a maker may fill with anything ("PL2303 compatible", even
// "Prolific"), and such a device must never pass for the light's adapter.
QString describePort(const QString &ttyName, const QString &driver, const UsbStrings &usb)
{
    const QString ids = usbIds(usb);
    const bool servedByProlific = driver == kProlificDriver || usb.vendorId == kProlificVendorId;
    if (servedByProlific) {
        QStringList details;
        QStringList strings;
        for (const QString &text : {usb.manufacturer, usb.product}) {
            if (!text.isEmpty())
                strings.append(text);
        }
        if (!strings.isEmpty())
            details.append(strings.join(QLatin1Char(' ')));
        if (!ids.isEmpty())
            details.append(ids);
        if (details.isEmpty())
            return kProlificPortName;
        return kProlificPortName + QLatin1String(" (") + details.join(QLatin1String(", "))
               + QLatin1Char(')');
    }
    // An unbound device cannot normally own a tty, but the name must still say something.
    const QString base = driver.isEmpty() ? ttyName : driver;
    if (ids.isEmpty())
        return base;
    return base + QLatin1String(" (") + ids + QLatin1Char(')');
}

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Natural order, so that ttyUSB2 comes before ttyUSB10: runs of digits compare by value.
// Names equal by that measure (ttyS01, ttyS1) fall back to plain order to stay total.
bool naturalLess(const QString &a, const QString &b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (isAsciiDigit(a.at(i)) && isAsciiDigit(b.at(j))) {
            qsizetype aEnd = i;
            while (aEnd < a.size() && isAsciiDigit(a.at(aEnd)))
                ++aEnd;
            qsizetype bEnd = j;
            while (bEnd < b.size() && isAsciiDigit(b.at(bEnd)))
                ++bEnd;
            while (i + 1 < aEnd && a.at(i) == QLatin1Char('0'))
                ++i;
            while (j + 1 < bEnd && b.at(j) == QLatin1Char('0'))
                ++j;
            // Without leading zeros, the longer run is the bigger number; equal lengths
            // compare digit by digit.
            const QStringView aDigits = QStringView(a).sliced(i, aEnd - i);
            const QStringView bDigits = QStringView(b).sliced(j, bEnd - j);
            if (aDigits.size() != bDigits.size())
                return aDigits.size() < bDigits.size();
            if (const int order = aDigits.compare(bDigits); order != 0)
                return order < 0;
            i = aEnd;
            j = bEnd;
            continue;
        }
        if (a.at(i) != b.at(j))
            return a.at(i) < b.at(j);
        ++i;
        ++j;
    }
    if ((i < a.size()) != (j < b.size()))
        return j < b.size();
    return a < b;
}

} // namespace

SysfsSerialDeviceMap::SysfsSerialDeviceMap(QString sysfsRoot, QString devRoot)
    : m_sysfsRoot(std::move(sysfsRoot))
    , m_devRoot(std::move(devRoot))
{}

QList<SerialDeviceEntry> SysfsSerialDeviceMap::entries() const
{
    // Device links resolve to canonical paths; the root must be canonical too for the walks
    // up the tree to know where to stop.
    const QString root = QFileInfo(m_sysfsRoot).canonicalFilePath();
    if (root.isEmpty())
        return {};

    const QDir ttyClass(root + QLatin1String("/class/tty"));
    QStringList ttyNames = ttyClass.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(ttyNames.begin(), ttyNames.end(), naturalLess);

    const QString devPrefix = m_devRoot.endsWith(QLatin1Char('/')) ? m_devRoot
                                                                   : m_devRoot + QLatin1Char('/');
    QList<SerialDeviceEntry> result;
    for (const QString &ttyName : std::as_const(ttyNames)) {
        const QString entryPath = ttyClass.filePath(ttyName);
        // Consoles, ptys and other virtual ttys have no device behind them.
        const QString devicePath = QFileInfo(entryPath + QLatin1String("/device"))
                                       .canonicalFilePath();
        if (devicePath.isEmpty() || !isBelow(devicePath, root))
            continue;

        const QString driver = driverName(devicePath, root);
        if (isPhantomUart(ttyName, entryPath, driver))
            continue;

        const UsbStrings usb = readUsbStrings(devicePath, root);
        result.append({describePort(ttyName, driver, usb), devPrefix + ttyName});
    }
    return result;
}

QHash<QString, QString> readUsbPaths(const QString &sysfsRoot, const QString &devRoot)
{
    const QString root = QFileInfo(sysfsRoot).canonicalFilePath();
    if (root.isEmpty())
        return {};
    const QDir ttyClass(root + QLatin1String("/class/tty"));
    const QString devPrefix = devRoot.endsWith(QLatin1Char('/')) ? devRoot
                                                                 : devRoot + QLatin1Char('/');
    QHash<QString, QString> paths;
    for (const QString &ttyName : ttyClass.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString devicePath = QFileInfo(ttyClass.filePath(ttyName) + QLatin1String("/device"))
                                       .canonicalFilePath();
        if (devicePath.isEmpty() || !isBelow(devicePath, root))
            continue;
        // The kernel names a USB device by its path ("1-1.4.2"); a root hub ("usb1") or
        // anything else found up there is no place a cable goes into.
        const QString usbPath = QFileInfo(usbDevicePath(devicePath, root)).fileName();
        if (isUsbPath(usbPath))
            paths.insert(devPrefix + ttyName, usbPath);
    }
    return paths;
}

std::unique_ptr<SerialDeviceMap> createPlatformSerialDeviceMap()
{
    return std::make_unique<SysfsSerialDeviceMap>();
}

} // namespace lumora
