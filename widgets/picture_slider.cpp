#include "widgets/picture_slider.h"

#include "widgets/accessible_control.h"
#include "widgets/fonts.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace lumora {

namespace {

// --- value tip -------------------------------------------------------------------------------

constexpr double kTipFontPointSize = 8.25;
constexpr QPoint kTipLabelOffsetPx{2, 1};
// The window is this much larger than its label: the label's offset plus the frame.
constexpr int kTipExtraWidthPx = 4;
constexpr int kTipExtraHeightPx = 3;
// Horizontal sliders: the tip's top sits the label's height plus this above the thumb's top.
constexpr int kTipAboveThumbPx = 5;
// Vertical sliders: the tip's left sits the label's width plus this left of the thumb's left.
constexpr int kTipLeftOfThumbPx = 6;
// Centring on the thumb counts the tip this much larger than its label, in either direction.
constexpr int kTipCentringExtraPx = 4;

// --- slider layout ---------------------------------------------------------------------------

// The rail picture is drawn this far in from the start of the control, and the control is
// twice this longer than the picture.
constexpr int kRailPictureEndMarginPx = 2;
// The edge styles draw a rail this thick, centred on the path of the thumb's centre.
constexpr double kRailThicknessPx = 4.0;

// Positions are kept exact; pixels take the nearest whole number, halves going up.
int toPixel(double position)
{
    return int(std::floor(position + 0.5));
}

// The nearest whole number, halves going to the even neighbour (so 0.5 -> 0, 1.5 -> 2,
// -0.5 -> 0).
double roundHalfToEven(double x)
{
    const double below = std::floor(x);
    const double fraction = x - below;
    if (fraction < 0.5)
        return below;
    if (fraction > 0.5)
        return below + 1.0;
    return std::fmod(below, 2.0) == 0.0 ? below : below + 1.0;
}

// --- rail edges ------------------------------------------------------------------------------

// One 1-pixel border: the colour of its top and left lines, and of its bottom and right lines.
struct EdgeBorder
{
    QPalette::ColorRole topLeft;
    QPalette::ColorRole bottomRight;
};

constexpr EdgeBorder kRaisedOuter{QPalette::Midlight, QPalette::Shadow};
constexpr EdgeBorder kRaisedInner{QPalette::Light, QPalette::Dark};
constexpr EdgeBorder kSunkenOuter{QPalette::Dark, QPalette::Light};
constexpr EdgeBorder kSunkenInner{QPalette::Shadow, QPalette::Midlight};

// The edge drawn around the rail for each rail style 0 to 4: an outer border on the rail
// rectangle, an inner one a pixel inside it.
struct RailEdge
{
    std::optional<EdgeBorder> outer;
    std::optional<EdgeBorder> inner;
};

constexpr std::array<RailEdge, 5> kRailEdges{{
    {kSunkenOuter, kSunkenInner}, // 0: sunken
    {kRaisedOuter, kRaisedInner}, // 1: raised
    {kSunkenOuter, std::nullopt}, // 2: outer sunken border only
    {std::nullopt, kRaisedInner}, // 3: inner raised border only
    {std::nullopt, std::nullopt}, // 4: no border
}};

void drawBorder(QPainter &painter, const QRect &area, const QPalette &palette, EdgeBorder border)
{
    if (area.width() < 1 || area.height() < 1)
        return;
    // The bottom-right lines own the corners they share with the top-left ones.
    painter.setPen(palette.color(border.topLeft));
    painter.drawLine(area.left(), area.top(), area.right() - 1, area.top());
    painter.drawLine(area.left(), area.top(), area.left(), area.bottom() - 1);
    painter.setPen(palette.color(border.bottomRight));
    painter.drawLine(area.left(), area.bottom(), area.right(), area.bottom());
    painter.drawLine(area.right(), area.top(), area.right(), area.bottom());
}

void drawRailEdge(QPainter &painter, const QRect &rail, const QPalette &palette, int style)
{
    const RailEdge &edge = kRailEdges.at(std::size_t(style));
    if (edge.outer)
        drawBorder(painter, rail, palette, *edge.outer);
    if (edge.inner)
        drawBorder(painter, rail.adjusted(1, 1, -1, -1), palette, *edge.inner);
}

bool isRailStyle(int style)
{
    return style == cpvSlider::kRailStylePicture || (style >= 0 && style < int(kRailEdges.size()));
}

QSize pictureSize(const QPixmap &picture)
{
    return picture.deviceIndependentSize().toSize();
}

} // namespace

// --- frmValueTip -----------------------------------------------------------------------------

frmValueTip::frmValueTip(QWidget *parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
    , m_lblTip(new QLabel(this))
{
    // The tip must never take the focus from the window the pupil is working in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);

    m_lblTip->setObjectName(QStringLiteral("lblTip"));
    m_lblTip->setFont(windowsFont(QStringLiteral("Tahoma"), kTipFontPointSize));
    m_lblTip->setAutoFillBackground(false);
    QPalette labelPalette = m_lblTip->palette();
    labelPalette.setColor(QPalette::WindowText, palette().color(QPalette::ToolTipText));
    m_lblTip->setPalette(labelPalette);
    m_lblTip->move(kTipLabelOffsetPx);
}

void frmValueTip::placeBeside(const QRect &thumbOnScreen, bool horizontal, int value)
{
    m_lblTip->setText(QString::number(value));
    m_lblTip->adjustSize();
    const QSize label = m_lblTip->size();
    resize(label.width() + kTipExtraWidthPx, label.height() + kTipExtraHeightPx);

    QPoint at;
    if (horizontal) {
        at.setX(thumbOnScreen.left()
                + toPixel((thumbOnScreen.width() - label.width() - kTipCentringExtraPx) / 2.0));
        at.setY(thumbOnScreen.top() - label.height() - kTipAboveThumbPx);
    } else {
        at.setX(thumbOnScreen.left() - label.width() - kTipLeftOfThumbPx);
        at.setY(thumbOnScreen.top()
                + toPixel((thumbOnScreen.height() - label.height() - kTipCentringExtraPx) / 2.0));
    }
    move(at);
    // A tool tip window stays above the others by its kind; no raise needed.
    if (!isVisible())
        show();
}

void frmValueTip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::ToolTipBase));
    const QRect frame = rect();
    painter.setPen(palette().color(QPalette::Midlight));
    painter.drawLine(frame.topLeft(), frame.topRight());
    painter.drawLine(frame.topLeft(), frame.bottomLeft());
    painter.setPen(palette().color(QPalette::Shadow));
    painter.drawLine(frame.bottomLeft(), frame.bottomRight());
    painter.drawLine(frame.topRight(), frame.bottomRight());
}

// --- cpvSlider -------------------------------------------------------------------------------

cpvSlider::cpvSlider(QWidget *parent)
    : QWidget(parent)
    , m_backColor(QApplication::palette().color(QPalette::Active, QPalette::Button))
    , m_valueTip(new frmValueTip(this))
    , m_focusCue(new FocusCue(this))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleRole(this, QAccessible::Slider);
    layOut();
}

bool cpvSlider::refuse()
{
    m_lastError = kInvalidPropertyValue;
    return false;
}

bool cpvSlider::accept()
{
    m_lastError = 0;
    return true;
}

void cpvSlider::setBackColor(const QColor &colour)
{
    m_backColor = colour;
    layOut();
}

bool cpvSlider::setOrientation(int orientation)
{
    if (orientation != kHorizontal && orientation != kVertical)
        return refuse();
    m_orientation = orientation;
    layOut();
    return accept();
}

bool cpvSlider::setRailStyle(int style)
{
    if (!isRailStyle(style))
        return refuse();
    m_railStyle = style;
    layOut();
    return accept();
}

void cpvSlider::setShowValueTip(bool show)
{
    m_showValueTip = show;
    if (!show)
        m_valueTip->hide();
}

bool cpvSlider::setMin(int n)
{
    if (n >= m_max)
        return refuse();
    m_min = n;
    // The range changed under the thumb, even when Value stays where it is.
    placeThumb(positionOf(m_value));
    return setValue(n);
}

bool cpvSlider::setMax(int n)
{
    if (n <= m_min)
        return refuse();
    m_max = n;
    placeThumb(positionOf(m_value));
    return accept();
}

bool cpvSlider::setValue(int n)
{
    if (n < m_min || n > m_max)
        return refuse();
    accept();
    if (n == m_value)
        return true;
    m_value = n;
    // While dragging, the drag has already put the thumb where it belongs.
    if (!m_dragging)
        placeThumb(positionOf(n));
    update();
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent changed(this, n);
        QAccessible::updateAccessibility(&changed);
    }
    emit ValueChanged(n);
    if (n == m_max)
        emit ArrivedLast();
    if (n == m_min)
        emit ArrivedFirst();
    return true;
}

void cpvSlider::setSliderIcon(const QPixmap &icon)
{
    m_sliderIcon = icon;
    layOut();
}

void cpvSlider::setRailPicture(const QPixmap &picture)
{
    m_railPicture = picture;
    layOut();
}

QSize cpvSlider::thumbSize() const
{
    // Without a picture the thumb has no size: the host always gives one, and a made-up size
    // would stick to the control's length before the real picture arrives.
    return pictureSize(m_sliderIcon);
}

QSize cpvSlider::layoutSize(QSize current) const
{
    const QSize thumb = thumbSize();
    if (m_railStyle == kRailStylePicture && !m_railPicture.isNull()) {
        const QSize rail = pictureSize(m_railPicture);
        if (horizontal())
            return {rail.width() + 2 * kRailPictureEndMarginPx,
                    std::max(rail.height(), thumb.height())};
        return {std::max(rail.width(), thumb.width()), rail.height() + 2 * kRailPictureEndMarginPx};
    }
    if (horizontal())
        return {current.width() > 0 ? current.width() : thumb.width(), thumb.height()};
    return {thumb.width(), current.height() > 0 ? current.height() : thumb.height()};
}

QSize cpvSlider::sizeHint() const
{
    return layoutSize(size());
}

int cpvSlider::travel() const
{
    const QSize thumb = thumbSize();
    return horizontal() ? width() - thumb.width() : height() - thumb.height();
}

QRect cpvSlider::thumbRect() const
{
    const int along = toPixel(m_thumbAlong);
    const int across = toPixel(m_thumbAcross);
    return horizontal() ? QRect(QPoint(along, across), thumbSize())
                        : QRect(QPoint(across, along), thumbSize());
}

void cpvSlider::layOut()
{
    const QSize target = layoutSize(size());
    if (target != size())
        resize(target); // comes back here through resizeEvent; the work below is the same

    const QSize thumb = thumbSize();
    m_thumbAcross = 0.0;
    if (m_railStyle == kRailStylePicture && !m_railPicture.isNull()) {
        const QSize rail = pictureSize(m_railPicture);
        const int railAcross = horizontal() ? rail.height() : rail.width();
        const int thumbAcross = horizontal() ? thumb.height() : thumb.width();
        if (railAcross > thumbAcross)
            m_thumbAcross = (railAcross - thumbAcross) / 2.0;
    }

    if (horizontal()) {
        const double top = (thumb.height() - kRailThicknessPx) / 2.0;
        const double left = thumb.width() / 2.0 - kRailThicknessPx / 2.0;
        const double right = left + width() - thumb.width() + kRailThicknessPx;
        m_railRect = QRect(QPoint(toPixel(left), toPixel(top)),
                           QPoint(toPixel(right) - 1, toPixel(top + kRailThicknessPx) - 1));
    } else {
        const double left = (thumb.width() - kRailThicknessPx) / 2.0;
        const double top = thumb.height() / 2.0 - kRailThicknessPx / 2.0;
        const double bottom = top + height() - thumb.height() + kRailThicknessPx;
        m_railRect = QRect(QPoint(toPixel(left), toPixel(top)),
                           QPoint(toPixel(left + kRailThicknessPx) - 1, toPixel(bottom) - 1));
    }

    m_thumbAlong = positionOf(m_value);
    update();
}

double cpvSlider::positionOf(std::int64_t value) const
{
    const int length = travel();
    const std::int64_t range = std::int64_t(m_max) - m_min;
    if (length <= 0 || range <= 0)
        return 0.0;
    // Multiplying before dividing keeps steps such as 51 / 6 = 8.5 exact. A Value left above a
    // lowered Max stays at the end of the rail.
    const double fromMin = std::clamp(double(value - m_min) * length / double(range),
                                      0.0,
                                      double(length));
    return horizontal() ? fromMin : length - fromMin;
}

void cpvSlider::placeThumb(double along)
{
    if (along == m_thumbAlong)
        return;
    m_thumbAlong = along;
    update();
}

void cpvSlider::resizeEvent(QResizeEvent *)
{
    layOut();
}

void cpvSlider::hideEvent(QHideEvent *)
{
    // A tip left floating beside a hidden slider would point at nothing.
    endDrag();
}

void cpvSlider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_backColor);

    if (m_railStyle == kRailStylePicture) {
        if (!m_railPicture.isNull()) {
            const QSize rail = pictureSize(m_railPicture);
            const QPoint at = horizontal() ? QPoint(kRailPictureEndMarginPx,
                                                    toPixel((height() - rail.height()) / 2.0))
                                           : QPoint(toPixel((width() - rail.width()) / 2.0),
                                                    kRailPictureEndMarginPx);
            painter.drawPixmap(at, m_railPicture);
        }
    } else {
        drawRailEdge(painter, m_railRect, palette(), m_railStyle);
    }

    if (!m_sliderIcon.isNull())
        painter.drawPixmap(thumbRect().topLeft(), m_sliderIcon);
    if (m_focusCue->shown())
        drawFocusFrame(painter, QRectF(rect()));
}

void cpvSlider::keyPressEvent(QKeyEvent *event)
{
    const int page = std::max(1, (m_max - m_min + 3) / 4);
    int target = m_value;
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Right:
        target = m_value + 1;
        break;
    case Qt::Key_Down:
    case Qt::Key_Left:
        target = m_value - 1;
        break;
    case Qt::Key_PageUp:
        target = m_value + page;
        break;
    case Qt::Key_PageDown:
        target = m_value - page;
        break;
    case Qt::Key_Home:
        target = m_min;
        break;
    case Qt::Key_End:
        target = m_max;
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    if (m_dragging)
        return; // the mouse has the thumb
    setValue(std::clamp(target, m_min, m_max));
}

void cpvSlider::mousePressEvent(QMouseEvent *event)
{
    // Taken, so that a press on the slider never reaches the panel behind it.
    event->accept();
    if (event->button() != Qt::LeftButton || m_dragging)
        return;
    const bool wasVisible = isVisible();
    emit MouseDown(event->modifiers());
    if (!isEnabled() || (wasVisible && !isVisible()))
        return; // whoever heard the press put the slider away

    m_dragging = true;
    const QPointF pointer = event->position();
    if (thumbRect().contains(pointer.toPoint())) {
        const QPointF thumbTopLeft = horizontal() ? QPointF(m_thumbAlong, m_thumbAcross)
                                                  : QPointF(m_thumbAcross, m_thumbAlong);
        m_grabOffset = pointer - thumbTopLeft;
    } else {
        const QSize thumb = thumbSize();
        m_grabOffset = QPointF(thumb.width() / 2.0, thumb.height() / 2.0);
        dragTo(pointer);
    }
    if (m_showValueTip && m_dragging)
        placeValueTip();
}

void cpvSlider::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    if (!m_dragging)
        return;
    dragTo(event->position());
    if (m_showValueTip && m_dragging)
        placeValueTip();
}

void cpvSlider::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    const bool wasDragging = m_dragging;
    // The drag is over before anyone hears of the release, so that a handler setting Value
    // sees the thumb follow.
    endDrag();
    if (wasDragging)
        emit MouseUp(event->modifiers());
    if (rect().contains(event->position().toPoint()))
        emit Click();
}

void cpvSlider::dragTo(QPointF pointer)
{
    const int length = travel();
    const double wanted = horizontal() ? pointer.x() - m_grabOffset.x()
                                       : pointer.y() - m_grabOffset.y();
    const double along = std::clamp(wanted, 0.0, double(std::max(length, 0)));

    // With no room to travel the position says nothing; the value then becomes 0.
    std::int64_t newValue = 0;
    if (length > 0) {
        const double fromMin = horizontal() ? along : length - along;
        const double range = double(std::int64_t(m_max) - m_min);
        const double exact = m_min + fromMin * range / length;
        if (std::isfinite(exact))
            newValue = std::clamp(std::int64_t(roundHalfToEven(exact)),
                                  std::int64_t(m_min),
                                  std::int64_t(m_max));
    }

    // The thumb moves in whole steps: it snaps to where the value it stands for belongs.
    placeThumb(positionOf(newValue));
    setValue(int(newValue));
}

void cpvSlider::placeValueTip()
{
    const QRect thumb = thumbRect();
    m_valueTip->placeBeside(QRect(mapToGlobal(thumb.topLeft()), thumb.size()),
                            horizontal(),
                            m_value);
}

void cpvSlider::endDrag()
{
    m_dragging = false;
    m_valueTip->hide();
}

} // namespace lumora
