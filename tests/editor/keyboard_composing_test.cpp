// The editor with the keyboard alone: composing with picked-up tiles, the order Tab follows,
// the strip following the focus, the keys on the composing pictures, the report and doctor by
// menu, the names a screen reader reads, and the focus frame a pupil sees.

#include "editor/editor_controls.h"
#include "editor/main_window.h"
#include "editor/repeat_count_dialog.h"
#include "editor/report_opener.h"
#include "model/light_program.h"
#include "model/transfer_frame.h"
#include "report/report_opening.h"
#include "report/report_window.h"
#include "widgets/marker_panel.h"
#include "widgets/picture_slider.h"
#include "widgets/styled_button.h"
#include "widgets/text_up_down.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <functional>
#include <vector>

using namespace lumora;

namespace {

constexpr int kRed = 1;
constexpr int kYellow = 2;
constexpr int kBlue = 5;

void showActive(frmMain &window)
{
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
}

// A key as the pupil presses it: to whatever has the focus.
void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *focused = QApplication::focusWidget();
    QVERIFY2(focused, "nothing has the keyboard's focus");
    QTest::keyClick(focused, Qt::Key(key), modifiers);
}

void pressTimes(int key, int times)
{
    for (int i = 0; i < times; ++i)
        press(key);
}

QString focusedName()
{
    const QWidget *focused = QApplication::focusWidget();
    if (!focused)
        return QStringLiteral("(nothing)");
    // A time box's arrows stand for their selector.
    if (focused->objectName() == QLatin1String("udVertical"))
        return focused->parentWidget()->objectName();
    return focused->objectName();
}

// Answers the repeat count dialog that a gesture opens with `count`, through its own OK.
void answerCountDialogWith(const QString &count, bool *seen)
{
    QTimer::singleShot(0, [count, seen] {
        auto *dialog = qobject_cast<frmCycle *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        *seen = true;
        dialog->JRTextUpDown1()->setText(count);
        QTest::keyClick(dialog->btnOK(), Qt::Key_Space);
        if (dialog->isVisible())
            dialog->reject();
    });
}

// Every program the undo history holds, newest first, by undoing to the start.
std::vector<LightProgram> undoAll(frmMain &window)
{
    std::vector<LightProgram> programs{window.program()};
    while (window.history().canUndo()) {
        window.undo();
        programs.push_back(window.program());
    }
    return programs;
}

class KeyboardComposingTest : public QObject
{
    Q_OBJECT

private slots:
    // The report window linked in, so the tests can reach into it (the program loads it as a
    // module; report_opener_test covers that).
    void initTestCase() { lumora::setReportOpener(&lumora::openReportWindow); }
    void keyboardComposesWhatTheMouseDoes();
    void refusedPutDownKeepsTheTile_data();
    void refusedPutDownKeepsTheTile();
    void tabFollowsReadingOrder_data();
    void tabFollowsReadingOrder();
    void focusedStepComesIntoView();
    void keysOnThePlaces();
    void reportAndDoctorFromTheKeyboard();
    void namesFollowTheProgram();
    void focusFrameShowsForTheKeyboard();
};

void KeyboardComposingTest::keyboardComposesWhatTheMouseDoes()
{
    // The pupil without a mouse.
    frmMain keys;
    showActive(keys);
    keys.picLed(kRed)->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Return); // red in hand, the focus on step 1
    QCOMPARE(focusedName(), QStringLiteral("picAction0"));
    press(Qt::Key_Space);
    QVERIFY(!keys.carriedTile());
    keys.picLed(kYellow)->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Space); // taken to step 1, where the strip's focus was
    QCOMPARE(focusedName(), QStringLiteral("picAction0"));
    pressTimes(Qt::Key_Right, 2);
    press(Qt::Key_Return); // yellow on step 3
    keys.picLed(kBlue)->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Return);
    QCOMPARE(focusedName(), QStringLiteral("picAction2"));
    press(Qt::Key_Left);
    press(Qt::Key_Return); // blue on step 2
    press(Qt::Key_Right);
    press(Qt::Key_Down); // step 3's time
    QCOMPARE(focusedName(), QStringLiteral("UpDown1_2"));
    pressTimes(Qt::Key_Up, 3);
    keys.picLed(kRepeatStartTile)->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Return);
    QCOMPARE(focusedName(), QStringLiteral("pnlCycle2"));
    pressTimes(Qt::Key_Left, 2);
    press(Qt::Key_Return); // 開始 on step 1
    keys.picLed(kRepeatEndTile)->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Return);
    pressTimes(Qt::Key_Right, 2);
    press(Qt::Key_Return); // 1回 on step 3
    bool countAsked = false;
    answerCountDialogWith(QStringLiteral("3"), &countAsked);
    pressTimes(Qt::Key_Left, 2);
    press(Qt::Key_Return); // on 開始: the count of the block it starts
    QVERIFY(countAsked);
    // The window has the keyboard again once the dialog is gone (the offscreen platform has no
    // window manager to give it back).
    showActive(keys);
    keys.picLedA(0)->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Return); // 明るい: to the first cell that takes it
    QCOMPARE(focusedName(), QStringLiteral("picActionA0"));
    press(Qt::Key_Return);
    keys.picLedA(3)->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Return); // 消灯
    QCOMPARE(focusedName(), QStringLiteral("picActionA1"));
    press(Qt::Key_Return);
    keys.lightSlider()->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Up);
    press(Qt::Key_PageUp);
    keys.action(QStringLiteral("mnuEqb"))->trigger();
    keys.PicSound0()->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Space);
    keys.soundSlider()->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Left);

    // The same program with the mouse's gestures, as the drops deliver them.
    frmMain mouse;
    showActive(mouse);
    mouse.dropOnStep(0, TileRef::palette(kRed));
    mouse.dropOnStep(2, TileRef::palette(kYellow));
    mouse.dropOnStep(1, TileRef::palette(kBlue));
    for (int i = 0; i < 3; ++i)
        mouse.UpDown1(2)->setValue(mouse.UpDown1(2)->value() + 1);
    mouse.dropOnRepeatPanel(0, TileRef::palette(kRepeatStartTile));
    mouse.dropOnRepeatPanel(2, TileRef::palette(kRepeatEndTile));
    bool mouseCountAsked = false;
    answerCountDialogWith(QStringLiteral("3"), &mouseCountAsked);
    mouse.editRepeatCount(2);
    QVERIFY(mouseCountAsked);
    mouse.dropOnConditionCell(0, TileRef::light(0));
    mouse.dropOnConditionCell(1, TileRef::light(3));
    mouse.lightSlider()->setValue(1);
    mouse.lightSlider()->setValue(3);
    mouse.action(QStringLiteral("mnuEqb"))->trigger();
    mouse.setSoundSwitch(true);
    mouse.soundSlider()->setValue(-1);

    QVERIFY(keys.program().sameProgram(mouse.program()));
    QCOMPARE(buildTransferFrame(keys.program()), buildTransferFrame(mouse.program()));
    QCOMPARE(keys.program().steps[2].repeatMark, RepeatMark::end(3));
    QVERIFY(keys.program().changed);
    // Step for step the same history: every put-down is one undo, a pick-up none.
    const std::vector<LightProgram> keyHistory = undoAll(keys);
    const std::vector<LightProgram> mouseHistory = undoAll(mouse);
    QCOMPARE(keyHistory.size(), mouseHistory.size());
    for (std::size_t k = 0; k < keyHistory.size(); ++k)
        QVERIFY2(keyHistory[k].sameProgram(mouseHistory[k]), qPrintable(QString::number(k)));
}

void KeyboardComposingTest::refusedPutDownKeepsTheTile_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<int>("tile");
    QTest::addColumn<int>("target"); // 0 step, 1 marker panel, 2 condition cell
    QTest::addColumn<int>("index");

    const int palette = int(TileRef::Family::Palette);
    QTest::newRow("colour on a marker panel") << palette << kRed << 1 << 3;
    QTest::newRow("開始 on step 24's panel") << palette << kRepeatStartTile << 1 << 23;
    QTest::newRow("1回 on step 1's panel") << palette << kRepeatEndTile << 1 << 0;
    QTest::newRow("1回 on a step picture") << palette << kRepeatEndTile << 0 << 5;
    QTest::newRow("colour on a condition cell") << palette << kBlue << 2 << 0;
    QTest::newRow("点灯 on a detection cell") << int(TileRef::Family::Light) << 2 << 2 << 2;
    QTest::newRow("明るい on a reaction cell") << int(TileRef::Family::Light) << 0 << 2 << 3;
    QTest::newRow("light tile on a step") << int(TileRef::Family::Light) << 1 << 0 << 0;
}

void KeyboardComposingTest::refusedPutDownKeepsTheTile()
{
    QFETCH(int, family);
    QFETCH(int, tile);
    QFETCH(int, target);
    QFETCH(int, index);

    frmMain window;
    showActive(window);
    const TileRef ref{TileRef::Family(family), tile};
    DragTile *picture = ref.family == TileRef::Family::Palette ? window.picLed(tile)
                                                               : window.picLedA(tile);
    const LightProgram before = window.program();
    picture->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Return);
    QVERIFY(picture->isCarried());
    QWidget *place = target == 0   ? static_cast<QWidget *>(window.picAction(index))
                     : target == 1 ? static_cast<QWidget *>(window.pnlCycle(index))
                                   : static_cast<QWidget *>(window.picActionA(index));
    place->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Return);

    // The drop's own refusal, word for word; nothing changed and nothing to undo.
    const QString refusal = target == 0   ? window.stepDropRefusal(index, ref)
                            : target == 1 ? window.repeatPanelDropRefusal(index, ref)
                                          : window.conditionCellDropRefusal(index, ref);
    QVERIFY(!refusal.isEmpty());
    QCOMPARE(window.statusBar()->currentMessage(), refusal);
    // Said to a screen reader too, not only painted.
    QCOMPARE(window.statusBar()->accessibleDescription(), refusal);
    QVERIFY(window.program().sameProgram(before));
    QVERIFY(!window.program().changed);
    QVERIFY(!window.history().canUndo());
    // Still in hand, to take on elsewhere; Escape puts it back where it came from.
    QCOMPARE(window.carriedTile(), std::optional<TileRef>(ref));
    press(Qt::Key_Escape);
    QVERIFY(!window.carriedTile());
    QVERIFY(!picture->isCarried());
    QCOMPARE(QApplication::focusWidget(), picture);
    QVERIFY(window.statusBar()->currentMessage().isEmpty());
}

void KeyboardComposingTest::tabFollowsReadingOrder_data()
{
    QTest::addColumn<bool>("coloured");
    QTest::addColumn<bool>("panels");
    QTest::addColumn<bool>("connected");

    QTest::newRow("empty program, no light") << false << false << false;
    QTest::newRow("a coloured step, all panels, a light") << true << true << true;
}

void KeyboardComposingTest::tabFollowsReadingOrder()
{
    QFETCH(bool, coloured);
    QFETCH(bool, panels);
    QFETCH(bool, connected);

    frmMain window;
    showActive(window);
    if (coloured)
        window.dropOnStep(4, TileRef::palette(kRed));
    if (panels) {
        window.action(QStringLiteral("mnuEqb"))->trigger();
        window.action(QStringLiteral("mnuEqC"))->trigger();
    }
    window.showDeviceConnected(connected);

    QStringList expected;
    for (int k = 0; k < 10; ++k)
        expected << QStringLiteral("picLed%1").arg(k);
    for (int i = 0; i < kStepCount; ++i) {
        expected << QStringLiteral("pnlCycle%1").arg(i) << QStringLiteral("picAction%1").arg(i);
        if (coloured && i == 4)
            expected << QStringLiteral("UpDown1_4");
    }
    expected << QStringLiteral("HScroll1");
    for (int t = 0; t < 4; ++t)
        expected << QStringLiteral("picLedA%1").arg(t);
    for (int c = 0; c < kLightSlotCount; ++c)
        expected << QStringLiteral("picActionA%1").arg(c);
    expected << QStringLiteral("cpvSlider1_1");
    if (panels)
        expected << QStringLiteral("PicSound0") << QStringLiteral("cpvSlider1_0")
                 << QStringLiteral("PicRay0");
    expected << (connected ? QStringLiteral("PicSendicon") : QStringLiteral("PicWarning"))
             << QStringLiteral("PicReporticon");

    // Even with nothing composed yet, Tab reaches the first tile.
    QWidget *start = QApplication::focusWidget();
    if (start)
        start->clearFocus();
    QTest::keyClick(&window, Qt::Key_Tab);
    QStringList reached{focusedName()};
    for (int k = 1; k < expected.size() + 1; ++k) {
        press(Qt::Key_Tab);
        reached << focusedName();
    }
    QCOMPARE(reached.mid(0, expected.size()), expected);
    QCOMPARE(reached.last(), expected.first()); // round again
    // And back the same way.
    QStringList backwards{focusedName()};
    for (int k = 0; k < expected.size(); ++k) {
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        backwards << focusedName();
    }
    QStringList reversed(expected.rbegin(), expected.rend());
    reversed.prepend(expected.first());
    QCOMPARE(backwards, reversed);
}

void KeyboardComposingTest::focusedStepComesIntoView()
{
    frmMain window;
    showActive(window);
    for (int i = 0; i < kStepCount; ++i)
        window.dropOnStep(i, TileRef::palette(kRed));
    const QWidget *holder = window.picContent()->parentWidget();
    const int viewport = window.HScroll1()->geometry().width() - 1;
    const auto inSight = [&](const QWidget *part) {
        const int left = part->mapTo(holder, QPoint(0, 0)).x();
        return left >= 0 && left + part->width() <= viewport;
    };

    // Along the strip with the arrows, and through a step's parts with Tab, each way.
    window.picAction(0)->setFocus(Qt::TabFocusReason);
    for (int i = 1; i < kStepCount; ++i) {
        press(Qt::Key_Right);
        QVERIFY2(inSight(window.picAction(i)), qPrintable(QStringLiteral("step %1").arg(i + 1)));
    }
    for (int i = kStepCount - 2; i >= 0; --i) {
        press(Qt::Key_Left);
        QVERIFY2(inSight(window.picAction(i)), qPrintable(QStringLiteral("step %1").arg(i + 1)));
    }
    window.picLed(9)->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < kStepCount; ++i) {
        for (QWidget *part : {static_cast<QWidget *>(window.pnlCycle(i)),
                              static_cast<QWidget *>(window.picAction(i)),
                              static_cast<QWidget *>(window.UpDown1(i))}) {
            press(Qt::Key_Tab);
            QVERIFY2(inSight(part), qPrintable(part->objectName()));
        }
        QCOMPARE(window.stripCursor(), i);
    }
    // A time box's Left and Right go along the strip, never change the time.
    window.UpDown1(10)->udVertical()->setFocus(Qt::TabFocusReason);
    const int time = window.program().steps[10].timeIndex;
    press(Qt::Key_Right);
    QCOMPARE(focusedName(), QStringLiteral("UpDown1_11"));
    QVERIFY(inSight(window.UpDown1(11)));
    press(Qt::Key_Left);
    press(Qt::Key_Left);
    QCOMPARE(focusedName(), QStringLiteral("UpDown1_9"));
    QCOMPARE(window.program().steps[10].timeIndex, time);
}

void KeyboardComposingTest::keysOnThePlaces()
{
    frmMain window;
    showActive(window);
    window.dropOnStep(1, TileRef::palette(kRed));
    window.dropOnStep(2, TileRef::palette(kBlue));
    window.dropOnRepeatPanel(1, TileRef::palette(kRepeatStartTile));
    window.dropOnConditionCell(0, TileRef::light(1));
    window.dropOnConditionCell(1, TileRef::light(2));

    // Delete empties the place, as the menus' 消去 does, and is one undo step.
    window.picAction(2)->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Delete);
    QCOMPARE(window.program().steps[2].colour, LedColour::None);
    window.pnlCycle(1)->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Delete);
    QVERIFY(window.program().steps[1].repeatMark.isNone());
    // A cell's tile comes with its partner in the other condition; both go.
    window.picActionA(1)->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Delete);
    QCOMPARE(window.program().sensors.lightSlots[1], LightTile::None);
    QCOMPARE(window.program().sensors.lightSlots[3], LightTile::None);
    QCOMPARE(window.program().sensors.lightSlots[0], LightTile::B);
    window.undo();
    QCOMPARE(window.program().sensors.lightSlots[1], LightTile::C);

    // The menus open from the keyboard, for the place with the focus.
    const struct
    {
        QWidget *place;
        QMenu *menu;
        int key;
        Qt::KeyboardModifiers modifiers;
    } menus[] = {
        {window.picAction(1), window.stepMenu(), Qt::Key_Menu, Qt::NoModifier},
        {window.picAction(1), window.stepMenu(), Qt::Key_F10, Qt::ShiftModifier},
        {window.pnlCycle(1), window.filterMenu(), Qt::Key_Menu, Qt::NoModifier},
        {window.picActionA(0), window.filterMenu(), Qt::Key_F10, Qt::ShiftModifier},
    };
    for (const auto &row : menus) {
        row.place->setFocus(Qt::TabFocusReason);
        press(row.key, row.modifiers);
        QTRY_VERIFY(row.menu->isVisible());
        row.menu->close();
    }
    // The step menu works on the step it was opened for.
    window.picAction(1)->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Menu);
    QTRY_VERIFY(window.stepMenu()->isVisible());
    window.action(QStringLiteral("mnuRowInsert"))->trigger();
    window.stepMenu()->close();
    QCOMPARE(window.program().steps[1].colour, LedColour::None);
    QCOMPARE(window.program().steps[2].colour, LedColour::Red);

    // Enter without a tile in hand says how to compose instead of doing nothing.
    window.picAction(5)->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Return);
    QVERIFY(!window.statusBar()->currentMessage().isEmpty());
}

void KeyboardComposingTest::reportAndDoctorFromTheKeyboard()
{
    frmMain window;
    showActive(window);
    QSignalSpy reports(&window, &frmMain::reportRequested);
    QSignalSpy doctors(&window, &frmMain::deviceHelpRequested);

    // Ctrl+P opens the report window; closed again when it comes.
    bool reportShown = false;
    QTimer closer;
    connect(&closer, &QTimer::timeout, &window, [&] {
        if (auto *report = qobject_cast<frmPrint *>(QApplication::activeModalWidget())) {
            reportShown = true;
            report->close();
        }
    });
    closer.start(20);
    window.picLed(0)->setFocus(Qt::TabFocusReason);
    press(Qt::Key_P, Qt::ControlModifier);
    closer.stop();
    QVERIFY(reportShown);
    QCOMPARE(reports.size(), 1);
    showActive(window);

    // ヘルプ > 接続を調べる, and Enter or Space on the warning while no light is there.
    window.action(QStringLiteral("mnuHelpDoctor"))->trigger();
    QCOMPARE(doctors.size(), 1);
    window.showDeviceConnected(false);
    window.PicWarning()->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Return);
    press(Qt::Key_Space);
    QCOMPARE(doctors.size(), 3);

    // The transfer button presses with the keyboard as with the mouse.
    QSignalSpy transfers(&window, &frmMain::transferRequested);
    window.showDeviceConnected(true);
    window.PicSendicon()->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Space);
    press(Qt::Key_Enter);
    QCOMPARE(transfers.size(), 2);
}

void KeyboardComposingTest::namesFollowTheProgram()
{
    frmMain window;
    showActive(window);
    const auto name = [](QWidget *control) {
        return QAccessible::queryAccessibleInterface(control)->text(QAccessible::Name);
    };
    const auto role = [](QWidget *control) {
        return QAccessible::queryAccessibleInterface(control)->role();
    };

    QCOMPARE(name(window.picAction(3)), QStringLiteral("ステップ 4、色なし"));
    window.dropOnStep(2, TileRef::palette(kRed));
    window.UpDown1(2)->setValue(2);
    QCOMPARE(name(window.picAction(2)), QStringLiteral("ステップ 3、赤色、1.0 秒"));
    QCOMPARE(name(window.UpDown1(2)->udVertical()), QStringLiteral("ステップ 3 の時間、1.0 秒"));
    QCOMPARE(role(window.UpDown1(2)->udVertical()), QAccessible::SpinBox);
    window.UpDown1(2)->setValue(20);
    QCOMPARE(name(window.picAction(2)), QStringLiteral("ステップ 3、赤色、固定"));
    window.dropOnStep(4, TileRef::palette(kBlue));
    QCOMPARE(name(window.picAction(4)), QStringLiteral("ステップ 5、青色、0.5 秒"));
    QCOMPARE(role(window.picAction(4)), QAccessible::Button);

    window.dropOnRepeatPanel(0, TileRef::palette(kRepeatStartTile));
    window.dropOnRepeatPanel(2, TileRef::palette(kRepeatEndTile));
    QCOMPARE(name(window.pnlCycle(0)), QStringLiteral("ステップ 1 のリピート、開始"));
    QCOMPARE(name(window.pnlCycle(2)), QStringLiteral("ステップ 3 のリピート、1 回"));
    QCOMPARE(name(window.pnlCycle(1)), QStringLiteral("ステップ 2 のリピート、なし"));

    QCOMPARE(name(window.picActionA(0)), QStringLiteral("条件 1 の光センサー感知、なし"));
    window.dropOnConditionCell(3, TileRef::light(2));
    QCOMPARE(name(window.picActionA(3)), QStringLiteral("条件 2 のＬＥＤ反応、点灯"));

    QCOMPARE(name(window.picLed(kRed)), QStringLiteral("赤色のタイル"));
    QCOMPARE(name(window.picLed(kRepeatStartTile)), QStringLiteral("リピート「開始」のタイル"));
    window.pickUpTile(TileRef::palette(kRed));
    QCOMPARE(name(window.picLed(kRed)), QStringLiteral("赤色のタイル、持っています"));
    window.putTileBack();
    QCOMPARE(name(window.picLed(kRed)), QStringLiteral("赤色のタイル"));

    // The sliders are sliders with a value, named with it.
    window.lightSlider()->setValue(1);
    QCOMPARE(name(window.lightSlider()), QStringLiteral("明るさの感度 +1"));
    QAccessibleInterface *slider = QAccessible::queryAccessibleInterface(window.lightSlider());
    QCOMPARE(slider->role(), QAccessible::Slider);
    QCOMPARE(slider->valueInterface()->currentValue().toInt(), 1);
    QCOMPARE(slider->valueInterface()->maximumValue().toInt(), 3);
    // Set through assistive technology, it is the pupil's change like any other.
    slider->valueInterface()->setCurrentValue(-2);
    QCOMPARE(window.program().sensors.lightSensitivity, -2);
    QCOMPARE(name(window.lightSlider()), QStringLiteral("明るさの感度 -2"));
    window.action(QStringLiteral("mnuEqb"))->trigger();
    window.soundSlider()->setValue(-4);
    QCOMPARE(name(window.soundSlider()), QStringLiteral("音の感度 -4"));

    // The transfer button and the device area's look.
    QCOMPARE(name(window.PicReporticon()), QStringLiteral("テキスト表示とレポート"));
    QCOMPARE(role(window.PicSendicon()), QAccessible::Button);
    window.showDeviceConnected(true);
    QCOMPARE(window.PicSend()->accessibleDescription(),
             QStringLiteral("ライトとつながっています。"));
    window.showDeviceConnected(false);
    QCOMPARE(window.PicSend()->accessibleDescription(),
             QStringLiteral("ライトをパソコンにつないでください。"));

    // Undo brings the names back with the program.
    window.undo();
    QCOMPARE(name(window.soundSlider()), QStringLiteral("音の感度 0"));
}

// Whether the focus frame's yellow shows anywhere on the control.
bool showsFocusFrame(QWidget *control)
{
    const QImage pixels = control->grab().toImage();
    for (int y = 0; y < pixels.height(); ++y) {
        for (int x = 0; x < pixels.width(); ++x) {
            const QColor colour = pixels.pixelColor(x, y);
            if (colour.red() > 230 && colour.green() > 190 && colour.green() < 235
                && colour.blue() < 40)
                return true;
        }
    }
    return false;
}

void KeyboardComposingTest::focusFrameShowsForTheKeyboard()
{
    frmMain window;
    showActive(window);
    window.dropOnStep(0, TileRef::palette(kBlue));
    window.action(QStringLiteral("mnuEqb"))->trigger();
    window.showDeviceConnected(true);
    const std::vector<QWidget *> controls = {window.picLed(0),
                                             window.picLed(kRepeatEndTile),
                                             window.pnlCycle(0),
                                             window.picAction(0),
                                             window.picLedA(1),
                                             window.picActionA(2),
                                             window.lightSlider(),
                                             window.PicSendicon(),
                                             window.PicReporticon()};
    for (QWidget *control : controls) {
        control->clearFocus();
        QVERIFY2(!showsFocusFrame(control), qPrintable(control->objectName()));
        control->setFocus(Qt::TabFocusReason);
        QVERIFY2(showsFocusFrame(control), qPrintable(control->objectName()));
    }
    // A switch is ringed as one, both halves, in white: its lit half is itself yellow.
    for (const bool on : {false, true}) {
        window.setSoundSwitch(on);
        window.PicSound0()->clearFocus();
        const QImage onHalf = window.PicSound0()->grab().toImage();
        const QImage offHalf = window.PicSound1()->grab().toImage();
        window.PicSound0()->setFocus(Qt::TabFocusReason);
        QVERIFY(window.PicSound0()->grab().toImage() != onHalf);
        QVERIFY(window.PicSound1()->grab().toImage() != offHalf);
        window.PicSound0()->clearFocus();
        QCOMPARE(window.PicSound0()->grab().toImage(), onHalf);
        QCOMPARE(window.PicSound1()->grab().toImage(), offHalf);
    }

    // A click gives the focus without the frame; a key brings it back.
    QWidget *step = window.picAction(0);
    QTest::mousePress(step, Qt::LeftButton);
    QTest::mouseRelease(step, Qt::LeftButton);
    step->setFocus(Qt::MouseFocusReason);
    QVERIFY(!showsFocusFrame(step));
    press(Qt::Key_Right);
    press(Qt::Key_Left);
    QVERIFY(showsFocusFrame(step));

    // The focused time shows as selected text.
    TextUpDown *time = window.UpDown1(0);
    const QColor resting = time->TxtInside()->palette().color(QPalette::Base);
    time->udVertical()->setFocus(Qt::TabFocusReason);
    QVERIFY(time->TxtInside()->palette().color(QPalette::Base) != resting);
    window.picAction(0)->setFocus(Qt::TabFocusReason);
    QCOMPARE(time->TxtInside()->palette().color(QPalette::Base), resting);
}

} // namespace

QTEST_MAIN(KeyboardComposingTest)
#include "keyboard_composing_test.moc"
