// The page output demonstration: printing from it leaves the preview as it was, page label
// included, and says honestly whether the document reached the printer.

#include "app/page_demo_window.h"
#include "page_output/preview_view.h"
#include "page_output/print_preview.h"
#include "widgets/window_placement.h"

#include "scripted_printer_dialogs.h"

#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using lumora::PageDemoWindow;

// Qt Test suite for PageDemoWindow. The data-driven print test runs once for each row: it prints
// page 3 of 4 into a temporary PDF path that is either writable or inside a folder that was never
// created. It then checks that the page label and the shown page are unchanged, that the status
// bar reports the outcome, and whether the file exists. A second test checks that fitOntoScreen
// keeps the window's frame inside the screen's available area.
class PageDemoTest : public QObject
{
    Q_OBJECT

private slots:
    void printingKeepsThePageLabel_data();
    void printingKeepsThePageLabel();
    void windowFitsTheScreen();
};

void PageDemoTest::printingKeepsThePageLabel_data()
{
    // writable chooses whether the PDF path can be created; message is the status bar text
    // expected after printing.
    QTest::addColumn<bool>("writable");
    QTest::addColumn<QString>("message");
    QTest::newRow("printed") << true << QStringLiteral("印刷しました");
    QTest::newRow("no such folder") << false << QStringLiteral("印刷できませんでした。");
}

void PageDemoTest::printingKeepsThePageLabel()
{
    QFETCH(bool, writable);
    QFETCH(QString, message);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // The "missing" subfolder is never created inside the temporary directory, so output to this
    // path has no folder to go into.
    const QString pdf = writable ? folder.filePath(QStringLiteral("demo.pdf"))
                                 : folder.filePath(QStringLiteral("missing/demo.pdf"));

    PageDemoWindow window;
    window.show();
    // Installs scripted printer dialogs built from printToFile(pdf); the unique_ptr passes their
    // ownership to the document.
    window.document()->setPrinterDialogs(
        std::make_unique<lumora::test::ScriptedPrinterDialogs>(lumora::test::printToFile(pdf)));
    // showPage takes a zero-based index: 2 is labelled as page 3 of 4, and shownPage() reads back
    // 2.
    window.showPage(2);
    QCOMPARE(window.view()->pageLabel()->text(), QStringLiteral("ページ 3 / 4"));

    window.printDocument();
    QCOMPARE(window.view()->pageLabel()->text(), QStringLiteral("ページ 3 / 4"));
    QCOMPARE(window.view()->shownPage(), 2);
    QCOMPARE(window.statusBar()->currentMessage(), message);
    QCOMPARE(QFile::exists(pdf), writable);
}

// On a small screen (the offscreen platform's is 800×800) the demo opens no larger than the
// screen's free area, and wholly on it.
void PageDemoTest::windowFitsTheScreen()
{
    PageDemoWindow window;
    window.show();
    lumora::fitOntoScreen(window);
    // Waits until the window is exposed, so frameGeometry reflects its actual placement before it
    // is compared.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect available = window.screen()->availableGeometry();
    // On failure, reports the frame's position and size against the available area's size.
    QVERIFY2(available.contains(window.frameGeometry()),
             qPrintable(QStringLiteral("%1,%2 %3x%4 on %5x%6")
                            .arg(window.frameGeometry().x())
                            .arg(window.frameGeometry().y())
                            .arg(window.frameGeometry().width())
                            .arg(window.frameGeometry().height())
                            .arg(available.width())
                            .arg(available.height())));
}

QTEST_MAIN(PageDemoTest)
#include "page_demo_test.moc"
