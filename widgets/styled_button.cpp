/*
 * Paints and drives a push button with two looks. The raised look has a frame, a gradient body,
 * edge shading and a hot or focus rim; the flat look has a fill, a border that depends on the
 * state, and a focus ring. Every raised colour comes from BackColor through shadeColour, which
 * adds a fraction of the full channel range to each channel. drawState picks normal, hot or
 * pressed from isDown and m_hot. The mouse, enter and leave events keep m_hot current, the key
 * events make Enter and Space click and the arrows move the focus, and changeEvent drops any held
 * state when the button is disabled.
 */
#include "widgets/styled_button.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

namespace lumora {

namespace {

// A fraction of 1.0 spans the whole 0..255 range of a channel.
constexpr double kChannelRange = 255.0;

// The frame of the raised look; its four corner pixels are lighter, which rounds the corners.
constexpr QRgb kFrameColour = qRgb(0, 60, 116);
// Positive fractions lighten. For the frame (0, 60, 116), 0.30 × 255 = 76.5 is added and rounded
// away from zero, giving corners of (77, 137, 193).
constexpr double kCornerShade = 0.30;

// The raised body: a light band at the top, then a gradient down to BackColor itself.
constexpr int kTopBandRows = 4; // pixels
// The band lightens by 0.10 in its first row and by 0.08 in its fourth.
constexpr double kTopBandFrom = 0.10;
constexpr double kTopBandTo = 0.08;
constexpr double kBodyFrom = 0.07;
constexpr double kBodyTo = 0.0;

// Negative fractions darken, so a pressed body sits slightly below BackColor.
constexpr double kPressedBodyShade = -0.05;
constexpr double kDisabledBodyShade = 0.03;
constexpr double kDisabledFrameShade = -0.10;

// Where the shading and rim lines sit: inset is counted in pixels from the outer edge, so inset 1
// lies just inside the frame.
enum class Edge { Top, Left, Bottom, Right };

// One line of a ring at a given inset, painted as BackColor shaded by fraction.
struct ShadeLine
{
    Edge edge;
    int inset; // pixels
    double fraction;
};

// Darkens the three rows above the frame's bottom and the column inside its right edge, against
// the lighter top band.
constexpr std::array kNormalShading{
    ShadeLine{Edge::Bottom, 1, -0.09},
    ShadeLine{Edge::Bottom, 2, -0.05},
    ShadeLine{Edge::Bottom, 3, -0.01},
    ShadeLine{Edge::Right, 1, -0.08},
};

// Reverses the normal shading: the top and left are darkened and the bottom and right lightened,
// on both inner rings.
constexpr std::array kPressedShading{
    ShadeLine{Edge::Top, 1, -0.16},
    ShadeLine{Edge::Left, 1, -0.16},
    ShadeLine{Edge::Top, 2, -0.10},
    ShadeLine{Edge::Left, 2, -0.10},
    ShadeLine{Edge::Bottom, 1, 0.07},
    ShadeLine{Edge::Right, 1, 0.07},
    ShadeLine{Edge::Bottom, 2, 0.04},
    ShadeLine{Edge::Right, 2, 0.04},
};

// A two-pixel coloured rim inside the frame; the sides share their colours.
struct Rim
{
    // The colours paintRim puts on rings 1 (outer) and 2 (inner).
    QRgb topOuter;
    QRgb topInner;
    QRgb sidesOuter;
    QRgb sidesInner;
    QRgb bottomInner;
    QRgb bottomOuter;
};

// Drawn while the pointer is over an enabled button that is not pressed.
constexpr Rim kHotRim{
    qRgb(253, 216, 137),
    qRgb(255, 240, 207),
    qRgb(249, 189, 73),
    qRgb(252, 210, 122),
    qRgb(248, 179, 48),
    qRgb(229, 151, 0),
};

// Drawn only in the normal state, when the button has the focus and its window is active.
constexpr Rim kFocusRim{
    qRgb(188, 212, 246),
    qRgb(206, 231, 255),
    qRgb(142, 175, 230),
    qRgb(184, 209, 244),
    qRgb(137, 173, 228),
    qRgb(105, 130, 238),
};

// The flat look's one-pixel border per drawing state.
enum class BorderColour { None, Light, Dark, GreyText, White };

// The top and left edges share one colour, and the bottom and right edges the other.
struct FlatBorder
{
    BorderColour topLeft;
    BorderColour bottomRight;
};

// Indexed by DrawState: normal, hot, pressed.
constexpr std::array<FlatBorder, 3> kFlatBorders{
    FlatBorder{BorderColour::None, BorderColour::None},
    FlatBorder{BorderColour::Light, BorderColour::Dark},
    FlatBorder{BorderColour::GreyText, BorderColour::White},
};

// Keeps the caption clear of the frame and the two rim lines.
constexpr int kCaptionMargin = 3;  // pixels
// The dotted focus rectangle of ShowFocusRect lies 3 pixels in from every edge.
constexpr int kFocusRectInset = 3; // pixels
// The focus ring of the flat look lies inside its one-pixel border, clear of the caption.
constexpr int kFlatFocusRingPx = 2;

// The size the dialogs mostly use, for layouts that ask.
constexpr int kPreferredWidth = 76;  // pixels
// sizeHint grows past this only for a longer or taller caption.
constexpr int kPreferredHeight = 26; // pixels

// For a 76 × 26 button at inset 1, the top runs from (1, 1) to (74, 1) and the left from (1, 2) to
// (1, 23), so the corners of a ring are painted only once.
void fillLine(QPainter &painter, const QSize &size, Edge edge, int inset, const QColor &colour)
{
    const int right = size.width() - 1 - inset;
    const int bottom = size.height() - 1 - inset;
    // Top and bottom lines run the full width of their ring, the sides fill in between them.
    switch (edge) {
    case Edge::Top:
        painter.fillRect(QRect(QPoint(inset, inset), QPoint(right, inset)), colour);
        break;
    case Edge::Bottom:
        painter.fillRect(QRect(QPoint(inset, bottom), QPoint(right, bottom)), colour);
        break;
    case Edge::Left:
        painter.fillRect(QRect(QPoint(inset, inset + 1), QPoint(inset, bottom - 1)), colour);
        break;
    case Edge::Right:
        painter.fillRect(QRect(QPoint(right, inset + 1), QPoint(right, bottom - 1)), colour);
        break;
    }
}

// Lines are drawn in array order, so where two lines meet the later one wins.
template<std::size_t N>
void paintShading(QPainter &painter,
                  const QSize &size,
                  const QColor &base,
                  const std::array<ShadeLine, N> &lines)
{
    for (const ShadeLine &line : lines)
        fillLine(painter, size, line.edge, line.inset, shadeColour(base, line.fraction));
}

// Painted after the shading, the rim covers the shading lines at insets 1 and 2, leaving only the
// bottom line at inset 3 visible when hot.
void paintRim(QPainter &painter, const QSize &size, const Rim &rim)
{
    fillLine(painter, size, Edge::Top, 1, QColor(rim.topOuter));
    fillLine(painter, size, Edge::Top, 2, QColor(rim.topInner));
    for (const Edge side : {Edge::Left, Edge::Right}) {
        fillLine(painter, size, side, 1, QColor(rim.sidesOuter));
        fillLine(painter, size, side, 2, QColor(rim.sidesInner));
    }
    fillLine(painter, size, Edge::Bottom, 2, QColor(rim.bottomInner));
    fillLine(painter, size, Edge::Bottom, 1, QColor(rim.bottomOuter));
}

// The outer ring goes in first, then the four corner pixels are repainted lighter.
void paintFrame(QPainter &painter, const QSize &size, const QColor &frame)
{
    for (const Edge edge : {Edge::Top, Edge::Left, Edge::Bottom, Edge::Right})
        fillLine(painter, size, edge, 0, frame);
    const QColor corner = shadeColour(frame, kCornerShade);
    const int right = size.width() - 1;
    const int bottom = size.height() - 1;
    for (const QPoint &point :
         {QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom), QPoint(right, bottom)})
        painter.fillRect(QRect(point, QSize(1, 1)), corner);
}

// Interpolates the shade fraction rather than the colour, so every row is an exact shade.
double interpolate(double from, double to, int step, int steps)
{
    // The guard stops a division by zero for a body of a single row, which then gets the starting
    // fraction. In the band, row 2 is step 1 of 3: 0.10 − 0.02/3 ≈ 0.093.
    return steps <= 0 ? from : from + (to - from) * step / steps;
}

// Fills the rows inside the frame, rows 1 to height − 2. On a 26-pixel button the band covers rows
// 1–4 and the body covers rows 5–24 in 19 steps, so row 24 is BackColor itself. On a button
// shorter than the band, bandEnd cuts the band short and the body loop does not run.
void paintRaisedBody(QPainter &painter, const QSize &size, const QColor &base)
{
    const int left = 1;
    const int width = size.width() - 2;
    const int lastRow = size.height() - 2;
    const int bandEnd = std::min(kTopBandRows, lastRow);
    for (int row = 1; row <= bandEnd; ++row) {
        const double fraction = interpolate(kTopBandFrom, kTopBandTo, row - 1, kTopBandRows - 1);
        painter.fillRect(QRect(left, row, width, 1), shadeColour(base, fraction));
    }
    const int firstBodyRow = kTopBandRows + 1;
    for (int row = firstBodyRow; row <= lastRow; ++row) {
        const double fraction = interpolate(kBodyFrom,
                                            kBodyTo,
                                            row - firstBodyRow,
                                            lastRow - firstBodyRow);
        painter.fillRect(QRect(left, row, width, 1), shadeColour(base, fraction));
    }
}

// Averages each channel, rounding halves up: 10 and 13 give 12.
QColor blend(const QColor &first, const QColor &second)
{
    return QColor((first.red() + second.red() + 1) / 2,
                  (first.green() + second.green() + 1) / 2,
                  (first.blue() + second.blue() + 1) / 2);
}

} // namespace

// Channels are clamped to 0..255 after rounding. For base (200, 100, 50) and −0.09, 22.95 is taken
// off, giving (177, 77, 27). The result is always opaque, as no alpha is passed on.
QColor shadeColour(const QColor &base, double fraction)
{
    const auto shade = [fraction](int channel) {
        const long value = std::lround(channel + fraction * kChannelRange);
        return static_cast<int>(std::clamp(value, 0L, 255L));
    };
    return QColor(shade(base.red()), shade(base.green()), shade(base.blue()));
}

Button2::Button2(QWidget *parent)
    : QAbstractButton(parent)
{
    // Takes the focus from both Tab and clicks, which focusInEvent then tells apart.
    setFocusPolicy(Qt::StrongFocus);
    // Movements over the button must arrive without a held button to make it hot.
    setMouseTracking(true);
}

void Button2::setButtonStyle(int style)
{
    m_buttonStyle = style;
    update();
}

QColor Button2::backColor() const
{
    // An invalid colour, which is what reset stores, makes the button follow the palette's Button
    // colour.
    return m_backColor.isValid() ? m_backColor : palette().color(QPalette::Button);
}

void Button2::setBackColor(const QColor &colour)
{
    m_backColor = colour;
    update();
}

void Button2::resetBackColor()
{
    setBackColor(QColor());
}

QColor Button2::foreColor() const
{
    return m_foreColor.isValid() ? m_foreColor : palette().color(QPalette::ButtonText);
}

void Button2::setForeColor(const QColor &colour)
{
    m_foreColor = colour;
    update();
}

void Button2::resetForeColor()
{
    setForeColor(QColor());
}

QColor Button2::foreColorHover() const
{
    return m_foreColorHover.isValid() ? m_foreColorHover : palette().color(QPalette::ButtonText);
}

void Button2::setForeColorHover(const QColor &colour)
{
    m_foreColorHover = colour;
    update();
}

void Button2::resetForeColorHover()
{
    setForeColorHover(QColor());
}

void Button2::setShowFocusRect(bool show)
{
    m_showFocusRect = show;
    update();
}

Button2::DrawState Button2::drawState() const
{
    // Pressed wins over hot; a disabled button is never hot.
    if (isDown())
        return DrawState::Pressed;
    if (m_hot && isEnabled())
        return DrawState::Hot;
    return DrawState::Normal;
}

QSize Button2::sizeHint() const
{
    // TextShowMnemonic leaves the mnemonic marker out of the measure. A 50 × 15 caption needs 62 ×
    // 21, so the preferred 76 × 26 is used.
    const QSize caption = fontMetrics().size(Qt::TextShowMnemonic, text());
    return QSize(std::max(kPreferredWidth, caption.width() + 4 * kCaptionMargin),
                 std::max(kPreferredHeight, caption.height() + 2 * kCaptionMargin));
}

void Button2::setHot(bool hot)
{
    // No repaint when nothing changes, since mouse moves call this on every movement.
    if (m_hot == hot)
        return;
    m_hot = hot;
    update();
}

QColor Button2::greyTextColour() const
{
    // Used for a disabled caption and for the pressed flat border.
    return palette().color(QPalette::Disabled, QPalette::Text);
}

QColor Button2::captionColour() const
{
    if (!isEnabled())
        return greyTextColour();
    return drawState() == DrawState::Hot ? foreColorHover() : foreColor();
}

void Button2::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Any style value other than kFlatStyle paints the raised look.
    if (m_buttonStyle == kFlatStyle)
        paintFlat(painter);
    else
        paintRaised(painter);
    // The caption is painted last, over either look.
    paintCaption(painter);
}

void Button2::paintRaised(QPainter &painter) const
{
    const QSize area = size();
    const QColor base = backColor();
    // Disabled: the body blends the palette's face with a lightened BackColor, and the frame is
    // darkened, with no shading or rim.
    if (!isEnabled()) {
        const QColor face = palette().color(QPalette::Button);
        painter.fillRect(rect(), blend(face, shadeColour(base, kDisabledBodyShade)));
        paintFrame(painter, area, shadeColour(base, kDisabledFrameShade));
        return;
    }
    switch (drawState()) {
    case DrawState::Pressed:
        // The pressed body is one flat, darker fill, without the gradient.
        painter.fillRect(rect(), shadeColour(base, kPressedBodyShade));
        paintShading(painter, area, base, kPressedShading);
        break;
    case DrawState::Hot:
        paintRaisedBody(painter, area, base);
        paintShading(painter, area, base, kNormalShading);
        paintRim(painter, area, kHotRim);
        break;
    case DrawState::Normal:
        paintRaisedBody(painter, area, base);
        paintShading(painter, area, base, kNormalShading);
        // The focus rim shows only in the normal state, so the hot rim hides it while hovering.
        if (hasFocus() && isActiveWindow())
            paintRim(painter, area, kFocusRim);
        break;
    }
    // The frame comes last, so it covers the outer row of the body on every side.
    paintFrame(painter, area, QColor(kFrameColour));
}

void Button2::paintFlat(QPainter &painter) const
{
    // A disabled flat button shows only its fill; captionColour greys the text.
    painter.fillRect(rect(), backColor());
    if (!isEnabled())
        return;
    // The flat look has no rim of its own to show the keyboard focus with, and on a white band
    // of artwork a faint dotted frame goes unseen: a pupil must see where Enter will land. A
    // button that was clicked needs no ring until a key is used.
    if (hasFocus() && !m_focusedByMouse) {
        const QColor ring = palette().color(QPalette::Highlight);
        // The ring takes insets 1 and 2, inside the border's inset 0.
        for (int inset = 1; inset <= kFlatFocusRingPx; ++inset) {
            for (const Edge edge : {Edge::Top, Edge::Left, Edge::Bottom, Edge::Right})
                fillLine(painter, size(), edge, inset, ring);
        }
    }
    const FlatBorder border = kFlatBorders[static_cast<std::size_t>(drawState())];
    // Only the normal state has no border, and it has None on both sides, so checking one side is
    // enough.
    if (border.topLeft == BorderColour::None)
        return;
    const auto colourOf = [this](BorderColour colour) {
        switch (colour) {
        case BorderColour::Light:
            return palette().color(QPalette::Light);
        case BorderColour::Dark:
            return palette().color(QPalette::Dark);
        case BorderColour::GreyText:
            return greyTextColour();
        case BorderColour::White:
        case BorderColour::None:
            break;
        }
        // None cannot reach here after the check above, so only White ends up as white.
        return QColor(Qt::white);
    };
    const QSize area = size();
    fillLine(painter, area, Edge::Top, 0, colourOf(border.topLeft));
    fillLine(painter, area, Edge::Left, 0, colourOf(border.topLeft));
    fillLine(painter, area, Edge::Bottom, 0, colourOf(border.bottomRight));
    fillLine(painter, area, Edge::Right, 0, colourOf(border.bottomRight));
}

void Button2::paintCaption(QPainter &painter) const
{
    painter.setPen(captionColour());
    painter.setFont(font());
    const QRect captionArea = rect().adjusted(kCaptionMargin,
                                              kCaptionMargin,
                                              -kCaptionMargin,
                                              -kCaptionMargin);
    // Wrapped and centred within the margins that keep it off the frame and rim.
    painter.drawText(captionArea, Qt::AlignCenter | Qt::TextWordWrap, text());
    // Unlike the flat ring, this dotted rectangle shows after a mouse click too, in either look.
    if (m_showFocusRect && hasFocus()) {
        painter.setPen(QPen(captionColour(), 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        // The extra −1 keeps the pen's outline within the same inset on the right and bottom.
        painter.drawRect(rect().adjusted(kFocusRectInset,
                                         kFocusRectInset,
                                         -kFocusRectInset - 1,
                                         -kFocusRectInset - 1));
    }
}

void Button2::keyPressEvent(QKeyEvent *event)
{
    // Any key, even one passed on, brings back the flat focus ring.
    if (m_focusedByMouse) {
        m_focusedByMouse = false;
        update();
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter clicks on the press itself; a held key does not click again.
        if (!event->isAutoRepeat())
            click();
        break;
    case Qt::Key_Space:
        if (!event->isAutoRepeat()) {
            // Marks that the press began here, so only its own release clicks.
            m_spaceHeld = true;
            setDown(true);
            emit pressed();
        }
        break;
    case Qt::Key_Left:
    case Qt::Key_Up:
        // Left and Up move the focus backwards, like Shift+Tab; Right and Down move it forwards.
        focusNextPrevChild(false);
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        focusNextPrevChild(true);
        break;
    default:
        // Unhandled keys go on to the parent, for example a dialog.
        event->ignore();
        break;
    }
}

void Button2::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Space) {
        event->ignore();
        return;
    }
    // Auto-repeated releases are ignored, so a held Space clicks once, on its final release.
    if (event->isAutoRepeat() || !m_spaceHeld)
        return;
    m_spaceHeld = false;
    // A press the mouse already cancelled does not click.
    if (!isDown())
        return;
    setDown(false);
    click();
}

void Button2::mousePressEvent(QMouseEvent *event)
{
    // Keeps the hot state in step with where the press lands, before the base class handles the
    // press.
    setHot(rect().contains(event->position().toPoint()));
    QAbstractButton::mousePressEvent(event);
}

void Button2::mouseMoveEvent(QMouseEvent *event)
{
    // While the left button is held the button sees movements outside it too.
    setHot(rect().contains(event->position().toPoint()));
    // The base class lets the down state follow the pointer in and out while the button is held.
    QAbstractButton::mouseMoveEvent(event);
}

void Button2::enterEvent(QEnterEvent *event)
{
    // A disabled button neither becomes hot nor announces the pointer.
    if (isEnabled()) {
        setHot(true);
        emit pointerEntered();
    }
    QAbstractButton::enterEvent(event);
}

void Button2::leaveEvent(QEvent *event)
{
    // pointerLeft is sent only if the button was hot, so it never comes without the button having
    // been hot.
    if (m_hot)
        emit pointerLeft();
    setHot(false);
    QAbstractButton::leaveEvent(event);
}

void Button2::focusInEvent(QFocusEvent *event)
{
    // Only focus from a click hides the flat ring; Tab and other reasons show it.
    m_focusedByMouse = event->reason() == Qt::MouseFocusReason;
    QAbstractButton::focusInEvent(event);
}

void Button2::focusOutEvent(QFocusEvent *event)
{
    // A Space release that arrives after the focus comes back does not click for a press begun
    // before it left.
    m_spaceHeld = false;
    QAbstractButton::focusOutEvent(event);
}

void Button2::changeEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::EnabledChange:
        // Clears the held, hot and down state, so a re-enabled button is not drawn pressed or hot,
        // and a later Space release does not click.
        if (!isEnabled()) {
            m_spaceHeld = false;
            m_hot = false;
            setDown(false);
        }
        update();
        break;
    // The focus rim depends on isActiveWindow, and the colours and caption depend on the palette,
    // style and font, so each of these changes repaints.
    case QEvent::ActivationChange:
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
    case QEvent::FontChange:
        update();
        break;
    default:
        break;
    }
    QAbstractButton::changeEvent(event);
}

} // namespace lumora
