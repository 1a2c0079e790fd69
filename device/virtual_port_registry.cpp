/*
 * Keeps one small file per registered virtual light in a folder only this user can reach, so port
 * discovery in any of the user's processes lists those lights beside the platform's devices.
 * registerPort writes the driver name and port name as two lines into a file named from the
 * process id and a per-process counter, committing it through QSaveFile; unregister and the
 * destructor delete it. registeredVirtualPorts reads the folder in name order and, on Unix,
 * deletes files whose process has exited. SystemSerialDeviceMap appends these entries after the
 * platform map's. The folder is checked for privacy each time it is looked up.
 */
#include "device/virtual_port_registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <atomic>
#include <cstring>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace lumora {

namespace {

const QString kRegistryFolder = QStringLiteral("lumora-serial-devices");
const QString kEntrySuffix = QStringLiteral(".port");

// Numbers registrations within one process, so that a process holding several virtual lights gets
// a distinct file for each; it is atomic, so registrations from different threads still get
// different numbers.
std::atomic<int> g_registrationCounter{0};

#if defined(Q_OS_UNIX)
// lstat does not follow links, so a symbolic link fails the directory test. The mask 077 rejects
// any group or other permission bit.
bool isPrivateFolder(const QByteArray &path)
{
    struct stat info
    {};
    return ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode)
           && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

bool processAlive(qint64 pid)
{
    // Signal 0 only asks whether the process exists. EPERM means it exists under another user, so
    // it still counts as alive. A pid of 0 or below, such as an unparsable file name gives, counts
    // as dead.
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}
#endif

QString registryFolder(QString *error)
{
    const QString runtime = privateRuntimeFolder(error);
    if (runtime.isEmpty())
        return {};
    const QString folder = runtime + u'/' + kRegistryFolder;
    // The result of mkpath is ignored; chmod narrows a folder that already existed with a wider
    // mode, and the privacy check below decides.
    QDir().mkpath(folder);
#if defined(Q_OS_UNIX)
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    if (!isPrivateFolder(QFile::encodeName(folder))) {
        if (error)
            *error = QStringLiteral("%1 is not a private folder").arg(folder);
        return {};
    }
#endif
    return folder;
}

class SystemSerialDeviceMap : public SerialDeviceMap
{
public:
    SystemSerialDeviceMap()
        : m_platform(createPlatformSerialDeviceMap())
    {}

    QList<SerialDeviceEntry> entries() const override
    {
        QList<SerialDeviceEntry> all = m_platform->entries();
        // Virtual lights come after every platform device.
        all.append(registeredVirtualPorts());
        return all;
    }

private:
    std::unique_ptr<SerialDeviceMap> m_platform;
};

} // namespace

QString privateRuntimeFolder(QString *error)
{
#if defined(Q_OS_UNIX)
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && isPrivateFolder(runtime))
        return QFile::decodeName(runtime);

    // Qt gives an empty temporary path when TMPDIR names a folder that is not there.
    const QString temporary = QDir::tempPath().isEmpty() ? QStringLiteral("/tmp")
                                                         : QDir::tempPath();
    // With uid 1000 and temporary path /tmp this gives /tmp/lumora-1000.
    return ownPrivateFolder(temporary + QStringLiteral("/lumora-") + QString::number(::getuid()),
                            error);
#else
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty() && error)
        *error = QStringLiteral("no runtime folder");
    return folder;
#endif
}

QString ownPrivateFolder(const QString &path, QString *error)
{
#if defined(Q_OS_UNIX)
    const QByteArray own = QFile::encodeName(path);
    if (::mkdir(own.constData(), 0700) != 0 && errno != EEXIST) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return {};
    }
    // Someone else may have made this name first, in a folder everybody can write to.
    if (!isPrivateFolder(own)) {
        if (error)
            *error = QStringLiteral("%1 is not a private folder").arg(path);
        return {};
    }
    return path;
#else
    if (!QDir().mkpath(path)) {
        if (error)
            *error = QStringLiteral("%1 cannot be made").arg(path);
        return {};
    }
    return path;
#endif
}

VirtualPortRegistration::~VirtualPortRegistration()
{
    unregister();
}

bool VirtualPortRegistration::registerPort(const QString &driverName,
                                           const QString &portName,
                                           QString *error)
{
    // Dropping any earlier entry first keeps at most one file per registration object.
    unregister();
    const QString folder = registryFolder(error);
    if (folder.isEmpty())
        return false;
    // With pid 4321 and counter 7 the name is 0000004321-0007.port; the zero padding makes name
    // order numeric order, and the text before the first '-' gives the pid back to
    // registeredVirtualPorts.
    const QString path = QStringLiteral("%1/%2-%3%4")
                             .arg(folder)
                             .arg(QCoreApplication::applicationPid(), 10, 10, QChar(u'0'))
                             .arg(g_registrationCounter++, 4, 10, QChar(u'0'))
                             .arg(kEntrySuffix);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    file.write(driverName.toUtf8() + '\n' + portName.toUtf8() + '\n');
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // Set only after a successful commit, so a failed registration leaves isRegistered false.
    m_file = path;
    return true;
}

void VirtualPortRegistration::unregister()
{
    if (m_file.isEmpty())
        return;
    QFile::remove(m_file);
    // Cleared even when the removal failed.
    m_file.clear();
}

QList<SerialDeviceEntry> registeredVirtualPorts()
{
    const QString folder = registryFolder(nullptr);
    if (folder.isEmpty())
        return {};
    QList<SerialDeviceEntry> entries;
    QDir dir(folder);
    // Matched by hand rather than with a name filter: QDir turns a wildcard into a regular
    // expression, which loads and compiles the expression engine on every look at the ports.
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
        if (!name.endsWith(kEntrySuffix, Qt::CaseInsensitive))
            continue;
#if defined(Q_OS_UNIX)
        // A light whose process died without unplugging is gone too.
        if (!processAlive(name.section(u'-', 0, 0).toLongLong())) {
            dir.remove(name);
            continue;
        }
#endif
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> lines = file.readAll().split('\n');
        // A file without a non-empty second line is skipped but left in the folder.
        if (lines.size() < 2 || lines[1].isEmpty())
            continue;
        entries.append({QString::fromUtf8(lines[0]), QString::fromUtf8(lines[1])});
    }
    return entries;
}

std::unique_ptr<SerialDeviceMap> createSystemSerialDeviceMap()
{
    return std::make_unique<SystemSerialDeviceMap>();
}

} // namespace lumora
