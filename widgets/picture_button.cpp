#include "widgets/picture_button.h"

#include <QMouseEvent>

namespace lumora {

PictureButton::PictureButton(QWidget *parent)
    : QLabel(parent)
{
    setCursor(Qt::PointingHandCursor);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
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

} // namespace lumora
