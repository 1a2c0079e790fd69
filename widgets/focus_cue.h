#pragma once

#include <QColor>
#include <QRectF>

class QFocusEvent;
class QPainter;
class QWidget;

namespace lumora {

// Whether a control shows its focus frame. A pupil working with the keyboard must see where it
// is on the artwork; one working with the mouse would only see a frame appear on whatever was
// clicked. So, as desktop systems do, the frame shows once the keyboard moved the focus or was
// used on the control, and a click hides it again.
class FocusCue
{
public:
    // Call from the control's focusInEvent; repaints the control.
    void focusIn(QWidget *control, const QFocusEvent *event);
    // Call from the control's keyPressEvent and mousePressEvent.
    void keyUsed(QWidget *control);
    void mouseUsed(QWidget *control);

    bool shown(const QWidget *control) const;

private:
    bool m_keyboard = false;
};

// The focus frame: a yellow band with a dark edge, seen on the white, the colours and the blues
// of the artwork alike, drawn just inside `area`. A control that is itself yellow asks for
// another band colour.
void drawFocusFrame(QPainter &painter,
                    const QRectF &area,
                    double cornerRadius = 3.0,
                    const QColor &band = QColor(255, 214, 0));

} // namespace lumora
