#include "editor/recovery_file.h"

#include "device/device_messages.h"
#include "device/virtual_port_registry.h"
#include "editor/instance_handover.h"
#include "editor/main_window.h"
#include "editor/start_up.h"
#include "files/file_access.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>

#include <QApplication>
#include <QDirIterator>
#include <QSysInfo>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#if defined(Q_OS_UNIX)
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace lumora {

namespace {

const QString kRecoveryFolder = QStringLiteral("recovery");
// Editors before per-editor copies kept this one; a copy it holds is still offered once.
const QString kSharedFileName = QStringLiteral("unsaved-program.lrc");
// Each editor's own: unsaved-program_HOST_BOOT-PID-STARTED.lrc, the host name with anything but
// letters, digits, '.' and '-' written as %XX so that '_' only ever separates the parts.
const QString kFilePrefix = QStringLiteral("unsaved-program_");
const QString kFileSuffix = QStringLiteral(".lrc");
// What the atomic writer names its scratch file before renaming it over the copy.
const QString kScratchPrefix = QStringLiteral(".lumora-");
// A scratch file this old was left by a write a kill cut short: a write of a few hundred bytes
// takes far less, even on a slow network home, and a younger one may be another editor's write
// under way in the same folder.
constexpr qint64 kLeftScratchAgeSeconds = 60;

// CRC-32 as zlib and PNG compute it (reflected, polynomial 0xEDB88320), bit by bit: the file is
// a few hundred bytes, written once a second at most.
quint32 crc32(const char *data, qsizetype size)
{
    quint32 crc = 0xFFFFFFFFu;
    for (qsizetype i = 0; i < size; ++i) {
        crc ^= static_cast<quint8>(data[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void appendNumber(QByteArray &bytes, quint64 value, int size)
{
    for (int i = size - 1; i >= 0; --i)
        bytes.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

quint64 numberAt(const QByteArray &bytes, qsizetype offset, int size)
{
    quint64 value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | static_cast<quint8>(bytes[offset + i]);
    return value;
}

} // namespace

QByteArray encodeRecoveryCopy(const RecoveryCopy &copy)
{
    QByteArray name = QFile::encodeName(copy.fileName);
    if (name.size() > recovery::kNameLimitBytes)
        name.clear();
    QByteArray bytes;
    bytes.reserve(recovery::kFixedBytes + name.size());
    bytes.append(recovery::kMagic, recovery::kMagicBytes);
    appendNumber(bytes, recovery::kVersion, 2);
    appendNumber(bytes, static_cast<quint64>(copy.lastChanged.toMSecsSinceEpoch()), 8);
    appendNumber(bytes, static_cast<quint64>(name.size()), 2);
    bytes.append(name);
    bytes.append(reinterpret_cast<const char *>(copy.image.data()),
                 static_cast<qsizetype>(copy.image.size()));
    appendNumber(bytes, crc32(bytes.constData(), bytes.size()), 4);
    return bytes;
}

std::optional<RecoveryCopy> decodeRecoveryCopy(const QByteArray &bytes)
{
    if (bytes.size() < recovery::kFixedBytes || bytes.size() > recovery::kFileLimitBytes)
        return std::nullopt;
    if (std::memcmp(bytes.constData(), recovery::kMagic, recovery::kMagicBytes) != 0)
        return std::nullopt;
    qsizetype offset = recovery::kMagicBytes;
    if (numberAt(bytes, offset, 2) != recovery::kVersion)
        return std::nullopt;
    offset += 2;
    const auto milliseconds = static_cast<qint64>(numberAt(bytes, offset, 8));
    offset += 8;
    const auto nameSize = static_cast<qsizetype>(numberAt(bytes, offset, 2));
    offset += 2;
    // The whole file has exactly the size its name length gives: anything shorter was cut off,
    // anything longer is not ours.
    if (nameSize > recovery::kNameLimitBytes || bytes.size() != recovery::kFixedBytes + nameSize)
        return std::nullopt;
    const qsizetype checked = bytes.size() - 4;
    if (numberAt(bytes, checked, 4) != crc32(bytes.constData(), checked))
        return std::nullopt;

    RecoveryCopy copy;
    // A time no clock gives is only a time: the program in the copy is whole all the same.
    copy.lastChanged = QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC);
    copy.fileName = QFile::decodeName(bytes.mid(offset, nameSize));
    offset += nameSize;
    std::memcpy(copy.image.data(), bytes.constData() + offset, copy.image.size());
    // An image the model refuses cannot be shown; it is as good as damaged.
    if (!readProgramFile(copy.image))
        return std::nullopt;
    return copy;
}

namespace {

#if defined(Q_OS_LINUX)
QByteArray firstLine(const char *path)
{
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readLine(256).trimmed();
}

// When `pid` started, in clock ticks since the computer started; 0 when it is gone.
quint64 processStart(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray stat = file.readAll();
    // The program's name, in parentheses, may itself hold spaces and parentheses.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return 0;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    // The 22nd field of the line; the fields after the name begin with the 3rd.
    constexpr int kStartField = 22 - 3;
    return fields.size() > kStartField ? fields[kStartField].toULongLong() : 0;
}
#endif

QString thisBoot()
{
#if defined(Q_OS_LINUX)
    return QString::fromLatin1(firstLine("/proc/sys/kernel/random/boot_id").left(8));
#else
    return QStringLiteral("0");
#endif
}

bool isHostCharacter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')
           || c == u'.' || c == u'-';
}

QString hostForFileName(const QString &host)
{
    QString name;
    for (const char byte : host.toUtf8()) {
        const QChar c = QChar::fromLatin1(byte);
        if (byte > 0 && isHostCharacter(c))
            name += c;
        else
            name += QStringLiteral("%%1").arg(static_cast<quint8>(byte), 2, 16, QChar(u'0'));
    }
    return name.isEmpty() ? QStringLiteral("%00") : name;
}

std::optional<QString> hostFromFileName(const QString &name)
{
    QByteArray host;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name[i] == u'%') {
            bool ok = false;
            const uint byte = name.mid(i + 1, 2).toUInt(&ok, 16);
            if (!ok || i + 2 >= name.size())
                return std::nullopt;
            if (byte != 0)
                host.append(static_cast<char>(byte));
            i += 2;
        } else if (isHostCharacter(name[i])) {
            host.append(name[i].toLatin1());
        } else {
            return std::nullopt;
        }
    }
    return QString::fromUtf8(host);
}

// A time the copy's clock could have given: shown to the pupil and used to order copies. A
// damaged clock or a hostile file gives something like the year 292278994.
bool isPossibleTime(const QDateTime &time)
{
    return time.isValid() && time.date().year() >= 1970 && time.date().year() <= 9999;
}

} // namespace

RecoveryOwner thisEditor()
{
    static const RecoveryOwner self = [] {
        RecoveryOwner owner;
        owner.host = QSysInfo::machineHostName();
        owner.boot = thisBoot();
        owner.pid = QCoreApplication::applicationPid();
#if defined(Q_OS_LINUX)
        owner.started = processStart(owner.pid);
#endif
        return owner;
    }();
    return self;
}

QString recoveryFileName(const RecoveryOwner &owner)
{
    return kFilePrefix + hostForFileName(owner.host) + u'_'
           + QStringLiteral("%1-%2-%3").arg(owner.boot).arg(owner.pid).arg(owner.started)
           + kFileSuffix;
}

std::optional<RecoveryOwner> recoveryFileOwner(const QString &fileName)
{
    if (!fileName.startsWith(kFilePrefix) || !fileName.endsWith(kFileSuffix))
        return std::nullopt;
    const QString parts = fileName.mid(kFilePrefix.size(),
                                       fileName.size() - kFilePrefix.size() - kFileSuffix.size());
    const qsizetype separator = parts.lastIndexOf(u'_');
    if (separator < 0)
        return std::nullopt;
    const auto host = hostFromFileName(parts.left(separator));
    const QStringList instance = parts.mid(separator + 1).split(u'-');
    if (!host || instance.size() != 3)
        return std::nullopt;
    RecoveryOwner owner;
    owner.host = *host;
    owner.boot = instance[0];
    bool pidOk = false;
    bool startedOk = false;
    owner.pid = instance[1].toLongLong(&pidOk);
    owner.started = instance[2].toULongLong(&startedOk);
    if (owner.boot.isEmpty() || !pidOk || !startedOk || owner.pid <= 0)
        return std::nullopt;
    return owner;
}

QString sharedRecoveryFileName()
{
    return kSharedFileName;
}

bool isRunningHere(const RecoveryOwner &owner)
{
    const RecoveryOwner self = thisEditor();
    if (owner.host != self.host || owner.boot != self.boot)
        return false;
    if (owner.pid == self.pid)
        return owner.started == self.started;
#if defined(Q_OS_LINUX)
    // A process of that number that started at another time is another program, which got the
    // number of an editor that has ended.
    return processStart(owner.pid) == owner.started;
#elif defined(Q_OS_UNIX)
    return ::kill(static_cast<pid_t>(owner.pid), 0) == 0 || errno == EPERM;
#else
    return false;
#endif
}

QString ownRecoveryFolder(const QString &path, QString *problem)
{
    const auto fail = [&](const QString &why) {
        if (problem)
            *problem = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), why);
        return QString();
    };
#if defined(Q_OS_UNIX)
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    struct stat info
    {};
    if (::lstat(native.constData(), &info) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    // A link could lead anywhere, and a folder of somebody else's is theirs to open to others.
    if (S_ISLNK(info.st_mode))
        return fail(QStringLiteral("is a symbolic link"));
    if (!S_ISDIR(info.st_mode))
        return fail(QStringLiteral("is not a folder"));
    if (info.st_uid != ::geteuid())
        return fail(QStringLiteral("belongs to user %1").arg(info.st_uid));
    // Ours but opened to others or closed to us (a restored backup, `chmod -R a+rX ~`, a network
    // home with forced modes): ours to close again.
    if ((info.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    return path;
#else
    if (!QDir().mkpath(path))
        return fail(QStringLiteral("cannot be made"));
    return path;
#endif
}

QString recoveryFilePath(QString *problem)
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (data.isEmpty()) {
        if (problem)
            *problem = QStringLiteral("no data folder");
        return {};
    }
    // The data folder is made closed to others when it is new; the copy itself goes in a folder
    // of its own that is checked to be ours and closed, whatever else the data folder holds.
    if (!QFileInfo::exists(data)) {
        QDir().mkpath(QFileInfo(data).path());
#if defined(Q_OS_UNIX)
        ::mkdir(QFile::encodeName(data).constData(), 0700);
#else
        QDir().mkpath(data);
#endif
    }
    const QString folder = ownRecoveryFolder(data + u'/' + kRecoveryFolder, problem);
    if (folder.isEmpty())
        return {};
    return folder + u'/' + recoveryFileName(thisEditor());
}

RecoveryFinding findRecoveryCopy(const QString &path)
{
    RecoveryFinding finding;
    finding.path = path;
    if (path.isEmpty())
        return finding;
    SmallFileReader reader;
    if (!reader.read(QFile::encodeName(path), recovery::kFileLimitBytes)) {
        const FileFailure &failure = reader.failure();
        if (failure.reason == FileFailure::Reason::System && failure.errorNumber == ENOENT)
            return finding;
        // A folder, a device or a dangling link by a copy's name is no copy; it is left alone,
        // as nothing the pupil made is in it.
        if (failure.reason == FileFailure::Reason::NotRegular
            || (failure.reason == FileFailure::Reason::System && failure.errorNumber == ELOOP))
            return finding;
        finding.kind = RecoveryFinding::Kind::Damaged;
        return finding;
    }
    const auto copy = decodeRecoveryCopy(reader.bytes());
    if (!copy) {
        finding.kind = RecoveryFinding::Kind::Damaged;
        return finding;
    }
    finding.kind = RecoveryFinding::Kind::Copy;
    finding.copy = *copy;
    return finding;
}

std::vector<RecoveryFinding> findLeftRecoveryCopies(const QString &folder, const QString &ownPath)
{
    std::vector<RecoveryFinding> found;
    if (folder.isEmpty())
        return found;
    const QString ownName = QFileInfo(ownPath).fileName();
    QDirIterator entries(folder, QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    while (entries.hasNext()) {
        entries.next();
        const QString name = entries.fileName();
        if (name == ownName)
            continue;
        bool anotherComputer = false;
        if (name != kSharedFileName) {
            const auto owner = recoveryFileOwner(name);
            if (!owner || isRunningHere(*owner))
                continue;
            anotherComputer = owner->host != thisEditor().host;
        }
        RecoveryFinding finding = findRecoveryCopy(entries.filePath());
        if (finding.kind == RecoveryFinding::Kind::None)
            continue;
        finding.fromAnotherComputer = anotherComputer;
        found.push_back(std::move(finding));
    }
    std::sort(found.begin(), found.end(), [](const RecoveryFinding &a, const RecoveryFinding &b) {
        const bool aDamaged = a.kind == RecoveryFinding::Kind::Damaged;
        const bool bDamaged = b.kind == RecoveryFinding::Kind::Damaged;
        if (aDamaged != bDamaged)
            return aDamaged;
        const bool aPossible = isPossibleTime(a.copy.lastChanged);
        const bool bPossible = isPossibleTime(b.copy.lastChanged);
        if (aPossible != bPossible)
            return aPossible;
        if (aPossible && a.copy.lastChanged != b.copy.lastChanged)
            return a.copy.lastChanged > b.copy.lastChanged;
        return a.path < b.path;
    });
    return found;
}

// Does the disk work of a RecoveryKeeper on the keeper's own thread, one request after the
// other, so a removal can never be overtaken by a write asked for before it.
class RecoveryWriter : public QObject
{
public:
    RecoveryWriter(QString path, RecoveryKeeper *keeper)
        : m_path(QFile::encodeName(path))
        , m_keeper(keeper)
    {}

    // Clears what a kill or another program left in the way of the copy: scratch files of a
    // write cut short, a link or an empty folder by the copy's own name (no other editor ever
    // uses that name). Then sees that the folder takes files at all.
    void prepare()
    {
#if defined(Q_OS_UNIX)
        const QString path = QFile::decodeName(m_path);
        const QString folder = QFileInfo(path).path();
        const QDateTime old = QDateTime::currentDateTimeUtc().addSecs(-kLeftScratchAgeSeconds);
        // Matched by hand rather than with a name filter, which QDir would compile into a
        // regular expression (loading the expression engine for this alone).
        QDirIterator scratch(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
        while (scratch.hasNext()) {
            scratch.next();
            if (!scratch.fileName().startsWith(kScratchPrefix, Qt::CaseInsensitive))
                continue;
            struct stat info
            {};
            const QByteArray name = QFile::encodeName(scratch.filePath());
            if (::lstat(name.constData(), &info) == 0 && S_ISREG(info.st_mode)
                && info.st_uid == ::geteuid()
                && QDateTime::fromSecsSinceEpoch(info.st_mtime, Qt::UTC) < old)
                ::unlink(name.constData());
        }
        clearOwnName();
        if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0) {
            report(false, QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
#endif
    }

    void write(const QByteArray &bytes)
    {
        QElapsedTimer timer;
        timer.start();
        clearOwnName();
        FileFailure failure;
        const bool ok = replaceFileAtomically(m_path, bytes, &failure);
        const long long took = timer.nsecsElapsed() / 1000;
        long long longest = m_longestWriteUs.load();
        while (took > longest && !m_longestWriteUs.compare_exchange_weak(longest, took)) {
        }
        report(ok, ok ? QString() : QString::fromStdString(fileFailureMessage(failure, true)));
    }

    void remove()
    {
        QFile::remove(QFile::decodeName(m_path));
    }

    long long longestWriteUs() const
    {
        return m_longestWriteUs.load();
    }

private:
    void clearOwnName()
    {
#if defined(Q_OS_UNIX)
        // The writer would follow a link to wherever it leads; the copy belongs here.
        struct stat info
        {};
        if (::lstat(m_path.constData(), &info) != 0)
            return;
        if (S_ISLNK(info.st_mode))
            ::unlink(m_path.constData());
        else if (S_ISDIR(info.st_mode))
            ::rmdir(m_path.constData());
#endif
    }

    void report(bool ok, const QString &problem)
    {
        const QString where = QDir::toNativeSeparators(QFile::decodeName(m_path));
        QMetaObject::invokeMethod(
            m_keeper,
            [keeper = m_keeper,
             ok,
             detail = ok ? QString() : where + QStringLiteral(": ") + problem] {
                keeper->written(ok, detail);
            },
            Qt::QueuedConnection);
    }

    QByteArray m_path;
    RecoveryKeeper *m_keeper;
    std::atomic<long long> m_longestWriteUs{0};
};

RecoveryKeeper::RecoveryKeeper(frmMain &window,
                               const QString &path,
                               const QString &problem,
                               QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_path(path)
{
    if (m_path.isEmpty())
        m_problem = problem.isEmpty() ? QStringLiteral("no folder for recovery copies") : problem;
    m_timer.setInterval(recovery::kCheckInterval);
    connect(&m_timer, &QTimer::timeout, this, &RecoveryKeeper::check);
    m_writer = new RecoveryWriter(path, this);
    m_writer->moveToThread(&m_thread);
    m_thread.setObjectName(QStringLiteral("recovery copy"));
    m_thread.start();
}

RecoveryKeeper::~RecoveryKeeper()
{
    finish();
}

void RecoveryKeeper::adopt(const RecoveryCopy &copy)
{
    m_written = copy;
}

void RecoveryKeeper::start()
{
    if (m_finished)
        return;
    if (!m_path.isEmpty()) {
        QMetaObject::invokeMethod(
            m_writer, [writer = m_writer] { writer->prepare(); }, Qt::QueuedConnection);
    }
    // Also without a copy: the timer then only waits for a moment to tell the pupil.
    m_timer.start();
    tellIfDue();
}

void RecoveryKeeper::written(bool ok, const QString &problem)
{
    if (ok) {
        m_writeFailed = false;
        m_problem.clear();
        return;
    }
    m_writeFailed = true;
    m_problem = problem;
    tellIfDue();
}

void RecoveryKeeper::tellIfDue()
{
    if (m_told || m_finished || m_problem.isEmpty())
        return;
    // Never in the middle of a gesture or over another box: the next check comes soon enough.
    if (QApplication::mouseButtons() != Qt::NoButton || QApplication::activeModalWidget()
        || QApplication::activePopupWidget())
        return;
    m_told = true;
    m_window.dialogs().showMessage(&m_window, unprotectedWorkMessage(m_problem));
}

void RecoveryKeeper::check()
{
    if (m_finished)
        return;
    tellIfDue();
    if (m_path.isEmpty())
        return;
    const LightProgram &program = m_window.program();
    if (!program.changed) {
        if (m_written)
            removeCopy();
        return;
    }
    RecoveryCopy copy;
    copy.image = buildFileImage(program);
    copy.fileName = m_window.currentFile();
    if (m_written && m_written->image == copy.image && m_written->fileName == copy.fileName
        && !m_writeFailed)
        return;
    // Seen within one check of the gesture that made it: close enough for "when was this".
    copy.lastChanged = (m_written && m_written->image == copy.image)
                           ? m_written->lastChanged
                           : QDateTime::currentDateTimeUtc();
    m_written = copy;
    // Tried again only after this one's answer says it failed too.
    m_writeFailed = false;
    QMetaObject::invokeMethod(
        m_writer,
        [writer = m_writer, bytes = encodeRecoveryCopy(copy)] { writer->write(bytes); },
        Qt::QueuedConnection);
}

void RecoveryKeeper::removeCopy()
{
    m_written.reset();
    if (m_path.isEmpty() || m_finished)
        return;
    QMetaObject::invokeMethod(
        m_writer, [writer = m_writer] { writer->remove(); }, Qt::QueuedConnection);
}

void RecoveryKeeper::finish()
{
    if (m_finished)
        return;
    m_timer.stop();
    // Still unsaved: the editor is ending without having asked the pupil, so the copy stays
    // for the next start to offer.
    if (m_window.program().changed)
        check();
    else
        removeCopy();
    m_finished = true;
    // Queued behind the last write or removal, so that all of them reach the disk first.
    QMetaObject::invokeMethod(
        m_writer, [thread = &m_thread] { thread->quit(); }, Qt::QueuedConnection);
    m_thread.wait();
    delete m_writer;
    m_writer = nullptr;
}

std::chrono::microseconds RecoveryKeeper::longestWrite() const
{
    // Only read while the thread runs; after finish() the writer is gone.
    return std::chrono::microseconds(m_finished ? 0 : m_writer->longestWriteUs());
}

QString restoreQuestionText(const QDateTime &lastChanged)
{
    const QString choices = QStringLiteral("続きから始めますか？\n\n"
                                           "「はい」…そのプログラムの続きから始めます。\n"
                                           "「いいえ」…そのプログラムを消して、新しく始めます。");
    if (!isPossibleTime(lastChanged))
        return QStringLiteral("前に保存していなかったプログラムがあります。") + choices;
    const QString when = QLocale(QLocale::Japanese, QLocale::Japan)
                             .toString(lastChanged.toLocalTime(),
                                       QStringLiteral("yyyy年M月d日 HH:mm"));
    return QStringLiteral("前に保存していなかったプログラムがあります（%1 に変えたものです）。")
               .arg(when)
           + choices;
}

QString damagedCopyText()
{
    return QStringLiteral("前に保存していなかったプログラムは、こわれていたので読みこめません"
                          "でした。新しいプログラムで始めます。");
}

DialogMessage unprotectedWorkMessage(const QString &detail)
{
    return {QStringLiteral("保存していないプログラムを守れません"),
            withTeacherDetail(QStringLiteral("パソコンが急に止まると、保存していないプログラムは"
                                             "消えてしまいます。ときどき「上書き保存」をして"
                                             "ください。"),
                              detail)};
}

bool startUpWithRecovery(frmMain &window, RecoveryKeeper &keeper, const QString &file)
{
    bool restored = false;
    const QString folder = keeper.path().isEmpty() ? QString() : QFileInfo(keeper.path()).path();
    bool damaged = false;
    for (const RecoveryFinding &finding : findLeftRecoveryCopies(folder, keeper.path())) {
        if (restored)
            break;
        switch (finding.kind) {
        case RecoveryFinding::Kind::None:
            break;
        case RecoveryFinding::Kind::Damaged:
            // Nothing in it can be brought back, so it goes at once; a copy left behind would
            // only bring the same message at every start.
            QFile::remove(finding.path);
            damaged = true;
            break;
        case RecoveryFinding::Kind::Copy:
            if (damaged) {
                window.dialogs().showMessage(&window, {unsavedProgramTitle(), damagedCopyText()});
                damaged = false;
            }
            if (window.dialogs().askToRestore(&window, restoreQuestionText(finding.copy.lastChanged))
                == UserDialogs::Answer::Yes) {
                const auto program = readProgramFile(finding.copy.image);
                window.restoreProgram(*program, finding.copy.fileName);
                restored = true;
                // Taken over as this editor's own copy in one step: an editor starting beside
                // this one that was asked about it too finds it gone, and keeps a copy of its own
                // of what it restored. Failing that, the keeper writes ours at its next check.
                if (::rename(QFile::encodeName(finding.path).constData(),
                             QFile::encodeName(keeper.path()).constData())
                    == 0)
                    keeper.adopt(finding.copy);
            } else {
                QFile::remove(finding.path);
            }
            break;
        }
    }
    if (damaged)
        window.dialogs().showMessage(&window, {unsavedProgramTitle(), damagedCopyText()});
    // The restored program is unsaved work: a file named with it asks about it first, as a file
    // a second editor hands over does.
    if (restored && !file.isEmpty())
        openHandedOverFile(window, file);
    else
        openFileAtStartUp(window, file);
    keeper.start();
    return restored;
}

} // namespace lumora
