// The hand-over from a second editor to the running one, in process: the frames, the server on
// a real local socket, the second editor's end, and what the window does with a request.

#include "editor/instance_handover.h"
#include "editor/local_socket.h"
#include "editor/main_window.h"
#include "editor/start_up.h"
#include "model/light_program.h"
#include "model/program_file.h"
#include "widgets/picture_slider.h"
#include "widgets/text_up_down.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "private_runtime.h"
#include "scripted_dialogs.h"
#include "test_files.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace lumora;
using namespace std::chrono_literals;
using test::PrivateRuntime;
using test::ScriptedDialogs;

namespace {

// Bounds a wait for something that must happen; it measures nothing.
constexpr int kPatienceMs = 30000;

QByteArray lengthOf(quint32 length)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(length, bytes.data());
    return bytes;
}

using test::imageBytes;
using test::readAll;
using test::writeFile;

// The program on screen before a file is handed over, and the one in the file.
LightProgram programOnScreen()
{
    LightProgram program;
    (void) program.setColour(0, LedColour::Green);
    (void) program.setColour(1, LedColour::Off);
    return program;
}

LightProgram programInTheFile()
{
    LightProgram program;
    (void) program.setColour(0, LedColour::Red);
    (void) program.setTime(0, 4);
    (void) program.setColour(3, LedColour::Blue);
    program.setSoundShown(true);
    (void) program.setSoundOn(true);
    return program;
}

// A second editor of the test's own on the socket, read from the event loop.
class Peer
{
public:
    explicit Peer(const QString &path)
        : m_connected(m_stream.connectTo(path, QDeadlineTimer(kPatienceMs))
                      == LocalStream::Connect::Connected)
    {}

    bool isConnected() const { return m_connected; }
    // Sends all of `bytes`, the event loop running while the socket is full; false when the
    // server has let go first.
    bool send(QByteArrayView bytes)
    {
        const QDeadlineTimer patience(kPatienceMs);
        while (!bytes.isEmpty() && !patience.hasExpired()) {
            const qsizetype sent = m_stream.sendSome(bytes);
            if (sent < 0)
                return false;
            bytes = bytes.sliced(sent);
            if (!bytes.isEmpty())
                QTest::qWait(5);
        }
        return bytes.isEmpty();
    }
    // As much of `bytes` as the socket takes now: how much, or -1 when the server has let go.
    qsizetype sendWhatFits(QByteArrayView bytes) { return m_stream.sendSome(bytes); }
    void ask(const QString &path) { QVERIFY(send(handover::frame(handover::request(path)))); }
    // Goes away, whatever it was in the middle of.
    void leave() { m_stream.close(); }

    // Waits until `count` answers have come, or the server let go, or patience ran out.
    QStringList answers(int count)
    {
        const QDeadlineTimer patience(kPatienceMs);
        for (;;) {
            takeIn();
            if (m_answers.size() >= count || m_letGo || patience.hasExpired())
                return m_answers;
            QTest::qWait(5);
        }
    }
    // Takes in what came so far, without waiting for more.
    QStringList answersSoFar()
    {
        QTest::qWait(0);
        return answers(0);
    }
    bool isLetGo()
    {
        const QDeadlineTimer patience(kPatienceMs);
        for (takeIn(); !m_letGo && !patience.hasExpired(); takeIn())
            QTest::qWait(5);
        return m_letGo;
    }
    // Whether the server still holds the connection, without waiting.
    bool isStillHeld()
    {
        takeIn();
        return !m_letGo;
    }

private:
    void takeIn()
    {
        for (;;) {
            const LocalStream::Received received = m_stream.receiveSome(m_buffer, 64 * 1024);
            if (received == LocalStream::Received::Ended)
                m_letGo = true;
            if (received != LocalStream::Received::Bytes)
                break;
        }
        QByteArray payload;
        while (handover::takeFrame(m_buffer, &payload) == handover::FrameState::Complete)
            m_answers << QString::fromUtf8(payload);
    }

    LocalStream m_stream;
    bool m_connected;
    bool m_letGo = false;
    QByteArray m_buffer;
    QStringList m_answers;
};

// The running editor's lock and socket, in a runtime folder of the test's own.
struct RunningEditor
{
    PrivateRuntime runtime;
    InstanceLock lock;
    HandoverServer server;

    bool start()
    {
        QString error;
        if (!runtime.isValid() || !lock.tryAcquire() || !server.listen(lock, &error)) {
            qWarning("cannot listen: %s", qPrintable(error));
            return false;
        }
        return true;
    }
};

// A socket file where the editor wants its own: bound once, then left without anybody
// listening, as an editor that was killed leaves it.
bool leaveDeadSocket(const QString &path)
{
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (descriptor < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    std::strncpy(address.sun_path, native.constData(), sizeof address.sun_path - 1);
    const bool bound = ::bind(descriptor,
                              reinterpret_cast<const sockaddr *>(&address),
                              sizeof address)
                       == 0;
    ::close(descriptor);
    return bound;
}

// A runtime folder of the test's own whose path is `length` characters long, closed to others,
// set as XDG_RUNTIME_DIR for as long as it lives.
class LongRuntime
{
public:
    explicit LongRuntime(int length)
        : m_saved(qgetenv("XDG_RUNTIME_DIR"))
    {
        QString path = m_base.path();
        while (path.size() < length) {
            // Folders of at most 60 characters each, as a file system allows any depth.
            const int room = length - int(path.size()) - 1;
            path += u'/' + QString(std::min(room, 60), u'd');
            if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0)
                return;
        }
        m_path = path;
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_path));
    }
    ~LongRuntime() { qputenv("XDG_RUNTIME_DIR", m_saved); }
    LongRuntime(const LongRuntime &) = delete;
    LongRuntime &operator=(const LongRuntime &) = delete;

    bool isValid() const { return m_base.isValid() && !m_path.isEmpty(); }
    QString path() const { return m_path; }

private:
    QTemporaryDir m_base{QStringLiteral("/tmp/lh-XXXXXX")};
    QByteArray m_saved;
    QString m_path;
};

// handOver() on a thread of its own, as the second editor's process runs it, while this thread
// serves the event loop.
HandoverAnswers handOverFromAnotherThread(InstanceLock &lock,
                                          const QString &path,
                                          std::chrono::milliseconds patience,
                                          bool untilOutcome)
{
    HandoverAnswers answers;
    std::unique_ptr<QThread> thread(
        QThread::create([&] { answers = handOver(lock, path, patience, untilOutcome); }));
    thread->start();
    const QDeadlineTimer limit(kPatienceMs + patience.count() * 2);
    while (!thread->isFinished() && !limit.hasExpired())
        QTest::qWait(5);
    thread->wait();
    return answers;
}

} // namespace

class InstanceHandoverTest : public QObject
{
    Q_OBJECT

private slots:
    void frames_data();
    void frames();
    void requests_data();
    void requests();
    void serverAnswersAndPassesTheRequestOn();
    void socketIsClosedToOthers_data();
    void socketIsClosedToOthers();
    void serverRefuses_data();
    void serverRefuses();
    void whatFollowsARequestIsNotKept();
    void peerGoesAwayMidway_data();
    void peerGoesAwayMidway();
    void silentPeerIsLetGo();
    void tooManyPeersAtOnce();
    void secondEditorTriesAgainWhileTheServerIsFull();
    void socketInALongRuntimeFolder_data();
    void socketInALongRuntimeFolder();
    void secondEditorSaysWhyItGaveUp_data();
    void secondEditorSaysWhyItGaveUp();
    void socketLeftBehindIsCleared_data();
    void socketLeftBehindIsCleared();
    void liveSocketIsNeverTakenAway();
    void closingLeavesALaterSocketAlone();
    void pathLongerThanAnAddress_data();
    void pathLongerThanAnAddress();
    void onlyTheLockHolderListens();
    void secondEditorReadsTheAnswers_data();
    void secondEditorReadsTheAnswers();
    void secondEditorWaitsAgainOnceReceived();
    void secondEditorGivesUpOnAHungEditor();
    void secondEditorWithNobodyListening_data();
    void secondEditorWithNobodyListening();
    void handedOverFileAsksAboutUnsavedWork_data();
    void handedOverFileAsksAboutUnsavedWork();
    void windowCarriesOutRequests_data();
    void windowCarriesOutRequests();
    void windowComesToTheFront();
    void fileWaitsWhileADialogIsOpen();
    void fileWaitsForAGestureToEnd_data();
    void fileWaitsForAGestureToEnd();
};

void InstanceHandoverTest::frames_data()
{
    QTest::addColumn<QByteArray>("buffer");
    QTest::addColumn<int>("state");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QByteArray>("rest");

    const int incomplete = int(handover::FrameState::Incomplete);
    const int complete = int(handover::FrameState::Complete);
    const int refused = int(handover::FrameState::Refused);
    const QByteArray longest(handover::kMessageLimitBytes, 'x');

    QTest::newRow("empty") << QByteArray() << incomplete << QByteArray() << QByteArray();
    QTest::newRow("half a length")
        << QByteArray("\0\0", 2) << incomplete << QByteArray() << QByteArray("\0\0", 2);
    QTest::newRow("half a payload")
        << lengthOf(5) + "fro" << incomplete << QByteArray() << lengthOf(5) + "fro";
    QTest::newRow("one frame") << lengthOf(5) + "front" << complete << QByteArray("front")
                               << QByteArray();
    QTest::newRow("two frames") << lengthOf(5) + "front" + lengthOf(2) + "ab" << complete
                                << QByteArray("front") << lengthOf(2) + "ab";
    QTest::newRow("the longest") << lengthOf(quint32(longest.size())) + longest << complete
                                 << longest << QByteArray();
    QTest::newRow("one byte too long") << lengthOf(quint32(longest.size() + 1)) << refused
                                       << QByteArray() << lengthOf(quint32(longest.size() + 1));
    QTest::newRow("empty frame") << lengthOf(0) + "front" << refused << QByteArray()
                                 << lengthOf(0) + "front";
    // Read as a signed number this would be negative and slip past a size check.
    QTest::newRow("length with the top bit set") << lengthOf(0xFFFFFFF0u) + "front" << refused
                                                 << QByteArray() << lengthOf(0xFFFFFFF0u) + "front";
}

void InstanceHandoverTest::frames()
{
    QFETCH(QByteArray, buffer);
    QFETCH(int, state);
    QFETCH(QByteArray, payload);
    QFETCH(QByteArray, rest);

    QByteArray taken;
    QCOMPARE(int(handover::takeFrame(buffer, &taken)), state);
    QCOMPARE(taken, payload);
    QCOMPARE(buffer, rest);
    if (state == int(handover::FrameState::Complete))
        QCOMPARE(handover::frame(payload), lengthOf(quint32(payload.size())) + payload);
}

void InstanceHandoverTest::requests_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("path");

    QTest::newRow("come to the front") << QByteArray("front") << true << QString();
    QTest::newRow("open") << QByteArray("open\n/home/pupil/light.dat") << true
                          << QStringLiteral("/home/pupil/light.dat");
    QTest::newRow("open, Japanese name")
        << QStringLiteral("open\n/home/生徒/ひかり プログラム.dat").toUtf8() << true
        << QStringLiteral("/home/生徒/ひかり プログラム.dat");
    // Only the first line break ends the verb; a file name may hold one.
    QTest::newRow("open, line break in the name")
        << QByteArray("open\n/tmp/a\nb.dat") << true << QStringLiteral("/tmp/a\nb.dat");

    QTest::newRow("open without a path") << QByteArray("open\n") << false << QString();
    QTest::newRow("open without a line break") << QByteArray("open") << false << QString();
    QTest::newRow("relative path") << QByteArray("open\nlight.dat") << false << QString();
    QTest::newRow("Qt resource name")
        << QByteArray("open\n:/artwork/logo.svg") << false << QString();
    QTest::newRow("NUL in the path")
        << QByteArray("open\n/tmp/a\0/etc/passwd", 23) << false << QString();
    QTest::newRow("broken UTF-8") << QByteArray("open\n/tmp/\xff\xfe.dat") << false << QString();
    QTest::newRow("front with more") << QByteArray("front\n/tmp/a.dat") << false << QString();
    QTest::newRow("upper case") << QByteArray("FRONT") << false << QString();
    QTest::newRow("another verb") << QByteArray("save\n/tmp/a.dat") << false << QString();
    QTest::newRow("quit") << QByteArray("quit") << false << QString();
}

void InstanceHandoverTest::requests()
{
    QFETCH(QByteArray, payload);
    QFETCH(bool, accepted);
    QFETCH(QString, path);

    const std::optional<QString> parsed = handover::parseRequest(payload);
    QCOMPARE(parsed.has_value(), accepted);
    if (accepted) {
        QCOMPARE(*parsed, path);
        QCOMPARE(handover::request(path), payload);
    }
}

void InstanceHandoverTest::serverAnswersAndPassesTheRequestOn()
{
    RunningEditor editor;
    QVERIFY(editor.start());
    QCOMPARE(editor.server.socketPath(), editor.runtime.socketPath());
    QSignalSpy requested(&editor.server, &HandoverServer::requested);

    const QString path = QStringLiteral("/home/pupil/ひかり.dat");
    Peer peer(editor.server.socketPath());
    QVERIFY(peer.isConnected());
    peer.ask(path);
    QCOMPARE(peer.answers(1), QStringList{handover::kReceived});
    QTRY_COMPARE_WITH_TIMEOUT(requested.size(), 1, kPatienceMs);
    QCOMPARE(requested[0][1].toString(), path);
    const quint64 id = requested[0][0].value<quint64>();

    editor.server.answer(id, handover::kOpened);
    QCOMPARE(peer.answers(2), (QStringList{handover::kReceived, handover::kOpened}));
    QVERIFY(peer.isLetGo());
    // Answering again, or after the peer has gone, is harmless.
    editor.server.answer(id, handover::kOpened);

    // Each connection is its own request.
    Peer next(editor.server.socketPath());
    QVERIFY(next.isConnected());
    next.ask(QString());
    QCOMPARE(next.answers(1), QStringList{handover::kReceived});
    QTRY_COMPARE_WITH_TIMEOUT(requested.size(), 2, kPatienceMs);
    QCOMPARE(requested[1][1].toString(), QString());
    QVERIFY(requested[1][0].value<quint64>() != id);
}

void InstanceHandoverTest::socketIsClosedToOthers_data()
{
    QTest::addColumn<int>("umask");

    QTest::newRow("the usual umask") << 022;
    // A desktop that starts programs with no umask at all: the socket is closed all the same.
    QTest::newRow("no umask") << 0;
}

// The socket and its folder are this user's alone.
void InstanceHandoverTest::socketIsClosedToOthers()
{
    QFETCH(int, umask);

    PrivateRuntime runtime;
    QVERIFY(runtime.isValid());
    InstanceLock lock;
    QVERIFY(lock.tryAcquire());
    auto server = std::make_unique<HandoverServer>();
    const mode_t saved = ::umask(mode_t(umask));
    const bool listening = server->listen(lock);
    ::umask(saved);
    QVERIFY(listening);
    // Beside the lock, not anywhere else.
    QCOMPARE(server->socketPath(), runtime.socketPath());
    QCOMPARE(QFileInfo(server->socketPath()).path(), QFileInfo(lock.path()).path());

    struct stat folder
    {};
    QCOMPARE(::lstat(QFile::encodeName(runtime.path()).constData(), &folder), 0);
    QVERIFY(S_ISDIR(folder.st_mode));
    QCOMPARE(folder.st_uid, ::getuid());
    QCOMPARE(folder.st_mode & 0777, mode_t(0700));

    struct stat socket
    {};
    QCOMPARE(::lstat(QFile::encodeName(runtime.socketPath()).constData(), &socket), 0);
    QVERIFY(S_ISSOCK(socket.st_mode));
    QCOMPARE(socket.st_uid, ::getuid());
    QCOMPARE(socket.st_mode & 077, mode_t(0));

    // An editor that ends takes its socket away.
    server.reset();
    QVERIFY(!QFile::exists(runtime.socketPath()));
}

void InstanceHandoverTest::serverRefuses_data()
{
    QTest::addColumn<QByteArray>("bytes");

    const QByteArray tooLong(handover::kMessageLimitBytes + 1, '/');
    QTest::newRow("one byte too long") << lengthOf(quint32(tooLong.size())) + tooLong;
    QTest::newRow("a huge length") << lengthOf(0x7FFFFFFFu) + QByteArray(64 * 1024, 'x');
    QTest::newRow("empty frame") << lengthOf(0);
    QTest::newRow("not a request") << handover::frame("rm -rf /");
    QTest::newRow("relative path") << handover::frame("open\nlight.dat");
    QTest::newRow("NUL in the path") << handover::frame(QByteArray("open\n/tmp/a\0b", 13));
}

// Anything but a well-formed request is answered "refused" and goes no further.
void InstanceHandoverTest::serverRefuses()
{
    QFETCH(QByteArray, bytes);

    RunningEditor editor;
    QVERIFY(editor.start());
    QSignalSpy requested(&editor.server, &HandoverServer::requested);

    Peer peer(editor.server.socketPath());
    QVERIFY(peer.isConnected());
    peer.send(bytes);
    QCOMPARE(peer.answers(1), QStringList{handover::kRefused});
    QVERIFY(peer.isLetGo());
    QTest::qWait(50);
    QCOMPARE(requested.size(), 0);

    // The server goes on serving others.
    Peer next(editor.server.socketPath());
    QVERIFY(next.isConnected());
    next.ask(QString());
    QCOMPARE(next.answers(1), QStringList{handover::kReceived});
}

// A peer that sends a flood after its request: the running editor takes in no more than one
// frame of it, however long the peer goes on, and the rest stays with the peer, whose socket
// takes far less than the flood.
void InstanceHandoverTest::whatFollowsARequestIsNotKept()
{
    RunningEditor editor;
    QVERIFY(editor.start());
    QSignalSpy requested(&editor.server, &HandoverServer::requested);

    Peer peer(editor.server.socketPath());
    QVERIFY(peer.isConnected());
    peer.ask(QStringLiteral("/home/pupil/light.dat"));
    const QByteArray flood(1024 * 1024, 'x');
    qsizetype flooded = 0;
    // Each round gives the editor time to take in whatever it is willing to.
    for (int round = 0; round < 50 && flooded < flood.size(); ++round) {
        const qsizetype sent = peer.sendWhatFits(QByteArrayView(flood).sliced(flooded));
        QVERIFY(sent >= 0);
        flooded += sent;
        QTest::qWait(10);
    }
    QVERIFY2(flooded < flood.size(), qPrintable(QString::number(flooded)));

    // The request itself is carried out all the same.
    QCOMPARE(peer.answers(1), QStringList{handover::kReceived});
    QTRY_COMPARE_WITH_TIMEOUT(requested.size(), 1, kPatienceMs);
    editor.server.answer(requested[0][0].value<quint64>(), handover::kOpened);
    QCOMPARE(peer.answers(2), (QStringList{handover::kReceived, handover::kOpened}));
    QVERIFY(peer.isLetGo());
}

void InstanceHandoverTest::peerGoesAwayMidway_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("asked");

    const QByteArray request = handover::frame(handover::request(QStringLiteral("/tmp/a.dat")));
    QTest::newRow("before its length is whole") << request.left(2) << false;
    QTest::newRow("half way through its request") << request.left(10) << false;
    // The answer "received" goes to a peer that is no more: no SIGPIPE ends the editor.
    QTest::newRow("right after its request") << request << true;
}

// A second editor that goes away in the middle (killed, or its pupil gave up) leaves the
// running one serving others; a whole request it sent is still carried out.
void InstanceHandoverTest::peerGoesAwayMidway()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, asked);

    RunningEditor editor;
    editor.server.setRequestPatience(std::chrono::milliseconds(kPatienceMs));
    QVERIFY(editor.start());
    QSignalSpy requested(&editor.server, &HandoverServer::requested);

    Peer gone(editor.server.socketPath());
    QVERIFY(gone.isConnected());
    QVERIFY(gone.send(bytes));
    gone.leave();

    Peer next(editor.server.socketPath());
    QVERIFY(next.isConnected());
    next.ask(QString());
    QCOMPARE(next.answers(1), QStringList{handover::kReceived});
    QTRY_COMPARE_WITH_TIMEOUT(requested.size(), asked ? 2 : 1, kPatienceMs);
    QCOMPARE(requested.last()[1].toString(), QString());
    if (asked) {
        QCOMPARE(requested.first()[1].toString(), QStringLiteral("/tmp/a.dat"));
        // Its answer finds nobody, which is harmless.
        editor.server.answer(requested.first()[0].value<quint64>(), handover::kOpened);
    }
    editor.server.answer(requested.last()[0].value<quint64>(), handover::kFront);
    QCOMPARE(next.answers(2), (QStringList{handover::kReceived, handover::kFront}));
}

// A peer that connects and says nothing, or stops half way, does not keep a connection.
void InstanceHandoverTest::silentPeerIsLetGo()
{
    RunningEditor editor;
    editor.server.setRequestPatience(100ms);
    QVERIFY(editor.start());

    Peer silent(editor.server.socketPath());
    QVERIFY(silent.isConnected());
    Peer halfWay(editor.server.socketPath());
    QVERIFY(halfWay.isConnected());
    halfWay.send(handover::frame("front").left(6));

    QVERIFY(silent.isLetGo());
    QVERIFY(halfWay.isLetGo());
    QCOMPARE(silent.answersSoFar(), QStringList());
    QCOMPARE(halfWay.answersSoFar(), QStringList());
}

// Connections are few at once; a newcomer takes the place of the peer that has said nothing
// for longest, so that silent peers never keep a second editor out.
void InstanceHandoverTest::tooManyPeersAtOnce()
{
    RunningEditor editor;
    editor.server.setRequestPatience(std::chrono::milliseconds(kPatienceMs));
    QVERIFY(editor.start());

    std::vector<std::unique_ptr<Peer>> silent;
    for (int i = 0; i < HandoverServer::kConnectionLimit; ++i) {
        silent.push_back(std::make_unique<Peer>(editor.server.socketPath()));
        QVERIFY(silent.back()->isConnected());
        QTest::qWait(20);
    }
    InstanceLock second;
    QVERIFY(!second.tryAcquire());
    const HandoverAnswers answers = handOverFromAnotherThread(second, QString(), 3s, false);
    QCOMPARE(answers.words, QStringList{handover::kReceived});

    QVERIFY(silent.front()->isLetGo());
    for (std::size_t i = 1; i < silent.size(); ++i)
        QVERIFY(silent[i]->isStillHeld());
}

// Every connection waits for the window's answer to its request: no place can be taken, the
// second editor is let go without a word, and it tries again until a place is free.
void InstanceHandoverTest::secondEditorTriesAgainWhileTheServerIsFull()
{
    RunningEditor editor;
    QVERIFY(editor.start());
    QList<quint64> ids;
    connect(&editor.server, &HandoverServer::requested, this, [&](quint64 id, const QString &) {
        ids << id;
    });
    std::vector<std::unique_ptr<Peer>> waiting;
    for (int i = 0; i < HandoverServer::kConnectionLimit; ++i) {
        waiting.push_back(std::make_unique<Peer>(editor.server.socketPath()));
        QVERIFY(waiting.back()->isConnected());
        waiting.back()->ask(QStringLiteral("/home/pupil/%1.dat").arg(i));
        QCOMPARE(waiting.back()->answers(1), QStringList{handover::kReceived});
    }
    QTRY_COMPARE_WITH_TIMEOUT(ids.size(), HandoverServer::kConnectionLimit, kPatienceMs);

    // A little later the window answers the first, and its place is free.
    QTimer::singleShot(300, this, [&] { editor.server.answer(ids.first(), handover::kOpened); });
    InstanceLock second;
    QVERIFY(!second.tryAcquire());
    const HandoverAnswers answers = handOverFromAnotherThread(second, QString(), 10s, false);
    QCOMPARE(answers.words, QStringList{handover::kReceived});
    QCOMPARE(waiting.front()->answers(2), (QStringList{handover::kReceived, handover::kOpened}));
}

void InstanceHandoverTest::socketInALongRuntimeFolder_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("leftBehind"); // a crashed editor's socket folder is still there

    // The usual socket's address just fits, and just does not.
    QTest::newRow("94 characters") << 94 << false;
    QTest::newRow("95 characters") << 95 << false;
    QTest::newRow("133 characters") << 133 << false;
    QTest::newRow("133 characters, a crashed editor's socket left") << 133 << true;
    QTest::newRow("250 characters") << 250 << false;
}

// A socket's address has room for 107 bytes of its path. In a deeper runtime folder the socket
// goes into a short folder of this user's own, named beside the lock; the hand-over works all
// the same, and an editor that ends takes that folder away.
void InstanceHandoverTest::socketInALongRuntimeFolder()
{
    QFETCH(int, length);
    QFETCH(bool, leftBehind);

    LongRuntime runtime(length);
    QVERIFY(runtime.isValid());
    QCOMPARE(runtime.path().size(), length);
    QString crashed;
    if (leftBehind) {
        QByteArray name = QFile::encodeName(QDir::tempPath() + QStringLiteral("/lumora-XXXXXX"));
        QVERIFY(::mkdtemp(name.data()));
        crashed = QFile::decodeName(name);
        QVERIFY(leaveDeadSocket(crashed + QStringLiteral("/Oruvo.socket")));
        writeFile(runtime.path() + QStringLiteral("/Oruvo.socket-folder"), name);
    }

    InstanceLock first;
    QVERIFY(first.tryAcquire());
    auto server = std::make_unique<HandoverServer>();
    QString error;
    QVERIFY2(server->listen(first, &error), qPrintable(error));
    const QString socket = server->socketPath();
    QVERIFY2(QFile::encodeName(socket).size() < 108, qPrintable(socket));
    QCOMPARE(QFileInfo(socket).fileName(), QStringLiteral("Oruvo.socket"));
    const QString folder = QFileInfo(socket).path();
    struct stat info
    {};
    QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &info), 0);
    QVERIFY(S_ISDIR(info.st_mode));
    QCOMPARE(info.st_uid, ::geteuid());
    QCOMPARE(info.st_mode & 0777, mode_t(0700));
    QCOMPARE(::lstat(QFile::encodeName(socket).constData(), &info), 0);
    QVERIFY(S_ISSOCK(info.st_mode));
    QCOMPARE(info.st_mode & 077, mode_t(0));
    if (leftBehind)
        QVERIFY(!QFileInfo::exists(crashed));
    QStringList paths;
    connect(server.get(), &HandoverServer::requested, this, [&](quint64 id, const QString &path) {
        paths << path;
        server->answer(id, handover::kOpened);
    });

    InstanceLock second;
    QVERIFY(!second.tryAcquire());
    const QString path = QStringLiteral("/home/pupil/light.dat");
    const HandoverAnswers answers = handOverFromAnotherThread(second, path, 10s, true);
    QCOMPARE(answers.words, (QStringList{handover::kReceived, handover::kOpened}));
    QCOMPARE(paths, QStringList{path});

    server.reset();
    QVERIFY(!QFileInfo::exists(socket));
    if (folder != runtime.path())
        QVERIFY(!QFileInfo::exists(folder));
}

void InstanceHandoverTest::secondEditorSaysWhyItGaveUp_data()
{
    QTest::addColumn<bool>("verbose");

    QTest::newRow("started by a file manager") << false;
    // A script that asked for the answers reads them, and nobody clicks a box away.
    QTest::newRow("--verbose") << true;
}

// A running editor that never answers: the second start ends without becoming an editor, and
// says so in a box the pupil sees, not only on an error output nobody reads.
void InstanceHandoverTest::secondEditorSaysWhyItGaveUp()
{
    QFETCH(bool, verbose);

    PrivateRuntime runtime;
    QVERIFY(runtime.isValid());
    InstanceLock first;
    QVERIFY(first.tryAcquire());
    // Listening, and never taking a connection.
    LocalListener deaf;
    QVERIFY(deaf.listen(runtime.socketPath()));

    QStringList boxes;
    QTimer watcher;
    connect(&watcher, &QTimer::timeout, this, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            boxes << box->windowTitle() + u'|' + box->text();
            box->accept();
        }
    });
    watcher.start(20);
    InstanceLock second;
    QVERIFY(!second.tryAcquire());
    const std::optional<int> exitCode = handOverToRunningEditor(second,
                                                                QStringLiteral("/tmp/light.dat"),
                                                                verbose);
    QCOMPARE(exitCode, std::optional<int>(1));
    QVERIFY(!second.isHeld());
    if (verbose) {
        QCOMPARE(boxes, QStringList());
    } else {
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes[0].contains(QStringLiteral("返事がない")), qPrintable(boxes[0]));
        QVERIFY2(boxes[0].contains(QStringLiteral("先生へ")), qPrintable(boxes[0]));
    }
}

void InstanceHandoverTest::socketLeftBehindIsCleared_data()
{
    QTest::addColumn<QString>("what");

    QTest::newRow("a dead editor's socket") << QStringLiteral("socket");
    QTest::newRow("a plain file") << QStringLiteral("file");
}

// An editor that was killed leaves its socket behind; the next one clears it and listens.
void InstanceHandoverTest::socketLeftBehindIsCleared()
{
    QFETCH(QString, what);

    RunningEditor editor;
    QVERIFY(editor.runtime.isValid());
    if (what == u"socket")
        QVERIFY(leaveDeadSocket(editor.runtime.socketPath()));
    else
        writeFile(editor.runtime.socketPath(), "left over");
    QVERIFY(QFile::exists(editor.runtime.socketPath()));

    QVERIFY(editor.start());
    Peer peer(editor.server.socketPath());
    QVERIFY(peer.isConnected());
    peer.ask(QString());
    QCOMPARE(peer.answers(1), QStringList{handover::kReceived});
}

// A socket somebody still listens on is never taken away, even by the lock's holder: that
// editor listens in a short folder of its own instead, where a second editor finds it, and
// leaves the other socket as it was when it ends.
void InstanceHandoverTest::liveSocketIsNeverTakenAway()
{
    PrivateRuntime runtime;
    QVERIFY(runtime.isValid());
    LocalListener other;
    QVERIFY(other.listen(runtime.socketPath()));
    InstanceLock lock;
    QVERIFY(lock.tryAcquire());

    auto server = std::make_unique<HandoverServer>();
    QString error;
    QVERIFY2(server->listen(lock, &error), qPrintable(error));
    QVERIFY(server->socketPath() != runtime.socketPath());
    QCOMPARE(runningEditorSocketPath(lock.folder()), server->socketPath());
    InstanceLock second;
    QVERIFY(!second.tryAcquire());
    const HandoverAnswers answers = handOverFromAnotherThread(second, QString(), 10s, false);
    QCOMPARE(answers.words, QStringList{handover::kReceived});

    server.reset();
    LocalStream knock;
    QCOMPARE(knock.connectTo(runtime.socketPath(), QDeadlineTimer(kPatienceMs)),
             LocalStream::Connect::Connected);
    QVERIFY(other.accept().isOpen());
}

// A listener whose socket file was taken away and made anew by another leaves that one alone
// when it closes.
void InstanceHandoverTest::closingLeavesALaterSocketAlone()
{
    PrivateRuntime runtime;
    QVERIFY(runtime.isValid());
    const QString path = runtime.socketPath();
    LocalListener earlier;
    QVERIFY(earlier.listen(path));
    QVERIFY(QFile::remove(path));
    LocalListener later;
    QVERIFY(later.listen(path));

    earlier.close();
    LocalStream knock;
    QCOMPARE(knock.connectTo(path, QDeadlineTimer(kPatienceMs)), LocalStream::Connect::Connected);
    QVERIFY(later.accept().isOpen());
    later.close();
    QVERIFY(!QFileInfo::exists(path));
}

void InstanceHandoverTest::pathLongerThanAnAddress_data()
{
    QTest::addColumn<int>("length");

    QTest::newRow("the longest that fits") << int(local_socket::kPathLimitBytes);
    QTest::newRow("one byte too long") << int(local_socket::kPathLimitBytes) + 1;
    QTest::newRow("far too long") << 200;
}

// A socket's address has room for 107 bytes of path. A longer one is refused by name, on both
// ends, never cut short into another file's name.
void InstanceHandoverTest::pathLongerThanAnAddress()
{
    QFETCH(int, length);

    QTemporaryDir dir(QStringLiteral("/tmp/lp-XXXXXX"));
    QVERIFY(dir.isValid());
    const QString path = dir.path() + u'/' + QString(length - int(dir.path().size()) - 1, u's');
    QCOMPARE(QFile::encodeName(path).size(), length);
    const bool fits = length <= local_socket::kPathLimitBytes;
    QCOMPARE(local_socket::fitsAddress(path), fits);

    LocalListener listener;
    QString error;
    QCOMPARE(listener.listen(path, &error), fits);
    LocalStream peer;
    QString peerError;
    QCOMPARE(peer.connectTo(path, QDeadlineTimer(kPatienceMs), &peerError),
             fits ? LocalStream::Connect::Connected : LocalStream::Connect::Failed);
    if (fits) {
        QVERIFY(QFileInfo::exists(path));
        QVERIFY(listener.accept().isOpen());
    } else {
        for (const QString &message : {error, peerError}) {
            QVERIFY2(message.contains(QString::number(local_socket::kPathLimitBytes)),
                     qPrintable(message));
        }
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
                 QStringList());
    }
}

// A second editor never takes the running one's socket away, whatever happens to its lock.
void InstanceHandoverTest::onlyTheLockHolderListens()
{
    RunningEditor editor;
    QVERIFY(editor.start());

    InstanceLock second;
    QVERIFY(!second.tryAcquire());
    HandoverServer intruder;
    QString error;
    QVERIFY(!intruder.listen(second, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!intruder.isListening());

    Peer peer(editor.server.socketPath());
    QVERIFY(peer.isConnected());
    peer.ask(QString());
    QCOMPARE(peer.answers(1), QStringList{handover::kReceived});
}

void InstanceHandoverTest::secondEditorReadsTheAnswers_data()
{
    QTest::addColumn<bool>("untilOutcome");
    QTest::addColumn<QStringList>("words");

    QTest::newRow("until acknowledged") << false << QStringList{handover::kReceived};
    QTest::newRow("until the outcome")
        << true << QStringList{handover::kReceived, handover::kOpened};
}

void InstanceHandoverTest::secondEditorReadsTheAnswers()
{
    QFETCH(bool, untilOutcome);
    QFETCH(QStringList, words);

    RunningEditor editor;
    QVERIFY(editor.start());
    QStringList paths;
    connect(&editor.server, &HandoverServer::requested, this, [&](quint64 id, const QString &path) {
        paths << path;
        editor.server.answer(id, handover::kOpened);
    });

    InstanceLock second;
    QVERIFY(!second.tryAcquire());
    const QString path = QStringLiteral("/home/pupil/light.dat");
    const HandoverAnswers answers = handOverFromAnotherThread(second, path, 10s, untilOutcome);
    QCOMPARE(answers.words, words);
    QVERIFY(answers.acknowledged());
    QVERIFY(!answers.lockTaken);
    QTRY_COMPARE_WITH_TIMEOUT(paths, QStringList{path}, kPatienceMs);
}

// The running editor is busy for half the second editor's patience before it says "received",
// and the pupil takes three quarters of it more to answer: the outcome comes after the first
// patience has run out, within the one that "received" began, and is heard.
void InstanceHandoverTest::secondEditorWaitsAgainOnceReceived()
{
    constexpr std::chrono::milliseconds patience = 2s;
    RunningEditor editor;
    QVERIFY(editor.start());
    connect(&editor.server, &HandoverServer::requested, this, [&](quint64 id, const QString &) {
        QTimer::singleShot(patience * 3 / 4, this, [&editor, id] {
            editor.server.answer(id, handover::kOpened);
        });
    });

    InstanceLock second;
    QVERIFY(!second.tryAcquire());
    HandoverAnswers answers;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        answers = handOver(second, QStringLiteral("/home/pupil/light.dat"), patience, true);
    }));
    thread->start();
    // Busy: the request waits in the socket, unread.
    QThread::msleep(static_cast<unsigned long>((patience / 2).count()));
    const QDeadlineTimer limit(kPatienceMs);
    while (!thread->isFinished() && !limit.hasExpired())
        QTest::qWait(5);
    thread->wait();
    QCOMPARE(answers.words, (QStringList{handover::kReceived, handover::kOpened}));
}

// An editor that holds the lock but never answers (stopped, or stuck) keeps the second one out
// all the same; the second gives up after its patience.
void InstanceHandoverTest::secondEditorGivesUpOnAHungEditor()
{
    PrivateRuntime runtime;
    QVERIFY(runtime.isValid());
    InstanceLock first;
    QVERIFY(first.tryAcquire());
    // Listening, and never taking a connection.
    LocalListener deaf;
    QVERIFY(deaf.listen(runtime.socketPath()));

    InstanceLock second;
    QVERIFY(!second.tryAcquire());
    const HandoverAnswers answers = handOverFromAnotherThread(second, QString(), 300ms, true);
    QCOMPARE(answers.words, QStringList());
    QVERIFY(!answers.acknowledged());
    QVERIFY(!answers.lockTaken);
    QVERIFY(!second.isHeld());
}

void InstanceHandoverTest::secondEditorWithNobodyListening_data()
{
    QTest::addColumn<bool>("lockHeld");

    QTest::newRow("the lock still held") << true;
    QTest::newRow("the running editor has ended") << false;
}

// Nobody listens: the running editor is still coming up (it holds the lock), or it ended since
// it kept the second one out (the lock is free), and then the second one is the editor.
void InstanceHandoverTest::secondEditorWithNobodyListening()
{
    QFETCH(bool, lockHeld);

    PrivateRuntime runtime;
    QVERIFY(runtime.isValid());
    auto first = std::make_unique<InstanceLock>();
    QVERIFY(first->tryAcquire());
    InstanceLock second;
    QVERIFY(!second.tryAcquire());
    if (!lockHeld)
        first.reset();

    const HandoverAnswers answers = handOverFromAnotherThread(second, QString(), 300ms, false);
    QCOMPARE(answers.words, QStringList());
    QCOMPARE(answers.lockTaken, !lockHeld);
    QCOMPARE(second.isHeld(), !lockHeld);
}

void InstanceHandoverTest::handedOverFileAsksAboutUnsavedWork_data()
{
    QTest::addColumn<bool>("changed");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("savePath"); // "" cancels the dialog; "bad" cannot be written
    QTest::addColumn<bool>("readable");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<int>("questions");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<bool>("stillChanged");
    QTest::addColumn<QString>("error");

    const int yes = int(UserDialogs::Answer::Yes);
    const int no = int(UserDialogs::Answer::No);
    const int cancel = int(UserDialogs::Answer::Cancel);
    const QString none;
    const QString openError = QStringLiteral("ファイルを開けません");
    const QString saveError = QStringLiteral("保存できません");

    QTest::newRow("unchanged") << false << cancel << "" << true << true << 0 << false << false
                               << none;
    QTest::newRow("unchanged, file unreadable")
        << false << cancel << "" << false << false << 0 << false << false << openError;
    QTest::newRow("changed, cancel")
        << true << cancel << "" << true << false << 1 << false << true << none;
    QTest::newRow("changed, no") << true << no << "" << true << true << 1 << false << false << none;
    // The pupil's work stays on screen and still counts as unsaved: closing asks again.
    QTest::newRow("changed, no, file unreadable")
        << true << no << "" << false << false << 1 << false << true << openError;
    QTest::newRow("changed, yes, saved")
        << true << yes << "kept.dat" << true << true << 1 << true << false << none;
    QTest::newRow("changed, yes, dialog cancelled")
        << true << yes << "" << true << false << 1 << false << true << none;
    QTest::newRow("changed, yes, save fails")
        << true << yes << "bad" << true << false << 1 << false << true << saveError;
    QTest::newRow("changed, yes, saved, file unreadable")
        << true << yes << "kept.dat" << false << false << 1 << true << false << openError;
}

void InstanceHandoverTest::handedOverFileAsksAboutUnsavedWork()
{
    QFETCH(bool, changed);
    QFETCH(int, answer);
    QFETCH(QString, savePath);
    QFETCH(bool, readable);
    QFETCH(bool, opened);
    QFETCH(int, questions);
    QFETCH(bool, saved);
    QFETCH(bool, stillChanged);
    QFETCH(QString, error);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(readable ? QStringLiteral("handed.dat")
                                               : QStringLiteral("missing.dat"));
    if (readable)
        writeFile(file, imageBytes(programInTheFile()));
    const QString keptPath = dir.filePath(QStringLiteral("kept.dat"));

    frmMain window;
    auto owned = std::make_unique<ScriptedDialogs>();
    ScriptedDialogs &dialogs = *owned;
    window.setDialogs(std::move(owned));
    dialogs.answer = static_cast<UserDialogs::Answer>(answer);
    if (savePath == u"bad")
        dialogs.savePath = dir.filePath(QStringLiteral("missing-folder/kept.dat"));
    else if (!savePath.isEmpty())
        dialogs.savePath = keptPath;
    window.program() = programOnScreen();
    window.program().changed = changed;
    window.refreshFromModel();

    QCOMPARE(openHandedOverFile(window, file), opened);

    QCOMPARE(dialogs.questions, questions);
    QVERIFY(window.program().sameProgram(opened ? programInTheFile() : programOnScreen()));
    QCOMPARE(window.program().changed, stillChanged);
    QCOMPARE(QFile::exists(keptPath), saved);
    if (saved)
        QCOMPARE(readAll(keptPath), imageBytes(programOnScreen()));
    if (error.isEmpty()) {
        QCOMPARE(dialogs.errors, QStringList());
    } else {
        QCOMPARE(dialogs.errors.size(), 1);
        QCOMPARE(dialogs.errorTitles[0], error);
    }
}

void InstanceHandoverTest::windowCarriesOutRequests_data()
{
    QTest::addColumn<QString>("file"); // "" asks only to come to the front
    QTest::addColumn<bool>("changed");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<bool>("showsTheFile");

    QTest::newRow("come to the front") << "" << true << handover::kFront << false;
    QTest::newRow("open") << "handed.dat" << false << handover::kOpened << true;
    QTest::newRow("open over unsaved work, pupil cancels")
        << "handed.dat" << true << handover::kNotOpened << false;
    QTest::newRow("open a file that is not there")
        << "missing.dat" << false << handover::kNotOpened << false;
}

// The whole way, over the socket: the answers say what the window did.
void InstanceHandoverTest::windowCarriesOutRequests()
{
    QFETCH(QString, file);
    QFETCH(bool, changed);
    QFETCH(QString, outcome);
    QFETCH(bool, showsTheFile);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeFile(dir.filePath(QStringLiteral("handed.dat")), imageBytes(programInTheFile()));
    RunningEditor editor;
    QVERIFY(editor.start());
    frmMain window;
    auto owned = std::make_unique<ScriptedDialogs>();
    ScriptedDialogs &dialogs = *owned;
    window.setDialogs(std::move(owned));
    dialogs.answer = UserDialogs::Answer::Cancel;
    window.program() = programOnScreen();
    window.program().changed = changed;
    window.refreshFromModel();
    window.show();
    HandoverReceiver receiver(window, editor.server);

    Peer peer(editor.server.socketPath());
    QVERIFY(peer.isConnected());
    peer.ask(file.isEmpty() ? QString() : dir.filePath(file));
    QCOMPARE(peer.answers(2), (QStringList{handover::kReceived, outcome}));
    QVERIFY(peer.isLetGo());
    QVERIFY(window.program().sameProgram(showsTheFile ? programInTheFile() : programOnScreen()));
    QCOMPARE(window.program().changed, changed && !showsTheFile);
    QCOMPARE(dialogs.questions, changed && !file.isEmpty() ? 1 : 0);
    QVERIFY(!receiver.hasWaitingFile());
}

void InstanceHandoverTest::windowComesToTheFront()
{
    RunningEditor editor;
    QVERIFY(editor.start());
    frmMain window;
    window.setDialogs(std::make_unique<ScriptedDialogs>());
    window.showMinimized();
    QVERIFY(window.isMinimized());
    HandoverReceiver receiver(window, editor.server);

    Peer peer(editor.server.socketPath());
    QVERIFY(peer.isConnected());
    peer.ask(QString());
    QCOMPARE(peer.answers(2), (QStringList{handover::kReceived, handover::kFront}));
    QVERIFY(!window.isMinimized());
    QVERIFY(window.isVisible());
}

// A dialog open in the running editor (Save As, the transfer, a question) keeps its program
// from being replaced under it: the file waits, the newest one wins, and it is opened once the
// dialog has closed. Coming to the front does not wait.
void InstanceHandoverTest::fileWaitsWhileADialogIsOpen()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString older = dir.filePath(QStringLiteral("older.dat"));
    const QString newer = dir.filePath(QStringLiteral("newer.dat"));
    writeFile(older, imageBytes(programOnScreen()));
    writeFile(newer, imageBytes(programInTheFile()));

    RunningEditor editor;
    QVERIFY(editor.start());
    frmMain window;
    window.setDialogs(std::make_unique<ScriptedDialogs>());
    window.show();
    HandoverReceiver receiver(window, editor.server);
    auto *dialog = new QDialog(&window);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeModalWidget() == dialog, kPatienceMs);

    Peer first(editor.server.socketPath());
    QVERIFY(first.isConnected());
    first.ask(older);
    QCOMPARE(first.answers(1), QStringList{handover::kReceived});
    QTRY_VERIFY_WITH_TIMEOUT(receiver.hasWaitingFile(), kPatienceMs);
    // Several retries go by; the dialog is still open, so nothing is opened.
    QTest::qWait(int(HandoverReceiver::kBusyRetry.count()) * 3);
    QCOMPARE(first.answersSoFar(), QStringList{handover::kReceived});
    QVERIFY(window.program().sameProgram(LightProgram()));

    Peer front(editor.server.socketPath());
    QVERIFY(front.isConnected());
    front.ask(QString());
    QCOMPARE(front.answers(2), (QStringList{handover::kReceived, handover::kFront}));

    Peer second(editor.server.socketPath());
    QVERIFY(second.isConnected());
    second.ask(newer);
    QCOMPARE(first.answers(2), (QStringList{handover::kReceived, handover::kNotOpened}));
    QCOMPARE(second.answers(1), QStringList{handover::kReceived});
    QVERIFY(window.program().sameProgram(LightProgram()));

    dialog->close();
    QCOMPARE(second.answers(2), (QStringList{handover::kReceived, handover::kOpened}));
    QVERIFY(window.program().sameProgram(programInTheFile()));
    QVERIFY(!receiver.hasWaitingFile());
}

void InstanceHandoverTest::fileWaitsForAGestureToEnd_data()
{
    QTest::addColumn<QString>("gesture");

    QTest::newRow("a time arrow held") << QStringLiteral("arrow");
    QTest::newRow("the light slider's thumb held") << QStringLiteral("slider");
}

// A file handed over while the pupil holds a control down waits until it is let go: the
// gesture ends on the program it began on, is kept as unsaved work, and only then does the
// question about it come, never in the middle of the gesture.
void InstanceHandoverTest::fileWaitsForAGestureToEnd()
{
    QFETCH(QString, gesture);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("handed.dat"));
    writeFile(file, imageBytes(programInTheFile()));

    RunningEditor editor;
    QVERIFY(editor.start());
    frmMain window;
    auto owned = std::make_unique<ScriptedDialogs>();
    ScriptedDialogs &dialogs = *owned;
    window.setDialogs(std::move(owned));
    // The pupil's answer: the gesture's work need not be kept.
    dialogs.answer = UserDialogs::Answer::No;
    window.program() = programOnScreen();
    window.refreshFromModel();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    HandoverReceiver receiver(window, editor.server);

    QWidget *held = nullptr;
    QPoint at;
    if (gesture == u"arrow") {
        held = window.UpDown1(0)->udVertical();
        at = QPoint(7, 3); // the up arrow
    } else {
        held = window.lightSlider();
        at = window.lightSlider()->thumbRect().center();
    }
    QTest::mousePress(held, Qt::LeftButton, {}, at);
    if (gesture == u"slider")
        QTest::mouseMove(held, at + QPoint(0, 15));
    QVERIFY(window.program().changed || gesture == u"slider");

    Peer peer(editor.server.socketPath());
    QVERIFY(peer.isConnected());
    peer.ask(file);
    QCOMPARE(peer.answers(1), QStringList{handover::kReceived});
    QTRY_VERIFY_WITH_TIMEOUT(receiver.hasWaitingFile(), kPatienceMs);
    QTest::qWait(int(HandoverReceiver::kBusyRetry.count()) * 3);
    QCOMPARE(peer.answersSoFar(), QStringList{handover::kReceived});
    QCOMPARE(dialogs.questions, 0);
    QVERIFY(!window.program().sameProgram(programInTheFile()));

    if (gesture == u"slider")
        QTest::mouseMove(held, at + QPoint(0, 30));
    QTest::mouseRelease(held, Qt::LeftButton, {}, gesture == u"slider" ? at + QPoint(0, 30) : at);
    QCOMPARE(peer.answers(2), (QStringList{handover::kReceived, handover::kOpened}));
    // The gesture changed the program it began on, so the pupil was asked about it once.
    QCOMPARE(dialogs.questions, 1);
    QVERIFY(window.program().sameProgram(programInTheFile()));
    QVERIFY(!window.program().changed);
    QVERIFY(!receiver.hasWaitingFile());
}

QTEST_MAIN(InstanceHandoverTest)
#include "instance_handover_test.moc"
