#pragma once

#include <QList>
#include <QString>

#include <memory>

namespace lumora {

// One serial device as the system lists it: the name its driver registered it under and the
// port name a program opens. On Windows the port name keeps its terminating NUL ("COM3\0"),
// exactly as the registry stores it.
struct SerialDeviceEntry
{
    QString driverName;
    QString portName;

    friend bool operator==(const SerialDeviceEntry &, const SerialDeviceEntry &) = default;
};

// The system's map of serial devices, in a stable order.
class SerialDeviceMap
{
public:
    virtual ~SerialDeviceMap() = default;
    virtual QList<SerialDeviceEntry> entries() const = 0;
};

// The serial devices of this computer as the platform lists them (one implementation per
// operating system, in device/platform/).
std::unique_ptr<SerialDeviceMap> createPlatformSerialDeviceMap();

#if defined(Q_OS_LINUX)
// Linux: every tty under <sysfsRoot>/class/tty that is backed by a real device, in name
// order. A tty served by the pl2303 driver or made by Prolific (USB vendor 0x067b) gets a
// driver name containing "Prolific", as Prolific's own driver names its devices.
class SysfsSerialDeviceMap : public SerialDeviceMap
{
public:
    explicit SysfsSerialDeviceMap(QString sysfsRoot = QStringLiteral("/sys"),
                                  QString devRoot = QStringLiteral("/dev"));
    QList<SerialDeviceEntry> entries() const override;

private:
    QString m_sysfsRoot;
    QString m_devRoot;
};
#endif

} // namespace lumora
