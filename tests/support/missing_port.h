#pragma once

#include <QCoreApplication>
#include <QString>

namespace lumora::test {

// A serial device that does not exist. Qt locks a port by its name before opening it, so
// tests running side by side each need a name of their own.
inline QString missingPortPath()
{
    return QStringLiteral("/dev/lumora-no-such-port-%1").arg(QCoreApplication::applicationPid());
}

} // namespace lumora::test
