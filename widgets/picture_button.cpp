#include "widgets/picture_button.h"

#include "widgets/accessible_control.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace lumora {

PictureButton::PictureButton(QWidget *parent)
    : QLabel(parent)
    , m_focusCue(new FocusCue(this))
{
    setCursor(Qt::PointingHandCursor);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleRole(this, QAccessible::Button);
}

void PictureButton::setRestingPosition(QPoint position)
{
    m_resting = position;
    move(m_pressed ? position + QPoint(1, 1) : position);
}

void PictureButton::mousePressEvent(QMouseEvent *event)
{
    m_pressed = true;
    move(m_resting + QPoint(1, 1));
    event->accept();
}

void PictureButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return;
    m_pressed = false;
    move(m_resting);
    // The picture moved back under the pointer, so the test is against where it rests.
    if (rect().contains(event->position().toPoint()) && event->button() == Qt::LeftButton)
        emit clicked();
}

void PictureButton::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        emit clicked();
        return;
    default:
        QLabel::keyPressEvent(event);
    }
}

void PictureButton::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    if (!m_focusCue->shown())
        return;
    // The style's own focus frame is too faint to see on the artwork.
    QPainter painter(this);
    drawFocusFrame(painter, QRectF(rect()), 4);
}

} // namespace lumora
