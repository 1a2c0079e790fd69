#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDeadlineTimer>
#include <QString>

#include <sys/types.h>

namespace lumora {

// Local stream sockets on the system's own calls, so that the editor needs no network library
// for talking to a second start of itself.
namespace local_socket {

// The bytes of a path that a socket's address holds, its closing NUL not counted. A longer path
// would be cut short and name another file, so it is refused instead.
constexpr qsizetype kPathLimitBytes = 107;

bool fitsAddress(const QString &path);

// What is at `path`: nothing, a socket somebody accepts connections on, a socket nobody listens
// on any more (an editor that crashed), or something else.
enum class Occupant { Nothing, LiveSocket, DeadSocket, Other };
Occupant occupantOf(const QString &path);

} // namespace local_socket

// One end of a connection on a local stream socket. It never blocks but where a deadline says
// how long it may; a peer that has gone never raises SIGPIPE.
class LocalStream
{
public:
    LocalStream() = default;
    // Takes over `descriptor`, which must be non-blocking.
    explicit LocalStream(int descriptor)
        : m_descriptor(descriptor)
    {}
    ~LocalStream();
    LocalStream(LocalStream &&other) noexcept;
    LocalStream &operator=(LocalStream &&other) noexcept;
    LocalStream(const LocalStream &) = delete;
    LocalStream &operator=(const LocalStream &) = delete;

    enum class Connect { Connected, NobodyListens, TimedOut, Failed };
    // Connects to the listener at `path`, trying again while its queue of newcomers is full,
    // until `deadline`. The reason for anything but Connected goes into `error`.
    Connect connectTo(const QString &path, QDeadlineTimer deadline, QString *error = nullptr);

    bool isOpen() const { return m_descriptor >= 0; }
    int descriptor() const { return m_descriptor; }
    void close();

    // Sends as much of `bytes` as the socket takes now; how much, or -1 when the peer has gone.
    qsizetype sendSome(QByteArrayView bytes);
    // Sends all of `bytes`, waiting for room until `deadline`. False when the peer has gone or
    // the deadline came first.
    bool sendAll(QByteArrayView bytes, QDeadlineTimer deadline);

    enum class Received { Bytes, NothingYet, Ended };
    // Appends to `into` at most `maxBytes` of what has come, without waiting. Ended once the
    // peer has closed its end (or broke off) and all it sent is read.
    Received receiveSome(QByteArray &into, qsizetype maxBytes);
    // Waits until something can be read or the peer has gone; false when `deadline` came first.
    bool waitReadable(QDeadlineTimer deadline);

private:
    bool waitFor(short events, QDeadlineTimer deadline);

    int m_descriptor = -1;
};

// The listening end of a local stream socket, its file closed to other users. Closing it takes
// the file away, unless another listener has taken that name since.
class LocalListener
{
public:
    LocalListener() = default;
    ~LocalListener();
    LocalListener(const LocalListener &) = delete;
    LocalListener &operator=(const LocalListener &) = delete;

    // Makes the socket at `path`, which must be free. False with the reason in `error`, and
    // nothing left behind.
    bool listen(const QString &path, QString *error = nullptr);
    bool isListening() const { return m_descriptor >= 0; }
    QString path() const { return m_path; }
    // For a notifier; -1 while not listening.
    int descriptor() const { return m_descriptor; }
    // The next peer that connected, non-blocking; not open when none waits.
    LocalStream accept();
    void close();

private:
    int m_descriptor = -1;
    QString m_path;
    // Which file is ours, so that closing never takes away a socket made after it by another.
    dev_t m_device = 0;
    ino_t m_inode = 0;
};

} // namespace lumora
