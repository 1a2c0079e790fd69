// lumora: the light program editor.

#include "device/virtual_port_registry.h"
#include "editor/light_link.h"
#include "editor/main_window.h"
#include "editor/start_up.h"
#include "widgets/fonts.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QScreen>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumora"));
    QApplication::setApplicationVersion(QStringLiteral(LUMORA_VERSION));
    lumora::registerFontSubstitutions();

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
    parser.process(application);

    // A second editor ends at once and says nothing; the first one goes on undisturbed.
    lumora::InstanceLock lock;
    if (!lock.tryAcquire())
        return 0;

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
    return application.exec();
}
