#pragma once

#include "device/serial_device_map.h"

#include <QString>
#include <QStringList>

namespace lumora {

// 0 for an empty text or one of spaces only; otherwise how many times `separator` occurs in
// `text`, counted left to right without overlapping, case-sensitively.
int countMatches(const QString &text, const QString &separator);

// Finds the light's USB adapter: the last device in the map whose driver-side name contains
// "Prolific". The light's adapter is never chosen by any other property, and the user is never
// asked.
class PortDiscovery
{
public:
    explicit PortDiscovery(const SerialDeviceMap &map);

    // Sets discoveredPort: the adapter's port name, with its terminating NUL where the system
    // stores one, or empty when there is no adapter.
    void findDevicePort();
    const QString &discoveredPort() const { return m_discoveredPort; }

private:
    const SerialDeviceMap &m_map;
    QString m_discoveredPort;
};

// The port the light's adapter would get from these entries (what findDevicePort stores).
QString devicePortAmong(const QList<SerialDeviceEntry> &entries);

// Every adapter's port among these entries, in the map's order: a classroom sends to all of
// them at once. The last is the one devicePortAmong takes.
QStringList devicePortsAmong(const QList<SerialDeviceEntry> &entries);

} // namespace lumora
