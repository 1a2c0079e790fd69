#pragma once

#include "device/serial_channel.h"
#include "device/serial_device_map.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace lumora {

class Seats;

// Why the light can or cannot be reached, as far as the computer can tell without the light.
enum class ConnectionCause {
    NoUsbSerial,     // no USB serial device at all
    Ready,           // the light's adapter is listed and its port opens
    SeveralAdapters, // as Ready, with more than one adapter listed
    AccessDenied,    // the adapter's port is there, but this user may not open it
    PortBusy,        // another program holds the adapter's port
    PortGone,        // the adapter was listed, and gone when its port was opened
    NoSuchPort,      // the port asked for by name is not there, nor in the list
    PortFailed,      // the port would not open for another reason
    NoDriver,        // a Prolific chip on USB that no driver turned into a serial port
    OtherMaker,      // USB serial devices, none of them Prolific's
};

// A program that has the port open, as /proc shows it to us.
struct PortHolder
{
    qint64 pid = 0;
    QString name; // as visibleText() shows it

    friend bool operator==(const PortHolder &, const PortHolder &) = default;
};

// One device on the USB bus that is Prolific's or that serves a tty.
struct UsbSerialDevice
{
    QString vendorId; // lower-case hex, "067b"
    QString productId;
    QString description; // manufacturer and product strings, as the device gives them
    QStringList ports;   // its ttys as ports to open, in the map's form ("/dev/ttyUSB0")
};

// Everything the diagnosis looks at, gathered by readConnectionFacts(); tests build it by hand.
struct ConnectionFacts
{
    QList<SerialDeviceEntry> entries; // the serial-device map
    QList<UsbSerialDevice> usbDevices;
    QString requestedPort;     // --port: this port is the one, whatever the map says
    QStringList virtualLights; // the ports the virtual lights of this user serve

    // What opening the chosen port gave; left at None when no port was chosen.
    OpenFailure::Reason openResult = OpenFailure::Reason::None;
    QString openSystemText;
    QString deviceGroup;       // the group that owns the port's device node
    QString userName;          // who runs this
    QString installedUdevRule; // the path of our udev rule, when the system has it
    QList<PortHolder> holders; // other programs that have the port open
    // The seat names of the ports that have one, by device path ("/dev/ttyUSB0"); the teacher's
    // sentences put a port's seat before it.
    QHash<QString, QString> seatNames;
};

// The outcome, in words for the pupil and a remedy for the teacher.
struct ConnectionDiagnosis
{
    ConnectionCause cause = ConnectionCause::NoUsbSerial;
    QString port;              // the port it concerns; empty when there is none
    bool virtualLight = false; // the port is the virtual light's
    QString seat;              // the port's seat name; empty when it has none
    QStringList others;        // the adapters not used, or further ports of other makers
    QString message;           // for the pupil: short, plain Japanese, without device paths
    QString fix;               // for the teacher: what to do, with the paths and commands to type
};

// Where readConnectionFacts() looks; tests point these at recorded trees.
struct ConnectionSources
{
    // Null: the platform's map (from sysfsRoot and devRoot on Linux) followed by the
    // registered virtual lights.
    const SerialDeviceMap *map = nullptr;
    QString sysfsRoot = QStringLiteral("/sys");
    QString devRoot = QStringLiteral("/dev");
    QString procRoot = QStringLiteral("/proc");
    QString systemRoot = QStringLiteral("/"); // where the udev rule folders are looked for
    QString requestedPort;
    // The seat names to put before the ports; none when null.
    const Seats *seats = nullptr;
};

// The name of the udev rule the package installs for the light's adapter.
inline const QString kUdevRuleName = QStringLiteral("70-lumora-prolific.rules");

// Reads the map, the USB devices in sysfs, and tries to open the port the editor would use.
// Blocking: the open alone may take a moment on a real adapter.
ConnectionFacts readConnectionFacts(const ConnectionSources &sources);

// Decides the cause from the facts; touches nothing.
ConnectionDiagnosis diagnoseConnection(const ConnectionFacts &facts);

// readConnectionFacts() and diagnoseConnection() together. Blocking; call it off the UI thread.
ConnectionDiagnosis runConnectionDiagnosis(const ConnectionSources &sources = {});

// The programs other than this one that have `devicePath` open, as far as procRoot lets us
// see (another user's programs stay hidden unless we are root). The descriptor that the
// program serving a terminal's other end (the virtual light) keeps of it is the light's own and
// does not count.
QList<PortHolder> portHolders(const QString &devicePath,
                              const QString &procRoot = QStringLiteral("/proc"));

// `text` safe to show in a terminal or a window when someone else chose it (another program's
// name, a port's path): every control, format and line-separating character, the ones that
// turn text right to left among them, is written as an escape (\n, \x1b, \u{202e}) and a
// backslash is doubled, so nothing in it can move the cursor, colour the terminal, start a line
// or turn the rest of the line around.
QString visibleText(const QString &text);

} // namespace lumora
