// lumora: the light program editor.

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

    lumora::frmMain window;
    lumora::checkLightAtStartUp(window, parser.value(portOption));
    window.show();
    if (const QScreen *screen = window.screen()) {
        QRect frame = window.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window.move(frame.topLeft());
    }
    return application.exec();
}
