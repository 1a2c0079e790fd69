// Start-up: the window's first look, the device check with its two looks, and the single
// instance, in process and with the real editor program.

#include "device/virtual_port_registry.h"
#include "editor/main_window.h"
#include "editor/start_up.h"
#include "model/light_program.h"
#include "sim/pty_light.h"
#include "widgets/artwork.h"
#include "widgets/marker_panel.h"
#include "widgets/picture_slider.h"
#include "widgets/text_up_down.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <memory>

using namespace lumora;
using namespace std::chrono_literals;

namespace {

const QString kLockName = QStringLiteral("Oruvo.lock");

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

// A runtime folder of the test's own, closed to others as the editor wants it, set as
// XDG_RUNTIME_DIR for as long as it lives.
class PrivateRuntime
{
public:
    PrivateRuntime()
        : m_saved(qgetenv("XDG_RUNTIME_DIR"))
        , m_hadOne(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
    {
        QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path()));
    }
    ~PrivateRuntime()
    {
        if (m_hadOne)
            qputenv("XDG_RUNTIME_DIR", m_saved);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }
    PrivateRuntime(const PrivateRuntime &) = delete;
    PrivateRuntime &operator=(const PrivateRuntime &) = delete;

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString lockPath() const { return m_dir.filePath(kLockName); }

private:
    QTemporaryDir m_dir;
    QByteArray m_saved;
    bool m_hadOne;
};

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
    QCOMPARE(window.txtNodevice()->text(), QStringLiteral("本体をパソコンに接続してください。"));
    for (const char *name : {"mnuTransfer", "mnuStart", "mnuStop"})
        QVERIFY2(!window.action(QString::fromLatin1(name))->isEnabled(), name);
}

// The editor program, started as a pupil starts it but with no device to look for.
class EditorProcess
{
public:
    explicit EditorProcess(const QString &runtime)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        m_process.setProcessEnvironment(environment);
        m_process.setProgram(QStringLiteral(LUMORA_EDITOR_PATH));
        m_process.setArguments({QStringLiteral("--port"), QStringLiteral("/dev/null-no-such")});
    }
    ~EditorProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(kProgramPatienceMs);
        }
    }

    QProcess &process() { return m_process; }

    bool start()
    {
        m_process.start();
        return m_process.waitForStarted(kProgramPatienceMs);
    }

private:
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

} // namespace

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
    void instanceLockInProcess();
    void secondEditorEndsSilently();
    void lockOfAKilledEditorDoesNotBlock();
};

void StartUpTest::firstLook()
{
    frmMain window;
    QCOMPARE(window.windowTitle(), QStringLiteral("Lumora"));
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
                             "mnuFileSave",
                             "mnuFileClose",
                             "mnuProgInit",
                             "mnuEqStand",
                             "mnuEqb",
                             "mnuEqC",
                             "mnuTransfer",
                             "mnuStart",
                             "mnuStop",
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
                                         "mnuFileSave",
                                         "mnuFileSep1",
                                         "mnuFileSetting",
                                         "mnuFileSep",
                                         "mnuFileClose"};
    QTest::newRow("edit") << QStringLiteral("mnuProg") << QStringLiteral("編集(&E)")
                          << QStringList{"mnuProgA", "mnuProgInit"};
    QTest::newRow("display") << QStringLiteral("mnuEq") << QStringLiteral("表示(&D)")
                             << QStringList{"mnuEqStand", "mnuEqb", "mnuEqC"};
    QTest::newRow("run") << QStringLiteral("mnuRun") << QStringLiteral("実行(&R)")
                         << QStringList{"mnuTransfer", "mnuRunSep", "mnuStart", "mnuStop"};
    QTest::newRow("help") << QStringLiteral("mnuHelp") << QStringLiteral("ヘルプ(&H)")
                          << QStringList{"mnuHelpA"};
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
        {"mnuFileSave", "名前を付けて保存(&S)", QKeySequence(Qt::CTRL | Qt::Key_S), false},
        {"mnuFileSetting", "設定(&U)", {}, false},
        {"mnuFileClose", "終了(&X)", {}, false},
        {"mnuProgA", "元に戻す(&U)", QKeySequence(Qt::CTRL | Qt::Key_Z), false},
        {"mnuProgInit", "プログラム初期化(&T)", {}, false},
        {"mnuEqStand", "センサー制御Ａ(&A)", {}, false},
        {"mnuEqb", "センサー制御Ｂ(&B)", QKeySequence(Qt::CTRL | Qt::Key_B), true},
        {"mnuEqC", "センサー制御Ｃ(&C)", QKeySequence(Qt::CTRL | Qt::Key_C), true},
        {"mnuTransfer", "プログラム転送", QKeySequence(Qt::Key_F8), false},
        {"mnuStart", "プログラム開始(&S)", QKeySequence(Qt::Key_F5), false},
        {"mnuStop", "プログラム停止(&p)", QKeySequence(Qt::Key_F6), false},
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
    checkLightAtStartUp(window, port);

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
    checkLightAtStartUp(window, port);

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
    checkLightAtStartUp(window, QString());

    QCOMPARE(window.portName(), port + u':');
    verifyConnectedLook(window);
    QCOMPARE(light.frames().size(), std::size_t(5));
}

void StartUpTest::noAdapterFound()
{
    PrivateRuntime runtime;
    QVERIFY(runtime.isValid());

    frmMain window;
    checkLightAtStartUp(window, QString());

    QCOMPARE(window.portName(), QString());
    verifyNoDeviceLook(window);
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

QTEST_MAIN(StartUpTest)
#include "start_up_test.moc"
