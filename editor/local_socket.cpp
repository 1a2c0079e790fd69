#include "editor/local_socket.h"

#include <QFile>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace lumora {

static_assert(local_socket::kPathLimitBytes + 1 == sizeof(sockaddr_un::sun_path));

namespace {

// A listener's queue of peers not yet taken; a second start waits in it while the editor is
// busy for a moment.
constexpr int kListenBacklog = 50;
// How long a peer whose listener's queue is full waits before it knocks again.
constexpr int kFullQueuePauseMs = 10;
// The socket file's permissions: only its user may connect.
constexpr mode_t kSocketMode = 0600;

bool addressOf(const QString &path, sockaddr_un *address, QString *error)
{
    const QByteArray native = QFile::encodeName(path);
    if (native.isEmpty() || native.size() > local_socket::kPathLimitBytes || native.contains('\0')) {
        if (error) {
            *error = QStringLiteral("the socket path %1 is %2 bytes long; a socket's address holds "
                                    "at most %3")
                         .arg(path)
                         .arg(native.size())
                         .arg(local_socket::kPathLimitBytes);
        }
        return false;
    }
    *address = sockaddr_un{};
    address->sun_family = AF_UNIX;
    std::memcpy(address->sun_path, native.constData(), std::size_t(native.size()));
    return true;
}

QString systemError(const char *what, const QString &path, int number)
{
    return QStringLiteral("%1 %2: %3")
        .arg(QLatin1String(what), path, QString::fromLocal8Bit(std::strerror(number)));
}

int newSocket()
{
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
}

void closeDescriptor(int descriptor)
{
    // Not retried on EINTR: on Linux the descriptor is gone whatever close() says.
    if (descriptor >= 0)
        ::close(descriptor);
}

} // namespace

namespace local_socket {

bool fitsAddress(const QString &path)
{
    sockaddr_un address;
    return addressOf(path, &address, nullptr);
}

Occupant occupantOf(const QString &path)
{
    struct stat info
    {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return errno == ENOENT ? Occupant::Nothing : Occupant::Other;
    if (!S_ISSOCK(info.st_mode))
        return Occupant::Other;
    // Knocking is the only way to tell: a dead editor's socket refuses, a live one takes the
    // knock or has a queue too full for it.
    LocalStream knock;
    switch (knock.connectTo(path, QDeadlineTimer(0))) {
    case LocalStream::Connect::Connected:
    case LocalStream::Connect::TimedOut:
        return Occupant::LiveSocket;
    case LocalStream::Connect::NobodyListens:
        return Occupant::DeadSocket;
    case LocalStream::Connect::Failed:
        break;
    }
    return Occupant::Other;
}

} // namespace local_socket

LocalStream::~LocalStream()
{
    close();
}

LocalStream::LocalStream(LocalStream &&other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1))
{}

LocalStream &LocalStream::operator=(LocalStream &&other) noexcept
{
    if (this != &other) {
        close();
        m_descriptor = std::exchange(other.m_descriptor, -1);
    }
    return *this;
}

void LocalStream::close()
{
    closeDescriptor(std::exchange(m_descriptor, -1));
}

LocalStream::Connect LocalStream::connectTo(const QString &path,
                                            QDeadlineTimer deadline,
                                            QString *error)
{
    close();
    sockaddr_un address;
    if (!addressOf(path, &address, error))
        return Connect::Failed;
    m_descriptor = newSocket();
    if (m_descriptor < 0) {
        if (error)
            *error = systemError("socket", path, errno);
        return Connect::Failed;
    }
    for (;;) {
        if (::connect(m_descriptor, reinterpret_cast<const sockaddr *>(&address), sizeof address)
            == 0) {
            return Connect::Connected;
        }
        const int number = errno;
        if (number == EINTR)
            continue;
        // An interrupted connect() that went through meanwhile.
        if (number == EISCONN)
            return Connect::Connected;
        // A local socket either connects at once or has a full queue (EAGAIN); Linux has no
        // connection in progress for it, so a full queue is waited out by knocking again.
        if (number == EAGAIN || number == EINPROGRESS) {
            if (deadline.hasExpired()) {
                close();
                if (error)
                    *error = systemError("connect", path, number);
                return Connect::TimedOut;
            }
            QThread::msleep(static_cast<unsigned long>(
                std::min<qint64>(kFullQueuePauseMs, deadline.remainingTime())));
            continue;
        }
        close();
        if (error)
            *error = systemError("connect", path, number);
        return number == ECONNREFUSED || number == ENOENT ? Connect::NobodyListens
                                                          : Connect::Failed;
    }
}

qsizetype LocalStream::sendSome(QByteArrayView bytes)
{
    if (m_descriptor < 0)
        return -1;
    if (bytes.isEmpty())
        return 0;
    for (;;) {
        // MSG_NOSIGNAL: a peer that has gone is an answer (EPIPE), not the end of this process.
        const ssize_t sent = ::send(m_descriptor,
                                    bytes.data(),
                                    std::size_t(bytes.size()),
                                    MSG_NOSIGNAL);
        if (sent >= 0)
            return qsizetype(sent);
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    }
}

bool LocalStream::sendAll(QByteArrayView bytes, QDeadlineTimer deadline)
{
    while (!bytes.isEmpty()) {
        const qsizetype sent = sendSome(bytes);
        if (sent < 0)
            return false;
        bytes = bytes.sliced(sent);
        if (!bytes.isEmpty() && !waitFor(POLLOUT, deadline))
            return false;
    }
    return true;
}

LocalStream::Received LocalStream::receiveSome(QByteArray &into, qsizetype maxBytes)
{
    if (m_descriptor < 0)
        return Received::Ended;
    if (maxBytes <= 0)
        return Received::NothingYet;
    const qsizetype before = into.size();
    into.resize(before + maxBytes);
    for (;;) {
        const ssize_t received = ::recv(m_descriptor,
                                        into.data() + before,
                                        std::size_t(maxBytes),
                                        0);
        if (received > 0) {
            into.resize(before + qsizetype(received));
            return Received::Bytes;
        }
        const int number = errno;
        if (received < 0 && number == EINTR)
            continue;
        into.resize(before);
        if (received < 0 && (number == EAGAIN || number == EWOULDBLOCK))
            return Received::NothingYet;
        // 0 is the peer's end; ECONNRESET and the like, a peer that broke off: the same here.
        return Received::Ended;
    }
}

bool LocalStream::waitReadable(QDeadlineTimer deadline)
{
    return waitFor(POLLIN, deadline);
}

bool LocalStream::waitFor(short events, QDeadlineTimer deadline)
{
    if (m_descriptor < 0)
        return false;
    for (;;) {
        pollfd entry{m_descriptor, events, 0};
        const qint64 remaining = deadline.remainingTime();
        const int timeoutMs = remaining < 0 ? -1 : int(std::min<qint64>(remaining, INT_MAX));
        const int ready = ::poll(&entry, 1, timeoutMs);
        if (ready > 0)
            return true; // readable, writable, or the peer gone: the next call says which
        if (ready == 0)
            return false;
        if (errno != EINTR)
            return false;
        // Interrupted by a signal: waits on for what is left of the time.
    }
}

LocalListener::~LocalListener()
{
    close();
}

bool LocalListener::listen(const QString &path, QString *error)
{
    close();
    sockaddr_un address;
    if (!addressOf(path, &address, error))
        return false;
    const int descriptor = newSocket();
    if (descriptor < 0) {
        if (error)
            *error = systemError("socket", path, errno);
        return false;
    }
    // Linux makes the socket file with the mode its socket has, less the umask: closed to others
    // from the first moment. Elsewhere the chmod() below does it, while the folder, which is
    // ours alone, keeps others out meanwhile.
    (void) ::fchmod(descriptor, kSocketMode);
    const QByteArray native = QFile::encodeName(path);
    if (::bind(descriptor, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        if (error)
            *error = systemError("bind", path, errno);
        closeDescriptor(descriptor);
        return false;
    }
    struct stat info
    {};
    const char *failed = nullptr;
    if (::chmod(native.constData(), kSocketMode) != 0)
        failed = "chmod";
    else if (::lstat(native.constData(), &info) != 0)
        failed = "lstat";
    else if (::listen(descriptor, kListenBacklog) != 0)
        failed = "listen";
    if (failed) {
        if (error)
            *error = systemError(failed, path, errno);
        ::unlink(native.constData());
        closeDescriptor(descriptor);
        return false;
    }
    m_descriptor = descriptor;
    m_path = path;
    m_device = info.st_dev;
    m_inode = info.st_ino;
    return true;
}

LocalStream LocalListener::accept()
{
    while (m_descriptor >= 0) {
        const int peer = ::accept4(m_descriptor, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (peer >= 0)
            return LocalStream(peer);
        // A peer that gave up while it waited in the queue: the next one may still be there.
        if (errno == EINTR || errno == ECONNABORTED)
            continue;
        break;
    }
    return LocalStream();
}

void LocalListener::close()
{
    if (m_descriptor < 0)
        return;
    closeDescriptor(std::exchange(m_descriptor, -1));
    const QByteArray native = QFile::encodeName(std::exchange(m_path, QString()));
    struct stat info
    {};
    if (::lstat(native.constData(), &info) == 0 && info.st_dev == m_device
        && info.st_ino == m_inode) {
        ::unlink(native.constData());
    }
}

} // namespace lumora
