#pragma once

#include "widgets/focus_cue.h"

#include <QColor>
#include <QPixmap>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <cstdint>

class QLabel;

namespace lumora {

// The small borderless window that shows a slider's value beside its thumb while it is dragged.
class frmValueTip : public QWidget
{
    Q_OBJECT

public:
    explicit frmValueTip(QWidget *parent = nullptr);

    // Shows value and moves beside the thumb (in screen pixels): centred above it for a
    // horizontal slider, to its left for a vertical one. Shown on top without taking the focus.
    void placeBeside(const QRect &thumbOnScreen, bool horizontal, int value);

    QLabel *lblTip() const { return m_lblTip; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_lblTip;
};

// A picture slider: a thumb picture dragged along a rail between the whole numbers Min and Max.
//
// Refusals: Min, Max, Value, Orientation and RailStyle settings that break their rules are
// refused. Each of these setters returns whether it took the value, and lastError() then
// holds 0 for a taken value or kInvalidPropertyValue (380) for a refused one; a refused
// setting changes nothing. Setting them through QObject::setProperty refuses alike, silently.
//
// Layout: the thumb position along the rail is kept as a real number, so that steps of 8.5
// pixels come out exact; painting and the value tip round it to the nearest pixel, halves up.
// The control sizes itself from its pictures, as a slider with a rail picture has no other
// sensible size.
//
// Enabled is QWidget's enabled state: a disabled slider gets no mouse events at all.
//
// Keyboard: the arrows move the thumb by one (Up and Right towards Max), Page Up and Page Down by
// a quarter of the range, Home and End to Min and Max; each key is a settled value, as a drag is
// once let go. A screen reader knows it as a slider and reads its value.
class cpvSlider : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QColor BackColor READ backColor WRITE setBackColor)
    Q_PROPERTY(bool Enabled READ isEnabled WRITE setEnabled)
    Q_PROPERTY(int Orientation READ orientation WRITE setOrientation)
    Q_PROPERTY(int RailStyle READ railStyle WRITE setRailStyle)
    Q_PROPERTY(bool ShowValueTip READ showValueTip WRITE setShowValueTip)
    Q_PROPERTY(int Min READ min WRITE setMin)
    Q_PROPERTY(int Max READ max WRITE setMax)
    Q_PROPERTY(int Value READ value WRITE setValue)
    Q_PROPERTY(QPixmap SliderIcon READ sliderIcon WRITE setSliderIcon)
    Q_PROPERTY(QPixmap RailPicture READ railPicture WRITE setRailPicture)

public:
    // The error number of a refused setting: invalid property value.
    static constexpr int kInvalidPropertyValue = 380;

    static constexpr int kHorizontal = 0; // minimum at the left
    static constexpr int kVertical = 1;   // minimum at the bottom

    // Rail styles 0 to 4 draw an edge around a thin rail; this one draws RailPicture.
    static constexpr int kRailStylePicture = 99;

    explicit cpvSlider(QWidget *parent = nullptr);

    // The error number of the last Min, Max, Value, Orientation or RailStyle setting.
    int lastError() const { return m_lastError; }

    QColor backColor() const { return m_backColor; }
    void setBackColor(const QColor &colour);

    // kHorizontal or kVertical; anything else is refused.
    int orientation() const { return m_orientation; }
    bool setOrientation(int orientation);

    // 0 to 4 or kRailStylePicture; anything else is refused.
    int railStyle() const { return m_railStyle; }
    bool setRailStyle(int style);

    bool showValueTip() const { return m_showValueTip; }
    void setShowValueTip(bool show);

    // Taken only when n < Max; Value then becomes n.
    int min() const { return m_min; }
    bool setMin(int n);

    // Taken only when n > Min. Value keeps its number even when it is above n.
    int max() const { return m_max; }
    bool setMax(int n);

    // Taken only when Min <= n <= Max. Raises ValueChanged, then ArrivedLast and ArrivedFirst
    // as they apply, unless n is the value last announced.
    int value() const { return m_value; }
    bool setValue(int n);

    QPixmap sliderIcon() const { return m_sliderIcon; }
    void setSliderIcon(const QPixmap &icon);

    QPixmap railPicture() const { return m_railPicture; }
    void setRailPicture(const QPixmap &picture);

    // Where the thumb is: its left (horizontal) or top (vertical) edge, in exact pixels.
    double thumbPosition() const { return m_thumbAlong; }
    // The thumb as painted, in the control's pixels.
    QRect thumbRect() const;
    // How far the thumb can travel along the rail, in pixels.
    int travel() const;
    // The rectangle the edge styles draw around.
    QRect railRect() const { return m_railRect; }
    bool dragging() const { return m_dragging; }
    frmValueTip *valueTip() const { return m_valueTip; }

    QSize sizeHint() const override;

signals:
    void ValueChanged(int value);
    void ArrivedLast();
    void ArrivedFirst();
    // A left-button release inside the control.
    void Click();
    // The press and release of a drag, with the shift state.
    void MouseDown(Qt::KeyboardModifiers shift);
    void MouseUp(Qt::KeyboardModifiers shift);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool horizontal() const { return m_orientation == kHorizontal; }
    QSize thumbSize() const;
    // The size the pictures call for, given the current one.
    QSize layoutSize(QSize current) const;
    void layOut();
    double positionOf(std::int64_t value) const;
    void placeThumb(double along);
    // Moves the thumb so that its grab point is under the pointer, snapped to a whole value.
    void dragTo(QPointF pointer);
    void placeValueTip();
    void endDrag();
    bool refuse();
    bool accept();

    QColor m_backColor;
    int m_orientation = kVertical;
    int m_railStyle = 0;
    bool m_showValueTip = true;
    int m_min = 0;
    int m_max = 10;
    int m_value = 0;
    QPixmap m_sliderIcon;
    QPixmap m_railPicture;

    int m_lastError = 0;
    int m_lastNotified = 0;
    bool m_dragging = false;
    // Pointer position within the thumb when the drag began.
    QPointF m_grabOffset;
    double m_thumbAlong = 0.0;
    double m_thumbAcross = 0.0;
    QRect m_railRect;
    frmValueTip *m_valueTip;
    FocusCue *m_focusCue;
};

} // namespace lumora
