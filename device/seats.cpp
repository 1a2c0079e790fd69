/*
 * Reads, edits and writes the seats files that map a port's key to a seat name, and lays a user's
 * file over a room's. seatsPlaces finds where the two files are, Seats::load reads each with
 * readSeatsFile, and Seats::nameFor looks in the user's file first and the room's second. A read
 * file keeps its raw lines beside the parsed pairs, so setSeatName can change one key in both and
 * writeSeatsFile can write the comments back unchanged. Any damage found while reading leaves that
 * file with a problem sentence and no names at all.
 */
#include "device/seats.h"

#include "device/connection_diagnosis.h"
#include "device/serial_channel.h"
#include "files/classroom_defaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QStringDecoder>

#include <algorithm>

namespace lumora {
namespace {

// A room of 40 desks takes about a kilobyte; anything far beyond that is not a seats file.
constexpr qint64 kMaxSeatsFileBytes = 64 * 1024;

const QString kLumoraFolder = QStringLiteral("Lumora");
const QString kSeatsFileName = QStringLiteral("seats.conf");
const QString kRoomSettingsName = QStringLiteral("Lumora.conf");
// The key looked up in a room's settings file by seatsPlaces, and also named in the missing-file
// sentence that Seats::load builds.
const QString kSeatsFileKey = QStringLiteral("classroom/seatsFile");

// Said at the top of a seats file we make, for whoever opens it in an editor.
const QStringList kNewFileHeader = {
    QStringLiteral("# Lumora の席の名前。一行に一つ、「USBの場所=席の名前」の形で書きます。"),
    QStringLiteral("# USBの場所は lumora-cli seats で分かり、lumora-cli seats name で名前を"
                   "つけられます。"),
};

// A line that names a seat: its key and its name, both trimmed; nothing for blank lines and
// comments; `malformed` for anything else.
struct SeatLine
{
    // A default-constructed SeatLine has neither flag set; that is the blank-or-comment case,
    // which callers skip.
    bool namesSeat = false;
    bool malformed = false;
    QString key;
    QString name;
};

// Control and format characters, line and paragraph separators, unassigned code points and
// surrogates all count as invisible; a surrogate gets here only as an unpaired half.
bool isInvisible(QChar::Category category)
{
    switch (category) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

// The text is walked one code point at a time: a valid surrogate pair is first joined into one
// code point, so a character outside the basic plane is judged by its own category and not as two
// surrogates.
bool hasInvisibleCharacters(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t code = text.at(i).unicode();
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        // A lone half of a pair stays a surrogate and counts as invisible.
        if (isInvisible(QChar::category(code)))
            return true;
    }
    return false;
}

// The line is trimmed before it is tested, so an indented '#' still marks a comment. Only the
// first '=' splits the line, so a name may hold '='. For example, '  1-1.4 = 3班=A ' gives the key
// '1-1.4' and the name '3班=A'.
SeatLine parseLine(const QString &line)
{
    const QString text = line.trimmed();
    if (text.isEmpty() || text.startsWith(u'#'))
        return {};
    const qsizetype equals = text.indexOf(u'=');
    // indexOf gives -1 when there is no '=' and 0 when the key is empty; both make the line
    // malformed. An empty name after '=' passes here and is left for seatNameProblem.
    if (equals <= 0)
        return {false, true, {}, {}};
    return {true, false, text.left(equals).trimmed(), text.mid(equals + 1).trimmed()};
}

QString shownPath(const QString &path)
{
    return visibleText(QDir::toNativeSeparators(path));
}

// The result holds only a path and a problem, with no names and no lines; every damaged file is
// returned this way.
SeatsFile unusable(const QString &path, const QString &problem)
{
    SeatsFile file;
    file.path = path;
    file.problem = problem;
    return file;
}

} // namespace

bool isUsbPath(const QString &text)
{
    // Read by hand: a regular expression would load the expression engine into every command
    // that looks at the ports.
    const QStringList busAndPorts = text.split(u'-');
    // Exactly one '-' is allowed: '1-1.4.2' splits into '1' and '1.4.2', while '1-2-3' and '1.4'
    // fail here.
    if (busAndPorts.size() != 2)
        return false;
    // The bus is put in front of the port numbers so that one check covers them all. Each part
    // must be non-empty and made of ASCII digits only, so '1-', '1-1..4' and '1-1.4a' are refused.
    QStringList numbers = busAndPorts.at(1).split(u'.');
    numbers.prepend(busAndPorts.at(0));
    return std::all_of(numbers.begin(), numbers.end(), [](const QString &number) {
        return !number.isEmpty() && std::all_of(number.begin(), number.end(), [](QChar c) {
            return c >= u'0' && c <= u'9';
        });
    });
}

// Only Linux builds can learn the paths here; elsewhere the empty map makes seatKey fall back to
// the port's device path.
QHash<QString, QString> systemUsbPaths()
{
#if defined(Q_OS_LINUX)
    return readUsbPaths();
#else
    return {};
#endif
}

// A port missing from the map is keyed by its devicePathFor result, for example 'COM3' or
// '/dev/ttyS0'.
QString seatKey(const QString &port, const QHash<QString, QString> &usbPaths)
{
    const QString path = devicePathFor(port);
    return usbPaths.value(path, path);
}

// The checks run in order: blank, then invisible characters, then length. Length counts UTF-16
// units, so a character outside the basic plane uses two of the 32. Each sentence ends in a single
// full-stop character, which readSeatsFile chops off.
QString seatNameProblem(const QString &name)
{
    if (name.trimmed().isEmpty())
        return QStringLiteral("席の名前がありません。");
    if (hasInvisibleCharacters(name))
        return QStringLiteral("席の名前に、改行などの見えない文字は使えません。");
    if (name.size() > kMaxSeatNameLength)
        return QStringLiteral("席の名前は %1 文字までです。").arg(kMaxSeatNameLength);
    return {};
}

// A linear search in file order that returns the first match, or empty when the key is absent.
QString SeatsFile::nameFor(const QString &key) const
{
    for (const auto &[seatKey, name] : names) {
        if (seatKey == key)
            return name;
    }
    return {};
}

SeatsFile readSeatsFile(const QString &path)
{
    const QFileInfo info(path);
    // An absent file is not a problem: it has its path but no names, no lines and no problem.
    if (!info.exists())
        return {path, {}, {}, {}};
    if (!info.isFile()) {
        return unusable(path,
                        QStringLiteral("席の名前のファイル %1 は、ふつうのファイルではありません。")
                            .arg(shownPath(path)));
    }
    // The size is checked before opening, so an oversized file is never read.
    if (info.size() > kMaxSeatsFileBytes) {
        return unusable(path,
                        QStringLiteral("席の名前のファイル %1 は大きすぎます（%2 バイトまで）。")
                            .arg(shownPath(path))
                            .arg(kMaxSeatsFileBytes));
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return unusable(path,
                        QStringLiteral("席の名前のファイル %1 を読めません（%2）。")
                            .arg(shownPath(path), file.errorString()));
    }
    // Read one byte past the limit, for a file that grew since it was looked at.
    const QByteArray bytes = file.read(kMaxSeatsFileBytes + 1);
    if (bytes.size() > kMaxSeatsFileBytes) {
        return unusable(path,
                        QStringLiteral("席の名前のファイル %1 は大きすぎます（%2 バイトまで）。")
                            .arg(shownPath(path))
                            .arg(kMaxSeatsFileBytes));
    }
    // The whole file is decoded in one piece. Any invalid byte sequence rejects the file, rather
    // than letting a replacement character into a name.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    if (decoder.hasError()) {
        return unusable(path,
                        QStringLiteral("席の名前のファイル %1 は UTF-8 で書かれていないので、"
                                       "使えません。")
                            .arg(shownPath(path)));
    }

    SeatsFile seats;
    seats.path = path;
    seats.lines = text.split(u'\n');
    // The newline that ends the last line leaves nothing behind it worth keeping.
    if (!seats.lines.isEmpty() && seats.lines.last().isEmpty())
        seats.lines.removeLast();
    // The '\r' is stripped so that files saved with CRLF endings parse the same. After this the
    // lines hold no line endings, and writeSeatsFile adds '\n' back.
    for (QString &line : seats.lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    // The first bad line ends the read and the whole file is dropped; i + 1 is the one-based line
    // number an editor shows.
    for (qsizetype i = 0; i < seats.lines.size(); ++i) {
        const SeatLine line = parseLine(seats.lines.at(i));
        const auto broken = [&](const QString &why) {
            return unusable(path,
                            QStringLiteral("席の名前のファイル %1 の %2 行目%3。"
                                           "このファイルの名前は使いません。")
                                .arg(shownPath(path))
                                .arg(i + 1)
                                .arg(why));
        };
        if (line.malformed) {
            return broken(QStringLiteral("は「USBの場所=席の名前」の形になっていません"));
        }
        if (!line.namesSeat)
            continue;
        if (hasInvisibleCharacters(line.key))
            return broken(QStringLiteral("のUSBの場所に、見えない文字があります"));
        if (const QString problem = seatNameProblem(line.name); !problem.isEmpty()) {
            QString why = problem;
            why.chop(1); // its full stop; the sentence goes on
            return broken(QStringLiteral(": ") + why);
        }
        // names grows as lines are read, and empty names were already refused above, so a
        // non-empty result means the key appeared on an earlier line.
        if (!seats.nameFor(line.key).isEmpty()) {
            return broken(
                QStringLiteral("で、%1 に二つめの名前がついています").arg(visibleText(line.key)));
        }
        seats.names.append({line.key, line.name});
    }
    return seats;
}

// The kept lines are edited in place so that comments and order survive. The first line for the
// key is rewritten and any later ones are removed; with an empty name, every line for the key
// goes. A key with no line gets a new line at the end.
void setSeatName(SeatsFile &file, const QString &key, const QString &name)
{
    // A file with no lines gets the explanatory header first.
    if (file.lines.isEmpty())
        file.lines = kNewFileHeader;
    const QString newLine = key + u'=' + name;
    bool found = false;
    for (qsizetype i = 0; i < file.lines.size(); ++i) {
        const SeatLine line = parseLine(file.lines.at(i));
        if (!line.namesSeat || line.key != key)
            continue;
        if (name.isEmpty()) {
            // The i-- makes the loop look again at the line that moved into this index.
            file.lines.removeAt(i--);
        } else if (!found) {
            file.lines[i] = newLine;
        } else {
            file.lines.removeAt(i--);
        }
        found = true;
    }
    if (!found && !name.isEmpty())
        file.lines.append(newLine);

    // names is updated for the key in the same way, so it stays in step with lines.
    file.names.removeIf([&key](const auto &row) { return row.first == key; });
    if (!name.isEmpty())
        file.names.append({key, name});
}

// The folder is created first because the config folder may not exist yet. QSaveFile writes to a
// temporary file, and only commit() replaces the target, so a failed or short write leaves the old
// file in place.
bool writeSeatsFile(const SeatsFile &file, QString *problem)
{
    const auto fail = [&](const QString &reason) {
        if (problem) {
            *problem = QStringLiteral("席の名前のファイル %1 に書きこめませんでした（%2）。")
                           .arg(shownPath(file.path), reason);
        }
        return false;
    };
    const QString folder = QFileInfo(file.path).absolutePath();
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("フォルダー %1 を作れません").arg(shownPath(folder)));
    QSaveFile out(file.path);
    if (!out.open(QIODevice::WriteOnly))
        return fail(out.errorString());
    QByteArray bytes;
    for (const QString &line : file.lines)
        bytes += line.toUtf8() + '\n';
    if (out.write(bytes) != bytes.size())
        return fail(out.errorString());
    if (!out.commit())
        return fail(out.errorString());
    return true;
}

// The user file is always named, even when it does not exist. Folders are tried in the order
// systemConfigFolders gives, and the first that names a file or holds seats.conf wins. Within a
// folder, a non-blank setting wins over seats.conf, and a relative name in it resolves against the
// Lumora folder that holds the settings.
SeatsPlaces seatsPlaces()
{
    SeatsPlaces places;
    places.userFile = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/'
                      + kLumoraFolder + u'/' + kSeatsFileName;

    for (const QString &folder : systemConfigFolders()) {
        const QDir lumora(folder + u'/' + kLumoraFolder);
        const QString settingsPath = lumora.filePath(kRoomSettingsName);
        if (QFileInfo(settingsPath).isFile()) {
            const QSettings settings(settingsPath, QSettings::IniFormat);
            const QString named = settings.value(kSeatsFileKey).toString().trimmed();
            if (!named.isEmpty()) {
                places.roomFile = QDir::cleanPath(lumora.absoluteFilePath(named));
                places.roomSetting = settingsPath;
                return places;
            }
        }
        if (QFileInfo::exists(lumora.filePath(kSeatsFileName))) {
            places.roomFile = lumora.filePath(kSeatsFileName);
            return places;
        }
    }
    return places;
}

Seats Seats::load(const SeatsPlaces &places)
{
    Seats seats;
    seats.m_user = readSeatsFile(places.userFile);
    if (places.roomFile.isEmpty())
        return seats;
    // Only a room file named by a setting is checked for existence here. Its absence becomes
    // m_roomProblem, not a read problem.
    if (!places.roomSetting.isEmpty() && !QFileInfo::exists(places.roomFile)) {
        seats.m_roomProblem = QStringLiteral("部屋の席の名前のファイル %1 がありません"
                                             "（%2 の %3 に書かれています）。")
                                  .arg(shownPath(places.roomFile),
                                       shownPath(places.roomSetting),
                                       kSeatsFileKey);
        // The path is kept so that callers can still show where the room's file should be.
        seats.m_room.path = places.roomFile;
        return seats;
    }
    seats.m_room = readSeatsFile(places.roomFile);
    return seats;
}

// The user's name wins; the room's name shows only when the user has none for that key.
QString Seats::nameFor(const QString &key) const
{
    const QString own = m_user.nameFor(key);
    return own.isEmpty() ? m_room.nameFor(key) : own;
}

bool Seats::isEmpty() const
{
    return m_user.names.isEmpty() && m_room.names.isEmpty();
}

// The room's keys are visited first, then the user's, but each name comes from nameFor. So a key
// named in both files yields the user's name at the room's position, and a name shared by several
// keys appears once.
QStringList Seats::names() const
{
    QStringList all;
    for (const SeatsFile *file : {&m_room, &m_user}) {
        for (const auto &row : file->names) {
            const QString name = nameFor(row.first);
            if (!all.contains(name))
                all.append(name);
        }
    }
    return all;
}

// The problems come in the order user, room, then the missing room file; load sets at most one of
// the last two.
QStringList Seats::problems() const
{
    QStringList all;
    for (const QString &problem : {m_user.problem, m_room.problem, m_roomProblem}) {
        if (!problem.isEmpty())
            all.append(problem);
    }
    return all;
}

QString seatNameForPort(const QString &port)
{
    return Seats::load().nameFor(seatKey(port, systemUsbPaths()));
}

} // namespace lumora
