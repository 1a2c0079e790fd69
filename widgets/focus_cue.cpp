/*
 * Decides, for one control, whether its focus frame shows, and draws that frame. A FocusCue is a
 * child of its control and filters the control's events: the focus reason, key presses and mouse
 * presses set or clear a keyboard flag. Each time the flag is set, it repaints the control and
 * emits changed(). The control's own paint code asks shown() and draws with drawFocusFrame.
 */
#include "widgets/focus_cue.h"

#include <QFocusEvent>
#include <QPainter>
#include <QWidget>

namespace lumora {

FocusCue::FocusCue(QWidget *control)
    : QObject(control)
    , m_control(control)
{
    control->installEventFilter(this);
}

bool FocusCue::shown() const
{
    return m_keyboard && m_control->hasFocus();
}

void FocusCue::setKeyboard(bool keyboard)
{
    m_keyboard = keyboard;
    m_control->update();
    emit changed();
}

bool FocusCue::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_control)
        return false;
    switch (event->type()) {
    case QEvent::FocusIn:
        switch (static_cast<QFocusEvent *>(event)->reason()) {
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
        case Qt::ShortcutFocusReason:
        case Qt::OtherFocusReason:
            setKeyboard(true);
            break;
        case Qt::MouseFocusReason:
            setKeyboard(false);
            break;
        default:
            // The window coming back, or a menu closing, keeps what the pupil was doing.
            setKeyboard(m_keyboard);
            break;
        }
        break;
    case QEvent::FocusOut:
        // The flag stays as it was, but the repaint and signal still happen, since shown() turns
        // false once focus has left.
        setKeyboard(m_keyboard);
        break;
    case QEvent::KeyPress:
        if (!m_keyboard)
            setKeyboard(true);
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (m_keyboard)
            setKeyboard(false);
        break;
    default:
        break;
    }
    // Never consumes the event, so the control still gets its keys and clicks.
    return false;
}

void drawFocusFrame(QPainter &painter, const QRectF &area, double cornerRadius, const QColor &band)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(16, 24, 64), 1));
    // The half-pixel inset centres the 1-pixel dark edge on whole pixels inside area; the 2-pixel
    // band, inset 2, covers pixels 1 to 3.
    painter.drawRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    painter.setPen(QPen(band, 2));
    painter.drawRoundedRect(area.adjusted(2, 2, -2, -2), cornerRadius, cornerRadius);
    painter.restore();
}

} // namespace lumora
