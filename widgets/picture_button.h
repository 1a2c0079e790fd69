#pragma once

#include "widgets/focus_cue.h"

#include <QLabel>
#include <QPoint>

namespace lumora {

// A picture used as a button (transfer, report, print): a hand pointer over it, and pressing moves
// the picture one pixel right and down until release, which gives the pressed look. A release
// over the button clicks it; so do Space and Enter, and a screen reader knows it as a button.
class PictureButton : public QLabel
{
    Q_OBJECT

public:
    explicit PictureButton(QWidget *parent = nullptr);

    // Where the picture sits when not pressed.
    void setRestingPosition(QPoint position);
    bool isPressed() const { return m_pressed; }

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    FocusCue *m_focusCue;
    QPoint m_resting;
    bool m_pressed = false;
};

} // namespace lumora
