// The connection doctor as a pupil meets it: a click on the warning in the device area opens
// it, it tells why the light is not found, looks again on request and, once the light answers,
// says so, closes on OK and leaves the editor connected.

#include "editor/connection_doctor.h"

#include "device/device_worker.h"
#include "device/virtual_port_registry.h"
#include "editor/light_link.h"
#include "editor/main_window.h"
#include "sim/pty_light.h"

#include "private_config.h"
#include "private_runtime.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

using namespace lumora;
using lumora::test::PrivateRuntime;

namespace {

const QString kProlific = QStringLiteral("Prolific USB-to-Serial Comm Port");

// A virtual light listed among the serial devices as the light's adapter.
struct ListedLight
{
    sim::PtyLight light;
    VirtualPortRegistration registration;
    QString port;

    bool plugIn(bool silent = false)
    {
        std::string error;
        if (!light.plugIn(&error))
            return false;
        if (silent) {
            sim::Faults faults;
            faults.silent = true;
            light.setFaults(faults);
        }
        port = QString::fromStdString(light.portPath());
        QString registrationError;
        return registration.registerPort(kProlific, port, &registrationError);
    }
};

QString nameOf(QWidget *widget)
{
    return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
}

QString descriptionOf(QWidget *widget)
{
    return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Description);
}

bool waitUntilChecked(frmDoctor &doctor)
{
    QSignalSpy checked(&doctor, &frmDoctor::checked);
    return !doctor.checking() || checked.wait(10000);
}

} // namespace

class ConnectionDoctorTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_runtime = std::make_unique<PrivateRuntime>();
        QVERIFY(m_runtime->isValid());
    }
    void cleanup() { m_runtime.reset(); }

    // Nothing attached: the sentence for the pupil and the remedy for the teacher.
    void tellsThatNothingIsAttached()
    {
        DeviceLink link;
        frmDoctor doctor(link, QString());
        QVERIFY(doctor.checking());
        QCOMPARE(doctor.message()->text(), QStringLiteral("しらべています…"));
        QVERIFY(!doctor.recheckButton()->isEnabled());
        QVERIFY(waitUntilChecked(doctor));
        QVERIFY2(doctor.message()->text().startsWith(
                     QStringLiteral("ライトのケーブルが見つかりません")),
                 qPrintable(doctor.message()->text()));
        QVERIFY(!doctor.fix()->text().isEmpty());
        QVERIFY(doctor.recheckButton()->isEnabled());
        QCOMPARE(doctor.closeButton()->text(), QStringLiteral("閉じる"));
    }

    // In a classroom the doctor names a light by the seat a teacher gave it, before its port.
    void namesTheSeat()
    {
        test::PrivateConfig config;
        QVERIFY(config.isValid());
        ListedLight light;
        QVERIFY(light.plugIn(true));
        {
            QFile seats(config.userFile(QStringLiteral("seats.conf")));
            QVERIFY(seats.open(QIODevice::WriteOnly));
            seats.write((light.port + QStringLiteral("=3班\n")).toUtf8());
        }
        DeviceLink link;
        frmDoctor doctor(link, QString());
        QTRY_VERIFY_WITH_TIMEOUT(!doctor.checking(), 10000);
        const QString said = doctor.message()->text() + u'\n' + doctor.fix()->text();
        QVERIFY2(said.contains(QStringLiteral("3班の ") + light.port), qPrintable(said));
    }

    // "もう一度確認" after the light is plugged in finds it; OK then closes the window.
    void looksAgainAndFindsTheLight()
    {
        DeviceLink link;
        frmDoctor doctor(link, QString());
        QVERIFY(waitUntilChecked(doctor));
        QVERIFY(!doctor.message()->text().contains(QStringLiteral("見つかりました")));

        ListedLight light;
        QVERIFY(light.plugIn());
        QSignalSpy found(&doctor, &frmDoctor::lightFound);
        QTest::mouseClick(doctor.recheckButton(), Qt::LeftButton);
        QVERIFY(doctor.checking());
        QVERIFY(found.wait(10000));
        QCOMPARE(found.first().first().toString(), light.port);
        QVERIFY2(doctor.message()->text().startsWith(QStringLiteral("ライトが見つかりました")),
                 qPrintable(doctor.message()->text()));
        QCOMPARE(doctor.closeButton()->text(), QStringLiteral("OK"));
        // The five probes of the check reached the light.
        QCOMPARE(light.light.frames().size(), std::size_t(5));
    }

    // An adapter that opens with a light that does not answer is told apart from no adapter.
    void silentLightIsToldApart()
    {
        ListedLight light;
        QVERIFY(light.plugIn(true));
        DeviceLink link;
        frmDoctor doctor(link, QString());
        QSignalSpy found(&doctor, &frmDoctor::lightFound);
        QTRY_VERIFY_WITH_TIMEOUT(!doctor.checking(), 10000);
        QVERIFY(found.isEmpty());
        QVERIFY2(doctor.message()->text().contains(QStringLiteral("答えません")),
                 qPrintable(doctor.message()->text()));
        QVERIFY(doctor.fix()->text().contains(light.port));
    }

    // From the editor: a click on the warning opens the doctor; the light it finds connects the
    // editor (the transfer button shows), and the monitor goes on afterwards.
    void warningOpensTheDoctorAndItsFindConnects()
    {
        frmMain window;
        LightLink link(window, createSystemSerialDeviceMap());
        QSignalSpy startUp(&link, &LightLink::startUpChecked);
        link.checkAtStartUp(QString());
        // The adapter is looked for on the device thread.
        QVERIFY(!startUp.isEmpty() || startUp.wait(10000));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.deviceLook(), frmMain::DeviceLook::NoDevice);

        ListedLight light;
        QVERIFY(light.plugIn());
        // The monitor would find the light on its own; here the doctor is to find it.
        link.heartBeatTimer().stop();
        QString shown;
        bool monitorPaused = false;
        QTimer watcher;
        connect(&watcher, &QTimer::timeout, [&] {
            auto *doctor = qobject_cast<frmDoctor *>(QApplication::activeModalWidget());
            if (!doctor || doctor->checking())
                return;
            watcher.stop();
            monitorPaused = !link.heartBeatTimer().isActive();
            shown = doctor->message()->text();
            QTest::mouseClick(doctor->closeButton(), Qt::LeftButton);
        });
        watcher.start(10);
        QTest::mouseClick(window.PicWarning(), Qt::LeftButton);
        QVERIFY2(shown.startsWith(QStringLiteral("ライトが見つかりました")), qPrintable(shown));
        QVERIFY(monitorPaused);
        QCOMPARE(window.deviceLook(), frmMain::DeviceLook::Connected);
        QCOMPARE(window.portName(), light.port);
        QVERIFY(window.devicePresent());
        QVERIFY(link.heartBeatTimer().isActive());
    }

    // Enter presses the default button, 閉じる, wherever the focus is; it never starts another
    // look, which a pupil can only ask for with the button itself (Space on it, or a click).
    void enterCloses_data()
    {
        QTest::addColumn<QString>("focused");
        QTest::newRow("as opened") << QString();
        QTest::newRow("after a click on もう一度確認") << QStringLiteral("click");
        QTest::newRow("on もう一度確認, reached with Tab") << QStringLiteral("btnRecheck");
        QTest::newRow("in the teacher's words") << QStringLiteral("lblFix");
    }

    void enterCloses()
    {
        QFETCH(QString, focused);
        DeviceLink link;
        frmDoctor doctor(link, QString());
        doctor.show();
        QVERIFY(QTest::qWaitForWindowActive(&doctor));
        QVERIFY(waitUntilChecked(doctor));
        if (focused == QStringLiteral("click")) {
            QTest::mouseClick(doctor.recheckButton(), Qt::LeftButton);
            QVERIFY(waitUntilChecked(doctor));
        } else if (!focused.isEmpty()) {
            doctor.findChild<QWidget *>(focused)->setFocus();
        }
        QSignalSpy looked(&link, &DeviceLink::diagnosisFinished);
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : &doctor;
        QTest::keyClick(target, Qt::Key_Return);
        QVERIFY2(!doctor.checking(), "Enter started another look");
        QVERIFY(!doctor.isVisible());
        QCOMPARE(doctor.result(), int(QDialog::Accepted));
        QVERIFY(!looked.wait(300));
    }

    // With the keyboard alone: Tab goes round the teacher's words (to copy the commands) and
    // the two buttons, each named in Japanese. What a look found is the window's description,
    // renewed with every look, so a screen reader can read it while the focus stays put.
    void keyboardAndScreenReaderReachEverything()
    {
        DeviceLink link;
        frmDoctor doctor(link, QString());
        doctor.show();
        QVERIFY(QTest::qWaitForWindowActive(&doctor));
        QVERIFY(waitUntilChecked(doctor));
        QCOMPARE(nameOf(&doctor), QStringLiteral("ライトとのつながり"));
        const QString found = descriptionOf(&doctor);
        QCOMPARE(found,
                 doctor.message()->text() + QStringLiteral("\n先生へ: ") + doctor.fix()->text());

        struct Stop
        {
            QWidget *widget;
            QString name;
            QAccessible::Role role;
        };
        const Stop ring[] = {
            {doctor.closeButton(), QStringLiteral("閉じる"), QAccessible::Button},
            {doctor.fix(), doctor.fix()->text(), QAccessible::StaticText},
            {doctor.recheckButton(), QStringLiteral("もう一度確認"), QAccessible::Button},
        };
        for (const Stop &stop : ring) {
            QCOMPARE(QApplication::focusWidget(), stop.widget);
            QCOMPARE(nameOf(stop.widget), stop.name);
            QCOMPARE(QAccessible::queryAccessibleInterface(stop.widget)->role(), stop.role);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(QApplication::focusWidget(), doctor.closeButton());

        // The teacher's words, reached with Tab, are copied with the keyboard.
        QTest::keyClick(doctor.closeButton(), Qt::Key_Tab);
        QTest::keyClick(doctor.fix(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(doctor.fix()->selectedText(), doctor.fix()->text());

        // Space on もう一度確認 looks again, and says so.
        doctor.recheckButton()->setFocus();
        QTest::keyClick(doctor.recheckButton(), Qt::Key_Space);
        QVERIFY(doctor.checking());
        QCOMPARE(descriptionOf(&doctor), QStringLiteral("しらべています…"));
        QVERIFY(waitUntilChecked(doctor));
        QCOMPARE(descriptionOf(&doctor), found);
    }

    // The pupil's sentence names the light as the device area does, never a device path; the
    // path is in the teacher's words.
    void namesTheLightNotItsPath()
    {
        ListedLight light;
        QVERIFY(light.plugIn());
        DeviceLink link;
        frmDoctor doctor(link, QString());
        QSignalSpy found(&doctor, &frmDoctor::lightFound);
        QVERIFY(found.wait(10000));
        QCOMPARE(doctor.message()->text(),
                 QStringLiteral("ライトが見つかりました。\nOK を押すと、続けられます。"));

        light.light.setFaults({.silent = true});
        QTest::mouseClick(doctor.recheckButton(), Qt::LeftButton);
        QVERIFY(waitUntilChecked(doctor));
        QVERIFY2(!doctor.message()->text().contains(light.port),
                 qPrintable(doctor.message()->text()));
        QVERIFY(!doctor.message()->text().contains(u'/'));
        QVERIFY(doctor.fix()->text().contains(light.port));
    }

    // "OK" is only for a light just found: a later look that fails takes it back, with the
    // warning sign, whether the light fell silent or its cable went.
    void aLaterFailureTakesTheOkBack()
    {
        ListedLight light;
        QVERIFY(light.plugIn());
        DeviceLink link;
        frmDoctor doctor(link, QString());
        doctor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&doctor));
        QSignalSpy found(&doctor, &frmDoctor::lightFound);
        QVERIFY(found.wait(10000));
        QCOMPARE(doctor.closeButton()->text(), QStringLiteral("OK"));
        QCOMPARE(nameOf(doctor.closeButton()), QStringLiteral("OK（閉じる）"));
        QCOMPARE(descriptionOf(&doctor), doctor.message()->text());
        const QLabel *sign = doctor.findChild<QLabel *>(QStringLiteral("lblSign"));
        QVERIFY(sign);
        QVERIFY(!sign->isVisible());

        const std::vector<std::function<void()>> failures = {
            [&] { light.light.setFaults({.silent = true}); },
            [&] {
                light.registration.unregister();
                light.light.unplug();
            },
        };
        for (const auto &fail : failures) {
            light.light.setFaults({});
            QTest::mouseClick(doctor.recheckButton(), Qt::LeftButton);
            QVERIFY(waitUntilChecked(doctor));
            QCOMPARE(doctor.closeButton()->text(), QStringLiteral("OK"));
            fail();
            QTest::mouseClick(doctor.recheckButton(), Qt::LeftButton);
            QVERIFY(waitUntilChecked(doctor));
            QCOMPARE(doctor.closeButton()->text(), QStringLiteral("閉じる"));
            QCOMPARE(nameOf(doctor.closeButton()), QStringLiteral("閉じる"));
            QVERIFY(sign->isVisible());
            QVERIFY(!doctor.message()->text().contains(QStringLiteral("見つかりました")));
        }
    }

    // The warning does nothing while connected or while start-up still asks the light.
    void warningHelpsOnlyWithoutALight()
    {
        frmMain window;
        QSignalSpy help(&window, &frmMain::deviceHelpRequested);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.showDeviceLook(frmMain::DeviceLook::Checking);
        QTest::mouseClick(window.txtNodevice(), Qt::LeftButton);
        QVERIFY(help.isEmpty());
        window.showDeviceLook(frmMain::DeviceLook::NoDevice);
        QTest::mouseClick(window.txtNodevice(), Qt::LeftButton);
        QCOMPARE(help.size(), 1);
        QCOMPARE(window.PicWarning()->cursor().shape(), Qt::PointingHandCursor);
    }

private:
    std::unique_ptr<PrivateRuntime> m_runtime;
};

QTEST_MAIN(ConnectionDoctorTest)
#include "connection_doctor_test.moc"
