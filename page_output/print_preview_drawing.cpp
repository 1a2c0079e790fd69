// The drawing operations of PrintPreview: text and paragraphs, page furniture, shapes, pictures,
// text boxes and tables. Everything is laid out in the document's unit and drawn through one
// QPainter on whichever target the page has.

#include "page_output/line_breaks.h"
#include "page_output/print_preview.h"

#include <QPaintEngine>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace lumora {

namespace {

// Line gap before each paragraph line, as a share of the height of "W", by LineSpace.
struct LineSpaceRow
{
    // Matched against m_lineSpace in lineGap; a LineSpace value with no row here gives no gap at
    // all.
    int lineSpace;
    // Multiplied by the height of "W": with "W" 12 units high, LineSpace 1 gives 3.96 and
    // LineSpace 3 gives -3, pulling lines closer than their own height.
    double shareOfW;
};
// Only LineSpace 1, 2 and 3 have a row; 0 and every other value fall through lineGap to a gap of
// zero.
constexpr std::array<LineSpaceRow, 3> kLineSpaceTable{{{1, 0.33}, {2, 0.75}, {3, -0.25}}};

// DrawStyle → pen style.
constexpr std::array<Qt::PenStyle, 7> kPenStyles{Qt::SolidLine,
                                                 Qt::DashLine,
                                                 Qt::DotLine,
                                                 Qt::DashDotLine,
                                                 Qt::DashDotDotLine,
                                                 Qt::NoPen,
                                                 Qt::SolidLine}; // 6: inside solid

// FillStyle → brush style.
constexpr std::array<Qt::BrushStyle, 8> kBrushStyles{Qt::SolidPattern,
                                                     Qt::NoBrush,
                                                     Qt::HorPattern,
                                                     Qt::VerPattern,
                                                     Qt::BDiagPattern, // upward diagonal
                                                     Qt::FDiagPattern, // downward diagonal
                                                     Qt::CrossPattern,
                                                     Qt::DiagCrossPattern};

// DrawMode (the Windows binary raster operations) → composition mode, for targets that can
// combine with what is already on the page.
struct DrawModeRow
{
    // Compared exactly with m_drawMode in applyDrawMode.
    int drawMode;
    QPainter::CompositionMode mode;
};
// A DrawMode missing from this table leaves the painter's composition mode as it was.
constexpr std::array<DrawModeRow, 7> kDrawModeTable{{
    {4, QPainter::RasterOp_NotSource},               // not copy pen
    {6, QPainter::RasterOp_NotDestination},          // invert
    {7, QPainter::RasterOp_SourceXorDestination},    // xor pen
    {9, QPainter::RasterOp_SourceAndDestination},    // mask pen
    {13, QPainter::CompositionMode_SourceOver},      // copy pen
    {15, QPainter::RasterOp_SourceOrDestination},    // merge pen
    {5, QPainter::RasterOp_SourceAndNotDestination}, // mask pen not
}};

// DrawPicture's raster operations (Windows ternary codes) → composition mode.
struct RasterOperationRow
{
    // Compared exactly with DrawPicture's rasterOperation argument; no masking or partial match is
    // done.
    int code;
    QPainter::CompositionMode mode;
};
// A code missing from this table leaves the painter's composition mode as it was, so the picture
// is drawn over the page.
constexpr std::array<RasterOperationRow, 7> kRasterOperationTable{{
    {0xCC0020, QPainter::CompositionMode_SourceOver},         // source copy
    {0x8800C6, QPainter::RasterOp_SourceAndDestination},      // source and
    {0xEE0086, QPainter::RasterOp_SourceOrDestination},       // source paint
    {0x660046, QPainter::RasterOp_SourceXorDestination},      // source invert
    {0x330008, QPainter::RasterOp_NotSource},                 // not source copy
    {0x440328, QPainter::RasterOp_SourceAndNotDestination},   // source erase
    {0x1100A6, QPainter::RasterOp_NotSourceAndNotDestination} // not source erase
}};

// Turns QImage's dots per metre into dots per inch: 3780 dots per metre times 0.0254 gives about
// 96 dots per inch.
constexpr double kMetresPerInch = 0.0254;
// Lengths closer than this (in any unit) count as equal, against rounding in sums.
constexpr double kLengthSlack = 1e-9;

// A framed text box or table cell keeps its text this far from the frame.
constexpr double kCellPaddingPt = 2.0;
// normaliseText puts this many spaces in place of each tab, so tabs widen text by a fixed amount
// rather than reaching tab stops.
constexpr int kSpacesPerTab = 5;
// The four alignment codes are the values alignmentOf can return, so every switch on an alignment
// covers all cases.
constexpr int kAlignLeft = 0;
constexpr int kAlignRight = 1;
constexpr int kAlignCentre = 2;
constexpr int kAlignJustify = 3;
// Compared with m_tableBorder: a grid outlines every cell, a frame only the table's outer edges
// and the line under the header.
constexpr int kTableGrid = 0;
constexpr int kTableFrame = 1;
// Shades are percentages; shadeColour clamps anything outside 0 to 100.
constexpr int kFullShadePercent = 100;
// QPainter's arc and pie angles are in sixteenths of a degree, so degrees are multiplied by this
// before rounding.
constexpr double kSixteenthsPerDegree = 16.0;
constexpr double kFullCircleDegrees = 360.0;
// A left margin this close to the page's right edge leaves no room for text.
constexpr double kLeftMarginSlack = 0.1;
// How far back from the page's right edge such a margin is moved: on a page 8.5 wide, a left
// margin of 8.45 becomes 8.0.
constexpr double kLeftMarginRetreat = 0.5;

// Folds any integer into 0 to 3, negative ones included: -1 gives ((-1 % 4) + 4) % 4 = 3 (justify)
// and 5 gives 1 (right).
int alignmentOf(int value)
{
    return ((value % 4) + 4) % 4;
}

// Only plain spaces are dropped, and only at the end; leading spaces and other white space stay.
QString withoutTrailingSpaces(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == u' ')
        --end;
    return text.left(end);
}

// Turns a shade percentage into a grey, 0 white and 100 black; with integer division, 25 gives 255
// - 6375 / 100 = 192.
QColor shadeColour(int percent)
{
    const int level = 255 - 255 * std::clamp(percent, 0, kFullShadePercent) / kFullShadePercent;
    return QColor(level, level, level);
}

// A painter without a paint engine counts as unable, so composition modes are set only on engines
// that report raster operation support.
bool supportsRasterOperations(const QPainter &painter)
{
    const QPaintEngine *engine = painter.paintEngine();
    return engine && engine->hasFeature(QPaintEngine::RasterOpModes);
}

} // namespace

// ---- Measures ----

QString PrintPreview::normaliseText(const QString &text)
{
    QString result = text;
    // Carriage-return line feed pairs are turned into one break before lone line feeds are
    // converted: "a\r\nb" becomes "a\rb", whereas the reverse order would give "a\r\rb" and an
    // empty line between.
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    result.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    // Null characters are removed outright rather than replaced, so they take no width.
    result.remove(QChar(u'\0'));
    result.replace(QLatin1Char('\t'), QString(kSpacesPerTab, QLatin1Char(' ')));
    return result;
}

// Only the number of breaks counts, never the characters: "a\r\nb" is normalised to one "\r" and
// gives two single-line heights.
double PrintPreview::lineHeightOf(const QString &text) const
{
    // Asked for every line laid out ("W", "TextString"): a text without line breaks is one line.
    if (!text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n')))
        return singleLineHeight();
    const qsizetype lines = normaliseText(text).count(QLatin1Char('\r')) + 1;
    return static_cast<double>(lines) * singleLineHeight();
}

// Each line after normalising is measured on its own and the widest wins; an empty text gives 0.
double PrintPreview::TextWidth(const QString &text) const
{
    double widest = 0.0;
    for (const QString &line : normaliseText(text).split(QLatin1Char('\r')))
        widest = std::max(widest, measure(line));
    return widest;
}

// The same count of lines as lineHeightOf, so it depends only on the breaks in the text.
double PrintPreview::TextHeight(const QString &text) const
{
    return lineHeightOf(text);
}

// The gap scales with the current font through the height of "W"; any LineSpace without a table
// row gives 0.
double PrintPreview::lineGap() const
{
    for (const LineSpaceRow &row : kLineSpaceTable) {
        if (row.lineSpace == m_lineSpace)
            return row.shareOfW * lineHeightOf(QStringLiteral("W"));
    }
    return 0.0;
}

// Both limits are in document units, measured from the page's top and left edges.
double PrintPreview::bottomLimit() const
{
    return pageHeight() - m_marginBottom;
}

double PrintPreview::rightLimit() const
{
    return pageWidth() - m_marginRight;
}

bool PrintPreview::EndOfPage() const
{
    const double reach = m_currentY + lineGap() + 2.0 * lineHeightOf(QStringLiteral("TextString"));
    return reach >= bottomLimit() || reach >= pageHeight();
}

// ---- Drawing primitives ----

QColor PrintPreview::orCurrent(const QColor &colour) const
{
    // An invalid QColor, as a default-constructed one is, means the current body colour.
    return colour.isValid() ? colour : m_body.colour;
}

// A style outside the pen table falls back to a solid line; flat caps make a line end exactly at
// its end points, so crossing borders do not overhang.
void PrintPreview::applyPen(QPainter &target, const QColor &colour, int widthPx, int style) const
{
    QPen pen(colour);
    pen.setWidthF(penWidthOnDevice(widthPx));
    const auto index = static_cast<std::size_t>(style);
    pen.setStyle(style >= 0 && index < kPenStyles.size() ? kPenStyles[index] : Qt::SolidLine);
    pen.setCapStyle(Qt::FlatCap);
    target.setPen(pen);
}

// Unlike the pen, a style outside the table gives no fill at all.
void PrintPreview::applyBrush(QPainter &target, const QColor &colour, int style) const
{
    const auto index = static_cast<std::size_t>(style);
    const Qt::BrushStyle brushStyle = style >= 0 && index < kBrushStyles.size()
                                          ? kBrushStyles[index]
                                          : Qt::NoBrush;
    target.setBrush(QBrush(colour, brushStyle));
}

// Callers run this between save and restore, so the composition mode chosen here never reaches
// later drawing.
void PrintPreview::applyDrawMode(QPainter &target) const
{
    if (!supportsRasterOperations(target))
        return;
    for (const DrawModeRow &row : kDrawModeTable) {
        if (row.drawMode == m_drawMode) {
            target.setCompositionMode(row.mode);
            return;
        }
    }
}

// Coordinates are in document units and turned into device positions here; empty text and a
// missing painter draw nothing. The colour, opacity and page background are taken from the state
// at the moment of the call.
void PrintPreview::drawTextAt(const QString &text, double x, double y, const QRectF &clip)
{
    QPainter *target = painter();
    if (!target || text.isEmpty())
        return;
    PlacedText placed;
    placed.text = text;
    placed.font = m_drawFont;
    placed.topLeft = toDevice(x, y);
    placed.colour = m_body.colour;
    placed.opaque = !m_body.transparent;
    placed.background = m_backColorPage;
    placed.clip = clip;
    if (recordingPage()) {
        // The text joins the page as text, to be laid out again for each size it is drawn at.
        endRecordingPiece();
        m_recording->addText(placed);
        beginRecordingPiece();
        return;
    }
    drawPlacedText(*target, placed, m_deviceDpiX, m_deviceDpiY);
}

// Draws in document units without moving the current position, unlike DrawLine; save and restore
// keep the pen and composition mode from reaching later drawing. The dash style is always
// m_drawStyle, so callers that want another style change that field around the call.
void PrintPreview::drawLineRaw(
    double x1, double y1, double x2, double y2, int widthPx, const QColor &colour)
{
    QPainter *target = painter();
    if (!target)
        return;
    target->save();
    applyPen(*target, colour, widthPx, m_drawStyle);
    applyDrawMode(*target);
    target->drawLine(toDevice(x1, y1), toDevice(x2, y2));
    target->restore();
}

// ---- Text ----

void PrintPreview::pageBreak()
{
    // NewPage closes the page with its footer and opens the next with its header.
    NewPage();
}

// Used only between the pieces of one Text call; the line gap comes from the current LineSpace.
void PrintPreview::moveToNextLine()
{
    m_currentY += singleLineHeight() + lineGap();
    m_currentX = m_marginLeft;
}

// Each piece is drawn on its own line, and X advances past it so the next Text call continues on
// the same line; an empty piece only moves to the next line.
void PrintPreview::Text(const QString &text)
{
    // Every line break in the text starts a new line at the left margin.
    const QStringList pieces = normaliseText(text).split(QLatin1Char('\r'));
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            moveToNextLine();
        const QString &piece = pieces.at(i);
        if (piece.isEmpty())
            continue;
        const double width = measure(piece);
        const double bottom = bottomLimit();
        const double right = rightLimit();
        // A page break needs both tests: the text is past the bottom or too wide, and also a
        // further line would not fit and EndOfPage agrees.
        if (m_currentY > bottom || m_currentX + width > right) {
            if (m_currentY + singleLineHeight() + 2.0 * lineGap() > bottom && EndOfPage())
                pageBreak();
        }
        // With X at 6, a piece 2 wide and a right limit of 7.5, the piece goes to writeWrapped
        // instead of running past the margin.
        if (m_currentX + width > right) {
            writeWrapped(piece);
            continue;
        }
        drawTextAt(piece, m_currentX, m_currentY);
        m_currentX += width;
    }
}

// The first part continues from the current X; each later part starts a new line at the left
// margin. Page breaks are checked before each part, not only at the start.
void PrintPreview::writeWrapped(const QString &text)
{
    const std::vector<bool> breaks = breaksAfter(text);
    const Ruler ruler = rulerFor(text);
    const MeasureRange &measureText = ruler.measure;
    qsizetype start = 0;
    bool firstLine = true;
    while (start < text.size()) {
        if (!firstLine) {
            m_currentY += singleLineHeight() + lineGap();
            m_currentX = m_marginLeft;
        }
        if (EndOfPage())
            pageBreak();
        // The room left on this line, so the first part of a text that starts mid-line is shorter
        // than the later ones.
        const double space = rightLimit() - m_currentX;
        qsizetype end = wrapLineEnd(text, start, space, breaks, measureText, ruler.estimate);
        // A token wider than the space left is broken where the space ends.
        if (measureText(start, end) > space)
            end = cutLine(text, start, space, breaks, measureText, ruler.estimate);
        // X advances by the part's width alone, so a following Text call continues right after the
        // last part.
        drawTextAt(text.mid(start, end - start), m_currentX, m_currentY);
        m_currentX += ruler.widthAlone(start, end);
        start = end;
        firstLine = false;
    }
}

// Returns the text with "\r" between its wrapped lines, drawing nothing and leaving the position
// unchanged; an empty text comes back as one space. A text narrower than width, strictly, comes
// back as it is.
QString PrintPreview::wrapText(const QString &text, double width) const
{
    if (text.isEmpty())
        return QStringLiteral(" ");
    if (measure(text) < width)
        return text;
    const std::vector<bool> breaks = breaksAfter(text);
    const Ruler ruler = rulerFor(text);
    QString wrapped;
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype end = wrapLineEnd(text, start, width, breaks, ruler.measure, ruler.estimate);
        if (start > 0)
            wrapped += QLatin1Char('\r');
        wrapped += text.mid(start, end - start);
        start = end;
    }
    return wrapped;
}

// Starts the paragraph at the left margin plus left indent, at no higher than the top margin, and
// records its box for CalcParagraph; a negative left margin leaves X where it is.
void PrintPreview::Paragraph(const QString &text)
{
    if (m_marginLeft >= 0.0)
        m_currentX = m_marginLeft + m_indentLeft;
    if (m_currentY == 0.0 || m_currentY < m_marginTop)
        m_currentY = m_marginTop;
    m_paragraphBox = Box{m_currentX, m_currentY, rightLimit(), m_currentY};

    // An empty paragraph still takes one gap and one line of height.
    if (text.isEmpty()) {
        m_currentY += lineGap();
        m_currentY += singleLineHeight();
    } else {
        for (const QString &line : normaliseText(text).split(QLatin1Char('\r')))
            writeLines(line, true);
    }
    // The box's bottom is the Y reached after all lines, including any page breaks on the way.
    m_paragraphBox.bottom = m_currentY;
    if (m_currentX == 0.0)
        m_currentX = m_marginLeft;
}

// Lays out one line of a paragraph, header or body, cutting it to fit the width for its output
// line and drawing each cut line aligned. pageTest is false for headers, so drawing them never
// starts a new page.
void PrintPreview::writeLines(const QString &line, bool pageTest)
{
    const double page = pageWidth();
    // Keeps the left margin inside the page so the widths below do not vanish.
    if (m_marginLeft >= page - kLeftMarginSlack)
        m_marginLeft = page - kLeftMarginRetreat;

    const double limit = rightLimit() - m_indentRight;
    // The width for each output line: the first uses widths[0], the second widths[1], every later
    // one widths[2].
    const std::array<double, 3> widths{
        limit - m_marginLeft - m_indentFirst - m_indentLeft,
        limit - m_marginLeft - m_indentLeft - m_indentRight - m_indentFirst,
        limit - m_marginLeft - m_indentLeft - m_indentRight,
    };

    // Checked once before the line is laid out, so the first cut line starts on the page it
    // belongs to.
    if (pageTest && EndOfPage())
        pageBreak();

    const std::vector<bool> breaks = breaksAfter(line);
    const Ruler ruler = rulerFor(line);
    // Widths of a line cut from `line` at `offset`, in the line's own positions.
    const auto piece = [&ruler](qsizetype offset) -> MeasureRange {
        return [&ruler, offset](qsizetype from, qsizetype to) {
            return ruler.widthAlone(offset + from, offset + to);
        };
    };
    qsizetype start = 0;
    std::size_t outputLine = 0;
    // Cut lines are drawn until what is left fits, strictly, in the width for its output line;
    // that rest is drawn after the loop.
    while (true) {
        const double width = widths[std::min(outputLine, widths.size() - 1)];
        const qsizetype end = cutLine(line, start, width, breaks, ruler.measure, ruler.estimate);
        // The loop ends only when the cut reaches the end of the line and the remaining text is
        // narrower than the width.
        if (end >= line.size() && ruler.measure(start, line.size()) < width)
            break;
        writeCutLine(line.mid(start, end - start), outputLine == 0, pageTest, piece(start));
        start = end;
        ++outputLine;
        // When the last cut line took the whole rest of the line, nothing is left to draw after
        // the loop.
        if (start >= line.size())
            return;
    }

    // The rest: a line that fitted from the start, or the end of a wrapped one.
    const QString rest = line.mid(start);
    // A justified rest is drawn unwidened at the current X, as a paragraph's last line, and X is
    // set only when it is at 0.
    m_currentY += lineGap();
    QString placed = rest;
    if (alignmentOf(m_textAlign) == kAlignJustify) {
        if (m_currentX == 0.0)
            m_currentX = m_marginLeft + m_indentLeft;
    } else {
        placed = placeLine(rest, outputLine == 0 ? m_indentFirst : 0.0, piece(start));
    }
    drawTextAt(placed, m_currentX, m_currentY);
    m_currentY += singleLineHeight();
    // X is left at the margin plus both left indents; Paragraph sets it again for the next
    // paragraph when the left margin is not negative.
    m_currentX = m_marginLeft + m_indentLeft + m_indentFirst;
}

// Draws one cut line of a paragraph at its aligned position, with the gap before it and one line
// height after.
void PrintPreview::writeCutLine(const QString &line,
                                bool firstLine,
                                bool pageTest,
                                const MeasureRange &widthAlone)
{
    m_currentY += lineGap();
    QString placed = placeLine(line, firstLine ? m_indentFirst : 0.0, widthAlone);
    // After a break, placeLine runs again to set m_currentX once more, this time without the
    // first-line indent.
    if (pageTest && EndOfPage()) {
        pageBreak();
        placed = placeLine(line, 0.0, widthAlone);
    }
    drawTextAt(placed, m_currentX, m_currentY);
    m_currentY += singleLineHeight();
    m_currentX = m_marginLeft + m_indentLeft + m_indentFirst;
}

// With no ruler, the widths needed are found by measuring substrings with measure().
QString PrintPreview::alignLine(const QString &line, double indent)
{
    return placeLine(line, indent, {});
}

// Returns the text to draw and sets m_currentX to where it starts. Right alignment: a right limit
// of 7.5, a trimmed width of 2 and a right indent of 0.5 give X = 5.0.
QString PrintPreview::placeLine(const QString &line, double indent, const MeasureRange &widthAlone)
{
    // What measure() gives for line[from, to).
    const auto widthOf = [&](qsizetype from, qsizetype to) {
        // The ruler's width for a range when one is given, otherwise the substring measured on its
        // own.
        return widthAlone ? widthAlone(from, to) : measure(line.mid(from, to - from));
    };
    switch (alignmentOf(m_textAlign)) {
    case kAlignRight: {
        const QString trimmed = withoutTrailingSpaces(line);
        m_currentX = rightLimit() - widthOf(0, trimmed.size()) - m_indentRight - indent;
        return trimmed;
    }
    case kAlignCentre: {
        // QString::trimmed's white space at both ends.
        qsizetype from = 0;
        qsizetype to = line.size();
        while (from < to && line.at(from).isSpace())
            ++from;
        while (to > from && line.at(to - 1).isSpace())
            --to;
        // Centring uses the margins alone, not the indents: margin 1, right limit 7.5 and text
        // width 2.5 give X = 1 + (6.5 - 2.5) / 2 = 3.
        m_currentX = m_marginLeft + (rightLimit() - m_marginLeft - widthOf(from, to)) / 2.0;
        return line.mid(from, to - from);
    }
    // Justified lines start at the margin plus indents and are widened to the room between the
    // margins and indents.
    case kAlignJustify: {
        m_currentX = m_marginLeft + m_indentLeft + indent;
        const QString trimmed = withoutTrailingSpaces(line);
        // A sentence's last line keeps its natural spacing.
        if (trimmed.isEmpty() || trimmed.endsWith(QLatin1Char('.')))
            return line;
        // A line without a space between words (Japanese is written without them) has nowhere
        // to widen; it is drawn as it is, and its width alone, which takes a shaping of its own,
        // is never asked.
        if (!trimmed.contains(QLatin1Char(' ')))
            return trimmed;
        return widenLine(trimmed,
                         widthOf(0, trimmed.size()),
                         pageWidth() - m_marginRight - m_marginLeft - m_indentRight - m_indentLeft
                             - indent);
    }
    // Left alignment, and the default for every other code alignmentOf cannot produce.
    default: {
        m_currentX = m_marginLeft + m_indentLeft + indent;
        return withoutTrailingSpaces(line);
    }
    }
}

// Returns the line with extra spaces beside its existing ones, so the line grows toward
// availableWidth without passing it; nothing is measured beyond the line width given.
QString PrintPreview::widenLine(const QString &line, double lineWidth, double availableWidth) const
{
    // Spaces go between the words in turn, in front of the second word to the last, then round
    // again; a line without spaces has nowhere to widen and stays as it is. Nothing goes in front
    // of the first word: every line of the paragraph starts at the margin. Each added space
    // widens the line by the width of a space, so the line is measured once.
    const qsizetype turns = line.count(QLatin1Char(' '));
    // Also stops the division by turns below.
    if (turns == 0)
        return line;
    const double spaceWidth = this->spaceWidth();
    // The added spaces never grow wider than the paper: margins or indents far below zero
    // leave room without end, which would otherwise be filled with spaces for ever.
    const double paperWidth = pageWidth();
    qsizetype added = 0;
    // At least one space is added; more are added while one further space would still leave the
    // line narrower than availableWidth. With lineWidth 5, space 0.1 and room 5.45, added goes 1,
    // 2, 3, 4 and stops, since a fifth would reach 5.5.
    do {
        ++added;
    } while (spaceWidth > 0.0
             && lineWidth + static_cast<double>(added + 1) * spaceWidth < availableWidth
             && static_cast<double>(added + 1) * spaceWidth <= paperWidth);

    // Every space gets the same number of rounds; the last round, cut short, only reaches the
    // first spaces.
    QString widened;
    widened.reserve(line.size() + added);
    qsizetype space = 0;
    for (const QChar c : line) {
        widened += c;
        if (c == QLatin1Char(' ')) {
            // With 4 added over 3 spaces, each space gets 4 / 3 = 1 and the first 4 % 3 = 1 space
            // one more: 2, 1, 1.
            const qsizetype extra = added / turns + (space < added % turns ? 1 : 0);
            widened.resize(widened.size() + extra, QLatin1Char(' '));
            ++space;
        }
    }
    return widened;
}

// ---- Page furniture ----

PrintPreview::BodyState PrintPreview::keepBody() const
{
    // A snapshot of what header and footer drawing change: body font, line spacing, indents,
    // position, draw width and style.
    return BodyState{m_body,
                     m_lineSpace,
                     m_indentFirst,
                     m_indentLeft,
                     m_indentRight,
                     m_currentX,
                     m_currentY,
                     m_drawWidth,
                     m_drawStyle};
}

// fontChanged runs after the fields are put back, so the drawing font matches the restored body
// font again.
void PrintPreview::restoreBody(const BodyState &state)
{
    m_body = state.font;
    m_lineSpace = state.lineSpace;
    m_indentFirst = state.indentFirst;
    m_indentLeft = state.indentLeft;
    m_indentRight = state.indentRight;
    m_currentX = state.currentX;
    m_currentY = state.currentY;
    m_drawWidth = state.drawWidth;
    m_drawStyle = state.drawStyle;
    fontChanged();
}

// The header font replaces the body font, with the header's line width and style; fontChanged
// makes it the drawing font.
void PrintPreview::useHeaderFont()
{
    m_body = m_headerFont;
    m_drawWidth = m_hdrDrawWidth;
    m_drawStyle = m_hdrDrawStyle;
    fontChanged();
}

// Every "p$" becomes the next page number: with m_maxPageNumber 2, "Page p$" becomes "Page 3".
QString PrintPreview::withPageNumber(const QString &text) const
{
    QString result = text;
    result.replace(QStringLiteral("p$"), QString::number(m_maxPageNumber + 1));
    return result;
}

// Splits the room between the margins into equal columns, each drawn as a text box of at least
// minHeight. The first column is left aligned, the last right aligned, the rest centred; a single
// column is left aligned.
void PrintPreview::drawColumnBoxes(const QStringList &columns, double top, double minHeight)
{
    const double count = static_cast<double>(columns.size());
    const double width = (pageWidth() - m_marginLeft - m_marginRight) / count;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        int align = kAlignCentre;
        if (i == 0)
            align = kAlignLeft;
        else if (i == columns.size() - 1)
            align = kAlignRight;
        const QString text = columns.at(i);
        const double height = std::max(lineHeightOf(text), minHeight);
        TextBox(text, m_marginLeft + static_cast<double>(i) * width, top, width, height, align);
    }
}

// Draws the header in the header font with no line spacing or indents, starting one "W" height
// above the header margin. The body state and the text box are kept and put back, so the header's
// TextBox calls leave CalcTextBox reporting the caller's box.
void PrintPreview::drawHeader()
{
    if (m_header.isEmpty())
        return;
    emit BeforeHeader();
    const BodyState kept = keepBody();
    const Box keptTextBox = m_textBoxBox;
    useHeaderFont();
    m_lineSpace = 0;
    m_indentFirst = m_indentLeft = m_indentRight = 0.0;
    m_currentY = m_marginHeader - lineHeightOf(QStringLiteral("W"));
    m_currentX = m_marginLeft;
    const QString text = normaliseText(withPageNumber(m_header));
    // A "|" in the header makes columns; otherwise each line is laid out by writeLines without
    // page tests.
    if (text.contains(QLatin1Char('|'))) {
        drawColumnBoxes(text.split(QLatin1Char('|')), m_currentY, m_marginFooter);
    } else {
        for (const QString &line : text.split(QLatin1Char('\r')))
            writeLines(line, false);
    }
    restoreBody(kept);
    m_textBoxBox = keptTextBox;
    // Overrides the X restoreBody brought back, so body text continues at the left margin.
    m_currentX = m_marginLeft;
    emit AfterHeader();
}

// Draws the columns in the band from the bottom limit down, each box at least as tall as the
// bottom margin; the body state and text box are put back afterwards.
void PrintPreview::drawFooter()
{
    if (m_footer.isEmpty())
        return;
    emit BeforeFooter();
    const BodyState kept = keepBody();
    const Box keptTextBox = m_textBoxBox;
    useHeaderFont();
    const QString text = normaliseText(withPageNumber(m_footer));
    // A footer without columns, such as the default "Page p$", draws nothing.
    if (text.contains(QLatin1Char('|')))
        drawColumnBoxes(text.split(QLatin1Char('|')), bottomLimit(), m_marginBottom);
    restoreBody(kept);
    m_textBoxBox = keptTextBox;
    emit AfterFooter();
}

// Draws the frame on the margins, not the page edge: 1 draws the bottom, 2 the top, 3 both, 4 all
// four sides; anything else draws nothing.
void PrintPreview::drawPageBorder()
{
    if (m_pageBorder <= 0 || m_pageBorder > 4)
        return;
    const double left = m_marginLeft;
    const double right = rightLimit();
    const double top = m_marginTop;
    const double bottom = bottomLimit();
    const int keptStyle = m_drawStyle;
    // drawLineRaw dashes with m_drawStyle, so it is set to solid for the border and put back
    // after.
    m_drawStyle = 0;
    if (m_pageBorder == 1 || m_pageBorder >= 3)
        drawLineRaw(left, bottom, right, bottom, m_pageBorderWidth, m_pageBorderColor);
    if (m_pageBorder >= 2)
        drawLineRaw(left, top, right, top, m_pageBorderWidth, m_pageBorderColor);
    if (m_pageBorder == 4) {
        drawLineRaw(left, top, left, bottom, m_pageBorderWidth, m_pageBorderColor);
        drawLineRaw(right, top, right, bottom, m_pageBorderWidth, m_pageBorderColor);
    }
    m_drawStyle = keptStyle;
}

// ---- Lines and shapes ----

void PrintPreview::DrawLine(const Position &x1, const Position &y1)
{
    // Draws from the current position, so successive calls draw a connected line.
    DrawLine(m_currentX, m_currentY, x1, y1);
}

// A width of 0 means the current draw width, and an invalid colour the current body colour. The
// current position moves to the line's end.
void PrintPreview::DrawLine(const Position &x1,
                            const Position &y1,
                            const Position &x2,
                            const Position &y2,
                            int lineWidthPx,
                            const QColor &colour)
{
    const double fromX = resolve(x1, Axis::Horizontal);
    const double fromY = resolve(y1, Axis::Vertical);
    const double toX = resolve(x2, Axis::Horizontal);
    const double toY = resolve(y2, Axis::Vertical);
    drawLineRaw(fromX,
                fromY,
                toX,
                toY,
                lineWidthPx != 0 ? lineWidthPx : m_drawWidth,
                orCurrent(colour));
    m_currentX = toX;
    m_currentY = toY;
}

// Reads "x,y;x,y;…" into document units. Blank pairs are skipped, but any pair without exactly two
// values or with an invalid length rejects the whole text; an empty text gives an empty list,
// which callers reject by count.
std::optional<std::vector<QPointF>> PrintPreview::parsePoints(const QString &points) const
{
    std::vector<QPointF> result;
    for (const QString &pair : points.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (pair.trimmed().isEmpty())
            continue;
        const QStringList values = pair.split(QLatin1Char(','));
        if (values.size() != 2)
            return std::nullopt;
        const LengthText x = parseLengthText(values.at(0));
        const LengthText y = parseLengthText(values.at(1));
        if (!x.valid || !y.valid)
            return std::nullopt;
        // Each value is read twice: once above to check it, then by resolve for its length.
        result.emplace_back(resolve(values.at(0), Axis::Horizontal),
                            resolve(values.at(1), Axis::Vertical));
    }
    return result;
}

// Draws a rectangle with optional rounded corners; a refused drawing or a non-finite coordinate
// emits Error and draws nothing.
void PrintPreview::DrawRectangle(const Position &x,
                                 const Position &y,
                                 const Position &width,
                                 const Position &height,
                                 const Position &radiusX,
                                 const Position &radiusY,
                                 const QColor &lineColour,
                                 const QColor &fillColour,
                                 bool filled)
{
    const double left = resolve(x, Axis::Horizontal);
    const double top = resolve(y, Axis::Vertical);
    const double w = resolve(width, Axis::Horizontal);
    const double h = resolve(height, Axis::Vertical);
    // Summing the four values lets one isfinite test catch NaN or infinity in any of them.
    if (drawingRefused() || !std::isfinite(left + top + w + h)) {
        emit Error(QStringLiteral("Error DrawRectangle"), kErrorDrawRectangle);
        return;
    }
    QPainter *target = painter();
    if (!target)
        return;
    target->save();
    applyPen(*target, orCurrent(lineColour), m_drawWidth, m_drawStyle);
    // A filled rectangle uses brush style 0 (solid); otherwise the current fill style decides,
    // which may be no fill.
    if (filled)
        applyBrush(*target, fillColour.isValid() ? fillColour : m_fillColor, 0);
    else
        applyBrush(*target, fillColour.isValid() ? fillColour : m_fillColor, m_fillStyle);
    applyDrawMode(*target);
    // Normalising lets a negative width or height draw to the left of or above the given corner.
    const QRectF rect(toDevice(left, top), toDevice(left + w, top + h));
    const double rx = toDeviceX(resolve(radiusX, Axis::Horizontal));
    const double ry = toDeviceY(resolve(radiusY, Axis::Vertical));
    // Either radius above zero gives rounded corners, in device units.
    if (rx > 0.0 || ry > 0.0)
        target->drawRoundedRect(rect.normalized(), rx, ry, Qt::AbsoluteSize);
    else
        target->drawRect(rect.normalized());
    target->restore();
}

void PrintPreview::DrawCircle(const Position &centreX,
                              const Position &centreY,
                              const Position &radius,
                              double startAngle,
                              double endAngle,
                              const QColor &lineColour,
                              const QColor &fillColour,
                              int drawStyle,
                              int fillStyle)
{
    // The radius is a horizontal length; the circle stays round in every unit.
    const double radiusInches = toInches(resolve(radius, Axis::Horizontal), Axis::Horizontal);
    // The radius in inches is turned back into each axis's unit, so the box is 2r wide and 2r high
    // on paper even where the two axes use different units.
    const double left = resolve(centreX, Axis::Horizontal)
                        - fromInches(radiusInches, Axis::Horizontal);
    const double top = resolve(centreY, Axis::Vertical) - fromInches(radiusInches, Axis::Vertical);
    DrawEllipse(left,
                top,
                2.0 * fromInches(radiusInches, Axis::Horizontal),
                2.0 * fromInches(radiusInches, Axis::Vertical),
                startAngle,
                endAngle,
                lineColour,
                fillColour,
                drawStyle,
                fillStyle);
}

// Draws an ellipse, arc or pie in the given box; a negative draw or fill style means the current
// one.
void PrintPreview::DrawEllipse(const Position &left,
                               const Position &top,
                               const Position &width,
                               const Position &height,
                               double startAngle,
                               double endAngle,
                               const QColor &lineColour,
                               const QColor &fillColour,
                               int drawStyle,
                               int fillStyle)
{
    QPainter *target = painter();
    if (!target)
        return;
    const double x = resolve(left, Axis::Horizontal);
    const double y = resolve(top, Axis::Vertical);
    const QRectF rect = QRectF(toDevice(x, y),
                               toDevice(x + resolve(width, Axis::Horizontal),
                                        y + resolve(height, Axis::Vertical)))
                            .normalized();
    target->save();
    applyPen(*target, orCurrent(lineColour), m_drawWidth, drawStyle >= 0 ? drawStyle : m_drawStyle);
    applyBrush(*target,
               fillColour.isValid() ? fillColour : m_fillColor,
               fillStyle >= 0 ? fillStyle : m_fillStyle);
    applyDrawMode(*target);
    // Equal start and end angles draw the whole ellipse.
    if (startAngle == endAngle) {
        target->drawEllipse(rect);
    } else {
        // Only the angles' sizes are used; the span wraps forward, so start 350 and end 10 give
        // -340 + 360 = 20 degrees, drawn as 320 sixteenths.
        const double start = std::abs(startAngle);
        double span = std::abs(endAngle) - start;
        if (span <= 0.0)
            span += kFullCircleDegrees;
        const int start16 = static_cast<int>(std::lround(start * kSixteenthsPerDegree));
        const int span16 = static_cast<int>(std::lround(span * kSixteenthsPerDegree));
        // Both angles negative draw a pie, closed to the centre and filled; otherwise only the arc
        // is drawn.
        if (startAngle < 0.0 && endAngle < 0.0)
            target->drawPie(rect, start16, span16);
        else
            target->drawArc(rect, start16, span16);
    }
    target->restore();
}

// Turns document-unit points into device positions, in the same order.
QPolygonF PrintPreview::toDevicePolygon(const std::vector<QPointF> &points) const
{
    QPolygonF polygon;
    for (const QPointF &point : points)
        polygon << toDevice(point.x(), point.y());
    return polygon;
}

// Needs at least two points, else Error is emitted; a width of 0 means the current draw width.
// Only the pen is set, since a polyline is not filled.
void PrintPreview::DrawPolyline(const QString &points, int lineWidthPx, const QColor &lineColour)
{
    const auto parsed = parsePoints(points);
    if (drawingRefused() || !parsed || parsed->size() < 2) {
        emit Error(QStringLiteral("Error DrawPolyline"), kErrorDrawPolyline);
        return;
    }
    QPainter *target = painter();
    if (!target)
        return;
    const QPolygonF polyline = toDevicePolygon(*parsed);
    target->save();
    applyPen(*target,
             orCurrent(lineColour),
             lineWidthPx != 0 ? lineWidthPx : m_drawWidth,
             m_drawStyle);
    applyDrawMode(*target);
    target->drawPolyline(polyline);
    target->restore();
}

// Needs at least three points. fillMode 1 fills by winding, so a star drawn in one stroke is
// filled in the centre; any other value fills odd-even, leaving the centre of such a star empty.
void PrintPreview::DrawPolygon(const QString &points,
                               const QColor &lineColour,
                               const QColor &fillColour,
                               int fillStyle,
                               int fillMode)
{
    const auto parsed = parsePoints(points);
    if (drawingRefused() || !parsed || parsed->size() < 3) {
        emit Error(QStringLiteral("Error DrawPolygon"), kErrorDrawPolygon);
        return;
    }
    QPainter *target = painter();
    if (!target)
        return;
    const QPolygonF polygon = toDevicePolygon(*parsed);
    target->save();
    applyPen(*target, orCurrent(lineColour), m_drawWidth, m_drawStyle);
    applyBrush(*target,
               fillColour.isValid() ? fillColour : m_fillColor,
               fillStyle >= 0 ? fillStyle : m_fillStyle);
    applyDrawMode(*target);
    target->drawPolygon(polygon, fillMode == 1 ? Qt::WindingFill : Qt::OddEvenFill);
    target->restore();
}

// Draws a picture at its natural size, or scaled to the given size, keeping its shape when only
// one side is given; the box is recorded even when there is no painter.
void PrintPreview::DrawPicture(const QImage &picture,
                               const Position &left,
                               const Position &top,
                               const Position &width,
                               const Position &height,
                               int rasterOperation)
{
    if (picture.isNull())
        return;
    const double x = resolve(left, Axis::Horizontal);
    const double y = resolve(top, Axis::Vertical);
    // Dots per inch from the image's own resolution, or kPixelsPerInch when it has none: 300
    // pixels at 11811 dots per metre are about 300 dpi, so one inch wide.
    const auto dpi = [](int dotsPerMetre) {
        return dotsPerMetre > 0 ? dotsPerMetre * kMetresPerInch : kPixelsPerInch;
    };
    const double naturalWidth = fromInches(picture.width() / dpi(picture.dotsPerMeterX()),
                                           Axis::Horizontal);
    const double naturalHeight = fromInches(picture.height() / dpi(picture.dotsPerMeterY()),
                                            Axis::Vertical);
    double w = resolve(width, Axis::Horizontal);
    double h = resolve(height, Axis::Vertical);
    // A width or height of zero or less means the natural one; with only one given, the other
    // follows the picture's proportions.
    if (w <= 0.0 && h <= 0.0) {
        w = naturalWidth;
        h = naturalHeight;
    } else if (w <= 0.0) {
        w = h * naturalWidth / naturalHeight;
    } else if (h <= 0.0) {
        h = w * naturalHeight / naturalWidth;
    }
    m_pictureBox = Box{x, y, x + w, y + h};

    QPainter *target = painter();
    if (!target)
        return;
    target->save();
    // The loop has no break, but each code appears once in the table, so at most one row matches.
    if (supportsRasterOperations(*target)) {
        for (const RasterOperationRow &row : kRasterOperationTable) {
            if (row.code == rasterOperation)
                target->setCompositionMode(row.mode);
        }
    }
    target->drawImage(QRectF(toDevice(x, y), toDevice(x + w, y + h)), picture);
    target->restore();
}

// ---- Text boxes ----

QStringList PrintPreview::boxLines(const QString &text, double width) const
{
    // Splits at line breaks and cuts each line to width. Empty source lines stay as empty lines,
    // so blank lines keep their height in the box.
    QStringList lines;
    for (const QString &source : normaliseText(text).split(QLatin1Char('\r'))) {
        if (source.isEmpty()) {
            lines.append(QString());
            continue;
        }
        const std::vector<bool> breaks = breaksAfter(source);
        const Ruler ruler = rulerFor(source);
        qsizetype start = 0;
        while (start < source.size()) {
            const qsizetype end
                = cutLine(source, start, width, breaks, ruler.measure, ruler.estimate);
            lines.append(source.mid(start, end - start));
            start = end;
        }
    }
    return lines;
}

// Like placeLine, but for a box: *offset is the start within the given width instead of
// m_currentX. It goes below zero when the text is wider than the width.
QString PrintPreview::fitToWidth(const QString &line, double width, int align, double *offset) const
{
    *offset = 0.0;
    switch (alignmentOf(align)) {
    case kAlignRight: {
        const QString trimmed = withoutTrailingSpaces(line);
        *offset = width - measure(trimmed);
        return trimmed;
    }
    case kAlignCentre: {
        // Centring trims white space at both ends, unlike right and left alignment, which drop
        // only trailing spaces.
        const QString trimmed = line.trimmed();
        *offset = (width - measure(trimmed)) / 2.0;
        return trimmed;
    }
    case kAlignJustify: {
        const QString trimmed = withoutTrailingSpaces(line);
        // A justified line ending a sentence, or an empty one, is only trimmed, not widened.
        if (trimmed.isEmpty() || trimmed.endsWith(QLatin1Char('.')))
            return trimmed;
        return widenLine(trimmed, measure(trimmed), width);
    }
    default:
        return withoutTrailingSpaces(line);
    }
}

// Draws text in a box, with a background shade, a frame shade, or both; the box is recorded for
// CalcTextBox before anything is drawn.
void PrintPreview::TextBox(const QString &text,
                           const Position &x,
                           const Position &y,
                           const Position &width,
                           const Position &height,
                           int alignment,
                           int backShade,
                           int boxShade)
{
    const double left = resolve(x, Axis::Horizontal);
    const double top = resolve(y, Axis::Vertical);
    const double w = resolve(width, Axis::Horizontal);
    const double h = resolve(height, Axis::Vertical);
    m_textBoxBox = Box{left, top, left + w, top + h};

    // Only a framed box keeps its text two points from the frame, horizontally; the first line
    // still starts at the box's top.
    const double padding = boxShade > 0
                               ? fromInches(kCellPaddingPt / kPointsPerInch, Axis::Horizontal)
                               : 0.0;
    const QRectF box(toDevice(left, top), toDevice(left + w, top + h));
    if (QPainter *target = painter()) {
        target->save();
        // The background goes down before the frame so the frame stays visible; both use greys
        // from shadeColour.
        if (backShade > 0)
            target->fillRect(box, shadeColour(backShade));
        if (boxShade > 0) {
            // The frame is always solid, whatever the current draw style.
            applyPen(*target, shadeColour(boxShade), m_drawWidth, 0);
            target->setBrush(Qt::NoBrush);
            target->drawRect(box);
        }
        target->restore();
    }

    const QStringList lines = boxLines(text, w - 2.0 * padding);
    const double lineHeight = singleLineHeight();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Only whole lines are drawn; a box too low for the text shows its beginning.
        const double lineTop = top + static_cast<double>(i) * lineHeight;
        // The slack keeps a line ending exactly at the box bottom, but for rounding, from being
        // dropped.
        if (i > 0 && lineTop + lineHeight > top + h + kLengthSlack)
            break;
        double offset = 0.0;
        // The last line of a justified box keeps its natural spacing, as in a paragraph.
        const int lineAlign = alignmentOf(alignment) == kAlignJustify && i == lines.size() - 1
                                  ? kAlignLeft
                                  : alignment;
        const QString placed = fitToWidth(lines.at(i), w - 2.0 * padding, lineAlign, &offset);
        drawTextAt(placed, left + padding + offset, lineTop, box);
    }
}

// ---- Tables ----

QStringList PrintPreview::splitCells(const QString &row) const
{
    // Every "|" separates cells, so "a|b|" gives three cells, the last empty.
    return row.split(QLatin1Char('|'));
}

// Starts a table, first ending any open one; the format gives one column per "|" entry. Header
// rows, split at ";", are kept for redrawing after page breaks and drawn at once.
void PrintPreview::StartTable(const QString &format,
                              const QString &header,
                              int headerShade,
                              int bodyShade,
                              const QColor &lineColour,
                              int lineWidthPx,
                              bool wrap,
                              const Position &indent)
{
    if (m_inTable)
        EndTable();
    m_tableColumns.clear();
    m_tableHeaderRows.clear();
    m_pendingCells.clear();

    m_tableLeft = m_marginLeft + resolve(indent, Axis::Horizontal);
    double fixedWidth = 0.0;
    int sharedColumns = 0;
    for (QString entry : format.split(QLatin1Char('|'))) {
        entry = entry.trimmed();
        TableColumn column;
        // A leading "<", ">", "^" or "=" sets left, right, centre or justify; without one the
        // column keeps TableColumn's default.
        if (!entry.isEmpty()) {
            const QChar code = entry.at(0);
            constexpr std::array<char16_t, 4> kCodes{u'<', u'>', u'^', u'='};
            constexpr std::array<int, 4> kAligns{kAlignLeft,
                                                 kAlignRight,
                                                 kAlignCentre,
                                                 kAlignJustify};
            for (std::size_t i = 0; i < kCodes.size(); ++i) {
                if (code == QChar(kCodes[i])) {
                    column.align = kAligns[i];
                    entry.remove(0, 1);
                    break;
                }
            }
        }
        // Trailing "+" and "_" may come in any order and repeat: "1in+_" takes the underline, then
        // the bold.
        while (entry.endsWith(QLatin1Char('+')) || entry.endsWith(QLatin1Char('_'))) {
            (entry.endsWith(QLatin1Char('+')) ? column.bold : column.underline) = true;
            entry.chop(1);
        }
        entry = entry.trimmed();
        // What is left is a length; an empty or non-positive width makes the column share the room
        // left over.
        column.width = entry.isEmpty() ? 0.0 : resolve(entry, Axis::Horizontal);
        if (column.width > 0.0)
            fixedWidth += column.width;
        else
            ++sharedColumns;
        m_tableColumns.push_back(column);
    }
    if (sharedColumns > 0) {
        // With right limit 7.5, table left 1 and format "2|^|>", two shared columns get (7.5 - 1 -
        // 2) / 2 = 2.25 each; fixed widths past the margin leave shared columns 0 wide.
        const double share = std::max(0.0, rightLimit() - m_tableLeft - fixedWidth) / sharedColumns;
        for (TableColumn &column : m_tableColumns) {
            if (column.width <= 0.0)
                column.width = share;
        }
    }
    double tableWidth = 0.0;
    for (const TableColumn &column : m_tableColumns)
        tableWidth += column.width;

    m_tableHeaderShade = headerShade;
    m_tableBodyShade = bodyShade;
    m_tableLineColour = lineColour;
    m_tableLineWidth = lineWidthPx;
    m_tableWrap = wrap;
    m_tableRowOnPage = false;
    m_inTable = true;
    if (!header.isEmpty()) {
        for (const QString &row : header.split(QLatin1Char(';')))
            m_tableHeaderRows.push_back(splitCells(row));
    }
    if (m_currentY < m_marginTop)
        m_currentY = m_marginTop;
    // Starts with no height; EndTable sets the bottom from where the last row ended.
    m_tableBox = Box{m_tableLeft, m_currentY, m_tableLeft + tableWidth, m_currentY};
    drawTableHeaderRows();
}

void PrintPreview::drawTableHeaderRows()
{
    for (const QStringList &row : m_tableHeaderRows)
        drawTableRow(row, true);
}

// Draws a framed table's bottom line at the current Y, only when a row was drawn on this page;
// used before each page break and at the end.
void PrintPreview::closeTableFrame()
{
    if (m_tableBorder != kTableFrame || !m_tableRowOnPage)
        return;
    const int width = m_tableLineWidth != 0 ? m_tableLineWidth : m_drawWidth;
    drawLineRaw(m_tableBox.left,
                m_currentY,
                m_tableBox.right,
                m_currentY,
                width,
                orCurrent(m_tableLineColour));
}

// Draws one row: missing cells are empty and extra cells ignored. Without wrapping, a cell shows
// only its first line. The row is as tall as its fullest cell plus padding above and below.
void PrintPreview::drawTableRow(const QStringList &cells, bool isHeader)
{
    if (m_tableColumns.empty())
        return;
    const double paddingX = fromInches(kCellPaddingPt / kPointsPerInch, Axis::Horizontal);
    const double paddingY = fromInches(kCellPaddingPt / kPointsPerInch, Axis::Vertical);
    const double lineHeight = singleLineHeight();

    std::vector<QStringList> cellLines;
    qsizetype mostLines = 1;
    for (std::size_t i = 0; i < m_tableColumns.size(); ++i) {
        const QString text = i < static_cast<std::size_t>(cells.size())
                                 ? cells.at(static_cast<qsizetype>(i))
                                 : QString();
        QStringList lines = m_tableWrap
                                ? boxLines(text, m_tableColumns[i].width - 2.0 * paddingX)
                                : QStringList{normaliseText(text).section(QLatin1Char('\r'), 0, 0)};
        mostLines = std::max(mostLines, lines.size());
        cellLines.push_back(std::move(lines));
    }
    // Three lines of 0.2 with two points of padding above and below give 0.6 + 2 × 2 / 72 ≈ 0.656.
    const double rowHeight = static_cast<double>(mostLines) * lineHeight + 2.0 * paddingY;

    // A row that does not fit goes to a new page, under the header again; a page that has
    // nothing above the row keeps it, however tall it is.
    if (m_currentY + rowHeight > bottomLimit() && m_currentY > m_marginTop) {
        closeTableFrame();
        pageBreak();
        m_tableRowOnPage = false;
        // Only body rows redraw the header, so drawing a header row never calls itself through
        // this.
        if (!isHeader)
            drawTableHeaderRows();
    }

    const double top = m_currentY;
    const QColor lineColour = orCurrent(m_tableLineColour);
    const int lineWidth = m_tableLineWidth != 0 ? m_tableLineWidth : m_drawWidth;
    const int shade = isHeader ? m_tableHeaderShade : m_tableBodyShade;
    double left = m_tableLeft;
    for (std::size_t i = 0; i < m_tableColumns.size(); ++i) {
        const TableColumn &column = m_tableColumns[i];
        // Cell signals are emitted only for body cells, before and after each one is drawn.
        if (!isHeader)
            emit BeforeTableCell();
        if (QPainter *target = painter(); target && shade > 0)
            target->fillRect(QRectF(toDevice(left, top),
                                    toDevice(left + column.width, top + rowHeight)),
                             shadeColour(shade));
        const FontSettings kept = m_body;
        // Header cells are always bold; a column's bold and underline add to the body font, which
        // is put back after the cell.
        m_body.bold = m_body.bold || column.bold || isHeader;
        m_body.underline = m_body.underline || column.underline;
        fontChanged();
        const QStringList &lines = cellLines[i];
        for (qsizetype j = 0; j < lines.size(); ++j) {
            double offset = 0.0;
            // A justified column's last line keeps its natural spacing, as in a paragraph.
            const int align = column.align == kAlignJustify && j == lines.size() - 1 ? kAlignLeft
                                                                                     : column.align;
            const QString placed = fitToWidth(lines.at(j),
                                              column.width - 2.0 * paddingX,
                                              align,
                                              &offset);
            drawTextAt(placed,
                       left + paddingX + offset,
                       top + paddingY + static_cast<double>(j) * lineHeight);
        }
        m_body = kept;
        fontChanged();
        // A grid outlines each cell on its own, so edges shared by neighbours are drawn twice.
        if (m_tableBorder == kTableGrid) {
            const double right = left + column.width;
            const double bottom = top + rowHeight;
            drawLineRaw(left, top, right, top, lineWidth, lineColour);
            drawLineRaw(left, bottom, right, bottom, lineWidth, lineColour);
            drawLineRaw(left, top, left, bottom, lineWidth, lineColour);
            drawLineRaw(right, top, right, bottom, lineWidth, lineColour);
        }
        if (!isHeader)
            emit AfterTableCell();
        left += column.width;
    }
    // A frame draws its top only on a page's first row, its sides on every row, and a line under
    // each header row.
    if (m_tableBorder == kTableFrame) {
        const double bottom = top + rowHeight;
        if (!m_tableRowOnPage)
            drawLineRaw(m_tableBox.left, top, m_tableBox.right, top, lineWidth, lineColour);
        drawLineRaw(m_tableBox.left, top, m_tableBox.left, bottom, lineWidth, lineColour);
        drawLineRaw(m_tableBox.right, top, m_tableBox.right, bottom, lineWidth, lineColour);
        if (isHeader)
            drawLineRaw(m_tableBox.left, bottom, m_tableBox.right, bottom, lineWidth, lineColour);
    }
    // The next row starts under this one at the table's left edge, and the row counts as on the
    // page for closeTableFrame.
    m_currentY = top + rowHeight;
    m_currentX = m_tableLeft;
    m_tableRowOnPage = true;
}

// Rows are separated by ";" and cells by "|"; nothing is drawn outside a table.
void PrintPreview::Table(const QString &body)
{
    if (!m_inTable)
        return;
    for (const QString &row : body.split(QLatin1Char(';')))
        drawTableRow(splitCells(row), false);
}

// Each inner list is one row's cells, drawn as body rows.
void PrintPreview::TableArray(const QList<QStringList> &rows)
{
    if (!m_inTable)
        return;
    for (const QStringList &row : rows)
        drawTableRow(row, false);
}

// Cells are gathered until there is one per column: with three columns, the third call draws the
// row.
void PrintPreview::TableCell(const QString &text)
{
    if (!m_inTable)
        return;
    m_pendingCells.append(text);
    if (static_cast<std::size_t>(m_pendingCells.size()) >= m_tableColumns.size()) {
        drawTableRow(m_pendingCells, false);
        m_pendingCells.clear();
    }
}

// A partly filled row is drawn with its missing cells empty, then the frame is closed and the
// table's bottom recorded for CalcTable.
void PrintPreview::EndTable()
{
    if (!m_inTable)
        return;
    if (!m_pendingCells.isEmpty()) {
        drawTableRow(m_pendingCells, false);
        m_pendingCells.clear();
    }
    closeTableFrame();
    m_tableBox.bottom = m_currentY;
    m_inTable = false;
    m_currentX = m_marginLeft;
    emit AfterTableEnd();
}

// ---- Bookkeeping ----

void PrintPreview::CalcParagraph()
{
    // Each Calc call hands copyBoxToMargins the box recorded by the last paragraph, text box,
    // picture or table.
    copyBoxToMargins(m_paragraphBox);
}

void PrintPreview::CalcTextBox()
{
    copyBoxToMargins(m_textBoxBox);
}

void PrintPreview::CalcPicture()
{
    copyBoxToMargins(m_pictureBox);
}

void PrintPreview::CalcTable()
{
    copyBoxToMargins(m_tableBox);
}

} // namespace lumora
