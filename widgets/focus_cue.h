#pragma once

#include <QColor>
#include <QObject>
#include <QRectF>

class QPainter;
class QWidget;

namespace lumora {

// Whether a control shows its focus frame. A pupil working with the keyboard must see where it
// is on the artwork; one working with the mouse would only see a frame appear on whatever was
// clicked. So, as desktop systems do, the frame shows once the keyboard moved the focus or was
// used on the control, and a click hides it again.
//
// It watches the control's focus, keys and clicks itself, and repaints the control whenever the
// frame comes or goes; the control asks shown() when it paints.
class FocusCue : public QObject
{
    Q_OBJECT

public:
    explicit FocusCue(QWidget *control);

    bool shown() const;

signals:
    // The frame came or went, or may have.
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setKeyboard(bool keyboard);

    QWidget *m_control;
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
