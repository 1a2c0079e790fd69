#include "editor/start_up.h"

#include "device/device_commands.h"
#include "device/port_discovery.h"
#include "device/virtual_port_registry.h"
#include "editor/main_window.h"

#include <QApplication>

namespace lumora {

namespace {

const QString kInstanceLockName = QStringLiteral("Oruvo.lock");

} // namespace

InstanceLock::InstanceLock()
{
    const QString folder = privateRuntimeFolder();
    if (!folder.isEmpty())
        m_path = folder + u'/' + kInstanceLockName;
}

InstanceLock::~InstanceLock()
{
    release();
}

bool InstanceLock::tryAcquire()
{
    if (m_path.isEmpty())
        return true;
    m_lock = std::make_unique<QLockFile>(m_path);
    // A running editor's lock never grows stale with age; only a dead owner frees it.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0))
        return true;
    m_lock.reset();
    return false;
}

void InstanceLock::release()
{
    if (m_lock)
        m_lock->unlock();
    m_lock.reset();
}

void checkLightAtStartUp(frmMain &window, const QString &portOverride)
{
    QString port = portOverride;
    if (port.isEmpty()) {
        const auto map = createSystemSerialDeviceMap();
        PortDiscovery discovery(*map);
        discovery.findDevicePort();
        port = discovery.discoveredPort();
        // Start-up names the port with a colon after it, as the light's tools always have.
        if (!port.isEmpty())
            port += u':';
    }
    window.setPortName(port);

    bool present = false;
    if (!port.isEmpty()) {
        SerialChannel channel;
        present = checkDevice(channel, port, kPortSettings, false).devicePresent;
    }
    window.setDevicePresent(present);
    if (present)
        QApplication::beep();
    window.showDeviceConnected(present);
}

} // namespace lumora
