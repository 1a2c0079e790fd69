// What the preview shows is what prints: one document drawn into the page pictures, shown in
// the preview at several zoom levels and printed to PDF must break its lines alike and end
// each line at the same place on the paper.

#include "page_output/page_recording.h"
#include "page_output/preview_view.h"
#include "page_output/print_preview.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using lumora::PreviewView;
using lumora::PrintPreview;

namespace {

constexpr double kCmPerInch = 2.54;
// How closely the ends of lines must agree between the preview, the pictures and the paper.
constexpr double kToleranceCm = 0.02;
// A pixel at least this dark is ink; fainter ones are the antialiased rim, measured as part of
// a pixel at a line's end.
constexpr int kInkGrey = 160;

const QString kJapaneseFace = QStringLiteral("IPAPGothic");
const QString kLatinFace = QStringLiteral("DejaVu Sans");

// Long enough to wrap several times between the margins, with words, Japanese runs without
// spaces, and a line that ends in a full stop (never widened).
const QString kJustified = QStringLiteral(
    "光センサーは周りの明るさを調べます。The light sensor reads how bright the room is, and "
    "the program waits until the chosen condition holds before it goes on with the next step "
    "of the light show. 条件 1 と条件 2 を組み合わせると、暗くなったときだけ光る、明るくなった"
    "ときだけ止まる、といったプログラムが作れます。 Sound and infrared sensors work in the "
    "same way, each with a sensitivity of its own from 1 to 10 that the pupil sets with the "
    "slider.");
const QString kLeftAligned = QStringLiteral(
    "Left-aligned text keeps its natural spacing: 赤、緑、青、黄、水色、紫、白 and the dark "
    "step, each lasting from 0.1 to 25.5 seconds, repeated up to 255 times or without end.");

// One document, the same whichever target it goes to.
void writeSample(PrintPreview &document)
{
    document.StartDoc();
    document.setLineSpace(2); // clear gaps between lines, so that each line is told apart
    document.setFontName(kLatinFace);
    document.setFontSize(14);
    document.setFontBold(true);
    document.setTextAlign(0);
    document.Paragraph(QStringLiteral("Lumora — プログラムの説明"));
    document.setFontBold(false);
    document.setFontName(kJapaneseFace);
    document.setFontSize(11);
    document.setTextAlign(3);
    document.Paragraph(kJustified);
    document.setFontName(kLatinFace);
    document.setFontSize(10);
    document.setTextAlign(0);
    document.Paragraph(kLeftAligned);
    document.EndDoc();
}

struct InkLine
{
    double topCm = 0.0;
    double rightCm = 0.0;
};

double darkness(QRgb pixel)
{
    return (255 - qGray(pixel)) / 255.0;
}

// The lines of text on a page picture of `dpi` dots per inch: each band of rows with ink, and
// where its ink ends on the right, to a fraction of a pixel (the antialiased rim says how much of
// the last pixel the glyph covers).
std::vector<InkLine> inkLines(const QImage &page, double dpi)
{
    const QImage grey = page.convertToFormat(QImage::Format_RGB32);
    std::vector<InkLine> lines;
    int top = -1;
    const auto columnDarkness = [&grey](int x, int from, int to) {
        double dark = 0.0;
        for (int y = from; y < to; ++y)
            dark = std::max(dark, darkness(grey.pixel(x, y)));
        return dark;
    };
    const auto closeBand = [&](int end) {
        const double inked = (255 - kInkGrey) / 255.0;
        double right = 0.0;
        for (int x = grey.width() - 1; x >= 0; --x) {
            if (columnDarkness(x, top, end) >= inked) {
                // The last inked column, and as much of the next as its rim covers.
                right = x + 1.0 + (x + 1 < grey.width() ? columnDarkness(x + 1, top, end) : 0.0);
                break;
            }
        }
        lines.push_back({top / dpi * kCmPerInch, right / dpi * kCmPerInch});
    };
    for (int y = 0; y < grey.height(); ++y) {
        bool ink = false;
        const auto *row = reinterpret_cast<const QRgb *>(grey.constScanLine(y));
        for (int x = 0; x < grey.width() && !ink; ++x)
            ink = qGray(row[x]) < kInkGrey;
        if (ink && top < 0)
            top = y;
        if (!ink && top >= 0) {
            closeBand(y);
            top = -1;
        }
    }
    if (top >= 0)
        closeBand(grey.height());
    return lines;
}

// Page 1 of a PDF rasterised by poppler at `dpi`.
QImage rasterisePdf(const QString &pdf, int dpi, const QString &folder)
{
    const QString prefix = folder + QStringLiteral("/page");
    QProcess process;
    process.start(QStringLiteral("pdftoppm"),
                  {QStringLiteral("-r"),
                   QString::number(dpi),
                   QStringLiteral("-gray"),
                   QStringLiteral("-png"),
                   QStringLiteral("-singlefile"),
                   QStringLiteral("-f"),
                   QStringLiteral("1"),
                   QStringLiteral("-l"),
                   QStringLiteral("1"),
                   pdf,
                   prefix});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QImage();
    return QImage(prefix + QStringLiteral(".png"));
}

QString describe(const std::vector<InkLine> &lines)
{
    QStringList parts;
    for (const InkLine &line : lines)
        parts << QStringLiteral("%1→%2").arg(line.topCm, 0, 'f', 3).arg(line.rightCm, 0, 'f', 3);
    return parts.join(QStringLiteral(", "));
}

// The same lines at the same places: as many lines, each starting within a pixel of the other
// and ending within the tolerance.
void compareLines(const std::vector<InkLine> &actual,
                  const std::vector<InkLine> &expected,
                  double pixelCm,
                  const char *what)
{
    QVERIFY2(actual.size() == expected.size(),
             qPrintable(QStringLiteral("%1: %2 lines, expected %3\n  got:      %4\n  expected: %5")
                            .arg(QLatin1String(what))
                            .arg(actual.size())
                            .arg(expected.size())
                            .arg(describe(actual), describe(expected))));
    for (std::size_t i = 0; i < actual.size(); ++i) {
        QVERIFY2(std::abs(actual[i].topCm - expected[i].topCm) <= pixelCm + kToleranceCm,
                 qPrintable(QStringLiteral("%1: line %2 starts at %3 cm, expected %4 cm")
                                .arg(QLatin1String(what))
                                .arg(i + 1)
                                .arg(actual[i].topCm)
                                .arg(expected[i].topCm)));
        QVERIFY2(std::abs(actual[i].rightCm - expected[i].rightCm) <= kToleranceCm,
                 qPrintable(QStringLiteral("%1: line %2 ends at %3 cm, expected %4 cm")
                                .arg(QLatin1String(what))
                                .arg(i + 1)
                                .arg(actual[i].rightCm, 0, 'f', 4)
                                .arg(expected[i].rightCm, 0, 'f', 4)));
    }
}

double longestRight(const std::vector<InkLine> &lines)
{
    double right = 0.0;
    for (const InkLine &line : lines)
        right = std::max(right, line.rightCm);
    return right;
}

// What the view port shows of the page, at the view's zoom level.
QImage shownPage(PreviewView &view)
{
    const QImage port = view.viewPort()->grab().toImage();
    return port.copy(view.pageRect());
}

// The share of the ink that is fully dark: high for text drawn at the resolution it is shown
// at, low for a stretched bitmap, whose glyph edges are smeared over several pixels.
double solidShare(const QImage &image)
{
    const QImage grey = image.convertToFormat(QImage::Format_RGB32);
    qint64 ink = 0;
    qint64 solid = 0;
    for (int y = 0; y < grey.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(grey.constScanLine(y));
        for (int x = 0; x < grey.width(); ++x) {
            const int g = qGray(row[x]);
            if (g < 224) {
                ++ink;
                if (g < 64)
                    ++solid;
            }
        }
    }
    return ink > 0 ? double(solid) / double(ink) : 0.0;
}

} // namespace

class PageFidelityTest : public QObject
{
    Q_OBJECT

private slots:
    void previewPicturesAndPaperEndLinesAlike();
    void zoomedPagesAreDrawnAtTheirOwnResolution();
    void recordingSurvivesTheRoundTripThroughItsFile();
};

void PageFidelityTest::previewPicturesAndPaperEndLinesAlike()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());

    PrintPreview preview;
    writeSample(preview);
    const QImage picture = preview.pageImage(0);
    QVERIFY(!picture.isNull());

    const QString pdf = folder.filePath(QStringLiteral("sample.pdf"));
    {
        PrintPreview printer;
        printer.printer()->setOutputFormat(QPrinter::PdfFormat);
        printer.printer()->setOutputFileName(pdf);
        printer.setFromPage(1);
        printer.setToPage(1);
        printer.setSendToPrinter(true);
        writeSample(printer);
    }

    const std::vector<InkLine> paper96 = inkLines(rasterisePdf(pdf, 96, folder.path()), 96.0);
    const std::vector<InkLine> paper192 = inkLines(rasterisePdf(pdf, 192, folder.path()), 192.0);
    QVERIFY2(paper96.size() >= 8, qPrintable(describe(paper96)));
    const double rightMargin = preview.pageWidth() - preview.marginRight();
    QVERIFY2(longestRight(paper192) <= rightMargin + kToleranceCm,
             qPrintable(QString::number(longestRight(paper192))));

    // The page picture, kept as the page's bitmap.
    compareLines(inkLines(picture, 96.0), paper96, kCmPerInch / 96.0, "page picture");

    // The preview on screen, at 100 % and at 200 %.
    PreviewView view;
    view.setSource(&preview);
    view.resize(1800, 2400);
    view.setZoom(PreviewView::kZoom100);
    compareLines(inkLines(shownPage(view), 96.0), paper96, kCmPerInch / 96.0, "preview 100 %");
    view.setZoom(PreviewView::kZoom200);
    const QImage zoomed = shownPage(view);
    QCOMPARE(zoomed.size(), picture.size() * 2);
    compareLines(inkLines(zoomed, 192.0), paper192, kCmPerInch / 192.0, "preview 200 %");
    QVERIFY(longestRight(inkLines(zoomed, 192.0)) <= rightMargin + kToleranceCm);
}

void PageFidelityTest::zoomedPagesAreDrawnAtTheirOwnResolution()
{
    PrintPreview preview;
    writeSample(preview);
    const QImage picture = preview.pageImage(0);
    QVERIFY(!picture.isNull());

    PreviewView view;
    view.setSource(&preview);
    view.resize(1800, 2400);
    for (const int zoom : {PreviewView::kZoom150, PreviewView::kZoom200}) {
        view.setZoom(zoom);
        const QImage shown = shownPage(view);
        // Drawn afresh at the zoom's size: the same pixels as the page drawn at that size...
        const QImage drawn = preview.renderPage(0, shown.size())
                                 .convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown.convertToFormat(QImage::Format_RGB32), drawn);
        // ... and as crisp as the page picture itself, where a stretched one is not.
        const QImage stretched = picture.scaled(shown.size(),
                                                Qt::IgnoreAspectRatio,
                                                Qt::SmoothTransformation);
        const double crisp = solidShare(shown);
        const double blurred = solidShare(stretched);
        QVERIFY2(crisp > blurred * 1.2 && crisp >= solidShare(picture) * 0.9,
                 qPrintable(
                     QStringLiteral("zoom %1: solid ink %2 drawn, %3 stretched, %4 at 96 dpi")
                         .arg(zoom)
                         .arg(crisp)
                         .arg(blurred)
                         .arg(solidShare(picture))));
    }
}

void PageFidelityTest::recordingSurvivesTheRoundTripThroughItsFile()
{
    PrintPreview preview;
    writeSample(preview);
    const QString file = preview.pageRecordingFile(0);
    QVERIFY(QFile::exists(file));
    const auto recording = lumora::PageRecording::load(file);
    QVERIFY(recording.has_value());
    QCOMPARE(recording->render(recording->pageSize()).convertToFormat(QImage::Format_RGB32),
             preview.pageImage(0).convertToFormat(QImage::Format_RGB32));

    // A damaged recording is no page: the bitmap stands in for it, stretched.
    QFile damaged(file);
    QVERIFY(damaged.open(QIODevice::ReadWrite));
    QByteArray bytes = damaged.readAll();
    bytes.truncate(bytes.size() / 2);
    damaged.resize(0);
    damaged.write(bytes);
    damaged.close();
    QVERIFY(!lumora::PageRecording::load(file).has_value());
    const QImage fallback = preview.renderPage(0, preview.pageImage(0).size() * 2);
    QCOMPARE(fallback.size(), preview.pageImage(0).size() * 2);

    // Clear takes the recordings with the bitmaps.
    preview.Clear();
    QVERIFY(!QFile::exists(file));
    QVERIFY(!QFile::exists(preview.pageFile(0)));
}

QTEST_MAIN(PageFidelityTest)
#include "page_fidelity_test.moc"
