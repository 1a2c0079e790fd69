// Pages per second for laying out one long Japanese and English text: through the page output
// component (layout alone, and drawn into preview page pictures) and through QTextDocument.
//
//   build/bench/page_layout_bench --benchmark_counters_tabular=true

#include "report/page_output/print_preview.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFont>
#include <QPrinter>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextDocument>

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
// QTextDocument measures its page in pixels of the screen resolution it lays out for.
constexpr double kLayoutDpi = 96.0;
constexpr double kCentimetresPerInch = 2.54;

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

void layOut(lumora::PrintPreview &preview)
{
    preview.StartDoc();
    preview.setFontName(kFontName);
    preview.setFontSize(kFontSizePt);
    // Justified, as the worksheet prints its paragraphs; no extra line gap, as QTextDocument.
    preview.setTextAlign(3);
    preview.setLineSpace(0);
    preview.Paragraph(text());
    preview.EndDoc();
}

// The component's layout alone: a printer document whose page range holds no page, so every
// page is laid out and none is drawn.
void printPreviewLayout(benchmark::State &state)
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
        layOut(preview);
        pages = preview.PageCount();
    }
    state.counters["pages"] = pages;
    state.counters["pages_per_second"] = benchmark::Counter(static_cast<double>(pages)
                                                                * static_cast<double>(
                                                                    state.iterations()),
                                                            benchmark::Counter::kIsRate);
}

// Laid out, drawn into page pictures and stored as the preview's page files.
void printPreviewPages(benchmark::State &state)
{
    lumora::PrintPreview preview;
    int pages = 0;
    for (auto _ : state) {
        layOut(preview);
        pages = preview.PageCount();
    }
    preview.Clear();
    state.counters["pages"] = pages;
    state.counters["pages_per_second"] = benchmark::Counter(static_cast<double>(pages)
                                                                * static_cast<double>(
                                                                    state.iterations()),
                                                            benchmark::Counter::kIsRate);
}

// QTextDocument's own pagination of the same text in the same face, size and page.
void textDocumentLayout(benchmark::State &state)
{
    QFont font(kFontName);
    font.setPointSize(kFontSizePt);
    const QSizeF page(kTextWidthCm / kCentimetresPerInch * kLayoutDpi,
                      kTextHeightCm / kCentimetresPerInch * kLayoutDpi);
    QString plain = text();
    plain.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    int pages = 0;
    for (auto _ : state) {
        QTextDocument document;
        document.setDocumentMargin(0);
        document.setDefaultFont(font);
        document.setPlainText(plain);
        document.setPageSize(page);
        pages = document.pageCount();
    }
    state.counters["pages"] = pages;
    state.counters["pages_per_second"] = benchmark::Counter(static_cast<double>(pages)
                                                                * static_cast<double>(
                                                                    state.iterations()),
                                                            benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(printPreviewLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(printPreviewPages)->Unit(benchmark::kMillisecond);
BENCHMARK(textDocumentLayout)->Unit(benchmark::kMillisecond);

int main(int argc, char *argv[])
{
    // Widgets need a platform; without a display the offscreen one lays out just the same.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
