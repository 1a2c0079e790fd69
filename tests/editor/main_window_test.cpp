// The editor window: what each gesture does to the program and to the look of the window, when
// the program counts as changed, the lower band's layout, the step strip's scrolling and the
// refresh of every control from the program.

#include "editor/editor_controls.h"
#include "editor/main_window.h"
#include "editor/repeat_count_dialog.h"
#include "editor/report_opener.h"
#include "model/light_program.h"
#include "model/program_file.h"
#include "model/transfer_frame.h"
#include "report/report_opening.h"
#include "report/report_window.h"
#include "scripted_dialogs.h"
#include "widgets/artwork.h"
#include "widgets/marker_panel.h"
#include "widgets/picture_slider.h"
#include "widgets/styled_button.h"
#include "widgets/text_up_down.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

using namespace lumora;

namespace {

// Size at which step pictures, condition cell pictures and the expected pictures for them are
// loaded through picture(), so that samePicture() compares images of equal size.
constexpr QSize kPictureSize(46, 46);
// Marker panels show their picture at this smaller size; markerPicture() loads the start and end
// markers at it so they can match a panel's picture pixel for pixel.
constexpr QSize kMarkerPictureSize(20, 19);
// The strip's last scroll position, which scrollBar() checks as the scroll bar's maximum. It
// equals 1344 − 458, the width of picContent less the width of picHolder as layout_data() lists
// them. rightClickStep() and rightClickPanel() scroll here for steps 9 to 24.
constexpr int kLastScrollPosition = 886;

// Steps as the pupil counts them, 1 to 24.
constexpr int stepIndex(int number)
{
    // Step 1 is index 0 and step 24 is index 23. Every data row names steps by number and passes
    // them through here before indexing steps[] or a control array.
    return number - 1;
}

// ---------------------------------------------------------------------------------------------
// Tiles

using Tile = std::optional<TileRef>; // nothing: a drag of something that is not our tile

// A palette tile whose index is the colour's own enum value, so colourTile(LedColour::Red) is a
// drag of the red palette tile.
Tile colourTile(LedColour colour)
{
    // The colour's enum value doubles as the tile's position in the palette family.
    // PressOnPaletteTile relies on the same numbering when it picks
    // window.picLed(static_cast<int>(LedColour::Yellow)).
    return TileRef{TileRef::Family::Palette, static_cast<int>(colour)};
}

// The repeat tiles live in the palette family next to the colours, at kRepeatStartTile and
// kRepeatEndTile. picLed(kRepeatEndTile) in performGesture() reaches the end tile by the same
// index.
const Tile kStartTile = TileRef{TileRef::Family::Palette, kRepeatStartTile};
const Tile kEndTile = TileRef{TileRef::Family::Palette, kRepeatEndTile};
// No TileRef at all: dragData() turns this into a text-only drag that no place of the window
// should recognise.
const Tile kForeign = std::nullopt;

Tile lightTile(LightTile tile)
{
    // Light tiles are counted from LightTile::A, so A becomes index 0 and each later enum value
    // the next index. LightTile::None is never passed here.
    return TileRef{TileRef::Family::Light, static_cast<int>(tile) - static_cast<int>(LightTile::A)};
}

QMimeData *dragData(const Tile &tile)
{
    // A real tile gets the window's own mime encoding through tileMimeData(). The caller owns the
    // returned object in both branches.
    if (tile)
        return tileMimeData(*tile);
    // A foreign drag carries plain text only, with no tile payload, so every drop place should
    // answer it with its own refusal.
    auto *text = new QMimeData;
    text->setText(QStringLiteral("ふつうの文字"));
    return text;
}

// What a place answered a drag: whether it took the drag as it entered and moved (the cursor
// the pupil saw), whether it took the drop, and what the window's status line said meanwhile.
struct DragAnswer
{
    // Whether the place accepted the QDragEnterEvent. dragsShowWhereTheyWillBeRefused() expects
    // this to agree with moveTaken in every row.
    bool enterTaken = false;
    // The answer to the move is what decides, in dragAndDrop(), whether a drop is sent at all, as
    // it would be for a real drag.
    bool moveTaken = false;
    // Stays false when no drop was sent, i.e. when the move was refused and dropAnyway was not
    // set.
    bool dropTaken = false;
    // Read after the move and before the drop, so it is the text the pupil sees while holding the
    // tile over the place.
    QString status;
};

QString statusLine(const QWidget *control)
{
    // Precondition: the control sits inside a QMainWindow, as every control of frmMain does. The
    // status bar's current message is empty when nothing is shown, which is how a taken drag is
    // recognised.
    return qobject_cast<QMainWindow *>(control->window())->statusBar()->currentMessage();
}

// A drag that enters `target`, moves over it and is let go there, as the system delivers it: a
// place that refused the move gets no drop, unless `dropAnyway` sends one all the same.
DragAnswer dragAndDrop(QWidget *target, const Tile &tile, bool dropAnyway = false)
{
    // The three events only borrow the mime data. The unique_ptr keeps it alive for all of them
    // and frees it when the function returns.
    const std::unique_ptr<QMimeData> data(dragData(tile));
    // One point, the centre of the target in its own coordinates, is used for enter, move and drop
    // alike.
    const QPoint centre = target->rect().center();
    DragAnswer answer;
    // sendEvent() delivers synchronously, so isAccepted() can be read straight after each call.
    // Neither a window nor a visible target is needed for this.
    QDragEnterEvent enter(centre, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    answer.enterTaken = enter.isAccepted();
    QDragMoveEvent move(centre, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    answer.moveTaken = move.isAccepted();
    // Sampled between move and drop on purpose: a refused move should leave a reason here, and a
    // taken one should have cleared any earlier reason.
    answer.status = statusLine(target);
    // The system sends no drop after a refused move. dropAnyway lets a test send one all the same,
    // to prove the drop handler refuses on its own rather than relying on the move.
    if (answer.moveTaken || dropAnyway) {
        QDropEvent drop(QPointF(centre), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        answer.dropTaken = drop.isAccepted();
    }
    return answer;
}

// For gestures whose effect is read from the program afterwards; the answers to the drag are not
// needed.
void dropOn(QWidget *target, const Tile &tile)
{
    (void) dragAndDrop(target, tile);
}

// ---------------------------------------------------------------------------------------------
// Mouse

void pressAndRelease(QWidget *target, Qt::MouseButton button, QPoint at = {})
{
    // A null QPoint makes QTest aim at the widget's centre, so callers that pass no point press in
    // the middle of the target.
    QTest::mousePress(target, button, {}, at);
    QTest::mouseRelease(target, button, {}, at);
}

// What a double click is made of: press, release, the double click, release.
void doubleClick(QWidget *target, QPoint at = {})
{
    // The release before and after the double-click event gives the widget the whole sequence a
    // real double click produces, so code that handles only one of those events is reached as
    // well.
    QTest::mousePress(target, Qt::LeftButton, {}, at);
    QTest::mouseRelease(target, Qt::LeftButton, {}, at);
    QTest::mouseDClick(target, Qt::LeftButton, {}, at);
    QTest::mouseRelease(target, Qt::LeftButton, {}, at);
}

QPoint spinUpArrow()
{
    // A point in the arrow control's own coordinates where a press counts as the up arrow.
    // spinDownArrow() gives the lower one, and heldTimeArrowIsOneStep() holds this same point.
    return {7, 3};
}

QPoint spinDownArrow()
{
    return {7, 13};
}

void clickSpinArrow(TextUpDown *selector, QPoint arrow)
{
    // The press goes to udVertical(), the arrow part of the selector, not to the text box.
    pressAndRelease(selector->udVertical(), Qt::LeftButton, arrow);
}

// ---------------------------------------------------------------------------------------------
// Programs

// Builds a program step by step, with step numbers as the pupil counts them.
class ProgramBuilder
{
public:
    // Sets colour and time together, as a colour drop on an empty step does. The default
    // kFirstTimeIndex is the time colourDropOnEmptyStep() expects a fresh drop to give, value 1
    // shown as 0.5. Each setter returns *this so the calls chain.
    ProgramBuilder &colour(int number, LedColour colour, int timeIndex = kFirstTimeIndex)
    {
        Step &step = m_program.steps[stepIndex(number)];
        step.colour = colour;
        step.timeIndex = timeIndex;
        return *this;
    }
    // Writes only the mark and leaves colour and time as they are, so a step can carry a mark
    // without a colour, as files may.
    ProgramBuilder &mark(int number, RepeatMark mark)
    {
        m_program.steps[stepIndex(number)].repeatMark = mark;
        return *this;
    }
    // The four condition cells in order, 0 to 3. Cells 0 and 2 take the detection tiles A and B,
    // and cells 1 and 3 the reaction tiles C and D, as cellPicture() and lightTileDrops_data()
    // assume.
    ProgramBuilder &lightSlots(LightTile s0, LightTile s1, LightTile s2, LightTile s3)
    {
        m_program.sensors.lightSlots = {s0, s1, s2, s3};
        return *this;
    }
    // Both sensitivities at once; sliders() expects a fresh program to hold 0 in each.
    ProgramBuilder &sensitivities(int light, int sound)
    {
        m_program.sensors.lightSensitivity = light;
        m_program.sensors.soundSensitivity = sound;
        return *this;
    }
    // Whether panel B is shown and whether its switch is on. A real window turns the switch off
    // whenever the panel is hidden, but the builder can set any pair.
    ProgramBuilder &sound(bool shown, bool on)
    {
        m_program.sensors.soundShown = shown;
        m_program.sensors.soundOn = on;
        return *this;
    }
    // The same pair for panel C, the infrared one.
    ProgramBuilder &infrared(bool shown, bool on)
    {
        m_program.sensors.infraredShown = shown;
        m_program.sensors.infraredOn = on;
        return *this;
    }
    ProgramBuilder &clear(int number)
    {
        // Back to a default Step: no colour, no time and no mark.
        m_program.steps[stepIndex(number)] = Step{};
        return *this;
    }

    // The conversion copies the built program, so a builder chain can be passed wherever a
    // LightProgram is wanted, in data rows and in setProgram() alike.
    operator LightProgram() const { return m_program; }

private:
    // Starts as a default LightProgram, so any step or setting not touched by the chain keeps its
    // default.
    LightProgram m_program;
};

// Every step coloured, with every time of the list somewhere (21 on step 21) and a block
// around steps 2 to 23.
LightProgram fullStrip()
{
    // Colour number % kColourCount and time (number − 1) % 21 + 1. Step 1 gets time 1, step 21
    // gets 21, step 22 wraps to 1 and step 24 gets 3. The block is start on 2 and end with count 4
    // on 23.
    ProgramBuilder builder;
    for (int number = 1; number <= kStepCount; ++number)
        builder.colour(number, static_cast<LedColour>(number % kColourCount), (number - 1) % 21 + 1);
    // The block sits one step inside each end of the strip, so deleting step 1 moves both marks by
    // one and stepCommands_data() can check them at 1 and 22.
    builder.mark(2, RepeatMark::start()).mark(23, RepeatMark::end(4));
    return builder;
}

QString describe(const LightProgram &program)
{
    QStringList parts;
    for (int i = 0; i < kStepCount; ++i) {
        const Step &step = program.steps[i];
        // A step with no colour, no time index and no mark adds nothing, so an empty program
        // prints only its sensor summary.
        if (!step.hasColour() && step.timeIndex == kNoTime && step.repeatMark.isNone())
            continue;
        parts << QStringLiteral("%1:%2/%3/%4")
                     .arg(i + 1)
                     .arg(static_cast<int>(step.colour))
                     .arg(step.timeIndex)
                     .arg(QString::fromStdString(markText(step.repeatMark)));
    }
    // The sensor summary: group A is the four light slots and the light sensitivity, B is sound
    // shown, on and sensitivity, C is infrared shown and on.
    const SensorSettings &sensors = program.sensors;
    QString slotText;
    // One character per slot, a dash for an empty one, otherwise the first character of
    // tileText(). Four slots always give four characters.
    for (LightTile tile : sensors.lightSlots)
        slotText += tile == LightTile::None ? QStringLiteral("-")
                                            : QString::fromLatin1(tileText(tile).data(), 1);
    parts << QStringLiteral("A[%1 %2] B[%3 %4 %5] C[%6 %7]")
                 .arg(slotText)
                 .arg(sensors.lightSensitivity)
                 .arg(sensors.soundShown)
                 .arg(sensors.soundOn)
                 .arg(sensors.soundSensitivity)
                 .arg(sensors.infraredShown)
                 .arg(sensors.infraredOn);
    // Parts are joined with single spaces, so two programs print as one line each and can be
    // compared by eye.
    return parts.join(u' ');
}

QByteArray programDifference(const LightProgram &actual, const LightProgram &expected)
{
    // The labels are padded to the same width, so "got" and "wanted" line up one above the other
    // in the failure output.
    return QStringLiteral("\n   got: %1\nwanted: %2")
        .arg(describe(actual), describe(expected))
        .toUtf8();
}

// Compares with sameProgram(), the same test the window's own code is checked against elsewhere.
// Each argument appears twice in the expansion, so only plain expressions without side effects
// should be passed.
#define VERIFY_PROGRAM(actual, expected) \
    QVERIFY2((actual).sameProgram(expected), programDifference((actual), (expected)).constData())

// ---------------------------------------------------------------------------------------------
// Pictures

bool samePicture(const QPixmap &shown, const QPixmap &expected)
{
    // Two null pixmaps count as the same picture and a null against a non-null never does. That is
    // how a marker panel with no mark is matched against markerPicture(RepeatMark::none()).
    if (shown.isNull() || expected.isNull())
        return shown.isNull() == expected.isNull();
    // Both sides are brought to ARGB32 first, so pictures that hold the same pixels in different
    // formats compare equal. QImage equality also checks that the sizes match.
    return shown.toImage().convertToFormat(QImage::Format_ARGB32)
           == expected.toImage().convertToFormat(QImage::Format_ARGB32);
}

QPixmap picture(const char *name, QSize size = kPictureSize)
{
    // Loads artwork by name at the given size, by default the 46 by 46 of a step or cell picture.
    return artworkPixmap(QString::fromLatin1(name), size);
}

QPixmap stepPicture(LedColour colour)
{
    // LedColour::None has no entry of its own and shows the blank step picture.
    if (colour == LedColour::None)
        return picture("step_blank");
    // kStepArtwork is indexed by the colour's enum value, the same number colourTile() puts into
    // the palette tile.
    return picture(kStepArtwork[static_cast<int>(colour)]);
}

QPixmap markerPicture(const RepeatMark &mark)
{
    // Starts and ends get their own markers at the small marker size. Any other mark gets a null
    // pixmap, which only a panel showing no picture matches.
    if (mark.isStart())
        return picture("marker_start", kMarkerPictureSize);
    if (mark.isEnd())
        return picture("marker_end", kMarkerPictureSize);
    return {};
}

QPixmap cellPicture(int cell, LightTile tile)
{
    // A filled slot shows the tile's own picture, whatever cell it is in.
    switch (tile) {
    case LightTile::A:
        return picture("light_bright");
    case LightTile::B:
        return picture("light_dark");
    case LightTile::C:
        return picture("light_on");
    case LightTile::D:
        return picture("light_off");
    case LightTile::None:
        break;
    }
    // An empty cell's picture depends on its kind: even cells are detection cells and odd cells
    // reaction cells. Cell 2 shows cell_detection_empty and cell 3 shows cell_reaction_empty.
    return picture(cell % 2 == 0 ? "cell_detection_empty" : "cell_reaction_empty");
}

QPixmap indicatorPicture(bool selected)
{
    // Loaded without a size, so at the artwork's own size, as the indicator labels show it.
    return artworkPixmap(selected ? QStringLiteral("indicator_selected")
                                  : QStringLiteral("indicator_unselected"));
}

QLabel *label(const frmMain &window, const char *name)
{
    // Finds the label by object name and returns null when there is none. firstMismatch()
    // dereferences the result, so the indicator names it asks for must exist.
    return window.findChild<QLabel *>(QString::fromLatin1(name));
}

bool shown(const frmMain &window, const QWidget *widget)
{
    // Judged relative to the window rather than the screen, so panels can be checked in windows
    // that were never shown.
    return widget->isVisibleTo(&window);
}

// The first control that does not show what the program holds; empty when all of them do.
QString firstMismatch(const frmMain &window)
{
    // Checks every control in a fixed order against window.program() and returns a description of
    // the first control that differs. Tests compare the result with QString(), so a failure prints
    // that description.
    const LightProgram &program = window.program();
    for (int i = 0; i < kStepCount; ++i) {
        const Step &step = program.steps[i];
        const QString where = QStringLiteral("step %1: ").arg(i + 1);
        // The step picture must be the picture of the step's colour, or the blank one when it has
        // none.
        if (!samePicture(window.picAction(i)->pixmap(), stepPicture(step.colour)))
            return where + QStringLiteral("step picture");
        const TextUpDown *selector = window.UpDown1(i);
        // A selector is enabled exactly when its step has a colour; colourDropOnEmptyStep()
        // expects a disabled selector to become enabled after the first colour.
        if (selector->isEnabled() != step.hasColour())
            return where + QStringLiteral("selector enabled %1").arg(selector->isEnabled());
        // The text is timeText() of the step's index, so index 7 must read "3.5". The value must
        // also equal the index itself, which is why both are checked.
        const QString time = QString::fromStdString(timeText(step.timeIndex));
        if (selector->text() != time)
            return where
                   + QStringLiteral("selector shows \"%1\", not \"%2\"").arg(selector->text(), time);
        if (selector->value() != step.timeIndex)
            return where
                   + QStringLiteral("selector value %1, not %2")
                         .arg(selector->value())
                         .arg(step.timeIndex);
        // Each marker panel must show the picture of its step's mark and be filled with the system
        // window colour.
        const Panel *panel = window.pnlCycle(i);
        if (!samePicture(panel->picture(), markerPicture(step.repeatMark)))
            return where + QStringLiteral("panel picture");
        if (panel->fillColor() != Panel::systemWindowColour())
            return where + QStringLiteral("panel fill colour");
    }

    const SensorSettings &sensors = program.sensors;
    // Each cell is compared with cellPicture(), so an empty cell must show the empty picture of
    // its own kind.
    for (int c = 0; c < kLightSlotCount; ++c) {
        if (!samePicture(window.picActionA(c)->pixmap(), cellPicture(c, sensors.lightSlots[c])))
            return QStringLiteral("condition cell %1").arg(c);
    }
    // Sliders are compared by value only; the sign and range come from the program unchanged.
    if (window.lightSlider()->value() != sensors.lightSensitivity)
        return QStringLiteral("light slider %1").arg(window.lightSlider()->value());
    if (window.soundSlider()->value() != sensors.soundSensitivity)
        return QStringLiteral("sound slider %1").arg(window.soundSlider()->value());

    // For each switch, the "on" indicator label must show the selected picture exactly when the
    // switch is on, and the "off" label the opposite one. The window's own record of the indicator
    // must agree with the program too.
    const struct
    {
        const char *on;
        const char *off;
        bool switchOn;
        bool indicatorOn;
    } switches[] = {
        {"PicSoundopt1", "PicSoundopt2", sensors.soundOn, window.soundIndicatorOn()},
        {"PicRayopt1", "PicRayopt2", sensors.infraredOn, window.infraredIndicatorOn()},
    };
    for (const auto &row : switches) {
        if (row.indicatorOn != row.switchOn)
            return QStringLiteral("%1 state").arg(QString::fromLatin1(row.on));
        if (!samePicture(label(window, row.on)->pixmap(), indicatorPicture(row.switchOn)))
            return QString::fromLatin1(row.on);
        if (!samePicture(label(window, row.off)->pixmap(), indicatorPicture(!row.switchOn)))
            return QString::fromLatin1(row.off);
    }
    // The half of each switch that is its state is the one chosen.
    const std::pair<const SwitchButton *, bool> halves[] = {
        {window.PicSound0(), sensors.soundOn},
        {window.PicSound1(), !sensors.soundOn},
        {window.PicRay0(), sensors.infraredOn},
        {window.PicRay1(), !sensors.infraredOn},
    };
    for (const auto &[half, chosen] : halves) {
        if (half->isSelected() != chosen)
            return half->objectName() + QStringLiteral(" chosen %1").arg(half->isSelected());
    }

    // The two menu items' check marks and the visibility of panels picB and picC must all follow
    // the shown flags of the program.
    if (window.action(QStringLiteral("mnuEqb"))->isChecked() != sensors.soundShown)
        return QStringLiteral("mnuEqb check mark");
    if (window.action(QStringLiteral("mnuEqC"))->isChecked() != sensors.infraredShown)
        return QStringLiteral("mnuEqC check mark");
    if (shown(window, window.picB()) != sensors.soundShown)
        return QStringLiteral("picB");
    if (shown(window, window.picC()) != sensors.infraredShown)
        return QStringLiteral("picC");
    // Reached only when every check above passed.
    return {};
}

void setProgram(frmMain &window, const LightProgram &program, bool changed = false)
{
    // Writes the model directly through program(), then sets changed, which defaults to false
    // because a program that was just loaded counts as unchanged.
    window.program() = program;
    window.program().changed = changed;
    // Only the refresh brings the controls in line with the model; without it the controls would
    // still show the previous program.
    window.refreshFromModel();
}

void showAndWait(frmMain &window)
{
    // Needed wherever visibility, pop-up menus, grabs or spin arrows are tested. A failing QVERIFY
    // here returns only from this helper, so callers that go on must check
    // QTest::currentTestFailed().
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
}

// Right-clicks a step picture, bringing it into view first as a pupil would.
void rightClickStep(frmMain &window, int index)
{
    // Steps 1 to 8, index below 8, are in view at position 0 and steps 17 to 24 at the last
    // position, as scrolledToTheEndShowsSteps17To24() shows. Any index from 8 upwards scrolls to
    // the end.
    window.HScroll1()->setValue(index < 8 ? 0 : kLastScrollPosition);
    pressAndRelease(window.picAction(index), Qt::RightButton);
}

void rightClickPanel(frmMain &window, int index)
{
    // Panels are scrolled into view by the same rule as step pictures.
    window.HScroll1()->setValue(index < 8 ? 0 : kLastScrollPosition);
    Panel *panel = window.pnlCycle(index);
    // The press is aimed at the panel's centre explicitly, the same point doubleClickPanel() uses.
    pressAndRelease(panel, Qt::RightButton, panel->rect().center());
}

void runPopupCommand(frmMain &window, QMenu *menu, const char *command)
{
    // The right-click before this must have opened the menu. A failed check returns from this
    // helper only.
    QVERIFY(menu->isVisible());
    // Triggers the menu item by its object name, as choosing it would. trigger() does not close
    // the menu, so it is closed by hand afterwards.
    window.action(QString::fromLatin1(command))->trigger();
    menu->close();
}

// ---------------------------------------------------------------------------------------------
// The repeat count dialog

enum class DialogAnswer { Ok, Cancel, CloseBox };

// Answers the repeat count dialog once it shows, through its own controls. Armed before the
// gesture that may open it; the dialog runs modally inside that gesture.
class CountDialogDriver : public QObject
{
public:
    // Must be called before the gesture. The zero-delay timer fires in the first event loop that
    // runs, which is the dialog's own modal loop started inside the gesture, so answerDialog()
    // finds the dialog open.
    void arm(DialogAnswer answer, const QString &choice = {})
    {
        m_answer = answer;
        m_choice = choice;
        // Cleared on each arm, so a driver used twice reports only the latest gesture.
        seen = false;
        // Bound to this driver as context, so the call is dropped if the driver is gone before the
        // timer fires.
        QTimer::singleShot(0, this, [this] { answerDialog(); });
    }

    // After a gesture that may have opened nothing: lets the armed look run and find nothing.
    void settle() { QCoreApplication::processEvents(); }

    // True only when a frmCycle was the active modal widget and closed after the answer. The
    // fields below are filled only in that case.
    bool seen = false;
    QString title;
    QSize clientSize;
    QWidget *owner = nullptr;
    QString shownText;
    QStringList entries;

private:
    void answerDialog()
    {
        // Any modal widget other than a frmCycle, or none at all, leaves seen false; that is how
        // DoubleClickEmptyPanel and DoubleClickStartPanel prove no dialog opened.
        auto *dialog = qobject_cast<frmCycle *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        seen = true;
        title = dialog->windowTitle();
        // The dialog's size as it is up, before any answer; repeatCountDialog() expects 261 by
        // 135.
        clientSize = dialog->size();
        owner = dialog->parentWidget();
        // Captured before the choice is set, so it is the text the dialog opened with. A count of
        // 25 read from a file shows "1" here.
        shownText = dialog->JRTextUpDown1()->text();
        entries = dialog->JRTextUpDown1()->List1();
        // An empty choice leaves the count the dialog opened with. Otherwise the text is set
        // before the button is pressed, so OK takes the new entry.
        if (!m_choice.isEmpty())
            dialog->JRTextUpDown1()->setText(m_choice);
        switch (m_answer) {
        case DialogAnswer::Ok:
            // The buttons are pressed with the mouse, so the dialog's own click handling decides
            // the result.
            pressAndRelease(dialog->btnOK(), Qt::LeftButton);
            break;
        case DialogAnswer::Cancel:
            pressAndRelease(dialog->btnCancel(), Qt::LeftButton);
            break;
        case DialogAnswer::CloseBox:
            dialog->close();
            break;
        }
        // Whatever happened above, the dialog must not stay open over the test.
        if (dialog->isVisible()) {
            seen = false;
            dialog->reject();
        }
    }

    // Ok by default, used when arm() is never called with another answer.
    DialogAnswer m_answer = DialogAnswer::Ok;
    QString m_choice;
};

void doubleClickPanel(frmMain &window, int index)
{
    // Double-clicks the centre of the panel, with the same four events as doubleClick().
    Panel *panel = window.pnlCycle(index);
    doubleClick(panel, panel->rect().center());
}

// ---------------------------------------------------------------------------------------------
// Data rows

struct MarkAt
{
    // Step number as the pupil counts it, 1 to 24.
    int number;
    // The mark to place on that step; withMarks() sets nothing else.
    RepeatMark mark;
};
using Marks = QList<MarkAt>;

LightProgram withMarks(const Marks &marks)
{
    // Only marks: no colours, no times, default sensors. repeatPanelDrops() compares whole
    // programs built this way.
    ProgramBuilder builder;
    for (const MarkAt &at : marks)
        builder.mark(at.number, at.mark);
    return builder;
}

struct CellDrop
{
    // Condition cell index 0 to 3, not a step number.
    int cell;
    // May be kForeign, a drag that carries no tile at all.
    Tile tile;
};
using CellDrops = QList<CellDrop>;
using Slots = std::array<LightTile, kLightSlotCount>;

// The three kinds of place a tile is dropped on.
enum class DropPlace { StepPicture, MarkerPanel, ConditionCell };

// Every gesture of the window whose effect on `changed` is fixed.
enum class Gesture {
    // Each value is one case of performGesture(). changedRules_data() says whether it leaves the
    // program changed, undoAndRedoEachGesture_data() how many history steps it records.
    LeftPressOnStep,
    MiddlePressOnStep,
    RightPressOnStepDismissed,
    LeftPressOnPanel,
    RightPressOnPanelDismissed,
    LeftPressOnCell,
    RightPressOnCellDismissed,
    ColourDropOnStep,
    RepeatTileDropOnStep,
    LightTileDropOnStep,
    ForeignDropOnStep,
    ColourDropOnPanel,
    LightTileDropOnPanel,
    ForeignDropOnPanel,
    AcceptedStartDrop,
    AcceptedEndDropOnEnd,
    RefusedStartDropOnLastPanel,
    RefusedStartDropInsideBlock,
    RefusedEndDropOnFirstPanel,
    RefusedEndDropAfterEnd,
    FittingLightTileDropOnCell,
    WrongKindLightTileDropOnCell,
    ColourDropOnCell,
    ForeignDropOnCell,
    DoubleClickEmptyPanel,
    DoubleClickStartPanel,
    DoubleClickEndPanelOk,
    DoubleClickEndPanelCancel,
    DoubleClickEndPanelCloseBox,
    DoubleClickEndPanelNewCount,
    ClearStepCommand,
    DeleteRowCommand,
    InsertRowCommand,
    ClearRepeatMarkCommand,
    ClearLightPairCommand,
    SoundOnClick,
    SoundOffClick,
    InfraredOnClick,
    InfraredOffClick,
    ToggleSoundPanel,
    ToggleInfraredPanel,
    SpinTimeUp,
    SpinTimeDown,
    LightSliderValue,
    LightSliderDrag,
    SoundSliderValue,
    SoundSliderDrag,
    InitialiseProgram,
    ScrollStrip,
    TransferButtonClick,
    ReportButtonClick,
    PressOnPaletteTile,
    PressOnLightTile,
    Refresh,
};

struct LowerBandLook
{
    // Each flag says whether the control of that name is visible; areasY is the y of both PicSend
    // and PicReport.
    bool picB;
    bool picC;
    bool picBbg;
    bool picCbg;
    bool line2;
    bool bottomLogo;
    int areasY;
};

// A drag of the slider's thumb from its centre by `offset` pixels.
void dragThumb(cpvSlider *slider, QPoint offset)
{
    // Press on the thumb's centre, move half way, then the full offset, and release there. With
    // offset (0, 30) the thumb goes to +15 and then +30 pixels, so the slider sees motion while
    // the button is held.
    const QPoint from = slider->thumbRect().center();
    QTest::mousePress(slider, Qt::LeftButton, {}, from);
    QTest::mouseMove(slider, from + offset / 2);
    QTest::mouseMove(slider, from + offset);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, from + offset);
}

// The offscreen platform says so each time a pop-up menu or a value tip opens; the window
// does not depend on either.
QtMessageHandler g_nextMessageHandler = nullptr;

void dropOffscreenNotices(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Only these two exact notices are dropped; every other message goes on to the handler that
    // was installed before.
    if (message == QLatin1String("This plugin does not support raise()")
        || message == QLatin1String("This plugin does not support grabbing the keyboard")) {
        return;
    }
    // Set by initTestCase() before any test runs, so it points at the previous handler whenever
    // messages arrive.
    g_nextMessageHandler(type, context, message);
}

} // namespace

namespace lumora {

// Failure messages name a mark the way the panels' texts do.
char *toString(const RepeatMark &mark)
{
    // QTest uses this overload when a QCOMPARE of two RepeatMarks fails. A mark whose markText()
    // is empty prints as "(none)". QTest::toString() allocates the returned text, and QTest frees
    // it.
    const std::string text = markText(mark);
    return QTest::toString(text.empty() ? QStringLiteral("(none)") : QString::fromStdString(text));
}

} // namespace lumora

// Each type used in a data column or read with QFETCH must be a known metatype, or addColumn()
// cannot store its rows.
Q_DECLARE_METATYPE(lumora::LightProgram)
Q_DECLARE_METATYPE(lumora::RepeatMark)
Q_DECLARE_METATYPE(lumora::LedColour)
Q_DECLARE_METATYPE(Marks)
Q_DECLARE_METATYPE(CellDrops)
Q_DECLARE_METATYPE(Slots)
Q_DECLARE_METATYPE(DropPlace)
Q_DECLARE_METATYPE(Gesture)
Q_DECLARE_METATYPE(DialogAnswer)
Q_DECLARE_METATYPE(LowerBandLook)

class MainWindowTest : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this once before the first test, and cleanupTestCase() once after the last.
    void initTestCase()
    {
        // Keeps the previous handler so dropOffscreenNotices() can pass other messages on and
        // cleanupTestCase() can put it back.
        g_nextMessageHandler = qInstallMessageHandler(dropOffscreenNotices);
        // The report window linked in, so the tests can reach into it (the program loads it
        // as a module; report_opener_test covers that).
        setReportOpener(&openReportWindow);
    }
    void cleanupTestCase() { qInstallMessageHandler(g_nextMessageHandler); }

    // Steps
    void colourDropOnEmptyStep();
    void colourChangeKeepsTheTime();
    // Every slot ending in _data builds rows that QtTest feeds, one run per row, to the slot of
    // the same name without the suffix.
    void otherDropsOnAStepChangeNothing_data();
    void otherDropsOnAStepChangeNothing();
    void spinningATimeSelector_data();
    void spinningATimeSelector();

    // Repeat marks
    void repeatPanelDrops_data();
    void repeatPanelDrops();
    void dragsShowWhereTheyWillBeRefused_data();
    void dragsShowWhereTheyWillBeRefused();
    void startAndEndSequence();
    void repeatCountDialog_data();
    void repeatCountDialog();

    // Pop-up commands
    void stepCommands_data();
    void stepCommands();
    void rightClickSelectsTheStep();
    void clearRepeatMarkKeepsItsPartner();

    // Sensor controls
    void lightTileDrops_data();
    void lightTileDrops();
    void clearLightPair_data();
    void clearLightPair();
    void switchButtons_data();
    void switchButtons();
    void switchButtonPressedLook();
    void switchesShowTheirState_data();
    void switchesShowTheirState();
    void switchesByKeyboard();
    void togglingPanelsSwitchesThemOff();
    void pictureButtons_data();
    void pictureButtons();
    void shortcutsTogglePanels_data();
    void shortcutsTogglePanels();
    void ctrlCTogglesPanelCWhileATimeBoxHasFocus();
    void sliders_data();
    void sliders();

    // Across the window
    void layout_data();
    void layout();
    void everyTileDragsItsOwnPicture();
    void stepColumns();
    void changedRules_data();
    void changedRules();
    void lowerBandLayout_data();
    void lowerBandLayout();
    void lowerBandFollowsEachToggle();
    void scrollBar();
    void scrolledToTheEndShowsSteps17To24();
    void initialiseScrollsBackAndKeepsChanged_data();
    void initialiseScrollsBackAndKeepsChanged();
    void refreshShowsTheWholeProgram();
    void refreshShowsMarksThePlacementRulesWouldRefuse();

    // Undo and redo
    void undoAndRedoEachGesture_data();
    void undoAndRedoEachGesture();
    void undoAndRedoItems();
    void newGestureAfterUndoForgetsRedo();
    void changedFollowsTheSavedProgram();
    void undoAfterOpenBringsBackThePreviousProgram();
    void restoredProgramStartsTheHistory();
    void historyKeepsTheLast100Steps();
    void heldTimeArrowIsOneStep();
    void undoAndRedoShortcuts_data();
    void undoAndRedoShortcuts();
};

// ---------------------------------------------------------------------------------------------
// Steps

void MainWindowTest::colourDropOnEmptyStep()
{
    // The window is never shown; drag events are sent straight to the widgets, so the drop works
    // without it. Index 3 is step 4.
    frmMain window;
    // An empty step's selector starts disabled; a colour drop has to enable it.
    QVERIFY(!window.UpDown1(3)->isEnabled());

    // The first colour on an empty step also gives it the first time, index 1, read as "0.5".
    dropOn(window.picAction(3), colourTile(LedColour::Red));

    QVERIFY(samePicture(window.picAction(3)->pixmap(), picture("step_red")));
    QCOMPARE(window.UpDown1(3)->text(), QStringLiteral("0.5"));
    QCOMPARE(window.UpDown1(3)->value(), 1);
    QVERIFY(window.UpDown1(3)->isEnabled());
    QCOMPARE(window.program().steps[3].colour, LedColour::Red);
    QCOMPARE(window.program().steps[3].timeIndex, kFirstTimeIndex);
    QVERIFY(window.program().changed);
    // The neighbours are untouched.
    QVERIFY(samePicture(window.picAction(2)->pixmap(), picture("step_blank")));
    QVERIFY(samePicture(window.picAction(4)->pixmap(), picture("step_blank")));
    QCOMPARE(firstMismatch(window), QString());
}

void MainWindowTest::colourChangeKeepsTheTime()
{
    // Shown, because the time is changed by pressing the spin arrows, as a pupil would.
    frmMain window;
    showAndWait(window);
    dropOn(window.picAction(0), colourTile(LedColour::Red));

    // 3.5 s is the seventh entry: six clicks up from 0.5 s.
    for (int click = 0; click < 6; ++click)
        clickSpinArrow(window.UpDown1(0), spinUpArrow());
    QCOMPARE(window.UpDown1(0)->text(), QStringLiteral("3.5"));
    QCOMPARE(window.program().steps[0].timeIndex, 7);

    // A second colour replaces only the colour; the time of index 7 chosen before stays.
    dropOn(window.picAction(0), colourTile(LedColour::Blue));
    QVERIFY(samePicture(window.picAction(0)->pixmap(), picture("step_blue")));
    QCOMPARE(window.UpDown1(0)->text(), QStringLiteral("3.5"));
    QCOMPARE(window.program().steps[0].colour, LedColour::Blue);
    QCOMPARE(window.program().steps[0].timeIndex, 7);
    QCOMPARE(firstMismatch(window), QString());
}

void MainWindowTest::otherDropsOnAStepChangeNothing_data()
{
    // Each row drops a tile that a step picture should refuse, on an empty step and on a coloured
    // one.
    QTest::addColumn<LightProgram>("program");
    QTest::addColumn<int>("number");
    QTest::addColumn<Tile>("tile");

    const LightProgram empty;
    // Step 6 green with time 9 and a start mark, so a refused drop could visibly disturb colour,
    // time or mark.
    const LightProgram coloured
        = ProgramBuilder().colour(6, LedColour::Green, 9).mark(6, RepeatMark::start());
    const struct
    {
        const char *name;
        Tile tile;
    } tiles[] = {
        {"repeat start tile", kStartTile},
        {"repeat end tile", kEndTile},
        {"bright tile", lightTile(LightTile::A)},
        {"dark tile", lightTile(LightTile::B)},
        {"LED lit tile", lightTile(LightTile::C)},
        {"LED off tile", lightTile(LightTile::D)},
        {"foreign drag", kForeign},
    };
    // Two rows per tile, named after the tile and the kind of step it is dropped on.
    for (const auto &row : tiles) {
        QTest::addRow("%s on an empty step", row.name) << empty << 6 << row.tile;
        QTest::addRow("%s on a coloured step", row.name) << coloured << 6 << row.tile;
    }
}

void MainWindowTest::otherDropsOnAStepChangeNothing()
{
    // The program starts unchanged, so any change to the changed flag comes from the drop alone.
    QFETCH(LightProgram, program);
    QFETCH(int, number);
    QFETCH(Tile, tile);

    frmMain window;
    setProgram(window, program);
    // The picture before the drop, compared again afterwards so that a refused drop cannot repaint
    // the step.
    const QPixmap before = window.picAction(stepIndex(number))->pixmap();

    // The step refuses the drag, and a drop that arrives all the same.
    const DragAnswer answer = dragAndDrop(window.picAction(stepIndex(number)), tile, true);

    QVERIFY(!answer.moveTaken);
    QVERIFY(!answer.dropTaken);
    VERIFY_PROGRAM(window.program(), program);
    // A refused drop is no edit, so the flag that setProgram() cleared must still be clear.
    QVERIFY(!window.program().changed);
    QVERIFY(samePicture(window.picAction(stepIndex(number))->pixmap(), before));
    QCOMPARE(firstMismatch(window), QString());
}

void MainWindowTest::spinningATimeSelector_data()
{
    // Index n reads n/2 seconds up to 19, so 1 is "0.5", 2 is "1.0" and 19 is "9.5". Indexes 20
    // and 21 both read the same fixed text. Pressing down at 1 or up at 21 leaves the index where
    // it is.
    QTest::addColumn<int>("before");
    QTest::addColumn<bool>("up");
    QTest::addColumn<int>("after");
    QTest::addColumn<QString>("text");

    QTest::newRow("0.5 up") << 1 << true << 2 << QStringLiteral("1.0");
    QTest::newRow("1.0 down") << 2 << false << 1 << QStringLiteral("0.5");
    QTest::newRow("0.5 down stays") << 1 << false << 1 << QStringLiteral("0.5");
    QTest::newRow("9.5 up to fixed") << 19 << true << 20 << QStringLiteral("固定");
    QTest::newRow("fixed up one past") << 20 << true << 21 << QStringLiteral("固定");
    QTest::newRow("one past fixed up stays") << 21 << true << 21 << QStringLiteral("固定");
    QTest::newRow("one past fixed down") << 21 << false << 20 << QStringLiteral("固定");
    QTest::newRow("fixed down") << 20 << false << 19 << QStringLiteral("9.5");
}

// The spin arrows need a shown window; the step has Purple so its selector is enabled.
void MainWindowTest::spinningATimeSelector()
{
    QFETCH(int, before);
    QFETCH(bool, up);
    QFETCH(int, after);
    QFETCH(QString, text);

    frmMain window;
    showAndWait(window);
    // Step 5 gets the row's starting index; other steps stay empty.
    setProgram(window, ProgramBuilder().colour(5, LedColour::Purple, before));

    // One press on the up or down arrow of step 5's selector.
    clickSpinArrow(window.UpDown1(stepIndex(5)), up ? spinUpArrow() : spinDownArrow());

    QCOMPARE(window.program().steps[stepIndex(5)].timeIndex, after);
    QCOMPARE(window.UpDown1(stepIndex(5))->text(), text);
    // Spinning changes only the time, never the colour.
    QCOMPARE(window.program().steps[stepIndex(5)].colour, LedColour::Purple);
    // A new time is an edit to save, like a new colour.
    QCOMPARE(window.program().changed, after != before);
    QCOMPARE(firstMismatch(window), QString());
}

// ---------------------------------------------------------------------------------------------
// Repeat marks

void MainWindowTest::repeatPanelDrops_data()
{
    // The rows encode the placement rules: no start on 24, no end on 1, marks must alternate start
    // and end along the strip, and an end dropped on an end resets its count to 1.
    QTest::addColumn<Marks>("before");
    QTest::addColumn<Tile>("tile");
    QTest::addColumn<int>("number");
    QTest::addColumn<Marks>("after");
    QTest::addColumn<bool>("taken");

    // end(1) is what dropping the end tile writes, whatever count or continuous end was there
    // before.
    const RepeatMark start = RepeatMark::start();
    const RepeatMark end = RepeatMark::end(1);
    // A block from step 3 to step 6, used as the starting strip of most rows.
    const Marks block = {{3, start}, {6, end}};

    QTest::newRow("start on panel 24 refused") << Marks{} << kStartTile << 24 << Marks{} << false;
    QTest::newRow("end on panel 1 refused") << Marks{} << kEndTile << 1 << Marks{} << false;
    QTest::newRow("start on an empty strip")
        << Marks{} << kStartTile << 1 << Marks{{1, start}} << true;
    QTest::newRow("end on an empty strip") << Marks{} << kEndTile << 24 << Marks{{24, end}} << true;
    // An end at 4 would sit before the end at 6 with no start between them.
    QTest::newRow("end inside a block refused") << block << kEndTile << 4 << block << false;
    // A start at 5 would follow the start at 3 with no end between them.
    QTest::newRow("start inside a block refused") << block << kStartTile << 5 << block << false;
    // A start at 2 would come right before the start at 5, two starts in a row.
    QTest::newRow("start before a start refused")
        << Marks{{5, start}} << kStartTile << 2 << Marks{{5, start}} << false;
    // The nearest mark before step 7 is the end at 6, so another end there would make two ends in
    // a row.
    QTest::newRow("end after an end refused")
        << Marks{{3, start}, {6, end}, {8, start}} << kEndTile << 7
        << Marks{{3, start}, {6, end}, {8, start}} << false;
    QTest::newRow("start after a block")
        << block << kStartTile << 8 << Marks{{3, start}, {6, end}, {8, start}} << true;
    QTest::newRow("end on count 5 becomes count 1")
        << Marks{{2, start}, {5, RepeatMark::end(5)}} << kEndTile << 5
        << Marks{{2, start}, {5, end}} << true;
    QTest::newRow("end on a continuous end becomes count 1")
        << Marks{{2, start}, {5, RepeatMark::continuousEnd()}} << kEndTile << 5
        << Marks{{2, start}, {5, end}} << true;
    // The drop is taken yet the program does not differ, so changed stays false, as
    // repeatPanelDrops() works out from before and after.
    QTest::newRow("start on its own start")
        << Marks{{4, start}} << kStartTile << 4 << Marks{{4, start}} << true;
    // A lone end can be replaced by a start; nothing else in the strip clashes with it.
    QTest::newRow("start over a lone end")
        << Marks{{7, RepeatMark::end(3)}} << kStartTile << 7 << Marks{{7, start}} << true;
    QTest::newRow("colour tile refused")
        << block << colourTile(LedColour::White) << 4 << block << false;
    QTest::newRow("colour tile on a marked panel refused")
        << block << colourTile(LedColour::Off) << 6 << block << false;
    QTest::newRow("light tile refused") << block << lightTile(LightTile::C) << 3 << block << false;
    QTest::newRow("foreign drag refused") << block << kForeign << 10 << block << false;
}

// Each row starts from a program that holds only the row's marks.
void MainWindowTest::repeatPanelDrops()
{
    QFETCH(Marks, before);
    QFETCH(Tile, tile);
    QFETCH(int, number);
    QFETCH(Marks, after);
    QFETCH(bool, taken);

    frmMain window;
    setProgram(window, withMarks(before));

    // The drop is sent even when the move is refused, so both the move answer and the drop answer
    // are checked against taken.
    const DragAnswer answer = dragAndDrop(window.pnlCycle(stepIndex(number)), tile, true);

    QCOMPARE(answer.moveTaken, taken);
    QCOMPARE(answer.dropTaken, taken);
    VERIFY_PROGRAM(window.program(), withMarks(after));
    // Worked out from the rows rather than from taken: a start dropped on its own start is taken
    // but leaves the program as it was, so changed must stay false.
    QCOMPARE(window.program().changed, !withMarks(before).sameProgram(withMarks(after)));
    QCOMPARE(firstMismatch(window), QString());
}

void MainWindowTest::dragsShowWhereTheyWillBeRefused_data()
{
    // Each row names a place, the index of the control, a tile, and the refusal text expected in
    // the status line while the tile hovers.
    QTest::addColumn<LightProgram>("program");
    QTest::addColumn<DropPlace>("place");
    QTest::addColumn<int>("index");
    QTest::addColumn<Tile>("tile");
    QTest::addColumn<QString>("refusal"); // empty where the drop is taken

    const LightProgram empty;
    const LightProgram coloured = ProgramBuilder().colour(4, LedColour::Red, 3);
    const LightProgram block = withMarks({{3, RepeatMark::start()}, {6, RepeatMark::end(1)}});
    // The one text shown for any light tile dragged over a step or a panel.
    const QString lightTileElsewhere = QStringLiteral(
        "このタイルは、センサー制御Ａの「条件 1」か「条件 2」に置きます。");
    // The one text shown for any colour or repeat tile dragged over a condition cell.
    const QString paletteElsewhere = QStringLiteral(
        "色やリピートのタイルは、上の「制御プログラム」に置きます。");
    using enum DropPlace;

    // Index 3 is step 4, empty here, so a colour is taken and no reason is shown.
    QTest::newRow("colour on a step")
        << empty << StepPicture << 3 << colourTile(LedColour::Green) << QString();
    QTest::newRow("開始 on a step")
        << coloured << StepPicture << 3 << kStartTile
        << QStringLiteral("「開始」は、色の上にある小さなわくに置きます。");
    QTest::newRow("1回 on a step")
        << coloured << StepPicture << 3 << kEndTile
        << QStringLiteral("「1回」は、色の上にある小さなわくに置きます。");
    QTest::newRow("light tile on a step")
        << empty << StepPicture << 0 << lightTile(LightTile::B) << lightTileElsewhere;
    QTest::newRow("foreign drag on a step") << empty << StepPicture << 0 << kForeign
                                            << QStringLiteral("ここには、色のタイルを置きます。");

    // Index 0 is panel 1 on an empty strip, so a start is taken.
    QTest::newRow("開始 on an empty strip") << empty << MarkerPanel << 0 << kStartTile << QString();
    // The start at 3 comes before step 8, so an end there closes a block.
    QTest::newRow("1回 after a 開始") << withMarks({{3, RepeatMark::start()}}) << MarkerPanel
                                      << stepIndex(8) << kEndTile << QString();
    QTest::newRow("開始 on step 24") << empty << MarkerPanel << stepIndex(24) << kStartTile
                                     << QStringLiteral("24番には「開始」を置けません。");
    QTest::newRow("1回 on step 1") << empty << MarkerPanel << stepIndex(1) << kEndTile
                                   << QStringLiteral("1番には「1回」を置けません。");
    QTest::newRow("開始 inside a block")
        << block << MarkerPanel << stepIndex(5) << kStartTile
        << QStringLiteral("「開始」と「開始」のあいだには、「1回」がいります。");
    QTest::newRow("1回 inside a block")
        << block << MarkerPanel << stepIndex(4) << kEndTile
        << QStringLiteral("「1回」と「1回」のあいだには、「開始」がいります。");
    QTest::newRow("colour on a panel") << empty << MarkerPanel << 2 << colourTile(LedColour::White)
                                       << QStringLiteral("色のタイルは、すぐ下の四角に置きます。");
    QTest::newRow("light tile on a panel")
        << empty << MarkerPanel << 2 << lightTile(LightTile::C) << lightTileElsewhere;
    QTest::newRow("foreign drag on a panel")
        << empty << MarkerPanel << 2 << kForeign
        << QStringLiteral("ここには、「開始」か「1回」を置きます。");

    // Cell 2 is a detection cell, so the bright tile fits; cell 1 is a reaction cell, so the off
    // tile fits.
    QTest::newRow("明るい on a detection cell")
        << empty << ConditionCell << 2 << lightTile(LightTile::A) << QString();
    QTest::newRow("消灯 on a reaction cell")
        << empty << ConditionCell << 1 << lightTile(LightTile::D) << QString();
    // A reaction tile on a detection cell and a detection tile on a reaction cell are refused with
    // a reason that names what fits there.
    QTest::newRow("点灯 on a detection cell")
        << empty << ConditionCell << 0 << lightTile(LightTile::C)
        << QStringLiteral("ここには「明るい」か「暗い」を置きます。");
    QTest::newRow("暗い on a reaction cell")
        << empty << ConditionCell << 3 << lightTile(LightTile::B)
        << QStringLiteral("ここには「点灯」か「消灯」を置きます。");
    QTest::newRow("colour on a cell")
        << empty << ConditionCell << 0 << colourTile(LedColour::Blue) << paletteElsewhere;
    QTest::newRow("開始 on a cell")
        << empty << ConditionCell << 1 << kStartTile << paletteElsewhere;
    QTest::newRow("foreign drag on a cell")
        << empty << ConditionCell << 3 << kForeign
        << QStringLiteral("ここには、光センサーのタイルを置きます。");
}

void MainWindowTest::dragsShowWhereTheyWillBeRefused()
{
    // The window is shown so that the status bar belongs to a live window.
    QFETCH(LightProgram, program);
    QFETCH(DropPlace, place);
    QFETCH(int, index);
    QFETCH(Tile, tile);
    QFETCH(QString, refusal);

    frmMain window;
    showAndWait(window);
    setProgram(window, program);
    // Chooses the control to aim at from the place and the index of the row.
    QWidget *target = nullptr;
    switch (place) {
    case DropPlace::StepPicture:
        target = window.picAction(index);
        break;
    case DropPlace::MarkerPanel:
        target = window.pnlCycle(index);
        break;
    case DropPlace::ConditionCell:
        target = window.picActionA(index);
        break;
    }
    // A reason from an earlier refusal is gone once a tile is over a place that takes it.
    window.statusBar()->showMessage(QStringLiteral("前のわけ"));

    // The drop is sent even where the move was refused, so a refusing drop handler is tested too.
    const DragAnswer answer = dragAndDrop(target, tile, true);

    // An empty refusal means the place takes the tile.
    const bool taken = refusal.isEmpty();
    QCOMPARE(answer.enterTaken, taken);
    QCOMPARE(answer.moveTaken, taken);
    QCOMPARE(answer.status, refusal);
    QCOMPARE(answer.dropTaken, taken);
    if (taken) {
        // A taken drop must change the program in every row: each of them puts something where
        // nothing, or something else, was.
        QVERIFY(!window.program().sameProgram(program));
        QVERIFY(window.program().changed);
    } else {
        // The drop that came anyway did nothing, and the reason is still there to read.
        VERIFY_PROGRAM(window.program(), program);
        QVERIFY(!window.program().changed);
        // The drop that arrived anyway must not wipe the reason off the status line.
        QCOMPARE(window.statusBar()->currentMessage(), refusal);
    }
    QCOMPARE(firstMismatch(window), QString());
}

// Blocks cannot nest: marks alternate along the strip as long as they are dropped.
void MainWindowTest::startAndEndSequence()
{
    // A fresh, unshown window, empty program.
    frmMain window;
    // Clears changed before each drop, so the return value says whether that drop alone was taken.
    const auto drop = [&](const Tile &tile, int number) {
        window.program().changed = false;
        dropOn(window.pnlCycle(stepIndex(number)), tile);
        return window.program().changed;
    };
    const auto markOf = [&](int number) {
        return window.program().steps[stepIndex(number)].repeatMark;
    };

    // A start at 3 on an empty strip, then its end at 6.
    QVERIFY(drop(kStartTile, 3));
    QVERIFY(drop(kEndTile, 6));
    // An end at 4 would give two ends, at 4 and 6, with no start between them.
    QVERIFY(!drop(kEndTile, 4));
    QCOMPARE(markOf(4), RepeatMark::none());
    // A start after the closed block is allowed.
    QVERIFY(drop(kStartTile, 8));
    QCOMPARE(markOf(8), RepeatMark::start());
    QVERIFY(!drop(kEndTile, 7)); // the nearest mark before is an end
    QCOMPARE(markOf(7), RepeatMark::none());
    VERIFY_PROGRAM(window.program(),
                   withMarks({{3, RepeatMark::start()},
                              {6, RepeatMark::end(1)},
                              {8, RepeatMark::start()}}));
    QCOMPARE(firstMismatch(window), QString());
}

void MainWindowTest::repeatCountDialog_data()
{
    // Each row: the mark on panel 5, the entry to pick, how the dialog is closed, whether it opens
    // at all, the text it shows when it opens, and the mark afterwards.
    QTest::addColumn<RepeatMark>("mark");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<DialogAnswer>("answer");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("shownText");
    QTest::addColumn<RepeatMark>("after");

    // A count of 7 is shown as "7" when the dialog opens.
    const RepeatMark seven = RepeatMark::end(7);
    const QString continuous = QStringLiteral("連続点灯");
    const RepeatMark continuousEnd = RepeatMark::continuousEnd();
    const QString seventext = QStringLiteral("7");
    const QString one = QStringLiteral("1");

    // OK without a new entry keeps the count, so the mark stays end(7) and nothing is changed.
    QTest::newRow("7, OK") << seven << QString() << DialogAnswer::Ok << true << seventext << seven;
    QTest::newRow("7, continuous and OK")
        << seven << continuous << DialogAnswer::Ok << true << seventext << continuousEnd;
    QTest::newRow("7, 12 and OK") << seven << QStringLiteral("12") << DialogAnswer::Ok << true
                                  << seventext << RepeatMark::end(12);
    QTest::newRow("7, Cancel") << seven << QString() << DialogAnswer::Cancel << true << seventext
                               << seven;
    QTest::newRow("7, continuous and Cancel")
        << seven << continuous << DialogAnswer::Cancel << true << seventext << seven;
    QTest::newRow("7, close box") << seven << QString() << DialogAnswer::CloseBox << true
                                  << seventext << seven;
    QTest::newRow("7, continuous and close box")
        << seven << continuous << DialogAnswer::CloseBox << true << seventext << seven;
    // A count of 20 is shown as it is.
    QTest::newRow("20, OK") << RepeatMark::end(20) << QString() << DialogAnswer::Ok << true
                            << QStringLiteral("20") << RepeatMark::end(20);
    QTest::newRow("continuous, OK")
        << continuousEnd << QString() << DialogAnswer::Ok << true << continuous << continuousEnd;
    // A continuous end opens showing its own continuous text and can be turned into a counted end.
    QTest::newRow("continuous, 3 and OK")
        << continuousEnd << QStringLiteral("3") << DialogAnswer::Ok << true << continuous
        << RepeatMark::end(3);
    // A count of 0, 25 or 63, read from a file, opens showing "1", and OK writes end(1).
    QTest::newRow("count 0 from a file, OK")
        << RepeatMark::end(0) << QString() << DialogAnswer::Ok << true << one << RepeatMark::end(1);
    QTest::newRow("count 25 from a file, OK")
        << RepeatMark::end(25) << QString() << DialogAnswer::Ok << true << one
        << RepeatMark::end(1);
    QTest::newRow("count 63 from a file, OK")
        << RepeatMark::end(63) << QString() << DialogAnswer::Ok << true << one
        << RepeatMark::end(1);
    // Cancel and the close box keep the count from the file, even though the dialog showed "1".
    QTest::newRow("count 0 from a file, Cancel")
        << RepeatMark::end(0) << QString() << DialogAnswer::Cancel << true << one
        << RepeatMark::end(0);
    QTest::newRow("count 25 from a file, close box")
        << RepeatMark::end(25) << QString() << DialogAnswer::CloseBox << true << one
        << RepeatMark::end(25);
    // Double clicks on a panel with no mark or with a start open no dialog at all.
    QTest::newRow("empty panel") << RepeatMark::none() << QString() << DialogAnswer::Ok << false
                                 << QString() << RepeatMark::none();
    QTest::newRow("start panel") << RepeatMark::start() << QString() << DialogAnswer::Ok << false
                                 << QString() << RepeatMark::start();
}

void MainWindowTest::repeatCountDialog()
{
    QFETCH(RepeatMark, mark);
    QFETCH(QString, choice);
    QFETCH(DialogAnswer, answer);
    QFETCH(bool, opens);
    QFETCH(QString, shownText);
    QFETCH(RepeatMark, after);

    frmMain window;
    showAndWait(window);
    // Index of step 5, the panel double-clicked in every row.
    const int panel = stepIndex(5);
    // A start on step 2 precedes the mark on step 5, so an end there closes a block.
    setProgram(window, ProgramBuilder().mark(2, RepeatMark::start()).mark(5, mark));

    CountDialogDriver driver;
    // Armed before the double click, because the dialog runs modally inside it.
    driver.arm(answer, choice);
    doubleClickPanel(window, panel);
    // For rows where nothing opened, this lets the armed timer run now; it finds no dialog and
    // seen stays false.
    driver.settle();

    QCOMPARE(driver.seen, opens);
    if (opens) {
        QCOMPARE(driver.shownText, shownText);
        // The dialog's selector must list exactly countSelectorEntries().
        QCOMPARE(driver.entries, countSelectorEntries());
        QCOMPARE(driver.title, QStringLiteral("リピート回数"));
        QCOMPARE(driver.clientSize, QSize(261, 135));
        // The dialog's parent is the main window.
        QCOMPARE(driver.owner, &window);
    }
    // The dialog is made for each use and gone afterwards.
    QVERIFY(!window.findChild<frmCycle *>());
    // The panel's mark must be the row's result, whatever the dialog did.
    QCOMPARE(window.program().steps[panel].repeatMark, after);
    // The start on step 2 is never touched by the dialog.
    QCOMPARE(window.program().steps[stepIndex(2)].repeatMark, RepeatMark::start());
    // Only a count that differs is an edit; a cancelled or unchanged dialog leaves none.
    QCOMPARE(window.program().changed, after != mark);
    // A continuous end is shown with the end marker as any end is.
    QCOMPARE(firstMismatch(window), QString());
}

// ---------------------------------------------------------------------------------------------
// Pop-up commands

void MainWindowTest::stepCommands_data()
{
    // Each row names the step by number and the command by its menu action's object name.
    QTest::addColumn<LightProgram>("before");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("command");
    QTest::addColumn<LightProgram>("after");

    // Clears one step; mnuRowDelete pulls every later step one to the left, and mnuRowInsert
    // pushes every step from here on one to the right.
    const QString clear = QStringLiteral("mnuDelete");
    const QString remove = QStringLiteral("mnuRowDelete");
    const QString insert = QStringLiteral("mnuRowInsert");

    {
        // On step 24 there is no step after it to push into, so insert only empties 24 and leaves
        // 1 to 23 as they were.
        const LightProgram full = fullStrip();
        LightProgram lost = full;
        lost.steps[stepIndex(24)] = Step{};
        QTest::newRow("insert on 24 only empties 24") << full << 24 << insert << lost;
    }
    {
        // Every step moves one to the left; the 21 of step 21 arrives on step 20 as 20.
        const LightProgram full = fullStrip();
        ProgramBuilder expected;
        // New step n is old step n + 1, with colour (n + 1) % kColourCount and time n % 21 + 1.
        // For n = 20 the time is 21, which is written as kFixedTimeIndex. Step 24 stays empty.
        for (int number = 1; number < kStepCount; ++number) {
            const int timeIndex = number % 21 + 1;
            expected.colour(number,
                            static_cast<LedColour>((number + 1) % kColourCount),
                            timeIndex == kLastTimeIndex ? kFixedTimeIndex : timeIndex);
        }
        // The start moves from 2 to 1 and the end, count 4, from 23 to 22.
        expected.mark(1, RepeatMark::start()).mark(22, RepeatMark::end(4));
        QTest::newRow("delete on 1 of a full strip")
            << full << 1 << remove << LightProgram(expected);
    }
    // Step 1's own colour is lost, the start and its colour move from 2 to 1, the end from 5 to 4,
    // and the blue of 24 to 23.
    QTest::newRow("delete on 1 moves the start on 2 to 1")
        << LightProgram(ProgramBuilder()
                            .colour(1, LedColour::White, 3)
                            .colour(2, LedColour::Red, 4)
                            .mark(2, RepeatMark::start())
                            .mark(5, RepeatMark::end(2))
                            .colour(24, LedColour::Blue, 5))
        << 1 << remove
        << LightProgram(ProgramBuilder()
                            .colour(1, LedColour::Red, 4)
                            .mark(1, RepeatMark::start())
                            .mark(4, RepeatMark::end(2))
                            .colour(23, LedColour::Blue, 5));
    // Everything moves one to the right: the start from 1 to 2, the end from 3 to 4, green from 23
    // to 24. Blue on step 24 has nowhere to go and is lost.
    QTest::newRow("insert on 1 moves everything right")
        << LightProgram(ProgramBuilder()
                            .colour(1, LedColour::White, 3)
                            .mark(1, RepeatMark::start())
                            .colour(2, LedColour::Red, 4)
                            .mark(3, RepeatMark::end(6))
                            .colour(23, LedColour::Green, 7)
                            .colour(24, LedColour::Blue, 5))
        << 1 << insert
        << LightProgram(ProgramBuilder()
                            .colour(2, LedColour::White, 3)
                            .mark(2, RepeatMark::start())
                            .colour(3, LedColour::Red, 4)
                            .mark(4, RepeatMark::end(6))
                            .colour(24, LedColour::Green, 7));
    // Deleting the last step clears it whole, mark included; nothing arrives from after it.
    QTest::newRow("delete on 24 empties 24")
        << LightProgram(ProgramBuilder()
                            .colour(23, LedColour::Red, 2)
                            .colour(24, LedColour::Off, 8)
                            .mark(24, RepeatMark::end(3)))
        << 24 << remove << LightProgram(ProgramBuilder().colour(23, LedColour::Red, 2));
    // A moved step with index 21 arrives with index 20, whether inserting or deleting, here from
    // step 3 to step 4 and to step 2.
    QTest::newRow("a time of 21 arrives as 20 on insert")
        << LightProgram(ProgramBuilder().colour(3, LedColour::Yellow, 21)) << 1 << insert
        << LightProgram(ProgramBuilder().colour(4, LedColour::Yellow, 20));
    QTest::newRow("a time of 21 arrives as 20 on delete")
        << LightProgram(ProgramBuilder().colour(3, LedColour::Yellow, 21)) << 1 << remove
        << LightProgram(ProgramBuilder().colour(2, LedColour::Yellow, 20));
    // A step before the insert point does not move, so its index 21 stays as it is.
    QTest::newRow("a time of 21 before the row stays")
        << LightProgram(ProgramBuilder().colour(3, LedColour::Yellow, 21)) << 5 << insert
        << LightProgram(ProgramBuilder().colour(3, LedColour::Yellow, 21));
    // Clear removes colour and time but keeps the end on step 5, so the block stays closed.
    QTest::newRow("clear keeps the mark")
        << LightProgram(ProgramBuilder()
                            .mark(2, RepeatMark::start())
                            .colour(5, LedColour::Red, 6)
                            .mark(5, RepeatMark::end(3)))
        << 5 << clear
        << LightProgram(ProgramBuilder().mark(2, RepeatMark::start()).mark(5, RepeatMark::end(3)));
    // Clearing an empty step leaves the program as it was, so changed must stay false.
    QTest::newRow("clear an empty step") << LightProgram() << 9 << clear << LightProgram();
    QTest::newRow("clear step 24")
        << LightProgram(ProgramBuilder().colour(24, LedColour::LightBlue, 21)) << 24 << clear
        << LightProgram();

    // Two coloured steps and every sensor setting different from its default, to show that
    // commands on steps leave the sensors alone.
    const LightProgram sensors = ProgramBuilder()
                                     .colour(1, LedColour::Red, 2)
                                     .colour(2, LedColour::Green, 3)
                                     .lightSlots(LightTile::B,
                                                 LightTile::C,
                                                 LightTile::A,
                                                 LightTile::D)
                                     .sensitivities(2, -4)
                                     .sound(true, true)
                                     .infrared(true, true);
    QTest::newRow("delete keeps the sensor controls")
        << sensors << 1 << remove
        << LightProgram(ProgramBuilder()
                            .colour(1, LedColour::Green, 3)
                            .lightSlots(LightTile::B, LightTile::C, LightTile::A, LightTile::D)
                            .sensitivities(2, -4)
                            .sound(true, true)
                            .infrared(true, true));
    QTest::newRow("insert keeps the sensor controls")
        << sensors << 2 << insert
        << LightProgram(ProgramBuilder()
                            .colour(1, LedColour::Red, 2)
                            .colour(3, LedColour::Green, 3)
                            .lightSlots(LightTile::B, LightTile::C, LightTile::A, LightTile::D)
                            .sensitivities(2, -4)
                            .sound(true, true)
                            .infrared(true, true));
}

// The right-click selects the step and opens the menu; the command then acts on the selected step.
void MainWindowTest::stepCommands()
{
    QFETCH(LightProgram, before);
    QFETCH(int, number);
    QFETCH(QString, command);
    QFETCH(LightProgram, after);

    frmMain window;
    showAndWait(window);
    // The program starts unchanged, so changed after the command tells whether the command altered
    // anything.
    setProgram(window, before);

    rightClickStep(window, stepIndex(number));
    // The right-click alone sets the selection, before any command runs.
    QCOMPARE(window.selectedStep(), stepIndex(number));
    runPopupCommand(window, window.stepMenu(), qPrintable(command));

    VERIFY_PROGRAM(window.program(), after);
    // A command that leaves the program as it was, such as clearing an empty step, is no edit.
    QCOMPARE(window.program().changed, !after.sameProgram(before));
    QCOMPARE(firstMismatch(window), QString());
}

void MainWindowTest::rightClickSelectsTheStep()
{
    // Shown, because the step menu has to open.
    frmMain window;
    showAndWait(window);
    // Index 6, step 7, is in view without scrolling.
    rightClickStep(window, 6);
    QCOMPARE(window.selectedStep(), 6);
    QVERIFY(window.stepMenu()->isVisible());
    window.stepMenu()->close();

    // Other buttons neither select nor open the menu.
    pressAndRelease(window.picAction(2), Qt::LeftButton);
    pressAndRelease(window.picAction(3), Qt::MiddleButton);
    QCOMPARE(window.selectedStep(), 6);
    QVERIFY(!window.stepMenu()->isVisible());

    // Index 20 needs the strip scrolled to the end, which rightClickStep() does.
    rightClickStep(window, 20);
    QCOMPARE(window.selectedStep(), 20);
    window.stepMenu()->close();
}

void MainWindowTest::clearRepeatMarkKeepsItsPartner()
{
    frmMain window;
    showAndWait(window);
    // Two blocks: start 2 and end 5 with count 3, then start 20 and a continuous end at 22.
    setProgram(window,
               ProgramBuilder()
                   .mark(2, RepeatMark::start())
                   .mark(5, RepeatMark::end(3))
                   .mark(20, RepeatMark::start())
                   .mark(22, RepeatMark::continuousEnd()));

    // The same filter menu serves panels and condition cells; filterIsCondition() false and
    // filterIndex() tell that it now targets panel 5.
    rightClickPanel(window, stepIndex(5));
    QVERIFY(!window.filterIsCondition());
    QCOMPARE(window.filterIndex(), stepIndex(5));
    // Clearing the end of the first block leaves its start on step 2.
    runPopupCommand(window, window.filterMenu(), "mnuFilterDelete");
    QVERIFY(window.program().changed);

    rightClickPanel(window, stepIndex(20));
    QCOMPARE(window.filterIndex(), stepIndex(20));
    // Clearing the start of the second block leaves its continuous end on step 22.
    runPopupCommand(window, window.filterMenu(), "mnuFilterDelete");

    VERIFY_PROGRAM(window.program(),
                   withMarks({{2, RepeatMark::start()}, {22, RepeatMark::continuousEnd()}}));
    QCOMPARE(firstMismatch(window), QString());
}

// ---------------------------------------------------------------------------------------------
// Sensor controls

void MainWindowTest::lightTileDrops_data()
{
    // Cells 0 and 2 form the detection pair, 1 and 3 the reaction pair. A fitting tile on one cell
    // fills its partner with the other tile of the pair: A on 0 puts B on 2, and D on 3 puts C on
    // 1.
    QTest::addColumn<CellDrops>("drops");
    QTest::addColumn<Slots>("after");

    using enum LightTile;
    const Slots empty{None, None, None, None};
    QTest::newRow("bright on 0") << CellDrops{{0, lightTile(A)}} << Slots{A, None, B, None};
    QTest::newRow("bright on 0, off on 3")
        << CellDrops{{0, lightTile(A)}, {3, lightTile(D)}} << Slots{A, C, B, D};
    QTest::newRow("dark on 2") << CellDrops{{2, lightTile(B)}} << Slots{A, None, B, None};
    QTest::newRow("bright on 2") << CellDrops{{2, lightTile(A)}} << Slots{B, None, A, None};
    QTest::newRow("lit on 1") << CellDrops{{1, lightTile(C)}} << Slots{None, C, None, D};
    QTest::newRow("off on 1") << CellDrops{{1, lightTile(D)}} << Slots{None, D, None, C};
    // Dark on 0 after bright on 0 swaps the pair round, so 2 gets bright.
    QTest::newRow("dark replaces bright on 0")
        << CellDrops{{0, lightTile(A)}, {0, lightTile(B)}} << Slots{B, None, A, None};
    // Each refused row leaves every slot empty.
    QTest::newRow("bright on 1 refused") << CellDrops{{1, lightTile(A)}} << empty;
    QTest::newRow("dark on 3 refused") << CellDrops{{3, lightTile(B)}} << empty;
    QTest::newRow("lit on 0 refused") << CellDrops{{0, lightTile(C)}} << empty;
    QTest::newRow("off on 2 refused") << CellDrops{{2, lightTile(D)}} << empty;
    // A reaction tile on detection cell 2 is refused and keeps the pair made by the first drop.
    QTest::newRow("wrong kind keeps the pair")
        << CellDrops{{0, lightTile(A)}, {2, lightTile(C)}} << Slots{A, None, B, None};
    QTest::newRow("colour tile refused") << CellDrops{{0, colourTile(LedColour::Red)}} << empty;
    QTest::newRow("repeat tile refused") << CellDrops{{1, kEndTile}} << empty;
    QTest::newRow("foreign drag refused") << CellDrops{{3, kForeign}} << empty;
}

void MainWindowTest::lightTileDrops()
{
    QFETCH(CellDrops, drops);
    QFETCH(Slots, after);

    // The window is not shown; drag events reach the cells directly.
    frmMain window;
    for (const CellDrop &drop : drops) {
        // Each drop starts unchanged, so changed afterwards belongs to that drop alone.
        window.program().changed = false;
        const LightProgram before = window.program();
        const DragAnswer answer = dragAndDrop(window.picActionA(drop.cell), drop.tile);
        // Where the cell took the drag, the drop put the tile there.
        QCOMPARE(answer.moveTaken, answer.status.isEmpty());
        // changed is set exactly when the program differs after the drop.
        QCOMPARE(window.program().changed, !window.program().sameProgram(before));
        // A refused drag can never leave the program changed.
        QVERIFY(answer.moveTaken || !window.program().changed);
    }
    QCOMPARE(window.program().sensors.lightSlots, after);
    // lightInUse() holds exactly when cells 0 and 1, one of each pair, are both filled.
    QCOMPARE(window.program().sensors.lightInUse(),
             after[0] != LightTile::None && after[1] != LightTile::None);
    QCOMPARE(firstMismatch(window), QString());
}

void MainWindowTest::clearLightPair_data()
{
    // Whichever cell is cleared, its partner is cleared with it: 0 and 2 go together, as do 1 and
    // 3.
    QTest::addColumn<int>("cell");
    QTest::addColumn<Slots>("after");

    using enum LightTile;
    QTest::newRow("cell 0") << 0 << Slots{None, C, None, D};
    QTest::newRow("cell 1") << 1 << Slots{A, None, B, None};
    QTest::newRow("cell 2") << 2 << Slots{None, C, None, D};
    QTest::newRow("cell 3") << 3 << Slots{A, None, B, None};
}

void MainWindowTest::clearLightPair()
{
    QFETCH(int, cell);
    QFETCH(Slots, after);

    frmMain window;
    showAndWait(window);
    // All four cells filled, and a start on step 4 so a right-click on its panel has a mark to
    // target.
    setProgram(window,
               ProgramBuilder()
                   .lightSlots(LightTile::A, LightTile::C, LightTile::B, LightTile::D)
                   .mark(4, RepeatMark::start()));
    // A right-click on a panel first: the cell's own right-click must take the target over.
    rightClickPanel(window, stepIndex(4));
    // The menu opened for the panel is closed without a command; the filter target stays on the
    // panel until the cell's right-click below.
    window.filterMenu()->close();

    pressAndRelease(window.picActionA(cell), Qt::RightButton);
    // After the cell's right-click the filter menu targets condition cells, at the cell that was
    // clicked.
    QVERIFY(window.filterIsCondition());
    QCOMPARE(window.filterIndex(), cell);
    runPopupCommand(window, window.filterMenu(), "mnuFilterDelete");

    QCOMPARE(window.program().sensors.lightSlots, after);
    // Clearing a light pair leaves the repeat mark the earlier panel right-click targeted.
    QCOMPARE(window.program().steps[stepIndex(4)].repeatMark, RepeatMark::start());
    QVERIFY(window.program().changed);
    QCOMPARE(firstMismatch(window), QString());
}

void MainWindowTest::switchButtons_data()
{
    // Every combination of panel, state before and half clicked: 2 × 2 × 2 = 8 rows.
    QTest::addColumn<bool>("infrared");
    QTest::addColumn<bool>("onBefore");
    QTest::addColumn<bool>("clickOn");

    for (bool infrared : {false, true}) {
        for (bool onBefore : {false, true}) {
            for (bool clickOn : {false, true}) {
                QTest::addRow("%s %s, click %s",
                              infrared ? "C" : "B",
                              onBefore ? "on" : "off",
                              clickOn ? "on" : "off")
                    << infrared << onBefore << clickOn;
            }
        }
    }
}

void MainWindowTest::switchButtons()
{
    QFETCH(bool, infrared);
    QFETCH(bool, onBefore);
    QFETCH(bool, clickOn);

    frmMain window;
    showAndWait(window);
    // Showing the panel first makes its switch halves visible and clickable.
    window.action(infrared ? QStringLiteral("mnuEqC") : QStringLiteral("mnuEqb"))->trigger();
    SwitchButton *on = infrared ? window.PicRay0() : window.PicSound0();
    SwitchButton *off = infrared ? window.PicRay1() : window.PicSound1();
    QVERIFY(on->isVisible());
    // A click on the on half brings the switch on before the measured click.
    if (onBefore)
        pressAndRelease(on, Qt::LeftButton);
    // Cleared so that only the measured click can set changed.
    window.program().changed = false;

    // Clicks the on half or the off half, as the row says.
    pressAndRelease(clickOn ? on : off, Qt::LeftButton);

    const SensorSettings &sensors = window.program().sensors;
    // The switch ends in the state of the half clicked, whatever it was before.
    QCOMPARE(infrared ? sensors.infraredOn : sensors.soundOn, clickOn);
    QCOMPARE(infrared ? window.infraredIndicatorOn() : window.soundIndicatorOn(), clickOn);
    // The other panel's switch is not touched.
    QVERIFY(!(infrared ? sensors.soundOn : sensors.infraredOn));
    // Pressing the half that is lit already changes nothing and leaves nothing to save.
    QCOMPARE(window.program().changed, clickOn != onBefore);
    QCOMPARE(firstMismatch(window), QString());
}

void MainWindowTest::switchButtonPressedLook()
{
    frmMain window;
    showAndWait(window);
    // Both panels are shown, so all four halves are visible.
    window.action(QStringLiteral("mnuEqb"))->trigger();
    window.action(QStringLiteral("mnuEqC"))->trigger();

    // Both switches are off: the off halves are lit, the on halves dark; a held half lights up
    // and goes back to its state's look when let go outside.
    const struct
    {
        SwitchButton *button;
        const char *dark;
        const char *lit;
        bool chosen;
    } buttons[] = {
        {window.PicSound0(), "switch_on_raised", "switch_on_pressed", false},
        {window.PicSound1(), "switch_off_raised", "switch_off_pressed", true},
        {window.PicRay0(), "switch_on_raised", "switch_on_pressed", false},
        {window.PicRay1(), "switch_off_raised", "switch_off_pressed", true},
    };
    for (const auto &row : buttons) {
        const QPixmap dark = artworkPixmap(QString::fromLatin1(row.dark));
        const QPixmap lit = artworkPixmap(QString::fromLatin1(row.lit));
        const QPixmap resting = row.chosen ? lit : dark;
        QVERIFY(samePicture(row.button->pixmap(), resting));
        // Tried with both the left and the right button.
        for (Qt::MouseButton mouseButton : {Qt::LeftButton, Qt::RightButton}) {
            QTest::mousePress(row.button, mouseButton);
            // While the button is held the half shows its pressed picture, even a half that is not
            // chosen.
            QVERIFY(samePicture(row.button->pixmap(), lit));
            // Released at (-5, -5), outside the half, so the press does not count as a click and
            // the half goes back to its resting picture.
            QTest::mouseRelease(row.button, mouseButton, {}, QPoint(-5, -5));
            QVERIFY(samePicture(row.button->pixmap(), resting));
        }
    }
    // Releasing outside turned nothing on: both switches are still off.
    QVERIFY(!window.program().sensors.soundOn);
    QVERIFY(!window.program().sensors.infraredOn);
}

void MainWindowTest::switchesShowTheirState_data()
{
    // Each row: which panel, the state to set, and the accessible names expected on its two
    // halves.
    QTest::addColumn<bool>("infrared");
    QTest::addColumn<bool>("on");
    QTest::addColumn<QString>("onName");
    QTest::addColumn<QString>("offName");

    // To a screen reader the "on" half is the switch, a check box whose name says its state;
    // the "off" half is the button that turns it off.
    QTest::newRow("B on") << false << true << QStringLiteral("音センサー、オン")
                          << QStringLiteral("音センサーをオフにする");
    QTest::newRow("B off") << false << false << QStringLiteral("音センサー、オフ")
                           << QStringLiteral("音センサーをオフにする");
    QTest::newRow("C on") << true << true << QStringLiteral("赤外線センサー、オン")
                          << QStringLiteral("赤外線センサーをオフにする");
    QTest::newRow("C off") << true << false << QStringLiteral("赤外線センサー、オフ")
                           << QStringLiteral("赤外線センサーをオフにする");
}

// How bright a part of the panel looks, 0 to 255: the lit half of a switch shines, the dark
// one does not, whatever the artwork's colours.
double brightness(const QImage &panel, const QRect &part)
{
    // Sums the grey level of every pixel in the rectangle, bounds included, and divides by its
    // area. A 2 × 2 part with greys 0, 0, 255 and 255 gives 127.5. The rectangle must lie inside
    // the image.
    double sum = 0;
    for (int y = part.top(); y <= part.bottom(); ++y) {
        for (int x = part.left(); x <= part.right(); ++x)
            sum += qGray(panel.pixel(x, y));
    }
    return sum / (part.width() * part.height());
}

void MainWindowTest::switchesShowTheirState()
{
    QFETCH(bool, infrared);
    QFETCH(bool, on);
    QFETCH(QString, onName);
    QFETCH(QString, offName);

    frmMain window;
    showAndWait(window);
    // Shows the panel so its pixels can be grabbed.
    window.action(infrared ? QStringLiteral("mnuEqC") : QStringLiteral("mnuEqb"))->trigger();
    QWidget *panel = infrared ? window.picC() : window.picB();
    SwitchButton *onHalf = infrared ? window.PicRay0() : window.PicSound0();
    SwitchButton *offHalf = infrared ? window.PicRay1() : window.PicSound1();
    // One click on the half that sets the row's state.
    pressAndRelease(on ? onHalf : offHalf, Qt::LeftButton);

    // What the pupil sees: the panel's own pixels, each half's picture area.
    const QImage pixels = panel->grab().toImage();
    // Each half is measured over an area of the artwork's size at the half's position in the
    // panel; the halves' positions are taken as coordinates inside the panel.
    const QSize pictureSize = artworkPixmap(QStringLiteral("switch_on_raised")).size();
    const double onLight = brightness(pixels, QRect(onHalf->pos(), pictureSize));
    const double offLight = brightness(pixels, QRect(offHalf->pos(), pictureSize));
    const double lit = on ? onLight : offLight;
    const double dark = on ? offLight : onLight;
    // Half of the scale apart at least: a glance tells them apart.
    QVERIFY2(lit > dark + 64, qPrintable(QStringLiteral("lit %1, dark %2").arg(lit).arg(dark)));

    QCOMPARE(onHalf->accessibleName(), onName);
    QCOMPARE(offHalf->accessibleName(), offName);
    // Only the on half is reported as a check box, and its checked state follows the switch.
    QAccessibleInterface *onSwitch = QAccessible::queryAccessibleInterface(onHalf);
    QCOMPARE(onSwitch->role(), QAccessible::CheckBox);
    QCOMPARE(bool(onSwitch->state().checked), on);
}

void MainWindowTest::switchesByKeyboard()
{
    frmMain window;
    showAndWait(window);
    // Panel B is shown, so its switch can take the focus.
    window.action(QStringLiteral("mnuEqb"))->trigger();
    const SensorSettings &sensors = window.program().sensors;

    // One focus stop for the switch, where Space turns it over.
    SwitchButton *onHalf = window.PicSound0();
    QCOMPARE(onHalf->focusPolicy(), Qt::StrongFocus);
    QCOMPARE(window.PicSound1()->focusPolicy(), Qt::NoFocus);
    onHalf->setFocus();
    // Space, Return, Enter and Space again each turn the switch over: on, off, on, off. It ends
    // off after the four keys.
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        // The state before each key, so each key is checked to turn the switch over exactly once.
        const bool wasOn = sensors.soundOn;
        QTest::keyClick(onHalf, key);
        QCOMPARE(sensors.soundOn, !wasOn);
        QCOMPARE(onHalf->isSelected(), sensors.soundOn);
        QCOMPARE(window.PicSound1()->isSelected(), !sensors.soundOn);
    }
    // Each turn is a step of its own to undo.
    window.undo();
    // Undoing the last key, the second Space, turns the switch back on.
    QVERIFY(sensors.soundOn);
    QCOMPARE(firstMismatch(window), QString());
}

void MainWindowTest::togglingPanelsSwitchesThemOff()
{
    frmMain window;
    showAndWait(window);
    QAction *panelB = window.action(QStringLiteral("mnuEqb"));
    QAction *panelC = window.action(QStringLiteral("mnuEqC"));
    // A reference into the window's program, so every check reads the state as it is after each
    // gesture.
    const SensorSettings &sensors = window.program().sensors;

    panelB->trigger();
    QVERIFY(sensors.soundShown);
    QVERIFY(panelB->isChecked());
    pressAndRelease(window.PicSound0(), Qt::LeftButton);
    QVERIFY(sensors.soundOn);
    // Cleared after the switch went on, so only the hiding and showing are measured below.
    window.program().changed = false;

    // Hiding and showing again finds the switch off.
    panelB->trigger();
    QVERIFY(!sensors.soundShown);
    QVERIFY(!sensors.soundOn);
    panelB->trigger();
    QVERIFY(sensors.soundShown);
    QVERIFY(!sensors.soundOn);
    QVERIFY(!window.soundIndicatorOn());
    // Hiding and showing again left the switch off, yet the test expects changed to stay false.
    QVERIFY(!window.program().changed);

    // Showing C leaves B's switch on; C's own switch starts off.
    pressAndRelease(window.PicSound0(), Qt::LeftButton);
    window.program().changed = false;
    // Showing C changes nothing of B.
    panelC->trigger();
    QVERIFY(sensors.infraredShown);
    QVERIFY(sensors.soundOn);
    QVERIFY(!sensors.infraredOn);
    pressAndRelease(window.PicRay0(), Qt::LeftButton);
    window.program().changed = false;
    // C hidden and shown again: its switch, turned on before, comes back off, and B's switch stays
    // on.
    panelC->trigger();
    panelC->trigger();
    QVERIFY(sensors.infraredShown);
    QVERIFY(!sensors.infraredOn);
    QVERIFY(sensors.soundOn);
    QVERIFY(!window.program().changed);
    QCOMPARE(firstMismatch(window), QString());
}

void MainWindowTest::pictureButtons_data()
{
    // Each row: which button, the mouse button, whether it is released outside, and whether that
    // makes a click.
    QTest::addColumn<bool>("report");
    QTest::addColumn<int>("mouseButton");
    QTest::addColumn<bool>("releaseOutside");
    QTest::addColumn<bool>("clicks");

    // Only a left press released on the button is a click; right presses and releases outside are
    // not.
    for (bool report : {false, true}) {
        const char *name = report ? "report" : "transfer";
        QTest::addRow("%s, left click", name) << report << int(Qt::LeftButton) << false << true;
        QTest::addRow("%s, right click", name) << report << int(Qt::RightButton) << false << false;
        QTest::addRow("%s, left press, dragged off", name)
            << report << int(Qt::LeftButton) << true << false;
        QTest::addRow("%s, right press, dragged off", name)
            << report << int(Qt::RightButton) << true << false;
    }
}

void MainWindowTest::pictureButtons()
{
    QFETCH(bool, report);
    QFETCH(int, mouseButton);
    QFETCH(bool, releaseOutside);
    QFETCH(bool, clicks);

    frmMain window;
    showAndWait(window);
    // The device is shown as connected before the buttons are pressed.
    window.showDeviceConnected(true);
    PictureButton *button = report ? window.PicReporticon() : window.PicSendicon();
    // The same resting positions as PicReporticon and PicSendicon in layout_data().
    const QPoint resting = report ? QPoint(160, 11) : QPoint(173, 11);
    QCOMPARE(button->pos(), resting);
    QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
    int transfers = 0;
    int reports = 0;
    // Counts the two signals, so the test can tell that a click emits only the signal of its own
    // button.
    connect(&window, &frmMain::transferRequested, this, [&] { ++transfers; });
    connect(&window, &frmMain::reportRequested, this, [&] { ++reports; });
    // A click on the report button opens the report window; close it when it comes.
    int reportWindows = 0;
    QTimer closer;
    // Closes the report window once it runs modally, and counts how often one opened.
    connect(&closer, &QTimer::timeout, this, [&] {
        if (auto *opened = qobject_cast<frmPrint *>(QApplication::activeModalWidget())) {
            ++reportWindows;
            opened->close();
        }
    });
    // Polls every 10 ms for as long as the test runs, including inside the report window's modal
    // loop.
    closer.start(10);

    const auto mouse = Qt::MouseButton(mouseButton);
    const QPoint inside = button->rect().center();
    QTest::mousePress(button, mouse, {}, inside);
    // While pressed, the button is drawn one pixel right and one down.
    QCOMPARE(button->pos(), resting + QPoint(1, 1));
    QVERIFY(button->isPressed());
    // Released below and to the left of the button, after moving there, as a pupil dragging off
    // would.
    const QPoint releaseAt = releaseOutside ? QPoint(-30, button->height() + 20) : inside;
    if (releaseOutside)
        QTest::mouseMove(button, releaseAt);
    QTest::mouseRelease(button, mouse, {}, releaseAt);

    // Back at the resting position and no longer pressed, however the press ended.
    QCOMPARE(button->pos(), resting);
    QVERIFY(!button->isPressed());
    QCOMPARE(report ? reports : transfers, clicks ? 1 : 0);
    QCOMPARE(report ? transfers : reports, 0);
    // A report window opens only for a left click on the report button.
    QCOMPARE(reportWindows, report && clicks ? 1 : 0);
    // Neither button edits the program.
    QVERIFY(!window.program().changed);
}

void MainWindowTest::shortcutsTogglePanels_data()
{
    // Ctrl plus B toggles panel B, Ctrl plus C panel C.
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("infrared");

    QTest::newRow("Ctrl+B") << int(Qt::Key_B) << false;
    QTest::newRow("Ctrl+C") << int(Qt::Key_C) << true;
}

void MainWindowTest::shortcutsTogglePanels()
{
    QFETCH(int, key);
    QFETCH(bool, infrared);

    frmMain window;
    showAndWait(window);
    // Window shortcuts only fire while their window is active, so the test waits until it is.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    const SensorSettings &sensors = window.program().sensors;
    QWidget *panel = infrared ? window.picC() : window.picB();

    // The first press shows the panel of its key and leaves the other panel hidden.
    QTest::keyClick(&window, Qt::Key(key), Qt::ControlModifier);
    QCOMPARE(infrared ? sensors.infraredShown : sensors.soundShown, true);
    QCOMPARE(infrared ? sensors.soundShown : sensors.infraredShown, false);
    QVERIFY(panel->isVisible());
    // The second press hides it again.
    QTest::keyClick(&window, Qt::Key(key), Qt::ControlModifier);
    QCOMPARE(infrared ? sensors.infraredShown : sensors.soundShown, false);
    QVERIFY(!panel->isVisible());
    // Showing and hiding panels is not counted as an edit.
    QVERIFY(!window.program().changed);
    QCOMPARE(firstMismatch(window), QString());
}

// A pupil who clicked into a time box and then presses Ctrl+C still means the menu item.
void MainWindowTest::ctrlCTogglesPanelCWhileATimeBoxHasFocus()
{
    // Shown and active, so the menu shortcuts can fire.
    frmMain window;
    showAndWait(window);
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Step 1 red, so its time box is enabled and can be clicked.
    setProgram(window, ProgramBuilder().colour(1, LedColour::Red, 4));

    QLineEdit *timeBox = window.UpDown1(0)->TxtInside();
    // A click into the time box, where a pupil would expect typed keys to go.
    pressAndRelease(timeBox, Qt::LeftButton);
    // The box only shows the time; it never takes the keyboard, so Ctrl+C stays the menu's.
    QVERIFY(QApplication::focusWidget() != timeBox);

    // The key goes where a real key goes: to the widget with the focus.
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
    // Ctrl+B first: panel B must appear through the same route of key delivery.
    QTest::keyClick(target, Qt::Key_B, Qt::ControlModifier);
    QVERIFY(window.program().sensors.soundShown);
    // The focus is read again, since showing panel B may have moved it.
    target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
    QTest::keyClick(target, Qt::Key_C, Qt::ControlModifier);
    QVERIFY(window.program().sensors.infraredShown);
}

void MainWindowTest::sliders_data()
{
    // Each row: which slider, whether it is dragged or set, and the value, where a drag uses only
    // the sign.
    QTest::addColumn<bool>("sound");
    QTest::addColumn<bool>("drag");
    QTest::addColumn<int>("value"); // for a drag: the direction, +1 or -1

    QTest::newRow("light set to +3") << false << false << 3;
    QTest::newRow("light set to -2") << false << false << -2;
    QTest::newRow("light dragged up") << false << true << 1;
    QTest::newRow("light dragged down") << false << true << -1;
    QTest::newRow("sound set to -5") << true << false << -5;
    QTest::newRow("sound set to +4") << true << false << 4;
    QTest::newRow("sound dragged right") << true << true << 1;
    QTest::newRow("sound dragged left") << true << true << -1;
}

void MainWindowTest::sliders()
{
    QFETCH(bool, sound);
    QFETCH(bool, drag);
    QFETCH(int, value);

    frmMain window;
    showAndWait(window);
    // The sound slider sits on panel B, which must be shown first.
    if (sound)
        window.action(QStringLiteral("mnuEqb"))->trigger();
    cpvSlider *slider = sound ? window.soundSlider() : window.lightSlider();
    QVERIFY(slider->isVisible());

    if (drag) {
        // Right is more sensitive on the sound slider, up on the light slider.
        const QPoint offset = sound ? QPoint(25 * value, 0) : QPoint(0, -20 * value);
        dragThumb(slider, offset);
        // The drag must move the value to the side of zero its direction says.
        QVERIFY(value > 0 ? slider->value() > 0 : slider->value() < 0);
    } else {
        // setValue() must accept the value; each row lies on the slider's scale.
        QVERIFY(slider->setValue(value));
    }

    const SensorSettings &sensors = window.program().sensors;
    // The program holds whatever the slider ends on.
    QCOMPARE(sound ? sensors.soundSensitivity : sensors.lightSensitivity, slider->value());
    // The other sensitivity stays at its default of 0.
    QCOMPARE(sound ? sensors.lightSensitivity : sensors.soundSensitivity, 0);
    // A new sensitivity is an edit to save.
    QVERIFY(window.program().changed);
}

// ---------------------------------------------------------------------------------------------
// Across the window

void MainWindowTest::layout_data()
{
    // Each row names a widget and its geometry relative to its parent.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");

    // Colour tiles are 53 pixels apart, starting at x 31; picLed8 and picLed9 are listed
    // separately with their own geometry.
    const std::array<int, 8> colourX = {31, 84, 137, 190, 243, 296, 349, 402};
    for (int k = 0; k < kColourCount; ++k)
        QTest::addRow("picLed%d", k)
            << QStringLiteral("picLed%1").arg(k) << QRect(colourX[k], 31, 45, 45);
    const struct
    {
        const char *name;
        QRect geometry;
    } rows[] = {
        {"picLed8", {496, 31, 46, 46}},        {"picLed9", {555, 31, 45, 45}},
        {"picHolder", {148, 116, 458, 138}},   {"picContent", {1, 1, 1344, 119}},
        {"HScroll1", {0, 120, 459, 19}},       {"picLedA0", {20, 300, 46, 46}},
        {"picLedA1", {74, 300, 46, 46}},       {"picLedA2", {149, 300, 46, 46}},
        {"picLedA3", {205, 300, 46, 46}},      {"picActionA0", {277, 300, 46, 46}},
        {"picActionA1", {338, 300, 46, 46}},   {"picActionA2", {407, 300, 46, 46}},
        {"picActionA3", {469, 300, 46, 46}},   {"picB", {9, 367, 307, 95}},
        {"picC", {324, 367, 307, 93}},         {"PicBbg", {112, 368, 85, 89}},
        {"PicCbg", {424, 368, 85, 89}},        {"PicSend", {3, 380, 309, 73}},
        {"PicReport", {325, 380, 301, 71}},    {"Line2_5", {318, 469, 1, 72}},
        {"PicBottomlogo", {512, 467, 89, 72}}, {"PicSendicon", {173, 11, 104, 45}},
        {"PicWarning", {147, 21, 33, 31}},     {"txtTrans", {32, 28, 102, 17}},
        {"PicReporticon", {160, 11, 106, 50}}, {"PicSoundopt1", {23, 41, 29, 14}},
        {"PicSoundopt2", {23, 60, 28, 14}},    {"PicSound0", {56, 39, 65, 17}},
        {"PicSound1", {56, 60, 65, 17}},       {"PicRayopt1", {160, 41, 29, 19}},
        {"PicRayopt2", {160, 60, 28, 19}},     {"PicRay0", {192, 39, 65, 17}},
        {"PicRay1", {192, 60, 65, 17}},
    };
    for (const auto &row : rows)
        QTest::newRow(row.name) << QString::fromLatin1(row.name) << row.geometry;
}

// The geometry is checked on a window that was only constructed, never shown.
void MainWindowTest::layout()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);

    frmMain window;
    // A widget that cannot be found fails the row instead of crashing.
    const auto *widget = window.findChild<QWidget *>(name);
    QVERIFY(widget);
    QCOMPARE(widget->geometry(), geometry);
}

// Each palette and light tile carries a small copy of its own picture while dragged.
void MainWindowTest::everyTileDragsItsOwnPicture()
{
    frmMain window;
    const QList<DragTile *> tiles = window.findChildren<DragTile *>();
    // Fourteen tiles: every DragTile the window makes.
    QCOMPARE(tiles.size(), 14);
    for (const DragTile *tile : tiles) {
        const QPixmap image = tile->dragImage();
        QVERIFY2(!image.isNull(), qPrintable(tile->objectName()));
        // 32 by 32 in device-independent pixels, whatever the screen's scale.
        QCOMPARE(image.deviceIndependentSize().toSize(), QSize(32, 32));
        // The picture of the tile itself, not of another one: the same colours on the whole.
        const auto average = [](const QPixmap &picture) {
            return picture.toImage()
                .convertToFormat(QImage::Format_RGB32)
                .scaled(1, 1, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .pixelColor(0, 0);
        };
        const QColor drawn = average(image);
        const QColor shown = average(tile->pixmap());
        // Sum of the three channel differences between the average of the drag image and the
        // average of the tile's own picture.
        const int difference = std::abs(drawn.red() - shown.red())
                               + std::abs(drawn.green() - shown.green())
                               + std::abs(drawn.blue() - shown.blue());
        // Under 40 in total: near enough to be a copy of the same picture, far enough from another
        // tile's colours.
        QVERIFY2(difference < 40,
                 qPrintable(QStringLiteral("%1: %2 against %3")
                                .arg(tile->objectName(), drawn.name(), shown.name())));
    }
}

// Eight columns to the viewport: 53.33 pixels apart, rounded, the last one a pixel further.
void MainWindowTest::stepColumns()
{
    frmMain window;
    for (int i = 0; i < kStepCount; ++i) {
        // x = round(34 + 53.33 × i), and the last one pixel more. Index 1 gives 87.33, so 87;
        // index 23 gives 1260.59, so 1261, plus 1 makes 1262.
        const int x = static_cast<int>(std::lround(34 + 53.33 * i)) + (i == kStepCount - 1 ? 1 : 0);
        const QString step = QStringLiteral("step %1").arg(i + 1);
        QVERIFY2(window.picAction(i)->geometry() == QRect(x, 40, 45, 45), qPrintable(step));
        // Each marker panel sits 14 pixels left of its step picture and above it, at y 13.
        QVERIFY2(window.pnlCycle(i)->geometry() == QRect(x - 14, 13, 22, 21), qPrintable(step));
        // Each selector sits under its step picture at y 91.
        QVERIFY2(window.UpDown1(i)->geometry() == QRect(x, 91, 44, 21), qPrintable(step));
        // Each number label says the step's number and is centred over its picture.
        const auto *number = window.findChild<QLabel *>(QStringLiteral("lblNumber%1").arg(i));
        QVERIFY2(number, qPrintable(step));
        QCOMPARE(number->text(), QString::number(i + 1));
        QCOMPARE(number->y(), 19);
        QCOMPARE(number->geometry().center().x(), window.picAction(i)->geometry().center().x());
    }
    QCOMPARE(window.picAction(0)->x(), 34);
    // The first and last columns, as the formula above gives them.
    QCOMPARE(window.picAction(kStepCount - 1)->x(), 1262);
}

void MainWindowTest::changedRules_data()
{
    // Each row: a gesture and whether the program counts as changed afterwards.
    QTest::addColumn<Gesture>("gesture");
    QTest::addColumn<bool>("changed");

    using enum Gesture;
    const struct
    {
        const char *name;
        Gesture gesture;
        bool changed;
    } rows[] = {
        // A gesture is an edit exactly when the program differs afterwards: a click, a refused
        // or meaningless drop, a cancelled dialog leave nothing to save, and a time or a
        // sensitivity is as much the pupil's work as a colour.
        {"left press on a step", LeftPressOnStep, false},
        {"middle press on a step", MiddlePressOnStep, false},
        {"right press on a step, menu dismissed", RightPressOnStepDismissed, false},
        {"left press on a panel", LeftPressOnPanel, false},
        {"right press on a panel, menu dismissed", RightPressOnPanelDismissed, false},
        {"left press on a cell", LeftPressOnCell, false},
        {"right press on a cell, menu dismissed", RightPressOnCellDismissed, false},
        {"colour dropped on a step", ColourDropOnStep, true},
        {"repeat tile dropped on a step", RepeatTileDropOnStep, false},
        {"light tile dropped on a step", LightTileDropOnStep, false},
        {"foreign drag dropped on a step", ForeignDropOnStep, false},
        {"colour dropped on a panel", ColourDropOnPanel, false},
        {"light tile dropped on a panel", LightTileDropOnPanel, false},
        {"foreign drag dropped on a panel", ForeignDropOnPanel, false},
        {"accepted start", AcceptedStartDrop, true},
        {"accepted end over an end", AcceptedEndDropOnEnd, true},
        {"refused start on panel 24", RefusedStartDropOnLastPanel, false},
        {"refused start inside a block", RefusedStartDropInsideBlock, false},
        {"refused end on panel 1", RefusedEndDropOnFirstPanel, false},
        {"refused end after an end", RefusedEndDropAfterEnd, false},
        {"fitting light tile on a cell", FittingLightTileDropOnCell, true},
        {"light tile of the wrong kind on a cell", WrongKindLightTileDropOnCell, false},
        {"colour dropped on a cell", ColourDropOnCell, false},
        {"foreign drag dropped on a cell", ForeignDropOnCell, false},
        {"double click on an empty panel", DoubleClickEmptyPanel, false},
        {"double click on a start panel", DoubleClickStartPanel, false},
        {"double click on an end panel, OK", DoubleClickEndPanelOk, false},
        {"double click on an end panel, Cancel", DoubleClickEndPanelCancel, false},
        {"double click on an end panel, close box", DoubleClickEndPanelCloseBox, false},
        {"double click on an end panel, new count", DoubleClickEndPanelNewCount, true},
        {"clear step", ClearStepCommand, true},
        {"delete row", DeleteRowCommand, true},
        {"insert row", InsertRowCommand, true},
        {"clear repeat mark", ClearRepeatMarkCommand, true},
        {"clear light pair", ClearLightPairCommand, true},
        {"sound on button", SoundOnClick, true},
        {"sound off button", SoundOffClick, false},
        {"infrared on button", InfraredOnClick, true},
        {"infrared off button", InfraredOffClick, false},
        {"show or hide B", ToggleSoundPanel, false},
        {"show or hide C", ToggleInfraredPanel, false},
        {"time spun up", SpinTimeUp, true},
        {"time spun down", SpinTimeDown, true},
        {"light slider set", LightSliderValue, true},
        {"light slider dragged", LightSliderDrag, true},
        {"sound slider set", SoundSliderValue, true},
        {"sound slider dragged", SoundSliderDrag, true},
        {"program initialised", InitialiseProgram, false},
        {"strip scrolled", ScrollStrip, false},
        {"transfer button", TransferButtonClick, false},
        {"report button", ReportButtonClick, false},
        {"press on a palette tile", PressOnPaletteTile, false},
        {"press on a light tile", PressOnLightTile, false},
        {"refresh", Refresh, false},
    };
    for (const auto &row : rows)
        QTest::newRow(row.name) << row.gesture << row.changed;
}

namespace {

// The window every gesture starts from, shown and with a light connected.
void setUpForGestures(frmMain &window)
{
    // A failure inside showAndWait() returns only from it, so this helper goes on; callers check
    // QTest::currentTestFailed() afterwards.
    showAndWait(window);
    // The device is shown as connected before any gesture runs.
    window.showDeviceConnected(true);
    // Step 1 red at 1.0 s, a block from 2 to 5, condition 1 complete, B and C shown and off.
    setProgram(window,
               ProgramBuilder()
                   .colour(1, LedColour::Red, 2)
                   .colour(2, LedColour::Green)
                   .mark(2, RepeatMark::start())
                   .mark(5, RepeatMark::end(3))
                   .lightSlots(LightTile::A, LightTile::C, LightTile::B, LightTile::D)
                   .sound(true, false)
                   .infrared(true, false));
}

// One gesture as the pupil makes it, on the window setUpForGestures() prepared.
void performGesture(frmMain &window, Gesture gesture)
{
    // One driver per gesture, armed only in the dialog cases. A failing check in a case returns
    // only from this function, so callers check QTest::currentTestFailed() next.
    CountDialogDriver driver;
    using enum Gesture;
    switch (gesture) {
    case LeftPressOnStep:
        // A left press on step 1 neither edits nor selects.
        pressAndRelease(window.picAction(0), Qt::LeftButton);
        break;
    case MiddlePressOnStep:
        pressAndRelease(window.picAction(0), Qt::MiddleButton);
        break;
    case RightPressOnStepDismissed:
        // The menu opens and is dismissed without a command.
        rightClickStep(window, 0);
        QVERIFY(window.stepMenu()->isVisible());
        window.stepMenu()->close();
        break;
    case LeftPressOnPanel:
        // Panel 3, inside the block from 2 to 5.
        pressAndRelease(window.pnlCycle(2), Qt::LeftButton, window.pnlCycle(2)->rect().center());
        break;
    case RightPressOnPanelDismissed:
        rightClickPanel(window, 2);
        QVERIFY(window.filterMenu()->isVisible());
        window.filterMenu()->close();
        break;
    case LeftPressOnCell:
        pressAndRelease(window.picActionA(1), Qt::LeftButton);
        break;
    case RightPressOnCellDismissed:
        pressAndRelease(window.picActionA(1), Qt::RightButton);
        QVERIFY(window.filterMenu()->isVisible());
        window.filterMenu()->close();
        break;
    case ColourDropOnStep:
        // Index 3 is step 4, empty in the prepared program.
        dropOn(window.picAction(3), colourTile(LedColour::White));
        break;
    case RepeatTileDropOnStep:
        dropOn(window.picAction(3), kStartTile);
        break;
    case LightTileDropOnStep:
        dropOn(window.picAction(3), lightTile(LightTile::A));
        break;
    case ForeignDropOnStep:
        dropOn(window.picAction(3), kForeign);
        break;
    case ColourDropOnPanel:
        dropOn(window.pnlCycle(3), colourTile(LedColour::White));
        break;
    case LightTileDropOnPanel:
        dropOn(window.pnlCycle(3), lightTile(LightTile::D));
        break;
    case ForeignDropOnPanel:
        dropOn(window.pnlCycle(3), kForeign);
        break;
    case AcceptedStartDrop:
        // Step 7 lies after the block's end on 5, so a start is taken there.
        dropOn(window.pnlCycle(stepIndex(7)), kStartTile);
        QCOMPARE(window.program().steps[stepIndex(7)].repeatMark, RepeatMark::start());
        break;
    case AcceptedEndDropOnEnd:
        // Dropping an end on the end(3) at step 5 writes end(1).
        dropOn(window.pnlCycle(stepIndex(5)), kEndTile);
        QCOMPARE(window.program().steps[stepIndex(5)].repeatMark, RepeatMark::end(1));
        break;
    case RefusedStartDropOnLastPanel:
        dropOn(window.pnlCycle(stepIndex(24)), kStartTile);
        break;
    case RefusedStartDropInsideBlock:
        // Step 4 lies inside the block from 2 to 5.
        dropOn(window.pnlCycle(stepIndex(4)), kStartTile);
        break;
    case RefusedEndDropOnFirstPanel:
        dropOn(window.pnlCycle(stepIndex(1)), kEndTile);
        break;
    case RefusedEndDropAfterEnd:
        // The nearest mark before step 8 is the end on 5, so another end is refused.
        dropOn(window.pnlCycle(stepIndex(8)), kEndTile);
        break;
    case FittingLightTileDropOnCell:
        // The dark tile fits detection cell 0, replacing the bright one that was there.
        dropOn(window.picActionA(0), lightTile(LightTile::B));
        break;
    case WrongKindLightTileDropOnCell:
        // A reaction tile on a detection cell is refused.
        dropOn(window.picActionA(0), lightTile(LightTile::C));
        break;
    case ColourDropOnCell:
        dropOn(window.picActionA(2), colourTile(LedColour::Purple));
        break;
    case ForeignDropOnCell:
        dropOn(window.picActionA(3), kForeign);
        break;
    case DoubleClickEmptyPanel:
        // Step 9 has no mark, so no dialog opens and settle() lets the armed look find nothing.
        driver.arm(DialogAnswer::Ok);
        doubleClickPanel(window, stepIndex(9));
        driver.settle();
        QVERIFY(!driver.seen);
        break;
    case DoubleClickStartPanel:
        driver.arm(DialogAnswer::Ok);
        // Step 2 holds a start, which has no count to choose.
        doubleClickPanel(window, stepIndex(2));
        driver.settle();
        QVERIFY(!driver.seen);
        break;
    case DoubleClickEndPanelOk:
    case DoubleClickEndPanelCancel:
    case DoubleClickEndPanelCloseBox:
        // The end on step 5 keeps count 3 with each of these answers, so none is an edit.
        driver.arm(gesture == DoubleClickEndPanelOk       ? DialogAnswer::Ok
                   : gesture == DoubleClickEndPanelCancel ? DialogAnswer::Cancel
                                                          : DialogAnswer::CloseBox);
        // The dialog opens and is answered inside this call, so there is nothing to settle.
        doubleClickPanel(window, stepIndex(5));
        QVERIFY(driver.seen);
        break;
    case DoubleClickEndPanelNewCount:
        // Picking the continuous entry and OK turns the end(3) into a continuous end.
        driver.arm(DialogAnswer::Ok, QStringLiteral("連続点灯"));
        doubleClickPanel(window, stepIndex(5));
        QVERIFY(driver.seen);
        QCOMPARE(window.program().steps[stepIndex(5)].repeatMark, RepeatMark::continuousEnd());
        break;
    case ClearStepCommand:
        // Step 1 is selected by the right-click; each command then acts on it.
        rightClickStep(window, 0);
        runPopupCommand(window, window.stepMenu(), "mnuDelete");
        break;
    case DeleteRowCommand:
        rightClickStep(window, 0);
        runPopupCommand(window, window.stepMenu(), "mnuRowDelete");
        break;
    case InsertRowCommand:
        rightClickStep(window, 0);
        runPopupCommand(window, window.stepMenu(), "mnuRowInsert");
        break;
    case ClearRepeatMarkCommand:
        rightClickPanel(window, stepIndex(5));
        runPopupCommand(window, window.filterMenu(), "mnuFilterDelete");
        break;
    case ClearLightPairCommand:
        // Cell 2 holds bright's partner B; clearing it clears cell 0 too.
        pressAndRelease(window.picActionA(2), Qt::RightButton);
        runPopupCommand(window, window.filterMenu(), "mnuFilterDelete");
        break;
    case SoundOnClick:
        // Both switches start off: an on click is an edit and an off click is not.
        pressAndRelease(window.PicSound0(), Qt::LeftButton);
        break;
    case SoundOffClick:
        pressAndRelease(window.PicSound1(), Qt::LeftButton);
        break;
    case InfraredOnClick:
        pressAndRelease(window.PicRay0(), Qt::LeftButton);
        break;
    case InfraredOffClick:
        pressAndRelease(window.PicRay1(), Qt::LeftButton);
        break;
    case ToggleSoundPanel:
        // Hidden and shown again; the switch was off already, so the program ends as it began.
        window.action(QStringLiteral("mnuEqb"))->trigger();
        window.action(QStringLiteral("mnuEqb"))->trigger();
        break;
    case ToggleInfraredPanel:
        window.action(QStringLiteral("mnuEqC"))->trigger();
        window.action(QStringLiteral("mnuEqC"))->trigger();
        break;
    case SpinTimeUp:
        // Step 1 starts at index 2: up gives 3, down gives 1.
        clickSpinArrow(window.UpDown1(0), spinUpArrow());
        QCOMPARE(window.program().steps[0].timeIndex, 3);
        break;
    case SpinTimeDown:
        clickSpinArrow(window.UpDown1(0), spinDownArrow());
        QCOMPARE(window.program().steps[0].timeIndex, 1);
        break;
    case LightSliderValue:
        QVERIFY(window.lightSlider()->setValue(2));
        break;
    case LightSliderDrag:
        // 30 pixels down on the vertical light slider lowers its value below zero.
        dragThumb(window.lightSlider(), QPoint(0, 30));
        QVERIFY(window.program().sensors.lightSensitivity < 0);
        break;
    case SoundSliderValue:
        QVERIFY(window.soundSlider()->setValue(-3));
        break;
    case SoundSliderDrag:
        // 30 pixels right on the horizontal sound slider raises its value above zero.
        dragThumb(window.soundSlider(), QPoint(30, 0));
        QVERIFY(window.program().sensors.soundSensitivity > 0);
        break;
    case InitialiseProgram:
        // changed stays as it was before, false here, as initialiseScrollsBackAndKeepsChanged()
        // shows for both values.
        window.action(QStringLiteral("mnuProgInit"))->trigger();
        break;
    case ScrollStrip:
        // Any position; scrolling moves the view only.
        window.HScroll1()->setValue(300);
        break;
    case TransferButtonClick:
        pressAndRelease(window.PicSendicon(), Qt::LeftButton);
        break;
    case ReportButtonClick: {
        // The report window opens modally; close it as soon as it is up.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [] {
            if (auto *opened = qobject_cast<frmPrint *>(QApplication::activeModalWidget()))
                opened->close();
        });
        closer.start(10);
        pressAndRelease(window.PicReporticon(), Qt::LeftButton);
        break;
    }
    case PressOnPaletteTile:
        // Starts a drag that ends without a drop.
        pressAndRelease(window.picLed(static_cast<int>(LedColour::Yellow)), Qt::LeftButton);
        pressAndRelease(window.picLed(kRepeatEndTile), Qt::LeftButton);
        break;
    case PressOnLightTile:
        // Index 1 of the light tile row.
        pressAndRelease(window.picLedA(1), Qt::LeftButton);
        break;
    case Refresh:
        // Refreshing redraws the controls from the program and must not mark it changed.
        window.refreshFromModel();
        break;
    }
}

} // namespace

void MainWindowTest::changedRules()
{
    QFETCH(Gesture, gesture);
    QFETCH(bool, changed);

    frmMain window;
    setUpForGestures(window);
    // The helpers' failures return only from the helpers, so each is followed by a check before
    // the test goes on.
    if (QTest::currentTestFailed())
        return;
    performGesture(window, gesture);
    if (QTest::currentTestFailed())
        return;

    // After every gesture, the window must also still show the program it holds.
    QCOMPARE(window.program().changed, changed);
    QCOMPARE(firstMismatch(window), QString());
}

void MainWindowTest::lowerBandLayout_data()
{
    // Each row: which panels are shown and how the lower band must look then.
    QTest::addColumn<bool>("soundShown");
    QTest::addColumn<bool>("infraredShown");
    QTest::addColumn<LowerBandLook>("look");

    //                                          picB   picC   PicBbg PicCbg Line2  logo   y
    QTest::newRow("neither") << false << false
                             << LowerBandLook{false, false, false, false, false, true, 380};
    // One panel shown: the background of the other one appears in its place, the separator line
    // shows and the areas move down to y 471.
    QTest::newRow("B") << true << false
                       << LowerBandLook{true, false, false, true, true, false, 471};
    QTest::newRow("C") << false << true
                       << LowerBandLook{false, true, true, false, true, false, 471};
    // Both shown: no backgrounds, no logo, areas at 471.
    QTest::newRow("B and C") << true << true
                             << LowerBandLook{true, true, false, false, true, false, 471};
}

void MainWindowTest::lowerBandLayout()
{
    QFETCH(bool, soundShown);
    QFETCH(bool, infraredShown);
    QFETCH(LowerBandLook, look);

    frmMain window;
    showAndWait(window);
    // Panels are shown through their menu items, as a pupil would.
    if (soundShown)
        window.action(QStringLiteral("mnuEqb"))->trigger();
    if (infraredShown)
        window.action(QStringLiteral("mnuEqC"))->trigger();

    QCOMPARE(window.picB()->isVisible(), look.picB);
    QCOMPARE(window.picC()->isVisible(), look.picC);
    QCOMPARE(window.PicBbg()->isVisible(), look.picBbg);
    QCOMPARE(window.PicCbg()->isVisible(), look.picCbg);
    QCOMPARE(window.separatorLine()->isVisible(), look.line2);
    QCOMPARE(window.PicBottomlogo()->isVisible(), look.bottomLogo);
    // Both areas move together, always at x 3 and 325.
    QCOMPARE(window.PicSend()->pos(), QPoint(3, look.areasY));
    QCOMPARE(window.PicReport()->pos(), QPoint(325, look.areasY));
    QVERIFY(window.PicSend()->isVisible());
    QVERIFY(window.PicReport()->isVisible());
    QCOMPARE(window.action(QStringLiteral("mnuEqb"))->isChecked(), soundShown);
    QCOMPARE(window.action(QStringLiteral("mnuEqC"))->isChecked(), infraredShown);

    // The same row is reached from the program, as after reading a file.
    frmMain fromFile;
    showAndWait(fromFile);
    setProgram(fromFile, ProgramBuilder().sound(soundShown, false).infrared(infraredShown, false));
    QCOMPARE(fromFile.PicBbg()->isVisible(), look.picBbg);
    QCOMPARE(fromFile.PicCbg()->isVisible(), look.picCbg);
    QCOMPARE(fromFile.PicSend()->y(), look.areasY);
    QCOMPARE(fromFile.PicBottomlogo()->isVisible(), look.bottomLogo);
}

void MainWindowTest::lowerBandFollowsEachToggle()
{
    frmMain window;
    showAndWait(window);
    // B on, C on, then B off again, leaving only C shown.
    window.action(QStringLiteral("mnuEqb"))->trigger();
    window.action(QStringLiteral("mnuEqC"))->trigger();
    window.action(QStringLiteral("mnuEqb"))->trigger();

    // The third row: C shown, the logo in B's place, the areas at y 471.
    QVERIFY(!window.picB()->isVisible());
    QVERIFY(window.picC()->isVisible());
    QVERIFY(window.PicBbg()->isVisible());
    QVERIFY(!window.PicCbg()->isVisible());
    QVERIFY(window.separatorLine()->isVisible());
    QVERIFY(!window.PicBottomlogo()->isVisible());
    QCOMPARE(window.PicSend()->pos(), QPoint(3, 471));
    QCOMPARE(window.PicReport()->pos(), QPoint(325, 471));

    // Hiding C as well goes back to the row with neither panel: logo back, areas at y 380.
    window.action(QStringLiteral("mnuEqC"))->trigger();
    QVERIFY(!window.PicBbg()->isVisible());
    QVERIFY(window.PicBottomlogo()->isVisible());
    QCOMPARE(window.PicSend()->pos(), QPoint(3, 380));
}

void MainWindowTest::scrollBar()
{
    frmMain window;
    showAndWait(window);
    QScrollBar *scroll = window.HScroll1();
    // The range runs from 0 to kLastScrollPosition; one arrow click moves 7, one track click 33.
    QCOMPARE(scroll->minimum(), 0);
    QCOMPARE(scroll->maximum(), kLastScrollPosition);
    QCOMPARE(scroll->singleStep(), 7);
    QCOMPARE(scroll->pageStep(), 33);
    QCOMPARE(scroll->value(), 0);

    // A click on the right arrow, then one on the track right of the thumb.
    QStyleOptionSlider option;
    option.initFrom(scroll);
    option.orientation = Qt::Horizontal;
    option.minimum = scroll->minimum();
    option.maximum = scroll->maximum();
    option.sliderPosition = scroll->sliderPosition();
    option.sliderValue = scroll->value();
    option.singleStep = scroll->singleStep();
    option.pageStep = scroll->pageStep();
    option.upsideDown = false;
    const QRect arrow = scroll->style()->subControlRect(QStyle::CC_ScrollBar,
                                                        &option,
                                                        QStyle::SC_ScrollBarAddLine,
                                                        scroll);
    QVERIFY(!arrow.isEmpty());
    // The strip's x at position 0; it moves left by exactly the scroll value.
    const int before = window.picContent()->x();
    pressAndRelease(scroll, Qt::LeftButton, arrow.center());
    // One arrow click: 0 + 7 = 7.
    QCOMPARE(scroll->value(), 7);
    QCOMPARE(window.picContent()->x(), before - 7);

    // The option is brought up to date before each new lookup, since the thumb has moved.
    option.sliderPosition = scroll->sliderPosition();
    option.sliderValue = scroll->value();
    const QRect track = scroll->style()->subControlRect(QStyle::CC_ScrollBar,
                                                        &option,
                                                        QStyle::SC_ScrollBarAddPage,
                                                        scroll);
    QVERIFY(!track.isEmpty());
    pressAndRelease(scroll, Qt::LeftButton, track.center());
    // One page after the arrow: 7 + 33 = 40.
    QCOMPARE(scroll->value(), 40);
    QCOMPARE(window.picContent()->x(), before - 40);

    // The strip follows the thumb while it is dragged, not only when it is let go.
    option.sliderPosition = scroll->sliderPosition();
    option.sliderValue = scroll->value();
    const QRect thumb = scroll->style()->subControlRect(QStyle::CC_ScrollBar,
                                                        &option,
                                                        QStyle::SC_ScrollBarSlider,
                                                        scroll);
    QVERIFY(!thumb.isEmpty());
    // Pressing the thumb and moving 60 pixels right without releasing.
    QTest::mousePress(scroll, Qt::LeftButton, {}, thumb.center());
    QTest::mouseMove(scroll, thumb.center() + QPoint(60, 0));
    QVERIFY(scroll->isSliderDown());
    QVERIFY(scroll->value() > 40);
    // The strip already follows while the thumb is held.
    QCOMPARE(window.picContent()->x(), before - scroll->value());
    QTest::mouseRelease(scroll, Qt::LeftButton, {}, thumb.center() + QPoint(60, 0));
    QCOMPARE(window.picContent()->x(), before - scroll->value());
    // Scrolling is not an edit.
    QVERIFY(!window.program().changed);
}

void MainWindowTest::scrolledToTheEndShowsSteps17To24()
{
    frmMain window;
    showAndWait(window);
    // The viewport is the strip's parent, the visible 458 by 138 window onto the 24 steps.
    QWidget *viewport = window.picContent()->parentWidget();
    QCOMPARE(viewport->size(), QSize(458, 138));
    // A step's rectangle in viewport coordinates, so the strip's current offset is included.
    const auto placeInViewport = [&](int index) {
        const QWidget *step = window.picAction(index);
        return QRect(step->mapTo(viewport, QPoint(0, 0)), step->size());
    };
    // Only the top 120 rows count; below them the scroll bar starts at y 120.
    const auto inView = [&](int index) {
        return QRect(0, 0, 458, 120).contains(placeInViewport(index));
    };
    const auto outOfView = [&](int index) {
        return !QRect(0, 0, 458, 120).intersects(placeInViewport(index));
    };

    // With the strip's x at 1, step 8 sits at 407 + 1 and ends at 453, inside 458; step 9 starts
    // at 461 + 1, outside.
    for (int i = 0; i < 8; ++i)
        QVERIFY2(inView(i), qPrintable(QStringLiteral("step %1").arg(i + 1)));
    QVERIFY(outOfView(8));

    // At 886 the strip's x is 1 − 886 = −885. Step 17 then starts at 887 − 885 = 2 and step 24
    // ends at 1262 + 45 − 885 = 422, while step 16 ends at 834 + 45 − 885 = −6, out of view.
    window.HScroll1()->setValue(kLastScrollPosition);
    for (int i = 16; i < kStepCount; ++i)
        QVERIFY2(inView(i), qPrintable(QStringLiteral("step %1").arg(i + 1)));
    QVERIFY(outOfView(15));
    QVERIFY(window.picContent()->x() < 0);
}

void MainWindowTest::initialiseScrollsBackAndKeepsChanged_data()
{
    // Initialising must keep changed whichever value it had.
    QTest::addColumn<bool>("changed");

    QTest::newRow("unchanged") << false;
    QTest::newRow("changed") << true;
}

void MainWindowTest::initialiseScrollsBackAndKeepsChanged()
{
    QFETCH(bool, changed);

    frmMain window;
    showAndWait(window);
    // The strip's x before any scrolling, to be restored by initialising.
    const int restingX = window.picContent()->x();
    // A full program whose changed flag is the row's value.
    setProgram(window, fullStrip(), changed);
    // Cells, light sensitivity and panel B are set as well, so initialising has something of every
    // kind to clear.
    window.program().sensors.lightSlots = {LightTile::A, LightTile::D, LightTile::B, LightTile::C};
    window.program().sensors.lightSensitivity = 1;
    window.refreshFromModel();
    window.action(QStringLiteral("mnuEqb"))->trigger();
    window.HScroll1()->setValue(kLastScrollPosition);

    window.action(QStringLiteral("mnuProgInit"))->trigger();

    // Initialising scrolls back to the start and restores the strip's resting x.
    QCOMPARE(window.HScroll1()->value(), 0);
    QCOMPARE(window.picContent()->x(), restingX);
    VERIFY_PROGRAM(window.program(), LightProgram());
    QCOMPARE(window.program().changed, changed);
    QCOMPARE(firstMismatch(window), QString());
    // Panel B is hidden by initialising, so the areas go back to y 380.
    QCOMPARE(window.PicSend()->y(), 380);
}

void MainWindowTest::refreshShowsTheWholeProgram()
{
    frmMain window;
    showAndWait(window);
    ProgramBuilder builder;
    // Colour k on step k + 1 with time k + 1, for each colour index.
    for (int k = 0; k < kColourCount; ++k)
        builder.colour(k + 1, static_cast<LedColour>(k), k + 1);
    // Times 19, 20 and 21 on steps 10 to 12, Off on 24, three blocks of which one ends continuous,
    // and every sensor setting different from its default.
    builder.colour(10, LedColour::Red, 19)
        .colour(11, LedColour::Green, 20)
        .colour(12, LedColour::Blue, 21)
        .colour(24, LedColour::Off, 13)
        .mark(2, RepeatMark::start())
        .mark(4, RepeatMark::end(20))
        .mark(9, RepeatMark::start())
        .mark(12, RepeatMark::continuousEnd())
        .mark(15, RepeatMark::start())
        .mark(24, RepeatMark::end(7))
        .lightSlots(LightTile::B, LightTile::D, LightTile::A, LightTile::C)
        .sensitivities(-3, 5)
        .sound(true, true)
        .infrared(true, true);
    const LightProgram program = builder;
    // Set and refreshed, as after reading a file.
    setProgram(window, program);

    VERIFY_PROGRAM(window.program(), program);
    QVERIFY(!window.program().changed);
    QCOMPARE(firstMismatch(window), QString());

    // A few controls by name, so that a fault in the comparison above cannot hide them.
    QCOMPARE(window.UpDown1(stepIndex(12))->text(), QStringLiteral("固定"));
    // Step 12 has index 21: the fixed text, while the value stays 21.
    QCOMPARE(window.UpDown1(stepIndex(12))->value(), 21);
    QCOMPARE(window.UpDown1(stepIndex(11))->text(), QStringLiteral("固定"));
    QCOMPARE(window.UpDown1(stepIndex(10))->text(), QStringLiteral("9.5"));
    QCOMPARE(window.UpDown1(stepIndex(1))->text(), QStringLiteral("0.5"));
    // Step 13 has no colour, so its selector is disabled.
    QVERIFY(!window.UpDown1(stepIndex(13))->isEnabled());
    QVERIFY(samePicture(window.picAction(stepIndex(24))->pixmap(), picture("step_off")));
    QVERIFY(window.pnlCycle(stepIndex(12))->showsPicture());
    // Panel 12 has a continuous end and shows a picture; panel 13 has no mark and shows none.
    QVERIFY(!window.pnlCycle(stepIndex(13))->showsPicture());
    QVERIFY(samePicture(window.picActionA(0)->pixmap(), picture("light_dark")));
    QCOMPARE(window.lightSlider()->value(), -3);
    QCOMPARE(window.soundSlider()->value(), 5);
    QVERIFY(window.soundIndicatorOn());
    QVERIFY(window.infraredIndicatorOn());
    QVERIFY(window.action(QStringLiteral("mnuEqb"))->isChecked());
    QVERIFY(window.action(QStringLiteral("mnuEqC"))->isChecked());
    QVERIFY(window.picB()->isVisible());
    QVERIFY(window.picC()->isVisible());
    // Both panels shown, so the areas are at y 471.
    QCOMPARE(window.PicSend()->y(), 471);

    // And back to the empty program.
    setProgram(window, LightProgram());
    // The empty program hides panel B again and the areas return to y 380.
    QCOMPARE(firstMismatch(window), QString());
    QVERIFY(!window.picB()->isVisible());
    QCOMPARE(window.PicSend()->y(), 380);
}

// A file can bring marks that dropping never makes; each is shown where it is.
void MainWindowTest::refreshShowsMarksThePlacementRulesWouldRefuse()
{
    frmMain window;
    // None of these marks could be made by dropping: an end on step 1 with count 0, two starts in
    // a row, a count of 63 and a start on 24.
    const LightProgram program = ProgramBuilder()
                                     .mark(1, RepeatMark::end(0))
                                     .mark(2, RepeatMark::start())
                                     .mark(3, RepeatMark::start())
                                     .mark(4, RepeatMark::end(63))
                                     .mark(5, RepeatMark::continuousEnd())
                                     .mark(24, RepeatMark::start());
    setProgram(window, program);

    // Refreshing keeps the marks as they are, without correcting them.
    VERIFY_PROGRAM(window.program(), program);
    for (int number : {1, 2, 3, 4, 5, 24})
        QVERIFY2(window.pnlCycle(stepIndex(number))->showsPicture(),
                 qPrintable(QStringLiteral("panel %1").arg(number)));
    QCOMPARE(firstMismatch(window), QString());
}

// ---------------------------------------------------------------------------------------------
// Undo and redo

namespace {

// The bytes a transfer to the device would carry, copied into a QByteArray so QCOMPARE prints any
// difference. VERIFY_SHOWS below compares these and the saved file's bytes, then the program and
// every control; its do-while lets it stand as one statement.
QByteArray frameBytes(const LightProgram &program)
{
    const TransferFrame frame = buildTransferFrame(program);
    return QByteArray(reinterpret_cast<const char *>(frame.data()), qsizetype(frame.size()));
}

// The bytes a saved file would hold, copied the same way.
QByteArray fileBytes(const LightProgram &program)
{
    const FileImage image = buildFileImage(program);
    return QByteArray(reinterpret_cast<const char *>(image.data()), qsizetype(image.size()));
}

// What the light and a saved file would get are the same as for `expected`, and every control
// shows the program.
#define VERIFY_SHOWS(window, expected) \
    do { \
        QCOMPARE(frameBytes((window).program()), frameBytes(expected)); \
        QCOMPARE(fileBytes((window).program()), fileBytes(expected)); \
        VERIFY_PROGRAM((window).program(), expected); \
        QCOMPARE(firstMismatch(window), QString()); \
    } while (false)

QAction *undoItem(const frmMain &window)
{
    // Found by object name, the same action the menu, the shortcuts and the tests trigger.
    return window.action(QStringLiteral("mnuEditUndo"));
}

QAction *redoItem(const frmMain &window)
{
    return window.action(QStringLiteral("mnuEditRedo"));
}

// A program file with `program` in it, in `folder`.
QString writeProgramFile(const QTemporaryDir &folder,
                         const QString &name,
                         const LightProgram &program)
{
    // Returns an empty path when the file cannot be opened or fewer than kFileImageSize bytes are
    // written, so a later open of it fails.
    const QString path = folder.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(fileBytes(program)) != qint64(kFileImageSize))
        return {};
    return path;
}

} // namespace

void MainWindowTest::undoAndRedoEachGesture_data()
{
    // Each row: a gesture and the number of history steps it adds.
    QTest::addColumn<Gesture>("gesture");
    QTest::addColumn<int>("steps"); // how many steps of the history the gesture makes

    using enum Gesture;
    const struct
    {
        const char *name;
        Gesture gesture;
        int steps;
    } rows[] = {
        {"colour dropped on a step", ColourDropOnStep, 1},
        {"accepted start", AcceptedStartDrop, 1},
        {"accepted end over an end", AcceptedEndDropOnEnd, 1},
        {"fitting light tile on a cell", FittingLightTileDropOnCell, 1},
        {"repeat count chosen", DoubleClickEndPanelNewCount, 1},
        {"clear step", ClearStepCommand, 1},
        {"delete row", DeleteRowCommand, 1},
        {"insert row", InsertRowCommand, 1},
        {"clear repeat mark", ClearRepeatMarkCommand, 1},
        {"clear light pair", ClearLightPairCommand, 1},
        {"sound on button", SoundOnClick, 1},
        {"infrared on button", InfraredOnClick, 1},
        {"time spun up", SpinTimeUp, 1},
        {"time spun down", SpinTimeDown, 1},
        {"light slider set", LightSliderValue, 1},
        {"light slider dragged over several values", LightSliderDrag, 1},
        {"sound slider set", SoundSliderValue, 1},
        {"sound slider dragged over several values", SoundSliderDrag, 1},
        {"B hidden and shown again", ToggleSoundPanel, 2},
        {"C hidden and shown again", ToggleInfraredPanel, 2},
        {"program initialised", InitialiseProgram, 1},
        // Gestures that leave the program as it was record nothing.
        {"left press on a step", LeftPressOnStep, 0},
        {"right press on a step, menu dismissed", RightPressOnStepDismissed, 0},
        {"repeat tile dropped on a step", RepeatTileDropOnStep, 0},
        {"foreign drag dropped on a step", ForeignDropOnStep, 0},
        {"colour dropped on a panel", ColourDropOnPanel, 0},
        {"refused start on panel 24", RefusedStartDropOnLastPanel, 0},
        {"refused start inside a block", RefusedStartDropInsideBlock, 0},
        {"refused end on panel 1", RefusedEndDropOnFirstPanel, 0},
        {"refused end after an end", RefusedEndDropAfterEnd, 0},
        {"light tile of the wrong kind on a cell", WrongKindLightTileDropOnCell, 0},
        {"double click on an empty panel", DoubleClickEmptyPanel, 0},
        {"double click on an end panel, OK on the same count", DoubleClickEndPanelOk, 0},
        {"double click on an end panel, Cancel", DoubleClickEndPanelCancel, 0},
        {"sound off button while off", SoundOffClick, 0},
        {"infrared off button while off", InfraredOffClick, 0},
        {"strip scrolled", ScrollStrip, 0},
        {"transfer button", TransferButtonClick, 0},
        {"report button", ReportButtonClick, 0},
        {"refresh", Refresh, 0},
    };
    for (const auto &row : rows)
        QTest::newRow(row.name) << row.gesture << row.steps;
}

void MainWindowTest::undoAndRedoEachGesture()
{
    QFETCH(Gesture, gesture);
    QFETCH(int, steps);

    // The folder where the starting program is saved, removed when the test ends.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    frmMain window;
    // Scripted dialogs, so saving never waits for a real dialog.
    window.setDialogs(std::make_unique<test::ScriptedDialogs>());
    setUpForGestures(window);
    if (QTest::currentTestFailed())
        return;
    // The starting program is the one last saved.
    QVERIFY(window.saveTo(folder.filePath(QStringLiteral("start.lpg"))));
    const LightProgram before = window.program();
    // The count before the gesture, since setting up may already have left steps behind.
    const std::size_t undoSteps = window.history().undoCount();

    performGesture(window, gesture);
    if (QTest::currentTestFailed())
        return;
    const LightProgram after = window.program();
    // The gesture must add exactly its own number of steps.
    QCOMPARE(window.history().undoCount(), undoSteps + std::size_t(steps));
    if (steps == 0)
        VERIFY_PROGRAM(after, before);
    if (steps == 1)
        QVERIFY(!after.sameProgram(before));

    // Undo must be enabled for each step the gesture made, and redo after each undo.
    for (int k = 0; k < steps; ++k) {
        QVERIFY(undoItem(window)->isEnabled());
        undoItem(window)->trigger();
        QVERIFY(redoItem(window)->isEnabled());
    }
    // After undoing every step, the device bytes, the file bytes, the program and every control
    // are back to the start.
    VERIFY_SHOWS(window, before);
    QCOMPARE(redoItem(window)->isEnabled(), steps > 0);
    if (steps == 0)
        return; // `changed` is the gesture's own business then
    // Undo reached the saved program, so it is unchanged.
    QVERIFY(!window.program().changed);

    // Redoing every step must bring back the program exactly as the gesture left it.
    for (int k = 0; k < steps; ++k)
        redoItem(window)->trigger();
    VERIFY_SHOWS(window, after);
    QCOMPARE(window.program().changed, !after.sameProgram(before));
    QVERIFY(!redoItem(window)->isEnabled());
    // Redo leaves the history as long as it was after the gesture.
    QCOMPARE(window.history().undoCount(), undoSteps + std::size_t(steps));
}

void MainWindowTest::undoAndRedoItems()
{
    frmMain window;
    QAction *undo = undoItem(window);
    QAction *redo = redoItem(window);
    QVERIFY(undo);
    QVERIFY(redo);
    // The item texts carry their mnemonics: U for undo and R for redo.
    QCOMPARE(undo->text(), QStringLiteral("元に戻す(&U)"));
    QCOMPARE(redo->text(), QStringLiteral("やり直し(&R)"));
    // Undo has one shortcut, Ctrl+Z; redo has two, Ctrl+Y and Ctrl+Shift+Z.
    QCOMPARE(undo->shortcuts(), QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Z)});
    QCOMPARE(redo->shortcuts(),
             (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Y),
                                  QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}));
    // Both items sit in the menu with object name mnuProg.
    auto *edit = window.findChild<QMenu *>(QStringLiteral("mnuProg"));
    QVERIFY(edit->actions().contains(undo));
    QVERIFY(edit->actions().contains(redo));

    struct Look
    {
        bool undo;
        bool redo;
    };
    // Checks both items' enabled states together and names the moment in the failure message.
    auto verifyLook = [&](Look look, const char *when) {
        QVERIFY2(undo->isEnabled() == look.undo, when);
        QVERIFY2(redo->isEnabled() == look.redo, when);
    };

    // A new window has nothing to undo or redo.
    verifyLook({false, false}, "new window");
    // Triggering both items on a new window must leave the empty program as it is.
    undo->trigger();
    redo->trigger();
    VERIFY_PROGRAM(window.program(), LightProgram());
    // dropOnStep() edits as a drop would, without any drag events.
    window.dropOnStep(0, colourTile(LedColour::Red));
    verifyLook({true, false}, "after a drop");
    undo->trigger();
    verifyLook({false, true}, "after undo");
    redo->trigger();
    verifyLook({true, false}, "after redo");
}

void MainWindowTest::newGestureAfterUndoForgetsRedo()
{
    frmMain window;
    // Three drops: red on step 1, blue on step 2, green on step 3 after an undo.
    window.dropOnStep(0, colourTile(LedColour::Red));
    const LightProgram first = window.program();
    window.dropOnStep(1, colourTile(LedColour::Blue));
    undoItem(window)->trigger();
    VERIFY_PROGRAM(window.program(), first);
    QVERIFY(redoItem(window)->isEnabled());

    // A new edit after an undo drops what could have been redone.
    window.dropOnStep(2, colourTile(LedColour::Green));
    const LightProgram third = window.program();
    QVERIFY(!redoItem(window)->isEnabled());
    // With nothing to redo, triggering redo leaves the program on the third state.
    redoItem(window)->trigger();
    VERIFY_PROGRAM(window.program(), third);
    QCOMPARE(window.history().redoCount(), std::size_t(0));

    // Undo goes back past the forgotten blue drop: first to red only, then to the empty program.
    undoItem(window)->trigger();
    VERIFY_PROGRAM(window.program(), first);
    undoItem(window)->trigger();
    VERIFY_PROGRAM(window.program(), LightProgram());
    QVERIFY(!undoItem(window)->isEnabled());
}

// Counted against what was last opened or saved, not against the gestures in between.
void MainWindowTest::changedFollowsTheSavedProgram()
{
    // The folder for the opened and saved files.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    frmMain window;
    window.setDialogs(std::make_unique<test::ScriptedDialogs>());
    // Yellow on step 3 with time 5, opened from a file so it counts as unchanged.
    const LightProgram opened = ProgramBuilder().colour(3, LedColour::Yellow, 5);
    QVERIFY(window.openFile(writeProgramFile(folder, QStringLiteral("a.lpg"), opened)));
    QVERIFY(!window.program().changed);

    // Two drops on step 1, red then white.
    window.dropOnStep(0, colourTile(LedColour::Red));
    window.dropOnStep(0, colourTile(LedColour::White));
    QVERIFY(window.program().changed);
    undoItem(window)->trigger();
    QVERIFY(window.program().changed); // still one drop away from the file
    // The second undo reaches exactly what was opened, so it is unchanged again.
    undoItem(window)->trigger();
    VERIFY_SHOWS(window, opened);
    QVERIFY(!window.program().changed);
    redoItem(window)->trigger();
    QVERIFY(window.program().changed);

    // After a save, the saved program is the one that counts as unchanged.
    QVERIFY(window.saveTo(folder.filePath(QStringLiteral("b.lpg"))));
    const LightProgram saved = window.program();
    // One step back from the saved program counts as changed, and redo back to it counts as
    // unchanged.
    undoItem(window)->trigger();
    QVERIFY(window.program().changed);
    redoItem(window)->trigger();
    VERIFY_SHOWS(window, saved);
    QVERIFY(!window.program().changed);
}

void MainWindowTest::undoAfterOpenBringsBackThePreviousProgram()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    frmMain window;
    // The window owns the dialogs once they are handed over; the reference keeps access for
    // scripting the open path.
    auto dialogs = std::make_unique<test::ScriptedDialogs>();
    test::ScriptedDialogs &answers = *dialogs;
    window.setDialogs(std::move(dialogs));

    // An unsaved program with a purple step 1 and a light sensitivity of −2.
    window.dropOnStep(0, colourTile(LedColour::Purple));
    window.lightSlider()->setValue(-2);
    const LightProgram worked = window.program();
    const LightProgram opened = ProgramBuilder()
                                    .colour(1, LedColour::Green, 7)
                                    .mark(1, RepeatMark::start())
                                    .mark(4, RepeatMark::end(6))
                                    .sound(true, true);
    // The scripted open dialog answers with this file's path when the menu item runs.
    answers.openPath = writeProgramFile(folder, QStringLiteral("opened.lpg"), opened);
    window.action(QStringLiteral("mnuFileOpen"))->trigger();
    VERIFY_SHOWS(window, opened);
    QVERIFY(!window.program().changed);

    // Opening was one step: undo brings back the unsaved work, still changed.
    undoItem(window)->trigger();
    VERIFY_SHOWS(window, worked);
    QVERIFY(window.program().changed);
    redoItem(window)->trigger();
    VERIFY_SHOWS(window, opened);
    QVERIFY(!window.program().changed);

    // A file that cannot be read changes nothing, so it is no step either.
    const std::size_t steps = window.history().undoCount();
    QVERIFY(!window.openFile(folder.filePath(QStringLiteral("missing.lpg"))));
    QCOMPARE(window.history().undoCount(), steps);
    // The redo done above left nothing to redo, and a failed open does not change that.
    QVERIFY(!redoItem(window)->isEnabled());
}

// A program brought back after a crash is where the pupil's session starts again: there is
// nothing before it to undo, and undoing later gestures stops at it, still unsaved.
void MainWindowTest::restoredProgramStartsTheHistory()
{
    // Scripted dialogs, so restoring opens no real dialog.
    frmMain window;
    window.setDialogs(std::make_unique<test::ScriptedDialogs>());
    // An edit before the restore, which must not be reachable afterwards.
    window.dropOnStep(0, colourTile(LedColour::Purple));
    const LightProgram restored = ProgramBuilder().colour(2, LedColour::Green, 7);

    // Restored with an empty second argument.
    window.restoreProgram(restored, QString());
    VERIFY_SHOWS(window, restored);
    // A restored program is unsaved work, so it counts as changed.
    QVERIFY(window.program().changed);
    QVERIFY(!undoItem(window)->isEnabled());

    // One edit on step 6, then its undo stops at the restored program, with nothing further to
    // undo.
    window.dropOnStep(5, colourTile(LedColour::Red));
    undoItem(window)->trigger();
    VERIFY_SHOWS(window, restored);
    QVERIFY(window.program().changed);
    QVERIFY(!undoItem(window)->isEnabled());
}

void MainWindowTest::historyKeepsTheLast100Steps()
{
    // 105 gestures against a history that keeps 100.
    constexpr int kGestures = 105;
    constexpr int kKept = 100;

    frmMain window;
    // states[k] is the program after k drops; states[0] is the empty program.
    std::vector<LightProgram> states{window.program()};
    for (int k = 0; k < kGestures; ++k) {
        // Each pass along the strip drops the next colour, so every drop changes the program.
        window.dropOnStep(k % kStepCount, colourTile(static_cast<LedColour>(k / kStepCount)));
        states.push_back(window.program());
        QVERIFY(!states.back().sameProgram(states[states.size() - 2]));
    }
    // Only the last 100 of the 105 steps are kept.
    QCOMPARE(window.history().undoCount(), std::size_t(kKept));

    for (int k = 0; k < kKept; ++k) {
        QVERIFY(undoItem(window)->isEnabled());
        // Exactly 100 undos are possible; after them undo is disabled.
        undoItem(window)->trigger();
    }
    QVERIFY(!undoItem(window)->isEnabled());
    // The oldest gestures are the ones forgotten.
    VERIFY_SHOWS(window, states[kGestures - kKept]);

    // Redoing all 100 reaches the last state again.
    for (int k = 0; k < kKept; ++k)
        redoItem(window)->trigger();
    QVERIFY(!redoItem(window)->isEnabled());
    VERIFY_SHOWS(window, states.back());
}

// Holding an arrow spins the time on and on; letting go ends one gesture.
void MainWindowTest::heldTimeArrowIsOneStep()
{
    frmMain window;
    showAndWait(window);
    // Step 1 red at index 2.
    setProgram(window, ProgramBuilder().colour(1, LedColour::Red, 2));
    const LightProgram before = window.program();
    const std::size_t steps = window.history().undoCount();

    // The arrow part of the selector, where the repeat of a held press runs.
    SpinControl *arrows = window.UpDown1(0)->udVertical();
    // Holding the up arrow both spins once and starts the repeat.
    QTest::mousePress(arrows, Qt::LeftButton, {}, spinUpArrow());
    QVERIFY(arrows->isRepeating());
    // Two repeat ticks while held: index 2 + 1 for the press + 2 for the ticks = 5.
    arrows->repeatTick();
    arrows->repeatTick();
    QTest::mouseRelease(arrows, Qt::LeftButton, {}, spinUpArrow());
    QCOMPARE(window.program().steps[0].timeIndex, 5);
    // The whole hold, press and ticks, is one step.
    QCOMPARE(window.history().undoCount(), steps + 1);

    // One undo returns to index 2.
    undoItem(window)->trigger();
    VERIFY_SHOWS(window, before);
}

void MainWindowTest::undoAndRedoShortcuts_data()
{
    // Key and modifiers are stored as ints in the rows and converted back before use.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("redo");

    // Ctrl+Z undoes; Ctrl+Y and Ctrl+Shift+Z both redo.
    QTest::newRow("Ctrl+Z") << int(Qt::Key_Z) << int(Qt::ControlModifier) << false;
    QTest::newRow("Ctrl+Y") << int(Qt::Key_Y) << int(Qt::ControlModifier) << true;
    QTest::newRow("Ctrl+Shift+Z") << int(Qt::Key_Z) << int(Qt::ControlModifier | Qt::ShiftModifier)
                                  << true;
}

void MainWindowTest::undoAndRedoShortcuts()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, redo);

    frmMain window;
    showAndWait(window);
    window.activateWindow();
    // Shortcuts only fire while the window is active.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.dropOnStep(0, colourTile(LedColour::Red));
    const LightProgram dropped = window.program();
    // For the redo rows the drop is undone first, so the shortcut has something to redo.
    if (redo)
        undoItem(window)->trigger();

    QTest::keyClick(&window, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // Undo must reach the empty program and redo the program with the drop.
    VERIFY_SHOWS(window, redo ? dropped : LightProgram());
}

// QTEST_MAIN creates the application object and runs every private slot of MainWindowTest. The
// .moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
