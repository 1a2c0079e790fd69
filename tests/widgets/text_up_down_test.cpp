/*
 * Tests the spin control (xpUpDown and xpUpDown_Cycle, used through SpinControl) and the selectors
 * built on it (JRTextUpDown and JRTextUpDown_Cycle, used through TextUpDown) with Qt Test. Host
 * puts each control into a top-level window that is shown and exposed, so that synthetic pointer
 * moves produce hover and leave. Pixel checks grab the widget and compare exact colours at chosen
 * points. Each `_data` slot feeds rows to the test of the same name, which reads the columns back
 * by name. Held-button repeats are mostly driven by calling repeatTick directly, so the step
 * counts are exact; one test lets the real timer run.
 */
#include "widgets/fonts.h"
#include "widgets/text_up_down.h"

#include <QCursor>
#include <QImage>
#include <QLineEdit>
#include <QMetaEnum>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>

#include <memory>

using namespace lumora;

namespace {

// One pixel check: a point in the grabbed widget's own coordinates and the colour it must have.
// The drawing rows build lists of these and join them with +.
struct Probe
{
    // Relative to the grabbed widget's top-left corner, as QImage::pixelColor expects it.
    QPoint at;
    QColor colour;
};
using Probes = QList<Probe>;

// Chooses between the time family and the count family, so that one test body and one makeSelector
// call cover both. It is registered as a metatype further down so that it can be a QTest column.
enum class Kind { Time, Count };

// Pixel colours are compared exactly against grabs, so any change to the painter's colours must be
// made here too.
constexpr QColor kBorder{128, 128, 255};
constexpr QColor kFront{191, 208, 240};
constexpr QColor kDown{141, 158, 190};
constexpr QColor kHover{255, 255, 255};
constexpr QColor kArrow{0, 0, 0};
// The arrow colour that the disabled tests expect in place of kArrow.
constexpr QColor kGrey{172, 168, 153};

// Spin controls at the selectors' sizes: 15 × 17 in the 44 × 21 time selector.
constexpr QPoint kUpButton{7, 3};
// Below the shared middle row at y 8 of a 17-high control, so this point hits only the down half.
constexpr QPoint kDownButton{7, 13};
// Row 8 of a 17-high stacked control counts as both halves (see pointerHalves), so a click here
// steps up and then down.
constexpr QPoint kOnTheHalf{7, 8};

// A window with one control in it, shown so that pointer moves reach the control.
class Host
{
public:
    // A fresh Host is made in each test. Destroying it deletes the window and, with it, every
    // control placed as a child.
    Host()
    {
        // The window is large enough that a move to (150, 80) lands outside every placed control
        // and raises a leave.
        m_window->resize(200, 100);
        // A cursor left on the same spot by the previous test would move nowhere.
        QCursor::setPos(QPoint(790, 590));
    }

    // Reparents the widget into the window, which then owns it. Callers hand over a `new` or a
    // released pointer and must not delete it themselves. The same pointer comes back with its own
    // type.
    template<typename Widget>
    Widget *place(Widget *widget, QRect geometry)
    {
        widget->setParent(m_window.get());
        widget->setGeometry(geometry);
        // Pointer moves produce enter and hover only on an exposed window. If exposure fails,
        // qFatal aborts the whole run instead of failing one row.
        m_window->show();
        if (!QTest::qWaitForWindowExposed(m_window.get()))
            qFatal("test window not exposed");
        return widget;
    }

    // Used for moves outside the control and, through windowHandle, for double-clicks sent at the
    // window-system level.
    QWidget *window() const { return m_window.get(); }

private:
    // The unique_ptr deletes the window and its placed children when the Host goes out of scope at
    // the end of each test.
    std::unique_ptr<QWidget> m_window = std::make_unique<QWidget>();
};

// Grabs the whole widget again on every call, so each check sees a fresh paint. Child widgets,
// such as a selector's embedded spin control, are included at their positions.
QColor pixel(QWidget *widget, QPoint at)
{
    return widget->grab().toImage().pixelColor(at);
}

// Collects the first argument of each recorded emission as qint64, in emission order. It is used
// for SpinControl::Change. An empty spy gives an empty list.
QList<qint64> changes(const QSignalSpy &spy)
{
    QList<qint64> values;
    for (const QList<QVariant> &arguments : spy)
        values.append(arguments.at(0).toLongLong());
    return values;
}

// The same collection for TextUpDown::valueChanged, whose values are compared as int.
QList<int> selectorChanges(const QSignalSpy &spy)
{
    QList<int> values;
    for (const QList<QVariant> &arguments : spy)
        values.append(arguments.at(0).toInt());
    return values;
}

// The factories return selectors that already carry their entry lists (entryLists checks them).
// The layout and painting tests release the pointer so that the Host window owns the selector
// instead.
std::unique_ptr<TextUpDown> makeSelector(Kind kind)
{
    if (kind == Kind::Time)
        return std::unique_ptr<TextUpDown>(createTimeSelector());
    return std::unique_ptr<TextUpDown>(createCountSelector());
}

} // namespace

// Registration lets QTest columns and QFETCH carry Probe and Kind inside QVariant.
Q_DECLARE_METATYPE(Probe)
Q_DECLARE_METATYPE(Kind)

class TextUpDownTest : public QObject
{
    Q_OBJECT

private slots:
    // The spin control on its own.
    void freshSpinControl();
    // QTest runs each slot once for every row that its `_data` partner adds with newRow.
    void rangeKeeping_data();
    void rangeKeeping();
    void rangeChangesKeepTheValueSilently();
    void pointerHalves_data();
    void pointerHalves();
    void hoverIsRaisedOncePerVisit();
    void clickSteps_data();
    void clickSteps();
    void heldButtonStepsAtPressThenPerTick_data();
    void heldButtonStepsAtPressThenPerTick();
    void heldButtonRepeatsOnItsTimer();
    void leavingThePressedHalfEndsTheRepeat_data();
    void leavingThePressedHalfEndsTheRepeat();
    void doubleClickStepsTwice_data();
    void doubleClickStepsTwice();
    void keys_data();
    void keys();
    void wheelTellsOnlyItsDirection_data();
    void wheelTellsOnlyItsDirection();
    void disabledSpinControlIgnoresInput();
    void drawing_data();
    void drawing();

    // The selectors.
    void freshSelector_data();
    void freshSelector();
    void entryLists();
    void valueShowsEntry_data();
    void valueShowsEntry();
    void textSelectsFirstEqualEntry_data();
    void textSelectsFirstEqualEntry();
    void textPicksTheFirstOfEqualEntries();
    void unknownTextReshowsCurrentEntry();
    void selectorWithoutEntriesSettles();
    void spinningPastTheLastTime();
    void spinningDownFromTheFirstTimeBounces_data();
    void spinningDownFromTheFirstTimeBounces();
    void countSelectorHomeAndEnd();
    void heldSelectorButtonWalksTheEntries();
    void disabledSelectorIgnoresInputAndGreysArrows();
    void layout_data();
    void layout();
    void minimumSizes();
    void alignment_data();
    void alignment();
    void textBoxLook();
    void selectorPaintsAtEditorSize_data();
    void selectorPaintsAtEditorSize();
};

// ---------------------------------------------------------------------------------------------
// Spin control

void TextUpDownTest::freshSpinControl()
{
    // A control built directly starts at 50 in the range 0..100, with step 1, a 200 repeat
    // interval and stacked buttons.
    xpUpDown spin;
    QCOMPARE(spin.value(), 50);
    QCOMPARE(spin.min(), 0);
    QCOMPARE(spin.max(), 100);
    QCOMPARE(spin.smallChange(), 1);
    QCOMPARE(spin.mouseInterval(), 200);
    QCOMPARE(spin.direction(), SpinControl::kStacked);
    // Wrap stays off: setting it true leaves both the getter and the "Wrap" property false.
    spin.setWrap(true);
    QVERIFY(!spin.wrap());
    QVERIFY(!spin.property("Wrap").toBool());
    // The "Value" property reads back the same number as value(), as a 64-bit integer.
    QCOMPARE(spin.property("Value").toLongLong(), 50);
}

// Each row gives a value to set, the value that remains after range keeping, and the number of
// Change emissions. xpUpDown keeps -1 (the selector's "no time" value) but raises -2 to Min 0.
// xpUpDown_Cycle raises -1 to 0. Values above Max 100 come down to 100. Setting the current value
// 50 emits nothing, and a clamped set still emits once.
void TextUpDownTest::rangeKeeping_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<qint64>("set");
    QTest::addColumn<qint64>("kept");
    QTest::addColumn<int>("changes");

    QTest::newRow("time keeps -1") << Kind::Time << qint64(-1) << qint64(-1) << 1;
    QTest::newRow("count raises -1") << Kind::Count << qint64(-1) << qint64(0) << 1;
    QTest::newRow("time raises -2") << Kind::Time << qint64(-2) << qint64(0) << 1;
    QTest::newRow("time lowers above Max") << Kind::Time << qint64(150) << qint64(100) << 1;
    QTest::newRow("count lowers above Max") << Kind::Count << qint64(101) << qint64(100) << 1;
    QTest::newRow("same value") << Kind::Count << qint64(50) << qint64(50) << 0;
    QTest::newRow("in range") << Kind::Time << qint64(7) << qint64(7) << 1;
}

// Both classes are built through the SpinControl base so that they run the same assertions.
void TextUpDownTest::rangeKeeping()
{
    QFETCH(Kind, kind);
    QFETCH(qint64, set);
    QFETCH(qint64, kept);
    QFETCH(int, changes);

    // Time rows use xpUpDown and count rows use xpUpDown_Cycle, matching the classes that the two
    // selectors embed.
    std::unique_ptr<SpinControl> spin;
    if (kind == Kind::Time)
        spin = std::make_unique<xpUpDown>();
    else
        spin = std::make_unique<xpUpDown_Cycle>();
    QSignalSpy spy(spin.get(), &SpinControl::Change);
    spin->setValue(set);
    QCOMPARE(spin->value(), kept);
    QCOMPARE(spy.count(), changes);
    // The payload is checked only when an emission is expected, because spy.last() needs at least
    // one recorded call.
    if (changes > 0)
        QCOMPARE(spy.last().at(0).toLongLong(), kept);
}

// Narrowing the range pulls the value inside it without emitting Change.
void TextUpDownTest::rangeChangesKeepTheValueSilently()
{
    xpUpDown spin;
    QSignalSpy spy(&spin, &SpinControl::Change);
    spin.setMax(10);
    // setMax(10) brings 50 down to 10. The following setMin(12) moves it to 12, even though Max
    // was 10.
    QCOMPARE(spin.value(), 10);
    spin.setMin(12);
    QCOMPARE(spin.value(), 12);
    QCOMPARE(spy.count(), 0);

    // The time selector's "no time" state survives a narrower range.
    xpUpDown time;
    // -1 still survives when Max drops to 0.
    time.setValue(-1);
    time.setMax(0);
    QCOMPARE(time.value(), -1);
    xpUpDown_Cycle count;
    // With Min and Max both 5, the value settles on 5.
    count.setMin(5);
    count.setMax(5);
    QCOMPARE(count.value(), 5);
}

// The middle row (or column, side by side) sits at half the size in integer division and counts as
// both halves: 17/2 = 8, 21/2 = 10, 18/2 = 9, and 17/2 = 8 across. The up and down columns say
// which halves show hover. Side by side, the left button is up and the right is down.
void TextUpDownTest::pointerHalves_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<int>("up");
    QTest::addColumn<int>("down");

    const int stacked = SpinControl::kStacked;
    const int side = SpinControl::kSideBySide;
    // 15 × 17 and 15 × 21 are the sizes the spin control takes in the time and count selectors
    // (see layout_data).
    const QSize time(15, 17);
    const QSize count(15, 21);
    QTest::newRow("17 high, top edge") << stacked << time << QPoint(7, 0) << 1 << 0;
    QTest::newRow("17 high, above the half") << stacked << time << QPoint(7, 7) << 1 << 0;
    QTest::newRow("17 high, on the half") << stacked << time << QPoint(7, 8) << 1 << 1;
    QTest::newRow("17 high, below the half") << stacked << time << QPoint(7, 9) << 0 << 1;
    QTest::newRow("17 high, bottom edge") << stacked << time << QPoint(7, 16) << 0 << 1;
    QTest::newRow("21 high, above the half") << stacked << count << QPoint(3, 9) << 1 << 0;
    QTest::newRow("21 high, on the half") << stacked << count << QPoint(3, 10) << 1 << 1;
    QTest::newRow("21 high, below the half") << stacked << count << QPoint(3, 11) << 0 << 1;
    QTest::newRow("18 high, on the half") << stacked << QSize(15, 18) << QPoint(7, 9) << 1 << 1;
    QTest::newRow("side by side, left") << side << QSize(17, 17) << QPoint(7, 7) << 1 << 0;
    QTest::newRow("side by side, on the half") << side << QSize(17, 17) << QPoint(8, 7) << 1 << 1;
    QTest::newRow("side by side, right") << side << QSize(17, 17) << QPoint(9, 2) << 0 << 1;
}

// The pointer is placed first and the hover looks are read; then a click at the same spot checks
// that the press hits the same halves.
void TextUpDownTest::pointerHalves()
{
    QFETCH(int, direction);
    QFETCH(QSize, size);
    QFETCH(QPoint, pointer);
    QFETCH(int, up);
    QFETCH(int, down);

    Host host;
    auto *spin = host.place(new xpUpDown, QRect(QPoint(10, 10), size));
    spin->setDirection(direction);
    QTest::mouseMove(spin, pointer);
    // The expected 1/0 columns are compared with the states' integer values.
    QCOMPARE(int(spin->upState()), up);
    QCOMPARE(int(spin->downState()), down);

    // A press right there steps whatever the pointer counts for.
    QSignalSpy spy(spin, &SpinControl::Change);
    // A click steps once for each half the pointer counts for. On the middle row that is up then
    // down, so 50 + 1 - 1 = 50 with two Change emissions.
    QTest::mouseClick(spin, Qt::LeftButton, {}, pointer);
    QCOMPARE(spin->value(), 50 + up - down);
    QCOMPARE(spy.count(), up + down);
}

// MouseHover fires when the pointer enters, not when it moves between halves. A move onto the
// window outside the control fires MouseLeave and clears both looks. Entering again fires
// MouseHover a second time.
void TextUpDownTest::hoverIsRaisedOncePerVisit()
{
    Host host;
    auto *spin = host.place(new xpUpDown, QRect(10, 10, 15, 17));
    QSignalSpy hover(spin, &SpinControl::MouseHover);
    QSignalSpy leave(spin, &SpinControl::MouseLeave);

    QTest::mouseMove(spin, kUpButton);
    QTest::mouseMove(spin, kDownButton);
    // Only the half under the pointer shows hover; the up half has gone back to Normal.
    QCOMPARE(hover.count(), 1);
    QCOMPARE(spin->upState(), SpinControl::Normal);
    QCOMPARE(spin->downState(), SpinControl::Hover);

    QTest::mouseMove(host.window(), QPoint(150, 80));
    QCOMPARE(leave.count(), 1);
    QCOMPARE(spin->upState(), SpinControl::Normal);
    QCOMPARE(spin->downState(), SpinControl::Normal);

    QTest::mouseMove(spin, kUpButton);
    QCOMPARE(hover.count(), 2);
    QCOMPARE(spin->upState(), SpinControl::Hover);
}

// Each row lists the Change payloads that one click produces, starting from 50.
void TextUpDownTest::clickSteps_data()
{
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<QList<qint64>>("changes");

    QTest::newRow("up") << kUpButton << QList<qint64>{51};
    QTest::newRow("down") << kDownButton << QList<qint64>{49};
    QTest::newRow("on the half: up, then down") << kOnTheHalf << QList<qint64>{51, 50};
}

void TextUpDownTest::clickSteps()
{
    QFETCH(QPoint, pointer);
    QFETCH(QList<qint64>, changes);

    Host host;
    auto *spin = host.place(new xpUpDown, QRect(10, 10, 15, 17));
    QSignalSpy spy(spin, &SpinControl::Change);
    QSignalSpy down(spin, &SpinControl::MouseDown);
    QSignalSpy up(spin, &SpinControl::MouseUp);
    // The pointer moves first, so the press reaches a hovered control as it would from a real
    // mouse.
    QTest::mouseMove(spin, pointer);
    QTest::mouseClick(spin, Qt::LeftButton, {}, pointer);
    QCOMPARE(::changes(spy), changes);
    QCOMPARE(down.count(), 1);
    QCOMPARE(up.count(), 1);
    // After the release, no repeat keeps running and neither half keeps its pressed look.
    QVERIFY(!spin->isRepeating());
    QVERIFY(spin->upState() != SpinControl::Pressed);
    QVERIFY(spin->downState() != SpinControl::Pressed);

    // Other buttons are only reported.
    QTest::mouseClick(spin, Qt::RightButton, {}, pointer);
    QTest::mouseClick(spin, Qt::MiddleButton, {}, pointer);
    QCOMPARE(spy.count(), changes.size());
    QCOMPARE(down.count(), 3);
    QCOMPARE(down.at(1).at(0).value<Qt::MouseButton>(), Qt::RightButton);
}

// The step column is the sign of the expected change: +1 for the up half, -1 for the down half.
void TextUpDownTest::heldButtonStepsAtPressThenPerTick_data()
{
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<int>("step");

    QTest::newRow("up") << kUpButton << 1;
    QTest::newRow("down") << kDownButton << -1;
}

void TextUpDownTest::heldButtonStepsAtPressThenPerTick()
{
    QFETCH(QPoint, pointer);
    QFETCH(int, step);

    Host host;
    auto *spin = host.place(new xpUpDown, QRect(10, 10, 15, 17));
    // With a step of 2, the press alone moves 50 to 52 or 48.
    spin->setSmallChange(2);
    QSignalSpy spy(spin, &SpinControl::Change);

    QTest::mousePress(spin, Qt::LeftButton, {}, pointer);
    QCOMPARE(spin->value(), 50 + 2 * step);
    // The repeat runs from the press at the plain interval: no longer first delay.
    QVERIFY(spin->isRepeating());
    // The press leaves the interval at its default of 200.
    QCOMPARE(spin->mouseInterval(), 200);

    // Each tick adds one more step. After tick 3 there have been four steps: 50 + 2·4 = 58 going
    // up, 42 going down.
    for (int tick = 1; tick <= 3; ++tick) {
        spin->repeatTick();
        QCOMPARE(spin->value(), 50 + 2 * step * (1 + tick));
    }
    // One Change for the press and one for each of the three ticks.
    QCOMPARE(spy.count(), 4);

    QTest::mouseRelease(spin, Qt::LeftButton, {}, pointer);
    QVERIFY(!spin->isRepeating());
    // A tick after the release no longer steps: the value and the count stay at four steps.
    spin->repeatTick();
    QCOMPARE(spin->value(), 50 + 2 * step * 4);
    QCOMPARE(spy.count(), 4);
}

// Runs the real repeat timer at 20 ms. A value of 53 needs the press step plus two timer ticks,
// and the long timeout allows for slow machines.
void TextUpDownTest::heldButtonRepeatsOnItsTimer()
{
    Host host;
    auto *spin = host.place(new xpUpDown, QRect(10, 10, 15, 17));
    constexpr int kShortIntervalMs = 20;
    spin->setMouseInterval(kShortIntervalMs);

    QTest::mousePress(spin, Qt::LeftButton, {}, kUpButton);
    QTRY_VERIFY_WITH_TIMEOUT(spin->value() >= 53, 10000);
    QTest::mouseRelease(spin, Qt::LeftButton, {}, kUpButton);
    // The value at release is the reference. No later tick may move it during the ten-interval
    // wait.
    const qint64 released = spin->value();
    // Time for a wrongly running timer to tick several times.
    QTest::qWait(10 * kShortIntervalMs);
    QCOMPARE(spin->value(), released);
}

// Each row pairs the half that is pressed with a spot elsewhere: the other half, or a point
// outside the 15 × 17 control.
void TextUpDownTest::leavingThePressedHalfEndsTheRepeat_data()
{
    QTest::addColumn<QPoint>("pressAt");
    QTest::addColumn<QPoint>("awayAt");
    QTest::addColumn<int>("step");

    QTest::newRow("up, to the down half") << kUpButton << kDownButton << 1;
    QTest::newRow("down, to the up half") << kDownButton << kUpButton << -1;
    QTest::newRow("up, off the side") << kUpButton << QPoint(40, 3) << 1;
    QTest::newRow("down, off the bottom") << kDownButton << QPoint(7, 30) << -1;
}

// The pointer moves to the spot before pressing, so the control sees hover and then the press,
// like a real pointer.
void TextUpDownTest::leavingThePressedHalfEndsTheRepeat()
{
    QFETCH(QPoint, pressAt);
    QFETCH(QPoint, awayAt);
    QFETCH(int, step);

    Host host;
    auto *spin = host.place(new xpUpDown, QRect(10, 10, 15, 17));
    QTest::mouseMove(spin, pressAt);
    QTest::mousePress(spin, Qt::LeftButton, {}, pressAt);
    spin->repeatTick();
    // The press step plus one tick at step 1 gives 52 going up and 48 going down.
    QCOMPARE(spin->value(), 50 + 2 * step);

    // Moving off the pressed half drops the pressed look, and a tick afterwards no longer steps.
    QTest::mouseMove(spin, awayAt);
    QVERIFY(spin->upState() != SpinControl::Pressed);
    QVERIFY(spin->downState() != SpinControl::Pressed);
    spin->repeatTick();
    QCOMPARE(spin->value(), 50 + 2 * step);

    // Coming back shows the hover look, not the pressed one, and the repeat stays off.
    QTest::mouseMove(spin, pressAt);
    const auto back = step > 0 ? spin->upState() : spin->downState();
    QCOMPARE(back, SpinControl::Hover);
    spin->repeatTick();
    spin->repeatTick();
    QCOMPARE(spin->value(), 50 + 2 * step);

    // Releasing over the half that was first pressed adds no step and leaves no repeat running.
    QTest::mouseRelease(spin, Qt::LeftButton, {}, pressAt);
    QCOMPARE(spin->value(), 50 + 2 * step);
    QVERIFY(!spin->isRepeating());
}

// Both routes end two steps from 50: 52 up, 48 down.
void TextUpDownTest::doubleClickStepsTwice_data()
{
    QTest::addColumn<bool>("throughWindowSystem");
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<qint64>("expected");

    QTest::newRow("up, widget events") << false << kUpButton << qint64(52);
    QTest::newRow("down, widget events") << false << kDownButton << qint64(48);
    QTest::newRow("up, window system") << true << kUpButton << qint64(52);
    QTest::newRow("down, window system") << true << kDownButton << qint64(48);
}

// Two routes: a window-level press, release, press, release, or a widget-level click followed by a
// synthetic double-click event.
void TextUpDownTest::doubleClickStepsTwice()
{
    QFETCH(bool, throughWindowSystem);
    QFETCH(QPoint, pointer);
    QFETCH(qint64, expected);

    Host host;
    auto *spin = host.place(new xpUpDown, QRect(10, 10, 15, 17));
    QSignalSpy spy(spin, &SpinControl::Change);
    QSignalSpy doubleClicks(spin, &SpinControl::MouseDblClick);
    QTest::mouseMove(spin, pointer);
    if (throughWindowSystem) {
        // Press, release, press, release as the platform reports them; Qt turns the second
        // press into the double-click.
        QWindow *window = host.window()->windowHandle();
        // QWindow events take window coordinates, so the control's point is mapped into the host
        // window first.
        const QPoint at = spin->mapTo(host.window(), pointer);
        QTest::mouseDClick(window, Qt::LeftButton, {}, at);
    } else {
        // The click steps once and the double-click event steps once more.
        QTest::mouseClick(spin, Qt::LeftButton, {}, pointer);
        QTest::mouseDClick(spin, Qt::LeftButton, {}, pointer);
        // The double-click leaves the button pressed, but does not start the repeat.
        QVERIFY(spin->upState() == SpinControl::Pressed
                || spin->downState() == SpinControl::Pressed);
        QVERIFY(!spin->isRepeating());
        // The release ends the press that the double-click left held.
        QTest::mouseRelease(spin, Qt::LeftButton, {}, pointer);
    }
    // Either route gives exactly two Change emissions and one MouseDblClick, with no repeat and no
    // pressed look left behind.
    QCOMPARE(spin->value(), expected);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(doubleClicks.count(), 1);
    QVERIFY(!spin->isRepeating());
    QVERIFY(spin->upState() != SpinControl::Pressed);
    QVERIFY(spin->downState() != SpinControl::Pressed);
}

// With step 3 on xpUpDown_Cycle starting at 50: End goes to Max 100, Home to Min 0, Left and Up
// add 3 (53), Right and Down subtract 3 (47). A and PageUp change nothing.
void TextUpDownTest::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<qint64>("expected");
    QTest::addColumn<int>("changes");

    QTest::newRow("End") << int(Qt::Key_End) << qint64(100) << 1;
    QTest::newRow("Home") << int(Qt::Key_Home) << qint64(0) << 1;
    QTest::newRow("Left adds") << int(Qt::Key_Left) << qint64(53) << 1;
    QTest::newRow("Up adds") << int(Qt::Key_Up) << qint64(53) << 1;
    QTest::newRow("Right subtracts") << int(Qt::Key_Right) << qint64(47) << 1;
    QTest::newRow("Down subtracts") << int(Qt::Key_Down) << qint64(47) << 1;
    QTest::newRow("other key") << int(Qt::Key_A) << qint64(50) << 0;
    QTest::newRow("PageUp is no step") << int(Qt::Key_PageUp) << qint64(50) << 0;
}

void TextUpDownTest::keys()
{
    QFETCH(int, key);
    QFETCH(qint64, expected);
    QFETCH(int, changes);

    Host host;
    // xpUpDown_Cycle is used because Home must reach Min 0; on xpUpDown, 0 is still inside the
    // range, so the outcome is the same there.
    auto *spin = host.place(new xpUpDown_Cycle, QRect(10, 10, 15, 17));
    spin->setSmallChange(3);
    QSignalSpy spy(spin, &SpinControl::Change);
    QSignalSpy keyDown(spin, &SpinControl::KeyDown);
    QTest::keyClick(spin, Qt::Key(key));
    QCOMPARE(spin->value(), expected);
    QCOMPARE(spy.count(), changes);
    // KeyDown fires once per key with the key code as its first argument, even for keys that
    // change nothing.
    QCOMPARE(keyDown.count(), 1);
    QCOMPARE(keyDown.at(0).at(0).toInt(), key);
}

// A negative vertical delta means "towards the user" (true) and a positive one means false.
void TextUpDownTest::wheelTellsOnlyItsDirection_data()
{
    QTest::addColumn<int>("delta");
    QTest::addColumn<bool>("towardsUser");

    QTest::newRow("towards the user") << -120 << true;
    QTest::newRow("away from the user") << 120 << false;
}

// The wheel only reports its direction through MouseWheel; it never steps the value.
void TextUpDownTest::wheelTellsOnlyItsDirection()
{
    QFETCH(int, delta);
    QFETCH(bool, towardsUser);

    Host host;
    auto *spin = host.place(new xpUpDown, QRect(10, 10, 15, 17));
    QSignalSpy wheel(spin, &SpinControl::MouseWheel);
    QSignalSpy spy(spin, &SpinControl::Change);
    const QPointF at(kUpButton);
    // Arguments: local position, global position, an empty pixel delta, the vertical angle delta,
    // no buttons, no modifiers, no scroll phase, not inverted.
    QWheelEvent event(at,
                      spin->mapToGlobal(at),
                      QPoint(),
                      QPoint(0, delta),
                      Qt::NoButton,
                      Qt::NoModifier,
                      Qt::NoScrollPhase,
                      false);
    // The event is sent straight to the control, so no hover or window-system routing is involved.
    QApplication::sendEvent(spin, &event);
    QCOMPARE(wheel.count(), 1);
    QCOMPARE(wheel.at(0).at(0).toBool(), towardsUser);
    QCOMPARE(spy.count(), 0);
    QCOMPARE(spin->value(), 50);
}

void TextUpDownTest::disabledSpinControlIgnoresInput()
{
    Host host;
    auto *spin = host.place(new xpUpDown, QRect(10, 10, 15, 17));

    // Disabling under a held button ends the repeat and the looks.
    QTest::mousePress(spin, Qt::LeftButton, {}, kUpButton);
    QVERIFY(spin->isRepeating());
    spin->setEnabled(false);
    QVERIFY(!spin->isRepeating());
    QCOMPARE(spin->upState(), SpinControl::Normal);
    QTest::mouseRelease(spin, Qt::LeftButton, {}, kUpButton);

    // Every later input (move, clicks, double-click, keys, a stray tick) leaves the 51 from the
    // earlier press, and no Change is emitted.
    QSignalSpy spy(spin, &SpinControl::Change);
    QTest::mouseMove(spin, kUpButton);
    QTest::mouseClick(spin, Qt::LeftButton, {}, kUpButton);
    QTest::mouseDClick(spin, Qt::LeftButton, {}, kUpButton);
    QTest::mouseRelease(spin, Qt::LeftButton, {}, kUpButton);
    QTest::keyClick(spin, Qt::Key_Up);
    QTest::keyClick(spin, Qt::Key_End);
    spin->repeatTick();
    QCOMPARE(spy.count(), 0);
    QCOMPARE(spin->value(), 51);
    QCOMPARE(spin->upState(), SpinControl::Normal);
    // The up arrow's tip is grey, and (1, 1) keeps the plain face colour, so no hover outline is
    // drawn.
    QCOMPARE(pixel(spin, QPoint(7, 3)), kGrey);
    QCOMPARE(pixel(spin, QPoint(1, 1)), kFront);
}

// The gesture words apply in the order hover, press, disable, so "hover, disable" disables a
// control that is already hovered. The pointer column is unused when the gesture is "none".
void TextUpDownTest::drawing_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<Probes>("probes");

    const int stacked = SpinControl::kStacked;
    const QSize time(15, 17);
    // Border, face and separator, and an up arrow with its tip at (7, 3) growing to 7 px at
    // y 6, the down arrow mirrored with its tip at (7, 13).
    const Probes frame{{{0, 0}, kBorder},
                       {{14, 16}, kBorder},
                       {{0, 8}, kBorder},
                       {{7, 8}, kBorder},
                       {{14, 8}, kBorder}};
    // Arrow pixels: the up arrow widens from its tip at (7, 3) to x 4..10 at y 6, and the down
    // arrow mirrors it from (7, 13) to y 10.
    const Probes ink{{{7, 3}, kArrow},
                     {{6, 4}, kArrow},
                     {{4, 6}, kArrow},
                     {{10, 6}, kArrow},
                     {{7, 13}, kArrow},
                     {{4, 10}, kArrow},
                     {{10, 10}, kArrow}};
    // Pixels beside the up arrow must show the face of their half, so the arrow stays its exact
    // shape. The face is a parameter so that the pressed rows can require kDown there.
    const auto upGaps = [](const QColor &face) {
        return Probes{{{6, 3}, face},
                      {{8, 3}, face},
                      {{7, 2}, face},
                      {{3, 6}, face},
                      {{11, 6}, face}};
    };
    const auto downGaps = [](const QColor &face) {
        return Probes{{{6, 13}, face}, {{7, 14}, face}, {{3, 10}, face}, {{11, 10}, face}};
    };

    // With no gesture, both halves show the plain face colour right up to the border.
    QTest::newRow("normal") << stacked << time << "none" << QPoint()
                            << frame + ink + upGaps(kFront) + downGaps(kFront)
                                   + Probes{{{1, 1}, kFront}, {{13, 15}, kFront}};
    // A hovered half gets a one-pixel outline just inside the border, from (1, 1) to (13, 7).
    // Inside it, at (2, 2), the face is plain, and the other half at (1, 9) is untouched.
    QTest::newRow("hover up") << stacked << time << "hover" << kUpButton
                              << frame + ink + upGaps(kFront) + downGaps(kFront)
                                     + Probes{{{1, 1}, kHover},
                                              {{13, 1}, kHover},
                                              {{1, 7}, kHover},
                                              {{13, 7}, kHover},
                                              {{2, 2}, kFront},
                                              {{1, 9}, kFront}};
    // A pressed half fills its whole face, outline row included, with kDown. The other half stays
    // plain.
    QTest::newRow("pressed up") << stacked << time << "press" << kUpButton
                                << frame + ink + upGaps(kDown) + downGaps(kFront)
                                       + Probes{{{1, 1}, kDown},
                                                {{13, 7}, kDown},
                                                {{2, 2}, kDown},
                                                {{1, 9}, kFront}};
    QTest::newRow("hover down") << stacked << time << "hover" << kDownButton
                                << frame + ink + upGaps(kFront) + downGaps(kFront)
                                       + Probes{{{1, 9}, kHover},
                                                {{13, 15}, kHover},
                                                {{1, 15}, kHover},
                                                {{2, 10}, kFront},
                                                {{1, 7}, kFront}};
    QTest::newRow("pressed down") << stacked << time << "press" << kDownButton
                                  << frame + ink + upGaps(kFront) + downGaps(kDown)
                                         + Probes{{{1, 9}, kDown},
                                                  {{13, 15}, kDown},
                                                  {{2, 10}, kDown},
                                                  {{1, 7}, kFront}};
    // Disabled: the frame is unchanged and all four arrow probe points turn grey.
    QTest::newRow("disabled") << stacked << time << "disable" << QPoint()
                              << frame
                                     + Probes{{{7, 3}, kGrey},
                                              {{4, 6}, kGrey},
                                              {{7, 13}, kGrey},
                                              {{4, 10}, kGrey}};
    // Disabling under the pointer removes the hover outline as well.
    QTest::newRow("disabled under the pointer") << stacked << time << "hover, disable" << kUpButton
                                                << Probes{{{1, 1}, kFront}, {{7, 3}, kGrey}};
    // Taller: the separator moves to y 10 and the tips one pixel inwards.
    QTest::newRow("21 high") << stacked << QSize(15, 21) << "none" << QPoint()
                             << Probes{{{7, 10}, kBorder},
                                       {{7, 4}, kArrow},
                                       {{7, 3}, kFront},
                                       {{4, 7}, kArrow},
                                       {{7, 16}, kArrow},
                                       {{7, 17}, kFront},
                                       {{4, 13}, kArrow}};
    // Transposed: left and right buttons, the separator upright at x 8.
    QTest::newRow("side by side") << SpinControl::kSideBySide << QSize(17, 17) << "hover"
                                  << QPoint(3, 8)
                                  << Probes{{{8, 8}, kBorder},
                                            {{8, 0}, kBorder},
                                            {{3, 8}, kArrow},
                                            {{3, 7}, kFront},
                                            {{6, 5}, kArrow},
                                            {{6, 11}, kArrow},
                                            {{6, 4}, kFront},
                                            {{13, 8}, kArrow},
                                            {{10, 5}, kArrow},
                                            {{1, 1}, kHover},
                                            {{1, 15}, kHover},
                                            {{7, 15}, kHover},
                                            {{7, 1}, kHover},
                                            {{9, 1}, kFront}};
}

// Builds the control at the row's size and direction, applies the gesture, then checks every probe
// against one grab.
void TextUpDownTest::drawing()
{
    QFETCH(int, direction);
    QFETCH(QSize, size);
    QFETCH(QString, gesture);
    QFETCH(QPoint, pointer);
    QFETCH(Probes, probes);

    Host host;
    auto *spin = host.place(new xpUpDown, QRect(QPoint(10, 10), size));
    spin->setDirection(direction);
    // Hover must come before press, and disable last, to match the row names.
    if (gesture.contains(QLatin1String("hover")))
        QTest::mouseMove(spin, pointer);
    if (gesture.contains(QLatin1String("press")))
        QTest::mousePress(spin, Qt::LeftButton, {}, pointer);
    if (gesture.contains(QLatin1String("disable")))
        spin->setEnabled(false);

    const QImage image = spin->grab().toImage();
    // The grab has exactly the requested size, so each probe point maps to the row's geometry.
    QCOMPARE(image.size(), size);
    // On failure, the message names the point, the actual colour and the expected colour.
    for (const Probe &probe : probes)
        QVERIFY2(image.pixelColor(probe.at) == probe.colour,
                 qPrintable(QStringLiteral("(%1, %2) is %3, not %4")
                                .arg(probe.at.x())
                                .arg(probe.at.y())
                                .arg(image.pixelColor(probe.at).name(), probe.colour.name())));

    // Ends the press started above, so that the held button and its repeat are released before the
    // Host is destroyed.
    if (gesture.contains(QLatin1String("press")))
        QTest::mouseRelease(spin, Qt::LeftButton, {}, pointer);
}

// ---------------------------------------------------------------------------------------------
// Selectors

void TextUpDownTest::freshSelector_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("time") << Kind::Time;
    QTest::newRow("count") << Kind::Count;
}

// Selectors built directly, without a factory, start with no entries.
void TextUpDownTest::freshSelector()
{
    QFETCH(Kind, kind);

    std::unique_ptr<TextUpDown> selector;
    if (kind == Kind::Time)
        selector = std::make_unique<JRTextUpDown>();
    else
        selector = std::make_unique<JRTextUpDown_Cycle>();
    // udVertical returns the embedded spin control: an xpUpDown in the time selector and an
    // xpUpDown_Cycle in the count selector.
    SpinControl *spin = selector->udVertical();
    if (kind == Kind::Time)
        QVERIFY(qobject_cast<xpUpDown *>(spin));
    else
        QVERIFY(qobject_cast<xpUpDown_Cycle *>(spin));

    // Min and Max 0 bring the value to 0, and the box stays empty until the first change.
    QCOMPARE(spin->min(), 0);
    QCOMPARE(spin->max(), 0);
    QCOMPARE(selector->value(), 0);
    QCOMPARE(selector->text(), QString());
    QCOMPARE(spin->mouseInterval(), 200);
    QCOMPARE(spin->direction(), SpinControl::kStacked);
    // With no entries, the list index reads -1, both directly and through the "ListIndex"
    // property.
    QCOMPARE(selector->listIndex(), -1);
    QCOMPARE(selector->property("ListIndex").toInt(), -1);

    // AddItem raises the spin control's Max to the number of entries (3 after three items), but
    // neither fills the box nor emits valueChanged.
    QSignalSpy spy(selector.get(), &TextUpDown::valueChanged);
    selector->AddItem(QStringLiteral("a"));
    selector->AddItem(QStringLiteral("b"));
    selector->AddItem(QStringLiteral("c"));
    QCOMPARE(spin->max(), 3);
    QCOMPARE(selector->List1(), QStringList({"a", "b", "c"}));
    QCOMPARE(selector->text(), QString());
    QCOMPARE(spy.count(), 0);
}

// Both lists hold 21 entries. In the time list, index 0 is empty, index i from 1 to 19 shows i/2
// with one decimal, and index 20 is a word. In the count list, index i from 0 to 19 shows i + 1,
// and index 20 is a word.
void TextUpDownTest::entryLists()
{
    const QStringList times = timeSelectorEntries();
    QCOMPARE(times.size(), 21);
    QCOMPARE(times.at(0), QString());
    QCOMPARE(times.at(1), QStringLiteral("0.5"));
    QCOMPARE(times.at(2), QStringLiteral("1.0"));
    QCOMPARE(times.at(10), QStringLiteral("5.0"));
    QCOMPARE(times.at(19), QStringLiteral("9.5"));
    QCOMPARE(times.at(20), QStringLiteral("固定"));

    const QStringList counts = countSelectorEntries();
    QCOMPARE(counts.size(), 21);
    QCOMPARE(counts.at(0), QStringLiteral("1"));
    QCOMPARE(counts.at(6), QStringLiteral("7"));
    QCOMPARE(counts.at(19), QStringLiteral("20"));
    QCOMPARE(counts.at(20), QStringLiteral("連続点灯"));

    // The factories load exactly these lists, set the spin Max to 21 (one past the last index, 20)
    // and centre the text.
    const std::unique_ptr<JRTextUpDown> time(createTimeSelector());
    QCOMPARE(time->List1(), times);
    QCOMPARE(time->udVertical()->max(), 21);
    QCOMPARE(time->alignment(), TextUpDown::kAlignCentre);
    const std::unique_ptr<JRTextUpDown_Cycle> count(createCountSelector());
    QCOMPARE(count->List1(), counts);
    QCOMPARE(count->udVertical()->max(), 21);
    QCOMPARE(count->alignment(), TextUpDown::kAlignCentre);
}

// Each row gives the value set, the value kept, the text shown and the valueChanged payloads. For
// the time selector, -1 means no time with empty text, 0 or anything below Min moves on to 1
// ("0.5"), and 21 (Max, past the last entry) shows the last entry's text. For the count selector,
// -1 is raised to 0 and shows "1".
void TextUpDownTest::valueShowsEntry_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("set");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("reported");

    const Kind time = Kind::Time;
    const Kind count = Kind::Count;
    QTest::newRow("time -1 is no time") << time << -1 << -1 << "" << QList<int>{-1};
    QTest::newRow("time 0 moves on to 1") << time << 0 << 1 << "0.5" << QList<int>{1};
    QTest::newRow("time below Min moves on to 1") << time << -7 << 1 << "0.5" << QList<int>{1};
    QTest::newRow("time 1") << time << 1 << 1 << "0.5" << QList<int>{1};
    QTest::newRow("time 2") << time << 2 << 2 << "1.0" << QList<int>{2};
    QTest::newRow("time 19") << time << 19 << 19 << "9.5" << QList<int>{19};
    QTest::newRow("time 20") << time << 20 << 20 << "固定" << QList<int>{20};
    QTest::newRow("time 21 overflows") << time << 21 << 21 << "固定" << QList<int>{21};
    QTest::newRow("time above Max") << time << 30 << 21 << "固定" << QList<int>{21};
    // 5 is already the start value, so nothing is reported.
    QTest::newRow("time unchanged") << time << 5 << 5 << "2.5" << QList<int>{};
    QTest::newRow("count -1 is raised to 0") << count << -1 << 0 << "1" << QList<int>{0};
    QTest::newRow("count 0") << count << 0 << 0 << "1" << QList<int>{0};
    QTest::newRow("count 19") << count << 19 << 19 << "20" << QList<int>{19};
    QTest::newRow("count 20") << count << 20 << 20 << "連続点灯" << QList<int>{20};
    QTest::newRow("count 21 overflows") << count << 21 << 21 << "連続点灯" << QList<int>{21};
}

void TextUpDownTest::valueShowsEntry()
{
    QFETCH(Kind, kind);
    QFETCH(int, set);
    QFETCH(int, value);
    QFETCH(QString, text);
    QFETCH(QList<int>, reported);

    // The selector starts at 5 before the spy is attached, so only the tested set is recorded.
    // Both the text() getter and the "Text" property are checked.
    const auto selector = makeSelector(kind);
    selector->setValue(5);
    QSignalSpy spy(selector.get(), &TextUpDown::valueChanged);
    selector->setValue(set);
    QCOMPARE(selector->value(), value);
    QCOMPARE(selector->text(), text);
    QCOMPARE(selector->property("Text").toString(), text);
    QCOMPARE(selectorChanges(spy), reported);
}

// setText selects the index of the first entry equal to the text. Empty text matches time index 0
// and then moves on to 1, as setValue(0) does. The last entry's word selects 20, even from 21.
// Unknown text, including "1" and "10.0", which are not exact entries, keeps the value and shows
// the current entry's text. From -1, the text stays empty.
void TextUpDownTest::textSelectsFirstEqualEntry_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("set");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("shown");

    const Kind time = Kind::Time;
    const Kind count = Kind::Count;
    QTest::newRow("time empty text moves on to 0.5") << time << 5 << "" << 1 << "0.5";
    QTest::newRow("time empty text from no time") << time << -1 << "" << 1 << "0.5";
    QTest::newRow("time 固定 from 21 is 20") << time << 21 << "固定" << 20 << "固定";
    QTest::newRow("time 固定 from 3 is 20") << time << 3 << "固定" << 20 << "固定";
    QTest::newRow("time 9.5") << time << 5 << "9.5" << 19 << "9.5";
    QTest::newRow("time unknown text") << time << 5 << "10.0" << 5 << "2.5";
    QTest::newRow("time unknown text, no time") << time << -1 << "x" << -1 << "";
    QTest::newRow("time text is compared exactly") << time << 5 << "1" << 5 << "2.5";
    QTest::newRow("count 連続点灯 is 20") << count << 0 << "連続点灯" << 20 << "連続点灯";
    QTest::newRow("count 連続点灯 from 21") << count << 21 << "連続点灯" << 20 << "連続点灯";
    QTest::newRow("count 7") << count << 3 << "7" << 6 << "7";
    QTest::newRow("count unknown text") << count << 3 << "0" << 3 << "4";
}

void TextUpDownTest::textSelectsFirstEqualEntry()
{
    QFETCH(Kind, kind);
    QFETCH(int, start);
    QFETCH(QString, set);
    QFETCH(int, value);
    QFETCH(QString, shown);

    const auto selector = makeSelector(kind);
    selector->setValue(start);
    // Confirms the start value was taken as given, so the outcome depends only on setText.
    QCOMPARE(selector->value(), start);
    selector->setText(set);
    QCOMPARE(selector->value(), value);
    QCOMPARE(selector->text(), shown);
}

// With the entries "a", "b", "a", the value starts at index 2. setText("a") then picks index 0,
// the first match, not the current one.
void TextUpDownTest::textPicksTheFirstOfEqualEntries()
{
    JRTextUpDown_Cycle selector;
    for (const char *entry : {"a", "b", "a"})
        selector.AddItem(QString::fromLatin1(entry));
    selector.setValue(2);
    selector.setText(QStringLiteral("a"));
    QCOMPARE(selector.value(), 0);
}

// Text written straight into the inner line edit is not taken as the selection. "3.5 " with a
// trailing space matches no entry, so the box shows value 7's entry again (7/2 = 3.5) and nothing
// is emitted.
void TextUpDownTest::unknownTextReshowsCurrentEntry()
{
    const std::unique_ptr<JRTextUpDown> selector(createTimeSelector());
    selector->setValue(7);
    QSignalSpy spy(selector.get(), &TextUpDown::valueChanged);
    selector->TxtInside()->setText(QStringLiteral("stale"));
    selector->setText(QStringLiteral("3.5 "));
    QCOMPARE(selector->text(), QStringLiteral("3.5"));
    QCOMPARE(selector->value(), 7);
    QCOMPARE(spy.count(), 0);
}

void TextUpDownTest::selectorWithoutEntriesSettles()
{
    // With no entries, 1 is out of reach: the time selector must not keep reaching for it.
    JRTextUpDown selector;
    // An unknown text leaves the value at 0, and the box shows the same word as the time list's
    // last entry even though no entries exist.
    selector.setText(QStringLiteral("x"));
    QCOMPARE(selector.value(), 0);
    QCOMPARE(selector.text(), QStringLiteral("固定"));
    // With Max still 0, setValue(3) also settles at 0.
    selector.setValue(3);
    QCOMPARE(selector.value(), 0);
}

// From 19 ("9.5"), up reaches 20 and then Max 21; both show the last entry's text.
void TextUpDownTest::spinningPastTheLastTime()
{
    Host host;
    // At 44 × 21 the spin control is 15 × 17, so kUpButton and kDownButton apply to it directly.
    auto *selector = host.place(createTimeSelector(), QRect(10, 10, 44, 21));
    selector->setText(QStringLiteral("9.5"));
    QCOMPARE(selector->value(), 19);
    QSignalSpy spy(selector, &TextUpDown::valueChanged);
    SpinControl *spin = selector->udVertical();

    QTest::mouseClick(spin, Qt::LeftButton, {}, kUpButton);
    QCOMPARE(selector->value(), 20);
    QCOMPARE(selector->text(), QStringLiteral("固定"));
    QTest::mouseClick(spin, Qt::LeftButton, {}, kUpButton);
    QCOMPARE(selector->value(), 21);
    QCOMPARE(selector->text(), QStringLiteral("固定"));
    // At Max, a further click and an Up key still report 21, giving four emissions: 20, 21, 21,
    // 21.
    QTest::mouseClick(spin, Qt::LeftButton, {}, kUpButton);
    QTest::keyClick(spin, Qt::Key_Up);
    QCOMPARE(selector->value(), 21);
    QCOMPARE(selector->text(), QStringLiteral("固定"));
    QCOMPARE(selectorChanges(spy), (QList<int>{20, 21, 21, 21}));
}

// Each gesture tries to go below 1: a down click, the Down or Right key, Home (Min 0), or a held
// press with two ticks.
void TextUpDownTest::spinningDownFromTheFirstTimeBounces_data()
{
    QTest::addColumn<QString>("gesture");
    QTest::newRow("click") << "click";
    QTest::newRow("Down key") << "Down";
    QTest::newRow("Right key") << "Right";
    QTest::newRow("Home key") << "Home";
    QTest::newRow("held") << "held";
}

void TextUpDownTest::spinningDownFromTheFirstTimeBounces()
{
    QFETCH(QString, gesture);

    Host host;
    auto *selector = host.place(createTimeSelector(), QRect(10, 10, 44, 21));
    selector->setText(QStringLiteral("0.5"));
    QCOMPARE(selector->value(), 1);
    QSignalSpy spy(selector, &TextUpDown::valueChanged);
    SpinControl *spin = selector->udVertical();

    if (gesture == QLatin1String("click")) {
        QTest::mouseClick(spin, Qt::LeftButton, {}, kDownButton);
    } else if (gesture == QLatin1String("held")) {
        QTest::mousePress(spin, Qt::LeftButton, {}, kDownButton);
        spin->repeatTick();
        spin->repeatTick();
        QTest::mouseRelease(spin, Qt::LeftButton, {}, kDownButton);
    } else {
        // Turns the row name into a Qt key through the enum's metadata: "Down" becomes Key_Down.
        const QMetaEnum keys = QMetaEnum::fromType<Qt::Key>();
        const int key = keys.keyToValue(qPrintable(QStringLiteral("Key_") + gesture));
        QTest::keyClick(spin, Qt::Key(key));
    }
    // Every gesture ends back at 1 showing "0.5", and every valueChanged it raised carried 1.
    QCOMPARE(selector->value(), 1);
    QCOMPARE(selector->text(), QStringLiteral("0.5"));
    // The passing visit to 0 is never reported.
    QVERIFY(!spy.isEmpty());
    for (int reported : selectorChanges(spy))
        QCOMPARE(reported, 1);
}

// At 123 × 25 the spin control is 15 × 21 (see layout_data).
void TextUpDownTest::countSelectorHomeAndEnd()
{
    Host host;
    auto *selector = host.place(createCountSelector(), QRect(10, 10, 123, 25));
    selector->setText(QStringLiteral("連続点灯"));
    QCOMPARE(selector->value(), 20);
    QCOMPARE(selector->text(), QStringLiteral("連続点灯"));

    SpinControl *spin = selector->udVertical();
    // Home goes to index 0 ("1"). Down at Min stays there.
    QTest::keyClick(spin, Qt::Key_Home);
    QCOMPARE(selector->value(), 0);
    QCOMPARE(selector->text(), QStringLiteral("1"));
    QTest::keyClick(spin, Qt::Key_Down);
    QCOMPARE(selector->value(), 0);
    QCOMPARE(selector->text(), QStringLiteral("1"));
    // End goes to Max 21, one past the last index, and shows the last entry's word.
    QTest::keyClick(spin, Qt::Key_End);
    QCOMPARE(selector->value(), 21);
    QCOMPARE(selector->text(), QStringLiteral("連続点灯"));
}

// From "1.0" (index 2), the press steps to index 3 ("1.5") and three ticks walk on to index 6
// ("3.0").
void TextUpDownTest::heldSelectorButtonWalksTheEntries()
{
    Host host;
    auto *selector = host.place(createTimeSelector(), QRect(10, 10, 44, 21));
    selector->setText(QStringLiteral("1.0"));
    SpinControl *spin = selector->udVertical();

    QTest::mousePress(spin, Qt::LeftButton, {}, kUpButton);
    QCOMPARE(selector->text(), QStringLiteral("1.5"));
    QVERIFY(spin->isRepeating());
    const QStringList walk{"2.0", "2.5", "3.0"};
    for (const QString &expected : walk) {
        spin->repeatTick();
        QCOMPARE(selector->text(), expected);
    }
    QTest::mouseRelease(spin, Qt::LeftButton, {}, kUpButton);
    QVERIFY(!spin->isRepeating());
    QCOMPARE(selector->value(), 6);
}

void TextUpDownTest::disabledSelectorIgnoresInputAndGreysArrows()
{
    Host host;
    auto *selector = host.place(createTimeSelector(), QRect(10, 10, 44, 21));
    selector->setValue(3);
    // The spin control sits at (27, 2); its up arrow's tip at (7, 3) inside it.
    const QPoint upTip(27 + 7, 2 + 3);
    QCOMPARE(pixel(selector, upTip), kArrow);
    // The box colour is sampled while the selector is enabled, so it can be compared after
    // disabling.
    const QPoint inBox(4, 4);
    const QColor boxColour = pixel(selector, inBox);

    // Disabling the selector also disables its embedded spin control.
    selector->setEnabled(false);
    SpinControl *spin = selector->udVertical();
    QVERIFY(!spin->isEnabled());
    QSignalSpy spy(selector, &TextUpDown::valueChanged);
    QTest::mouseMove(spin, kUpButton);
    QTest::mouseClick(spin, Qt::LeftButton, {}, kUpButton);
    QTest::mouseClick(spin, Qt::LeftButton, {}, kDownButton);
    QTest::keyClick(spin, Qt::Key_Up);
    QTest::keyClick(spin, Qt::Key_Home);
    // A key sent to the inner line edit does not step the value either.
    QTest::keyClick(selector->TxtInside(), Qt::Key_Up);
    spin->repeatTick();
    // Value 3 still shows "1.5" (3/2), and no change is reported.
    QCOMPARE(selector->value(), 3);
    QCOMPARE(selector->text(), QStringLiteral("1.5"));
    QCOMPARE(spy.count(), 0);
    QCOMPARE(pixel(selector, upTip), kGrey);
    QCOMPARE(pixel(selector, QPoint(27 + 7, 2 + 13)), kGrey);
    // No hover outline either, and the text box keeps its colours.
    QCOMPARE(pixel(selector, QPoint(27 + 1, 2 + 1)), kFront);
    QCOMPARE(pixel(selector, inBox), boxColour);

    // Enabling again restores the black arrows, and a click steps 3 to 4.
    selector->setEnabled(true);
    QVERIFY(spin->isEnabled());
    QCOMPARE(pixel(selector, upTip), kArrow);
    QTest::mouseClick(spin, Qt::LeftButton, {}, kUpButton);
    QCOMPARE(selector->value(), 4);
}

// For a selector W × H, the text box is at (3, 3) with size (W - 21) × (H - 6), and the spin
// control is at (W - 17, 2) with size 15 × (H - 4). For example, 44 × 21 gives a 23 × 15 box and a
// 15 × 17 control at x 27.
void TextUpDownTest::layout_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("textBox");
    QTest::addColumn<QRect>("spin");

    QTest::newRow("time selector, 44 × 21")
        << Kind::Time << QSize(44, 21) << QRect(3, 3, 23, 15) << QRect(27, 2, 15, 17);
    QTest::newRow("count selector, 123 × 25")
        << Kind::Count << QSize(123, 25) << QRect(3, 3, 102, 19) << QRect(106, 2, 15, 21);
    QTest::newRow("60 × 30") << Kind::Time << QSize(60, 30) << QRect(3, 3, 39, 24)
                             << QRect(43, 2, 15, 26);
}

void TextUpDownTest::layout()
{
    QFETCH(Kind, kind);
    QFETCH(QSize, size);
    QFETCH(QRect, textBox);
    QFETCH(QRect, spin);

    Host host;
    // Released so that the Host window owns the selector.
    auto *selector = host.place(makeSelector(kind).release(), QRect(QPoint(10, 10), size));
    QCOMPARE(selector->size(), size);
    QCOMPARE(selector->TxtInside()->geometry(), textBox);
    QCOMPARE(selector->udVertical()->geometry(), spin);

    // Every resize lays out again, also when shrinking.
    selector->resize(50, 20);
    QCOMPARE(selector->TxtInside()->geometry(), QRect(3, 3, 29, 14));
    QCOMPARE(selector->udVertical()->geometry(), QRect(33, 2, 15, 17));
}

void TextUpDownTest::minimumSizes()
{
    // Resizing to 10 × 10 is raised to the selector's 44 × 18 minimum, which also matches
    // minimumSizeHint.
    JRTextUpDown selector;
    selector.resize(10, 10);
    QCOMPARE(selector.size(), QSize(44, 18));
    QCOMPARE(selector.minimumSizeHint(), QSize(44, 18));
    QCOMPARE(selector.udVertical()->width(), 15);
    QVERIFY(selector.udVertical()->height() >= 17);

    // The spin control's minimum is 15 × 17. Sizes below it are raised in each dimension
    // separately, so 14 × 30 becomes 15 × 30.
    xpUpDown spin;
    spin.resize(1, 1);
    QCOMPARE(spin.size(), QSize(15, 17));
    xpUpDown_Cycle cycle;
    cycle.resize(14, 30);
    QCOMPARE(cycle.size(), QSize(15, 30));
}

// Values 0, 1 and 2 give left, right and centre. Any other value is ignored, and the centring set
// beforehand stays.
void TextUpDownTest::alignment_data()
{
    QTest::addColumn<int>("alignment");
    QTest::addColumn<int>("read");
    QTest::addColumn<int>("horizontal");

    QTest::newRow("left") << 0 << 0 << int(Qt::AlignLeft);
    QTest::newRow("right") << 1 << 1 << int(Qt::AlignRight);
    QTest::newRow("centre") << 2 << 2 << int(Qt::AlignHCenter);
    QTest::newRow("unknown is ignored") << 7 << 2 << int(Qt::AlignHCenter);
}

void TextUpDownTest::alignment()
{
    QFETCH(int, alignment);
    QFETCH(int, read);
    QFETCH(int, horizontal);

    JRTextUpDown_Cycle selector;
    selector.setAlignment(TextUpDown::kAlignCentre);
    // Set through the property system, so the "Alignment" property handles unknown values the same
    // way.
    selector.setProperty("Alignment", alignment);
    QCOMPARE(selector.alignment(), read);
    // Only the horizontal bits of the line edit's alignment are compared.
    QCOMPARE(int(selector.TxtInside()->alignment() & Qt::AlignHorizontal_Mask), horizontal);
}

// The box is read-only and frameless, and uses the faces that installedFaces finds for the named
// face, at 9 points.
void TextUpDownTest::textBoxLook()
{
    JRTextUpDown selector;
    QLineEdit *box = selector.TxtInside();
    QVERIFY(box->isReadOnly());
    QVERIFY(!box->hasFrame());
    QCOMPARE(box->font().families(), installedFaces(QStringLiteral("ＭＳ Ｐゴシック")));
    QCOMPARE(box->font().pointSize(), 9);
    // The selector paints its own background with the Base role.
    QVERIFY(selector.autoFillBackground());
    // Around the box: the system window colour, whatever the host's background.
    QCOMPARE(selector.backgroundRole(), QPalette::Base);
}

void TextUpDownTest::selectorPaintsAtEditorSize_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("text");

    // An empty text column means the value is set to -1 (no time) instead of calling setText.
    QTest::newRow("time selector, no time") << Kind::Time << QSize(44, 21) << "";
    QTest::newRow("time selector, 9.5") << Kind::Time << QSize(44, 21) << "9.5";
    QTest::newRow("time selector, 固定") << Kind::Time << QSize(44, 21) << "固定";
    QTest::newRow("count selector, 7") << Kind::Count << QSize(123, 25) << "7";
    QTest::newRow("count selector, 連続点灯") << Kind::Count << QSize(123, 25) << "連続点灯";
}

// The spin control keeps its drawing at the selector's size. The arrow tips move inwards by growth
// = (h - 17) / 4: 0 for 17 high and 1 for 21 high, giving tips at y 4 and y 16 as in the "21 high"
// drawing row.
void TextUpDownTest::selectorPaintsAtEditorSize()
{
    QFETCH(Kind, kind);
    QFETCH(QSize, size);
    QFETCH(QString, text);

    Host host;
    auto *selector = host.place(makeSelector(kind).release(), QRect(QPoint(10, 10), size));
    if (text.isEmpty())
        selector->setValue(-1);
    else
        selector->setText(text);
    QCOMPARE(selector->text(), text);

    const QImage image = selector->grab().toImage();
    QCOMPARE(image.size(), size);
    const QRect spin = selector->udVertical()->geometry();
    const int spinHeight = spin.height();
    const int growth = (spinHeight - 17) / 4;
    QCOMPARE(image.pixelColor(spin.topLeft()), kBorder);
    QCOMPARE(image.pixelColor(spin.bottomRight()), kBorder);
    QCOMPARE(image.pixelColor(spin.topLeft() + QPoint(1, 1)), kFront);
    QCOMPARE(image.pixelColor(spin.topLeft() + QPoint(7, 3 + growth)), kArrow);
    QCOMPARE(image.pixelColor(spin.topLeft() + QPoint(7, spinHeight - 4 - growth)), kArrow);
    // The separator row is (h - 1) / 2: 8 for 17 high and 10 for 21 high.
    QCOMPARE(image.pixelColor(spin.topLeft() + QPoint(7, (spinHeight - 1) / 2)), kBorder);
    // The selector's corner shows the palette's Base colour, from its filled background.
    QCOMPARE(image.pixelColor(QPoint(0, 0)), selector->palette().color(QPalette::Base));

    // Some ink in the text box exactly when there is a text to show.
    const QRect box = selector->TxtInside()->geometry();
    // Any pixel in the box that differs from the box's top-left counts as ink. The scan stops at
    // the first such pixel.
    const QColor base = image.pixelColor(box.topLeft());
    bool inked = false;
    for (int y = box.top(); y <= box.bottom() && !inked; ++y)
        for (int x = box.left(); x <= box.right() && !inked; ++x)
            inked = image.pixelColor(x, y) != base;
    // An empty text paints nothing, and every non-empty entry paints at least one pixel.
    QCOMPARE(inked, !text.isEmpty());
}

// QTEST_MAIN creates the application and runs every private slot. The moc include is needed
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TextUpDownTest)
#include "text_up_down_test.moc"
