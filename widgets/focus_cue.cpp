#include "widgets/focus_cue.h"

#include <QFocusEvent>
#include <QPainter>
#include <QWidget>

namespace lumora {

void FocusCue::focusIn(QWidget *control, const QFocusEvent *event)
{
    switch (event->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
    case Qt::OtherFocusReason:
        m_keyboard = true;
        break;
    case Qt::MouseFocusReason:
        m_keyboard = false;
        break;
    default:
        // The window coming back, or a menu closing, keeps what the pupil was doing.
        break;
    }
    control->update();
}

void FocusCue::keyUsed(QWidget *control)
{
    if (!m_keyboard) {
        m_keyboard = true;
        control->update();
    }
}

void FocusCue::mouseUsed(QWidget *control)
{
    if (m_keyboard) {
        m_keyboard = false;
        control->update();
    }
}

bool FocusCue::shown(const QWidget *control) const
{
    return m_keyboard && control->hasFocus();
}

void drawFocusFrame(QPainter &painter, const QRectF &area, double cornerRadius, const QColor &band)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(16, 24, 64), 1));
    painter.drawRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    painter.setPen(QPen(band, 2));
    painter.drawRoundedRect(area.adjusted(2, 2, -2, -2), cornerRadius, cornerRadius);
    painter.restore();
}

} // namespace lumora
