#include "widgets/marker_panel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>

namespace lumora {

namespace {

// The picture area sits this far in from every edge, leaving the rim to the background.
constexpr int kImageInsetPx = 1;
// Corner radius of the empty frame; small enough that a 22 × 21 panel still reads as a box.
constexpr qreal kFrameCornerRadiusPx = 3.0;
constexpr Qt::GlobalColor kFrameBorderColour = Qt::white;

} // namespace

Panel::Panel(QWidget *parent)
    : QWidget(parent)
    , m_fillColor(systemWindowColour())
    , m_backColor(systemWindowColour())
    , m_focusCue(new FocusCue(this))
{
    // Everything the panel shows is painted here, edge to edge.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QColor Panel::systemWindowColour()
{
    // Qt's Base role is the background of document-like areas: the system window colour.
    return QApplication::palette().color(QPalette::Active, QPalette::Base);
}

void Panel::setPicture(const QPixmap &picture)
{
    m_picture = picture;
    update();
}

void Panel::setFillColor(const QColor &colour)
{
    m_fillColor = colour;
    update();
}

void Panel::setBackColor(const QColor &colour)
{
    m_backColor = colour;
    update();
}

void Panel::setImage(const QPixmap &image)
{
    m_image = image;
    update();
}

QRect Panel::imageArea() const
{
    return rect().adjusted(kImageInsetPx, kImageInsetPx, -kImageInsetPx, -kImageInsetPx);
}

void Panel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_backColor);
    if (!m_image.isNull())
        painter.drawPixmap(0, 0, m_image);

    if (showsPicture()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(imageArea(), m_picture);
    } else {
        // A 1-pixel pen centred half a pixel in keeps the border on the outermost pixels.
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(kFrameBorderColour, 1.0));
        painter.setBrush(m_fillColor);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5),
                                kFrameCornerRadiusPx,
                                kFrameCornerRadiusPx);
    }
    if (m_focusCue->shown())
        drawFocusFrame(painter, QRectF(rect()), kFrameCornerRadiusPx);
}

void Panel::keyPressEvent(QKeyEvent *event)
{
    bool taken = false;
    emit KeyDown(event->key(), event->modifiers(), &taken);
    if (taken)
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

QPoint Panel::toImageArea(const QMouseEvent *event) const
{
    return event->position().toPoint() - imageArea().topLeft();
}

void Panel::mousePressEvent(QMouseEvent *event)
{
    // Presses on the rim are taken but not reported: they are not on the picture area, and
    // passing them on would let the window under the panel act on them.
    event->accept();
    if (!imageArea().contains(event->position().toPoint()))
        return;
    m_pressedInside |= event->button();
    emit MouseDown(event->button(), event->modifiers(), toImageArea(event));
}

void Panel::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (!m_pressedInside.testFlag(event->button()))
        return;
    m_pressedInside &= ~Qt::MouseButtons(event->button());
    emit MouseUp(event->button(), event->modifiers(), toImageArea(event));
}

void Panel::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a left double-click is the double-click itself, not another
    // MouseDown; its release still comes as MouseUp. Other buttons just press again.
    if (event->button() != Qt::LeftButton) {
        mousePressEvent(event);
        return;
    }
    event->accept();
    if (!imageArea().contains(event->position().toPoint()))
        return;
    m_pressedInside |= event->button();
    emit DblClick();
}

} // namespace lumora
