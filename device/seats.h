#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace lumora {

// A classroom's lights are told apart by where their cables are plugged in, not by their tty
// names: the kernel hands those out in plug order, and identical adapters look identical. A
// USB port is named by its path from the bus through every hub ("1-1.4.2": bus 1, root port 1,
// hub port 4, hub port 2), which stays the same as long as the cable goes back into the same
// socket. A seat name ("3班") is given to such a path once, in a seats file, and then follows
// the light whichever tty it gets.

// Whether `text` has the form of a USB path: bus, "-", then port numbers joined by ".".
bool isUsbPath(const QString &text);

#if defined(Q_OS_LINUX)
// The USB path of every tty on USB under <sysfsRoot>/class/tty, by its port as the serial-device
// map names it (devRoot + "/" + tty name). Ttys that are not on USB are left out.
QHash<QString, QString> readUsbPaths(const QString &sysfsRoot = QStringLiteral("/sys"),
                                     const QString &devRoot = QStringLiteral("/dev"));
#endif

// The USB paths of this computer's ports; empty where the system cannot tell them.
QHash<QString, QString> systemUsbPaths();

// What a port's seat name is kept under: its USB path when it has one; otherwise the port
// itself (a built-in UART keeps its name for good; a virtual light's terminal for as long as
// the light runs), as no other place can be told for it.
QString seatKey(const QString &port, const QHash<QString, QString> &usbPaths);

// Long enough for "3年2組 窓ぎわ 5班", short enough to keep a line of --all on the screen.
constexpr qsizetype kMaxSeatNameLength = 32;

// Why `name` cannot be a seat name, in Japanese; empty when it can.
QString seatNameProblem(const QString &name);

// One seats file: lines of "KEY=NAME", KEY a USB path or a port, "#" starting a comment.
struct SeatsFile
{
    QString path;
    QList<std::pair<QString, QString>> names; // key, seat name; in the file's order
    QString problem;   // why the file cannot be used, in Japanese; empty when it can (or is absent)
    QStringList lines; // as read, so that a rewrite keeps the comments written by hand

    QString nameFor(const QString &key) const;
};

// Reads a seats file. A file that is not there holds no names and is no problem; a damaged one
// (not UTF-8, a line that is not "KEY=NAME", a key given twice) holds no names at all, as a
// wrong name on a light is worse than none.
SeatsFile readSeatsFile(const QString &path);

// Gives `key` the seat name `name` in `file`, or takes its name away when `name` is empty.
void setSeatName(SeatsFile &file, const QString &key, const QString &name);

// Puts `file` in place in one step (a new file renamed over the old one). False, with the
// reason in Japanese in `problem`, when it could not be written; the old file is then as it was.
bool writeSeatsFile(const SeatsFile &file, QString *problem);

// Where the seats files are. The user's: $XDG_CONFIG_HOME/Lumora/seats.conf. The room's: the
// first folder of $XDG_CONFIG_DIRS (/etc/xdg when unset) whose Lumora/Lumora.conf names one
// under classroom/seatsFile (a relative name is taken from that folder) or that holds
// Lumora/seats.conf.
struct SeatsPlaces
{
    QString userFile;
    QString roomFile;    // empty when the room has none
    QString roomSetting; // the Lumora.conf that named roomFile, when one did
};

SeatsPlaces seatsPlaces();

// The seat names in effect: the room's, with the user's in front of them.
class Seats
{
public:
    static Seats load(const SeatsPlaces &places = seatsPlaces());

    QString nameFor(const QString &key) const;
    bool isEmpty() const;
    // Every seat name once, the room's order first, then the user's own.
    QStringList names() const;
    // What went wrong reading the files, one Japanese sentence each.
    QStringList problems() const;

    const SeatsFile &user() const { return m_user; }
    const SeatsFile &room() const { return m_room; }

private:
    SeatsFile m_user;
    SeatsFile m_room;
    QString m_roomProblem; // the room's file was named but is not there
};

// The seat name of `port` ("/dev/ttyUSB0"), for showing beside it; empty when it has none.
// Reads the seats files and the system's USB paths each time.
QString seatNameForPort(const QString &port);

} // namespace lumora
