#include "editor/instance_handover.h"

#include "device/device_messages.h"
#include "editor/main_window.h"
#include "editor/start_up.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMessageBox>
#include <QSaveFile>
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

void sendWord(QLocalSocket *socket, const char *word)
{
    socket->write(handover::frame(QByteArray(word)));
    socket->flush();
}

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
        QFile::remove(recorded + u'/' + kSocketName);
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

HandoverServer::HandoverServer(QObject *parent)
    : QObject(parent)
    , m_server(new QLocalServer(this))
{
    // The folder is closed to others already; the socket is made so as well, in case it is ever
    // moved or the folder opened.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &HandoverServer::takeConnection);
}

HandoverServer::~HandoverServer()
{
    // Closes the socket and ends the connections while the records kept on them still exist.
    delete m_server;
    m_server = nullptr;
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
    // Holding the lock, no other editor can be listening here: a socket left behind is an editor's
    // that crashed, and would keep us from listening.
    clearSocketFolder(folder);
    const QString path = handoverSocketPath(folder);
    QLocalServer::removeServer(path);
    if (m_server->listen(path))
        return true;
    // The usual place is too deep for a socket's address (a long home folder): a short folder of
    // our own instead, named beside the lock where a second editor looks for it.
    const QString shortFolder = makeShortSocketFolder();
    if (shortFolder.isEmpty()) {
        if (error)
            *error = m_server->errorString();
        return false;
    }
    QSaveFile record(folder + u'/' + kSocketFolderRecord);
    if (!record.open(QIODevice::WriteOnly) || record.write(QFile::encodeName(shortFolder)) < 0
        || !record.commit() || !m_server->listen(shortFolder + u'/' + kSocketName)) {
        if (error)
            *error = m_server->errorString();
        clearSocketFolder(folder);
        QDir().rmdir(shortFolder);
        return false;
    }
    m_socketFolderOf = folder;
    return true;
}

bool HandoverServer::isListening() const
{
    return m_server->isListening();
}

QString HandoverServer::socketPath() const
{
    return m_server->fullServerName();
}

void HandoverServer::stopListening()
{
    if (m_server)
        m_server->close();
    if (!m_socketFolderOf.isEmpty())
        clearSocketFolder(std::exchange(m_socketFolderOf, QString()));
}

void HandoverServer::takeConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        // Full: the peer that has said nothing for longest makes room, so that peers that
        // connect and stay silent never keep a second editor out. Those waiting for the window's
        // answer keep their place; without any silent one the newcomer goes, and tries again.
        if (m_connections >= kConnectionLimit && !m_readingOrder.isEmpty()) {
            QLocalSocket *silent = m_readingOrder.takeFirst();
            silent->abort();
            // At once, not later: its place is counted free from here on.
            delete silent;
        }
        if (m_connections >= kConnectionLimit) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++m_connections;
        m_reading.insert(socket, QByteArray());
        m_readingOrder.append(socket);
        // Qt would otherwise keep whatever a peer sends; nothing beyond one frame is wanted.
        socket->setReadBufferSize(handover::kLengthBytes + handover::kMessageLimitBytes);
        connect(socket, &QObject::destroyed, this, [this, socket] {
            --m_connections;
            m_reading.remove(socket);
            m_readingOrder.removeOne(socket);
        });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
        QTimer::singleShot(m_requestPatience, socket, [this, socket] {
            if (m_reading.contains(socket))
                socket->abort();
        });
        readRequest(socket);
    }
}

void HandoverServer::readRequest(QLocalSocket *socket)
{
    const auto reading = m_reading.find(socket);
    if (reading == m_reading.end())
        return;
    // Taken out of the socket, whose own room shrinks by as much: together they never hold more
    // than one frame, whatever the peer goes on sending. Peeking instead would leave the bytes
    // in the socket and let it take in as many again.
    QByteArray buffer = *reading + socket->readAll();
    QByteArray payload;
    switch (handover::takeFrame(buffer, &payload)) {
    case handover::FrameState::Incomplete:
        // Less than a frame is held here, so the room left is never 0, which would be no limit.
        socket->setReadBufferSize(handover::kLengthBytes + handover::kMessageLimitBytes
                                  - buffer.size());
        *reading = buffer;
        return;
    case handover::FrameState::Refused:
        refuse(socket);
        return;
    case handover::FrameState::Complete:
        break;
    }
    const std::optional<QString> path = handover::parseRequest(payload);
    if (!path) {
        refuse(socket);
        return;
    }
    // One request per connection; whatever follows it is not read.
    m_reading.remove(socket);
    m_readingOrder.removeOne(socket);
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    const quint64 id = m_nextId++;
    m_waiting.insert(id, socket);
    sendWord(socket, handover::kReceived);
    QMetaObject::invokeMethod(
        this, [this, id, path = *path] { emit requested(id, path); }, Qt::QueuedConnection);
}

void HandoverServer::refuse(QLocalSocket *socket)
{
    m_reading.remove(socket);
    m_readingOrder.removeOne(socket);
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    sendWord(socket, handover::kRefused);
    socket->disconnectFromServer();
}

void HandoverServer::answer(quint64 id, const char *outcome)
{
    const QPointer<QLocalSocket> socket = m_waiting.take(id);
    if (!socket || socket->state() != QLocalSocket::ConnectedState)
        return;
    sendWord(socket, outcome);
    socket->disconnectFromServer();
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
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(static_cast<int>(deadline.remainingTime()))) {
        socket.abort();
        return false;
    }
    socket.write(handover::frame(handover::request(path)));
    QByteArray buffer;
    for (;;) {
        // An answer is small: what is beyond one frame's room waits in the socket.
        buffer += socket.read(std::max<qint64>(0,
                                               handover::kLengthBytes + handover::kMessageLimitBytes
                                                   - buffer.size()));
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
        if (socket.state() != QLocalSocket::ConnectedState)
            return !words->isEmpty();
        if (deadline.hasExpired())
            return true;
        if (socket.bytesToWrite() > 0)
            socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime()));
        else
            socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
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
