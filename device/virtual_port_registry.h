#pragma once

#include "device/serial_device_map.h"

#include <QString>

#include <memory>

namespace lumora {

// A folder only this user can reach: $XDG_RUNTIME_DIR when the session has one, else a
// folder of our own in the temporary location that we create with mode 0700 and check
// (owned by us, not a link, closed to others) before every use. Empty, with the reason in
// `error`, when no such folder can be had.
QString privateRuntimeFolder(QString *error = nullptr);

// `path` as a folder only this user can reach: made with mode 0700 when it is not there yet (its
// parent must exist), then checked as the runtime folder is. Empty, with the reason in `error`,
// when it cannot be made or is somebody else's, a link, or open to others.
QString ownPrivateFolder(const QString &path, QString *error = nullptr);

// Lists a virtual light in the serial-device map while it is "plugged in", so that port
// discovery finds it exactly as it finds a real adapter, also from other processes of the
// same user. The entry disappears on unregister(), on destruction, and when the process
// that made it is gone.
class VirtualPortRegistration
{
public:
    VirtualPortRegistration() = default;
    ~VirtualPortRegistration();
    VirtualPortRegistration(const VirtualPortRegistration &) = delete;
    VirtualPortRegistration &operator=(const VirtualPortRegistration &) = delete;

    bool registerPort(const QString &driverName, const QString &portName, QString *error = nullptr);
    void unregister();
    bool isRegistered() const { return !m_file.isEmpty(); }

private:
    QString m_file;
};

// The virtual lights registered by live processes of this user, oldest first.
QList<SerialDeviceEntry> registeredVirtualPorts();

// The platform's devices followed by the registered virtual lights.
std::unique_ptr<SerialDeviceMap> createSystemSerialDeviceMap();

} // namespace lumora
