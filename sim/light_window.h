#pragma once

#include "model/light_program.h"

#include <QColor>
#include <QString>
#include <QWidget>

class QButtonGroup;
class QLabel;
class QListWidget;
class QPushButton;

namespace lumora::sim {

class VirtualLight;
struct ReceivedFrame;

// The colour a lit LED of the palette glows in; grey for Off and None.
QColor ledGlowColour(LedColour colour);

// The light as a pupil sees it on the desk: a round lens on its stand, glowing in the LED's
// colour, with its power lamp and its USB cable.
class LightPicture : public QWidget
{
    Q_OBJECT

public:
    explicit LightPicture(QWidget *parent = nullptr);

    // Off and None both leave the lens dark.
    void setColour(LedColour colour);
    LedColour colour() const { return m_colour; }
    bool lit() const { return m_colour != LedColour::None && m_colour != LedColour::Off; }
    void setPowered(bool powered);
    bool powered() const { return m_powered; }
    void setPluggedIn(bool pluggedIn);
    bool pluggedIn() const { return m_pluggedIn; }

    // Where the lens is drawn, for those who look at the pixels.
    QRectF lensRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintHalo(QPainter &painter, const QColor &glow) const;
    void paintStand(QPainter &painter) const;
    void paintCable(QPainter &painter) const;
    void paintLens(QPainter &painter) const;

    LedColour m_colour = LedColour::None;
    bool m_powered = true;
    bool m_pluggedIn = false;
};

// The virtual light's window: the LED running the program the editor sent, what it is doing
// and why it is dark, the switches of its surroundings, plug and power, and the frames it
// received. It shows the light's state as the light's signals report it.
class frmLight : public QWidget
{
    Q_OBJECT

public:
    // Entries the frame log keeps, newest first.
    static constexpr int kLogCapacity = 30;

    // The light must outlive the window.
    explicit frmLight(VirtualLight *light, QWidget *parent = nullptr);

    VirtualLight *light() const { return m_light; }

private:
    void showState();
    void showEnvironment();
    void showPlug(bool pluggedIn);
    void showPower(bool powered);
    void logFrame(const ReceivedFrame &frame);
    void plugClicked(bool plugIn);

    VirtualLight *m_light;
    LightPicture *m_picture;
    QLabel *m_lblStatus;
    QLabel *m_lblReason;
    QLabel *m_lblRepeat;
    QLabel *m_lblPort;
    QButtonGroup *m_brightness;
    QPushButton *m_btnClap;
    QButtonGroup *m_person;
    QButtonGroup *m_usb;
    QButtonGroup *m_power;
    QListWidget *m_lstLog;
    QString m_plugError;
};

} // namespace lumora::sim
