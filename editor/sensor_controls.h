#pragma once

#include "editor/editor_controls.h"
#include "model/light_program.h"

#include <QObject>

#include <array>
#include <functional>
#include <optional>

class QLabel;

namespace lumora {

class cpvSlider;

// The three sensor controls: A (the light tiles, the two conditions' cells and the light
// sensitivity), and the panels B (the sound switch and sensitivity) and C (the infrared switch).
//
// They show the program's sensor settings and report what the pupil does, by mouse or by
// keyboard, as the same gestures; the window decides what a gesture does to the program. Moving
// between the light tiles and between the cells with the arrows is their own business.
class SensorControls : public QObject
{
    Q_OBJECT

public:
    // Builds control A on `client` at its place in the window, and the panels B and C as
    // children of `client`; the window shows and places the panels.
    explicit SensorControls(QWidget *client);

    // Whether a drop of `tile` on `cell` is refused, and why, in a pupil's words.
    using CellRule = std::function<QString(int cell, const std::optional<TileRef> &tile)>;
    void setCellDropRule(CellRule rule) { m_cellRule = std::move(rule); }

    // Shows the settings on every control, with each control's spoken name.
    void showSensors(const SensorSettings &sensors);
    // Only the spoken names, after a gesture the controls already show (a slider moved).
    void nameSensors(const SensorSettings &sensors);

    DragTile *lightTile(int tile) const { return m_lightTiles[tile]; }
    DropPicture *cell(int cell) const { return m_cells[cell]; }
    cpvSlider *lightSlider() const { return m_lightSlider; }
    cpvSlider *soundSlider() const { return m_soundSlider; }
    QWidget *panelB() const { return m_panelB; }
    QWidget *panelC() const { return m_panelC; }
    SwitchButton *soundOn() const { return m_soundOn; }
    SwitchButton *soundOff() const { return m_soundOff; }
    SwitchButton *infraredOn() const { return m_infraredOn; }
    SwitchButton *infraredOff() const { return m_infraredOff; }
    // The indicators beside the switches show the selected dot at "on".
    bool soundIndicatorOn() const { return m_soundIndicatorOn; }
    bool infraredIndicatorOn() const { return m_infraredIndicatorOn; }

    // The order Tab takes them: A's tiles, cells and slider, then B's switch and slider, then
    // C's switch. Hidden panels are passed over by Qt.
    QList<QWidget *> tabOrder() const;
    // Whether a slider's thumb is held: its change is not yet one step.
    bool sliderDragging() const;

signals:
    void cellDropped(int cell, std::optional<lumora::TileRef> tile);
    void dragJudged(const QString &refusal);
    void cellPressed(int cell, Qt::MouseButton button, QPoint globalPosition);
    // A gesture key on a light tile or a cell: Activate, Cancel, Clear or Menu.
    void tileKeyGesture(int tile, lumora::KeyGesture gesture);
    void cellKeyGesture(int cell, lumora::KeyGesture gesture);
    // A sensitivity the pupil changed; `settled` unless the thumb is still held.
    void lightSensitivityChanged(int value, bool settled);
    void soundSensitivityChanged(int value, bool settled);
    // A held thumb let go: the dragged value is now one step.
    void sliderLetGo();
    // A click on a switch's half, and Space on the switch, which turns it over.
    void soundSwitchChosen(bool on);
    void soundSwitchTurned();
    void infraredSwitchChosen(bool on);
    void infraredSwitchTurned();

private:
    void buildControlA(QWidget *client);
    void buildPanelB(QWidget *client);
    void buildPanelC(QWidget *client);
    cpvSlider *slider(QWidget *parent, const char *name, bool vertical, int minimum, int maximum);

    CellRule m_cellRule;
    std::array<DragTile *, 4> m_lightTiles{};
    std::array<DropPicture *, kLightSlotCount> m_cells{};
    cpvSlider *m_lightSlider = nullptr;
    cpvSlider *m_soundSlider = nullptr;
    QWidget *m_panelB = nullptr;
    QWidget *m_panelC = nullptr;
    SwitchButton *m_soundOn = nullptr;
    SwitchButton *m_soundOff = nullptr;
    SwitchButton *m_infraredOn = nullptr;
    SwitchButton *m_infraredOff = nullptr;
    std::array<QLabel *, 2> m_soundIndicator{};
    std::array<QLabel *, 2> m_infraredIndicator{};
    bool m_soundIndicatorOn = false;
    bool m_infraredIndicatorOn = false;
};

// The words on the light tiles a, b, c, d.
QString lightTileWord(int tile);

} // namespace lumora
