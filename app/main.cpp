// lumora: the light program editor.

#include "device/virtual_port_registry.h"
#include "editor/instance_handover.h"
#include "editor/light_link.h"
#include "editor/main_window.h"
#include "editor/recovery_file.h"
#include "editor/start_up.h"
#include "editor/user_dialogs.h"
#include "files/file_access.h"
#include "sim/light_window.h"
#include "sim/virtual_light.h"
#include "widgets/fonts.h"
#include "widgets/japanese_ui.h"
#include "widgets/window_placement.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>
#include <QScreen>

#include <cstdio>
#include <memory>

namespace {

// Between the editor and the virtual light's window, in pixels.
constexpr int kLightWindowGap = 12;

} // namespace

int main(int argc, char *argv[])
{
    lumora::reportFileSizeLimitAsFullDisk();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumora"));
    QApplication::setApplicationVersion(QStringLiteral(LUMORA_VERSION));
    lumora::registerFontSubstitutions();
    lumora::installJapaneseUserInterface();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Lumora light program editor"));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption
        portOption(QStringLiteral("port"),
                   QStringLiteral(
                       "Use this serial device for the light instead of looking for its adapter."),
                   QStringLiteral("PATH"));
    parser.addOption(portOption);
    const QCommandLineOption
        simulateOption(QStringLiteral("simulate"),
                       QStringLiteral(
                           "Plug in a virtual light and show it in a window of its own."));
    parser.addOption(simulateOption);
    const QCommandLineOption
        verboseOption(QStringLiteral("verbose"),
                      QStringLiteral("When an editor is running already, print what it answered."));
    parser.addOption(verboseOption);
    parser.addPositionalArgument(QStringLiteral("file"),
                                 QStringLiteral("A program file to open."),
                                 QStringLiteral("[FILE]"));
    parser.process(application);
    if (parser.positionalArguments().size() > 1) {
        std::fputs("開くファイルは一つだけ指定してください。\n", stderr);
        return 1;
    }
    const QString file = parser.positionalArguments().value(0);

    // A second editor never runs beside the first: it hands its file to the running one, which
    // comes to the front, and ends.
    lumora::InstanceLock lock;
    if (!lock.tryAcquire()) {
        if (const auto exitCode = lumora::handOverToRunningEditor(lock,
                                                                  file,
                                                                  parser.isSet(verboseOption)))
            return *exitCode;
    }

    // The virtual light is plugged in before start-up looks for the adapter, so discovery, the
    // start-up check and the monitor find it as they would find a real one.
    std::unique_ptr<lumora::sim::VirtualLight> light;
    std::unique_ptr<lumora::sim::frmLight> lightWindow;
    if (parser.isSet(simulateOption)) {
        light = std::make_unique<lumora::sim::VirtualLight>();
        QString error;
        if (!light->plugIn(&error)) {
            const lumora::DialogMessage message = lumora::virtualLightFailure(error);
            QMessageBox::warning(nullptr, message.title, message.text);
        }
        lightWindow = std::make_unique<lumora::sim::frmLight>(light.get());
        // The virtual light belongs to this editor: closing it alone leaves the editor running,
        // and closing the editor takes it along.
        lightWindow->setAttribute(Qt::WA_QuitOnClose, false);
    }

    const QString fixedPort = parser.value(portOption);
    lumora::frmMain window;
    // Listening before the device check, so that a second editor started meanwhile finds us;
    // what it asks waits in the socket until the window is up.
    lumora::HandoverServer handover;
    handover.listen(lock);
    lumora::HandoverReceiver receiver(window, handover);
    // Closing the editor ends the program, whatever other window is still open: an editor that
    // lived on unseen would keep the lock and take every later start and file into itself.
    QObject::connect(&window, &lumora::frmMain::closed, &application, [&handover] {
        handover.stopListening();
        QCoreApplication::quit();
    });
    // Every editor keeps a recovery copy of its own, also one that runs without the lock beside
    // another: the copies are named for their editors, so none touches another's.
    QString recoveryProblem;
    const QString recoveryPath = lumora::recoveryFilePath(&recoveryProblem);
    auto recovery = std::make_unique<lumora::RecoveryKeeper>(window, recoveryPath, recoveryProblem);
    // The light is asked through the device worker: the window shows at once, saying it looks
    // for the light, and the answer brings the beep and the connected look, or the warning.
    lumora::LightLink link(window, lumora::createSystemSerialDeviceMap());
    link.setFixedPort(fixedPort);
    link.checkAtStartUp(fixedPort);
    window.show();
    if (const QScreen *screen = window.screen()) {
        const QRect available = screen->availableGeometry();
        if (lightWindow) {
            // Beside the editor, where the pupil can watch it while working, and on the screen
            // even where both do not fit across it (a 1024-pixel projector).
            const lumora::SideBySide placement
                = lumora::placeSideBySide(window.frameGeometry().size(),
                                          lightWindow->frameGeometry().size(),
                                          kLightWindowGap,
                                          available);
            window.move(placement.first);
            lightWindow->move(placement.second);
        } else {
            QRect frame = window.frameGeometry();
            frame.moveCenter(available.center());
            window.move(lumora::keepInside(frame, available));
        }
    }
    if (lightWindow)
        lightWindow->show();
    // From the event loop, once the window is up: a box about a file that cannot be read, or the
    // question about a program a crash left unsaved, sits over it.
    QMetaObject::invokeMethod(
        &window,
        [&window, &recovery, file] { lumora::startUpWithRecovery(window, *recovery, file); },
        Qt::QueuedConnection);
    return application.exec();
}
