// Start-up: the window's first look, the device check with its two looks, and the single
// instance, in process and with the real editor program.

#include "device/virtual_port_registry.h"
#include "editor/light_link.h"
#include "editor/main_window.h"
#include "editor/recovery_file.h"
#include "editor/start_up.h"
#include "model/light_program.h"
#include "model/program_file.h"
#include "sim/pty_light.h"
#include "widgets/artwork.h"
#include "widgets/marker_panel.h"
#include "widgets/picture_slider.h"
#include "widgets/text_up_down.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <csignal>
#include <memory>
#include <vector>

#include "file_size_limit.h"
#include "private_config.h"
#include "private_runtime.h"
#include "scripted_dialogs.h"
#include "test_files.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace lumora;
using namespace std::chrono_literals;

namespace {

// The editor program may take a while to come up under the sanitizers; this only bounds a wait
// for something that must happen, it measures nothing.
constexpr int kProgramPatienceMs = 60000;

bool samePicture(const QPixmap &shown, const QPixmap &expected)
{
    if (shown.isNull() || expected.isNull())
        return shown.isNull() == expected.isNull();
    return shown.toImage().convertToFormat(QImage::Format_ARGB32)
           == expected.toImage().convertToFormat(QImage::Format_ARGB32);
}

using test::PrivateRuntime;

// A serial device that does not exist, with a name of this process's own: Qt locks a port by
// its name before it opens it.
QString missingPort()
{
    return QStringLiteral("/dev/lumora-start-up-no-such-port-%1")
        .arg(QCoreApplication::applicationPid());
}

void verifyConnectedLook(const frmMain &window)
{
    QVERIFY(window.devicePresent());
    QVERIFY(!window.noDeviceShown());
    QVERIFY(window.PicSendicon()->isVisibleTo(&window));
    QVERIFY(window.txtTrans()->isVisibleTo(&window));
    QVERIFY(!window.PicWarning()->isVisibleTo(&window));
    QVERIFY(!window.txtNodevice()->isVisibleTo(&window));
    for (const char *name : {"mnuTransfer", "mnuStart", "mnuStop"})
        QVERIFY2(window.action(QString::fromLatin1(name))->isEnabled(), name);
}

void verifyNoDeviceLook(const frmMain &window)
{
    QVERIFY(!window.devicePresent());
    QVERIFY(window.noDeviceShown());
    QVERIFY(!window.PicSendicon()->isVisibleTo(&window));
    QVERIFY(window.txtTrans()->isVisibleTo(&window));
    QVERIFY(window.PicWarning()->isVisibleTo(&window));
    QVERIFY(window.txtNodevice()->isVisibleTo(&window));
    QCOMPARE(window.txtNodevice()->text(), QStringLiteral("ライトをパソコンにつないでください。"));
    for (const char *name : {"mnuTransfer", "mnuStart", "mnuStop"})
        QVERIFY2(!window.action(QString::fromLatin1(name))->isEnabled(), name);
}

// The start-up device check as the editor runs it, waited for: true when the light answered.
bool checkAtStartUp(frmMain &window, const QString &port)
{
    LightLink link(window, createSystemSerialDeviceMap());
    QSignalSpy checked(&link, &LightLink::startUpChecked);
    link.checkAtStartUp(port);
    if (checked.isEmpty() && !checked.wait(10000))
        return false;
    return checked.first().first().toBool();
}

// The editor program, started as a pupil starts it, with `port` as its light (by default no
// device to look for).
class EditorProcess
{
public:
    explicit EditorProcess(const QString &runtime,
                           const QString &port = QStringLiteral("/dev/null-no-such"))
    {
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        // Settings and recovery copies of the test's own, never the user's real ones.
        m_environment.insert(QStringLiteral("XDG_DATA_HOME"), runtime + QStringLiteral("/data"));
        m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), runtime + QStringLiteral("/config"));
        m_process.setProgram(QStringLiteral(LUMORA_EDITOR_PATH));
        m_process.setArguments({QStringLiteral("--port"), port});
    }
    ~EditorProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(kProgramPatienceMs);
        }
    }

    QProcess &process() { return m_process; }
    QProcessEnvironment &environment() { return m_environment; }
    void addArguments(const QStringList &arguments)
    {
        m_process.setArguments(m_process.arguments() + arguments);
    }

    // Starts the editor through `wrapper`, a program that ends by running (exec) the command
    // line given after its own arguments, so that the process stays the editor's.
    void runThrough(const QStringList &wrapper)
    {
        m_process.setArguments(wrapper.mid(1) + QStringList{m_process.program()}
                               + m_process.arguments());
        m_process.setProgram(wrapper.first());
    }

    bool start()
    {
        m_process.setProcessEnvironment(m_environment);
        m_process.start();
        return m_process.waitForStarted(kProgramPatienceMs);
    }

    // Whether the editor got past its lock: it checks `light` at start-up, so the light hears
    // its probes. Gives up at once when the editor ends instead.
    bool reachesTheLight(const sim::PtyLight &light)
    {
        const QDeadlineTimer patience(kProgramPatienceMs);
        while (light.frames().empty() && m_process.state() != QProcess::NotRunning
               && !patience.hasExpired()) {
            QTest::qWait(20);
        }
        return !light.frames().empty();
    }

private:
    QProcessEnvironment m_environment;
    QProcess m_process;
};

// The process id a lock file names on its first line.
qint64 lockOwner(const QString &lockPath)
{
    QFile file(lockPath);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    bool ok = false;
    const qint64 pid = file.readLine().trimmed().toLongLong(&ok);
    return ok ? pid : -1;
}

using test::readAll;
using test::writeFile;

bool runAsRoot()
{
    return ::geteuid() == 0;
}

using test::FileSizeLimit;

// What the editor wrote to its error output, without Qt's own word on a session that has no
// usable runtime folder.
QByteArray ownErrorOutput(QProcess &process)
{
    QByteArray own;
    for (const QByteArray &line : process.readAllStandardError().split('\n')) {
        if (!line.isEmpty() && !line.startsWith("QStandardPaths: "))
            own += line + '\n';
    }
    return own;
}

// A program file a pupil could have saved.
QByteArray savedProgram()
{
    LightProgram program;
    (void) program.setColour(0, LedColour::Purple);
    (void) program.setColour(1, LedColour::Yellow);
    (void) program.setTime(1, 6);
    const FileImage image = buildFileImage(program);
    return QByteArray(reinterpret_cast<const char *>(image.data()),
                      static_cast<qsizetype>(image.size()));
}

// Starts the editor and waits until it holds the lock and listens for a second one.
bool startRunningEditor(EditorProcess &editor, const PrivateRuntime &runtime)
{
    if (!editor.start())
        return false;
    const QDeadlineTimer patience(kProgramPatienceMs);
    while ((lockOwner(runtime.lockPath()) != editor.process().processId()
            || !QFileInfo(runtime.socketPath()).exists())
           && editor.process().state() == QProcess::Running && !patience.hasExpired()) {
        QTest::qWait(20);
    }
    return lockOwner(runtime.lockPath()) == editor.process().processId()
           && QFileInfo(runtime.socketPath()).exists();
}

// Sets environment variables for as long as it lives, then puts back what was there.
class ScopedEnvironment
{
public:
    ScopedEnvironment() = default;
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;
    ~ScopedEnvironment()
    {
        for (auto saved = m_saved.rbegin(); saved != m_saved.rend(); ++saved) {
            if (saved->wasSet)
                qputenv(saved->name.constData(), saved->value);
            else
                qunsetenv(saved->name.constData());
        }
    }

    void set(const QByteArray &name, const QString &value)
    {
        m_saved.push_back(
            {name, qEnvironmentVariableIsSet(name.constData()), qgetenv(name.constData())});
        qputenv(name.constData(), QFile::encodeName(value));
    }

private:
    struct Saved
    {
        QByteArray name;
        bool wasSet;
        QByteArray value;
    };
    std::vector<Saved> m_saved;
};

// A session whose runtime folder cannot be used: the session's folder (when it names one) is
// open to everybody, and our name in the temporary folder was taken first by a folder everybody
// can write to, as another user would leave it. The data location is a folder of the test's own.
class UnusableRuntime
{
public:
    UnusableRuntime()
    {
        const QDir root(m_root.path());
        for (const char *name : {"session", "tmp", "data"})
            root.mkdir(QString::fromLatin1(name));
        ::chmod(QFile::encodeName(session()).constData(), 0777);
        QDir().mkdir(takenName());
        ::chmod(QFile::encodeName(takenName()).constData(), 0777);
    }

    bool isValid() const
    {
        struct stat info
        {};
        return m_root.isValid() && ::lstat(QFile::encodeName(takenName()).constData(), &info) == 0
               && (info.st_mode & 0777) == 0777;
    }
    QString session() const { return m_root.filePath(QStringLiteral("session")); }
    QString temporary() const { return m_root.filePath(QStringLiteral("tmp")); }
    QString takenName() const
    {
        return temporary() + QStringLiteral("/lumora-") + QString::number(::getuid());
    }
    QString data() const { return m_root.filePath(QStringLiteral("data")); }
    QList<std::pair<QByteArray, QString>> variables() const
    {
        return {{"TMPDIR", temporary()}, {"XDG_DATA_HOME", data()}};
    }
    // Nothing was put where others can reach it.
    bool openFoldersUntouched() const
    {
        return QDir(session()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
               && QDir(takenName()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

private:
    QTemporaryDir m_root;
};

// A `sleep` that lasts the test out: a live process that is no editor.
class Sleeper
{
public:
    // As another user when `otherUser` (root only).
    explicit Sleeper(bool otherUser)
    {
        QStringList command{QStringLiteral("sleep"), QStringLiteral("600")};
        if (otherUser) {
            command = QStringList{QStringLiteral("setpriv"),
                                  QStringLiteral("--reuid=65534"),
                                  QStringLiteral("--regid=65534"),
                                  QStringLiteral("--clear-groups")}
                      + command;
        }
        m_process.start(command.first(), command.mid(1));
        m_process.waitForStarted(kProgramPatienceMs);
        // setpriv runs sleep in its own place a moment after it has started.
        const QDeadlineTimer patience(kProgramPatienceMs);
        while (running() && program() != u"sleep" && !patience.hasExpired())
            QTest::qWait(10);
    }
    ~Sleeper()
    {
        m_process.kill();
        m_process.waitForFinished(kProgramPatienceMs);
    }
    Sleeper(const Sleeper &) = delete;
    Sleeper &operator=(const Sleeper &) = delete;

    qint64 pid() const { return m_process.processId(); }
    bool running() const { return m_process.state() == QProcess::Running; }
    QString program() const
    {
        return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid()))).fileName();
    }

private:
    QProcess m_process;
};

// Who the process number in a planted lock file belongs to.
enum class LockNumber {
    Nobody,            // no process has it
    ProgramOfOurs,     // a live program of this user that is no editor
    OtherUsersProgram, // a live program of another user
    ThisProcess,       // this very process, which does not hold the lock
};

// A lock file as the test plants it: {pid}, {host} and {self} stand for `pid`, this computer's
// name and the name of this program.
QByteArray plantedLock(QByteArray text, qint64 pid)
{
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    text.replace("{pid}", QByteArray::number(pid));
    text.replace("{host}", QSysInfo::machineHostName().toUtf8());
    text.replace("{self}", self.toUtf8());
    return text;
}

} // namespace

Q_DECLARE_METATYPE(LockNumber)

class StartUpTest : public QObject
{
    Q_OBJECT

private slots:
    void firstLook();
    void timeSelectorsAtStartUp();
    void hiddenMenuItems();
    void menus_data();
    void menus();
    void menuItems_data();
    void menuItems();
    void lightAnswers();
    void lightDoesNotAnswer_data();
    void lightDoesNotAnswer();
    void discoveredLightIsNamedWithAColon();
    void noAdapterFound();
    void windowShowsWhileTheLightIsAsked();
    void printingIsNotLoadedToStart();
    void seatOfTheLightIsShown_data();
    void seatOfTheLightIsShown();
    void instanceLockInProcess();
    void secondEditorEndsSilently();
    void lockOfAKilledEditorDoesNotBlock();
    void lockOfNoRunningEditorIsTakenOver_data();
    void lockOfNoRunningEditorIsTakenOver();
    void brokenLockDoesNotKeepTheEditorOut_data();
    void brokenLockDoesNotKeepTheEditorOut();
    void lockThatCannotBeMadeDoesNotKeepTheEditorOut_data();
    void lockThatCannotBeMadeDoesNotKeepTheEditorOut();
    void lockThatCannotBeWrittenDoesNotKeepTheEditorOut();
    void lockWithoutARuntimeFolder_data();
    void lockWithoutARuntimeFolder();
    void secondEditorEndsWithoutARuntimeFolder();
    void fileNamedAtStartUp_data();
    void fileNamedAtStartUp();
    void moreThanOneFileIsRefused();
    void secondEditorHandsItsFileOver_data();
    void secondEditorHandsItsFileOver();
    void hungEditorStillKeepsTheSecondOut();
    void socketOfAKilledEditorIsCleared();
    void recoveryCopyAtStartUp_data();
    void recoveryCopyAtStartUp();
};

void StartUpTest::firstLook()
{
    frmMain window;
    // A new program: the title says so, and that it has nothing unsaved.
    QCOMPARE(window.windowTitle(), QStringLiteral("新しいプログラム[*] — Lumora"));
    QVERIFY(!window.isWindowModified());
    QCOMPARE(window.centralWidget()->size(), frmMain::kClientSize);
    // A fixed border with a minimise button and no maximise button.
    QCOMPARE(window.minimumSize(), window.maximumSize());
    QVERIFY(window.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!window.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!window.program().changed);
    QVERIFY(window.program().sameProgram(LightProgram()));

    const std::array<const char *, kColourCount> names
        = {"白色", "赤色", "黄色", "緑色", "水色", "\u9751色", "紫色", "消灯"};
    for (int k = 0; k < kColourCount; ++k)
        QCOMPARE(window.picLed(k)->toolTip(), QString::fromUtf8(names[k]));

    const QPixmap blank = artworkPixmap(QStringLiteral("step_blank"), QSize(46, 46));
    for (int i = 0; i < kStepCount; ++i) {
        QVERIFY(samePicture(window.picAction(i)->pixmap(), blank));
        QVERIFY(!window.pnlCycle(i)->showsPicture());
    }

    // Neither sensor panel: the first row of the lower band.
    QVERIFY(!window.picB()->isVisibleTo(&window));
    QVERIFY(!window.picC()->isVisibleTo(&window));
    QVERIFY(!window.PicBbg()->isVisibleTo(&window));
    QVERIFY(!window.PicCbg()->isVisibleTo(&window));
    QVERIFY(!window.separatorLine()->isVisibleTo(&window));
    QVERIFY(window.PicBottomlogo()->isVisibleTo(&window));
    QCOMPARE(window.PicSend()->pos(), QPoint(3, 380));
    QCOMPARE(window.PicReport()->pos(), QPoint(325, 380));
    QVERIFY(!window.action(QStringLiteral("mnuEqb"))->isChecked());
    QVERIFY(!window.action(QStringLiteral("mnuEqC"))->isChecked());

    // Both switches off, with their off indicators selected; the sliders at 0.
    QVERIFY(!window.soundIndicatorOn());
    QVERIFY(!window.infraredIndicatorOn());
    const QPixmap selected = artworkPixmap(QStringLiteral("indicator_selected"));
    const QPixmap unselected = artworkPixmap(QStringLiteral("indicator_unselected"));
    for (const char *off : {"PicSoundopt2", "PicRayopt2"})
        QVERIFY(
            samePicture(window.findChild<QLabel *>(QString::fromLatin1(off))->pixmap(), selected));
    for (const char *on : {"PicSoundopt1", "PicRayopt1"})
        QVERIFY(
            samePicture(window.findChild<QLabel *>(QString::fromLatin1(on))->pixmap(), unselected));
    QCOMPARE(window.soundSlider()->value(), 0);
    QCOMPARE(window.lightSlider()->value(), 0);

    QScrollBar *scroll = window.HScroll1();
    QCOMPARE(scroll->minimum(), 0);
    QCOMPARE(scroll->maximum(), 886);
    QCOMPARE(scroll->singleStep(), 7);
    QCOMPARE(scroll->value(), 0);
}

void StartUpTest::timeSelectorsAtStartUp()
{
    frmMain window;
    QStringList entries{QString()};
    for (int k = 1; k <= 19; ++k)
        entries << QStringLiteral("%1.%2").arg(k / 2).arg(k % 2 ? 5 : 0);
    entries << QStringLiteral("固定");
    QCOMPARE(entries.size(), 21);

    for (int i = 0; i < kStepCount; ++i) {
        const TextUpDown *selector = window.UpDown1(i);
        QVERIFY2(!selector->isEnabled(), qPrintable(QString::number(i + 1)));
        QCOMPARE(selector->List1(), entries);
        QCOMPARE(selector->List1().constLast(), QStringLiteral("固定"));
        QCOMPARE(selector->text(), QString());
        QCOMPARE(selector->alignment(), int(TextUpDown::kAlignCentre));
    }
}

void StartUpTest::hiddenMenuItems()
{
    frmMain window;
    for (const char *name : {"mnuFileSetting", "mnuFileSep", "mnuProgA"}) {
        QAction *item = window.action(QString::fromLatin1(name));
        QVERIFY2(item, name);
        QVERIFY2(!item->isVisible(), name);
    }
    for (const char *name : {"mnuFileOpen",
                             "mnuFileOverwrite",
                             "mnuFileSave",
                             "mnuFileClose",
                             "mnuEditUndo",
                             "mnuEditRedo",
                             "mnuProgInit",
                             "mnuEqb",
                             "mnuEqC",
                             "mnuReport",
                             "mnuTransfer",
                             "mnuStart",
                             "mnuStop",
                             "mnuHelpDoctor",
                             "mnuHelpA"}) {
        QAction *item = window.action(QString::fromLatin1(name));
        QVERIFY2(item, name);
        QVERIFY2(item->isVisible(), name);
    }
    // The pop-up menus are not in the menu bar.
    for (QAction *top : window.menuBar()->actions()) {
        QVERIFY(top->menu() != window.stepMenu());
        QVERIFY(top->menu() != window.filterMenu());
    }
}

void StartUpTest::menus_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("items");

    QTest::newRow("file") << QStringLiteral("mnuFile") << QStringLiteral("ファイル(&F)")
                          << QStringList{"mnuFileOpen",
                                         "mnuFileOverwrite",
                                         "mnuFileSave",
                                         "mnuFileSep1",
                                         "mnuFileSetting",
                                         "mnuFileSep",
                                         "mnuFileClose"};
    QTest::newRow("edit") << QStringLiteral("mnuProg") << QStringLiteral("編集(&E)")
                          << QStringList{"mnuProgA",
                                         "mnuEditUndo",
                                         "mnuEditRedo",
                                         "mnuEditSep",
                                         "mnuProgInit"};
    QTest::newRow("display") << QStringLiteral("mnuEq") << QStringLiteral("表示(&D)")
                             << QStringList{"mnuEqb", "mnuEqC", "mnuEqSep", "mnuReport"};
    QTest::newRow("run") << QStringLiteral("mnuRun") << QStringLiteral("実行(&R)")
                         << QStringList{"mnuTransfer", "mnuRunSep", "mnuStart", "mnuStop"};
    QTest::newRow("help") << QStringLiteral("mnuHelp") << QStringLiteral("ヘルプ(&H)")
                          << QStringList{"mnuHelpDoctor", "mnuHelpSep", "mnuHelpA"};
    // The two pop-up menus, never in the menu bar.
    QTest::newRow("step pop-up") << QStringLiteral("LedAction") << QStringLiteral("Action")
                                 << QStringList{"mnuDelete", "", "mnuRowDelete", "mnuRowInsert"};
    QTest::newRow("filter pop-up") << QStringLiteral("mnuFilter") << QStringLiteral("Filter")
                                   << QStringList{"mnuFilterDelete"};
}

void StartUpTest::menus()
{
    QFETCH(QString, menu);
    QFETCH(QString, title);
    QFETCH(QStringList, items);

    frmMain window;
    QStringList order;
    for (QAction *top : window.menuBar()->actions())
        order << (top->menu() ? top->menu()->objectName() : QString());
    QCOMPARE(order, (QStringList{"mnuFile", "mnuProg", "mnuEq", "mnuRun", "mnuHelp"}));

    auto *found = window.findChild<QMenu *>(menu);
    QVERIFY(found);
    QCOMPARE(found->title(), title);
    QStringList names;
    for (QAction *item : found->actions())
        names << item->objectName();
    QCOMPARE(names, items);
}

void StartUpTest::menuItems_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QKeySequence>("shortcut");
    QTest::addColumn<bool>("checkable");

    const struct
    {
        const char *name;
        const char *caption;
        QKeySequence shortcut;
        bool checkable;
    } rows[] = {
        {"mnuFileOpen", "開く(&O)", QKeySequence(Qt::CTRL | Qt::Key_O), false},
        {"mnuFileOverwrite", "上書き保存(&S)", QKeySequence(Qt::CTRL | Qt::Key_S), false},
        {"mnuFileSave",
         "名前を付けて保存(&A)...",
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
         false},
        {"mnuFileSetting", "設定(&U)", {}, false},
        {"mnuFileClose", "終了(&X)", {}, false},
        {"mnuProgA", "元に戻す(&U)", QKeySequence(Qt::CTRL | Qt::Key_Z), false},
        {"mnuEditUndo", "元に戻す(&U)", QKeySequence(Qt::CTRL | Qt::Key_Z), false},
        {"mnuEditRedo", "やり直し(&R)", QKeySequence(Qt::CTRL | Qt::Key_Y), false},
        {"mnuProgInit", "プログラム初期化(&T)", {}, false},
        {"mnuEqb", "センサー制御Ｂ(&B)", QKeySequence(Qt::CTRL | Qt::Key_B), true},
        {"mnuEqC", "センサー制御Ｃ(&C)", QKeySequence(Qt::CTRL | Qt::Key_C), true},
        {"mnuReport", "テキスト表示とレポート(&P)...", QKeySequence(Qt::CTRL | Qt::Key_P), false},
        {"mnuTransfer", "プログラム転送", QKeySequence(Qt::Key_F8), false},
        {"mnuStart", "プログラム開始(&S)", QKeySequence(Qt::Key_F5), false},
        {"mnuStop", "プログラム停止(&p)", QKeySequence(Qt::Key_F6), false},
        {"mnuHelpDoctor", "接続を調べる(&D)...", {}, false},
        {"mnuHelpA", "バージョン情報(&A)", {}, false},
        {"mnuDelete", "消去(&X)", {}, false},
        {"mnuRowDelete", "１行削除(&Y)", {}, false},
        {"mnuRowInsert", "１行挿入(&Z)", {}, false},
        {"mnuFilterDelete", "消去(&X)", {}, false},
    };
    for (const auto &row : rows) {
        QTest::newRow(row.name) << QString::fromLatin1(row.name) << QString::fromUtf8(row.caption)
                                << row.shortcut << row.checkable;
    }
}

void StartUpTest::menuItems()
{
    QFETCH(QString, item);
    QFETCH(QString, caption);
    QFETCH(QKeySequence, shortcut);
    QFETCH(bool, checkable);

    frmMain window;
    QAction *action = window.action(item);
    QVERIFY(action);
    QCOMPARE(action->text(), caption);
    QCOMPARE(action->shortcut(), shortcut);
    QCOMPARE(action->isCheckable(), checkable);
}

void StartUpTest::lightAnswers()
{
    sim::PtyLight light;
    std::string error;
    QVERIFY2(light.plugIn(&error), error.c_str());
    const QString port = QString::fromStdString(light.portPath());

    frmMain window;
    checkAtStartUp(window, port);

    QCOMPARE(window.portName(), port);
    verifyConnectedLook(window);
    const std::vector<sim::ReceivedFrame> frames = light.frames();
    QCOMPARE(frames.size(), std::size_t(5));
    for (const sim::ReceivedFrame &frame : frames) {
        QVERIFY(frame.kind == FrameKind::Probe);
        QVERIFY(frame.accepted);
    }
    QVERIFY(!window.program().changed);
}

void StartUpTest::lightDoesNotAnswer_data()
{
    QTest::addColumn<bool>("plugged");

    QTest::newRow("silent light") << true;
    QTest::newRow("missing port") << false;
}

void StartUpTest::lightDoesNotAnswer()
{
    QFETCH(bool, plugged);

    sim::PtyLight light;
    QString port = missingPort();
    if (plugged) {
        std::string error;
        QVERIFY2(light.plugIn(&error), error.c_str());
        sim::Faults faults;
        faults.silent = true;
        light.setFaults(faults);
        port = QString::fromStdString(light.portPath());
    }

    frmMain window;
    checkAtStartUp(window, port);

    QCOMPARE(window.portName(), port);
    verifyNoDeviceLook(window);
    if (plugged)
        QVERIFY(!light.frames().empty());
    // Editing works all the same.
    QVERIFY(!window.program().changed);
}

// Discovery finds the adapter by its driver; start-up names the port with a colon after it,
// and the check still reaches the light.
void StartUpTest::discoveredLightIsNamedWithAColon()
{
    PrivateRuntime runtime;
    QVERIFY(runtime.isValid());
    sim::PtyLight light;
    std::string error;
    QVERIFY2(light.plugIn(&error), error.c_str());
    const QString port = QString::fromStdString(light.portPath());
    VirtualPortRegistration registration;
    QString registrationError;
    QVERIFY2(registration.registerPort(QStringLiteral("Prolific USB-to-Serial Comm Port"),
                                       port,
                                       &registrationError),
             qPrintable(registrationError));

    frmMain window;
    checkAtStartUp(window, QString());

    QCOMPARE(window.portName(), port + u':');
    verifyConnectedLook(window);
    QCOMPARE(light.frames().size(), std::size_t(5));
}

void StartUpTest::noAdapterFound()
{
    PrivateRuntime runtime;
    QVERIFY(runtime.isValid());

    frmMain window;
    checkAtStartUp(window, QString());

    QCOMPARE(window.portName(), QString());
    verifyNoDeviceLook(window);
}

// The check runs on the device worker: the window shows at once, saying it looks for the light,
// with nothing to press that needs it; the monitor waits for the answer.
void StartUpTest::windowShowsWhileTheLightIsAsked()
{
    sim::PtyLight light;
    std::string error;
    QVERIFY2(light.plugIn(&error), error.c_str());
    sim::Faults faults;
    faults.replyDelay = 100ms;
    light.setFaults(faults);
    const QString port = QString::fromStdString(light.portPath());

    frmMain window;
    LightLink link(window, createSystemSerialDeviceMap());
    QSignalSpy checked(&link, &LightLink::startUpChecked);
    link.checkAtStartUp(port);
    window.show();

    QVERIFY(link.startUpCheckPending());
    QVERIFY(checked.isEmpty());
    QCOMPARE(window.deviceLook(), frmMain::DeviceLook::Checking);
    QVERIFY(window.txtNodevice()->isVisibleTo(&window));
    QCOMPARE(window.txtNodevice()->text(), QStringLiteral("ライトを\nさがしています…"));
    QVERIFY(!window.PicWarning()->isVisibleTo(&window));
    QVERIFY(!window.PicSendicon()->isVisibleTo(&window));
    for (const char *name : {"mnuTransfer", "mnuStart", "mnuStop"})
        QVERIFY2(!window.action(QString::fromLatin1(name))->isEnabled(), name);
    QVERIFY(!link.heartBeatTimer().isActive());

    QVERIFY(checked.wait(10000));
    QCOMPARE(checked.first().first().toBool(), true);
    verifyConnectedLook(window);
    QVERIFY(link.heartBeatTimer().isActive());
    QCOMPARE(light.frames().size(), std::size_t(5));
}

void StartUpTest::instanceLockInProcess()
{
    PrivateRuntime runtime;
    QVERIFY(runtime.isValid());

    {
        InstanceLock first;
        InstanceLock second;
        QCOMPARE(first.path(), runtime.lockPath());
        QVERIFY(first.tryAcquire());
        QVERIFY(QFile::exists(runtime.lockPath()));
        QVERIFY(!second.tryAcquire());
        QVERIFY(!second.tryAcquire());

        first.release();
        QVERIFY(!QFile::exists(runtime.lockPath()));
        QVERIFY(second.tryAcquire());
        QVERIFY(!first.tryAcquire());
    }
    // Going out of scope lets go of the lock.
    QVERIFY(!QFile::exists(runtime.lockPath()));
    InstanceLock again;
    QVERIFY(again.tryAcquire());
}

// Printing (Qt Print Support, the report module) is loaded when a pupil first opens the report,
// not while the editor starts: the editor that has checked its light has neither mapped.
void StartUpTest::printingIsNotLoadedToStart()
{
    PrivateRuntime runtime;
    QVERIFY(runtime.isValid());
    sim::PtyLight light;
    std::string error;
    QVERIFY2(light.plugIn(&error), error.c_str());

    EditorProcess editor(runtime.path(), QString::fromStdString(light.portPath()));
    QVERIFY(editor.start());
    QVERIFY(editor.reachesTheLight(light));
    const QByteArray maps = readAll(
        QStringLiteral("/proc/%1/maps").arg(editor.process().processId()));
    QVERIFY(maps.contains("libQt6Widgets"));
    QVERIFY2(!maps.contains("libQt6PrintSupport"), "Qt Print Support is loaded");
    QVERIFY2(!maps.contains("liblumora-report"), "the report module is loaded");
}

void StartUpTest::seatOfTheLightIsShown_data()
{
    QTest::addColumn<QString>("userSeat");
    QTest::addColumn<QString>("roomSeat");
    QTest::addColumn<QString>("seat");

    QTest::newRow("no seat: the window as it always was") << QString() << QString() << QString();
    QTest::newRow("the teacher's name")
        << QStringLiteral("3班") << QString() << QStringLiteral("3班");
    QTest::newRow("the room's name") << QString() << QStringLiteral("2班") << QStringLiteral("2班");
    QTest::newRow("the user's over the room's")
        << QStringLiteral("3班") << QStringLiteral("2班") << QStringLiteral("3班");
    QTest::newRow("too long to show beside the port")
        << QStringLiteral("3年2組 窓ぎわ 5班 ろうか側") << QString()
        << QStringLiteral("3年2組 窓ぎわ 5班 ろうか側");
}

// Under the transfer button, the light the editor sends to: its seat and port while connected,
// and the seat in what a screen reader says about the button and the area.
void StartUpTest::seatOfTheLightIsShown()
{
    QFETCH(QString, userSeat);
    QFETCH(QString, roomSeat);
    QFETCH(QString, seat);

    test::PrivateConfig config;
    QVERIFY(config.isValid());
    sim::PtyLight light;
    std::string error;
    QVERIFY2(light.plugIn(&error), error.c_str());
    const QString port = QString::fromStdString(light.portPath());
    if (!userSeat.isEmpty())
        writeFile(config.userFile(QStringLiteral("seats.conf")),
                  (port + u'=' + userSeat + u'\n').toUtf8());
    if (!roomSeat.isEmpty())
        writeFile(config.systemFile(QStringLiteral("seats.conf")),
                  (port + u'=' + roomSeat + u'\n').toUtf8());

    frmMain window;
    window.show();
    QVERIFY(checkAtStartUp(window, port));

    QCOMPARE(window.seatName(), seat);
    QCOMPARE(window.txtSeat()->isVisibleTo(&window), !seat.isEmpty());
    if (!seat.isEmpty()) {
        const QString text = window.txtSeat()->text();
        const QString whole = QStringLiteral("%1（%2）").arg(seat, port);
        QVERIFY2(QFontMetrics(window.txtSeat()->font()).horizontalAdvance(text)
                     <= window.txtSeat()->width(),
                 qPrintable(text));
        if (text != whole) {
            // Cut short to fit: the seat's name, never the port, is what stays.
            QVERIFY2(text.startsWith(seat.left(4)), qPrintable(text));
            QCOMPARE(window.txtSeat()->toolTip(), whole);
        }
    }
    if (seat.isEmpty()) {
        QCOMPARE(window.PicSendicon()->accessibleName(), QStringLiteral("プログラム転送"));
    } else {
        QCOMPARE(window.PicSendicon()->accessibleName(),
                 QStringLiteral("プログラム転送（%1のライトへ）").arg(seat));
    }

    // Without the light, nothing names a seat.
    window.showDeviceConnected(false);
    QVERIFY(!window.txtSeat()->isVisibleTo(&window));
}

void StartUpTest::secondEditorEndsSilently()
{
    PrivateRuntime runtime;
    QVERIFY(runtime.isValid());

    EditorProcess first(runtime.path());
    QVERIFY(first.start());
    QTRY_VERIFY_WITH_TIMEOUT(lockOwner(runtime.lockPath()) == first.process().processId(),
                             kProgramPatienceMs);

    EditorProcess second(runtime.path());
    QVERIFY(second.start());
    QVERIFY(second.process().waitForFinished(kProgramPatienceMs));
    QCOMPARE(second.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.process().exitCode(), 0);
    QCOMPARE(second.process().readAllStandardOutput(), QByteArray());
    QCOMPARE(second.process().readAllStandardError(), QByteArray());

    // The first editor goes on undisturbed, still holding the lock.
    QTest::qWait(200);
    QCOMPARE(first.process().state(), QProcess::Running);
    QCOMPARE(lockOwner(runtime.lockPath()), first.process().processId());
}

void StartUpTest::lockOfAKilledEditorDoesNotBlock()
{
    PrivateRuntime runtime;
    QVERIFY(runtime.isValid());

    {
        EditorProcess crashed(runtime.path());
        QVERIFY(crashed.start());
        QTRY_VERIFY_WITH_TIMEOUT(lockOwner(runtime.lockPath()) == crashed.process().processId(),
                                 kProgramPatienceMs);
        crashed.process().kill(); // SIGKILL: no chance to remove the lock
        QVERIFY(crashed.process().waitForFinished(kProgramPatienceMs));
        QCOMPARE(crashed.process().exitStatus(), QProcess::CrashExit);
    }
    QVERIFY(QFile::exists(runtime.lockPath()));

    EditorProcess next(runtime.path());
    QVERIFY(next.start());
    QTRY_VERIFY_WITH_TIMEOUT(lockOwner(runtime.lockPath()) == next.process().processId(),
                             kProgramPatienceMs);
    QTest::qWait(200);
    QCOMPARE(next.process().state(), QProcess::Running);
}

void StartUpTest::lockOfNoRunningEditorIsTakenOver_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<LockNumber>("number");

    QTest::newRow("empty") << QByteArray() << LockNumber::Nobody;
    QTest::newRow("garbled") << QByteArray("\x89PNG\r\n\x1a\n\xff\xfe rubbish\n")
                             << LockNumber::Nobody;
    QTest::newRow("no process number") << QByteArray("\n{self}\n{host}\n") << LockNumber::Nobody;
    QTest::newRow("process number 0") << QByteArray("0\n{self}\n{host}\n") << LockNumber::Nobody;
    // Qt never finds another computer's lock stale, whatever its number.
    QTest::newRow("another computer")
        << QByteArray("{pid}\n{self}\nschool-pc-17\n") << LockNumber::Nobody;
    QTest::newRow("another computer, a live number")
        << QByteArray("{pid}\n{self}\nschool-pc-17\n") << LockNumber::ProgramOfOurs;
    QTest::newRow("crashed editor") << QByteArray("{pid}\n{self}\n{host}\n") << LockNumber::Nobody;
    // After a crash the number went to another program: by the name the lock records, and by
    // one that happens to be the name of that other program.
    QTest::newRow("number reused, editor's name")
        << QByteArray("{pid}\n{self}\n{host}\n") << LockNumber::ProgramOfOurs;
    QTest::newRow("number reused, that program's name")
        << QByteArray("{pid}\nsleep\n{host}\n") << LockNumber::ProgramOfOurs;
    QTest::newRow("number reused by another user")
        << QByteArray("{pid}\nsleep\n{host}\n") << LockNumber::OtherUsersProgram;
    QTest::newRow("number reused by this editor")
        << QByteArray("{pid}\n{self}\n{host}\n") << LockNumber::ThisProcess;
}

// Whatever a lock file says, unless a running editor of ours holds it, the editor takes it.
void StartUpTest::lockOfNoRunningEditorIsTakenOver()
{
    QFETCH(QByteArray, contents);
    QFETCH(LockNumber, number);

    if (number == LockNumber::OtherUsersProgram && !runAsRoot())
        QSKIP("only root can start a program as another user");
    PrivateRuntime runtime;
    QVERIFY(runtime.isValid());
    std::unique_ptr<Sleeper> other;
    qint64 pid = 999999999; // pid_max is far below this, so no process can have it
    if (number == LockNumber::ProgramOfOurs || number == LockNumber::OtherUsersProgram) {
        other = std::make_unique<Sleeper>(number == LockNumber::OtherUsersProgram);
        QVERIFY(other->running());
        QCOMPARE(other->program(), QStringLiteral("sleep"));
        pid = other->pid();
    } else if (number == LockNumber::ThisProcess) {
        pid = QCoreApplication::applicationPid();
    }
    writeFile(runtime.lockPath(), plantedLock(contents, pid));

    {
        InstanceLock lock;
        QCOMPARE(lock.path(), runtime.lockPath());
        QVERIFY(lock.tryAcquire());
        QCOMPARE(lockOwner(runtime.lockPath()), QCoreApplication::applicationPid());
        // Now it is a lock like any other: a second editor is refused.
        InstanceLock second;
        QVERIFY(!second.tryAcquire());
    }
    QVERIFY(!QFile::exists(runtime.lockPath()));
    if (other)
        QVERIFY(other->running());
}

void StartUpTest::brokenLockDoesNotKeepTheEditorOut_data()
{
    QTest::addColumn<QByteArray>("contents");

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("garbled") << QByteArray("\x00\x01\x02 not a lock", 14);
    QTest::newRow("another computer") << QByteArray("1\nlumora\nschool-pc-17\n");
}

// The real editor, as a pupil starts it: it comes up, and it holds the lock from then on.
void StartUpTest::brokenLockDoesNotKeepTheEditorOut()
{
    QFETCH(QByteArray, contents);

    PrivateRuntime runtime;
    QVERIFY(runtime.isValid());
    writeFile(runtime.lockPath(), contents);
    sim::PtyLight light;
    std::string error;
    QVERIFY2(light.plugIn(&error), error.c_str());

    EditorProcess editor(runtime.path(), QString::fromStdString(light.portPath()));
    QVERIFY(editor.start());
    QVERIFY2(editor.reachesTheLight(light), editor.process().readAllStandardError().constData());
    QTRY_COMPARE_WITH_TIMEOUT(lockOwner(runtime.lockPath()),
                              editor.process().processId(),
                              kProgramPatienceMs);
    QCOMPARE(editor.process().state(), QProcess::Running);
}

void StartUpTest::lockThatCannotBeMadeDoesNotKeepTheEditorOut_data()
{
    QTest::addColumn<QString>("how");

    QTest::newRow("folder closed to writing") << QStringLiteral("closed");
    QTest::newRow("read-only mount") << QStringLiteral("read-only");
    QTest::newRow("a folder by the lock's name") << QStringLiteral("folder");
}

// A lock that cannot be made never stops the editor, and the pupil hears nothing of it.
void StartUpTest::lockThatCannotBeMadeDoesNotKeepTheEditorOut()
{
    QFETCH(QString, how);

    PrivateRuntime runtime;
    QVERIFY(runtime.isValid());
    sim::PtyLight light;
    std::string error;
    QVERIFY2(light.plugIn(&error), error.c_str());
    EditorProcess editor(runtime.path(), QString::fromStdString(light.portPath()));
    // Recovery copies in a folder that works: a copy that cannot be kept is told of, rightly.
    QTemporaryDir data;
    QVERIFY(data.isValid());
    editor.environment().insert(QStringLiteral("XDG_DATA_HOME"), data.path());
    const QByteArray folder = QFile::encodeName(runtime.path());
    const auto reopen = qScopeGuard([&] { ::chmod(folder.constData(), 0700); });

    if (how == u"closed") {
        QVERIFY(::chmod(folder.constData(), 0500) == 0);
        // Root writes past permission bits unless it gives up the right to.
        if (runAsRoot()) {
            editor.runThrough({QStringLiteral("setpriv"),
                               QStringLiteral("--bounding-set=-dac_override,-dac_read_search")});
        }
    } else if (how == u"read-only") {
        // A read-only mount seen by the editor alone, in a mount namespace of its own.
        const QStringList wrapper{QStringLiteral("unshare"),
                                  QStringLiteral("--mount"),
                                  QStringLiteral("--propagation"),
                                  QStringLiteral("private"),
                                  QStringLiteral("sh"),
                                  QStringLiteral("-c"),
                                  QStringLiteral("mount --bind -o ro \"$0\" \"$0\" && exec \"$@\""),
                                  runtime.path()};
        QProcess trial;
        trial.start(wrapper.first(), wrapper.mid(1) + QStringList{QStringLiteral("true")});
        if (!trial.waitForFinished(kProgramPatienceMs) || trial.exitStatus() != QProcess::NormalExit
            || trial.exitCode() != 0) {
            QSKIP("no read-only mount can be made here (needs root and mount namespaces)");
        }
        editor.runThrough(wrapper);
    } else {
        QVERIFY(QDir().mkdir(runtime.lockPath()));
    }

    QVERIFY(editor.start());
    QVERIFY2(editor.reachesTheLight(light), editor.process().readAllStandardError().constData());
    QCOMPARE(editor.process().state(), QProcess::Running);
    QVERIFY(!QFileInfo(runtime.lockPath()).isFile());
    editor.process().kill();
    QVERIFY(editor.process().waitForFinished(kProgramPatienceMs));
    QCOMPARE(ownErrorOutput(editor.process()), QByteArray());
}

// A disk with no room: Qt makes the lock file but cannot write it. (The real editor could not
// show it either: it cannot lock a serial port without writing.)
void StartUpTest::lockThatCannotBeWrittenDoesNotKeepTheEditorOut()
{
    PrivateRuntime runtime;
    QVERIFY(runtime.isValid());
    {
        InstanceLock lock;
        FileSizeLimit full(0);
        QVERIFY(lock.tryAcquire());
        QVERIFY(!QFile::exists(runtime.lockPath()));
    }
    // With room again, the lock is there as ever.
    InstanceLock lock;
    QVERIFY(lock.tryAcquire());
    QCOMPARE(lockOwner(runtime.lockPath()), QCoreApplication::applicationPid());
}

void StartUpTest::lockWithoutARuntimeFolder_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("locked");

    QTest::newRow("data location free") << QStringLiteral("free") << true;
    QTest::newRow("folder there, open to others") << QStringLiteral("open") << false;
    QTest::newRow("folder there, a link to elsewhere") << QStringLiteral("link") << false;
    QTest::newRow("data location under a file") << QStringLiteral("file") << false;
}

// Without a runtime folder the lock goes to a folder of our own under the data location, made
// closed to others. When even that cannot be had the editor runs without a lock, and it never
// writes where others can reach.
void StartUpTest::lockWithoutARuntimeFolder()
{
    QFETCH(QString, how);
    QFETCH(bool, locked);

    UnusableRuntime unusable;
    QVERIFY(unusable.isValid());
    ScopedEnvironment environment;
    environment.set("XDG_RUNTIME_DIR", unusable.session());
    for (const auto &[name, value] : unusable.variables())
        environment.set(name, value);
    QVERIFY(privateRuntimeFolder().isEmpty());

    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
                           + QStringLiteral("/runtime");
    QVERIFY(folder.startsWith(unusable.data() + u'/'));
    const QByteArray native = QFile::encodeName(folder);
    const QString elsewhere = unusable.data() + QStringLiteral("/elsewhere");
    if (how == u"open") {
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(::chmod(native.constData(), 0777), 0);
    } else if (how == u"link") {
        QVERIFY(QDir().mkpath(QFileInfo(folder).path()));
        QVERIFY(QDir().mkdir(elsewhere));
        QCOMPARE(::chmod(QFile::encodeName(elsewhere).constData(), 0700), 0);
        QCOMPARE(::symlink(QFile::encodeName(elsewhere).constData(), native.constData()), 0);
    } else if (how == u"file") {
        const QString file = unusable.data() + QStringLiteral("/a-file");
        writeFile(file, "not a folder");
        environment.set("XDG_DATA_HOME", file + QStringLiteral("/data"));
    }

    {
        InstanceLock first;
        InstanceLock second;
        QVERIFY(first.tryAcquire());
        QCOMPARE(second.tryAcquire(), !locked);
        if (locked) {
            QCOMPARE(first.path(), folder + QStringLiteral("/Oruvo.lock"));
            QCOMPARE(lockOwner(first.path()), QCoreApplication::applicationPid());
            struct stat info
            {};
            QCOMPARE(::lstat(native.constData(), &info), 0);
            QVERIFY(S_ISDIR(info.st_mode));
            QCOMPARE(info.st_mode & 0777, mode_t(0700));
        } else {
            QCOMPARE(first.path(), QString());
        }
    }
    QVERIFY(!QFile::exists(folder + QStringLiteral("/Oruvo.lock")));
    QVERIFY(unusable.openFoldersUntouched());
    if (how == u"link")
        QVERIFY(QDir(elsewhere).isEmpty());
}

// The real editor: without a runtime folder a second one still ends at once and says nothing.
void StartUpTest::secondEditorEndsWithoutARuntimeFolder()
{
    UnusableRuntime unusable;
    QVERIFY(unusable.isValid());
    sim::PtyLight light;
    std::string error;
    QVERIFY2(light.plugIn(&error), error.c_str());
    const QString port = QString::fromStdString(light.portPath());
    const QString lockPath = unusable.data() + QStringLiteral("/Lumora/runtime/Oruvo.lock");

    EditorProcess first(unusable.session(), port);
    EditorProcess second(unusable.session(), port);
    for (EditorProcess *editor : {&first, &second}) {
        // No session folder at all, as where nobody logs in through the session manager.
        editor->environment().remove(QStringLiteral("XDG_RUNTIME_DIR"));
        for (const auto &[name, value] : unusable.variables())
            editor->environment().insert(QString::fromLatin1(name), value);
    }
    QVERIFY(first.start());
    QVERIFY2(first.reachesTheLight(light), first.process().readAllStandardError().constData());
    QTRY_COMPARE_WITH_TIMEOUT(lockOwner(lockPath), first.process().processId(), kProgramPatienceMs);

    QVERIFY(second.start());
    QVERIFY(second.process().waitForFinished(kProgramPatienceMs));
    QCOMPARE(second.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.process().exitCode(), 0);
    QCOMPARE(second.process().readAllStandardOutput(), QByteArray());
    QCOMPARE(ownErrorOutput(second.process()), QByteArray());

    QCOMPARE(first.process().state(), QProcess::Running);
    QCOMPARE(lockOwner(lockPath), first.process().processId());
    QVERIFY(unusable.openFoldersUntouched());
}

void StartUpTest::fileNamedAtStartUp_data()
{
    QTest::addColumn<QString>("name"); // "" names no file
    QTest::addColumn<bool>("opened");
    QTest::addColumn<QString>("error");

    QTest::newRow("no file") << "" << false << "";
    QTest::newRow("a program file") << "light.dat" << true << "";
    QTest::newRow("a file that is not there")
        << "missing.dat" << false
        << "ファイルが見つかりません。ファイルの名前と場所を確かめてください。";
    QTest::newRow("a folder") << "folder" << false
                              << "これはフォルダーです。プログラムのファイルをえらんでください。";
}

// `lumora FILE`: opened as File Open opens it; a file that cannot be read leaves the program
// empty and says why.
void StartUpTest::fileNamedAtStartUp()
{
    QFETCH(QString, name);
    QFETCH(bool, opened);
    QFETCH(QString, error);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeFile(dir.filePath(QStringLiteral("light.dat")), savedProgram());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    frmMain window;
    auto owned = std::make_unique<test::ScriptedDialogs>();
    test::ScriptedDialogs &dialogs = *owned;
    window.setDialogs(std::move(owned));
    window.show();

    QCOMPARE(openFileAtStartUp(window, name.isEmpty() ? QString() : dir.filePath(name)), opened);

    QCOMPARE(dialogs.questions, 0);
    QVERIFY(!window.program().changed);
    if (opened) {
        LightProgram expected;
        (void) expected.setColour(0, LedColour::Purple);
        (void) expected.setColour(1, LedColour::Yellow);
        (void) expected.setTime(1, 6);
        QVERIFY(window.program().sameProgram(expected));
    } else {
        QVERIFY(window.program().sameProgram(LightProgram()));
    }
    if (error.isEmpty()) {
        QCOMPARE(dialogs.errors, QStringList());
    } else {
        QCOMPARE(dialogs.errors.size(), 1);
        QCOMPARE(dialogs.errors[0], error);
        QCOMPARE(dialogs.errorTitles[0], QStringLiteral("ファイルを開けません"));
    }
}

void StartUpTest::moreThanOneFileIsRefused()
{
    PrivateRuntime runtime;
    QVERIFY(runtime.isValid());
    EditorProcess editor(runtime.path());
    editor.addArguments({QStringLiteral("a.dat"), QStringLiteral("b.dat")});
    QVERIFY(editor.start());
    QVERIFY(editor.process().waitForFinished(kProgramPatienceMs));
    QCOMPARE(editor.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(editor.process().exitCode(), 1);
    QCOMPARE(QString::fromUtf8(ownErrorOutput(editor.process())),
             QStringLiteral("開くファイルは一つだけ指定してください。\n"));
    QVERIFY(!QFile::exists(runtime.lockPath()));
}

void StartUpTest::secondEditorHandsItsFileOver_data()
{
    QTest::addColumn<QString>("argument"); // {dir} stands for the folder the file is in
    QTest::addColumn<bool>("fromTheFilesFolder");
    QTest::addColumn<QByteArray>("answers");

    QTest::newRow("an absolute path")
        << "{dir}/light.dat" << false << QByteArray("received\nopened\n");
    // The running editor works in another folder: the name is made absolute before it goes.
    QTest::newRow("a name in the second editor's folder")
        << "light.dat" << true << QByteArray("received\nopened\n");
    QTest::newRow("no file") << "" << false << QByteArray("received\nfront\n");
    // The running editor shows its error box then; the second does not wait for the pupil.
    QTest::newRow("a file that is not there")
        << "{dir}/missing.dat" << false << QByteArray("received\n");
}

// The real editor twice: the second hands its file to the first, which answers how it went, and
// ends; the first goes on with the lock.
void StartUpTest::secondEditorHandsItsFileOver()
{
    QFETCH(QString, argument);
    QFETCH(bool, fromTheFilesFolder);
    QFETCH(QByteArray, answers);

    PrivateRuntime runtime;
    QVERIFY(runtime.isValid());
    QTemporaryDir files;
    QVERIFY(files.isValid());
    writeFile(files.filePath(QStringLiteral("light.dat")), savedProgram());

    EditorProcess first(runtime.path());
    QVERIFY2(startRunningEditor(first, runtime), first.process().readAllStandardError().constData());

    EditorProcess second(runtime.path());
    second.addArguments({QStringLiteral("--verbose")});
    if (!argument.isEmpty())
        second.addArguments({argument.replace(QStringLiteral("{dir}"), files.path())});
    if (fromTheFilesFolder)
        second.process().setWorkingDirectory(files.path());
    QVERIFY(second.start());
    QVERIFY(second.process().waitForFinished(kProgramPatienceMs));
    QCOMPARE(second.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.process().exitCode(), 0);
    QCOMPARE(second.process().readAllStandardOutput(), answers);
    QCOMPARE(ownErrorOutput(second.process()), QByteArray());

    QCOMPARE(first.process().state(), QProcess::Running);
    QCOMPARE(lockOwner(runtime.lockPath()), first.process().processId());
}

// A running editor that does not answer (stopped here) still keeps a second one out; the second
// gives up after a while and says so. What it asked is carried out once the first goes on.
void StartUpTest::hungEditorStillKeepsTheSecondOut()
{
    PrivateRuntime runtime;
    QVERIFY(runtime.isValid());
    QTemporaryDir files;
    QVERIFY(files.isValid());
    writeFile(files.filePath(QStringLiteral("light.dat")), savedProgram());

    EditorProcess first(runtime.path());
    QVERIFY2(startRunningEditor(first, runtime), first.process().readAllStandardError().constData());
    const auto pid = static_cast<pid_t>(first.process().processId());
    QCOMPARE(::kill(pid, SIGSTOP), 0);
    const auto goOn = qScopeGuard([pid] { ::kill(pid, SIGCONT); });

    EditorProcess second(runtime.path());
    second.addArguments({QStringLiteral("--verbose"), files.filePath(QStringLiteral("light.dat"))});
    QVERIFY(second.start());
    QVERIFY(second.process().waitForFinished(kProgramPatienceMs));
    QCOMPARE(second.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.process().exitCode(), 1);
    QCOMPARE(second.process().readAllStandardOutput(), QByteArray());
    QVERIFY(QString::fromUtf8(ownErrorOutput(second.process()))
                .contains(QStringLiteral("返事がありませんでした")));
    QCOMPARE(lockOwner(runtime.lockPath()), first.process().processId());

    // Going on, the first finds the request of a second editor that has gone; answering it
    // must not end the first.
    QCOMPARE(::kill(pid, SIGCONT), 0);
    EditorProcess third(runtime.path());
    third.addArguments({QStringLiteral("--verbose")});
    QVERIFY(third.start());
    QVERIFY(third.process().waitForFinished(kProgramPatienceMs));
    QCOMPARE(third.process().exitCode(), 0);
    QCOMPARE(third.process().readAllStandardOutput(), QByteArray("received\nfront\n"));
    QCOMPARE(first.process().state(), QProcess::Running);
    QCOMPARE(lockOwner(runtime.lockPath()), first.process().processId());
}

// A killed editor leaves its socket behind; the next editor clears it and listens in its place.
void StartUpTest::socketOfAKilledEditorIsCleared()
{
    PrivateRuntime runtime;
    QVERIFY(runtime.isValid());
    {
        EditorProcess crashed(runtime.path());
        QVERIFY2(startRunningEditor(crashed, runtime),
                 crashed.process().readAllStandardError().constData());
        crashed.process().kill();
        QVERIFY(crashed.process().waitForFinished(kProgramPatienceMs));
    }
    const QByteArray socketPath = QFile::encodeName(runtime.socketPath());
    struct stat left
    {};
    QCOMPARE(::lstat(socketPath.constData(), &left), 0);
    QVERIFY(S_ISSOCK(left.st_mode));

    EditorProcess next(runtime.path());
    QVERIFY(next.start());
    QTRY_COMPARE_WITH_TIMEOUT(lockOwner(runtime.lockPath()),
                              next.process().processId(),
                              kProgramPatienceMs);
    // A socket of its own in place of the one left behind.
    const auto socketReplaced = [&] {
        struct stat now
        {};
        return ::lstat(socketPath.constData(), &now) == 0
               && (now.st_ino != left.st_ino || now.st_ctim.tv_sec != left.st_ctim.tv_sec
                   || now.st_ctim.tv_nsec != left.st_ctim.tv_nsec);
    };
    QTRY_VERIFY_WITH_TIMEOUT(socketReplaced(), kProgramPatienceMs);

    EditorProcess second(runtime.path());
    second.addArguments({QStringLiteral("--verbose")});
    QVERIFY(second.start());
    QVERIFY(second.process().waitForFinished(kProgramPatienceMs));
    QCOMPARE(second.process().exitCode(), 0);
    QCOMPARE(second.process().readAllStandardOutput(), QByteArray("received\nfront\n"));
    QCOMPARE(next.process().state(), QProcess::Running);
}

void StartUpTest::recoveryCopyAtStartUp_data()
{
    QTest::addColumn<QByteArray>("planted"); // the copy found at start-up; empty for none
    QTest::addColumn<QString>("name");       // its name in the folder
    QTest::addColumn<int>("folderMode");     // the recovery folder's mode before the start
    QTest::addColumn<bool>("kept");          // still there, byte for byte, once killed

    LightProgram unsaved;
    (void) unsaved.setColour(0, LedColour::Red);
    (void) unsaved.setColour(1, LedColour::Blue);
    (void) unsaved.setTime(1, 12);
    const QByteArray copy = encodeRecoveryCopy({buildFileImage(unsaved),
                                                QStringLiteral("/school/light.dat"),
                                                QDateTime::currentDateTimeUtc()});
    QByteArray damaged = copy;
    damaged[damaged.size() - 1] = static_cast<char>(damaged[damaged.size() - 1] ^ 0x01);
    // This test's own number with another start: an editor of this computer that has ended.
    RecoveryOwner ended = thisEditor();
    ended.started += 1;
    const QString endedName = recoveryFileName(ended);
    const QString shared = sharedRecoveryFileName();

    QTest::newRow("no copy, a program file named") << QByteArray() << shared << 0700 << false;
    // The question waits for the pupil: a crash meanwhile must not lose the copy.
    QTest::newRow("a copy the previous version left") << copy << shared << 0700 << true;
    QTest::newRow("a copy an ended editor left") << copy << endedName << 0700 << true;
    // Nothing in it can be brought back: it goes, and the editor runs on.
    QTest::newRow("a damaged copy") << damaged << endedName << 0700 << false;
    // A restored backup: the folder is ours, so it is closed again and used.
    QTest::newRow("a copy in a folder opened to all") << copy << endedName << 0755 << true;
}

// The real editor with its own data folder: what it does with a recovery copy before the pupil
// answers, and that an editor whose program never changed writes none. It is killed (SIGKILL),
// as a power cut would end it.
void StartUpTest::recoveryCopyAtStartUp()
{
    QFETCH(QByteArray, planted);
    QFETCH(QString, name);
    QFETCH(int, folderMode);
    QFETCH(bool, kept);

    PrivateRuntime runtime;
    QVERIFY(runtime.isValid());
    QTemporaryDir data;
    QVERIFY(data.isValid());
    const QString folder = data.filePath(QStringLiteral("Lumora/recovery"));
    QVERIFY(QDir().mkpath(folder));
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), mode_t(folderMode)), 0);
    const QString copyPath = folder + u'/' + name;
    if (!planted.isEmpty())
        writeFile(copyPath, planted);
    writeFile(data.filePath(QStringLiteral("light.dat")), savedProgram());

    EditorProcess editor(runtime.path());
    editor.environment().insert(QStringLiteral("XDG_DATA_HOME"), data.path());
    if (planted.isEmpty())
        editor.addArguments({data.filePath(QStringLiteral("light.dat"))});
    QVERIFY2(startRunningEditor(editor, runtime),
             editor.process().readAllStandardError().constData());
    if (!planted.isEmpty() && !kept) {
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(copyPath), kProgramPatienceMs);
    } else {
        // Time for a few checks of the window; nothing is measured.
        QTest::qWait(int(recovery::kCheckInterval.count()) * 3);
    }
    QCOMPARE(editor.process().state(), QProcess::Running);
    editor.process().kill();
    QVERIFY(editor.process().waitForFinished(kProgramPatienceMs));

    // Nothing else written: the editor's own program never changed.
    const QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                    | QDir::NoDotAndDotDot);
    if (kept) {
        QCOMPARE(left, QStringList{name});
        QCOMPARE(readAll(copyPath), planted);
    } else {
        QCOMPARE(left, QStringList());
    }
    struct stat info
    {};
    QCOMPARE(::stat(QFile::encodeName(folder).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, mode_t(0700));
}

QTEST_MAIN(StartUpTest)
#include "start_up_test.moc"
