// Pages per second for laying out one long Japanese and English text, through the page output
// component and through QTextDocument, each justified and left-aligned, on the same page area, in
// the same face and size, measured at the same resolution; and through the component drawn into
// preview page pictures. The rows are named kind/engine/alignment for scripts to pick up.
//
//   build/bench/page_layout_bench --benchmark_counters_tabular=true

#include "page_output/print_preview.h"

#include "page_output/page_recording.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPrinter>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextOption>

#include <benchmark/benchmark.h>

#include <array>
#include <memory>

namespace {

const QString kFontName = QStringLiteral("Noto Sans CJK JP");
constexpr int kFontSizePt = 10;
constexpr int kParagraphs = 240;

// A4 less the component's default margins (2 cm at the sides, 2.2 cm at top and bottom).
constexpr double kTextWidthCm = 21.0 - 2.0 - 2.0;
constexpr double kTextHeightCm = 29.7 - 2.2 - 2.2;
constexpr double kCentimetresPerInch = 2.54;

// The component's TextAlign values.
constexpr int kAlignLeft = 0;
constexpr int kAlignJustify = 3;

// The same sentences in turn: Japanese without spaces, English with them, and both mixed, so
// that lines break between characters as well as between words.
QString longText()
{
    const std::array<QString, 4> sentences{
        QStringLiteral("光センサーが暗さを感じるとLEDが点灯し、明るくなると消灯します。"
                       "音センサーは手をたたく音に反応して、プログラムを最初から動かします。"),
        QStringLiteral("The light sensor switches the LED on when the room gets dark and off "
                       "again when it gets bright; the sound sensor restarts the program."),
        QStringLiteral("赤外線センサーは人が前に立つとスイッチが入ります。Each step lights the "
                       "LED in one of seven colours for 0.5 to 9.5 seconds or holds it fixed."),
        QStringLiteral("繰り返しのブロックは1回から20回まで、または連続点灯を選べます。"
                       "感想：とても楽しかったです。次はもっと長いプログラムを作りたいです。"),
    };
    QStringList paragraphs;
    for (int i = 0; i < kParagraphs; ++i)
        paragraphs.append(sentences[static_cast<std::size_t>(i) % sentences.size()]
                          + sentences[static_cast<std::size_t>(i + 1) % sentences.size()]);
    return paragraphs.join(QLatin1Char('\r'));
}

const QString &text()
{
    static const QString kText = longText();
    return kText;
}

void layOut(lumora::PrintPreview &preview, int align)
{
    preview.StartDoc();
    preview.setFontName(kFontName);
    preview.setFontSize(kFontSizePt);
    // No extra line gap, as QTextDocument.
    preview.setTextAlign(align);
    preview.setLineSpace(0);
    preview.Paragraph(text());
    preview.EndDoc();
}

void countPages(benchmark::State &state, int pages)
{
    state.counters["pages"] = pages;
    state.counters["pages_per_second"] = benchmark::Counter(static_cast<double>(pages)
                                                                * static_cast<double>(
                                                                    state.iterations()),
                                                            benchmark::Counter::kIsRate);
}

// The component's layout alone: a printer document whose page range holds no page, so every
// page is laid out and none is drawn.
void printPreviewLayout(benchmark::State &state, int align)
{
    lumora::PrintPreview preview;
    preview.printer()->setOutputFormat(QPrinter::PdfFormat);
    QTemporaryDir folder;
    preview.printer()->setOutputFileName(folder.filePath(QStringLiteral("never.pdf")));
    int pages = 0;
    for (auto _ : state) {
        preview.setFromPage(0);
        preview.setToPage(0);
        preview.setSendToPrinter(true);
        layOut(preview, align);
        pages = preview.PageCount();
    }
    countPages(state, pages);
}

// Laid out, drawn into page pictures and stored as the preview's page files.
void printPreviewPages(benchmark::State &state, int align)
{
    lumora::PrintPreview preview;
    int pages = 0;
    for (auto _ : state) {
        layOut(preview, align);
        pages = preview.PageCount();
    }
    preview.Clear();
    countPages(state, pages);
}

// QTextDocument's own pagination of the same text in the same face, size and page area. It lays
// out for the same 1200 dpi device the component measures on (as QTextDocument::print does for a
// printer), with the same unhinted font, so both shape the same glyph advances.
void textDocumentLayout(benchmark::State &state, Qt::Alignment alignment)
{
    QFont font(kFontName);
    font.setPointSize(kFontSizePt);
    font.setHintingPreference(QFont::PreferNoHinting);
    const double dpi = lumora::kLayoutDpi;
    const QSizeF page(kTextWidthCm / kCentimetresPerInch * dpi,
                      kTextHeightCm / kCentimetresPerInch * dpi);
    QString plain = text();
    plain.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QImage device = lumora::layoutDevice();
    int pages = 0;
    for (auto _ : state) {
        QTextDocument document;
        document.documentLayout()->setPaintDevice(&device);
        document.setDocumentMargin(0);
        document.setDefaultFont(font);
        QTextOption option = document.defaultTextOption();
        option.setAlignment(alignment);
        document.setDefaultTextOption(option);
        document.setPageSize(page);
        document.setPlainText(plain);
        pages = document.pageCount();
    }
    countPages(state, pages);
}

} // namespace

int main(int argc, char *argv[])
{
    // Widgets need a platform; without a display the offscreen one lays out just the same.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RegisterBenchmark("layout/component/justified", printPreviewLayout, kAlignJustify)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("layout/qtextdocument/justified",
                                 textDocumentLayout,
                                 Qt::Alignment(Qt::AlignJustify))
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("layout/component/left", printPreviewLayout, kAlignLeft)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("layout/qtextdocument/left",
                                 textDocumentLayout,
                                 Qt::Alignment(Qt::AlignLeft))
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("pages/component/justified", printPreviewPages, kAlignJustify)
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
