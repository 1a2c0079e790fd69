#include "editor/start_up.h"

#include "device/virtual_port_registry.h"
#include "editor/main_window.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>

#if defined(Q_OS_LINUX)
#include <climits>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace lumora {

namespace {

const QString kInstanceLockName = QStringLiteral("Oruvo.lock");
// The folder for the lock under the application data location when the runtime folder cannot be
// had; a folder of its own, so that nothing else kept there decides who may reach it.
const QString kFallbackLockFolder = QStringLiteral("runtime");

// A lock file that an editor starting at the same moment has made but not yet written looks
// empty, and Qt will not clear it while that editor holds it open; a moment later it names its
// editor. So clearing is tried a few times, this long apart, before the editor runs without.
constexpr int kLockRounds = 5;
constexpr unsigned long kLockRoundPauseMs = 20;

// The lock files this process holds: a lock that names this very process is a live one only
// if it is among them, else it was left by a crashed editor whose number this one now has.
QSet<QString> &locksHeldHere()
{
    static QSet<QString> held;
    return held;
}

#if defined(Q_OS_LINUX)
// The file name of the program that a process of this user runs; empty when the process is
// gone or is somebody else's.
QByteArray programOfOwnProcess(qint64 pid)
{
    const QByteArray process = "/proc/" + QByteArray::number(pid);
    struct stat info
    {};
    if (::stat(process.constData(), &info) != 0 || info.st_uid != ::geteuid())
        return {};
    char target[PATH_MAX];
    const ssize_t length = ::readlink((process + "/exe").constData(), target, sizeof target);
    if (length <= 0)
        return {};
    QByteArray program(target, length);
    // A program replaced on disk while it runs (an update) is still the same program.
    const QByteArray replaced = " (deleted)";
    if (program.endsWith(replaced))
        program.chop(replaced.size());
    return program.mid(program.lastIndexOf('/') + 1);
}
#endif

// Whether the lock in the way of `lock` is held by a running editor of this user on this
// computer. Qt has already cleared the lock of a process that is gone, or of a process that
// runs a program of another name than the lock records; this decides what Qt leaves standing.
bool heldByRunningEditor(const QLockFile &lock, const QString &path)
{
    qint64 pid = 0;
    QString hostName;
    QString program;
    // Empty or garbled: the editor that made it died before it could write it.
    if (!lock.getLockInfo(&pid, &hostName, &program))
        return false;
    // Written on another computer (a home folder shared over the network): that editor does not
    // run here, and Qt never finds another computer's lock stale by itself.
    if (!hostName.isEmpty() && hostName != QSysInfo::machineHostName())
        return false;
    if (pid == QCoreApplication::applicationPid())
        return locksHeldHere().contains(path);
#if defined(Q_OS_LINUX)
    // The process Qt found may still be another program that merely bears the recorded name, or
    // another user's process: only this user's editor counts.
    const QByteArray holder = programOfOwnProcess(pid);
    return !holder.isEmpty() && holder == programOfOwnProcess(QCoreApplication::applicationPid());
#else
    return true;
#endif
}

// The folder for the lock when the runtime folder cannot be had (another user made our name in
// the shared temporary folder first): without it two editors would run side by side.
QString fallbackLockFolder()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (data.isEmpty() || !QDir().mkpath(data))
        return {};
    return ownPrivateFolder(data + u'/' + kFallbackLockFolder);
}

} // namespace

InstanceLock::InstanceLock()
{
    QString folder = privateRuntimeFolder();
    if (folder.isEmpty())
        folder = fallbackLockFolder();
    if (!folder.isEmpty())
        m_path = folder + u'/' + kInstanceLockName;
}

InstanceLock::~InstanceLock()
{
    release();
}

bool InstanceLock::tryAcquire()
{
    if (m_lock)
        return true;
    // No folder of the user's own anywhere: better an editor without the lock than none.
    if (m_path.isEmpty())
        return true;
    for (int round = 0; round < kLockRounds; ++round) {
        auto lock = std::make_unique<QLockFile>(m_path);
        // A running editor's lock never grows stale with age; only who holds it counts.
        lock->setStaleLockTime(0);
        if (lock->tryLock(0)) {
            m_lock = std::move(lock);
            locksHeldHere().insert(m_path);
            return true;
        }
        // The lock cannot be made at all (a read-only folder, no permission, a full disk): the
        // pupil gets the editor all the same, and no word about it.
        if (lock->error() != QLockFile::LockFailedError)
            return true;
        if (heldByRunningEditor(*lock, m_path))
            return false;
        if (!lock->removeStaleLockFile())
            QThread::msleep(kLockRoundPauseMs);
    }
    // Something in the way that is no editor and cannot be cleared (a folder by the lock's name,
    // a stale lock in a folder that became read-only): the editor runs without the lock.
    return true;
}

QString InstanceLock::folder() const
{
    return m_path.isEmpty() ? QString() : QFileInfo(m_path).path();
}

void InstanceLock::release()
{
    if (!m_lock)
        return;
    locksHeldHere().remove(m_path);
    m_lock->unlock();
    m_lock.reset();
}

bool openFileAtStartUp(frmMain &window, const QString &path)
{
    if (path.isEmpty())
        return false;
    return window.openFile(path);
}

} // namespace lumora
