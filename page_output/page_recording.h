#pragma once

#include <QColor>
#include <QFont>
#include <QPicture>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

class QPainter;

namespace lumora {

// Text is laid out at this resolution whatever the target: the glyphs' places are fixed once
// and only scaled for the screen, the page pictures and the printer, so that a line ends at the
// same place on each of them. (Laid out at 96 dots per inch instead, the rounded advances of a
// screen-sized font run a long line several millimetres further to the right.)
inline constexpr double kLayoutDpi = 1200.0;

// One piece of text on a page.
struct PlacedText
{
    QString text;
    QFont font;
    // The top left corner of the text in the target's units (device pixels).
    QPointF topLeft;
    QColor colour;
    // Drawn over a filled box of `background` the size of the text.
    bool opaque = false;
    QColor background;
    // Where the text may show, in the target's units; none when empty.
    QRectF clip;
};

// A 1 × 1 picture at kLayoutDpi: what text is measured and laid out on.
const QImage &layoutDevice();

// Draws `text` on `painter`, whose units are pixels of a `deviceDpiX` × `deviceDpiY` device (the
// painter may carry a further scale on top, as for a zoomed page): the glyphs are placed at
// kLayoutDpi and the whole line is scaled to the device.
void drawPlacedText(QPainter &painter, const PlacedText &text, double deviceDpiX, double deviceDpiY);

// A preview page as drawing commands, which can be drawn again at any size: the pieces between
// texts as QPictures in page-picture pixels, the texts as PlacedText in the same pixels. Kept in
// a file beside the page's bitmap, so a long document does not live in memory.
class PageRecording
{
public:
    PageRecording() = default;
    // `pageSize` is the page picture's size in pixels at `dpi` dots per inch.
    PageRecording(QSize pageSize, double dpi);

    QSize pageSize() const { return m_pageSize; }
    double dpi() const { return m_dpi; }
    bool isEmpty() const { return m_pieces.empty(); }

    void addPicture(const QPicture &picture);
    void addText(const PlacedText &text);

    // Draws the page on `painter` in page-picture pixels; scale the painter for another size.
    void replay(QPainter &painter) const;
    // The page drawn at `size` pixels (stretched to it), on white.
    QImage render(QSize size) const;

    bool save(const QString &path) const;
    static std::optional<PageRecording> load(const QString &path);

private:
    using Piece = std::variant<QPicture, PlacedText>;

    QSize m_pageSize;
    double m_dpi = 96.0;
    std::vector<Piece> m_pieces;
};

} // namespace lumora
