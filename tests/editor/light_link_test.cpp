/*
 * Drives LightLink against a simulated light on a pseudo-terminal, a device map the test controls
 * and a real main window, checking both what the light receives and what the window shows. init
 * builds a fresh light, window, map and link for each test, and cleanup resets them link first, so
 * the link never outlives the window it was given. Tests plug the adapter in by appending to the
 * shared entry list, then call tick, transferProgram, startProgram or stopProgram and watch the
 * link's signals and the light's frame log. Each modal that these calls open is met by a
 * ModalWatcher created before the call, because the handler must already be polling while the
 * modal's own event loop runs. The last group drives the progress window on its own, with its
 * timer stopped and tick called by hand.
 */
#include "editor/light_link.h"

#include "device/device_messages.h"
#include "device/device_protocol.h"
#include "device/virtual_port_registry.h"
#include "editor/main_window.h"
#include "editor/transfer_window.h"
#include "model/transfer_frame.h"
#include "sim/pty_light.h"
#include "sim/virtual_light.h"
#include "widgets/message_window.h"
#include "widgets/progress_bar.h"
#include "widgets/styled_button.h"

#include <QCloseEvent>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <functional>

using namespace lumora;
using namespace std::chrono_literals;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Frame the monitor sends while looking for a light; tests compare whole frame sequences against
// it byte for byte.
const Bytes kProbe = {8, 65, 255, 190, 9};
// Frame that follows the probes; a silent light still gets one after its single probe, as
// silentLightStaysUnconnected expects.
const Bytes kStop = {4, 101, 255, 154, 5};

// The serial-device map as the test says it is: the adapter "plugged in" or not.
class TestDeviceMap : public SerialDeviceMap
{
public:
    // Returns the current contents of the shared list by value, so each call sees whatever the
    // test has appended or cleared since the last one.
    QList<SerialDeviceEntry> entries() const override { return *m_entries; }
    // Shared rather than owned: init keeps a second pointer to this list after the map itself is
    // moved into LightLink, and that pointer is how tests plug and unplug the adapter.
    std::shared_ptr<QList<SerialDeviceEntry>> m_entries
        = std::make_shared<QList<SerialDeviceEntry>>();
};

// Waits for the next modal window (message box, confirmation, progress window), lets the test
// look at it, then closes it the way `close` says.
class ModalWatcher : public QObject
{
public:
    using Handler = std::function<void(QWidget *)>;

    // Polls every 10 ms instead of waiting for a signal: a modal runs its own event loop, the
    // timer keeps firing inside it, and so the handler runs while the modal is open.
    explicit ModalWatcher(Handler handler)
        : m_handler(std::move(handler))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            // The handler spins the event loop itself through qWait and QTRY, so this lambda
            // re-enters while it runs; comparing with m_last makes those re-entries return.
            // Because m_last is a QPointer it turns null once that modal is deleted, so a later
            // modal at the same address still counts as new.
            if (!modal || modal == m_last)
                return;
            // Recorded before the handler is called, because the handler's waits let the timer
            // fire again for this same modal.
            m_last = modal;
            ++m_seen;
            m_handler(modal);
        });
        m_timer.start(10);
    }

    int seen() const { return m_seen; }

private:
    Handler m_handler;
    QTimer m_timer;
    QPointer<QWidget> m_last;
    int m_seen = 0;
};

// Strips the log down to raw bytes so a whole sequence can be compared with QCOMPARE against
// vectors built from kProbe and kStop.
std::vector<Bytes> framesOf(const sim::PtyLight &light)
{
    std::vector<Bytes> frames;
    for (const sim::ReceivedFrame &frame : light.frames())
        frames.push_back(frame.bytes);
    return frames;
}

} // namespace

class LightLinkTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function and before each data row, so every test starts with a newly
    // plugged-in pty light, an empty device map and a new window and link.
    void init()
    {
        m_light = std::make_unique<sim::PtyLight>();
        std::string error;
        // If the simulator cannot plug in, the test fails here with the simulator's error text as
        // the message.
        QVERIFY2(m_light->plugIn(&error), error.c_str());
        m_port = QString::fromStdString(m_light->portPath());
        m_window = std::make_unique<frmMain>();
        auto map = std::make_unique<TestDeviceMap>();
        // Taken before the map is moved into the link; after the move this pointer is the only way
        // the test reaches the list.
        m_entries = map->m_entries;
        m_link = std::make_unique<LightLink>(*m_window, std::move(map));
    }

    void cleanup()
    {
        // Link first, then window, then light: the link holds the window by reference and talks to
        // the light's port.
        m_link.reset();
        m_window.reset();
        m_light.reset();
    }

    void monitorFollowsTheAdapter()
    {
        // Starts from the unconnected look so the first tick has something to change.
        m_window->showDeviceConnected(false);
        QSignalSpy checked(m_link.get(), &LightLink::monitorChecked);

        // With no entry in the map, the tick sends nothing and the warning stays.
        m_link->tick();
        QVERIFY(m_light->frames().empty());
        QVERIFY(m_window->noDeviceShown());

        // Plugged in with the light answering: five probes, one stop, the connected look.
        plugAdapter();
        m_link->tick();
        // The light check completes asynchronously; monitorChecked carries true when the light
        // answered.
        QVERIFY(checked.wait(5000));
        QCOMPARE(checked.takeFirst().at(0).toBool(), true);
        QVERIFY(!m_window->noDeviceShown());
        QVERIFY(m_window->PicSendicon()->isVisibleTo(m_window.get()));
        QVERIFY(m_window->action("mnuStart")->isEnabled());
        QVERIFY(m_light->waitForFrames(6, 5s));
        auto expected = std::vector<Bytes>(5, kProbe);
        expected.push_back(kStop);
        QCOMPARE(framesOf(*m_light), expected);

        // Connected, the monitor only looks for the adapter.
        m_light->clearLog();
        m_link->tick();
        // Gives any frame a tick might send time to arrive before the log is checked as empty.
        QTest::qWait(300);
        QVERIFY(m_light->frames().empty());

        // Pulled out: the warning at once, nothing sent.
        m_entries->clear();
        // Removal takes effect within this tick, so unlike plugging in no wait is needed before
        // the checks.
        m_link->tick();
        QVERIFY(m_window->noDeviceShown());
        QVERIFY(m_window->txtNodevice()->isVisibleTo(m_window.get()));
        QVERIFY(!m_window->PicSendicon()->isVisibleTo(m_window.get()));
        QVERIFY(!m_window->action("mnuTransfer")->isEnabled());
        QVERIFY(m_window->portName().isEmpty());
        QVERIFY(m_light->frames().empty());
    }

    void silentLightStaysUnconnected()
    {
        m_window->showDeviceConnected(false);
        m_light->setFaults({.silent = true});
        plugAdapter();
        QSignalSpy checked(m_link.get(), &LightLink::monitorChecked);
        // Each tick is expected to probe once and stop once, and waitForFrames counts the whole
        // log: tick 1 waits for 2 frames, tick 2 for 4. An unconnected light is therefore probed
        // again on every tick.
        for (int tick = 1; tick <= 2; ++tick) {
            m_link->tick();
            QVERIFY(checked.wait(5000));
            QCOMPARE(checked.takeFirst().at(0).toBool(), false);
            QVERIFY(m_window->noDeviceShown());
            QVERIFY(m_light->waitForFrames(2 * static_cast<std::size_t>(tick), 5s));
        }
        QCOMPARE(framesOf(*m_light), (std::vector<Bytes>{kProbe, kStop, kProbe, kStop}));
    }

    void transferLeavesTheProgramOnTheLight_data()
    {
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<bool>("split");
        // Baseline row: the reply arrives whole and without delay.
        QTest::newRow("answers at once") << 0 << false;
        // The stop's answer comes after its read window closed, or in two parts: it must not
        // be taken for the program's answer.
        QTest::newRow("answers late") << 300 << false;
        QTest::newRow("answers in two parts") << 0 << true;
        QTest::newRow("late and in two parts") << 300 << true;
    }

    void transferLeavesTheProgramOnTheLight()
    {
        QFETCH(int, delayMs);
        QFETCH(bool, split);
        connectWindow();
        // Delay and split shape the light's replies, including the one to the stop that the link
        // sends before the program.
        m_light->setFaults({.splitReply = split, .replyDelay = std::chrono::milliseconds(delayMs)});
        LightProgram &program = m_window->program();
        QVERIFY(program.setColour(0, LedColour::Green));
        QVERIFY(program.setColour(1, LedColour::Purple));
        QVERIFY(program.setTime(1, 21));
        program.setSoundShown(true);
        QVERIFY(program.setSoundOn(true));
        // Hiding panel B switches its sound sensor off before anything is sent.
        m_window->toggleSoundPanel();

        QString status;
        QString title;
        bool exitEnabled = false;
        int beeps = 0;
        // The handler runs inside the progress window's loop: it waits up to 10 s for the exit
        // button, records what the window shows at that moment, then clicks exit, which ends the
        // modal and lets transferProgram return.
        ModalWatcher watcher([&](QWidget *modal) {
            auto *progress = qobject_cast<frmSendtoSCM *>(modal);
            QVERIFY(progress);
            connect(progress, &frmSendtoSCM::beepSounded, [&] { ++beeps; });
            QCOMPARE(progress->windowTitle(), QStringLiteral("プログラムを転送しています"));
            QTRY_VERIFY_WITH_TIMEOUT(progress->btnExit()->isEnabled(), 10000);
            status = progress->lblStatus()->text();
            title = progress->windowTitle();
            exitEnabled = true;
            QTest::mouseClick(progress->btnExit(), Qt::LeftButton);
        });
        QSignalSpy shown(m_link.get(), &LightLink::transferShown);
        // Returns only after the watcher has clicked exit, so the values it captured are final
        // when checked below.
        m_link->transferProgram();
        QCOMPARE(shown.count(), 1);
        QVERIFY(exitEnabled);
        QCOMPARE(status, QStringLiteral("転送完了"));
        QCOMPARE(title, QStringLiteral("プログラムを転送しました"));
        // Exactly one beep, for the finished transfer; refusedOrSilentTransferSaysSo expects none
        // on failure.
        QCOMPARE(beeps, 1);

        // Rebuilt from the same program to compare with what the light stored, byte for byte.
        const TransferFrame frame = buildTransferFrame(program);
        QCOMPARE(frame[74], std::uint8_t(0));
        QVERIFY(m_light->program().has_value());
        QVERIFY(*m_light->program() == frame);
        // The light's first logged frame is the stop, so the transfer begins by stopping the
        // light.
        QCOMPARE(m_light->frames().front().bytes, kStop);
    }

    void refusedOrSilentTransferSaysSo_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::newRow("refused") << false;
        QTest::newRow("silent") << true;
    }

    void refusedOrSilentTransferSaysSo()
    {
        QFETCH(bool, silent);
        connectWindow();
        // Each row picks one fault: a light that answers nothing, or one that refuses every
        // command.
        m_light->setFaults(silent ? sim::Faults{.silent = true} : sim::Faults{.refuseAll = true});
        QString status;
        QString detail;
        int beeps = 0;
        // Starting values are the opposite of what is expected, so if the handler never ran each
        // check below fails instead of passing.
        int barValue = -1;
        double filledShare = 1.0;
        QString title;
        bool percentShown = true;
        ModalWatcher watcher([&](QWidget *modal) {
            auto *progress = qobject_cast<frmSendtoSCM *>(modal);
            QVERIFY(progress);
            connect(progress, &frmSendtoSCM::beepSounded, [&] { ++beeps; });
            QTRY_VERIFY_WITH_TIMEOUT(progress->btnExit()->isEnabled(), 10000);
            status = progress->lblStatus()->text();
            detail = progress->lblDetail()->text();
            barValue = progress->progress1()->value();
            // Filled pixels over bar width, a share of the bar as drawn rather than its value.
            filledShare = double(progress->progress1()->filledWidth())
                          / progress->progress1()->barArea().width();
            title = progress->windowTitle();
            percentShown = progress->lblpercent()->isVisible();
            // Closed by close() rather than the exit button; the outcome is already shown, so the
            // window accepts it.
            progress->close();
        });
        m_link->transferProgram();
        QCOMPARE(status, QStringLiteral("転送できませんでした"));
        QVERIFY(detail.contains(silent ? QStringLiteral("返事がありません")
                                       : QStringLiteral("受け付けませんでした")));
        QCOMPARE(beeps, 0);
        QCOMPARE(title, QStringLiteral("プログラムを転送できませんでした"));
        // The silent light takes longer than the bar needs to run: it still stops where the
        // light's answer was awaited, a fifth of it plainly empty.
        QVERIFY2(barValue >= 0 && barValue <= frmSendtoSCM::kWaitForLightPercent,
                 qPrintable(QString::number(barValue)));
        // 0.81 leaves a little room above four fifths for rounding of the drawn width.
        QVERIFY2(filledShare <= 0.81, qPrintable(QString::number(filledShare)));
        QVERIFY(!percentShown);
    }

    void transferWindowStaysUntilTheLightAnswers_data()
    {
        QTest::addColumn<QString>("way"); // how the pupil tries to close it
        QTest::addColumn<bool>("silent"); // the light never answers; otherwise it is slow
        QTest::addColumn<QString>("status");

        const QString done = QStringLiteral("転送完了");
        const QString failed = QStringLiteral("転送できませんでした");
        // Four rows: each way of closing against a slow light that finishes and a silent one that
        // fails.
        for (const QString &way : {QStringLiteral("Escape"), QStringLiteral("close box")}) {
            QTest::addRow("%s, slow light", qPrintable(way)) << way << false << done;
            QTest::addRow("%s, silent light", qPrintable(way)) << way << true << failed;
        }
    }

    // While "転送中..." runs, neither Escape nor the close box takes the window away: the pupil
    // would never learn whether the light took the program. Once the outcome shows, both close
    // it as before.
    void transferWindowStaysUntilTheLightAnswers()
    {
        QFETCH(QString, way);
        QFETCH(bool, silent);
        QFETCH(QString, status);
        connectWindow();
        // Long enough that the tries below fall well inside the transfer.
        m_light->setFaults(silent ? sim::Faults{.silent = true}
                                  : sim::Faults{.storeTime = std::chrono::milliseconds(1500)});
        // Escape goes to the widget as a key press; the close box is imitated by a QCloseEvent
        // sent to the window handle, not to the widget, which is where the window system delivers
        // it.
        const auto tryToClose = [&way](QWidget *window) {
            if (way == u"Escape") {
                QTest::keyClick(window, Qt::Key_Escape);
            } else {
                // As the window system delivers a click on the close box.
                QCloseEvent close;
                QApplication::sendEvent(window->windowHandle(), &close);
            }
        };
        QStringList statusWhileTried;
        QString statusShown;
        bool closedAfterwards = false;
        ModalWatcher watcher([&](QWidget *modal) {
            auto *progress = qobject_cast<frmSendtoSCM *>(modal);
            QVERIFY(progress);
            // Tries start only once the window is exposed, so they act on a window the pupil could
            // see.
            QVERIFY(QTest::qWaitForWindowExposed(progress));
            // Three tries 100 ms apart, about 300 ms in all, well inside the 1.5 s store time of
            // the slow light.
            for (int attempt = 0; attempt < 3; ++attempt) {
                QTest::qWait(100);
                statusWhileTried << progress->lblStatus()->text();
                tryToClose(progress);
                QVERIFY(progress->isVisible());
            }
            // Once exit is enabled the outcome is shown, and the same attempt to close must now
            // succeed.
            QTRY_VERIFY_WITH_TIMEOUT(progress->btnExit()->isEnabled(), 10000);
            statusShown = progress->lblStatus()->text();
            tryToClose(progress);
            closedAfterwards = !progress->isVisible();
        });
        QSignalSpy shown(m_link.get(), &LightLink::transferShown);
        m_link->transferProgram();
        QCOMPARE(shown.count(), 1);
        // Each of the three tries found the window still in its sending state.
        QCOMPARE(statusWhileTried, QStringList(3, QStringLiteral("転送中...")));
        QCOMPARE(statusShown, status);
        QVERIFY(closedAfterwards);
    }

    void unopenablePortIsExplained()
    {
        connectWindow();
        // The process id makes the path unique to this run and unlikely to exist as a device.
        const QString missing = QStringLiteral("/dev/lumora-missing-%1")
                                    .arg(QCoreApplication::applicationPid());
        m_window->setPortName(missing);
        QStringList texts;
        QStringList titles;
        ModalWatcher watcher([&](QWidget *modal) {
            if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                texts << box->text();
                titles << box->windowTitle();
                box->accept();
            } else {
                // The progress window closes by itself once the port is known to be missing.
                texts << modal->metaObject()->className();
            }
        });
        m_link->transferProgram();
        QTRY_VERIFY(!texts.isEmpty() && texts.last().contains(u'\n'));
        QCOMPARE(titles.last(), QStringLiteral("ライトとのつながり"));
        // In the connection doctor's words: the pupil's sentence names no path, the teacher's
        // line under it does.
        const QStringList lines = texts.last().split(u'\n');
        QVERIFY2(!lines[0].contains(u'/'), qPrintable(lines[0]));
        QVERIFY2(lines[1].startsWith(QStringLiteral("先生へ: ")), qPrintable(lines[1]));
        QVERIFY(lines[1].contains(missing));
        // Nothing reached the light, since the link was pointed at the missing port instead.
        QVERIFY(m_light->frames().empty());

        texts.clear();
        // Start uses the same port, so its message must also name the missing path.
        m_link->startProgram();
        QTRY_VERIFY_WITH_TIMEOUT(!texts.isEmpty(), 5000);
        QVERIFY(texts.last().contains(missing));
    }

    void startAndStopConfirmOnlyWhatTheLightTook()
    {
        connectWindow();
        QStringList seen;
        // Handles all three kinds of modal these commands open: the program's own message window,
        // a plain message box and the progress window.
        ModalWatcher watcher([&](QWidget *modal) {
            if (auto *message = qobject_cast<frmMsgbox *>(modal)) {
                seen << message->message();
                message->accept();
            } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                seen << box->text();
                box->accept();
            } else if (auto *progress = qobject_cast<frmSendtoSCM *>(modal)) {
                QTRY_VERIFY_WITH_TIMEOUT(progress->btnExit()->isEnabled(), 10000);
                progress->accept();
            }
        });
        // Each command below waits for this signal before the last recorded message is checked.
        QSignalSpy shown(m_link.get(), &LightLink::commandShown);

        // Nothing stored yet: the light refuses to start.
        m_link->startProgram();
        QVERIFY(shown.wait(5000));
        QVERIFY(seen.last().contains(QStringLiteral("受け付けませんでした")));

        // Stores a program first; the watcher clicks through the progress window once its exit
        // button is enabled.
        m_link->transferProgram();
        m_link->startProgram();
        QVERIFY(shown.wait(5000));
        QCOMPARE(seen.last(), QStringLiteral("プログラム開始"));
        QVERIFY(m_light->running());

        m_link->stopProgram();
        QVERIFY(shown.wait(5000));
        QCOMPARE(seen.last(), QStringLiteral("プログラム停止"));
        QVERIFY(!m_light->running());

        // Only this stop goes unanswered; the light was already stopped by the one before.
        m_light->setFaults({.silent = true});
        m_link->stopProgram();
        QVERIFY(shown.wait(5000));
        QVERIFY(seen.last().contains(QStringLiteral("返事がありません")));
    }

    // The virtual light of lumora --simulate, found through the same serial-device map as a
    // real adapter: pulling its plug and plugging it back in moves the window between looks.
    void virtualLightComesAndGoes()
    {
        // A private runtime dir with owner-only rights, as the XDG base directory rules require,
        // set as XDG_RUNTIME_DIR so whatever is placed under the runtime dir stays inside this
        // temporary one.
        QTemporaryDir runtime;
        QFile::setPermissions(runtime.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());

        sim::VirtualLight light;
        QVERIFY(light.plugIn());
        frmMain window;
        window.showDeviceConnected(false);
        // The system map, not TestDeviceMap: the virtual light must be found the way a real
        // adapter is.
        LightLink link(window, createSystemSerialDeviceMap());
        QSignalSpy checked(&link, &LightLink::monitorChecked);

        link.tick();
        QVERIFY(checked.wait(5000));
        QVERIFY(!window.noDeviceShown());

        light.unplug();
        // Unplugging takes effect within this tick, with no wait needed.
        link.tick();
        QVERIFY(window.noDeviceShown());

        QVERIFY(light.plugIn());
        link.tick();
        QVERIFY(checked.wait(5000));
        QVERIFY(!window.noDeviceShown());
        // After replugging, the window holds the virtual light's current port path.
        QCOMPARE(window.portName(), light.portPath());

        // Puts back the runtime dir saved above for the tests that follow.
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
    }

    void progressWindowRunsItsBar()
    {
        frmSendtoSCM window;
        window.TimerStatus()->stop(); // the test ticks by hand
        QSignalSpy beeps(&window, &frmSendtoSCM::beepSounded);
        QCOMPARE(window.windowTitle(), QStringLiteral("プログラムを転送しています"));
        // Acknowledged before any tick, so the bar runs past the wait point straight on to 100.
        window.setAcknowledged();
        // Ticks 1 to 99 each move the bar one percent, and none of them may finish early.
        for (int tick = 1; tick < 100; ++tick) {
            window.tick();
            QVERIFY(!window.btnExit()->isEnabled());
            QCOMPARE(window.lblStatus()->text(), QStringLiteral("転送中..."));
        }
        QCOMPARE(window.lblpercent()->text(), QStringLiteral("99%"));
        // The 100th tick brings the bar to 100% and finishes the transfer.
        window.tick();
        QCOMPARE(window.lblpercent()->text(), QStringLiteral("100%"));
        QCOMPARE(window.lblStatus()->text(), QStringLiteral("転送完了"));
        QVERIFY(window.btnExit()->isEnabled());
        // By the tick after that, exactly one beep has sounded and the timer has stopped.
        window.tick();
        QCOMPARE(beeps.count(), 1);
        QVERIFY(!window.TimerStatus()->isActive());

        // Becoming the active window again starts the bar from 0.
        QEvent activate(QEvent::WindowActivate);
        // Activation resets the bar to 0, disables exit and restarts the timer at a 10 ms
        // interval.
        QApplication::sendEvent(&window, &activate);
        QCOMPARE(window.progress1()->value(), 0);
        QVERIFY(!window.btnExit()->isEnabled());
        QCOMPARE(window.TimerStatus()->interval(), 10);
        QVERIFY(window.TimerStatus()->isActive());
    }

    void failedTransferShowsWhereTheBarStoppedAndWhy_data()
    {
        QTest::addColumn<int>("ticks");
        QTest::addColumn<QString>("reason");

        // Builds the reason the link would show for a failed program frame with this outcome and
        // reply.
        const auto message = [](CommandOutcome outcome, const std::string &reply = {}) {
            CommandResult result;
            result.outcome = outcome;
            result.reply = reply;
            return commandFailureMessage(FrameKind::Program, result);
        };
        // No ticks at all: the bar stays at 0.
        QTest::newRow("silent at once") << 0 << message(CommandOutcome::NoReply);
        // 37 ticks: the bar stops part way, at min(37, kWaitForLightPercent).
        QTest::newRow("refused part way") << 37 << message(CommandOutcome::Refused);
        // The bar has run as far as it may before the light answers.
        QTest::newRow("unplugged late") << 150 << message(CommandOutcome::DeviceLost);
        // A long reply, to check that a long unbroken string still fits in the reason box once
        // wrapped.
        QTest::newRow("odd long reply")
            << 150
            << message(CommandOutcome::Unexpected, "05 66 FF 9A 06 00 13 7F 41 42 43 44 45 46");
        // A one-word reason, the short end of the range.
        QTest::newRow("one word") << 64 << QStringLiteral("エラー");
    }

    // On the real widgets: the bar stays where it stopped, no percentage is shown, and the reason
    // as the label draws it fits a box that lies in the window clear of the picture and of every
    // control.
    void failedTransferShowsWhereTheBarStoppedAndWhy()
    {
        QFETCH(int, ticks);
        QFETCH(QString, reason);

        frmSendtoSCM window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.TimerStatus()->stop(); // the test ticks by hand
        for (int tick = 0; tick < ticks; ++tick)
            window.tick();
        const int stoppedAt = window.progress1()->value();
        // Without an acknowledgement the bar never passes kWaitForLightPercent, so 150 ticks stop
        // at the wait point while 0 ticks stay at 0.
        QCOMPARE(stoppedAt, std::min(ticks, frmSendtoSCM::kWaitForLightPercent));
        window.setFailed(reason);
        // Activation after a failure must not restart the bar, unlike after success in
        // progressWindowRunsItsBar.
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(&window, &activate);
        QVERIFY(!window.TimerStatus()->isActive());
        QCOMPARE(window.progress1()->value(), stoppedAt);
        QVERIFY(window.progress1()->isVisible());
        QCOMPARE(window.lblStatus()->text(), QStringLiteral("転送できませんでした"));
        QVERIFY(window.btnExit()->isEnabled());

        QRect picture;
        // Visible labels are checked for a percent sign, and the one label holding a pixmap is
        // taken as the picture.
        for (const QLabel *label : window.findChildren<QLabel *>()) {
            if (label->isVisible())
                QVERIFY2(!label->text().contains(u'%'), qPrintable(label->text()));
            if (!label->pixmap().isNull())
                picture = label->geometry();
        }
        QCOMPARE(picture, QRect(0, 0, 298, 215));

        // The status is whole, and the controls keep clear of each other.
        const QLabel *status = window.lblStatus();
        // The status label's content width holds its whole text on one line.
        QVERIFY(QFontMetrics(status->font()).horizontalAdvance(status->text())
                <= status->contentsRect().width());
        const QList<QRect> controls = {window.btnExit()->geometry(),
                                       window.progress1()->geometry(),
                                       status->geometry()};
        // Every pair of controls is checked, each pair once.
        for (qsizetype i = 0; i < controls.size(); ++i) {
            for (qsizetype j = i + 1; j < controls.size(); ++j)
                QVERIFY(!controls[i].intersects(controls[j]));
        }

        const QLabel *detail = window.lblDetail();
        QVERIFY(detail->isVisible());
        QCOMPARE(detail->text(), reason);
        // A height of 10000 leaves room for any wrapped height, so drawn is the real size of the
        // wrapped reason, checked against the label's own size.
        const QRect drawn = QFontMetrics(detail->font())
                                .boundingRect(QRect(0, 0, detail->width(), 10000),
                                              int(detail->alignment()) | Qt::TextWordWrap,
                                              reason);
        QVERIFY2(drawn.width() <= detail->width() && drawn.height() <= detail->height(),
                 qPrintable(QStringLiteral("%1x%2 drawn in %3x%4")
                                .arg(drawn.width())
                                .arg(drawn.height())
                                .arg(detail->width())
                                .arg(detail->height())));
        // The reason's parent must be a box of its own that sits inside the window and clear of
        // the picture and of every control.
        const QWidget *box = detail->parentWidget();
        QVERIFY2(box != &window, "the reason sits in a box of its own");
        QVERIFY(box->isVisible());
        QVERIFY(box->rect().contains(detail->geometry()));
        QVERIFY(window.rect().contains(box->geometry()));
        QVERIFY(!box->geometry().intersects(picture));
        for (const QRect &control : controls)
            QVERIFY(!box->geometry().intersects(control));
    }

    void progressWindowWaitsForTheLight()
    {
        frmSendtoSCM window;
        window.TimerStatus()->stop();
        // Without setAcknowledged, 100 ticks stop at the wait point, and the timer stops itself
        // there.
        for (int tick = 0; tick < 100; ++tick)
            window.tick();
        QCOMPARE(window.lblStatus()->text(), QStringLiteral("転送中..."));
        QVERIFY(!window.btnExit()->isEnabled());
        // The last part is the light's: the bar waits for its answer, then runs on.
        QCOMPARE(window.progress1()->value(), frmSendtoSCM::kWaitForLightPercent);
        QCOMPARE(window.lblpercent()->text(),
                 QStringLiteral("%1%").arg(frmSendtoSCM::kWaitForLightPercent));
        QVERIFY(!window.TimerStatus()->isActive());
        // Acknowledging restarts the timer; it is stopped again so the remaining ticks are counted
        // by hand.
        window.setAcknowledged();
        QVERIFY(window.TimerStatus()->isActive());
        window.TimerStatus()->stop();
        // 100 minus kWaitForLightPercent ticks take the bar from the wait point to 100; the status
        // changes only with the last of them.
        for (int tick = frmSendtoSCM::kWaitForLightPercent; tick < 100; ++tick) {
            QCOMPARE(window.lblStatus()->text(), QStringLiteral("転送中..."));
            window.tick();
        }
        QCOMPARE(window.lblStatus()->text(), QStringLiteral("転送完了"));
        QVERIFY(window.btnExit()->isEnabled());
        QCOMPARE(window.progress1()->value(), 100);
        QCOMPARE(window.lblpercent()->text(), QStringLiteral("100%"));
    }

private:
    // Appends an entry with the pty's path; the next tick sees it.
    void plugAdapter()
    {
        m_entries->append({QStringLiteral("Prolific USB-to-Serial Comm Port (test)"), m_port});
    }

    // Puts the window straight into the connected look on the pty port without a monitor tick, so
    // command tests send no probes first and the light's log starts with the command's own frames.
    void connectWindow()
    {
        plugAdapter();
        m_window->setPortName(m_port);
        m_window->setDevicePresent(true);
        m_window->showDeviceConnected(true);
    }

    std::unique_ptr<sim::PtyLight> m_light;
    std::unique_ptr<frmMain> m_window;
    std::unique_ptr<LightLink> m_link;
    // Points to the same list as the map owned by m_link.
    std::shared_ptr<QList<SerialDeviceEntry>> m_entries;
    QString m_port;
};

// QTEST_MAIN creates the application object the widgets need; the moc include is required because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(LightLinkTest)
#include "light_link_test.moc"
