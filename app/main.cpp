// lumora: the light program editor.

#include "device/virtual_port_registry.h"
#include "editor/light_link.h"
#include "editor/main_window.h"
#include "editor/start_up.h"
#include "sim/light_window.h"
#include "sim/virtual_light.h"
#include "widgets/fonts.h"
#include "widgets/japanese_ui.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>
#include <QScreen>

#include <memory>

int main(int argc, char *argv[])
{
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
    parser.process(application);

    // A second editor ends at once and says nothing; the first one goes on undisturbed.
    lumora::InstanceLock lock;
    if (!lock.tryAcquire())
        return 0;

    // The virtual light is plugged in before start-up looks for the adapter, so discovery, the
    // start-up check and the monitor find it as they would find a real one.
    std::unique_ptr<lumora::sim::VirtualLight> light;
    std::unique_ptr<lumora::sim::frmLight> lightWindow;
    if (parser.isSet(simulateOption)) {
        light = std::make_unique<lumora::sim::VirtualLight>();
        QString error;
        if (!light->plugIn(&error)) {
            QMessageBox::warning(nullptr,
                                 QStringLiteral("Oruvo"),
                                 QStringLiteral("バーチャルライトを用意できませんでした：") + error);
        }
        lightWindow = std::make_unique<lumora::sim::frmLight>(light.get());
    }

    const QString fixedPort = parser.value(portOption);
    lumora::frmMain window;
    lumora::checkLightAtStartUp(window, fixedPort);
    lumora::LightLink link(window, lumora::createSystemSerialDeviceMap());
    link.setFixedPort(fixedPort);
    link.startMonitor();
    window.show();
    if (const QScreen *screen = window.screen()) {
        QRect frame = window.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window.move(frame.topLeft());
    }
    if (lightWindow) {
        // Beside the editor, where the pupil can watch it while working.
        const QRect editor = window.frameGeometry();
        lightWindow->move(editor.right() + 12, editor.top());
        lightWindow->show();
    }
    return application.exec();
}
