#include "page_output/line_breaks.h"

#include <QChar>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <array>
#include <utility>

namespace lumora {

namespace {

// Blocks of wide-script characters that QChar::script does not name as such: the CJK symbols
// and punctuation ("、", "。", "「"), the full-width forms and the half-width katakana.
constexpr std::array<std::pair<char32_t, char32_t>, 3> kWidePunctuationBlocks{{
    {0x3000, 0x303F},
    {0x30FB, 0x30FC}, // "・" and "ー" belong to both kana, so to no script of their own
    {0xFF00, 0xFFEF},
}};

constexpr std::array<QChar::Script, 5> kWideScripts{QChar::Script_Han,
                                                    QChar::Script_Hiragana,
                                                    QChar::Script_Katakana,
                                                    QChar::Script_Hangul,
                                                    QChar::Script_Bopomofo};

char32_t codePointAt(const QString &text, qsizetype index)
{
    const QChar c = text.at(index);
    if (c.isHighSurrogate() && index + 1 < text.size() && text.at(index + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(c, text.at(index + 1));
    if (c.isLowSurrogate() && index > 0 && text.at(index - 1).isHighSurrogate())
        return QChar::surrogateToUcs4(text.at(index - 1), c);
    return c.unicode();
}

// Keeps a cut from separating the two halves of a surrogate pair.
qsizetype keepPairsWhole(const QString &text, qsizetype start, qsizetype cut)
{
    if (cut > start && cut < text.size() && text.at(cut).isLowSurrogate()
        && text.at(cut - 1).isHighSurrogate())
        return cut - 1 > start ? cut - 1 : cut + 1;
    return cut;
}

// The first index in [low, high] at which `reaches` holds, taking `high` when none does; `reaches`
// must stay true from its first true index on. Halving the range from the middle costs a test
// per halving; a guess that is close costs two tests (the guess and its neighbour), and a poor one
// at most about twice the halvings, by steps that double away from the guess.
template<typename Predicate>
qsizetype firstReaching(qsizetype low, qsizetype high, qsizetype guess, const Predicate &reaches)
{
    guess = std::clamp(guess, low, high);
    qsizetype below = low;  // every index before `below` fails
    qsizetype above = high; // `above` holds, or is `high`
    if (reaches(guess)) {
        above = guess;
        for (qsizetype step = 1; above > low; step *= 2) {
            const qsizetype probe = std::max(low, above - step);
            if (!reaches(probe)) {
                below = probe + 1;
                break;
            }
            above = probe;
        }
    } else {
        below = guess + 1;
        for (qsizetype step = 1; below < high; step *= 2) {
            const qsizetype probe = std::min(high, below + step - 1);
            if (reaches(probe)) {
                above = probe;
                break;
            }
            below = probe + 1;
        }
    }
    below = std::min(below, above);
    while (below < above) {
        const qsizetype middle = below + (above - below) / 2;
        if (reaches(middle))
            above = middle;
        else
            below = middle + 1;
    }
    return below;
}

} // namespace

bool isBreakingSpace(QChar c)
{
    return c.unicode() < u'!';
}

bool isWideScriptCharacter(char32_t codePoint)
{
    for (const auto &[first, last] : kWidePunctuationBlocks) {
        if (codePoint >= first && codePoint <= last)
            return true;
    }
    const QChar::Script script = QChar::script(codePoint);
    for (const QChar::Script wide : kWideScripts) {
        if (script == wide)
            return true;
    }
    return false;
}

std::vector<bool> breaksAfter(const QString &text)
{
    std::vector<bool> breaks(static_cast<std::size_t>(text.size()), false);
    bool anyWide = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isBreakingSpace(text.at(i)))
            breaks[static_cast<std::size_t>(i)] = true;
        else if (!anyWide && text.at(i).unicode() >= 0x1100)
            anyWide = isWideScriptCharacter(codePointAt(text, i));
    }
    if (!anyWide)
        return breaks;

    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
    for (qsizetype at = finder.toNextBoundary(); at > 0 && at < text.size();
         at = finder.toNextBoundary()) {
        if (isWideScriptCharacter(codePointAt(text, at - 1))
            || isWideScriptCharacter(codePointAt(text, at)))
            breaks[static_cast<std::size_t>(at - 1)] = true;
    }
    return breaks;
}

qsizetype cutLine(const QString &text,
                  qsizetype start,
                  double width,
                  const std::vector<bool> &breaks,
                  const MeasureRange &measure,
                  const MeasureRange &estimate)
{
    const qsizetype size = text.size();
    if (start >= size)
        return size;
    if (measure(start, size) < width)
        return size;

    // The first scanned character that brings the line to the width; widths grow with the
    // characters taken, so it can be searched for.
    qsizetype scanned = 0;
    if (estimate) {
        const auto guessedTooWide = [&](qsizetype i) { return estimate(start, i + 1) >= width; };
        const auto tooWide = [&](qsizetype i) { return measure(start, i + 1) >= width; };
        const qsizetype guess = firstReaching(start, size - 1, start, guessedTooWide);
        scanned = firstReaching(start, size - 1, guess, tooWide);
    } else {
        qsizetype low = start;
        qsizetype high = size - 1;
        while (low < high) {
            const qsizetype middle = low + (high - low) / 2;
            if (measure(start, middle + 1) >= width)
                high = middle;
            else
                low = middle + 1;
        }
        scanned = low;
    }

    // A space that made the line too wide may end it (it is not drawn); any other character that
    // did stays for the next line.
    if (breaks[static_cast<std::size_t>(scanned)] && isBreakingSpace(text.at(scanned)))
        return scanned + 1;
    for (qsizetype i = scanned - 1; i >= start; --i) {
        if (breaks[static_cast<std::size_t>(i)])
            return i + 1;
    }
    return keepPairsWhole(text, start, scanned > start ? scanned : start + 1);
}

qsizetype wrapLineEnd(const QString &text,
                      qsizetype start,
                      double width,
                      const std::vector<bool> &breaks,
                      const MeasureRange &measure,
                      const MeasureRange &estimate)
{
    const qsizetype size = text.size();
    if (start >= size)
        return size;

    // Token ends: after a run of spaces, or at a break opportunity that is not followed by a
    // space (a space stays on the line of the token before it).
    std::vector<qsizetype> ends;
    for (qsizetype i = start; i < size; ++i) {
        if (breaks[static_cast<std::size_t>(i)]
            && (i + 1 == size || !isBreakingSpace(text.at(i + 1))))
            ends.push_back(i + 1);
    }
    if (ends.empty() || ends.back() != size)
        ends.push_back(size);

    // The last token end whose line is still narrower than the width; at least the first.
    if (estimate) {
        const auto last = static_cast<qsizetype>(ends.size()) - 1;
        // The first token end after the first whose line is too wide, if any; one before it.
        const auto guessedTooWide = [&](qsizetype i) {
            return i == last + 1 || estimate(start, ends[static_cast<std::size_t>(i)]) >= width;
        };
        const auto tooWide = [&](qsizetype i) {
            return i == last + 1 || !(measure(start, ends[static_cast<std::size_t>(i)]) < width);
        };
        const qsizetype guess = firstReaching(1, last + 1, 1, guessedTooWide);
        return ends[static_cast<std::size_t>(firstReaching(1, last + 1, guess, tooWide) - 1)];
    }
    std::size_t low = 0;
    std::size_t high = ends.size() - 1;
    while (low < high) {
        const std::size_t middle = low + (high - low + 1) / 2;
        if (measure(start, ends[middle]) < width)
            low = middle;
        else
            high = middle - 1;
    }
    return ends[low];
}

} // namespace lumora
