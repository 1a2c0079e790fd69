// Lays out arbitrary text with the page output component: the line-break rules on their own
// with a made-up ruler, and the component's own wrapping, paragraphs and text runs with real
// fonts, at arbitrary widths, margins, indents, units, papers and font settings.
//
// Input layout (FuzzedDataProvider): the settings come from the back, the text from the front.
// The text is read as UTF-8, Latin-1, raw UTF-16 (unpaired surrogates included) or as a string
// of pieces chosen from a palette of awkward characters (line ends, tabs, NULs, Japanese
// punctuation, surrogate pairs and halves, combining and right-to-left marks, long runs
// without a break opportunity).
//
// The component is used outside a document, so nothing is drawn or written: only the layout
// runs, which keeps each input cheap.
//
// Checked besides crashes, hangs and sanitizer reports:
// - break opportunities: one per character, after every space and control character, never
//   between the halves of a surrogate pair;
// - every cut and every wrap makes progress, never splits a surrogate pair, and a line is
//   narrower than its width unless it holds a single character (or pair), a single token, or
//   ends in the space that made it too wide; a wrapped line is as long as the greedy rule lets
//   it be;
// - wrapText only inserts CRs into the text;
// - a paragraph's box is never upside down, a text's height is positive.

#include "fuzz/fuzz_check.h"
#include "page_output/line_breaks.h"
#include "page_output/page_units.h"
#include "page_output/print_preview.h"

#include <QApplication>
#include <QString>
#include <QStringList>

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

using namespace lumora;

namespace {

// Long texts only repeat what short ones show, and would make every input slow.
constexpr qsizetype kMaxTextLength = 1500;

PrintPreview &component()
{
    static int argc = 1;
    static char name[] = "page_layout_fuzz";
    static char *argv[] = {name, nullptr};
    static const bool platformChosen = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return true;
    }();
    (void) platformChosen;
    static QApplication application(argc, argv);
    static PrintPreview preview;
    return preview;
}

QString piece(std::uint8_t index)
{
    static const std::array<QString, 40> kPieces{
        QStringLiteral(" "),
        QStringLiteral("\t"),
        QStringLiteral("\r"),
        QStringLiteral("\n"),
        QStringLiteral("\r\n"),
        QString(QChar(0)),
        QStringLiteral("a"),
        QStringLiteral("W"),
        QStringLiteral("word"),
        QStringLiteral("."),
        QStringLiteral("。"),
        QStringLiteral("、"),
        QStringLiteral("「"),
        QStringLiteral("」"),
        QStringLiteral("ゃ"),
        QStringLiteral("漢"),
        QStringLiteral("カ"),
        QStringLiteral("ー"),
        QStringLiteral("ｶ"),
        QStringLiteral("한"),
        QStringLiteral("\u3000"),             // ideographic space
        QString::fromUcs4(U"\U0001F600"),     // a surrogate pair
        QString(QChar(char16_t{0xD83D})),     // a lone high half
        QString(QChar(char16_t{0xDE00})),     // a lone low half
        QString::fromUcs4(U"\U00020B9F"),     // an ideograph outside the BMP
        QStringLiteral("\u0301"),             // combining acute
        QStringLiteral("\u0639"),             // Arabic
        QStringLiteral("\u05E9"),             // Hebrew
        QStringLiteral("\u202E"),             // right-to-left override
        QStringLiteral("\u200D"),             // zero-width joiner
        QStringLiteral("\u200B"),             // zero-width space
        QStringLiteral("\u00A0"),             // no-break space
        QStringLiteral("\u00AD"),             // soft hyphen
        QStringLiteral("\u2028"),             // line separator
        QStringLiteral("\uFEFF"),             // byte order mark
        QString(QChar(char16_t{0xFFFF})),     // a noncharacter
        QString(QChar(char16_t{1})),          // a control character
        QString(64, QLatin1Char('W')),        // no break opportunity
        QString(32, QChar(char16_t{0x3042})), // あ…: breaks between characters
        QStringLiteral("ﬃ"),                  // a ligature
    };
    return kPieces[index % kPieces.size()];
}

QString textFrom(int how, const std::vector<std::uint8_t> &bytes)
{
    const auto *chars = reinterpret_cast<const char *>(bytes.data());
    const auto size = static_cast<qsizetype>(bytes.size());
    switch (how) {
    case 0:
        return QString::fromUtf8(chars, size);
    case 1:
        return QString::fromLatin1(chars, size);
    case 2: {
        QString text(size / 2, Qt::Uninitialized);
        if (!text.isEmpty())
            std::memcpy(text.data(), bytes.data(), static_cast<std::size_t>(size / 2) * 2);
        return text;
    }
    default: {
        QString text;
        for (const std::uint8_t byte : bytes) {
            if (text.size() >= kMaxTextLength)
                break;
            text += piece(byte);
        }
        return text;
    }
    }
}

// A length: mostly ordinary ones, but also none, negative, huge and not a number at all.
double lengthFrom(FuzzedDataProvider &input)
{
    switch (input.ConsumeIntegralInRange<int>(0, 7)) {
    case 0:
        return 0.0;
    case 1:
        return input.ConsumeFloatingPointInRange<double>(-5.0, 30.0);
    case 2:
        return input.ConsumeFloatingPointInRange<double>(0.0, 3.0);
    case 3:
        return input.ConsumeFloatingPointInRange<double>(-1e4, 1e4);
    case 4:
        return input.ConsumeFloatingPointInRange<double>(-1e12, 1e12);
    case 5:
        return input.ConsumeFloatingPoint<double>();
    case 6:
        return std::numeric_limits<double>::infinity() * (input.ConsumeBool() ? 1.0 : -1.0);
    default:
        return std::numeric_limits<double>::quiet_NaN();
    }
}

int fontSizeFrom(FuzzedDataProvider &input)
{
    switch (input.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
        return input.ConsumeIntegralInRange<int>(1, 72);
    case 1:
        return input.ConsumeIntegralInRange<int>(-10, 0);
    case 2:
        return input.ConsumeIntegralInRange<int>(73, 2000);
    default:
        return input.ConsumeIntegral<int>();
    }
}

QString fontNameFrom(FuzzedDataProvider &input)
{
    static const std::array<QString, 9> kFaces{
        QStringLiteral("Arial"),
        QStringLiteral("Times New Roman"),
        QStringLiteral("ＭＳ Ｐゴシック"),
        QStringLiteral("HGPｺﾞｼｯｸM"),
        QStringLiteral("Noto Sans CJK JP"),
        QStringLiteral("IPAPGothic"),
        QStringLiteral("DejaVu Sans Mono"),
        QStringLiteral("No Such Face"),
        QString(),
    };
    return kFaces[input.ConsumeIntegralInRange<std::size_t>(0, kFaces.size() - 1)];
}

bool isPairMiddle(const QString &text, qsizetype at)
{
    return at > 0 && at < text.size() && text.at(at - 1).isHighSurrogate()
           && text.at(at).isLowSurrogate();
}

// Widths by character from the text itself: zero-width ones included, as combining marks are.
MeasureRange madeUpRuler(const QString &text, double scale)
{
    auto sums = std::make_shared<std::vector<double>>(1, 0.0);
    for (const QChar c : text)
        sums->push_back(sums->back() + static_cast<double>(c.unicode() % 5) * scale);
    return [sums](qsizetype from, qsizetype to) {
        return (*sums)[static_cast<std::size_t>(to)] - (*sums)[static_cast<std::size_t>(from)];
    };
}

void checkBreaks(const QString &text, const std::vector<bool> &breaks)
{
    LUMORA_FUZZ_CHECK(breaks.size() == static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isBreakingSpace(text.at(i)))
            LUMORA_FUZZ_CHECK(breaks[static_cast<std::size_t>(i)]);
        if (isPairMiddle(text, i + 1))
            LUMORA_FUZZ_CHECK(!breaks[static_cast<std::size_t>(i)]);
    }
}

// The end of the token after `from`, as wrapLineEnd cuts tokens.
qsizetype nextTokenEnd(const QString &text, qsizetype from, const std::vector<bool> &breaks)
{
    for (qsizetype i = from; i < text.size(); ++i) {
        if (breaks[static_cast<std::size_t>(i)]
            && (i + 1 == text.size() || !isBreakingSpace(text.at(i + 1))))
            return i + 1;
    }
    return text.size();
}

void checkCuts(const QString &text,
               double width,
               const std::vector<bool> &breaks,
               const MeasureRange &measure)
{
    const qsizetype size = text.size();
    const bool comparable = !std::isnan(width);
    for (qsizetype start = 0; start < size;) {
        const qsizetype end = cutLine(text, start, width, breaks, measure);
        LUMORA_FUZZ_CHECK(end > start && end <= size);
        LUMORA_FUZZ_CHECK(!isPairMiddle(text, end));
        if (comparable && end < size) {
            const bool narrower = measure(start, end) < width;
            const bool endsInSpace = isBreakingSpace(text.at(end - 1))
                                     && measure(start, end - 1) < width;
            const bool singleCharacter = end - start == 1
                                         || (end - start == 2 && isPairMiddle(text, start + 1));
            LUMORA_FUZZ_CHECK(narrower || endsInSpace || singleCharacter);
        }
        start = end;
    }
}

void checkWraps(const QString &text,
                double width,
                const std::vector<bool> &breaks,
                const MeasureRange &measure)
{
    const qsizetype size = text.size();
    const bool comparable = !std::isnan(width);
    for (qsizetype start = 0; start < size;) {
        const qsizetype end = wrapLineEnd(text, start, width, breaks, measure);
        LUMORA_FUZZ_CHECK(end > start && end <= size);
        LUMORA_FUZZ_CHECK(!isPairMiddle(text, end));
        const qsizetype firstToken = nextTokenEnd(text, start, breaks);
        if (end != firstToken) {
            LUMORA_FUZZ_CHECK(end > firstToken && end == nextTokenEnd(text, end - 1, breaks));
            if (comparable)
                LUMORA_FUZZ_CHECK(measure(start, end) < width);
        }
        if (comparable && end < size)
            LUMORA_FUZZ_CHECK(measure(start, nextTokenEnd(text, end, breaks)) >= width);
        start = end;
    }
}

void layOutWithRules(const QString &text, FuzzedDataProvider &input)
{
    const std::vector<bool> breaks = breaksAfter(text);
    checkBreaks(text, breaks);
    const MeasureRange measure = madeUpRuler(text, input.ConsumeFloatingPointInRange(0.0, 4.0));
    const double width = lengthFrom(input);
    checkCuts(text, width, breaks, measure);
    checkWraps(text, width, breaks, measure);
}

void setUp(PrintPreview &preview, FuzzedDataProvider &input)
{
    // A paper without a unit of its own keeps the current one, which must not be the last
    // input's: every input starts from centimetres.
    preview.setScaleMode(kScaleCentimetre);
    preview.setOrientation(input.ConsumeIntegralInRange<int>(0, 3));
    preview.setPaperSize(input.ConsumeIntegralInRange<int>(-1, 300));
    preview.applyPaperSize();
    preview.setScaleMode(input.ConsumeIntegralInRange<int>(0, 8));
    preview.setFontName(fontNameFrom(input));
    preview.setFontSize(fontSizeFrom(input));
    preview.setFontBold(input.ConsumeBool());
    preview.setFontItalic(input.ConsumeBool());
    preview.setMarginLeft(lengthFrom(input));
    preview.setMarginRight(lengthFrom(input));
    preview.setMarginTop(lengthFrom(input));
    preview.setMarginBottom(lengthFrom(input));
    preview.setIndentFirst(lengthFrom(input));
    preview.setIndentLeft(lengthFrom(input));
    preview.setIndentRight(lengthFrom(input));
    preview.setLineSpace(input.ConsumeIntegralInRange<int>(-1, 4));
    preview.setTextAlign(input.ConsumeIntegralInRange<int>(-5, 5));
    preview.setCurrentX(lengthFrom(input));
    preview.setCurrentY(lengthFrom(input));
}

void layOutInComponent(const QString &text, FuzzedDataProvider &input)
{
    PrintPreview &preview = component();
    setUp(preview, input);

    switch (input.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: {
        const double width = lengthFrom(input);
        const QString wrapped = preview.wrapText(text, width);
        if (text.isEmpty())
            LUMORA_FUZZ_CHECK(wrapped == QStringLiteral(" "));
        else
            LUMORA_FUZZ_CHECK(QString(wrapped).remove(u'\r') == QString(text).remove(u'\r'));
        break;
    }
    case 1: {
        preview.Paragraph(text);
        preview.CalcParagraph();
        if (std::isfinite(preview.y1()) && std::isfinite(preview.y2()))
            LUMORA_FUZZ_CHECK(preview.y2() >= preview.y1());
        break;
    }
    case 2:
        preview.Text(text);
        break;
    default: {
        LUMORA_FUZZ_CHECK(preview.TextHeight(text) > 0.0);
        (void) preview.TextWidth(text);
        (void) preview.alignLine(text, lengthFrom(input));
        (void) parseLengthText(text);
        break;
    }
    }
}

} // namespace

// Fontconfig keeps some of what it allocates while it matches faces without a pointer to it;
// that is the font library's business, not a leak of ours.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const int how = input.ConsumeIntegralInRange<int>(0, 3);
    const bool withComponent = input.ConsumeBool();
    // The text takes bytes from the front; what it leaves is read for the settings.
    const auto textBytes = input.ConsumeIntegralInRange<std::size_t>(0, input.remaining_bytes());
    QString text = textFrom(how, input.ConsumeBytes<std::uint8_t>(textBytes));
    if (text.size() > kMaxTextLength)
        text.truncate(kMaxTextLength);

    if (withComponent)
        layOutInComponent(text, input);
    else
        layOutWithRules(text, input);
    return 0;
}
