#include "page_output/shaped_paragraph.h"

#include <QChar>
#include <QFontMetricsF>
#include <QTextLine>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <limits>

namespace lumora {

namespace {

// Qt cuts a run of one script longer than about 4096 characters into pieces at places that
// depend on where the run starts, so a line cut from a paragraph that long may be itemised
// differently on its own; such paragraphs are measured line by line as a whole.
constexpr qsizetype kLongestKnownRun = 4000;

// Hebrew, the first script written right to left; the direction controls come later still.
constexpr char16_t kFirstRightToLeft = 0x0590;

// The widest line a text layout holds: its lengths are 26.6 fixed point numbers in an int.
constexpr double kWidestLinePx = 33554431.0;

// Glyphs on each line of a paragraph laid out in pieces: a place costs a pass over its line, a
// line a pass of its own when laid out.
constexpr int kGlyphsPerPiece = 24;

char32_t codePointAt(const QString &text, qsizetype index)
{
    const QChar c = text.at(index);
    if (c.isHighSurrogate() && index + 1 < text.size() && text.at(index + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(c, text.at(index + 1));
    return c.unicode();
}

bool isLowHalfOfPair(const QString &text, qsizetype index)
{
    return text.at(index).isLowSurrogate() && index > 0 && text.at(index - 1).isHighSurrogate();
}

bool isMark(char32_t codePoint)
{
    switch (QChar::category(codePoint)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

// Written right to left, or turning the direction of what follows.
bool runsRightToLeft(char32_t codePoint)
{
    switch (QChar::direction(codePoint)) {
    case QChar::DirR:
    case QChar::DirAL:
    case QChar::DirAN:
    case QChar::DirRLE:
    case QChar::DirRLO:
    case QChar::DirRLI:
    case QChar::DirLRE:
    case QChar::DirLRO:
    case QChar::DirLRI:
    case QChar::DirFSI:
    case QChar::DirPDF:
    case QChar::DirPDI:
        return true;
    default:
        return false;
    }
}

// Characters that end an item of their own (tabs, objects, line separators) or take a width
// from where they stand (a soft hyphen at a line's end).
bool breaksRuns(char32_t codePoint)
{
    return codePoint < 0x20 || codePoint == QChar::SoftHyphen || codePoint == QChar::LineSeparator
           || codePoint == QChar::ParagraphSeparator
           || codePoint == QChar::ObjectReplacementCharacter;
}

} // namespace

ShapedParagraph::ShapedParagraph(const QString &text, const QFont &font, const QPaintDevice *device)
    : m_text(text)
    , m_layout(text, font, device)
    , m_penX(static_cast<std::size_t>(text.size()) + 1, std::numeric_limits<double>::quiet_NaN())
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        // Below the first script written right to left only control characters need a look.
        if (unit >= kFirstRightToLeft) {
            if (isLowHalfOfPair(text, i))
                continue;
            if (runsRightToLeft(codePointAt(text, i)))
                m_leftToRight = false;
        }
        if (breaksRuns(unit))
            m_plain = false;
    }
    m_runsKnown = m_plain && text.size() <= kLongestKnownRun;
    layOut();
}

void ShapedParagraph::findRuns()
{
    // The runs as the text is itemised for shaping: characters of no script of their own (spaces,
    // digits, punctuation) and combining marks join the run they follow; those at the start
    // join the first run with a script.
    const QString &text = m_text;
    const auto size = static_cast<std::size_t>(text.size());
    m_runStart.assign(size, 0);
    m_runEnd.assign(size, text.size());
    m_nextStrong.assign(size + 1, text.size());
    std::vector<bool> strong(size, false);
    QChar::Script script = QChar::Script_Common;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto at = static_cast<std::size_t>(i);
        if (isLowHalfOfPair(text, i)) {
            m_runStart[at] = m_runStart[at - 1];
            continue;
        }
        const char32_t codePoint = codePointAt(text, i);
        const QChar::Script own = QChar::script(codePoint);
        if (own > QChar::Script_Common && own != script) {
            if (script <= QChar::Script_Common) {
                script = own;
                strong[at] = true;
            } else if (!isMark(codePoint)) {
                start = i;
                script = own;
                strong[at] = true;
            }
        } else if (own > QChar::Script_Common) {
            strong[at] = true;
        }
        m_runStart[at] = start;
    }
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        const auto at = static_cast<std::size_t>(i);
        m_nextStrong[at] = strong[at] ? i : m_nextStrong[at + 1];
        if (i + 1 < text.size() && m_runStart[at + 1] == m_runStart[at])
            m_runEnd[at] = m_runEnd[at + 1];
        else
            m_runEnd[at] = i + 1;
    }
}

void ShapedParagraph::layOut()
{
    // Without the cache the layout drops its glyphs at endLayout and shapes the whole paragraph
    // again for every place asked of it.
    m_layout.setCacheEnabled(true);
    QTextOption option;
    // Each item of the text is shaped on its own, whatever line it lands on, so the paragraph
    // may as well be laid out in short lines, glued end to end again in penX: a place is then
    // found by adding up the glyphs of one short line instead of the whole paragraph. Tabs and
    // soft hyphens take their width from where they stand in a line, and text running right to
    // left is reordered within a line, so such a paragraph stays on one line.
    const bool inPieces = m_leftToRight && m_plain;
    option.setWrapMode(inPieces ? QTextOption::WordWrap : QTextOption::NoWrap);
    m_layout.setTextOption(option);
    m_layout.beginLayout();
    if (inPieces) {
        // Each line as long as it takes to hold this many glyphs and end where a line may.
        for (QTextLine line = m_layout.createLine(); line.isValid(); line = m_layout.createLine())
            line.setNumColumns(kGlyphsPerPiece);
    } else {
        // The line never wraps, whatever its width; but a line narrower than its text makes the
        // layout work out the overhang of the last glyph at every place it could have broken.
        // A line that runs right to left keeps its old width: its places may count from its
        // right end.
        QTextLine line = m_layout.createLine();
        if (line.isValid())
            line.setLineWidth(m_leftToRight ? kWidestLinePx : 0.0);
    }
    m_layout.endLayout();

    // Where each line starts in the paragraph shaped as one line: each line starts at its own
    // left edge, so the places before it are carried over from the lines before.
    double x = 0.0;
    for (int i = 0; i < m_layout.lineCount(); ++i) {
        const QTextLine line = m_layout.lineAt(i);
        if (i > 0) {
            // A line's advance leaves out the spaces it ends in; a line that ends in none is as
            // wide as its advance, which the layout already knows.
            const QTextLine before = m_layout.lineAt(i - 1);
            x += m_text.at(line.textStart() - 1).isSpace() ? before.cursorToX(line.textStart())
                                                           : before.horizontalAdvance();
        }
        m_lineStart.push_back(line.textStart());
        m_lineX.push_back(x);
    }
}

double ShapedParagraph::penX(qsizetype position)
{
    position = std::clamp<qsizetype>(position, 0, m_text.size());
    double &x = m_penX[static_cast<std::size_t>(position)];
    if (std::isnan(x)) {
        // The line holding the place; a place where a line starts is that line's.
        const auto next = std::upper_bound(m_lineStart.begin(), m_lineStart.end(), position);
        const auto index = next == m_lineStart.begin() ? 0 : next - m_lineStart.begin() - 1;
        x = m_lineX[static_cast<std::size_t>(index)]
            + m_layout.lineAt(static_cast<int>(index)).cursorToX(static_cast<int>(position));
    }
    return x;
}

double ShapedParagraph::measureAlone(qsizetype from,
                                     qsizetype to,
                                     const QFontMetricsF &metrics) const
{
    // Shaped in place: the stretch is not copied out of the paragraph.
    return metrics.horizontalAdvance(QString::fromRawData(m_text.constData() + from, to - from));
}

bool ShapedParagraph::splitsCluster(qsizetype position) const
{
    if (position <= 0 || position >= m_text.size())
        return false;
    const char32_t after = codePointAt(m_text, position);
    const char32_t before = m_text.at(position - 1).unicode();
    return isLowHalfOfPair(m_text, position) || isMark(after)
           || QChar::script(after) == QChar::Script_Inherited
           || QChar::script(before) == QChar::Script_Inherited;
}

double ShapedParagraph::advanceAlone(qsizetype from, qsizetype to, const QFontMetricsF &metrics)
{
    const qsizetype size = m_text.size();
    if (from < 0 || to > size || from >= to || !hasLine() || !m_runsKnown || !m_leftToRight
        || splitsCluster(from) || splitsCluster(to))
        return measureAlone(from, to, metrics);

    // Only a paragraph that is justified needs its runs, and only once a line of it has spaces.
    if (m_runStart.empty())
        findRuns();

    // The first run the stretch cuts must have a character with a script in it: without one,
    // the stretch's first characters would join the next run when shaped on their own.
    const qsizetype firstEnd = m_runEnd[static_cast<std::size_t>(from)];
    if (firstEnd >= to || m_nextStrong[static_cast<std::size_t>(from)] >= firstEnd)
        return measureAlone(from, to, metrics);

    // The cut runs at both ends shaped again, the whole runs between as the paragraph has them.
    // Pixel widths are whole 64ths, so these sums are exact.
    const qsizetype lastStart = m_runStart[static_cast<std::size_t>(to - 1)];
    const double head = m_runStart[static_cast<std::size_t>(from)] != from
                            ? measureAlone(from, firstEnd, metrics)
                            : penX(firstEnd) - penX(from);
    const double tail = m_runEnd[static_cast<std::size_t>(to - 1)] != to
                            ? measureAlone(lastStart, to, metrics)
                            : penX(to) - penX(lastStart);
    const double middle = lastStart > firstEnd ? penX(lastStart) - penX(firstEnd) : 0.0;
    return head + middle + tail;
}

} // namespace lumora
