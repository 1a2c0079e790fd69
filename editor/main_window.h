#pragma once

#include "editor/editor_controls.h"
#include "editor/sensor_controls.h"
#include "editor/step_strip.h"
#include "editor/user_dialogs.h"
#include "model/light_program.h"
#include "model/undo_history.h"
#include "report/report_texts.h"

#include <QMainWindow>

#include <array>
#include <memory>
#include <optional>

class QAction;
class QMenu;
class QScrollBar;
class QWheelEvent;

namespace lumora {

class JRTextUpDown;
class Panel;
class cpvSlider;

// The editor's one window. It shows the pupil's LightProgram and turns every gesture into the
// model's operations; refreshFromModel() then brings every control up to date, so the window
// never keeps a second copy of the program.
class frmMain : public QMainWindow
{
    Q_OBJECT

public:
    // The window's client area in pixels.
    static constexpr QSize kClientSize{614, 542};

    explicit frmMain(QWidget *parent = nullptr);
    ~frmMain() override;

    LightProgram &program() { return m_program; }
    const LightProgram &program() const { return m_program; }

    // Shows every field of the program on its control. Every gesture ends here, so this is
    // also where a program the gesture changed becomes one step of the undo history.
    void refreshFromModel();

    // 元に戻す and やり直し: puts the program of the step before or after back on screen. The
    // program counts as changed exactly when it differs from what was last opened or saved.
    void undo();
    void redo();
    const UndoHistory &history() const { return m_history; }
    // Whether the pupil is in the middle of a gesture: a tile carried, a mouse button held on a
    // control (a slider's thumb, a time arrow that repeats). The program must stay the one it
    // began on until it ends.
    bool gestureUnderway() const;

    // The file commands ask their questions through these; tests answer them.
    void setDialogs(std::unique_ptr<UserDialogs> dialogs) { m_dialogs = std::move(dialogs); }
    UserDialogs &dialogs() { return *m_dialogs; }

    // File Open: asks for a file and reads it. The program in the window is replaced only when
    // the whole file was read; otherwise it stays exactly as it was and the pupil is told why.
    bool openFile();
    bool openFile(const QString &chosenPath);
    // 上書き保存: writes the open file again at once; a new program is saved through Save As.
    bool saveFile();
    // Save As: asks for a name and saves there.
    bool saveFileAs();
    // Writes the program's 76-byte image to `path` in one atomic step: a failed save leaves a
    // file that was there before untouched, and says why.
    bool saveTo(const QString &chosenPath);
    // The file the program was last opened from or saved to; empty for a new program.
    const QString &currentFile() const { return m_currentFile; }
    // Brings back a program that was never saved: shown as it was, still unsaved, with the
    // file it came from, so that Save As proposes that name again.
    void restoreProgram(const LightProgram &program, const QString &fileName);

    // The port text of every device operation, and whether the light answered the last check.
    // A new port is looked up in the seats files: the device area names the light by its seat.
    const QString &portName() const { return m_portName; }
    void setPortName(const QString &portName);
    // The seat name of the port in use ("3班"); empty when it has none.
    const QString &seatName() const { return m_seatName; }
    bool devicePresent() const { return m_devicePresent; }
    void setDevicePresent(bool present) { m_devicePresent = present; }

    // The device look of the lower band: the transfer button; the warning to plug the light in;
    // or, while start-up waits for the light's answer, word that it is being looked for. The
    // Run commands are disabled but in the connected look.
    enum class DeviceLook { Connected, NoDevice, Checking };
    void showDeviceLook(DeviceLook look);
    void showDeviceConnected(bool connected)
    {
        showDeviceLook(connected ? DeviceLook::Connected : DeviceLook::NoDevice);
    }
    DeviceLook deviceLook() const { return m_deviceLook; }
    bool noDeviceShown() const { return m_noDeviceShown; }

    // The report button, 表示 > テキスト表示とレポート and Ctrl+P: builds the report texts and
    // shows the report window until closed.
    void showReport();
    const ReportTexts &reportTexts() const { return m_reportTexts; }

    // Empties the program and scrolls back to step 1; `changed` stays as it was.
    void initialiseProgram();

    // The gestures, as a real drop or press delivers them.
    void dropOnStep(int step, std::optional<TileRef> tile);
    void dropOnRepeatPanel(int step, std::optional<TileRef> tile);
    void dropOnConditionCell(int cell, std::optional<TileRef> tile);
    // Why a drop of `tile` there would be refused, in a pupil's words; empty where it is taken.
    // A drag asks while it passes over the place, and the drop asks again.
    QString stepDropRefusal(int step, const std::optional<TileRef> &tile) const;
    QString repeatPanelDropRefusal(int step, const std::optional<TileRef> &tile) const;
    QString conditionCellDropRefusal(int cell, const std::optional<TileRef> &tile) const;
    void pressOnStep(int step, Qt::MouseButton button, QPoint globalPosition);
    void pressOnRepeatPanel(int step, Qt::MouseButton button, QPoint globalPosition);
    void pressOnConditionCell(int cell, Qt::MouseButton button, QPoint globalPosition);
    void editRepeatCount(int step);
    void clearSelectedStep();
    void deleteSelectedRow();
    void insertSelectedRow();
    void clearFilterTarget();
    void setSoundSwitch(bool on);
    void setInfraredSwitch(bool on);
    void toggleSoundPanel();
    void toggleInfraredPanel();

    // Composing from the keyboard. Space or Enter on a tile picks it up, and on a step, a marker
    // panel or a condition cell puts it down: the same drop, with the same refusals and the same
    // undo step, as the mouse makes. Escape puts it back.
    void pickUpTile(const TileRef &tile);
    void putTileBack();
    const std::optional<TileRef> &carriedTile() const { return m_carried; }
    // The step the strip's keyboard focus was last on, where a picked-up tile is taken first.
    int stripCursor() const { return m_strip->cursor(); }
    // The controls, for the editing code's callers and for tests.
    StepStrip *stepStrip() const { return m_strip; }
    DropPicture *picAction(int step) const { return m_strip->picture(step); }
    Panel *pnlCycle(int step) const { return m_strip->marker(step); }
    JRTextUpDown *UpDown1(int step) const { return m_strip->time(step); }
    DropPicture *picActionA(int cell) const { return m_sensors->cell(cell); }
    DragTile *picLed(int tile) const { return m_picLed[tile]; }
    DragTile *picLedA(int tile) const { return m_sensors->lightTile(tile); }
    cpvSlider *lightSlider() const { return m_sensors->lightSlider(); }
    cpvSlider *soundSlider() const { return m_sensors->soundSlider(); }
    QScrollBar *HScroll1() const { return m_strip->scrollBar(); }
    QWidget *picContent() const { return m_strip->content(); }
    SensorControls *sensorControls() const { return m_sensors; }
    QWidget *picB() const { return m_sensors->panelB(); }
    QWidget *picC() const { return m_sensors->panelC(); }
    QWidget *PicBbg() const { return m_picBbg; }
    QWidget *PicCbg() const { return m_picCbg; }
    QWidget *PicSend() const { return m_picSend; }
    QWidget *PicReport() const { return m_picReport; }
    QWidget *PicBottomlogo() const { return m_picBottomLogo; }
    QWidget *separatorLine() const { return m_line2; }
    PictureButton *PicSendicon() const { return m_picSendIcon; }
    PictureButton *PicReporticon() const { return m_picReportIcon; }
    PictureButton *PicWarning() const { return m_picWarning; }
    QLabel *txtNodevice() const { return m_txtNoDevice; }
    QLabel *txtTrans() const { return m_txtTrans; }
    // Under the transfer button while a light with a seat name is connected: its seat and port.
    QLabel *txtSeat() const { return m_txtSeat; }
    SwitchButton *PicSound0() const { return m_sensors->soundOn(); }
    SwitchButton *PicSound1() const { return m_sensors->soundOff(); }
    SwitchButton *PicRay0() const { return m_sensors->infraredOn(); }
    SwitchButton *PicRay1() const { return m_sensors->infraredOff(); }
    // The indicator shows the selected dot when `on`.
    bool soundIndicatorOn() const { return m_sensors->soundIndicatorOn(); }
    bool infraredIndicatorOn() const { return m_sensors->infraredIndicatorOn(); }
    QMenu *stepMenu() const { return m_ledAction; }
    QMenu *filterMenu() const { return m_mnuFilter; }
    QAction *action(const QString &objectName) const;

    int selectedStep() const { return m_selectedStep; }
    bool filterIsCondition() const { return m_filterIsCondition; }
    int filterIndex() const { return m_filterIndex; }

signals:
    // The transfer button was clicked, or F8 chosen.
    void transferRequested();
    // The report button was clicked.
    void reportRequested();
    // The warning of the no-device look was clicked: the pupil wants to know why.
    void deviceHelpRequested();
    // The pupil closed the editor and nothing stopped it: the program ends with it.
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Asks whether to save a changed program; Cancel, a cancelled save dialog or a failed
    // save keep the window open.
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenus();
    void buildPalette(QWidget *client);
    void buildStrip(QWidget *client);
    void buildLowerBand(QWidget *client);
    // The sensor controls' gestures, turned into what they do to the program.
    void connectSensorControls();
    bool isConditionCell(const QWidget *widget) const;
    void layOutLowerBand();
    // Says in the status line why the place under a dragged tile refuses it, and clears that
    // once the tile is over a place that takes it.
    void showDropVerdict(const QString &refusal);
    // After a drop: says why it was refused, or shows the program it changed.
    void putDown(const std::string &refusal, const LightProgram &before);
    // Counts the program as changed when the gesture made it differ from `before`.
    void markChangedUnlessSame(const LightProgram &before);
    // The open file's name and whether it is unsaved, in the window's title.
    void showFileInTitle();
    // Wires the keyboard into the controls built above: the gestures of every picture, the
    // order Tab follows (the order a pupil reads the window in).
    void connectKeyboard();
    // What a key means on one of the composing pictures.
    enum class Place { PaletteTile, LightTile, Step, MarkerPanel, TimeBox, ConditionCell };
    void keyGestureOn(Place place, int index, KeyGesture gesture);
    QWidget *placeWidget(Place place, int index) const;
    void focusPlace(Place place, int index);
    void putTileDown(Place place, int index);
    void openMenuOf(Place place, int index);
    // Every control's name for a screen reader, saying what it now holds.
    void nameControls();
    // Makes the program as it now stands one step of the history, unless it is the same as
    // before, and brings the Edit menu's undo and redo items up to date.
    void recordGesture();
    void showFromHistory(const LightProgram &program);

    LightProgram m_program;
    QString m_currentFile;
    UndoHistory m_history;
    // The program as it was last opened or saved, which undo and redo compare with.
    LightProgram m_savedProgram;
    ReportTexts m_reportTexts;
    std::unique_ptr<UserDialogs> m_dialogs;
    QString m_portName;
    QString m_seatName;
    bool m_devicePresent = false;
    bool m_refreshing = false;
    bool m_noDeviceShown = false;
    DeviceLook m_deviceLook = DeviceLook::NoDevice;
    int m_selectedStep = 0;
    bool m_filterIsCondition = false;
    int m_filterIndex = 0;

    std::array<DragTile *, 10> m_picLed{};
    StepStrip *m_strip = nullptr;
    SensorControls *m_sensors = nullptr;

    QLabel *m_picBbg = nullptr;
    QLabel *m_picCbg = nullptr;
    QWidget *m_picSend = nullptr;
    QWidget *m_picReport = nullptr;
    QWidget *m_line2 = nullptr;
    QLabel *m_picBottomLogo = nullptr;
    PictureButton *m_picSendIcon = nullptr;
    PictureButton *m_picReportIcon = nullptr;
    PictureButton *m_picWarning = nullptr;
    QLabel *m_txtNoDevice = nullptr;
    QLabel *m_txtTrans = nullptr;
    QLabel *m_txtSeat = nullptr;

    QAction *m_undoAction = nullptr;
    QAction *m_redoAction = nullptr;
    QMenu *m_ledAction = nullptr;
    QMenu *m_mnuFilter = nullptr;

    std::optional<TileRef> m_carried;
    QAction *m_mnuEqb = nullptr;
    QAction *m_mnuEqC = nullptr;
};

} // namespace lumora
