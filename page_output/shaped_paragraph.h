#pragma once

// A paragraph shaped once at the measuring resolution, for the line cutter and the justifier:
// the pen's place before each character, and the width a stretch of the paragraph has when it is
// shaped on its own, as a line drawn by itself is.

#include <QString>
#include <QTextLayout>

#include <vector>

class QFont;
class QFontMetricsF;
class QPaintDevice;

namespace lumora {

// The paragraph's glyphs as if on one unbroken line; widths in pixels of the paint device.
class ShapedParagraph
{
public:
    ShapedParagraph(const QString &text, const QFont &font, const QPaintDevice *device);

    ShapedParagraph(const ShapedParagraph &) = delete;
    ShapedParagraph &operator=(const ShapedParagraph &) = delete;

    // False for a text that gives the layout no line (nothing can be measured in it).
    bool hasLine() const { return !m_lineStart.empty(); }

    // True when nothing in the text runs right to left: the pen then only moves right as
    // characters are added, so widths grow with the length of a stretch.
    bool runsLeftToRight() const { return m_leftToRight; }

    // The pen's place before the character at `position`, in the paragraph shaped as a whole.
    double penX(qsizetype position);

    // What `metrics` (of the same font on the same device) measures for text[from, to), without
    // shaping all of it again where the paragraph's own shaping already tells: the text is
    // shaped run by run (a run is a stretch of one script), each run on its own, so a stretch
    // whose inner runs are whole has their widths as the paragraph has them, and only the runs
    // it cuts at its two ends are shaped again (kerning or a ligature across the cut may change
    // them).
    double advanceAlone(qsizetype from, qsizetype to, const QFontMetricsF &metrics);

private:
    void layOut();
    void findRuns();
    double measureAlone(qsizetype from, qsizetype to, const QFontMetricsF &metrics) const;
    // A cut before `position` that splits what is shaped as one: a surrogate pair, a base and
    // its combining mark, a joiner and its neighbours.
    bool splitsCluster(qsizetype position) const;

    QString m_text;
    QTextLayout m_layout;
    std::vector<double> m_penX;         // NaN where not yet asked
    std::vector<qsizetype> m_lineStart; // the layout's lines, in order
    std::vector<double> m_lineX;        // the pen's place where each line starts
    bool m_leftToRight = true;
    // Nothing in the text whose width depends on where a line starts or ends.
    bool m_plain = true;
    // Run by run widths hold only for text that is itemised by script alone.
    bool m_runsKnown = true;
    std::vector<qsizetype> m_runStart; // per UTF-16 unit, where its run starts; empty until asked
    std::vector<qsizetype> m_runEnd;
    std::vector<qsizetype> m_nextStrong; // the first character from here on with a script
};

} // namespace lumora
