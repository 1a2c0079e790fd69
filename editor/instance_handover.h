#pragma once

#include "editor/user_dialogs.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

class QSocketNotifier;
class QWidget;

namespace lumora {

class HandoverConnection;
class InstanceLock;
class LocalListener;
class frmMain;

// The hand-over from a second editor to the running one, over a local socket beside the
// single-instance lock, in the folder only this user can reach.
//
// Every message is one frame: its length as 4 bytes, most significant first, then that many
// bytes (1 to kHandoverMessageLimit). The second editor sends one request, "front" or "open",
// a line break and an absolute path in UTF-8. The running editor answers "received" at once,
// and later how the request ended: "front", "opened" or "not-opened". A frame that is too long,
// empty or anything but these two requests is answered "refused" and does nothing.
namespace handover {

// A path longer than this is no path a pupil's file has; it also keeps a message from a
// confused peer small.
constexpr qsizetype kMessageLimitBytes = 4096;
constexpr qsizetype kLengthBytes = 4;

inline constexpr char kFront[] = "front";
inline constexpr char kOpen[] = "open";
inline constexpr char kReceived[] = "received";
inline constexpr char kOpened[] = "opened";
inline constexpr char kNotOpened[] = "not-opened";
inline constexpr char kRefused[] = "refused";

// The frame that carries `payload`.
QByteArray frame(const QByteArray &payload);

enum class FrameState {
    Incomplete, // more bytes must come first
    Complete,   // one frame taken off the front of the buffer
    Refused,    // the length says empty or too long: nothing more is read
};
// Takes the first whole frame off `buffer` into `payload`.
FrameState takeFrame(QByteArray &buffer, QByteArray *payload);

// The request to open `path` (absolute), or to come to the front when `path` is empty.
QByteArray request(const QString &path);
// What a request asks: the absolute path to open, an empty string for "come to the front",
// nothing when it is no request of ours.
std::optional<QString> parseRequest(const QByteArray &payload);

} // namespace handover

// The socket's usual place, beside the lock in `folder`.
QString handoverSocketPath(const QString &folder);
// Where the editor that holds the lock in `folder` listens: the usual place, or, where that is
// too deep for a socket's address, the short folder of the user's own that a record beside the
// lock names.
QString runningEditorSocketPath(const QString &folder);

// The running editor's end: listens beside the lock it holds, answers "received" at once, and
// passes each request on through `requested`, always from the event loop, never from inside the
// socket's own handling.
class HandoverServer : public QObject
{
    Q_OBJECT

public:
    // A peer that connects and says nothing is let go after this long.
    static constexpr std::chrono::milliseconds kDefaultRequestPatience{5000};
    // Connections open at once. One more takes the place of the one silent for longest, or is
    // closed at once when every one waits for the window's answer.
    static constexpr int kConnectionLimit = 8;

    explicit HandoverServer(QObject *parent = nullptr);
    ~HandoverServer() override;

    // Listens in the folder of `lock`, or in a short folder of the user's own where that folder
    // is too deep for a socket. Only the lock's holder listens, so a socket already there that
    // nobody listens on is a dead editor's and is cleared first; one that somebody still
    // listens on is never taken away, and the short folder is used instead. False, with the
    // reason in `error`, when the lock is not held or the socket cannot be made; the editor
    // then runs without hand-over.
    bool listen(const InstanceLock &lock, QString *error = nullptr);
    bool isListening() const;
    QString socketPath() const;
    // No new requests from here on: the editor is ending, and a second editor that finds nobody
    // listening waits for the lock and becomes the editor itself.
    void stopListening();

    void setRequestPatience(std::chrono::milliseconds patience) { m_requestPatience = patience; }

    // Tells the second editor that sent request `id` how it ended (handover::kFront, kOpened or
    // kNotOpened) and lets it go; nothing when it has gone already.
    void answer(quint64 id, const char *outcome);

signals:
    // Open `path` (absolute), or only come to the front when it is empty.
    void requested(quint64 id, const QString &path);

private:
    bool listenAt(const QString &path, QString *error);
    void takeConnections();
    void readRequest(HandoverConnection *connection);
    void readPastRequest(HandoverConnection *connection);
    // Sends `word` and lets the peer go once it is out.
    void sendLast(HandoverConnection *connection, const char *word);
    void writePending(HandoverConnection *connection);
    // Closes the connection at once; its place is free from here on.
    void drop(HandoverConnection *connection);

    std::unique_ptr<LocalListener> m_listener;
    QSocketNotifier *m_accepting = nullptr;
    std::chrono::milliseconds m_requestPatience = kDefaultRequestPatience;
    // The connections that have not said their request yet, the longest silent first.
    QList<HandoverConnection *> m_readingOrder;
    QHash<quint64, HandoverConnection *> m_waiting;
    int m_connections = 0;
    quint64 m_nextId = 1;
    // The lock's folder, while the socket is in a short folder named beside the lock there.
    QString m_socketFolderOf;
};

// Carries out in the window what second editors ask: it comes to the front at once, and a file
// is opened once nothing else holds the pupil's attention (a dialog, a menu, a gesture); a newer
// file waiting takes the place of an older one.
class HandoverReceiver : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kBusyRetry{200};

    HandoverReceiver(frmMain &window, HandoverServer &server, QObject *parent = nullptr);

    // Whether a file waits for the window to be free.
    bool hasWaitingFile() const { return m_waiting.has_value(); }

private:
    struct Request
    {
        quint64 id;
        QString path;
    };

    void take(quint64 id, const QString &path);
    void serveWaitingFile();
    bool windowIsFree() const;

    frmMain &m_window;
    HandoverServer &m_server;
    std::optional<Request> m_waiting;
    bool m_serving = false;
    QTimer m_retry;
};

// Un-minimises, raises and activates `window`, or the dialog that is open on top of it.
void bringToFront(QWidget &window);

// A file handed over by a second editor: first the save question about unsaved changes (Yes
// saves as 上書き保存 does; a cancelled or failed save, or Cancel, keeps the program on screen),
// then the file is opened as File Open opens it. True when the window now shows the file.
bool openHandedOverFile(frmMain &window, const QString &path);

// What the running editor answered, in order; empty when it did not answer in time.
struct HandoverAnswers
{
    QStringList words;
    // The second editor holds the lock now: the running one ended meanwhile.
    bool lockTaken = false;

    bool acknowledged() const { return words.value(0) == QLatin1String(handover::kReceived); }
};

// The second editor's end: hands `path` (absolute, or empty to bring the running editor to the
// front) to the editor that holds `lock`, and waits up to `patience` for it to acknowledge
// and, with `untilOutcome`, as long again for how the request ended. While nobody listens it
// keeps trying the lock too, in case the running editor is just ending. Blocks: this process
// has no window.
HandoverAnswers handOver(InstanceLock &lock,
                         const QString &path,
                         std::chrono::milliseconds patience,
                         bool untilOutcome);

// The second editor as `lumora [FILE]` runs it: hands FILE over, prints the answers when
// `verbose`, and gives the exit code; nothing when this process got the lock after all and is
// to become the editor. When the running editor cannot be reached it never becomes an editor
// itself: it says so on the error output and, unless `verbose`, in a box.
std::optional<int> handOverToRunningEditor(InstanceLock &lock, const QString &file, bool verbose);

// What the box says when FILE (or, when empty, coming to the front) could not be handed to the
// editor that holds the lock in `lockFolder`.
DialogMessage handOverFailure(const QString &file, const QString &lockFolder);

} // namespace lumora
