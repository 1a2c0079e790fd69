#include "editor/instance_handover.h"

#include "device/device_messages.h"
#include "editor/local_socket.h"
#include "editor/main_window.h"
#include "editor/start_up.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace lumora {

namespace handover {

QByteArray frame(const QByteArray &payload)
{
    QByteArray framed(kLengthBytes, '\0');
    qToBigEndian(static_cast<quint32>(payload.size()), framed.data());
    return framed + payload;
}

FrameState takeFrame(QByteArray &buffer, QByteArray *payload)
{
    if (buffer.size() < kLengthBytes)
        return FrameState::Incomplete;
    const quint32 length = qFromBigEndian<quint32>(buffer.constData());
    if (length == 0 || length > static_cast<quint32>(kMessageLimitBytes))
        return FrameState::Refused;
    if (buffer.size() < kLengthBytes + static_cast<qsizetype>(length))
        return FrameState::Incomplete;
    *payload = buffer.mid(kLengthBytes, length);
    buffer.remove(0, kLengthBytes + length);
    return FrameState::Complete;
}

QByteArray request(const QString &path)
{
    if (path.isEmpty())
        return QByteArray(kFront);
    return QByteArray(kOpen) + '\n' + path.toUtf8();
}

std::optional<QString> parseRequest(const QByteArray &payload)
{
    if (payload == kFront)
        return QString();
    const QByteArray prefix = QByteArray(kOpen) + '\n';
    if (!payload.startsWith(prefix))
        return std::nullopt;
    const QByteArray bytes = payload.mid(prefix.size());
    const QString path = QString::fromUtf8(bytes);
    // Broken UTF-8 comes back altered; a NUL would cut the name short on its way to the system.
    // A relative path would be taken from this editor's folder, not the one the pupil meant, and
    // a name starting with ':' is one of Qt's built-in resources, never a file of the pupil's.
    if (bytes.isEmpty() || path.toUtf8() != bytes || bytes.contains('\0')
        || !QDir::isAbsolutePath(path) || path.startsWith(u':')) {
        return std::nullopt;
    }
    return path;
}

} // namespace handover

namespace {

const QString kSocketName = QStringLiteral("Oruvo.socket");
// Beside the lock: the folder the socket is in when it cannot be beside the lock.
const QString kSocketFolderRecord = QStringLiteral("Oruvo.socket-folder");
// The short folder's name in the temporary folder; mkdtemp() fills in the Xs.
const QString kShortFolderTemplate = QStringLiteral("/lumora-XXXXXX");
// A record longer than this names no folder of ours.
constexpr qint64 kRecordLimitBytes = 4096;

// A second editor that finds nobody listening yet (the running one has just taken the lock), or
// that was let go without a word, tries again this long after.
constexpr unsigned long kConnectRetryPauseMs = 50;
// How long the second editor waits for the running one to acknowledge. The running editor
// answers from its event loop; longer than this and it is hung, or still busy starting.
constexpr std::chrono::milliseconds kAnswerPatience{3000};

// What a connection holds of its peer's bytes at most: one whole frame.
constexpr qsizetype kFrameRoomBytes = handover::kLengthBytes + handover::kMessageLimitBytes;

// A folder that only this user can enter: made by us (mkdtemp), not a link, closed to others.
// A recorded folder that is anything else is not where our editor listens.
bool isOwnPrivateFolder(const QString &path)
{
#if defined(Q_OS_UNIX)
    struct stat info
    {};
    return QDir::isAbsolutePath(path) && ::lstat(QFile::encodeName(path).constData(), &info) == 0
           && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
#else
    return QFileInfo(path).isDir();
#endif
}

// The short folder that the record beside the lock in `folder` names; empty when there is none
// or it is not ours.
QString recordedSocketFolder(const QString &folder)
{
    QFile record(folder + u'/' + kSocketFolderRecord);
    if (!record.open(QIODevice::ReadOnly))
        return {};
    const QString recorded = QFile::decodeName(record.read(kRecordLimitBytes));
    return isOwnPrivateFolder(recorded) ? recorded : QString();
}

// Takes away the short folder recorded beside the lock in `folder`, with the socket in it, and
// the record: an editor ending, or the one before it that crashed.
void clearSocketFolder(const QString &folder)
{
    const QString recorded = recordedSocketFolder(folder);
    if (!recorded.isEmpty()) {
        // An editor still listening there keeps its socket; the folder then stays as well.
        const QString socket = recorded + u'/' + kSocketName;
        if (local_socket::occupantOf(socket) != local_socket::Occupant::LiveSocket)
            QFile::remove(socket);
        QDir().rmdir(recorded);
    }
    QFile::remove(folder + u'/' + kSocketFolderRecord);
}

// A new folder of this user's own with a short path, for a socket whose usual place is too deep
// for a socket's address (107 bytes). mkdtemp() makes it with a name nobody could have taken
// before and closed to others, in the shared temporary folder as safely as in our own.
QString makeShortSocketFolder()
{
    const QString temporary = QDir::tempPath();
    for (const QString &base : {temporary, QStringLiteral("/tmp")}) {
        // A temporary folder as deep as the runtime one is no help.
        if (!local_socket::fitsAddress(base + kShortFolderTemplate + u'/' + kSocketName))
            continue;
        QByteArray name = QFile::encodeName(base + kShortFolderTemplate);
        if (::mkdtemp(name.data()))
            return QFile::decodeName(name);
    }
    return {};
}

} // namespace

QString handoverSocketPath(const QString &folder)
{
    return folder + u'/' + kSocketName;
}

QString runningEditorSocketPath(const QString &folder)
{
    const QString recorded = recordedSocketFolder(folder);
    return recorded.isEmpty() ? handoverSocketPath(folder) : recorded + u'/' + kSocketName;
}

// One second editor's connection, as the running one keeps it.
class HandoverConnection : public QObject
{
public:
    enum class State {
        Reading, // its request is not all here yet
        Waiting, // the request is with the window, which has not answered
        Leaving, // the last word is on its way; then the connection closes
        Gone,
    };

    HandoverConnection(LocalStream stream, QObject *parent)
        : QObject(parent)
        , stream(std::move(stream))
        , reading(new QSocketNotifier(this->stream.descriptor(), QSocketNotifier::Read, this))
        , writing(new QSocketNotifier(this->stream.descriptor(), QSocketNotifier::Write, this))
    {
        writing->setEnabled(false);
    }
    ~HandoverConnection() override
    {
        // Before the descriptor closes, so that no notifier watches a number the system may
        // give to another file.
        reading->setEnabled(false);
        writing->setEnabled(false);
    }

    LocalStream stream;
    QSocketNotifier *reading;
    QSocketNotifier *writing;
    State state = State::Reading;
    // What the peer has sent of its request so far.
    QByteArray received;
    // How much the peer sent after its request: counted, never kept.
    qsizetype receivedPastRequest = 0;
    // What the socket has not taken yet.
    QByteArray unsent;
    quint64 id = 0;
};

HandoverServer::HandoverServer(QObject *parent)
    : QObject(parent)
    , m_listener(std::make_unique<LocalListener>())
{}

HandoverServer::~HandoverServer()
{
    // The connections, children of this, are closed after this by QObject.
    stopListening();
}

bool HandoverServer::listen(const InstanceLock &lock, QString *error)
{
    if (!lock.isHeld()) {
        if (error)
            *error = QStringLiteral("the instance lock is not held here");
        return false;
    }
    const QString folder = lock.folder();
    // Holding the lock, no other editor of ours should be listening here: a socket left behind
    // nobody listens on is an editor's that crashed, and would keep us from listening.
    clearSocketFolder(folder);
    QString usualError;
    if (listenAt(handoverSocketPath(folder), &usualError))
        return true;
    // The usual place is too deep for a socket's address (a long home folder), or somebody still
    // listens there: a short folder of our own instead, named beside the lock where a second
    // editor looks for it.
    const QString shortFolder = makeShortSocketFolder();
    if (shortFolder.isEmpty()) {
        if (error) {
            *error = usualError
                     + QStringLiteral("; no folder with a path short enough for a socket could be "
                                      "made in the temporary folder either");
        }
        return false;
    }
    QSaveFile record(folder + u'/' + kSocketFolderRecord);
    QString shortError;
    if (!record.open(QIODevice::WriteOnly) || record.write(QFile::encodeName(shortFolder)) < 0
        || !record.commit() || !listenAt(shortFolder + u'/' + kSocketName, &shortError)) {
        if (error) {
            *error = shortError.isEmpty() ? record.errorString() : shortError;
            *error = usualError + QStringLiteral("; ") + *error;
        }
        clearSocketFolder(folder);
        QDir().rmdir(shortFolder);
        return false;
    }
    m_socketFolderOf = folder;
    return true;
}

bool HandoverServer::listenAt(const QString &path, QString *error)
{
    switch (local_socket::occupantOf(path)) {
    case local_socket::Occupant::LiveSocket:
        *error = QStringLiteral("another program listens on %1").arg(path);
        return false;
    case local_socket::Occupant::DeadSocket:
    case local_socket::Occupant::Other:
        ::unlink(QFile::encodeName(path).constData());
        break;
    case local_socket::Occupant::Nothing:
        break;
    }
    if (!m_listener->listen(path, error))
        return false;
    m_accepting = new QSocketNotifier(m_listener->descriptor(), QSocketNotifier::Read, this);
    connect(m_accepting, &QSocketNotifier::activated, this, &HandoverServer::takeConnections);
    return true;
}

bool HandoverServer::isListening() const
{
    return m_listener->isListening();
}

QString HandoverServer::socketPath() const
{
    return m_listener->path();
}

void HandoverServer::stopListening()
{
    // Peers already connected are still answered; new ones find nobody.
    delete std::exchange(m_accepting, nullptr);
    m_listener->close();
    if (!m_socketFolderOf.isEmpty())
        clearSocketFolder(std::exchange(m_socketFolderOf, QString()));
}

void HandoverServer::takeConnections()
{
    for (;;) {
        LocalStream stream = m_listener->accept();
        if (!stream.isOpen())
            return;
        // Full: the peer that has said nothing for longest makes room, so that peers that
        // connect and stay silent never keep a second editor out. Those waiting for the window's
        // answer keep their place; without any silent one the newcomer goes (its stream closes
        // here without a word), and tries again.
        if (m_connections >= kConnectionLimit && !m_readingOrder.isEmpty())
            drop(m_readingOrder.first());
        if (m_connections >= kConnectionLimit)
            continue;
        auto *connection = new HandoverConnection(std::move(stream), this);
        ++m_connections;
        m_readingOrder.append(connection);
        connect(connection->reading, &QSocketNotifier::activated, this, [this, connection] {
            if (connection->state == HandoverConnection::State::Reading)
                readRequest(connection);
            else if (connection->state == HandoverConnection::State::Waiting)
                readPastRequest(connection);
        });
        connect(connection->writing, &QSocketNotifier::activated, this, [this, connection] {
            writePending(connection);
        });
        QTimer::singleShot(m_requestPatience, connection, [this, connection] {
            if (connection->state == HandoverConnection::State::Reading)
                drop(connection);
        });
        readRequest(connection);
    }
}

void HandoverServer::readRequest(HandoverConnection *connection)
{
    // Never more than one frame is taken in, whatever the peer goes on sending; the rest stays
    // with the sender.
    switch (connection->stream.receiveSome(connection->received,
                                           kFrameRoomBytes - connection->received.size())) {
    case LocalStream::Received::NothingYet:
        return;
    case LocalStream::Received::Ended:
        // Gone half way through its request: there is nobody to answer.
        drop(connection);
        return;
    case LocalStream::Received::Bytes:
        break;
    }
    QByteArray payload;
    switch (handover::takeFrame(connection->received, &payload)) {
    case handover::FrameState::Incomplete:
        return;
    case handover::FrameState::Refused:
        sendLast(connection, handover::kRefused);
        return;
    case handover::FrameState::Complete:
        break;
    }
    const std::optional<QString> path = handover::parseRequest(payload);
    if (!path) {
        sendLast(connection, handover::kRefused);
        return;
    }
    // One request per connection; what follows it is only counted.
    m_readingOrder.removeOne(connection);
    connection->state = HandoverConnection::State::Waiting;
    connection->receivedPastRequest = connection->received.size();
    connection->received.clear();
    const quint64 id = m_nextId++;
    connection->id = id;
    m_waiting.insert(id, connection);
    connection->unsent += handover::frame(QByteArray(handover::kReceived));
    // A peer gone already is dropped here; the window still gets the request, and its answer
    // finds nobody, which is harmless.
    writePending(connection);
    QMetaObject::invokeMethod(
        this, [this, id, path = *path] { emit requested(id, path); }, Qt::QueuedConnection);
}

void HandoverServer::readPastRequest(HandoverConnection *connection)
{
    // Read only to notice the second editor going away, which frees its place; after one
    // frame's worth nothing more is read, so a flood stays with its sender.
    QByteArray discarded;
    switch (connection->stream.receiveSome(discarded,
                                           kFrameRoomBytes - connection->receivedPastRequest)) {
    case LocalStream::Received::NothingYet:
        return;
    case LocalStream::Received::Ended:
        drop(connection);
        return;
    case LocalStream::Received::Bytes:
        connection->receivedPastRequest += discarded.size();
        if (connection->receivedPastRequest >= kFrameRoomBytes)
            connection->reading->setEnabled(false);
        return;
    }
}

void HandoverServer::sendLast(HandoverConnection *connection, const char *word)
{
    m_readingOrder.removeOne(connection);
    connection->state = HandoverConnection::State::Leaving;
    connection->reading->setEnabled(false);
    connection->unsent += handover::frame(QByteArray(word));
    // A peer that takes nothing in does not keep its place past the patience.
    QTimer::singleShot(m_requestPatience, connection, [this, connection] { drop(connection); });
    writePending(connection);
}

void HandoverServer::writePending(HandoverConnection *connection)
{
    if (connection->state == HandoverConnection::State::Gone)
        return;
    const qsizetype sent = connection->stream.sendSome(connection->unsent);
    if (sent < 0) {
        drop(connection);
        return;
    }
    connection->unsent.remove(0, sent);
    connection->writing->setEnabled(!connection->unsent.isEmpty());
    if (connection->unsent.isEmpty() && connection->state == HandoverConnection::State::Leaving)
        drop(connection);
}

void HandoverServer::drop(HandoverConnection *connection)
{
    if (connection->state == HandoverConnection::State::Gone)
        return;
    connection->state = HandoverConnection::State::Gone;
    connection->reading->setEnabled(false);
    connection->writing->setEnabled(false);
    // Closed now, so the peer hears of it now; the object goes once its notifiers are done.
    connection->stream.close();
    m_readingOrder.removeOne(connection);
    if (connection->id != 0)
        m_waiting.remove(connection->id);
    --m_connections;
    connection->deleteLater();
}

void HandoverServer::answer(quint64 id, const char *outcome)
{
    HandoverConnection *connection = m_waiting.take(id);
    if (!connection)
        return;
    sendLast(connection, outcome);
}

HandoverReceiver::HandoverReceiver(frmMain &window, HandoverServer &server, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_server(server)
{
    m_retry.setSingleShot(true);
    m_retry.setInterval(kBusyRetry);
    connect(&m_retry, &QTimer::timeout, this, &HandoverReceiver::serveWaitingFile);
    connect(&server, &HandoverServer::requested, this, &HandoverReceiver::take);
}

void HandoverReceiver::take(quint64 id, const QString &path)
{
    bringToFront(m_window);
    if (path.isEmpty()) {
        m_server.answer(id, handover::kFront);
        return;
    }
    // The pupil opened another file since: that one is what they want to see.
    if (m_waiting)
        m_server.answer(m_waiting->id, handover::kNotOpened);
    m_waiting = Request{id, path};
    serveWaitingFile();
}

bool HandoverReceiver::windowIsFree() const
{
    // A program replaced under an open dialog (Save As, the transfer, a repeat count) would be
    // saved, sent or edited as the pupil never meant it; one replaced under a gesture would take
    // the end of it (the drop of a tile, the last of a held arrow) on another program.
    return m_window.isVisible() && !m_serving && !QApplication::activeModalWidget()
           && !QApplication::activePopupWidget() && !m_window.gestureUnderway();
}

void HandoverReceiver::serveWaitingFile()
{
    if (!m_waiting)
        return;
    if (!windowIsFree()) {
        m_retry.start();
        return;
    }
    const Request request = *std::exchange(m_waiting, std::nullopt);
    m_serving = true;
    const bool opened = openHandedOverFile(m_window, request.path);
    m_serving = false;
    m_server.answer(request.id, opened ? handover::kOpened : handover::kNotOpened);
    // Another file may have come while the pupil was being asked.
    serveWaitingFile();
}

void bringToFront(QWidget &window)
{
    // Not shown yet: it is coming up and will be in front by itself.
    if (!window.isVisible())
        return;
    window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window.raise();
    window.activateWindow();
    if (QWidget *dialog = QApplication::activeModalWidget()) {
        dialog->raise();
        dialog->activateWindow();
    }
}

bool openHandedOverFile(frmMain &window, const QString &path)
{
    if (window.program().changed) {
        switch (window.dialogs().askToSave(&window)) {
        case UserDialogs::Answer::Cancel:
            return false;
        case UserDialogs::Answer::No:
            // Still counted as unsaved until the file is read: a file that cannot be read leaves
            // the pupil's work on screen, and closing will ask about it again.
            break;
        case UserDialogs::Answer::Yes:
            if (!window.saveFile())
                return false;
            break;
        }
    }
    return window.openFile(path);
}

namespace {

// One try at handing `path` over on `socketPath`, until `deadline`; the words the running editor
// answered go into `words`. False when it could not be reached, or let us go without a word (its
// connections were full): then it is worth trying again.
bool askOnce(const QString &socketPath,
             const QString &path,
             QDeadlineTimer &deadline,
             std::chrono::milliseconds patience,
             bool untilOutcome,
             QStringList *words)
{
    LocalStream stream;
    if (stream.connectTo(socketPath, deadline) != LocalStream::Connect::Connected)
        return false;
    // Let go before our request was taken: its connections were full.
    if (!stream.sendAll(handover::frame(handover::request(path)), deadline))
        return deadline.hasExpired();
    QByteArray buffer;
    for (;;) {
        // An answer is small: what is beyond one frame's room waits in the socket.
        const LocalStream::Received received = stream.receiveSome(buffer,
                                                                  kFrameRoomBytes - buffer.size());
        QByteArray payload;
        const handover::FrameState state = handover::takeFrame(buffer, &payload);
        if (state == handover::FrameState::Refused)
            return true;
        if (state == handover::FrameState::Complete) {
            *words << QString::fromUtf8(payload);
            if (!untilOutcome || words->size() > 1
                || words->first() != QLatin1String(handover::kReceived)) {
                return true;
            }
            // How it ends may take the pupil a while; that much longer again, then no more.
            deadline.setRemainingTime(patience);
            continue;
        }
        if (received == LocalStream::Received::Ended)
            return !words->isEmpty();
        if (deadline.hasExpired())
            return true;
        if (received == LocalStream::Received::NothingYet)
            stream.waitReadable(deadline);
    }
}

} // namespace

HandoverAnswers handOver(InstanceLock &lock,
                         const QString &path,
                         std::chrono::milliseconds patience,
                         bool untilOutcome)
{
    HandoverAnswers answers;
    if (lock.folder().isEmpty())
        return answers;
    QDeadlineTimer deadline(patience);
    for (;;) {
        // Looked up each time: a running editor that is just starting may name its short
        // folder only now.
        const QString socketPath = runningEditorSocketPath(lock.folder());
        if (askOnce(socketPath, path, deadline, patience, untilOutcome, &answers.words))
            return answers;
        // The running editor may have ended since it kept us out; then this one is the editor.
        if (lock.tryAcquire()) {
            answers.lockTaken = true;
            return answers;
        }
        if (deadline.hasExpired())
            return answers;
        QThread::msleep(kConnectRetryPauseMs);
    }
}

std::optional<int> handOverToRunningEditor(InstanceLock &lock, const QString &file, bool verbose)
{
    // The running editor works in a folder of its own: a name as the pupil typed it here would
    // be looked for there.
    const QString path = file.isEmpty() ? QString() : QFileInfo(file).absoluteFilePath();
    const HandoverAnswers answers = handOver(lock, path, kAnswerPatience, verbose);
    if (answers.lockTaken)
        return std::nullopt;
    if (verbose) {
        for (const QString &word : answers.words)
            std::fprintf(stdout, "%s\n", word.toUtf8().constData());
        std::fflush(stdout);
    }
    if (answers.acknowledged())
        return 0;
    std::fprintf(stderr,
                 "%s\n",
                 QStringLiteral("起動しているエディタから返事がありませんでした。")
                     .toUtf8()
                     .constData());
    // Started from a file manager, nobody reads the error output: the pupil is told in a box.
    // A script that asked for the answers reads them instead.
    if (!verbose) {
        const DialogMessage message = handOverFailure(file, lock.folder());
        QMessageBox::warning(nullptr, message.title, message.text);
    }
    return 1;
}

DialogMessage handOverFailure(const QString &file, const QString &lockFolder)
{
    const QString title = file.isEmpty() ? QStringLiteral("Lumora を開けません")
                                         : QStringLiteral("ファイルを開けません");
    const QString sentence = file.isEmpty()
                                 ? QStringLiteral("Lumora はもう開いていますが、返事がないので"
                                                  "前に出せませんでした。少し待ってから、"
                                                  "もう一度ためしてください。")
                                 : QStringLiteral("Lumora はもう開いていますが、返事がないので"
                                                  "このファイルを開けませんでした。少し待って"
                                                  "から、もう一度ためしてください。");
    return {title,
            withTeacherDetail(sentence,
                              QStringLiteral("起動しているエディタが %1 で応答しません。")
                                  .arg(runningEditorSocketPath(lockFolder)))};
}

} // namespace lumora
