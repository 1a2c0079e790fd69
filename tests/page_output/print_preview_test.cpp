/*
 * Exercises the PrintPreview component with Qt Test across units and paper tables, locale code
 * pages, page picture files, signals, printer dialogs, text layout, headers, footers, borders,
 * shapes and tables. Many tests send a document through a QPrinter set to PDF output inside a
 * temporary folder. They then run pdftotext and pdfinfo on the result and compare word boxes, in
 * points measured down from the page top, with centimetre positions passed through cmToPt. Other
 * tests read the 96 dots-per-inch page pictures the component keeps and probe pixel darkness with
 * pixelAt and darkestNear. init gives each test function a fresh folder, and ScriptedDialogs
 * stands in for the printer dialogs so a test decides what they answer.
 */
#include "page_output/line_breaks.h"
#include "page_output/page_units.h"
#include "page_output/print_preview.h"
#include "page_output/printer_dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>

using lumora::PrintPreview;

namespace {

// 72 points to the inch and 2.54 cm to the inch give about 28.3465 points per centimetre. Every
// PDF comparison converts expected centimetres with this factor, so 2 cm lands at about 56.69 pt.
constexpr double kPointsPerCm = 72.0 / 2.54;
// A4 in PDF points.
constexpr double kA4WidthPt = 595.276;
// Both sizes are the A4 centimetres times kPointsPerCm: 21 cm gives 595.276 and 29.7 cm gives
// 841.89. The landscape test expects them swapped.
constexpr double kA4HeightPt = 841.89;
// How far a word's left edge in the PDF may lie from where it was placed, in points: the
// glyph origin is exact, the rest is the printing of coordinates.
constexpr double kPositionTolerancePt = 0.3;
// The top of a word as pdftotext reports it comes from the embedded font's ascent, the same
// ascent the component hangs text from; this much is allowed, in points.
constexpr double kTopTolerancePt = 0.3;

// Monospaced faces, so n copies of the measuring character are n times its width; narrowColumn and
// the character counts in the data rows depend on that. The tests assume the font system can find
// both faces.
const QString kMonoFont = QStringLiteral("DejaVu Sans Mono");
const QString kJapaneseMonoFont = QStringLiteral("Noto Sans Mono CJK JP");

// One word of the pdftotext bounding-box output, with its box in points and y growing down the
// page, which is why yMin is compared with a centimetre top through cmToPt.
struct PdfWord
{
    int page = 0; // from 1
    double xMin = 0.0;
    double yMin = 0.0;
    double xMax = 0.0;
    double yMax = 0.0;
    QString text;
};

// A page's size in points and its words in the order the tool lists them; linesOf and lineTops
// regroup them by position.
struct PdfPage
{
    double width = 0.0;
    double height = 0.0;
    QList<PdfWord> words;
};

// Runs a helper program to completion and returns its standard output as UTF-8. A start failure, a
// run past 30 seconds or a non-zero exit code all give an empty string. readPdf then finds no
// pages and pdfPageCount returns -1, so the test fails on the counts rather than on a separate
// error.
QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The words of every page of a PDF with their boxes in points, from `pdftotext -bbox`.
QList<PdfPage> readPdf(const QString &path)
{
    // The output file "-" makes pdftotext write its HTML to standard output, which run captures.
    const QString html = run(QStringLiteral("pdftotext"),
                             {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    QList<PdfPage> pages;
    // Static, so each pattern is compiled once for the whole run. The patterns expect one tag per
    // line with the attributes in this order. A page tag opens a new PdfPage, and every later word
    // tag belongs to it.
    static const QRegularExpression pageTag(
        QStringLiteral(R"re(<page width="([\d.]+)" height="([\d.]+)">)re"));
    static const QRegularExpression wordTag(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    for (const QString &line : html.split(QLatin1Char('\n'))) {
        if (const auto page = pageTag.match(line); page.hasMatch()) {
            pages.append(PdfPage{page.captured(1).toDouble(), page.captured(2).toDouble(), {}});
        } else if (const auto word = wordTag.match(line); word.hasMatch() && !pages.isEmpty()) {
            QString text = word.captured(5);
            // The tool escapes markup characters in word text. Turning them back lets findWord and
            // the line comparisons use the plain strings the tests printed.
            text.replace(QStringLiteral("&amp;"), QStringLiteral("&"))
                .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
                .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
                .replace(QStringLiteral("&quot;"), QStringLiteral("\""));
            // The number of pages read so far is the 1-based number of the page this word sits on.
            pages.last().words.append(PdfWord{static_cast<int>(pages.size()),
                                              word.captured(1).toDouble(),
                                              word.captured(2).toDouble(),
                                              word.captured(3).toDouble(),
                                              word.captured(4).toDouble(),
                                              text});
        }
    }
    return pages;
}

// Reads the "Pages:" count from pdfinfo. It gives -1 when the tool fails or prints no such line, a
// value no expected count equals.
int pdfPageCount(const QString &path)
{
    static const QRegularExpression pagesLine(QStringLiteral(R"re(Pages:\s+(\d+))re"));
    const auto match = pagesLine.match(run(QStringLiteral("pdfinfo"), {path}));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// The words of one page grouped into lines (words whose tops agree), top to bottom, each line's
// words joined by single spaces.
QStringList linesOf(const PdfPage &page)
{
    // Sorts a copy so the page keeps the tool's order. Tops within 1 point count as the same line
    // and are ordered left to right; otherwise the higher word comes first.
    QList<PdfWord> words = page.words;
    std::stable_sort(words.begin(), words.end(), [](const PdfWord &a, const PdfWord &b) {
        if (std::abs(a.yMin - b.yMin) > 1.0)
            return a.yMin < b.yMin;
        return a.xMin < b.xMin;
    });
    QStringList lines;
    // Far above any real top, so the first word always opens a line.
    double lineTop = -1000.0;
    for (const PdfWord &word : words) {
        // A word joins the current line only when its top is within 1 point of the top of the word
        // that opened the line. For tops 100.0, 100.4 and 114.0 the result is two lines, the first
        // joining two words with a space.
        if (std::abs(word.yMin - lineTop) > 1.0) {
            lines.append(word.text);
            lineTop = word.yMin;
        } else {
            lines.last() += QLatin1Char(' ') + word.text;
        }
    }
    return lines;
}

// Returns the first word whose text matches exactly, or nullptr. The pointer refers into
// page.words, so the page must stay alive while the pointer is used. Tests check it with QVERIFY
// before reading it.
const PdfWord *findWord(const PdfPage &page, const QString &text)
{
    for (const PdfWord &word : page.words) {
        if (word.text == text)
            return &word;
    }
    return nullptr;
}

// The line tops of a page, top to bottom.
QList<double> lineTops(const PdfPage &page)
{
    // Collects each distinct top once, then sorts them ascending. A top within 1 point of one
    // already seen counts as the same line and the first value seen is kept, so the count of tops
    // gives the number of printed lines.
    QList<double> tops;
    for (const PdfWord &word : page.words) {
        bool known = false;
        for (double top : tops)
            known = known || std::abs(top - word.yMin) < 1.0;
        if (!known)
            tops.append(word.yMin);
    }
    std::sort(tops.begin(), tops.end());
    return tops;
}

// A component that prints into a PDF file in `folder`, every page of the range 1..99.
std::unique_ptr<PrintPreview> pdfPrinter(const QString &pdfPath, int fromPage = 1, int toPage = 99)
{
    // The caller owns the component. setSendToPrinter(true) sends the next document to the PDF
    // printer. The restore test shows EndDoc turns it off again, so each helper call serves one
    // document. The wide default range prints every page of the documents built here.
    auto preview = std::make_unique<PrintPreview>();
    preview->printer()->setOutputFormat(QPrinter::PdfFormat);
    preview->printer()->setOutputFileName(pdfPath);
    preview->setFromPage(fromPage);
    preview->setToPage(toPage);
    preview->setSendToPrinter(true);
    return preview;
}

// Answers the printer dialogs as a test tells it to.
class ScriptedDialogs : public lumora::PrinterDialogs
{
public:
    // Each callback receives the component's printer and returns whether the user accepted; an
    // unset callback makes its dialog report a cancel.
    std::function<bool(QPrinter &, int, int)> onPrint;
    std::function<bool(QPrinter &)> onSetup;
    std::function<bool(QPrinter &)> onPageSetup;
    // Stay -1 until print is called; then they hold the page range the component offered the
    // dialog.
    int firstPageOffered = -1;
    int lastPageOffered = -1;

    // Records the offered range before deciding, so a test can check it even when the dialog is
    // cancelled.
    bool print(QPrinter &printer, int firstPage, int lastPage, QWidget *) override
    {
        firstPageOffered = firstPage;
        lastPageOffered = lastPage;
        return onPrint ? onPrint(printer, firstPage, lastPage) : false;
    }
    bool printSetup(QPrinter &printer, QWidget *) override
    {
        return onSetup ? onSetup(printer) : false;
    }
    bool pageSetup(QPrinter &printer, QWidget *) override
    {
        return onPageSetup ? onPageSetup(printer) : false;
    }
};

} // namespace

namespace {

double cmToPt(double cm)
{
    return cm * kPointsPerCm;
}

// Margins that leave `count` + 0.5 times the width of `unit` between them, so that exactly
// `count` such characters fit on a line.
void narrowColumn(PrintPreview &preview, const QString &unit, double count)
{
    // TextWidth measures in the current font and unit, so the font must be set first. For count 10
    // and a unit width w, the right margin becomes pageWidth - 2 - 10.5w, leaving 10.5w between
    // the margins: ten characters fit and an eleventh does not.
    const double unitWidth = preview.TextWidth(unit);
    preview.setMarginLeft(2.0);
    preview.setMarginRight(preview.pageWidth() - 2.0 - (count + 0.5) * unitWidth);
}

// The darkest grey level in the square of `radius` pixels around (x, y).
int darkestNear(const QImage &image, int x, int y, int radius = 2)
{
    // Starts at white and keeps the lowest qGray value found. Points outside the picture are
    // skipped, so a probe at an edge only looks at what lies inside.
    int darkest = 255;
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
            const QPoint point(x + dx, y + dy);
            if (image.rect().contains(point))
                darkest = std::min(darkest, qGray(image.pixel(point)));
        }
    }
    return darkest;
}

// Pixels of a preview page picture (96 dots per inch) at a position in centimetres.
QPoint pixelAt(double xCm, double yCm)
{
    // About 37.795 pixels per centimetre, so (10.5, 15) cm rounds to pixel (397, 567).
    constexpr double kPixelsPerCm = 96.0 / 2.54;
    return QPoint(static_cast<int>(std::lround(xCm * kPixelsPerCm)),
                  static_cast<int>(std::lround(yCm * kPixelsPerCm)));
}

// Removes every space, so two line lists compare only by their characters and by where the lines
// break.
QStringList withoutSpaces(QStringList lines)
{
    for (QString &line : lines)
        line.remove(QLatin1Char(' '));
    return lines;
}

} // namespace

// Qt Test runs each private slot as a test function; a slot ending in _data fills the rows its
// test function fetches.
class PrintPreviewTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls it before every test function.
    void init();

    // Units and paper
    void scaleConvertsBetweenUnits_data();
    void scaleConvertsBetweenUnits();
    void positionTextsCarryTheirUnit_data();
    void positionTextsCarryTheirUnit();
    void scaleModeKeepsThePositionOnThePage();
    void paperTableSetsUnitAndPageSize_data();
    void paperTableSetsUnitAndPageSize();
    void paperCodeZeroStandsForA4();
    void codePageFollowsTheLocale_data();
    void codePageFollowsTheLocale();
    void charSetFollowsTheCodePage_data();
    void charSetFollowsTheCodePage();
    void documentTakesTheLocaleCharSet();

    // The control and its document
    void freshControlHoldsOneEmptyPage();
    void propertiesStartAtTheirDefaults_data();
    void propertiesStartAtTheirDefaults();
    void pageFilesLiveInAPrivateFolder();
    void pageFilesHoldThePages();
    void clearDeletesPageFilesAndResetsLineSpace();
    void currentPageFollowsTheShownPage();
    void eventsFollowTheDocument();
    void zoomTakesOnlyItsLevels();
    void previewViewFillsTheControl();

    // Printing
    void textLandsAtItsCentimetrePosition_data();
    void textLandsAtItsCentimetrePosition();
    void letterPaperWorksInInchesButCentimetresStillLand();
    void landscapeTurnsThePrintedPage();
    void onlyPagesInTheRangeArePrinted_data();
    void onlyPagesInTheRangeArePrinted();
    void printedDocumentLeavesPrinterModeAndPrinterAsTheyWere();

    // Dialogs
    void cancellingThePrintDialogChangesNothing();
    void printDialogRangeAndPaperAreTaken();
    void printDialogAllPagesTakesTheProposedRange();
    void pageSetupTakesMarginsAndOrientation();
    void unknownDialogTypeIsRefused();

    // Text
    void paragraphBreaksLines_data();
    void paragraphBreaksLines();
    void breakOpportunities_data();
    void breakOpportunities();
    void alignLinePlacesAndWidens_data();
    void alignLinePlacesAndWidens();
    void justifyNeverWidensBeyondThePaper_data();
    void justifyNeverWidensBeyondThePaper();
    void justifiedParagraphWidensWrappedLines();
    void lineSpaceAddsAGapBeforeEveryLine_data();
    void lineSpaceAddsAGapBeforeEveryLine();
    void emptyParagraphMovesOneGapAndOneLine();
    void paragraphStartsAtTheLeftMarginAndTopMargin();
    void endOfPageLooksTwoLinesAhead_data();
    void endOfPageLooksTwoLinesAhead();
    void paragraphContinuesOnANewPageAtMarginTop();
    void wrapTextInsertsBreaks_data();
    void wrapTextInsertsBreaks();
    void textWrapsToTheLeftMargin_data();
    void textWrapsToTheLeftMargin();
    void textLineBreaksStartNewLines();
    void textWidthAndHeightMeasureInTheUnit();
    void hugeFontSizesMeasureAsTheLargest_data();
    void hugeFontSizesMeasureAsTheLargest();

    // Page furniture
    void headerShowsEachPageNumber();
    void headerColumnsStandInTextBoxes();
    void footerColumnsSitOnTheBottomLimit();
    void footerWithoutColumnsDrawsNothing();
    void pageBorderStyles_data();
    void pageBorderStyles();

    // Shapes, boxes, tables
    void drawLineMovesThePosition();
    void shapesAreDrawnWhereTheySay_data();
    void shapesAreDrawnWhereTheySay();
    void refusedShapesRaiseErrors_data();
    void refusedShapesRaiseErrors();
    void textBoxWrapsInsideItsBox();
    void tableLaysOutColumns();
    void tableRepeatsItsHeaderOnANewPage();

    // The report's worksheet, end to end
    void worksheetPrintsWhereTheReportPutsIt();

private:
    // The PDF path for a name inside the current test's folder. Names repeat across tests because
    // each test gets a new folder.
    QString pdfPath(const QString &name) const { return m_folder->filePath(name + ".pdf"); }

    // Replaced by init, which destroys the previous folder together with the previous test's PDFs.
    std::unique_ptr<QTemporaryDir> m_folder;
};

void PrintPreviewTest::init()
{
    // QTemporaryDir removes its folder when destroyed, so resetting the pointer clears the
    // previous test's output.
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
}

// ---- Units and paper ----

void PrintPreviewTest::scaleConvertsBetweenUnits_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<double>("expected");

    // The unit codes the rows use are 1 twips, 2 points, 3 pixels, 4 characters, 5 inches, 6
    // millimetres and 7 centimetres. 0 stands for the current unit, which is centimetres on a
    // fresh control. Results are rounded to three decimals, so 1 cm gives 0.394 inch rather than
    // 0.3937.
    QTest::newRow("inch to cm") << 1.0 << 5 << 7 << false << 2.54;
    QTest::newRow("cm to inch, rounded") << 1.0 << 7 << 5 << false << 0.394;
    QTest::newRow("twips to inch") << 1440.0 << 1 << 5 << false << 1.0;
    QTest::newRow("points to inch") << 72.0 << 2 << 5 << true << 1.0;
    QTest::newRow("pixels to inch at 96 per inch") << 96.0 << 3 << 5 << false << 1.0;
    // Only the character unit depends on direction: 120 twips across and 240 down, which is why
    // these two rows differ only in the vertical flag.
    QTest::newRow("character across is 120 twips") << 1.0 << 4 << 1 << false << 120.0;
    QTest::newRow("character down is 240 twips") << 1.0 << 4 << 1 << true << 240.0;
    QTest::newRow("mm to cm") << 25.0 << 6 << 7 << false << 2.5;
    QTest::newRow("cm to points") << 1.0 << 7 << 2 << false << 28.346;
    QTest::newRow("cm to pixels") << 1.0 << 7 << 3 << true << 37.795;
    QTest::newRow("one twip in cm rounds to 3 decimals") << 1.0 << 1 << 7 << false << 0.002;
    // 2 in the current centimetres is 20 mm.
    QTest::newRow("unknown unit stands for the current one (cm)") << 2.0 << 0 << 6 << false << 20.0;
}

void PrintPreviewTest::scaleConvertsBetweenUnits()
{
    QFETCH(double, value);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, vertical);
    QFETCH(double, expected);

    PrintPreview preview;
    const double result = vertical ? preview.ScaleY(value, from, to)
                                   : preview.ScaleX(value, from, to);
    // QCOMPARE on doubles compares with a relative fuzzy tolerance, so the component's rounding
    // must give the listed three-decimal values.
    QCOMPARE(result, expected);
}

void PrintPreviewTest::positionTextsCarryTheirUnit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<double>("expectedCm");

    // The expected values are in centimetres, the current unit. 3ch across is 360 twips, a quarter
    // inch, 0.635 cm; 1ch down is 240 twips, 0.4233 cm shown as 0.423. 50% is half the A4 width of
    // 21 or height of 29.7, and text that is not a number gives 0.
    QTest::newRow("plain number in the current unit") << "3.5" << false << 3.5;
    QTest::newRow("cm") << "2.5cm" << false << 2.5;
    QTest::newRow("mm") << "25mm" << true << 2.5;
    QTest::newRow("in") << "1in" << false << 2.54;
    QTest::newRow("pt") << "72pt" << true << 2.54;
    QTest::newRow("px") << "96px" << false << 2.54;
    QTest::newRow("tw") << "1440tw" << false << 2.54;
    QTest::newRow("ch across") << "3ch" << false << 0.635;
    QTest::newRow("ch down") << "1ch" << true << 0.423;
    QTest::newRow("percent of the page width") << "50%" << false << 10.5;
    QTest::newRow("percent of the page height") << "50%" << true << 14.85;
    QTest::newRow("suffix in capitals, spaces around") << " 2 CM " << false << 2.0;
    QTest::newRow("not a number") << "abc" << false << 0.0;
}

void PrintPreviewTest::positionTextsCarryTheirUnit()
{
    QFETCH(QString, text);
    QFETCH(bool, vertical);
    QFETCH(double, expectedCm);

    PrintPreview preview;
    // Confirms the current unit is centimetres before the expected values are read against it.
    QCOMPARE(preview.scaleMode(), 7);
    if (vertical) {
        preview.setCurrentY(text);
        QCOMPARE(preview.currentY(), expectedCm);
    } else {
        preview.setCurrentX(text);
        QCOMPARE(preview.currentX(), expectedCm);
    }
}

void PrintPreviewTest::scaleModeKeepsThePositionOnThePage()
{
    PrintPreview preview;
    preview.setCurrentX(2.54);
    preview.setCurrentY(5.08);
    // Changing the unit converts the stored position: 2.54 cm becomes 1 inch and 5.08 cm becomes
    // 2.
    preview.setScaleMode(5);
    QCOMPARE(preview.scaleMode(), 5);
    QVERIFY(std::abs(preview.currentX() - 1.0) < 1e-9);
    QVERIFY(std::abs(preview.currentY() - 2.0) < 1e-9);
    // 9 is no unit code, so the mode stays at inches.
    preview.setScaleMode(9);
    QCOMPARE(preview.scaleMode(), 5);
}

void PrintPreviewTest::paperTableSetsUnitAndPageSize_data()
{
    QTest::addColumn<int>("paper");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("scaleBefore");
    QTest::addColumn<int>("expectedScale");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<QSize>("pictureSize");

    // Centimetre pages are pictured at their size; others get 0.2 inch more (96 per inch).
    QTest::newRow("A4 portrait") << 9 << 1 << 5 << 7 << 21.0 << 29.7 << QSize(794, 1123);
    QTest::newRow("A4 landscape") << 9 << 2 << 7 << 7 << 29.7 << 21.0 << QSize(1123, 794);
    // Letter, code 4 and the envelope switch the unit to inches (5); A4 and A3 switch it back to
    // centimetres (7), and B5 keeps centimetres. For Letter, 8.5 + 0.2 inch times 96 is 835.2,
    // rounded to 835, and 11.2 times 96 is 1075.2, rounded to 1075.
    QTest::newRow("Letter switches to inches")
        << 1 << 1 << 7 << 5 << 8.5 << 11.0 << QSize(835, 1075);
    QTest::newRow("Letter landscape") << 1 << 2 << 7 << 5 << 11.0 << 8.5 << QSize(1075, 835);
    QTest::newRow("code 4 is 17 x 11") << 4 << 1 << 7 << 5 << 17.0 << 11.0 << QSize(1651, 1075);
    QTest::newRow("A3") << 8 << 1 << 5 << 7 << 29.7 << 42.0 << QSize(1123, 1587);
    QTest::newRow("B5") << 13 << 1 << 7 << 7 << 18.2 << 25.7 << QSize(688, 971);
    QTest::newRow("envelope 10 in inches") << 20 << 1 << 7 << 5 << 4.125 << 9.5 << QSize(415, 931);
    // Code 256 keeps both the unit and the A4 size already set.
    QTest::newRow("custom 256 keeps the unit")
        << 256 << 1 << 7 << 7 << 21.0 << 29.7 << QSize(794, 1123);
    // A 0 x 0 page in a unit other than centimetres is pictured by its extra 0.2 inch alone.
    QTest::newRow("code 24 is 0 x 0 and keeps mm")
        << 24 << 1 << 6 << 6 << 0.0 << 0.0 << QSize(19, 19);
    // An unknown code leaves the page 0 x 0 but keeps the inch unit, so its picture is the
    // 0.2-inch extra alone: 19.2, rounded to 19 pixels.
    QTest::newRow("unknown code 999 is 0 x 0") << 999 << 2 << 5 << 5 << 0.0 << 0.0 << QSize(19, 19);
    QTest::newRow("code 24 in cm has no picture") << 24 << 1 << 7 << 7 << 0.0 << 0.0 << QSize(0, 0);
}

void PrintPreviewTest::paperTableSetsUnitAndPageSize()
{
    QFETCH(int, paper);
    QFETCH(int, orientation);
    QFETCH(int, scaleBefore);
    QFETCH(int, expectedScale);
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(QSize, pictureSize);

    PrintPreview preview;
    preview.setPaperSize(paper);
    preview.setOrientation(orientation);
    preview.setScaleMode(scaleBefore);
    // Paper and orientation are read back after a whole document with a word on the page, since
    // StartDoc applies them.
    preview.StartDoc();
    preview.Text(QStringLiteral("x"));
    preview.EndDoc();

    QCOMPARE(preview.scaleMode(), expectedScale);
    QCOMPARE(preview.pageWidth(), width);
    QCOMPARE(preview.pageHeight(), height);
    // For A4 in centimetres, 21 cm at 96/2.54 pixels per cm is 793.7, rounded to 794, and 29.7 cm
    // is 1122.5, rounded to 1123.
    QCOMPARE(preview.pageImage(0).size(), pictureSize);
}

void PrintPreviewTest::paperCodeZeroStandsForA4()
{
    PrintPreview preview;
    // Switching to Letter first makes the later 9 come from code 0, not from the default.
    preview.setPaperSize(1);
    preview.setPaperSize(0);
    QCOMPARE(preview.paperSize(), 9);
}

void PrintPreviewTest::codePageFollowsTheLocale_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<int>("codePage");

    // ansiCodePage maps a locale to a code page. Serbian depends on its script. Locales with no
    // row of their own here, such as English, German and the C locale, get 1252.
    QTest::newRow("Japanese") << QLocale(QLocale::Japanese, QLocale::Japan) << 932;
    QTest::newRow("simplified Chinese") << QLocale(QLocale::Chinese, QLocale::China) << 936;
    QTest::newRow("traditional Chinese") << QLocale(QLocale::Chinese, QLocale::Taiwan) << 950;
    QTest::newRow("Korean") << QLocale(QLocale::Korean, QLocale::SouthKorea) << 949;
    QTest::newRow("Polish") << QLocale(QLocale::Polish, QLocale::Poland) << 1250;
    QTest::newRow("Russian") << QLocale(QLocale::Russian, QLocale::Russia) << 1251;
    QTest::newRow("Serbian in Cyrillic")
        << QLocale(QLocale::Serbian, QLocale::CyrillicScript, QLocale::Serbia) << 1251;
    QTest::newRow("Serbian in Latin")
        << QLocale(QLocale::Serbian, QLocale::LatinScript, QLocale::Serbia) << 1250;
    QTest::newRow("Greek") << QLocale(QLocale::Greek, QLocale::Greece) << 1253;
    QTest::newRow("Turkish") << QLocale(QLocale::Turkish, QLocale::Turkey) << 1254;
    QTest::newRow("Hebrew") << QLocale(QLocale::Hebrew, QLocale::Israel) << 1255;
    QTest::newRow("Arabic") << QLocale(QLocale::Arabic, QLocale::Egypt) << 1256;
    QTest::newRow("Lithuanian") << QLocale(QLocale::Lithuanian, QLocale::Lithuania) << 1257;
    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates) << 1252;
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << 1252;
    QTest::newRow("C locale") << QLocale::c() << 1252;
}

void PrintPreviewTest::codePageFollowsTheLocale()
{
    QFETCH(QLocale, locale);
    QFETCH(int, codePage);
    QCOMPARE(lumora::ansiCodePage(locale), codePage);
}

void PrintPreviewTest::charSetFollowsTheCodePage_data()
{
    QTest::addColumn<int>("codePage");
    QTest::addColumn<int>("charSet");

    // A fixed table of code pages and expected character sets. 437 and 65001 give 0, as 1252 does.
    const std::array<std::pair<int, int>, 14> rows{{{932, 128},
                                                    {936, 134},
                                                    {949, 129},
                                                    {950, 136},
                                                    {1250, 238},
                                                    {1251, 204},
                                                    {1252, 0},
                                                    {1253, 161},
                                                    {1254, 162},
                                                    {1255, 177},
                                                    {1256, 178},
                                                    {1257, 186},
                                                    {437, 0},
                                                    {65001, 0}}};
    for (const auto &[codePage, charSet] : rows)
        QTest::addRow("%d", codePage) << codePage << charSet;
}

void PrintPreviewTest::charSetFollowsTheCodePage()
{
    QFETCH(int, codePage);
    QFETCH(int, charSet);
    QCOMPARE(lumora::charSetForCodePage(codePage), charSet);
}

void PrintPreviewTest::documentTakesTheLocaleCharSet()
{
    // The default locale is saved so it can be put back.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    PrintPreview preview;
    // Starting from 0 shows that the 128 is set by StartDoc from the Japanese default locale,
    // through 932 and the mapping tested above.
    preview.setFontCharSet(0);
    preview.StartDoc();
    const int charSet = preview.fontCharSet();
    preview.EndDoc();
    // Restored before the check, because a failing QCOMPARE returns from the function and would
    // leave the Japanese default in place for every later test.
    QLocale::setDefault(before);
    QCOMPARE(charSet, 128);
}

// ---- The control and its document ----

void PrintPreviewTest::freshControlHoldsOneEmptyPage()
{
    PrintPreview preview;
    // Before any StartDoc the control already has one page whose picture file exists. No page
    // number has been issued yet, so maxPageNumber is 0, and the range starts as 0..1.
    QCOMPARE(preview.PageCount(), 1);
    QCOMPARE(preview.maxPageNumber(), 0);
    QCOMPARE(preview.zoom(), 5);
    QCOMPARE(preview.toPage(), 1);
    QCOMPARE(preview.fromPage(), 0);
    QVERIFY(!preview.inDocument());
    QVERIFY(QFile::exists(preview.pageFile(0)));
    const QImage page = preview.pageImage(0);
    // An A4 centimetre page picture, white where nothing is drawn, with no navigation label
    // outside a document.
    QCOMPARE(page.size(), QSize(794, 1123));
    QCOMPARE(page.pixel(400, 500), qRgb(255, 255, 255));
    QCOMPARE(preview.navBarLabels(), QString());
}

void PrintPreviewTest::propertiesStartAtTheirDefaults_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("expected");

    // Each name is read through QObject::property, which gives an invalid QVariant for an unknown
    // name; QVERIFY2 then reports that name.
    QTest::newRow("DrawWidth") << QByteArray("DrawWidth") << QVariant(1);
    QTest::newRow("DrawStyle") << QByteArray("DrawStyle") << QVariant(0);
    QTest::newRow("DrawMode") << QByteArray("DrawMode") << QVariant(13);
    QTest::newRow("FillStyle") << QByteArray("FillStyle") << QVariant(1);
    QTest::newRow("FillColor") << QByteArray("FillColor") << QVariant(QColor(0, 0, 0));
    QTest::newRow("ForeColor") << QByteArray("ForeColor") << QVariant(QColor(0, 0, 0));
    QTest::newRow("FontName") << QByteArray("FontName") << QVariant(QStringLiteral("Arial"));
    QTest::newRow("FontSize") << QByteArray("FontSize") << QVariant(8);
    QTest::newRow("FontBold") << QByteArray("FontBold") << QVariant(false);
    QTest::newRow("FontTransparent") << QByteArray("FontTransparent") << QVariant(true);
    QTest::newRow("Orientation") << QByteArray("Orientation") << QVariant(1);
    QTest::newRow("PaperSize") << QByteArray("PaperSize") << QVariant(9);
    QTest::newRow("ScaleMode") << QByteArray("ScaleMode") << QVariant(7);
    QTest::newRow("SendToPrinter") << QByteArray("SendToPrinter") << QVariant(false);
    QTest::newRow("MarginLeft") << QByteArray("MarginLeft") << QVariant(2.0);
    QTest::newRow("MarginRight") << QByteArray("MarginRight") << QVariant(2.0);
    QTest::newRow("MarginTop") << QByteArray("MarginTop") << QVariant(2.2);
    QTest::newRow("MarginBottom") << QByteArray("MarginBottom") << QVariant(2.2);
    QTest::newRow("MarginHeader") << QByteArray("MarginHeader") << QVariant(2.0);
    QTest::newRow("MarginFooter") << QByteArray("MarginFooter") << QVariant(2.0);
    QTest::newRow("IndentFirst") << QByteArray("IndentFirst") << QVariant(0.0);
    QTest::newRow("LineSpace") << QByteArray("LineSpace") << QVariant(0);
    QTest::newRow("TextAlign") << QByteArray("TextAlign") << QVariant(0);
    QTest::newRow("Footer") << QByteArray("Footer") << QVariant(QStringLiteral("Page p$"));
    QTest::newRow("HdrFontName") << QByteArray("HdrFontName")
                                 << QVariant(QStringLiteral("Times New Roman"));
    QTest::newRow("HdrFontSize") << QByteArray("HdrFontSize") << QVariant(10);
    QTest::newRow("HdrFontTransparent") << QByteArray("HdrFontTransparent") << QVariant(true);
    QTest::newRow("PageBorder") << QByteArray("PageBorder") << QVariant(0);
    QTest::newRow("PageBorderWidth") << QByteArray("PageBorderWidth") << QVariant(1);
    QTest::newRow("PrinterColorMode") << QByteArray("PrinterColorMode") << QVariant(2);
    QTest::newRow("DocName") << QByteArray("DocName") << QVariant(QStringLiteral("Document"));
    QTest::newRow("BackColorPage")
        << QByteArray("BackColorPage") << QVariant(QColor(255, 255, 255));
    QTest::newRow("BackColorViewPort")
        << QByteArray("BackColorViewPort") << QVariant(QColor(128, 128, 128));
    QTest::newRow("NavBar") << QByteArray("NavBar") << QVariant(0);
    QTest::newRow("NavBarMenu") << QByteArray("NavBarMenu")
                                << QVariant(QStringLiteral("Whole Page|Page Width|ThunbNail"));
    QTest::newRow("PageWidth") << QByteArray("PageWidth") << QVariant(21.0);
    QTest::newRow("PageHeight") << QByteArray("PageHeight") << QVariant(29.7);
    // The first document of a fresh control leaves the position at the top margin.
    QTest::newRow("CurrentY") << QByteArray("CurrentY") << QVariant(2.2);
}

void PrintPreviewTest::propertiesStartAtTheirDefaults()
{
    QFETCH(QByteArray, property);
    QFETCH(QVariant, expected);

    PrintPreview preview;
    const QVariant value = preview.property(property.constData());
    QVERIFY2(value.isValid(), property.constData());
    QCOMPARE(value, expected);
}

void PrintPreviewTest::pageFilesLiveInAPrivateFolder()
{
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    // TEMP is pointed at a fresh folder so the test can see where the component makes its page
    // folder. qgetenv gives a null array when TEMP was unset, and the end of the test uses that to
    // choose between unsetting and restoring it.
    const QByteArray keptTemp = qgetenv("TEMP");
    qputenv("TEMP", QFile::encodeName(temp.path()));

    QString folder;
    {
        PrintPreview first;
        PrintPreview second;
        folder = first.pageFolder();
        QVERIFY(!folder.isEmpty());
        // Two instances never share a page folder.
        QVERIFY(second.pageFolder() != folder);

        const QFileInfo info(folder);
        // The page folder sits directly inside TEMP and is not TEMP itself. Canonical paths keep
        // the two sides comparable when the temporary path goes through a symbolic link.
        QCOMPARE(info.absoluteDir().canonicalPath(), QDir(temp.path()).canonicalPath());
        QVERIFY(info.canonicalFilePath() != QDir(temp.path()).canonicalPath());
        struct stat status = {};
        QCOMPARE(::stat(QFile::encodeName(folder).constData(), &status), 0);
        // Only the owner may read, write or enter the folder.
        QCOMPARE(status.st_mode & 0777u, 0700u);

        // Three pages give the files PPView0.bmp to PPView2.bmp, numbered from 0.
        first.StartDoc();
        first.NewPage();
        first.NewPage();
        first.EndDoc();
        for (int n = 0; n < 3; ++n) {
            const QFileInfo page(first.pageFile(n));
            QCOMPARE(page.fileName(), QStringLiteral("PPView%1.bmp").arg(n));
            QCOMPARE(page.absolutePath(), folder);
            QVERIFY(page.exists());
        }
        // Nothing lands directly in the shared folder.
        QCOMPARE(QDir(temp.path()).entryList({QStringLiteral("PPView*")}, QDir::Files),
                 QStringList());
    }
    // Destroying the component at the end of the block removes its folder.
    QVERIFY(!QFileInfo::exists(folder));

    if (keptTemp.isNull())
        qunsetenv("TEMP");
    else
        qputenv("TEMP", keptTemp);
}

void PrintPreviewTest::pageFilesHoldThePages()
{
    PrintPreview preview;
    preview.StartDoc();
    preview.setFontSize(40);
    preview.setCurrentX(2.0);
    preview.setCurrentY(3.0);
    preview.Text(QStringLiteral("WWW"));
    preview.NewPage();
    preview.EndDoc();

    // The document has two pages, and the unit is centimetres, pictured at 96/2.54 pixels per
    // unit.
    QCOMPARE(preview.pageCount(), 2);
    QCOMPARE(preview.unitName(), QStringLiteral("cm"));
    QVERIFY(std::abs(preview.pixelsPerUnit() - 96.0 / 2.54) < 1e-9);
    const QImage first = preview.pageImage(0);
    const QImage second = preview.pageImage(1);
    QCOMPARE(first.size(), QSize(794, 1123));
    // The text sits on the first page just right of and below (2, 3) cm; the second is blank.
    const QPoint inText = pixelAt(2.0 + preview.TextWidth(QStringLiteral("W")) / 2.0,
                                  3.0 + preview.TextHeight(QStringLiteral("W")) / 2.0);
    // A 6-pixel radius finds ink inside the 40 pt W, while the same spot on the second page stays
    // pure white.
    QVERIFY(darkestNear(first, inText.x(), inText.y(), 6) < 100);
    QCOMPARE(darkestNear(second, inText.x(), inText.y(), 6), 255);
    // A page index past the document gives a null image.
    QVERIFY(preview.pageImage(2).isNull());
}

void PrintPreviewTest::clearDeletesPageFilesAndResetsLineSpace()
{
    PrintPreview preview;
    preview.StartDoc();
    preview.NewPage();
    preview.NewPage();
    preview.EndDoc();
    // LineSpace is set after EndDoc, so only Clear can have reset it.
    preview.setLineSpace(2);
    for (int n = 0; n < 3; ++n)
        QVERIFY(QFile::exists(preview.pageFile(n)));

    preview.Clear();
    for (int n = 0; n < 3; ++n)
        QVERIFY(!QFile::exists(preview.pageFile(n)));
    // Clear deletes the files but leaves the page count as it was.
    QCOMPARE(preview.PageCount(), 3);
    QCOMPARE(preview.lineSpace(), 0);

    // Without page files, Clear only resets LineSpace.
    preview.setLineSpace(3);
    preview.Clear();
    QCOMPARE(preview.lineSpace(), 0);
    QCOMPARE(preview.PageCount(), 3);
    // The page folder itself survives Clear.
    QVERIFY(QDir(preview.pageFolder()).exists());
}

void PrintPreviewTest::currentPageFollowsTheShownPage()
{
    PrintPreview preview;
    preview.StartDoc();
    preview.NewPage();
    preview.NewPage();
    preview.EndDoc();
    // GetPage gives the number of pages, 3. CurrentPage is 1-based and starts at the first page.
    QCOMPARE(preview.GetPage(), 3);
    QCOMPARE(preview.CurrentPage(), 1);
    // setShownPage counts from 0, so 2 shows page 3. 9 is past the end and leaves page 3 shown.
    preview.setShownPage(2);
    QCOMPARE(preview.CurrentPage(), 3);
    preview.setShownPage(9);
    QCOMPARE(preview.CurrentPage(), 3);
    // Once the shown page's file is gone, CurrentPage reports 0.
    QFile::remove(preview.pageFile(2));
    QCOMPARE(preview.CurrentPage(), 0);
}

void PrintPreviewTest::eventsFollowTheDocument()
{
    PrintPreview preview;
    preview.setHeader(QStringLiteral("Head p$"));
    // The '|' makes this a column footer, which is drawn, so BeforeFooter fires for each page.
    preview.setFooter(QStringLiteral("a|b"));
    QSignalSpy pageNew(&preview, &PrintPreview::PageNew);
    QSignalSpy pageEnd(&preview, &PrintPreview::PageEnd);
    QSignalSpy endDoc(&preview, &PrintPreview::PageEndDoc);
    QSignalSpy beforeHeader(&preview, &PrintPreview::BeforeHeader);
    QSignalSpy afterHeader(&preview, &PrintPreview::AfterHeader);
    QSignalSpy beforeFooter(&preview, &PrintPreview::BeforeFooter);
    QSignalSpy finished(&preview, &PrintPreview::documentFinished);
    QSignalSpy labels(&preview, &PrintPreview::navBarLabelsChanged);

    preview.StartDoc();
    // The label reads "Page 1" on the first page and "Pages n" once more pages exist.
    QCOMPARE(preview.navBarLabels(), QStringLiteral("Page 1"));
    preview.NewPage();
    QCOMPARE(preview.navBarLabels(), QStringLiteral("Pages 2"));
    preview.NewPage();
    QCOMPARE(preview.navBarLabels(), QStringLiteral("Pages 3"));
    preview.EndDoc();

    // Each of the three pages raises PageNew, PageEnd and the header and footer signals once; the
    // document-end signals come once, from EndDoc.
    QCOMPARE(pageNew.count(), 3);
    QCOMPARE(pageEnd.count(), 3);
    QCOMPARE(endDoc.count(), 1);
    QCOMPARE(beforeHeader.count(), 3);
    QCOMPARE(afterHeader.count(), 3);
    QCOMPARE(beforeFooter.count(), 3);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(preview.navBarLabels(), QString());
    // EndDoc clears the label and announces the empty text.
    QCOMPARE(labels.last().at(0).toString(), QString());
    // p$ is replaced only on the printed pages; the Header property keeps the placeholder.
    QCOMPARE(preview.header(), QStringLiteral("Head p$"));
}

void PrintPreviewTest::zoomTakesOnlyItsLevels()
{
    PrintPreview preview;
    QSignalSpy before(&preview, &PrintPreview::BeforeUserZoom);
    QSignalSpy changed(&preview, &PrintPreview::zoomChanged);
    QSignalSpy after(&preview, &PrintPreview::AfterUserZoom);
    // 3 is an accepted level. The value changes, and one BeforeUserZoom, one zoomChanged carrying
    // the new level and one AfterUserZoom are raised.
    preview.setZoom(3);
    QCOMPARE(preview.zoom(), 3);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toInt(), 3);
    QCOMPARE(before.count(), 1);
    QCOMPARE(after.count(), 1);
    // 8 and -1 are rejected without any signal, leaving 3.
    preview.setZoom(8);
    preview.setZoom(-1);
    QCOMPARE(preview.zoom(), 3);
    QCOMPARE(changed.count(), 1);
}

void PrintPreviewTest::previewViewFillsTheControl()
{
    PrintPreview preview;
    preview.resize(500, 400);
    QPointer<QWidget> first = new QWidget;
    // The preview takes the view as its child and sizes it to its own rectangle, which is checked
    // once the window is shown and exposed.
    preview.setPreviewView(first);
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    QCOMPARE(first->parentWidget(), &preview);
    QCOMPARE(first->geometry(), preview.rect());

    auto *second = new QWidget;
    // Replacing the view deletes the previous one, which the QPointer then sees as null.
    preview.setPreviewView(second);
    QVERIFY(first.isNull());
    QCOMPARE(preview.previewView(), second);
}

// ---- Printing ----

void PrintPreviewTest::textLandsAtItsCentimetrePosition_data()
{
    QTest::addColumn<QString>("font");
    QTest::addColumn<int>("sizePt");
    QTest::addColumn<QVariant>("x");
    QTest::addColumn<QVariant>("y");
    QTest::addColumn<double>("xCm");
    QTest::addColumn<double>("yCm");
    QTest::addColumn<QString>("text");

    // A double in the QVariant uses the numeric setters in the current centimetres. A string uses
    // the text setters with a unit suffix: 45mm is 4.5 cm, and 2in and 144pt are both 5.08 cm.
    QTest::newRow("year value at 2, 3")
        << kMonoFont << 12 << QVariant(2.0) << QVariant(3.0) << 2.0 << 3.0 << "Hello";
    QTest::newRow("sensor heading at 11.2, 7")
        << kMonoFont << 12 << QVariant(11.2) << QVariant(7.0) << 11.2 << 7.0 << "Light";
    QTest::newRow("far right, low")
        << kMonoFont << 8 << QVariant(18.0) << QVariant(27.0) << 18.0 << 27.0 << "End";
    QTest::newRow("Japanese label")
        << kJapaneseMonoFont << 12 << QVariant(8.5) << QVariant(3.0) << 8.5 << 3.0 << "名前";
    QTest::newRow("given in millimetres")
        << kMonoFont << 10 << QVariant("45mm") << QVariant("120mm") << 4.5 << 12.0 << "mm";
    QTest::newRow("given in inches and points")
        << kMonoFont << 10 << QVariant("2in") << QVariant("144pt") << 5.08 << 5.08 << "in";
}

void PrintPreviewTest::textLandsAtItsCentimetrePosition()
{
    QFETCH(QString, font);
    QFETCH(int, sizePt);
    QFETCH(QVariant, x);
    QFETCH(QVariant, y);
    QFETCH(double, xCm);
    QFETCH(double, yCm);
    QFETCH(QString, text);

    const QString path = pdfPath("position");
    auto preview = pdfPrinter(path);
    preview->StartDoc();
    preview->setFontName(font);
    preview->setFontSize(sizePt);
    // The stored type picks which setter overload receives the position.
    if (x.typeId() == QMetaType::QString) {
        preview->setCurrentX(x.toString());
        preview->setCurrentY(y.toString());
    } else {
        preview->setCurrentX(x.toDouble());
        preview->setCurrentY(y.toDouble());
    }
    preview->Text(text);
    preview->EndDoc();

    const QList<PdfPage> pages = readPdf(path);
    QCOMPARE(pages.size(), 1);
    // The PDF page must be A4 portrait.
    QVERIFY(std::abs(pages[0].width - kA4WidthPt) < 0.5);
    QVERIFY(std::abs(pages[0].height - kA4HeightPt) < 0.5);
    const PdfWord *word = findWord(pages[0], text);
    // If the word is missing, the failure message lists every line that was printed.
    QVERIFY2(word, qPrintable(linesOf(pages[0]).join(" / ")));
    // Text hangs from CurrentY, so the word's top as well as its left edge meet the given
    // position; 2 cm is about 56.69 pt from the left.
    QVERIFY(std::abs(word->xMin - cmToPt(xCm)) < kPositionTolerancePt);
    QVERIFY(std::abs(word->yMin - cmToPt(yCm)) < kTopTolerancePt);
}

void PrintPreviewTest::letterPaperWorksInInchesButCentimetresStillLand()
{
    const QString path = pdfPath("letter");
    auto preview = pdfPrinter(path);
    // Letter paper before StartDoc makes the document work in inches. A "cm" suffix still
    // converts, while plain numbers are inches.
    preview->setPaperSize(1);
    preview->StartDoc();
    QCOMPARE(preview->scaleMode(), 5);
    QCOMPARE(preview->pageWidth(), 8.5);
    QCOMPARE(preview->pageHeight(), 11.0);
    preview->setFontName(kMonoFont);
    preview->setCurrentX(QStringLiteral("5cm"));
    preview->setCurrentY(QStringLiteral("4cm"));
    preview->Text(QStringLiteral("Letter"));
    preview->setCurrentX(1.0);
    preview->setCurrentY(2.0);
    preview->Text(QStringLiteral("Inch"));
    preview->EndDoc();

    const QList<PdfPage> pages = readPdf(path);
    QCOMPARE(pages.size(), 1);
    // Letter is 8.5 x 11 inches, which is 612 x 792 points.
    QVERIFY(std::abs(pages[0].width - 612.0) < 0.5);
    QVERIFY(std::abs(pages[0].height - 792.0) < 0.5);
    const PdfWord *letter = findWord(pages[0], QStringLiteral("Letter"));
    const PdfWord *inch = findWord(pages[0], QStringLiteral("Inch"));
    QVERIFY(letter && inch);
    QVERIFY(std::abs(letter->xMin - cmToPt(5.0)) < kPositionTolerancePt);
    QVERIFY(std::abs(letter->yMin - cmToPt(4.0)) < kTopTolerancePt);
    // 1 and 2 inches are 72 and 144 points.
    QVERIFY(std::abs(inch->xMin - 72.0) < kPositionTolerancePt);
    QVERIFY(std::abs(inch->yMin - 144.0) < kTopTolerancePt);
}

void PrintPreviewTest::landscapeTurnsThePrintedPage()
{
    const QString path = pdfPath("landscape");
    auto preview = pdfPrinter(path);
    // Orientation 2 is landscape: the page is 29.7 cm wide, and the PDF page swaps the A4 point
    // sizes.
    preview->setOrientation(2);
    preview->StartDoc();
    QCOMPARE(preview->pageWidth(), 29.7);
    preview->setFontName(kMonoFont);
    preview->setCurrentX(25.0);
    preview->setCurrentY(18.0);
    preview->Text(QStringLiteral("Wide"));
    preview->EndDoc();

    const QList<PdfPage> pages = readPdf(path);
    QCOMPARE(pages.size(), 1);
    QVERIFY(std::abs(pages[0].width - kA4HeightPt) < 0.5);
    QVERIFY(std::abs(pages[0].height - kA4WidthPt) < 0.5);
    const PdfWord *word = findWord(pages[0], QStringLiteral("Wide"));
    QVERIFY(word);
    QVERIFY(std::abs(word->xMin - cmToPt(25.0)) < kPositionTolerancePt);
}

void PrintPreviewTest::onlyPagesInTheRangeArePrinted_data()
{
    QTest::addColumn<int>("documentPages");
    QTest::addColumn<int>("fromPage");
    QTest::addColumn<int>("toPage");
    QTest::addColumn<QList<int>>("printed");

    // From and to are 1-based and inclusive. A from of 0 acts as 1, and a range beyond the
    // document stops at its last page. A range with nothing in the document, or with from after
    // to, prints nothing.
    QTest::newRow("range 1..1 of two pages") << 2 << 1 << 1 << QList<int>{1};
    QTest::newRow("range 1..2 of one page") << 1 << 1 << 2 << QList<int>{1};
    QTest::newRow("range 0..0 prints nothing") << 2 << 0 << 0 << QList<int>{};
    QTest::newRow("range 2..3 of three pages") << 3 << 2 << 3 << QList<int>{2, 3};
    QTest::newRow("range 2..2 of three pages") << 3 << 2 << 2 << QList<int>{2};
    QTest::newRow("range 3..4 of two pages") << 2 << 3 << 4 << QList<int>{};
    QTest::newRow("range 0..1 of two pages") << 2 << 0 << 1 << QList<int>{1};
    QTest::newRow("range 2..1 is empty") << 2 << 2 << 1 << QList<int>{};
    QTest::newRow("range 1..5 of five pages") << 5 << 1 << 5 << QList<int>{1, 2, 3, 4, 5};
}

void PrintPreviewTest::onlyPagesInTheRangeArePrinted()
{
    QFETCH(int, documentPages);
    QFETCH(int, fromPage);
    QFETCH(int, toPage);
    QFETCH(QList<int>, printed);

    const QString path = pdfPath("range");
    auto preview = pdfPrinter(path, fromPage, toPage);
    // Each page's header shows its document page number, so the check can see that printed pages
    // keep their numbers and are not renumbered from 1.
    preview->setHeader(QStringLiteral("Head p$"));
    preview->StartDoc();
    preview->setFontName(kMonoFont);
    for (int page = 1; page <= documentPages; ++page) {
        if (page > 1)
            preview->NewPage();
        preview->setCurrentX(2.0);
        preview->setCurrentY(5.0);
        preview->Text(QStringLiteral("Body%1").arg(page));
    }
    preview->EndDoc();

    if (printed.isEmpty()) {
        // With nothing printed, the PDF may be absent or empty; both pass.
        QVERIFY(!QFileInfo::exists(path) || QFileInfo(path).size() == 0);
        return;
    }
    // pdfinfo's count cross-checks the page tags pdftotext reported.
    QCOMPARE(pdfPageCount(path), printed.size());
    const QList<PdfPage> pages = readPdf(path);
    QCOMPARE(pages.size(), printed.size());
    for (qsizetype i = 0; i < printed.size(); ++i) {
        const QStringList lines = linesOf(pages[i]);
        // Every printed page has its own header and body, in order.
        QCOMPARE(lines,
                 (QStringList{QStringLiteral("Head %1").arg(printed[i]),
                              QStringLiteral("Body%1").arg(printed[i])}));
    }
}

void PrintPreviewTest::printedDocumentLeavesPrinterModeAndPrinterAsTheyWere()
{
    const QString path = pdfPath("restore");
    auto preview = pdfPrinter(path);
    // The printer starts on Letter landscape, unlike the component's A4 portrait.
    preview->printer()->setPageSize(QPageSize(QPageSize::Letter));
    preview->printer()->setPageOrientation(QPageLayout::Landscape);
    const QPageLayout before = preview->printer()->pageLayout();

    preview->StartDoc();
    QVERIFY(preview->sendToPrinter());
    // During the document the printer carries the component's A4 paper.
    QCOMPARE(preview->printer()->pageLayout().pageSize().id(), QPageSize::A4);
    preview->Text(QStringLiteral("x"));
    preview->EndDoc();

    QVERIFY(!preview->sendToPrinter());
    // EndDoc returns the printer to its earlier layout and leaves printer mode.
    QVERIFY(preview->printer()->pageLayout().isEquivalentTo(before));
    QCOMPARE(pdfPageCount(path), 1);

    // The next document goes to the preview again.
    preview->StartDoc();
    preview->EndDoc();
    // The page picture file shows that this document went to the preview.
    QVERIFY(QFile::exists(preview->pageFile(0)));
}

// ---- Dialogs ----

void PrintPreviewTest::cancellingThePrintDialogChangesNothing()
{
    PrintPreview preview;
    preview.setFromPage(1);
    preview.setToPage(1);
    auto dialogs = std::make_unique<ScriptedDialogs>();
    // The user changes everything, then cancels.
    dialogs->onPrint = [](QPrinter &printer, int, int) {
        printer.setFromTo(2, 2);
        printer.setPageOrientation(QPageLayout::Landscape);
        printer.setPageSize(QPageSize(QPageSize::Letter));
        printer.setCopyCount(4);
        return false;
    };
    ScriptedDialogs *script = dialogs.get();
    preview.setPrinterDialogs(std::move(dialogs));
    const QPageLayout layoutBefore = preview.printer()->pageLayout();
    const int copiesBefore = preview.printer()->copyCount();

    // Type 2 opens the print dialog, which the script cancels. DialogPrint returns false, and the
    // properties and printer keep their earlier values.
    QVERIFY(!preview.DialogPrint(2));
    // The component offered 1 as the last page.
    QCOMPARE(script->lastPageOffered, 1);
    QCOMPARE(preview.fromPage(), 1);
    QCOMPARE(preview.toPage(), 1);
    QCOMPARE(preview.orientation(), 1);
    QCOMPARE(preview.paperSize(), 9);
    QVERIFY(preview.printer()->pageLayout().isEquivalentTo(layoutBefore));
    QCOMPARE(preview.printer()->copyCount(), copiesBefore);
}

void PrintPreviewTest::printDialogRangeAndPaperAreTaken()
{
    PrintPreview preview;
    preview.StartDoc();
    preview.NewPage();
    preview.NewPage();
    preview.EndDoc();

    auto dialogs = std::make_unique<ScriptedDialogs>();
    dialogs->onPrint = [](QPrinter &printer, int, int) {
        printer.setFromTo(2, 3);
        printer.setPageOrientation(QPageLayout::Landscape);
        printer.setPageSize(QPageSize(QPageSize::Letter));
        return true;
    };
    ScriptedDialogs *script = dialogs.get();
    preview.setPrinterDialogs(std::move(dialogs));

    // Accepted, so the range 2..3, landscape (2) and Letter (1) become the component's.
    QVERIFY(preview.DialogPrint(2));
    // The offered range covers the three pages of the document.
    QCOMPARE(script->firstPageOffered, 1);
    QCOMPARE(script->lastPageOffered, 3);
    QCOMPARE(preview.fromPage(), 2);
    QCOMPARE(preview.toPage(), 3);
    QCOMPARE(preview.orientation(), 2);
    QCOMPARE(preview.paperSize(), 1);

    // The next document works on the chosen paper.
    preview.StartDoc();
    // Letter switches the next document to inches, and landscape makes the page 11 inches wide.
    QCOMPARE(preview.scaleMode(), 5);
    QCOMPARE(preview.pageWidth(), 11.0);
    preview.EndDoc();
}

void PrintPreviewTest::printDialogAllPagesTakesTheProposedRange()
{
    PrintPreview preview;
    preview.StartDoc();
    preview.NewPage();
    preview.EndDoc();
    auto dialogs = std::make_unique<ScriptedDialogs>();
    dialogs->onPrint = [](QPrinter &printer, int, int) {
        // With AllPages the printer's from/to is ignored, and the component takes the whole
        // document, 1..2.
        printer.setPrintRange(QPrinter::AllPages);
        return true;
    };
    preview.setPrinterDialogs(std::move(dialogs));
    QVERIFY(preview.DialogPrint(2));
    QCOMPARE(preview.fromPage(), 1);
    QCOMPARE(preview.toPage(), 2);
}

void PrintPreviewTest::pageSetupTakesMarginsAndOrientation()
{
    PrintPreview preview;
    auto dialogs = std::make_unique<ScriptedDialogs>();
    QMarginsF offered;
    bool accept = false;
    dialogs->onPageSetup = [&](QPrinter &printer) {
        // The dialog is offered the component's margins in millimetres: 2 cm left and 2.2 cm top
        // become 20 and 22.
        offered = printer.pageLayout().margins(QPageLayout::Millimeter);
        // QMarginsF takes left, top, right and bottom, so accepting gives 2.5, 3.0, 1.5 and 1.0
        // cm.
        printer.setPageMargins(QMarginsF(25.0, 30.0, 15.0, 10.0), QPageLayout::Millimeter);
        printer.setPageOrientation(QPageLayout::Landscape);
        return accept;
    };
    preview.setPrinterDialogs(std::move(dialogs));

    // Type 1 opens page setup. When it is declined, the margins and orientation stay as they were,
    // even though the script changed the printer.
    QVERIFY(!preview.DialogPrint(1));
    QVERIFY(std::abs(offered.left() - 20.0) < 0.01);
    QVERIFY(std::abs(offered.top() - 22.0) < 0.01);
    QCOMPARE(preview.marginLeft(), 2.0);
    QCOMPARE(preview.orientation(), 1);

    accept = true;
    QVERIFY(preview.DialogPrint(1));
    QVERIFY(std::abs(preview.marginLeft() - 2.5) < 1e-6);
    QVERIFY(std::abs(preview.marginTop() - 3.0) < 1e-6);
    QVERIFY(std::abs(preview.marginRight() - 1.5) < 1e-6);
    QVERIFY(std::abs(preview.marginBottom() - 1.0) < 1e-6);
    QCOMPARE(preview.orientation(), 2);
}

void PrintPreviewTest::unknownDialogTypeIsRefused()
{
    PrintPreview preview;
    auto dialogs = std::make_unique<ScriptedDialogs>();
    int asked = 0;
    dialogs->onPrint = [&](QPrinter &, int, int) {
        ++asked;
        return true;
    };
    dialogs->onSetup = [&](QPrinter &) {
        ++asked;
        return true;
    };
    preview.setPrinterDialogs(std::move(dialogs));
    // Types 3 and -1 are refused without opening any dialog.
    QVERIFY(!preview.DialogPrint(3));
    QVERIFY(!preview.DialogPrint(-1));
    QCOMPARE(asked, 0);
    // 0 is a known type; it opens one of the scripted dialogs, which accepts.
    QVERIFY(preview.DialogPrint(0));
    QCOMPARE(asked, 1);
}

// ---- Text ----

void PrintPreviewTest::paragraphBreaksLines_data()
{
    QTest::addColumn<QString>("font");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("textAlign");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");

    // The column holds `columns` characters of `unit` and half of another.
    QTest::newRow("words wrap after the last space that fits")
        << kMonoFont << "0" << 10 << 0 << "aaaa bbbb cccc dddd"
        << QStringList{"aaaa bbbb", "cccc dddd"};
    // A word longer than the line is cut after the tenth character of the 10.5-wide column, and
    // again after the twentieth.
    QTest::newRow("a word wider than the line is cut where the line ends")
        << kMonoFont << "0" << 10 << 0 << QString(25, u'a')
        << QStringList{QString(10, u'a'), QString(10, u'a'), QString(5, u'a')};
    // Ten characters fit in 10.5. The space after them would make eleven, so the line ends before
    // it and "bbb" starts the next line.
    QTest::newRow("a space that makes the line too wide ends it")
        << kMonoFont << "0" << 10 << 0 << QString(10, u'a') + " bbb"
        << QStringList{QString(10, u'a'), "bbb"};
    QTest::newRow("a line that fits stays as it is")
        << kMonoFont << "0" << 10 << 0 << "short one" << QStringList{"short one"};
    QTest::newRow("CR LF, LF and CR start new lines")
        << kMonoFont << "0" << 10 << 0 << "one\r\ntwo\nthree\rfour"
        << QStringList{"one", "two", "three", "four"};
    // "a" plus five spaces plus seven b's would be 13 characters, more than 10.5, so the line
    // breaks after the spaces.
    QTest::newRow("a TAB is five spaces")
        << kMonoFont << "0" << 10 << 0 << "a\tbbbbbbb" << QStringList{"a", "bbbbbbb"};
    // Justified and right-aligned text breaks at the same places as left-aligned text; only the
    // placement differs.
    QTest::newRow("justified lines break alike")
        << kMonoFont << "0" << 10 << 3 << "aaaa bbbb cccc dddd eeee"
        << QStringList{"aaaa bbbb", "cccc dddd", "eeee"};
    QTest::newRow("right aligned lines break alike")
        << kMonoFont << "0" << 10 << 1 << "aaaa bbbb cccc dddd eeee"
        << QStringList{"aaaa bbbb", "cccc dddd", "eeee"};
    QTest::newRow("Japanese wraps between characters")
        << kJapaneseMonoFont << "あ" << 5 << 0 << "あいうえおかきくけこさしすせそ"
        << QStringList{"あいうえお", "かきくけこ", "さしすせそ"};
    // With four columns, the plain break would start a line with 。. Instead え moves down with it,
    // so the first line holds three characters and the second four.
    QTest::newRow("a full stop never starts a line")
        << kJapaneseMonoFont << "あ" << 4 << 0 << "あいうえ。かきくけこ"
        << QStringList{"あいう", "え。かき", "くけこ"};
    // 「 would otherwise end the first line, so it moves down together with the characters after
    // it.
    QTest::newRow("an opening bracket never ends a line")
        << kJapaneseMonoFont << "あ" << 4 << 0 << "あいう「かき」くけこ"
        << QStringList{"あいう", "「かき」", "くけこ"};
    // The Latin run stays whole on the first line, and the break comes before です.
    QTest::newRow("Japanese and English mixed")
        << kJapaneseMonoFont << "あ" << 6 << 0 << "これはLumoraです"
        << QStringList{"これはLumora", "です"};
    QTest::newRow("justified Japanese wraps alike")
        << kJapaneseMonoFont << "あ" << 5 << 3 << "あいうえおかきくけこさし"
        << QStringList{"あいうえお", "かきくけこ", "さし"};
}

void PrintPreviewTest::paragraphBreaksLines()
{
    QFETCH(QString, font);
    QFETCH(QString, unit);
    QFETCH(int, columns);
    QFETCH(int, textAlign);
    QFETCH(QString, text);
    QFETCH(QStringList, lines);

    const QString path = pdfPath("paragraph");
    auto preview = pdfPrinter(path);
    preview->StartDoc();
    preview->setFontName(font);
    preview->setFontSize(10);
    preview->setTextAlign(textAlign);
    // The column is set after the font, because narrowColumn measures the unit in the current
    // font.
    narrowColumn(*preview, unit, columns);
    preview->setCurrentY(4.0);
    preview->Paragraph(text);
    // Read before EndDoc, while the document's margins and font are in force.
    const double rightPt = cmToPt(preview->rightLimit());
    const double unitWidthPt = cmToPt(preview->TextWidth(unit));
    preview->EndDoc();

    const QList<PdfPage> pages = readPdf(path);
    QCOMPARE(pages.size(), 1);
    QCOMPARE(withoutSpaces(linesOf(pages[0])), withoutSpaces(lines));
    // Latin rows also compare spacing; the CJK rows compare only characters and line breaks.
    if (!font.contains(QStringLiteral("CJK")))
        QCOMPARE(linesOf(pages[0]), lines);
    // Nothing runs past the right limit by more than the one space justification may add.
    for (const PdfWord &word : pages[0].words)
        QVERIFY2(word.xMax <= rightPt + unitWidthPt / 2.0 + kPositionTolerancePt,
                 qPrintable(word.text));
}

void PrintPreviewTest::breakOpportunities_data()
{
    QTest::addColumn<QString>("text");
    // "|" after a character where a line may break after it.
    QTest::addColumn<QString>("marked");

    QTest::newRow("after spaces") << "ab cd  e"
                                  << "ab |cd | |e";
    // The literal is split in two because in "\x01b" the b would be read as part of the hex
    // escape.
    QTest::newRow("after control characters") << "a\x01"
                                                 "b"
                                              << "a\x01|b";
    QTest::newRow("not inside words or after punctuation") << "a-b,c.d"
                                                           << "a-b,c.d";
    QTest::newRow("between kana") << "あいう"
                                  << "あ|い|う";
    // A break may follow 。 and 、 but never come before them.
    QTest::newRow("not before a full stop or comma") << "あ。い、う"
                                                     << "あ。|い、|う";
    QTest::newRow("not after an opening bracket") << "あ「い」う"
                                                  << "あ|「い」|う";
    // Breaks fall between ideographs and between an ideograph and a Latin run, never inside "ABC".
    QTest::newRow("between kanji and Latin") << "漢字ABC漢"
                                             << "漢|字|ABC|漢";
    QTest::newRow("full-width letters") << "ＡＢ"
                                        << "Ａ|Ｂ";
}

void PrintPreviewTest::breakOpportunities()
{
    QFETCH(QString, text);
    QFETCH(QString, marked);

    const std::vector<bool> breaks = lumora::breaksAfter(text);
    QString result;
    for (qsizetype i = 0; i < text.size(); ++i) {
        result += text.at(i);
        // breaksAfter gives one flag per character. A flag on the last character marks nothing,
        // since no text follows it.
        if (breaks[static_cast<std::size_t>(i)] && i + 1 < text.size())
            result += QLatin1Char('|');
    }
    QCOMPARE(result, marked);
}

void PrintPreviewTest::alignLinePlacesAndWidens_data()
{
    QTest::addColumn<int>("textAlign");
    QTest::addColumn<QString>("line");
    QTest::addColumn<double>("indentChars");
    QTest::addColumn<QString>("expected");
    // CurrentX afterwards, in characters from the left margin.
    QTest::addColumn<double>("xChars");

    // The space between the margins holds 20.5 characters.
    QTest::newRow("left drops trailing spaces") << 0 << "aaaa bbbb  " << 0.0 << "aaaa bbbb" << 0.0;
    QTest::newRow("left with indent") << 0 << "aaaa" << 2.0 << "aaaa" << 2.0;
    // Right alignment: the 9 characters left after dropping the trailing space start 20.5 - 9 =
    // 11.5 characters in. With an indent of 1, four characters start at 20.5 - 4 - 1 = 15.5.
    QTest::newRow("right") << 1 << "aaaa bbbb " << 0.0 << "aaaa bbbb" << 11.5;
    QTest::newRow("right with indent") << 1 << "aaaa" << 1.0 << "aaaa" << 15.5;
    // Centred: (20.5 - 4) / 2 = 8.25 characters in.
    QTest::newRow("centre drops spaces on both sides") << 2 << "  aaaa  " << 0.0 << "aaaa" << 8.25;
    // Justified lines widen between their words only, so that every line starts at the margin.
    QTest::newRow("justify widens word by word")
        << 3 << "aaaa bbbb cccc" << 0.0 << "aaaa    bbbb    cccc" << 0.0;
    // In the row above, 14 characters leave 6.5 of room over two gaps. Whole spaces are added,
    // three per gap, making 20 characters, and the half left over is not used. Trailing spaces do
    // not count as gaps.
    QTest::newRow("justify ignores trailing spaces")
        << 3 << "aaaa bbbb cccc  " << 0.0 << "aaaa    bbbb    cccc" << 0.0;
    QTest::newRow("justify: a line without spaces stays as it is")
        << 3 << QString(16, u'a') << 0.0 << QString(16, u'a') << 0.0;
    // 15 characters leave 5.5 of room. The first gap gains three spaces and the second two, so an
    // uneven split favours the first spaces.
    QTest::newRow("justify: a round cut short widens the first spaces")
        << 3 << "aaaa bbbb ccccc" << 0.0 << "aaaa    bbbb   ccccc" << 0.0;
    QTest::newRow("justify: the first addition is always made")
        << 3 << "aaaa bbbb cccc ddddd" << 0.0 << "aaaa  bbbb cccc ddddd" << 0.0;
    // A line ending in a full stop, like an empty line, is returned unchanged.
    QTest::newRow("justify: a line ending in a full stop is left alone")
        << 3 << "aaaa bbbb." << 0.0 << "aaaa bbbb." << 0.0;
    QTest::newRow("justify: an empty line is left alone") << 3 << "" << 0.0 << "" << 0.0;
    // An indent of 2 leaves 18.5 of room. 14 characters and 4.5 to spare give two spaces per gap,
    // and CurrentX starts two characters in.
    QTest::newRow("justify with indent widens less")
        << 3 << "aaaa bbbb cccc" << 2.0 << "aaaa   bbbb   cccc" << 2.0;
    // 7 justifies like 3, and 5 places the line like right alignment, 20.5 - 4 = 16.5 characters
    // in.
    QTest::newRow("7 acts as justify")
        << 7 << "aaaa bbbb cccc" << 0.0 << "aaaa    bbbb    cccc" << 0.0;
    QTest::newRow("5 acts as right") << 5 << "aaaa" << 0.0 << "aaaa" << 16.5;
}

void PrintPreviewTest::alignLinePlacesAndWidens()
{
    QFETCH(int, textAlign);
    QFETCH(QString, line);
    QFETCH(double, indentChars);
    QFETCH(QString, expected);
    QFETCH(double, xChars);

    PrintPreview preview;
    preview.setFontName(kMonoFont);
    preview.setFontSize(10);
    narrowColumn(preview, QStringLiteral("0"), 20);
    const double charWidth = preview.TextWidth(QStringLiteral("0"));
    preview.setTextAlign(textAlign);
    QCOMPARE(preview.alignLine(line, indentChars * charWidth), expected);
    // alignLine leaves CurrentX where the line would start, measured from the 2 cm left margin.
    QVERIFY(std::abs(preview.currentX() - (2.0 + xChars * charWidth)) < 1e-6);
}

void PrintPreviewTest::justifyNeverWidensBeyondThePaper_data()
{
    QTest::addColumn<double>("indentLeft");
    QTest::addColumn<double>("indentRight");
    // Indents are in the current centimetres, so -1e5 is a kilometre. -1e308 and minus infinity
    // test the extremes, where the room would be endless or not finite.
    QTest::newRow("indent left a kilometre below zero") << -1e5 << 0.0;
    QTest::newRow("indent left far below zero") << -1e308 << 0.0;
    QTest::newRow("indent right minus infinity") << 0.0 << -std::numeric_limits<double>::infinity();
}

// Indents far below zero leave more room than the paper has; the spaces a justified line gains
// still stop at the paper's width instead of going on without end.
void PrintPreviewTest::justifyNeverWidensBeyondThePaper()
{
    QFETCH(double, indentLeft);
    QFETCH(double, indentRight);
    const QString line = QStringLiteral("aaaa bbbb cccc");
    PrintPreview preview;
    preview.setFontName(kMonoFont);
    preview.setFontSize(10);
    preview.setTextAlign(3);
    preview.setIndentLeft(indentLeft);
    preview.setIndentRight(indentRight);
    const QString placed = preview.alignLine(line, 0.0);
    // simplified collapses the added spaces, showing that the words and their order are kept.
    QCOMPARE(placed.simplified(), line);
    const double added = preview.TextWidth(placed) - preview.TextWidth(line);
    // The added width never exceeds the paper's width but comes within two spaces of it, so
    // widening runs up to the paper's width and stops there.
    QVERIFY(added <= preview.pageWidth());
    QVERIFY(added > preview.pageWidth() - 2.0 * preview.TextWidth(QStringLiteral(" ")));
}

void PrintPreviewTest::justifiedParagraphWidensWrappedLines()
{
    const QString path = pdfPath("justify");
    auto preview = pdfPrinter(path);
    preview->StartDoc();
    preview->setFontName(kMonoFont);
    preview->setFontSize(10);
    preview->setTextAlign(3);
    // 22.5 characters fit. The wrapped line "aaaa bbbb cccc dddd" has 19 characters and 3.5 of
    // room, so it gains one space per gap and its words start at 0, 6, 12 and 18. The paragraph's
    // last line and the single-line paragraph keep single spaces.
    narrowColumn(*preview, QStringLiteral("0"), 22);
    const double charPt = cmToPt(preview->TextWidth(QStringLiteral("0")));
    preview->setCurrentY(4.0);
    preview->Paragraph(QStringLiteral("aaaa bbbb cccc dddd eeeeeeeeeeee"));
    preview->Paragraph(QStringLiteral("ffff gggg hhhh"));
    preview->EndDoc();

    const QList<PdfPage> pages = readPdf(path);
    QCOMPARE(pages.size(), 1);
    // The wrapped line "aaaa  bbbb  cccc  dddd"; the rest and the short paragraph unwidened.
    const QList<std::pair<QString, double>> expected{{"aaaa", 0.0},
                                                     {"bbbb", 6.0},
                                                     {"cccc", 12.0},
                                                     {"dddd", 18.0},
                                                     {"eeeeeeeeeeee", 0.0},
                                                     {"ffff", 0.0},
                                                     {"gggg", 5.0},
                                                     {"hhhh", 10.0}};
    for (const auto &[text, chars] : expected) {
        const PdfWord *word = findWord(pages[0], text);
        QVERIFY2(word, qPrintable(text));
        QVERIFY2(std::abs(word->xMin - (cmToPt(2.0) + chars * charPt)) < kPositionTolerancePt,
                 qPrintable(text));
    }
}

void PrintPreviewTest::lineSpaceAddsAGapBeforeEveryLine_data()
{
    QTest::addColumn<int>("lineSpace");
    QTest::addColumn<double>("shareOfW");

    // Each line-space code adds a share of the W height before every line. 1 adds a third, 2 three
    // quarters, and 3 a negative quarter that draws lines together; 4 and -1 add nothing.
    QTest::newRow("0 none") << 0 << 0.0;
    QTest::newRow("1 small") << 1 << 0.33;
    QTest::newRow("2 large") << 2 << 0.75;
    QTest::newRow("3 negative") << 3 << -0.25;
    QTest::newRow("4 none") << 4 << 0.0;
    QTest::newRow("-1 none") << -1 << 0.0;
}

void PrintPreviewTest::lineSpaceAddsAGapBeforeEveryLine()
{
    QFETCH(int, lineSpace);
    QFETCH(double, shareOfW);

    const QString path = pdfPath("linespace");
    auto preview = pdfPrinter(path);
    preview->StartDoc();
    preview->setFontName(kMonoFont);
    preview->setFontSize(12);
    preview->setLineSpace(lineSpace);
    const double height = preview->TextHeight(QStringLiteral("W"));
    const double gap = shareOfW * height;
    // lineGap gives the gap in the current unit.
    QVERIFY(std::abs(preview->lineGap() - gap) < 1e-9);
    preview->setCurrentY(5.0);
    preview->Paragraph(QStringLiteral("AAA\rBBB\rCCC"));
    // Three lines move CurrentY by three heights and three gaps.
    QVERIFY(std::abs(preview->currentY() - (5.0 + 3.0 * (height + gap))) < 1e-9);
    preview->EndDoc();

    const QList<PdfPage> pages = readPdf(path);
    QCOMPARE(pages.size(), 1);
    const QList<double> tops = lineTops(pages[0]);
    QCOMPARE(tops.size(), 3);
    for (int i = 0; i < 3; ++i) {
        // The gap comes before each line, so even the first top is one gap below CurrentY. With a
        // height of 0.5 cm and LineSpace 2, the tops are 5.375, 6.25 and 7.125 cm.
        const double expectedCm = 5.0 + gap + i * (height + gap);
        QVERIFY2(std::abs(tops[i] - cmToPt(expectedCm)) < kTopTolerancePt,
                 qPrintable(QStringLiteral("line %1 at %2 pt").arg(i).arg(tops[i])));
    }
}

void PrintPreviewTest::emptyParagraphMovesOneGapAndOneLine()
{
    PrintPreview preview;
    preview.StartDoc();
    preview.setFontSize(12);
    preview.setLineSpace(1);
    preview.setCurrentY(22.0);
    preview.Paragraph(QString());
    const double height = preview.TextHeight(QStringLiteral("W"));
    // An empty paragraph still moves down one gap (0.33 of a line) and one line, and returns
    // CurrentX to the 2 cm left margin.
    QVERIFY(std::abs(preview.currentY() - (22.0 + 1.33 * height)) < 1e-9);
    QCOMPARE(preview.currentX(), 2.0);
    preview.EndDoc();
}

void PrintPreviewTest::paragraphStartsAtTheLeftMarginAndTopMargin()
{
    PrintPreview preview;
    preview.StartDoc();
    // The position is right of and above the margins. The paragraph still starts at the left
    // margin plus the indent, 2.5 cm, and at the 2.2 cm top margin.
    preview.setCurrentX(11.0);
    preview.setCurrentY(1.0);
    preview.setIndentLeft(0.5);
    preview.Paragraph(QStringLiteral("x"));
    preview.CalcParagraph();
    // After CalcParagraph, x1..y2 hold the paragraph's box. Its right edge is at the 19 cm right
    // limit (21 - 2), and it is one line tall for one short line.
    QCOMPARE(preview.x1(), 2.5);
    QCOMPARE(preview.y1(), 2.2);
    QCOMPARE(preview.x2(), 19.0);
    QVERIFY(std::abs(preview.y2() - (2.2 + preview.TextHeight(QStringLiteral("x")))) < 1e-9);
    preview.EndDoc();
}

void PrintPreviewTest::endOfPageLooksTwoLinesAhead_data()
{
    QTest::addColumn<int>("lineSpace");
    QTest::addColumn<double>("linesAboveLimit");
    QTest::addColumn<bool>("endOfPage");

    // Without a gap, exactly two lines left already ends the page, and anything more does not.
    // With LineSpace 1, the 0.33-line gap moves the threshold, so 2.2 lines left ends the page and
    // 2.4 does not.
    QTest::newRow("three lines left") << 0 << 3.0 << false;
    QTest::newRow("just over two lines left") << 0 << 2.01 << false;
    QTest::newRow("exactly two lines left") << 0 << 2.0 << true;
    QTest::newRow("one line left") << 0 << 1.0 << true;
    QTest::newRow("gap counts: 2.2 lines left with LineSpace 1") << 1 << 2.2 << true;
    QTest::newRow("gap counts: 2.4 lines left with LineSpace 1") << 1 << 2.4 << false;
}

void PrintPreviewTest::endOfPageLooksTwoLinesAhead()
{
    QFETCH(int, lineSpace);
    QFETCH(double, linesAboveLimit);
    QFETCH(bool, endOfPage);

    PrintPreview preview;
    preview.setLineSpace(lineSpace);
    const double height = preview.TextHeight(QStringLiteral("TextString"));
    // The line height is measured in the default font, and CurrentY is placed that many lines
    // above bottomLimit.
    preview.setCurrentY(preview.bottomLimit() - linesAboveLimit * height);
    QCOMPARE(preview.EndOfPage(), endOfPage);
}

void PrintPreviewTest::paragraphContinuesOnANewPageAtMarginTop()
{
    const QString path = pdfPath("pagebreak");
    auto preview = pdfPrinter(path);
    preview->setHeader(QStringLiteral("Head p$"));
    preview->StartDoc();
    preview->setFontName(kMonoFont);
    preview->setFontSize(10);
    QStringList source;
    // Zero-padded numbers keep each line one word of fixed width.
    for (int i = 1; i <= 90; ++i)
        source.append(QStringLiteral("Line%1").arg(i, 2, 10, QLatin1Char('0')));
    // CR separates lines, so each source line is printed on its own line.
    preview->Paragraph(source.join(QLatin1Char('\r')));
    const double height = preview->TextHeight(QStringLiteral("W"));
    const double bottom = preview->bottomLimit();
    // Ninety 10 pt lines overflow one A4 page onto exactly two.
    QCOMPARE(preview->PageCount(), 2);
    preview->EndDoc();

    // Line k (from 0) stays on the first page while two more lines fit above the limit.
    int onFirstPage = 0;
    // A line whose top is at 2.2 + k·height stays on the first page while two more lines below its
    // top still end above the bottom limit; the loop counts such lines.
    while (2.2 + (onFirstPage + 2) * height < bottom)
        ++onFirstPage;

    const QList<PdfPage> pages = readPdf(path);
    QCOMPARE(pages.size(), 2);
    const QStringList first = linesOf(pages[0]);
    const QStringList second = linesOf(pages[1]);
    // The header is the first line on each page, so the body line count is one less than the line
    // count.
    QCOMPARE(first.first(), QStringLiteral("Head 1"));
    QCOMPARE(second.first(), QStringLiteral("Head 2"));
    QCOMPARE(first.size() - 1, onFirstPage);
    QCOMPARE(first.last(), source.at(onFirstPage - 1));
    QCOMPARE(second.at(1), source.at(onFirstPage));
    QCOMPARE(second.last(), source.last());

    const PdfWord *continued = findWord(pages[1], source.at(onFirstPage));
    QVERIFY(continued);
    // The first continued line starts at the top margin of the second page.
    QVERIFY(std::abs(continued->yMin - cmToPt(2.2)) < kTopTolerancePt);
    // No word on the first page reaches below the bottom limit.
    for (const PdfWord &word : pages[0].words)
        QVERIFY(word.yMax <= cmToPt(bottom));
}

void PrintPreviewTest::wrapTextInsertsBreaks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("widthChars");
    QTest::addColumn<QString>("expected");

    // Widths are in characters of "0". Text narrower than the width comes back unchanged, and
    // empty text becomes one space.
    QTest::newRow("narrower text comes back unchanged") << "aaaa bbbb" << 9.5 << "aaaa bbbb";
    QTest::newRow("empty text becomes one space") << "" << 5.0 << " ";
    // Tokens keep their trailing space, and it counts toward the width. "aaaa bbbb " is 10 wide
    // and fits in 10.1, so the CR goes after that space.
    QTest::newRow("tokens keep their spaces") << "aaaa bbbb cccc" << 10.1 << "aaaa bbbb \rcccc";
    // At 9.9, "aaaa " plus "bbbb " is 10 wide and too wide, so the break comes after "aaaa ".
    // "bbbb cccc" is 9 wide, since its last token has no trailing space, and fits.
    QTest::newRow("a line reaching the width breaks")
        << "aaaa bbbb cccc" << 9.9 << "aaaa \rbbbb cccc";
    // A token wider than the line stays whole on its own line before the break.
    QTest::newRow("a token too wide still takes an empty line")
        << "aaaaaaaaaaaa bb" << 5.5 << "aaaaaaaaaaaa \rbb";
}

void PrintPreviewTest::wrapTextInsertsBreaks()
{
    QFETCH(QString, text);
    QFETCH(double, widthChars);
    QFETCH(QString, expected);

    PrintPreview preview;
    preview.setFontName(kMonoFont);
    preview.setFontSize(10);
    const double charWidth = preview.TextWidth(QStringLiteral("0"));
    QCOMPARE(preview.wrapText(text, widthChars * charWidth), expected);
}

void PrintPreviewTest::textWrapsToTheLeftMargin_data()
{
    QTest::addColumn<QString>("font");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");

    // Text starts where 10.5 characters of `unit` are left before the right limit.
    QTest::newRow("English") << kMonoFont << "0"
                             << "aaaa bbbb cccc" << QStringList{"aaaa bbbb", "cccc"};
    QTest::newRow("Japanese, without spaces added")
        << kJapaneseMonoFont << "あ"
        << "あいうえおかきくけこさしすせそたちつてとなにぬねの"
        << QStringList{"あいうえおかきくけこ", "さしすせそたちつてとなにぬねの"};
}

void PrintPreviewTest::textWrapsToTheLeftMargin()
{
    QFETCH(QString, font);
    QFETCH(QString, unit);
    QFETCH(QString, text);
    QFETCH(QStringList, lines);

    const QString path = pdfPath("textwrap");
    auto preview = pdfPrinter(path);
    preview->StartDoc();
    preview->setFontName(font);
    preview->setFontSize(10);
    preview->setLineSpace(1);
    // The first line starts 10.5 unit widths before the right limit. Later lines start at the 2 cm
    // left margin, so they hold more: fifteen Japanese characters against ten.
    const double startX = preview->rightLimit() - 10.5 * preview->TextWidth(unit);
    preview->setCurrentX(startX);
    preview->setCurrentY(6.0);
    preview->Text(text);
    const double height = preview->TextHeight(QStringLiteral("W"));
    const double gap = preview->lineGap();
    preview->EndDoc();

    const QList<PdfPage> pages = readPdf(path);
    QCOMPARE(pages.size(), 1);
    QStringList found = linesOf(pages[0]);
    QCOMPARE(withoutSpaces(found), withoutSpaces(lines));
    // Every character of the text is printed once and in order, whatever spaces the PDF reports.
    QCOMPARE(found.join(QString()).remove(QLatin1Char(' ')), QString(text).remove(u' '));
    const QList<double> tops = lineTops(pages[0]);
    QCOMPARE(tops.size(), 2);
    QVERIFY(std::abs(tops[0] - cmToPt(6.0)) < kTopTolerancePt);
    // Unlike Paragraph, Text puts its first line's top at CurrentY with no gap; only the next line
    // is a height and a gap lower.
    QVERIFY(std::abs(tops[1] - cmToPt(6.0 + height + gap)) < kTopTolerancePt);
    double firstLeft = 1e9;
    double secondLeft = 1e9;
    // The conditional picks the variable for the word's line, first when the word's top matches
    // the first top, and keeps the smallest left edge for each line.
    for (const PdfWord &word : pages[0].words)
        (std::abs(word.yMin - tops[0]) < 1.0 ? firstLeft : secondLeft)
            = std::min(std::abs(word.yMin - tops[0]) < 1.0 ? firstLeft : secondLeft, word.xMin);
    QVERIFY(std::abs(firstLeft - cmToPt(startX)) < kPositionTolerancePt);
    QVERIFY(std::abs(secondLeft - cmToPt(2.0)) < kPositionTolerancePt);
}

void PrintPreviewTest::textLineBreaksStartNewLines()
{
    const QString path = pdfPath("textlines");
    auto preview = pdfPrinter(path);
    preview->StartDoc();
    preview->setFontName(kMonoFont);
    preview->setCurrentX(8.0);
    preview->setCurrentY(6.0);
    // CR LF sends "second" to the left margin one line lower, and CurrentX ends just after it.
    // With LineSpace 0 there is no gap.
    preview->Text(QStringLiteral("first\r\nsecond"));
    const double afterSecond = preview->currentX();
    const double height = preview->TextHeight(QStringLiteral("W"));
    preview->EndDoc();

    QVERIFY(std::abs(afterSecond - (2.0 + preview->TextWidth(QStringLiteral("second")))) < 1e-9);
    const QList<PdfPage> pages = readPdf(path);
    const PdfWord *first = findWord(pages.value(0), QStringLiteral("first"));
    const PdfWord *second = findWord(pages.value(0), QStringLiteral("second"));
    QVERIFY(first && second);
    QVERIFY(std::abs(first->xMin - cmToPt(8.0)) < kPositionTolerancePt);
    QVERIFY(std::abs(second->xMin - cmToPt(2.0)) < kPositionTolerancePt);
    QVERIFY(std::abs(second->yMin - cmToPt(6.0 + height)) < kTopTolerancePt);
}

void PrintPreviewTest::textWidthAndHeightMeasureInTheUnit()
{
    PrintPreview preview;
    preview.setFontName(kMonoFont);
    preview.setFontSize(10);
    // Ten characters at 10 pt advance 10 × 10 × 1233/2048, about 60.2 pt, which is about 2.12 cm.
    const double cm = preview.TextWidth(QStringLiteral("0000000000"));
    // DejaVu Sans Mono advances 1233/2048 of an em.
    QVERIFY(std::abs(cm - 10 * 10.0 * 1233.0 / 2048.0 / kPointsPerCm) < 0.01);
    // A multi-line text measures as its widest line, here the ten-character one.
    QVERIFY(std::abs(preview.TextWidth(QStringLiteral("00\r0000000000")) - cm) < 1e-9);
    const double line = preview.TextHeight(QStringLiteral("W"));
    // CR and LF each start a line, so three lines measure three line heights.
    QVERIFY(std::abs(preview.TextHeight(QStringLiteral("a\rb\nc")) - 3.0 * line) < 1e-9);
    preview.setScaleMode(5);
    // In inches the same width is the centimetre value divided by 2.54.
    QVERIFY(std::abs(preview.TextWidth(QStringLiteral("0000000000")) - cm / 2.54) < 1e-9);
}

void PrintPreviewTest::hugeFontSizesMeasureAsTheLargest_data()
{
    QTest::addColumn<QString>("face");
    QTest::addColumn<int>("sizePt");
    for (const QString &face : {kMonoFont, kJapaneseMonoFont}) {
        // Sizes above the largest, up to the int maximum, in both faces.
        for (const int sizePt : {1500, 5000, std::numeric_limits<int>::max()})
            QTest::addRow("%s %d pt", qPrintable(face), sizePt) << face << sizePt;
    }
}

// Letters beyond the largest size are measured at it: the font engine's own metrics at such
// sizes come out negative or as a 32-pixel box, and a line would then move up the page.
void PrintPreviewTest::hugeFontSizesMeasureAsTheLargest()
{
    QFETCH(QString, face);
    QFETCH(int, sizePt);
    PrintPreview preview;
    preview.setFontName(face);
    preview.setFontSize(10);
    const double smallHeight = preview.TextHeight(QStringLiteral("W"));
    preview.setFontSize(PrintPreview::kMaxFontSizePt);
    const double height = preview.TextHeight(QStringLiteral("W"));
    const double width = preview.TextWidth(QStringLiteral("W"));
    // The largest size itself still measures in proportion.
    const double scale = PrintPreview::kMaxFontSizePt / 10.0;
    // The largest size itself scales the 10 pt height in proportion, within 5 %.
    QVERIFY(std::abs(height / (smallHeight * scale) - 1.0) < 0.05);

    preview.setFontSize(sizePt);
    // The property keeps the requested size, even though measuring uses the largest one.
    QCOMPARE(preview.fontSize(), sizePt);
    QCOMPARE(preview.TextHeight(QStringLiteral("W")), height);
    QCOMPARE(preview.TextWidth(QStringLiteral("W")), width);
    preview.setCurrentY(1.0);
    preview.Paragraph(QStringLiteral("W W"));
    preview.CalcParagraph();
    // The paragraph box still grows downwards.
    QVERIFY(preview.y2() > preview.y1());
}

// ---- Page furniture ----

void PrintPreviewTest::headerShowsEachPageNumber()
{
    // Measures a 10 pt Times New Roman line, the default header font. headerTop is therefore one
    // line above the 2 cm MarginHeader, and the header ends on that line.
    PrintPreview probe;
    probe.setFontName(QStringLiteral("Times New Roman"));
    probe.setFontSize(10);
    const double headerTop = 2.0 - probe.TextHeight(QStringLiteral("W"));

    const QString path = pdfPath("header");
    auto preview = pdfPrinter(path);
    preview->setHeader(QStringLiteral("Page p$ of the worksheet"));
    preview->StartDoc();
    preview->NewPage();
    preview->NewPage();
    preview->EndDoc();

    const QList<PdfPage> pages = readPdf(path);
    QCOMPARE(pages.size(), 3);
    for (int page = 1; page <= 3; ++page) {
        // p$ becomes each page's number, and the blank pages show the header alone.
        QCOMPARE(linesOf(pages[page - 1]),
                 QStringList{QStringLiteral("Page %1 of the worksheet").arg(page)});
        const PdfWord *word = findWord(pages[page - 1], QStringLiteral("Page"));
        QVERIFY(std::abs(word->xMin - cmToPt(2.0)) < kPositionTolerancePt);
        QVERIFY(std::abs(word->yMin - cmToPt(headerTop)) < kTopTolerancePt);
    }
    QCOMPARE(preview->header(), QStringLiteral("Page p$ of the worksheet"));
}

void PrintPreviewTest::headerColumnsStandInTextBoxes()
{
    const QString path = pdfPath("headercolumns");
    auto preview = pdfPrinter(path);
    // Columns split on '|'. The first starts at the left margin, the second is centred on the
    // page's middle at 10.5 cm, and the third ends at the 19 cm right limit.
    preview->setHeader(QStringLiteral("Left|p$|Right"));
    preview->StartDoc();
    preview->EndDoc();

    const QList<PdfPage> pages = readPdf(path);
    QCOMPARE(pages.size(), 1);
    const PdfWord *left = findWord(pages[0], QStringLiteral("Left"));
    const PdfWord *number = findWord(pages[0], QStringLiteral("1"));
    const PdfWord *right = findWord(pages[0], QStringLiteral("Right"));
    QVERIFY(left && number && right);
    QVERIFY(std::abs(left->xMin - cmToPt(2.0)) < kPositionTolerancePt);
    QVERIFY(std::abs(right->xMax - cmToPt(19.0)) < 0.5);
    QVERIFY(std::abs((number->xMin + number->xMax) / 2.0 - cmToPt(10.5)) < 0.5);
    QVERIFY(std::abs(left->yMin - right->yMin) < 0.1);
    // The header's bottom does not go below the 2 cm MarginHeader.
    QVERIFY(left->yMax <= cmToPt(2.0) + 0.1);
}

void PrintPreviewTest::footerColumnsSitOnTheBottomLimit()
{
    const QString path = pdfPath("footer");
    auto preview = pdfPrinter(path);
    // The footer's top sits at 27.5 cm, which is 29.7 less the 2.2 bottom margin. It has the same
    // three columns as the header, and "Page n" is centred as a whole.
    preview->setFooter(QStringLiteral("Lumora|Page p$|Right"));
    preview->StartDoc();
    preview->NewPage();
    preview->EndDoc();

    const QList<PdfPage> pages = readPdf(path);
    QCOMPARE(pages.size(), 2);
    for (int page = 1; page <= 2; ++page) {
        const PdfPage &pdf = pages[page - 1];
        QCOMPARE(linesOf(pdf), QStringList{QStringLiteral("Lumora Page %1 Right").arg(page)});
        const PdfWord *left = findWord(pdf, QStringLiteral("Lumora"));
        const PdfWord *middle = findWord(pdf, QStringLiteral("Page"));
        const PdfWord *number = findWord(pdf, QString::number(page));
        const PdfWord *right = findWord(pdf, QStringLiteral("Right"));
        QVERIFY(std::abs(left->xMin - cmToPt(2.0)) < kPositionTolerancePt);
        QVERIFY(std::abs(left->yMin - cmToPt(27.5)) < kTopTolerancePt);
        QVERIFY(std::abs(right->xMax - cmToPt(19.0)) < 0.5);
        QVERIFY(std::abs((middle->xMin + number->xMax) / 2.0 - cmToPt(10.5)) < 0.5);
    }
}

void PrintPreviewTest::footerWithoutColumnsDrawsNothing()
{
    const QString path = pdfPath("nofooter");
    auto preview = pdfPrinter(path);
    // The default footer has no '|' and draws nothing, so only the body word is on the page.
    QCOMPARE(preview->footer(), QStringLiteral("Page p$"));
    preview->StartDoc();
    preview->setCurrentX(2.0);
    preview->setCurrentY(5.0);
    preview->Text(QStringLiteral("Body"));
    preview->EndDoc();
    const QList<PdfPage> pages = readPdf(path);
    QCOMPARE(pages.size(), 1);
    QCOMPARE(linesOf(pages[0]), QStringList{QStringLiteral("Body")});
}

void PrintPreviewTest::pageBorderStyles_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<bool>("bottom");
    QTest::addColumn<bool>("top");
    QTest::addColumn<bool>("sides");

    // Style 1 draws the bottom line, 2 the top, 3 both and 4 a full frame; 0 and 5 draw nothing.
    QTest::newRow("0 nothing") << 0 << false << false << false;
    QTest::newRow("1 bottom") << 1 << true << false << false;
    QTest::newRow("2 top") << 2 << false << true << false;
    QTest::newRow("3 both") << 3 << true << true << false;
    QTest::newRow("4 frame") << 4 << true << true << true;
    QTest::newRow("5 nothing") << 5 << false << false << false;
}

void PrintPreviewTest::pageBorderStyles()
{
    QFETCH(int, style);
    QFETCH(bool, bottom);
    QFETCH(bool, top);
    QFETCH(bool, sides);

    PrintPreview preview;
    preview.setPageBorder(style);
    preview.setPageBorderWidth(2);
    preview.setPageBorderColor(QColor(0, 0, 0));
    preview.StartDoc();
    preview.NewPage();
    preview.EndDoc();

    // Both pages carry the border; the lines run between the margins.
    for (int page = 0; page < 2; ++page) {
        const QImage image = preview.pageImage(page);
        const auto dark = [&](double xCm, double yCm) {
            const QPoint point = pixelAt(xCm, yCm);
            return darkestNear(image, point.x(), point.y()) < 128;
        };
        // The lines run along the margins: the bottom at 27.5, the top at 2.2, and the sides at 2
        // and 19 cm. Probes outside the margins and in the middle stay light.
        QCOMPARE(dark(10.5, 27.5), bottom);
        QCOMPARE(dark(10.5, 2.2), top);
        QCOMPARE(dark(2.0, 15.0), sides);
        QCOMPARE(dark(19.0, 15.0), sides);
        QVERIFY(!dark(1.0, 27.5));
        QVERIFY(!dark(20.0, 2.2));
        QVERIFY(!dark(10.5, 15.0));
    }
}

// ---- Shapes, boxes, tables ----

void PrintPreviewTest::drawLineMovesThePosition()
{
    PrintPreview preview;
    preview.setDrawWidth(3);
    preview.StartDoc();
    // The string end point converts by its suffix, 60mm being 6 cm, and the end point becomes the
    // current position.
    preview.DrawLine(3.0, 4.0, QStringLiteral("5cm"), QStringLiteral("60mm"));
    QCOMPARE(preview.currentX(), 5.0);
    QCOMPARE(preview.currentY(), 6.0);
    // With two coordinates, the line runs from the current position, (5, 6), down to (5, 10).
    preview.DrawLine(5.0, 10.0);
    QCOMPARE(preview.currentY(), 10.0);
    preview.EndDoc();

    const QImage image = preview.pageImage(0);
    const auto dark = [&](double xCm, double yCm) {
        const QPoint point = pixelAt(xCm, yCm);
        return darkestNear(image, point.x(), point.y(), 1) < 128;
    };
    // (4, 5) is the middle of the first line and (5, 8) lies on the second; (8, 8) is on neither.
    QVERIFY(dark(4.0, 5.0));
    QVERIFY(dark(5.0, 8.0));
    QVERIFY(!dark(8.0, 8.0));
}

void PrintPreviewTest::shapesAreDrawnWhereTheySay_data()
{
    using Draw = std::function<void(PrintPreview &)>;
    QTest::addColumn<Draw>("draw");
    QTest::addColumn<QPointF>("insideCm");
    QTest::addColumn<QPointF>("outsideCm");
    QTest::addColumn<QColor>("colour");

    const QColor red(255, 0, 0);
    // The probe points keep clear of edges, so the exact colour can be compared. A 3 x 2 rectangle
    // at (4, 4) covers 4..7 by 4..6.
    QTest::newRow("filled rectangle") << Draw([red](PrintPreview &p) {
        p.DrawRectangle(4.0, 4.0, 3.0, 2.0, 0.0, 0.0, QColor(), red, true);
    }) << QPointF(5.5, 5.0) << QPointF(8.0, 5.0)
                                      << red;
    // With FillStyle 0 the fill comes from FillColor, and the 0.5 corners leave (4.05, 4.05)
    // unpainted.
    QTest::newRow("rounded rectangle by FillStyle") << Draw([red](PrintPreview &p) {
        p.setFillStyle(0);
        p.setFillColor(red);
        p.DrawRectangle(4.0, 4.0, 3.0, 2.0, 0.5, 0.5);
    }) << QPointF(5.5, 5.0) << QPointF(4.05, 4.05) << red;
    // (10.9, 10.9) lies about 1.27 cm from the centre, outside the 1 cm radius.
    QTest::newRow("filled circle") << Draw(
        [red](PrintPreview &p) { p.DrawCircle(10.0, 10.0, 1.0, 0.0, 0.0, QColor(), red, -1, 0); })
                                   << QPointF(10.0, 10.0) << QPointF(10.9, 10.9) << red;
    // The pie covers the quarter above and to the right of the centre, so the probe in the
    // opposite quarter stays white.
    QTest::newRow("pie in the upper right quarter") << Draw([red](PrintPreview &p) {
        p.DrawCircle(10.0, 10.0, 2.0, -0.001, -90.0, QColor(), red, -1, 0);
    }) << QPointF(10.7, 9.3) << QPointF(9.3, 10.7) << red;
    // (6, 13) is the centre of the 6 x 2 box at (3, 12); the box corner near (3.2, 12.2) lies
    // outside the ellipse.
    QTest::newRow("ellipse") << Draw([red](PrintPreview &p) {
        p.DrawEllipse(3.0, 12.0, 6.0, 2.0, 0.0, 0.0, QColor(), red, -1, 0);
    }) << QPointF(6.0, 13.0) << QPointF(3.2, 12.2)
                             << red;
    // Points are separated by ';' and coordinates by ','. 80mm and 250mm make the triangle (4,
    // 20), (8, 20), (6, 25).
    QTest::newRow("polygon in mixed units") << Draw([red](PrintPreview &p) {
        p.DrawPolygon(QStringLiteral("4,20; 80mm,20; 6,250mm"), QColor(), red, 0);
    }) << QPointF(6.0, 21.0) << QPointF(4.5, 24.0)
                                            << red;
    // The 4-pixel picture covers a 2 cm square from (12, 3), so (13.8, 4.8) is inside it and
    // (14.3, 4) is not.
    QTest::newRow("picture scaled to its box") << Draw([red](PrintPreview &p) {
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(red);
        p.DrawPicture(picture, 12.0, 3.0, 2.0);
    }) << QPointF(13.8, 4.8) << QPointF(14.3, 4.0)
                                               << red;
    // The polyline is drawn 4 wide in ForeColor but is neither closed nor filled, so the point
    // inside its corner stays white.
    QTest::newRow("polyline in ForeColor") << Draw([red](PrintPreview &p) {
        p.setForeColor(red);
        p.DrawPolyline(QStringLiteral("12,12;16,12;16,16"), 4);
    }) << QPointF(14.0, 12.0) << QPointF(14.0, 14.0)
                                           << red;
}

void PrintPreviewTest::shapesAreDrawnWhereTheySay()
{
    using Draw = std::function<void(PrintPreview &)>;
    QFETCH(Draw, draw);
    QFETCH(QPointF, insideCm);
    QFETCH(QPointF, outsideCm);
    QFETCH(QColor, colour);

    PrintPreview preview;
    QSignalSpy errors(&preview, &PrintPreview::Error);
    preview.StartDoc();
    draw(preview);
    preview.EndDoc();
    QCOMPARE(errors.count(), 0);

    const QImage image = preview.pageImage(0);
    const QPoint inside = pixelAt(insideCm.x(), insideCm.y());
    const QPoint outside = pixelAt(outsideCm.x(), outsideCm.y());
    QCOMPARE(QColor(image.pixel(inside)), colour);
    QCOMPARE(QColor(image.pixel(outside)), QColor(255, 255, 255));
}

void PrintPreviewTest::refusedShapesRaiseErrors_data()
{
    using Draw = std::function<void(PrintPreview &)>;
    QTest::addColumn<Draw>("draw");
    QTest::addColumn<bool>("inDocument");
    QTest::addColumn<QString>("description");
    QTest::addColumn<int>("number");

    // Too few points, text that is no point list, and drawing before a document starts each raise
    // one Error signal, with a description and the number the row expects.
    QTest::newRow("polyline of one point")
        << Draw([](PrintPreview &p) { p.DrawPolyline(QStringLiteral("1,1")); }) << true
        << "Error DrawPolyline" << 1001;
    QTest::newRow("polyline that is no point list")
        << Draw([](PrintPreview &p) { p.DrawPolyline(QStringLiteral("1,1;x,2")); }) << true
        << "Error DrawPolyline" << 1001;
    QTest::newRow("polygon of two points")
        << Draw([](PrintPreview &p) { p.DrawPolygon(QStringLiteral("1,1;2,2")); }) << true
        << "Error DrawPolygon" << 1002;
    QTest::newRow("rectangle with nothing to draw on")
        << Draw([](PrintPreview &p) { p.DrawRectangle(1.0, 1.0, 2.0, 2.0); }) << false
        << "Error DrawRectangle" << 1002;
    QTest::newRow("polyline with nothing to draw on")
        << Draw([](PrintPreview &p) { p.DrawPolyline(QStringLiteral("1,1;2,2")); }) << false
        << "Error DrawPolyline" << 1001;
}

void PrintPreviewTest::refusedShapesRaiseErrors()
{
    using Draw = std::function<void(PrintPreview &)>;
    QFETCH(Draw, draw);
    QFETCH(bool, inDocument);
    QFETCH(QString, description);
    QFETCH(int, number);

    PrintPreview preview;
    QSignalSpy errors(&preview, &PrintPreview::Error);
    if (inDocument)
        preview.StartDoc();
    draw(preview);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.at(0).at(0).toString(), description);
    QCOMPARE(errors.at(0).at(1).toInt(), number);
    if (inDocument) {
        // The document goes on.
        preview.NewPage();
        preview.EndDoc();
        // The refused shape does not end the document: a new page and EndDoc still give two pages.
        QCOMPARE(preview.PageCount(), 2);
    }
}

void PrintPreviewTest::textBoxWrapsInsideItsBox()
{
    const QString path = pdfPath("textbox");
    auto preview = pdfPrinter(path);
    preview->StartDoc();
    preview->setFontName(kMonoFont);
    preview->setFontSize(10);
    const double charWidth = preview->TextWidth(QStringLiteral("0"));
    const double lineHeight = preview->TextHeight(QStringLiteral("W"));
    // Two lines of 10.5 characters; the third line of text does not fit.
    preview->TextBox(QStringLiteral("alpha beta gamma delta epsilon"),
                     3.0,
                     5.0,
                     10.5 * charWidth,
                     2.5 * lineHeight,
                     1);
    // The text breaks into "alpha beta", then "gamma" (adding "delta" would need 11 characters),
    // then "delta epsilon", and only two lines fit the 2.5-line height. With the last argument 1,
    // both lines end at the box's right edge. CalcTextBox puts the box's top left into x1 and y1.
    preview->CalcTextBox();
    QCOMPARE(preview->x1(), 3.0);
    QCOMPARE(preview->y1(), 5.0);
    preview->EndDoc();

    const QList<PdfPage> pages = readPdf(path);
    QCOMPARE(pages.size(), 1);
    QCOMPARE(linesOf(pages[0]), (QStringList{"alpha beta", "gamma"}));
    const double rightPt = cmToPt(3.0 + 10.5 * charWidth);
    QVERIFY(std::abs(findWord(pages[0], "beta")->xMax - rightPt) < 0.5);
    QVERIFY(std::abs(findWord(pages[0], "gamma")->xMax - rightPt) < 0.5);
}

void PrintPreviewTest::tableLaysOutColumns()
{
    const QString path = pdfPath("table");
    auto preview = pdfPrinter(path);
    QSignalSpy before(preview.get(), &PrintPreview::BeforeTableCell);
    QSignalSpy after(preview.get(), &PrintPreview::AfterTableCell);
    QSignalSpy end(preview.get(), &PrintPreview::AfterTableEnd);
    preview->StartDoc();
    preview->setFontName(kMonoFont);
    preview->setFontSize(10);
    preview->setCurrentY(5.0);
    // Columns are 3 cm, 40 mm and 3 in the current centimetres, so the table spans 2 to 12 cm. The
    // checks below show '<' placing text at the left with about 2 pt of padding, '^' centring it,
    // here on 7 cm, and '>' ending it 2 pt before the right edge.
    preview->StartTable(QStringLiteral("<3cm|^40mm|>3+"), QStringLiteral("Step|Colour|Time"));
    // ';' separates rows and '|' separates cells; TableCell then fills the third row one cell at a
    // time.
    preview->Table(QStringLiteral("1|red|0.5;2|blue|1.0"));
    preview->TableCell(QStringLiteral("3"));
    preview->TableCell(QStringLiteral("green"));
    preview->TableCell(QStringLiteral("9.5"));
    preview->EndTable();
    preview->CalcTable();
    QCOMPARE(preview->x1(), 2.0);
    QCOMPARE(preview->y1(), 5.0);
    QCOMPARE(preview->x2(), 12.0);
    // Four rows including the header make the table more than four plain lines tall.
    QVERIFY(preview->y2() > 5.0 + 4 * preview->TextHeight(QStringLiteral("W")));
    preview->EndDoc();

    // Nine cell signals are the three data rows of three cells each, so the header row raises
    // none.
    QCOMPARE(before.count(), 9);
    QCOMPARE(after.count(), 9);
    QCOMPARE(end.count(), 1);
    const QList<PdfPage> pages = readPdf(path);
    QCOMPARE(pages.size(), 1);
    QCOMPARE(linesOf(pages[0]),
             (QStringList{"Step Colour Time", "1 red 0.5", "2 blue 1.0", "3 green 9.5"}));
    const double paddingPt = 2.0;
    QVERIFY(std::abs(findWord(pages[0], "Step")->xMin - (cmToPt(2.0) + paddingPt)) < 0.3);
    const PdfWord *colour = findWord(pages[0], "Colour");
    QVERIFY(std::abs((colour->xMin + colour->xMax) / 2.0 - cmToPt(7.0)) < 0.5);
    QVERIFY(std::abs(findWord(pages[0], "9.5")->xMax - (cmToPt(12.0) - paddingPt)) < 0.5);
}

void PrintPreviewTest::tableRepeatsItsHeaderOnANewPage()
{
    const QString path = pdfPath("longtable");
    auto preview = pdfPrinter(path);
    preview->StartDoc();
    preview->setFontName(kMonoFont);
    preview->setFontSize(10);
    // Two 4 cm columns; 80 rows cannot fit on one page.
    preview->StartTable(QStringLiteral("<4|<4"), QStringLiteral("Key|Value"));
    for (int row = 1; row <= 80; ++row)
        preview->Table(QStringLiteral("k%1|v%1").arg(row));
    preview->EndTable();
    const int pagesUsed = preview->PageCount();
    preview->EndDoc();

    QVERIFY(pagesUsed >= 2);
    const QList<PdfPage> pages = readPdf(path);
    QCOMPARE(pages.size(), pagesUsed);
    int rows = 0;
    for (const PdfPage &page : pages) {
        const QStringList lines = linesOf(page);
        // Each page starts with the repeated header, and no row goes below the 27.5 cm bottom
        // limit.
        QCOMPARE(lines.first(), QStringLiteral("Key Value"));
        rows += static_cast<int>(lines.size()) - 1;
        for (const PdfWord &word : page.words)
            QVERIFY(word.yMax <= cmToPt(27.5));
    }
    // Every row is printed once, with the last one last.
    QCOMPARE(rows, 80);
    QCOMPARE(linesOf(pages.last()).last(), QStringLiteral("k80 v80"));
}

// ---- The report's worksheet ----

void PrintPreviewTest::worksheetPrintsWhereTheReportPutsIt()
{
    const QString path = pdfPath("worksheet");
    // Only pages 1 and 2 are printed, which is all the document will have.
    auto preview = pdfPrinter(path, 1, 2);
    preview->setLineSpace(2);
    // Clear resets the LineSpace set just before it.
    preview->Clear();
    QCOMPARE(preview->lineSpace(), 0);
    preview->setSendToPrinter(true);
    preview->setZoom(5);
    // TextAlign 3 is set before the document and again inside it. Text placements still start
    // where they are put, as the checks on 年 and 名前 show.
    preview->setTextAlign(3);
    preview->setPageBorder(0);
    preview->StartDoc();
    preview->setTextAlign(3);
    preview->setFontName(QStringLiteral("Noto Sans CJK JP"));
    preview->setFontSize(12);

    // Sets bold, moves to a position and prints with Text, which starts its first line at
    // CurrentY.
    const auto place = [&](double x, double y, const QString &text, bool bold) {
        preview->setFontBold(bold);
        preview->setCurrentX(x);
        preview->setCurrentY(y);
        preview->Text(text);
    };
    place(2.0, 3.0, QStringLiteral("3"), true);
    place(3.0, 3.0, QStringLiteral("年"), false);
    place(8.5, 3.0, QStringLiteral("名前"), false);
    place(11.2, 5.5, QStringLiteral("センサー制御"), false);
    // A rule below the headings, from 1.8 to 10.4 cm.
    preview->DrawLine(1.8, 7.45, 10.4, 7.45);
    preview->setCurrentX(2.0);
    preview->setCurrentY(7.5);
    preview->setLineSpace(1);
    // Each step line is short enough to fit between the margins.
    const QStringList steps{QStringLiteral("   1                           赤        0.5"),
                            QStringLiteral("   2                           青        1.0"),
                            QStringLiteral("   3                                        ")};
    // CR LF makes each step its own line; with LineSpace 1 each is one gap below the one before.
    preview->Paragraph(steps.join(QStringLiteral("\r\n")));
    const double height = preview->TextHeight(QStringLiteral("W"));
    const double gap = preview->lineGap();
    place(11.2, 7.6, QStringLiteral(" - 条件 1 : 暗い → 点灯"), false);
    place(2.0, 22.0, QStringLiteral("感想"), false);
    // After the Text at 22.0 cm, the empty paragraph moves one gap and one line down before the
    // impressions start.
    preview->Paragraph(QString());
    QString impressions;
    // Twelve copies of the sentence make the paragraph run onto the second page.
    for (int i = 0; i < 12; ++i)
        impressions += QStringLiteral(
            "光センサーで部屋が暗くなるとLEDが点灯するプログラムを作りました。");
    preview->Paragraph(impressions);
    QCOMPARE(preview->PageCount(), 2);
    preview->EndDoc();

    const QList<PdfPage> pages = readPdf(path);
    QCOMPARE(pages.size(), 2);
    const PdfPage &first = pages[0];
    QVERIFY(std::abs(findWord(first, QStringLiteral("年"))->xMin - cmToPt(3.0)) < 0.3);
    QVERIFY(std::abs(findWord(first, QStringLiteral("年"))->yMin - cmToPt(3.0)) < 0.3);
    QVERIFY(std::abs(findWord(first, QStringLiteral("名前"))->xMin - cmToPt(8.5)) < 0.3);
    // Step lines fit, so they are printed as they are from the left margin, one gap apart.
    const PdfWord *one = findWord(first, QStringLiteral("1"));
    const PdfWord *two = findWord(first, QStringLiteral("2"));
    const double spaces = cmToPt(preview->TextWidth(QStringLiteral("   ")));
    QVERIFY(one && two);
    QVERIFY(std::abs(one->xMin - (cmToPt(2.0) + spaces)) < 0.3);
    QVERIFY(std::abs(one->yMin - cmToPt(7.5 + gap)) < 0.3);
    QVERIFY(std::abs(two->yMin - cmToPt(7.5 + gap + height + gap)) < 0.3);
    // The impressions start one gap and one line below "感想", wrap between the margins and go
    // on at the top of the second page.
    QList<double> impressionTops;
    for (double top : lineTops(first)) {
        // Tops below 22.5 cm belong to the impressions, since 感想 sits at 22.0.
        if (top > cmToPt(22.5))
            impressionTops.append(top);
    }
    QVERIFY(!impressionTops.isEmpty());
    // The first impression line is at 22 + gap + height + gap: the empty paragraph's gap and line,
    // then the new paragraph's own gap.
    QVERIFY(std::abs(impressionTops.first() - cmToPt(22.0 + gap + height + gap)) < 0.3);
    const double space = cmToPt(preview->TextWidth(QStringLiteral(" ")));
    for (const PdfPage &page : pages) {
        for (const PdfWord &word : page.words) {
            QVERIFY(word.xMin >= cmToPt(2.0) - 0.3);
            // Justified lines may reach one space past the 19 cm right limit.
            QVERIFY(word.xMax <= cmToPt(19.0) + space + 0.3);
        }
    }
    // The second page continues at the 2.2 cm top margin.
    QVERIFY(std::abs(lineTops(pages[1]).first() - cmToPt(2.2)) < 0.3);
    QString printed;
    for (const PdfPage &page : pages) {
        // Collects the lines containing 光 or LED and checks that, with spaces removed, they give
        // back the whole text, so nothing is lost or repeated across the wraps and the page break.
        for (const QString &line : linesOf(page)) {
            if (line.contains(QStringLiteral("光")) || line.contains(QStringLiteral("LED")))
                printed += line;
        }
    }
    QCOMPARE(printed.remove(QLatin1Char(' ')), impressions);
}

// QTEST_MAIN supplies main and runs every test slot; the moc include adds the meta-object for this
// Q_OBJECT class declared in a .cpp file.
QTEST_MAIN(PrintPreviewTest)
#include "print_preview_test.moc"
