#include "device/serial_device_map.h"

#include <QSerialPortInfo>
#include <QStringList>

#include <algorithm>

namespace lumora {
namespace {

constexpr quint16 kProlificVendorId = 0x067B;

// Prolific's own driver registers its ports under this name.
constexpr QLatin1String kProlificPortName("Prolific USB-to-Serial Comm Port");

// Each serial device has two nodes. Opening the dial-in "tty." node waits until the other end
// raises carrier, which the light never does; the call-out "cu." node opens at once.
constexpr QLatin1String kCallOutPrefix("/dev/cu.");

class IoKitSerialDeviceMap : public SerialDeviceMap
{
public:
    QList<SerialDeviceEntry> entries() const override;
};

QString hex4(quint16 value)
{
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0'));
}

QString usbIds(const QSerialPortInfo &port)
{
    if (!port.hasVendorIdentifier())
        return {};
    if (!port.hasProductIdentifier())
        return hex4(port.vendorIdentifier());
    return hex4(port.vendorIdentifier()) + QLatin1Char(':') + hex4(port.productIdentifier());
}

// macOS does not tell which driver serves a port, so Prolific is recognised by its USB vendor
// id alone. The device's own strings are free text a maker may fill with anything; on any
// other device a string that mentions Prolific is left out, so that it cannot pass for the
// light's adapter.
QString describePort(const QSerialPortInfo &port)
{
    const bool prolific = port.hasVendorIdentifier()
                          && port.vendorIdentifier() == kProlificVendorId;
    QStringList strings;
    for (const QString &text : {port.manufacturer().simplified(), port.description().simplified()}) {
        if (text.isEmpty() || strings.contains(text))
            continue;
        if (!prolific && text.contains(QLatin1String("prolific"), Qt::CaseInsensitive))
            continue;
        strings.append(text);
    }

    QStringList details;
    if (!strings.isEmpty())
        details.append(strings.join(QLatin1Char(' ')));
    if (const QString ids = usbIds(port); !ids.isEmpty())
        details.append(ids);

    if (prolific) {
        if (details.isEmpty())
            return kProlificPortName;
        return kProlificPortName + QLatin1String(" (") + details.join(QLatin1String(", "))
               + QLatin1Char(')');
    }
    // Built-in and Bluetooth ports have neither strings nor ids; their node name says enough.
    if (details.isEmpty())
        return port.portName();
    return details.join(QLatin1String(", "));
}

QList<SerialDeviceEntry> IoKitSerialDeviceMap::entries() const
{
    QList<QSerialPortInfo> ports;
    for (const QSerialPortInfo &port : QSerialPortInfo::availablePorts()) {
        if (port.systemLocation().startsWith(kCallOutPrefix))
            ports.append(port);
    }
    // IOKit's order follows the order of discovery; sort so the list reads the same each time.
    std::sort(ports.begin(), ports.end(), [](const QSerialPortInfo &a, const QSerialPortInfo &b) {
        return a.systemLocation() < b.systemLocation();
    });

    QList<SerialDeviceEntry> result;
    for (const QSerialPortInfo &port : std::as_const(ports))
        result.append({describePort(port), port.systemLocation()});
    return result;
}

} // namespace

std::unique_ptr<SerialDeviceMap> createPlatformSerialDeviceMap()
{
    return std::make_unique<IoKitSerialDeviceMap>();
}

} // namespace lumora
