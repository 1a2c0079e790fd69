/*
 * Picks the light's adapter port from a serial device map by looking for the case-sensitive text
 * "Prolific" in each entry's driver name. PortDiscovery keeps a reference to the map and stores
 * the match that findDevicePort finds.
 */
#include "device/port_discovery.h"

namespace lumora {

namespace {

const QString kAdapterDriverName = QStringLiteral("Prolific");

// Only the ASCII space is stripped, not tabs or NULs, so a port name keeps a terminating NUL. For
// example, " COM3 " becomes "COM3".
QString trimmedOfSpaces(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first] == u' ')
        ++first;
    while (last > first && text[last - 1] == u' ')
        --last;
    return text.mid(first, last - first);
}

} // namespace

int countMatches(const QString &text, const QString &separator)
{
    if (trimmedOfSpaces(text).isEmpty() || separator.isEmpty())
        return 0;
    int count = 0;
    // Each search starts just past the previous match, so "aaa" contains "aa" once, not twice.
    for (qsizetype at = text.indexOf(separator); at >= 0;
         at = text.indexOf(separator, at + separator.size())) {
        ++count;
    }
    return count;
}

QStringList devicePortsAmong(const QList<SerialDeviceEntry> &entries)
{
    QStringList ports;
    for (const SerialDeviceEntry &entry : entries) {
        // An entry with an empty port name is skipped even when its driver name matches.
        if (!entry.portName.isEmpty() && countMatches(entry.driverName, kAdapterDriverName) > 0)
            ports.append(trimmedOfSpaces(entry.portName));
    }
    return ports;
}

QString devicePortAmong(const QList<SerialDeviceEntry> &entries)
{
    // With several adapters plugged in, the last one listed wins.
    const QStringList ports = devicePortsAmong(entries);
    return ports.isEmpty() ? QString() : ports.last();
}

PortDiscovery::PortDiscovery(const SerialDeviceMap &map)
    : m_map(map)
{}

void PortDiscovery::findDevicePort()
{
    // Calls entries() afresh each time and overwrites the previous result, which becomes empty
    // when no adapter is listed.
    m_discoveredPort = devicePortAmong(m_map.entries());
}

} // namespace lumora
