// The paragraph measurements the page output component lays out with must be exactly those of
// shaping again: a line cut where the plain halving search cuts it, and a line's width on its
// own as QFontMetricsF gives it for the line alone. Anything less and a justified line would
// gain one space more or less than it always did.

#include "page_output/line_breaks.h"
#include "page_output/page_recording.h"
#include "page_output/shaped_paragraph.h"

#include <QFont>
#include <QFontMetricsF>
#include <QTest>
#include <QTextLayout>
#include <QTextLine>
#include <QTextOption>

#include <array>
#include <vector>

using lumora::MeasureRange;
using lumora::ShapedParagraph;

namespace {

const QString kLatinFace = QStringLiteral("DejaVu Serif");
const QString kSansFace = QStringLiteral("Arial"); // substituted by whatever the system has
const QString kJapaneseFace = QStringLiteral("Noto Sans CJK JP");

QFont measuringFont(const QString &family, bool bold = false, bool italic = false)
{
    QFont font(family);
    font.setPointSize(10);
    font.setBold(bold);
    font.setItalic(italic);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QPaintDevice *device()
{
    return const_cast<QImage *>(&lumora::layoutDevice());
}

// The pen's places as the component always measured them: a fresh layout of the whole text,
// asked once for each place.
std::vector<double> penPlacesShapedAfresh(const QString &text, const QFont &font)
{
    QTextLayout layout(text, font, device());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setLineWidth(0.0);
    layout.endLayout();
    std::vector<double> places;
    for (qsizetype i = 0; i <= text.size(); ++i)
        places.push_back(layout.lineAt(0).cursorToX(static_cast<int>(i)));
    return places;
}

// Ends of the lines `cut` gives, line after line, for the whole text.
template<typename Cut>
std::vector<qsizetype> lineEnds(const QString &text, const Cut &cut)
{
    std::vector<qsizetype> ends;
    for (qsizetype start = 0; start < text.size();) {
        const qsizetype end = cut(start);
        if (end <= start)
            return ends; // a broken cutter; the comparison shows it
        ends.push_back(end);
        start = end;
    }
    return ends;
}

} // namespace

class ShapedParagraphTest : public QObject
{
    Q_OBJECT

private slots:
    void texts_data();
    void penPlacesAreThoseOfAFreshLayout_data() { texts_data(); }
    void penPlacesAreThoseOfAFreshLayout();
    void widthsAloneAreThoseOfShapingAlone_data() { texts_data(); }
    void widthsAloneAreThoseOfShapingAlone();
    void guidedSearchCutsWhereHalvingCuts_data() { texts_data(); }
    void guidedSearchCutsWhereHalvingCuts();
    void runsLeftToRight();
};

void ShapedParagraphTest::texts_data()
{
    QTest::addColumn<QString>("face");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<QString>("text");

    const QString japanese = QStringLiteral(
        "光センサーが暗さを感じるとLEDが点灯し、明るくなると消灯します。音に反応して動きます。");
    const QString english = QStringLiteral(
        "The light sensor switches the LED on when the room gets dark and off again.");
    const QString mixed = QStringLiteral(
        "赤外線センサーは人が前に立つとスイッチが入ります。Each step lasts 0.5 to 9.5 s, "
        "1回から20回まで「連続」も（選べます）。");
    const QString kerning = QStringLiteral("AVAVAV To Tax WAVE Yo LT P. ffi office fluffy AVA");
    const QString fallback = QStringLiteral("Ωmega 漢字 ünïcödé e\u0301 😀 x ภาษา → ≠ ∞");
    const QString longWord = QStringLiteral(
        "Supercalifragilisticexpialidocious-antidisestablishmentarianism-again");
    const QString spaces = QStringLiteral("  two  spaces\u3000全角　空白  trailing   ");
    const QString rightToLeft = QStringLiteral("Hebrew עברית inside 1 2 3 and back");
    const QString tab = QStringLiteral("a tab\there and a form\x0c feed");
    // Spaces that end a line without being plain spaces, and a soft hyphen, whose width depends
    // on whether a line ends at it.
    const QString otherSpaces = QStringLiteral(
        "no\u00A0break\u00A0here, thin\u2009space, zero\u200Bwidth\u200Bspace, 全角\u3000空白\u3000"
        "です and some more words to wrap");
    const QString softHyphen = QStringLiteral("hyphen\u00ADation of a very long word\u00ADsplit");

    const std::array<QString, 3> faces{kLatinFace, kSansFace, kJapaneseFace};
    const std::array<std::pair<const char *, QString>, 11> rows{{
        {"Japanese without spaces", japanese},
        {"English", english},
        {"mixed", mixed},
        {"kerning pairs and ligatures", kerning},
        {"fallback faces, marks and pairs", fallback},
        {"very long word", longWord},
        {"runs of spaces", spaces},
        {"right to left inside", rightToLeft},
        {"control characters", tab},
        {"other spaces", otherSpaces},
        {"soft hyphen", softHyphen},
    }};
    for (const QString &face : faces) {
        for (const auto &[name, text] : rows) {
            QTest::addRow("%s, %s", qPrintable(face), name) << face << false << false << text;
        }
    }
    QTest::newRow("bold mixed") << kJapaneseFace << true << false << mixed;
    QTest::newRow("bold kerning") << kSansFace << true << false << kerning;
    // Slanted glyphs reach past their advance, which a layout counts apart from it.
    QTest::newRow("italic kerning") << kLatinFace << false << true << kerning;
    QTest::newRow("italic mixed") << kJapaneseFace << false << true << mixed;
    QTest::newRow("italic long word") << kLatinFace << false << true << longWord;
}

void ShapedParagraphTest::penPlacesAreThoseOfAFreshLayout()
{
    QFETCH(QString, face);
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    QFETCH(QString, text);
    const QFont font = measuringFont(face, bold, italic);
    const std::vector<double> expected = penPlacesShapedAfresh(text, font);

    ShapedParagraph shaped(text, font, device());
    QVERIFY(shaped.hasLine());
    // Asked out of order, each place twice: the kept places must not drift.
    for (int round = 0; round < 2; ++round) {
        for (qsizetype i = text.size(); i >= 0; i -= 3)
            QCOMPARE(shaped.penX(i), expected[static_cast<std::size_t>(i)]);
        for (qsizetype i = 0; i <= text.size(); ++i)
            QCOMPARE(shaped.penX(i), expected[static_cast<std::size_t>(i)]);
    }
}

void ShapedParagraphTest::widthsAloneAreThoseOfShapingAlone()
{
    QFETCH(QString, face);
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    QFETCH(QString, text);
    const QFont font = measuringFont(face, bold, italic);
    const QFontMetricsF metrics(font, device());

    // Every stretch: lines start and end anywhere a cut may fall, including inside a pair.
    ShapedParagraph shaped(text, font, device());
    int differentInContext = 0;
    for (qsizetype from = 0; from < text.size(); ++from) {
        for (qsizetype to = from + 1; to <= text.size(); ++to) {
            const double alone = metrics.horizontalAdvance(text.mid(from, to - from));
            if (alone != shaped.penX(to) - shaped.penX(from))
                ++differentInContext;
            const double computed = shaped.advanceAlone(from, to, metrics);
            if (computed != alone)
                QFAIL(qPrintable(QStringLiteral("[%1, %2) \"%3\": %4 instead of %5")
                                     .arg(from)
                                     .arg(to)
                                     .arg(text.mid(from, to - from))
                                     .arg(computed, 0, 'f', 6)
                                     .arg(alone, 0, 'f', 6)));
        }
    }
    // The rows are chosen so that a stretch shaped alone is often not as wide as in its
    // paragraph; where none differs, the row proves nothing about the correction.
    if (differentInContext == 0)
        qInfo("no stretch of this row is shaped differently alone");
}

void ShapedParagraphTest::guidedSearchCutsWhereHalvingCuts()
{
    QFETCH(QString, face);
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    QFETCH(QString, text);
    const QFont font = measuringFont(face, bold, italic);
    const QFontMetricsF metrics(font, device());
    ShapedParagraph shaped(text, font, device());
    if (!shaped.runsLeftToRight())
        QSKIP("widths of text that runs right to left need not grow; only halving is used");

    const std::vector<double> places = penPlacesShapedAfresh(text, font);
    const MeasureRange exact = [&](qsizetype from, qsizetype to) {
        return places[static_cast<std::size_t>(to)] - places[static_cast<std::size_t>(from)];
    };
    std::vector<double> sums{0.0};
    for (const QChar c : text)
        sums.push_back(sums.back() + metrics.horizontalAdvance(c));
    const MeasureRange nearGuess = [&](qsizetype from, qsizetype to) {
        return sums[static_cast<std::size_t>(to)] - sums[static_cast<std::size_t>(from)];
    };
    // Guesses far off either way must cost time only, never change a cut.
    const MeasureRange tooNarrow = [&](qsizetype from, qsizetype to) {
        return exact(from, to) / 3.0;
    };
    const MeasureRange tooWide = [&](qsizetype from, qsizetype to) {
        return exact(from, to) * 3.0 + 1000.0;
    };
    const MeasureRange nothing = [](qsizetype, qsizetype) { return 0.0; };

    const std::vector<bool> breaks = lumora::breaksAfter(text);
    const double whole = exact(0, text.size());
    for (const double share : {0.0, 0.01, 0.05, 0.13, 0.2, 0.33, 0.5, 0.77, 1.0, 1.5}) {
        const double width = whole * share;
        const auto cuts = [&](const MeasureRange &estimate) {
            return lineEnds(text, [&](qsizetype start) {
                return lumora::cutLine(text, start, width, breaks, exact, estimate);
            });
        };
        const auto wraps = [&](const MeasureRange &estimate) {
            return lineEnds(text, [&](qsizetype start) {
                return lumora::wrapLineEnd(text, start, width, breaks, exact, estimate);
            });
        };
        const std::vector<qsizetype> halvedCuts = cuts({});
        const std::vector<qsizetype> halvedWraps = wraps({});
        for (const MeasureRange *estimate : {&nearGuess, &tooNarrow, &tooWide, &nothing}) {
            QCOMPARE(cuts(*estimate), halvedCuts);
            QCOMPARE(wraps(*estimate), halvedWraps);
        }
    }
}

void ShapedParagraphTest::runsLeftToRight()
{
    const QFont font = measuringFont(kLatinFace);
    QVERIFY(ShapedParagraph(QStringLiteral("plain 日本語 text"), font, device()).runsLeftToRight());
    QVERIFY(!ShapedParagraph(QStringLiteral("a עב b"), font, device()).runsLeftToRight());
    QVERIFY(!ShapedParagraph(QStringLiteral("a \u202Eb"), font, device()).runsLeftToRight());
    QVERIFY(!ShapedParagraph(QStringLiteral("١٢٣"), font, device()).runsLeftToRight());
}

QTEST_MAIN(ShapedParagraphTest)
#include "shaped_paragraph_test.moc"
