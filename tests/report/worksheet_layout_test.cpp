// The printed worksheet's layout: the 24 step lines stay clear of "感想" whatever face prints
// them.

#include "report/page_output/print_preview.h"
#include "report/report_texts.h"
#include "report/worksheet_print.h"

#include "pdf_words.h"

#include <QFontDatabase>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace lumora;

namespace {

// Every step holds a colour and a time, so that each of the 24 lines is as tall as it gets.
LightProgram fullProgram()
{
    LightProgram program;
    constexpr std::array colours{LedColour::Red,
                                 LedColour::Green,
                                 LedColour::Blue,
                                 LedColour::Yellow,
                                 LedColour::LightBlue,
                                 LedColour::Purple,
                                 LedColour::White};
    for (int step = 0; step < kStepCount; ++step) {
        const auto colour = colours[static_cast<std::size_t>(step) % colours.size()];
        if (!program.setColour(step, colour).ok())
            qFatal("colour refused");
    }
    return program;
}

} // namespace

class WorksheetLayoutTest : public QObject
{
    Q_OBJECT

private slots:
    void stepLinesEndClearOfTheImpressions_data();
    void stepLinesEndClearOfTheImpressions();
};

void WorksheetLayoutTest::stepLinesEndClearOfTheImpressions_data()
{
    QTest::addColumn<QString>("face");
    // The worksheet's own face, the fallback with the tallest lines, and a Latin face whose
    // Japanese comes from a fallback.
    QTest::newRow("worksheet face") << QString();
    QTest::newRow("IPA P Gothic") << QStringLiteral("IPAPGothic");
    QTest::newRow("Noto Sans CJK JP") << QStringLiteral("Noto Sans CJK JP");
    QTest::newRow("DejaVu Sans") << QStringLiteral("DejaVu Sans");
}

void WorksheetLayoutTest::stepLinesEndClearOfTheImpressions()
{
    QFETCH(QString, face);
    if (!face.isEmpty() && !QFontDatabase::hasFamily(face))
        QSKIP("face not installed");
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString pdf = folder.filePath(QStringLiteral("sheet.pdf"));

    ReportTexts texts;
    const LightProgram program = fullProgram();
    getProgramText(program, texts);
    getSensorText(program, texts);
    {
        PrintPreview page;
        page.printer()->setOutputFormat(QPrinter::PdfFormat);
        page.printer()->setOutputFileName(pdf);
        page.setFromPage(1);
        page.setToPage(1);
        page.setSendToPrinter(true);
        page.StartDoc();
        WorksheetFields fields;
        fields.impressions = QStringLiteral("赤と緑がきれいに光りました。");
        writeWorksheet(page, fields, texts, face);
        page.EndDoc();
    }

    const std::vector<test::PdfWord> words = test::pdfWords(pdf);
    const auto heading = std::find_if(words.begin(), words.end(), [](const test::PdfWord &w) {
        return w.text == QStringLiteral("感想");
    });
    QVERIFY(heading != words.end());
    QVERIFY(std::abs(heading->top - 22.0) < 0.35);

    // The lines in order from 7.5 cm, the last ending at least 0.3 cm above "感想".
    double previousTop = 7.4;
    double lastBottom = 0.0;
    for (int step = 1; step <= kStepCount; ++step) {
        const QString number = QStringLiteral("%1").arg(step, 2, 10, QChar(u'0'));
        const auto line = std::find_if(words.begin(), words.end(), [&](const test::PdfWord &w) {
            return w.text == number && w.top > 7.4 && w.left < 3.5;
        });
        QVERIFY2(line != words.end(), qPrintable(number));
        QVERIFY2(line->top > previousTop, qPrintable(number));
        previousTop = line->top;
        for (const test::PdfWord &word : words) {
            if (std::abs(word.top - line->top) < 0.05 && word.left < 10.5)
                lastBottom = std::max(lastBottom, word.bottom);
        }
    }
    QVERIFY2(heading->top - lastBottom >= 0.3,
             qPrintable(QStringLiteral("step 24 ends at %1 cm, 感想 begins at %2 cm")
                            .arg(lastBottom)
                            .arg(heading->top)));
}

QTEST_MAIN(WorksheetLayoutTest)
#include "worksheet_layout_test.moc"
