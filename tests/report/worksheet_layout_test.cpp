// The printed worksheet's layout, whatever face prints it: the 24 step lines stay clear of
// "感想", the listing's fields stand in straight columns, and the impressions keep a straight
// left edge.

#include "page_output/print_preview.h"
#include "report/report_texts.h"
#include "report/worksheet_print.h"

#include "pdf_words.h"

#include <QFontDatabase>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <iterator>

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

// Every kind of mark, colour and time, in the order that made the columns wander: a long mark,
// a short one, none, and steps with no time or no colour at all.
LightProgram mixedProgram()
{
    LightProgram program;
    const auto check = [](bool ok) {
        if (!ok)
            qFatal("program refused");
    };
    struct Row
    {
        LedColour colour;
        int timeIndex;
    };
    constexpr std::array<Row, 9> rows{{
        {LedColour::Red, 1},
        {LedColour::Green, 2},
        {LedColour::White, kFixedTimeIndex},
        {LedColour::Off, kLastTimedIndex},
        {LedColour::None, kNoTime},
        {LedColour::Blue, 4},
        {LedColour::Yellow, 9},
        {LedColour::LightBlue, 10},
        {LedColour::Purple, 11},
    }};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int step = static_cast<int>(i);
        if (rows[i].colour == LedColour::None)
            continue;
        check(program.setColour(step, rows[i].colour).ok());
        check(program.setTime(step, rows[i].timeIndex).ok());
    }
    check(program.placeRepeatStart(0));
    check(program.placeRepeatEnd(1));
    check(program.setRepeatEnd(1, RepeatMark::end(3)).ok());
    check(program.placeRepeatStart(2));
    check(program.placeRepeatEnd(3));
    check(program.setRepeatEnd(3, RepeatMark::continuousEnd()).ok());
    check(program.placeRepeatStart(6));
    check(program.placeRepeatEnd(8));
    check(program.setRepeatEnd(8, RepeatMark::end(20)).ok());
    return program;
}

// The worksheet for `program` printed in `face` (the worksheet's own when empty) into a PDF in
// `folder`, read back word by word.
std::vector<test::PdfWord> printedWorksheet(const QTemporaryDir &folder,
                                            const QString &face,
                                            const LightProgram &program,
                                            const QString &impressions)
{
    const QString pdf = folder.filePath(QStringLiteral("sheet.pdf"));
    ReportTexts texts;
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
        fields.impressions = impressions;
        writeWorksheet(page, fields, texts, face);
        page.EndDoc();
    }
    // Some faces name "色" by its radical "⾊" in the PDF; the test reads what a pupil sees.
    std::vector<test::PdfWord> words = test::pdfWords(pdf);
    for (test::PdfWord &word : words)
        word.text = word.text.normalized(QString::NormalizationForm_KC);
    return words;
}

void addFaceRows()
{
    QTest::addColumn<QString>("face");
    // The worksheet's own face, the fallback with the tallest lines, and a Latin face whose
    // Japanese comes from a fallback.
    QTest::newRow("worksheet face") << QString();
    QTest::newRow("IPA P Gothic") << QStringLiteral("IPAPGothic");
    QTest::newRow("Noto Sans CJK JP") << QStringLiteral("Noto Sans CJK JP");
    QTest::newRow("DejaVu Sans") << QStringLiteral("DejaVu Sans");
}

constexpr double kSameXCm = 0.02;

} // namespace

class WorksheetLayoutTest : public QObject
{
    Q_OBJECT

private slots:
    void stepLinesEndClearOfTheImpressions_data() { addFaceRows(); }
    void stepLinesEndClearOfTheImpressions();
    void listingFieldsStandInColumns_data() { addFaceRows(); }
    void listingFieldsStandInColumns();
    void impressionsLinesStartAtTheMargin_data() { addFaceRows(); }
    void impressionsLinesStartAtTheMargin();
};

void WorksheetLayoutTest::stepLinesEndClearOfTheImpressions()
{
    QFETCH(QString, face);
    if (!face.isEmpty() && !QFontDatabase::hasFamily(face))
        QSKIP("face not installed");
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const std::vector<test::PdfWord> words = printedWorksheet(folder,
                                                              face,
                                                              fullProgram(),
                                                              QStringLiteral(
                                                                  "赤と緑がきれいに光りました。"));
    const auto heading = std::find_if(words.begin(), words.end(), [](const test::PdfWord &w) {
        return w.text == QStringLiteral("感想");
    });
    QVERIFY(heading != words.end());
    QVERIFY(std::abs(heading->top - 22.0) < 0.35);

    // The lines in order from 7.5 cm, each starting below the last one's bottom, the last
    // ending clearly above "感想" and yet close to it: 0.3 to 0.5 cm.
    double lastBottom = 7.4;
    for (int step = 1; step <= kStepCount; ++step) {
        const QString number = QStringLiteral("%1").arg(step, 2, 10, QChar(u'0'));
        const auto numberWord = std::find_if(words.begin(), words.end(), [&](const auto &w) {
            return w.text == number && w.top > 7.4 && w.left < 3.5;
        });
        QVERIFY2(numberWord != words.end(), qPrintable(number));
        double top = numberWord->top;
        double bottom = numberWord->bottom;
        for (const test::PdfWord &word : words) {
            if (std::abs(word.top - numberWord->top) < 0.05 && word.left < 10.5) {
                top = std::min(top, word.top);
                bottom = std::max(bottom, word.bottom);
            }
        }
        QVERIFY2(top >= lastBottom,
                 qPrintable(QStringLiteral("step %1 starts at %2 cm, the one before ends at %3 cm")
                                .arg(step)
                                .arg(top)
                                .arg(lastBottom)));
        lastBottom = bottom;
    }
    const double clearance = heading->top - lastBottom;
    QVERIFY2(clearance >= 0.3 && clearance <= 0.5,
             qPrintable(QStringLiteral("step 24 ends at %1 cm, 感想 begins at %2 cm")
                            .arg(lastBottom)
                            .arg(heading->top)));
}

// Each field of the listing (the step number, the mark, the colour, the time) starts at the same
// x on every line and ends before the next column begins; the mark, the colour and the time start
// where their headings start, the number stands under "順序".
void WorksheetLayoutTest::listingFieldsStandInColumns()
{
    QFETCH(QString, face);
    if (!face.isEmpty() && !QFontDatabase::hasFamily(face))
        QSKIP("face not installed");
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const std::vector<test::PdfWord> words = printedWorksheet(folder,
                                                              face,
                                                              mixedProgram(),
                                                              QString());

    enum Column { Number, Repeat, Colour, Time, ColumnCount };
    const QStringList headings{QStringLiteral("順序"),
                               QStringLiteral("リピート"),
                               QStringLiteral("発光色"),
                               QStringLiteral("時間")};
    const auto columnOf = [](const QString &text) {
        if (text.startsWith(QStringLiteral("リピート")) || text == QStringLiteral("連続点灯"))
            return Repeat;
        if (text.endsWith(u'秒') || text == QStringLiteral("固定"))
            return Time;
        if (text.size() == 2 && text.at(0).isDigit() && text.at(1).isDigit())
            return Number;
        return Colour;
    };

    // Left edges of the headings, then of every field found under them.
    std::array<double, ColumnCount> left{};
    std::array<int, ColumnCount> found{};
    double headingTop = 0;
    for (int column = 0; column < ColumnCount; ++column) {
        const auto heading = std::find_if(words.begin(), words.end(), [&](const test::PdfWord &w) {
            return w.text == headings[column] && w.left < 10.5 && w.top > 6.5 && w.top < 7.45;
        });
        QVERIFY2(heading != words.end(), qPrintable(headings[column]));
        left[static_cast<std::size_t>(column)] = heading->left;
        headingTop = heading->top;
    }
    const double numberHeadingRight = test::findWord(words, headings[Number])->right;
    std::array<double, ColumnCount> widestRight{};
    for (const test::PdfWord &word : words) {
        if (word.top <= headingTop + 0.1 || word.top > 21.5 || word.left > 10.5)
            continue;
        const auto column = static_cast<std::size_t>(columnOf(word.text));
        if (column == Number && found[Number] == 0) {
            QVERIFY(word.left > left[Number] && word.right < numberHeadingRight);
            left[Number] = word.left;
        }
        ++found[column];
        QVERIFY2(std::abs(word.left - left[column]) < kSameXCm,
                 qPrintable(QStringLiteral("%1 at %2 cm, its column at %3 cm")
                                .arg(word.text)
                                .arg(word.left)
                                .arg(left[column])));
        widestRight[column] = std::max(widestRight[column], word.right);
    }
    QCOMPARE(found[Number], kStepCount);
    QCOMPARE(found[Repeat], 6);
    QCOMPARE(found[Colour], 8);
    QCOMPARE(found[Time], 8);
    for (std::size_t column = 1; column < ColumnCount; ++column)
        QVERIFY2(widestRight[column - 1] < left[column],
                 qPrintable(QStringLiteral("column %1 runs into the next").arg(column - 1)));
    QVERIFY(widestRight[Time] < 10.4);
}

// Justified impressions have a straight left edge: every line, widened or not, starts at the
// left margin.
void WorksheetLayoutTest::impressionsLinesStartAtTheMargin()
{
    QFETCH(QString, face);
    if (!face.isEmpty() && !QFontDatabase::hasFamily(face))
        QSKIP("face not installed");
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString impressions = QStringLiteral(
        "赤と緑がきれいに光りました。明るいと点灯して、暗いと消灯するプログラムを作りました。"
        "手をたたくと光が変わるのがおもしろかったです。つぎは音センサーと赤外線センサーも"
        "使ってみたいです。\n"
        "くふう した ところ は リピート です。同じ 色 を 何回 も くり返す ときに 便利 でした。"
        "友だち の プログラム と くらべて みると ちがい が よく わかりました。");
    const std::vector<test::PdfWord> words = printedWorksheet(folder,
                                                              face,
                                                              fullProgram(),
                                                              impressions);
    const test::PdfWord *heading = test::findWord(words, QStringLiteral("感想"));
    QVERIFY(heading);

    // The impressions' lines top to bottom, each as its leftmost ink.
    std::vector<test::PdfWord> below;
    std::copy_if(words.begin(), words.end(), std::back_inserter(below), [&](const auto &w) {
        return w.page == 1 && w.top > heading->bottom;
    });
    std::sort(below.begin(), below.end(), [](const auto &a, const auto &b) {
        return a.top < b.top;
    });
    struct Line
    {
        double top, left;
    };
    std::vector<Line> lines;
    for (const test::PdfWord &word : below) {
        if (lines.empty() || word.top - lines.back().top > 0.2) {
            lines.push_back({word.top, word.left});
            continue;
        }
        lines.back().left = std::min(lines.back().left, word.left);
    }
    QVERIFY2(lines.size() >= 5, "the impressions wrap onto several lines");
    for (const Line &line : lines) {
        QVERIFY2(std::abs(line.left - 2.0) < kSameXCm,
                 qPrintable(
                     QStringLiteral("a line at %1 cm starts at %2 cm").arg(line.top).arg(line.left)));
    }
}

QTEST_MAIN(WorksheetLayoutTest)
#include "worksheet_layout_test.moc"
