// lumora-page-demo: a document of several pages in the page output component's preview, for
// trying the preview by hand: zoom levels and the zoom menu, whole page and page width,
// thumbnails, the navigation bar, panning with the mouse, page numbers, the clipboard and saving
// a page as a bitmap.
//
//   lumora-page-demo [--zoom 0..7] [--page N]   starts at that zoom level and page (from 1)

#include "app/page_demo_window.h"
#include "widgets/fonts.h"
#include "widgets/window_placement.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QString>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Lumora"));
    lumora::registerFontSubstitutions();
    QCommandLineParser options;
    options.setApplicationDescription(
        QStringLiteral("The page output component's preview on a sample document."));
    options.addHelpOption();
    const QCommandLineOption zoom(QStringLiteral("zoom"),
                                  QStringLiteral("Zoom level to start at (0..7)."),
                                  QStringLiteral("level"));
    const QCommandLineOption page(QStringLiteral("page"),
                                  QStringLiteral("Page to start at, from 1."),
                                  QStringLiteral("number"));
    options.addOption(zoom);
    options.addOption(page);
    options.process(application);

    lumora::PageDemoWindow window;
    window.show();
    lumora::fitOntoScreen(window);
    if (options.isSet(page))
        window.showPage(options.value(page).toInt() - 1);
    if (options.isSet(zoom))
        window.setZoom(options.value(zoom).toInt());
    return QApplication::exec();
}
