/*
 * Exercises the styled push button through its colour shading, its default properties, its mouse
 * and keyboard click rules, hover tracking, arrow-key focus moves, accessibility and pixel
 * rendering. Before each test, `init` builds a fresh host window holding three raised buttons side
 * by side, and `cleanup` destroys that window. Interactive tests call `showHost` first, so the
 * window is exposed and active before any event is sent. `rendering` drives button 0 into one look
 * per data row, grabs it, and samples chosen pixels against shades worked out by hand with the
 * same arithmetic `shadeArithmetic` checks.
 */
#include "widgets/styled_button.h"

#include <QAccessible>
#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>

using lumora::Button2;
using lumora::shadeColour;

namespace {

// The back colour every raised instance of the editor uses.
const QColor kDialogBack(236, 235, 231);

// Which state `rendering` puts the button into before grabbing it; each data row names one.
enum class Look { Normal, Hot, Pressed, Focused, Disabled };

// Where the pointer rests between tests: outside every window the tests show.
const QPoint kPointerAway(5, 5);

// Masks off alpha, so grabbed pixels compare equal to `qRgb` values whatever alpha the image
// holds.
QRgb rgbAt(const QImage &image, int x, int y)
{
    return image.pixel(x, y) & RGB_MASK;
}

// Formats a colour as "(r, g, b)" for failure messages; alpha is dropped, as in every comparison
// here.
QString describe(QRgb colour)
{
    return QStringLiteral("(%1, %2, %3)").arg(qRed(colour)).arg(qGreen(colour)).arg(qBlue(colour));
}

// The darkest pixel inside the frame and rims: the caption's ink.
QRgb darkestInside(const QImage &image)
{
    // Starting at white means an image with no darker pixel returns white; a pixel replaces the
    // current one only when its grey is strictly darker, so on ties the first pixel in row order
    // wins.
    QRgb darkest = qRgb(255, 255, 255);
    // The 4-pixel margin skips the frame, rims and flat focus ring, which lie within 3 pixels of
    // each edge; for 76x26 the scan covers x 4..71, y 4..21.
    for (int y = 4; y < image.height() - 4; ++y) {
        for (int x = 4; x < image.width() - 4; ++x) {
            if (qGray(rgbAt(image, x, y)) < qGray(darkest))
                darkest = rgbAt(image, x, y);
        }
    }
    return darkest;
}

// Largest absolute difference over the three channels; (0, 60, 116) against (77, 137, 193) gives
// 77.
int channelDistance(QRgb first, QRgb second)
{
    return std::max({std::abs(qRed(first) - qRed(second)),
                     std::abs(qGreen(first) - qGreen(second)),
                     std::abs(qBlue(first) - qBlue(second))});
}

} // namespace

// Registers the enum so it can be a `QTest::addColumn` type and be fetched with `QFETCH`.
Q_DECLARE_METATYPE(Look)

class StyledButtonTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void shadeArithmetic_data();
    void shadeArithmetic();
    void defaults();

    void mouseClickRules_data();
    void mouseClickRules();
    void enterClicksOnPress_data();
    void enterClicksOnPress();
    void spaceClicksOnRelease();
    void heldKeysClickOnce();
    void focusLossWhileSpaceHeldDoesNotClick();
    void disabledIgnoresMouseAndKeys_data();
    void disabledIgnoresMouseAndKeys();
    void hotTracking();
    void arrowKeysMoveFocus_data();
    void arrowKeysMoveFocus();
    void screenReaderSeesAPushButton();
    void flatFocusRingFollowsTheKeyboard();

    void rendering_data();
    void rendering();

private:
    void showHost();

    // Owns the window; the buttons are its children and are deleted with it, so `m_buttons` holds
    // non-owning pointers valid only between `init` and `cleanup`.
    std::unique_ptr<QWidget> m_host;
    Button2 *m_buttons[3] = {};
};

// Runs before every test function and every data row, so each row starts with new, unhovered,
// unfocused buttons.
void StyledButtonTest::init()
{
    // Parking the pointer first keeps a button from starting hot if the window appears under it.
    QCursor::setPos(kPointerAway);
    m_host = std::make_unique<QWidget>();
    // The window spans screen x 100..439, y 100..179, so the parked pointer at (5, 5) lies outside
    // it.
    m_host->setGeometry(100, 100, 340, 80);
    for (int index = 0; index < 3; ++index) {
        m_buttons[index] = new Button2(m_host.get());
        m_buttons[index]->setButtonStyle(Button2::kRaisedStyle);
        m_buttons[index]->setBackColor(kDialogBack);
        m_buttons[index]->setText(QStringLiteral("OK"));
        // Buttons sit at host x 20, 120 and 220, each 76x26 at y 20; index 2 covers x 220..295,
        // leaving 24-pixel gaps between buttons.
        m_buttons[index]->setGeometry(20 + index * 100, 20, 76, 26);
    }
}

// Deleting the host removes all three buttons; the pointer is parked again so no hover carries
// into the next test.
void StyledButtonTest::cleanup()
{
    m_host.reset();
    QCursor::setPos(kPointerAway);
}

void StyledButtonTest::showHost()
{
    m_host->show();
    // Activation comes after exposure; keyboard tests need the host to be the active window for
    // focus and key events to reach a button.
    QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
    m_host->activateWindow();
    // The offscreen platform activates asynchronously and cannot be waited for directly.
    QTRY_VERIFY(m_host->isActiveWindow());
}

// The rows fix the rule: 255 × fraction, rounded, is added to each channel and the result is
// clamped to 0..255.
void StyledButtonTest::shadeArithmetic_data()
{
    QTest::addColumn<QColor>("base");
    QTest::addColumn<double>("fraction");
    QTest::addColumn<QColor>("expected");

    // 0.07 × 255 = 17.85, rounded to 18: (236 + 18, 235 + 18, 231 + 18) = (254, 253, 249).
    QTest::newRow("+0.07 lightens by 18") << kDialogBack << 0.07 << QColor(254, 253, 249);
    QTest::newRow("-0.05 darkens by 13") << kDialogBack << -0.05 << QColor(223, 222, 218);
    // 0.10 × 255 = 25.5; every channel of the back colour plus that offset exceeds 255, so all
    // clamp to 255.
    QTest::newRow("clamped at 255") << kDialogBack << 0.10 << QColor(255, 255, 255);
    // -0.10 × 255 = -25.5, and the row expects an offset of -25: 10 clamps to 0, 30 gives 5, 200
    // gives 175.
    QTest::newRow("clamped at 0") << QColor(10, 30, 200) << -0.10 << QColor(0, 5, 175);
    // 0.30 × 255 = 76.5, giving 77 per channel; this is how the raised frame colour yields its
    // corner colour in `rendering`.
    QTest::newRow("frame corner +0.30") << QColor(0, 60, 116) << 0.30 << QColor(77, 137, 193);
    QTest::newRow("zero keeps the colour") << QColor(1, 2, 3) << 0.0 << QColor(1, 2, 3);
}

void StyledButtonTest::shadeArithmetic()
{
    QFETCH(QColor, base);
    QFETCH(double, fraction);
    QFETCH(QColor, expected);
    QCOMPARE(shadeColour(base, fraction), expected);
}

// Reads the properties by name through the meta-object, the way a property editor addresses them.
void StyledButtonTest::defaults()
{
    Button2 button;
    QCOMPARE(button.property("ButtonStyle").toInt(), 1);
    QCOMPARE(button.property("ShowFocusRect").toBool(), false);
    // An unset BackColor and the foreground colours report the palette's button colours.
    QCOMPARE(button.property("BackColor").value<QColor>(), button.palette().color(QPalette::Button));
    QCOMPARE(button.property("ForeColor").value<QColor>(),
             button.palette().color(QPalette::ButtonText));
    QCOMPARE(button.property("ForeColorHover").value<QColor>(),
             button.palette().color(QPalette::ButtonText));
    QCOMPARE(button.focusPolicy(), Qt::StrongFocus);

    // The editor sets its captions through Caption.
    QVERIFY(button.setProperty("Caption", QStringLiteral("閉じる")));
    QCOMPARE(button.text(), QStringLiteral("閉じる"));

    // An unset colour follows a changed palette.
    QPalette palette = button.palette();
    palette.setColor(QPalette::Button, QColor(10, 20, 30));
    button.setPalette(palette);
    // While BackColor is unset, it follows a palette change.
    QCOMPARE(button.backColor(), QColor(10, 20, 30));
    button.setBackColor(kDialogBack);
    button.setPalette(QPalette());
    // Once set explicitly, BackColor survives a palette reset.
    QCOMPARE(button.backColor(), kDialogBack);
    button.resetBackColor();
    // `resetBackColor` returns it to following the palette.
    QCOMPARE(button.backColor(), button.palette().color(QPalette::Button));
}

// Each row presses at the centre of button 0, applies the moves, then releases at `releaseAt`;
// `stateBeforeRelease` is the look while still held.
void StyledButtonTest::mouseClickRules_data()
{
    QTest::addColumn<QList<QPoint>>("moves");
    QTest::addColumn<QPoint>("releaseAt");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<Button2::DrawState>("stateBeforeRelease");

    // (38, 13) is the centre of the 76x26 button; x 120 is past its width, which in host
    // coordinates (140, 33) lies over button 1.
    const QPoint inside(38, 13);
    const QPoint outside(120, 13);
    using State = Button2::DrawState;
    QTest::newRow("press and release over it") << QList<QPoint>{} << inside << 1 << State::Pressed;
    QTest::newRow("moved off and released outside")
        << QList<QPoint>{outside} << outside << 0 << State::Normal;
    QTest::newRow("moved off, back over and released")
        << QList<QPoint>{outside, inside} << inside << 1 << State::Pressed;
    QTest::newRow("moved within the button")
        << QList<QPoint>{QPoint(2, 2), QPoint(73, 23)} << QPoint(73, 23) << 1 << State::Pressed;
    // Pixels run 0..75, so x 76 is the first column outside; a release there does not click.
    QTest::newRow("released just outside the edge")
        << QList<QPoint>{QPoint(76, 13)} << QPoint(76, 13) << 0 << State::Normal;
}

// A click needs press and release both over the button; a held button that the pointer leaves
// draws Normal and returns to Pressed when the pointer comes back.
void StyledButtonTest::mouseClickRules()
{
    QFETCH(QList<QPoint>, moves);
    QFETCH(QPoint, releaseAt);
    QFETCH(int, clicks);
    QFETCH(Button2::DrawState, stateBeforeRelease);

    showHost();
    Button2 *button = m_buttons[0];
    QSignalSpy clicked(button, &Button2::clicked);
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(38, 13));
    // If a check fails and returns early, the guard still releases the mouse, so the test
    // framework's held-button state does not leak into the next row.
    auto release = qScopeGuard([&] { QTest::mouseRelease(button, Qt::LeftButton, {}, releaseAt); });
    QCOMPARE(button->drawState(), Button2::DrawState::Pressed);
    for (const QPoint &point : moves)
        QTest::mouseMove(button, point);
    QCOMPARE(button->drawState(), stateBeforeRelease);
    // Nothing clicks before the release, whatever the moves.
    QCOMPARE(clicked.count(), 0);

    // The guard is dismissed so the release happens here, where the click count can be checked.
    release.dismiss();
    QTest::mouseRelease(button, Qt::LeftButton, {}, releaseAt);
    QCOMPARE(clicked.count(), clicks);
    // The button is no longer down after release, whether it clicked or not.
    QVERIFY(!button->isDown());
}

void StyledButtonTest::enterClicksOnPress_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::newRow("Return") << Qt::Key_Return;
    QTest::newRow("keypad Enter") << Qt::Key_Enter;
}

// Return and keypad Enter click on the press itself; the release must add no second click.
void StyledButtonTest::enterClicksOnPress()
{
    QFETCH(Qt::Key, key);
    showHost();
    Button2 *button = m_buttons[1];
    button->setFocus();
    QVERIFY(button->hasFocus());
    QSignalSpy clicked(button, &Button2::clicked);

    QTest::keyPress(button, key);
    QCOMPARE(clicked.count(), 1);
    QTest::keyRelease(button, key);
    QCOMPARE(clicked.count(), 1);
}

// Space only arms the button on press, drawing it Pressed, and clicks on release.
void StyledButtonTest::spaceClicksOnRelease()
{
    showHost();
    Button2 *button = m_buttons[1];
    button->setFocus();
    QSignalSpy clicked(button, &Button2::clicked);

    QTest::keyPress(button, Qt::Key_Space);
    QCOMPARE(clicked.count(), 0);
    QCOMPARE(button->drawState(), Button2::DrawState::Pressed);
    QTest::keyRelease(button, Qt::Key_Space);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(button->drawState(), Button2::DrawState::Normal);

    // A release without its press (Space held while the focus arrived) does not click.
    QTest::keyRelease(button, Qt::Key_Space);
    QCOMPARE(clicked.count(), 1);
}

// `QTest::keyPress` sends no auto-repeat flag, so repeated keys are built by hand with the repeat
// argument set to true.
void StyledButtonTest::heldKeysClickOnce()
{
    showHost();
    Button2 *button = m_buttons[1];
    button->setFocus();
    QSignalSpy clicked(button, &Button2::clicked);

    QTest::keyPress(button, Qt::Key_Return);
    // A repeated Return while held must not click again; only a fresh press after release does,
    // making 2.
    QKeyEvent repeatedReturn(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(button, &repeatedReturn);
    QCOMPARE(clicked.count(), 1);
    QTest::keyRelease(button, Qt::Key_Return);
    QTest::keyPress(button, Qt::Key_Return);
    QCOMPARE(clicked.count(), 2);
    QTest::keyRelease(button, Qt::Key_Return);

    QTest::keyPress(button, Qt::Key_Space);
    // While Space is held, auto-repeat may deliver presses and releases flagged as repeats;
    // neither may click or clear the pressed look.
    QKeyEvent repeatedSpace(QEvent::KeyPress,
                            Qt::Key_Space,
                            Qt::NoModifier,
                            QStringLiteral(" "),
                            true);
    QApplication::sendEvent(button, &repeatedSpace);
    QKeyEvent repeatedSpaceUp(QEvent::KeyRelease,
                              Qt::Key_Space,
                              Qt::NoModifier,
                              QStringLiteral(" "),
                              true);
    QApplication::sendEvent(button, &repeatedSpaceUp);
    QCOMPARE(clicked.count(), 2);
    QCOMPARE(button->drawState(), Button2::DrawState::Pressed);
    // The real release clicks once, making 3.
    QTest::keyRelease(button, Qt::Key_Space);
    QCOMPARE(clicked.count(), 3);
}

// Moving focus away while Space is held must release the button, so the later key-up finds nothing
// armed.
void StyledButtonTest::focusLossWhileSpaceHeldDoesNotClick()
{
    showHost();
    Button2 *button = m_buttons[1];
    button->setFocus();
    QSignalSpy clicked(button, &Button2::clicked);

    QTest::keyPress(button, Qt::Key_Space);
    m_buttons[2]->setFocus();
    QVERIFY(!button->isDown());
    // Sent straight to the old button, which no longer has focus; it must not click.
    QTest::keyRelease(button, Qt::Key_Space);
    QCOMPARE(clicked.count(), 0);
}

void StyledButtonTest::disabledIgnoresMouseAndKeys_data()
{
    QTest::addColumn<QString>("gesture");
    QTest::newRow("mouse click") << QStringLiteral("mouse");
    QTest::newRow("Return") << QStringLiteral("return");
    QTest::newRow("Space") << QStringLiteral("space");
}

// While disabled, no gesture shows a Pressed look or clicks; re-enabled, the same gesture clicks
// once.
void StyledButtonTest::disabledIgnoresMouseAndKeys()
{
    QFETCH(QString, gesture);
    showHost();
    Button2 *button = m_buttons[1];
    button->setFocus();
    // Focus is set before disabling, so the keyboard gestures target a widget that had focus.
    button->setEnabled(false);
    QSignalSpy clicked(button, &Button2::clicked);

    if (gesture == QLatin1String("mouse")) {
        QTest::mousePress(button, Qt::LeftButton);
        QCOMPARE(button->drawState(), Button2::DrawState::Normal);
        QTest::mouseRelease(button, Qt::LeftButton);
    } else if (gesture == QLatin1String("return")) {
        QTest::keyClick(button, Qt::Key_Return);
    } else {
        QTest::keyPress(button, Qt::Key_Space);
        QCOMPARE(button->drawState(), Button2::DrawState::Normal);
        QTest::keyRelease(button, Qt::Key_Space);
    }
    QCOMPARE(clicked.count(), 0);

    // Enabled again, the same gesture clicks: the button was ignoring, not broken.
    button->setEnabled(true);
    // Disabling a focused widget can move focus away, so it is set again before the keyboard
    // gestures.
    button->setFocus();
    if (gesture == QLatin1String("mouse"))
        QTest::mouseClick(button, Qt::LeftButton);
    else if (gesture == QLatin1String("return"))
        QTest::keyClick(button, Qt::Key_Return);
    else
        QTest::keyClick(button, Qt::Key_Space);
    QCOMPARE(clicked.count(), 1);
}

// Hover state is checked through `isHot`, `drawState` and the entered and left signals; the `QTRY`
// checks wait for enter and leave events, which arrive asynchronously.
void StyledButtonTest::hotTracking()
{
    showHost();
    Button2 *button = m_buttons[0];
    QSignalSpy entered(button, &Button2::pointerEntered);
    QSignalSpy left(button, &Button2::pointerLeft);
    QCOMPARE(button->drawState(), Button2::DrawState::Normal);

    QTest::mouseMove(button, QPoint(38, 13));
    QTRY_VERIFY(button->isHot());
    QCOMPARE(button->drawState(), Button2::DrawState::Hot);
    QCOMPARE(entered.count(), 1);
    QCOMPARE(m_buttons[1]->drawState(), Button2::DrawState::Normal);

    // Straight onto the next button: the first cools down, the second lights up.
    QTest::mouseMove(m_buttons[1], QPoint(38, 13));
    QTRY_VERIFY(m_buttons[1]->isHot());
    QCOMPARE(button->drawState(), Button2::DrawState::Normal);
    QCOMPARE(left.count(), 1);

    // Host point (5, 70) is left of and below every button, which span y 20..45.
    QTest::mouseMove(m_host.get(), QPoint(5, 70));
    QTRY_VERIFY(!m_buttons[1]->isHot());
    QCOMPARE(m_buttons[1]->drawState(), Button2::DrawState::Normal);

    // A disabled button does not light up under the pointer.
    m_buttons[2]->setEnabled(false);
    QTest::mouseMove(m_buttons[2], QPoint(38, 13));
    // Waits until the pointer is really over the disabled button, so the not-hot check cannot pass
    // just by being early.
    QTRY_COMPARE(QApplication::widgetAt(QCursor::pos()), m_buttons[2]);
    QVERIFY(!m_buttons[2]->isHot());
    QCOMPARE(m_buttons[2]->drawState(), Button2::DrawState::Normal);
}

void StyledButtonTest::arrowKeysMoveFocus_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<int>("expectedFocus");
    QTest::newRow("Left to the previous") << Qt::Key_Left << 0;
    QTest::newRow("Up to the previous") << Qt::Key_Up << 0;
    QTest::newRow("Right to the next") << Qt::Key_Right << 2;
    QTest::newRow("Down to the next") << Qt::Key_Down << 2;
}

// From the middle button, Left and Up move focus to button 0 and Right and Down to button 2; an
// arrow key must never click.
void StyledButtonTest::arrowKeysMoveFocus()
{
    QFETCH(Qt::Key, key);
    QFETCH(int, expectedFocus);
    showHost();
    m_buttons[1]->setFocus();
    QVERIFY(m_buttons[1]->hasFocus());
    QSignalSpy clicked(m_buttons[1], &Button2::clicked);

    QTest::keyClick(m_buttons[1], key);
    QCOMPARE(QApplication::focusWidget(), m_buttons[expectedFocus]);
    QCOMPARE(clicked.count(), 0);
}

// A screen reader meets the button as a push button named by its caption (or by the name its
// window gives it), greyed out while disabled, and can press it.
void StyledButtonTest::screenReaderSeesAPushButton()
{
    Button2 *button = m_buttons[0];
    button->setText(QStringLiteral("閉じる"));
    showHost();
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(button);
    QVERIFY(face);
    QCOMPARE(face->role(), QAccessible::Button);
    QCOMPARE(face->text(QAccessible::Name), QStringLiteral("閉じる"));
    QVERIFY(face->state().focusable);
    button->setAccessibleName(QStringLiteral("OK（閉じる）"));
    QCOMPARE(face->text(QAccessible::Name), QStringLiteral("OK（閉じる）"));

    QAccessibleActionInterface *actions = face->actionInterface();
    QVERIFY(actions);
    QSignalSpy clicked(button, &Button2::clicked);
    actions->doAction(QAccessibleActionInterface::pressAction());
    // Either the press action emitted `clicked` synchronously, or `wait` waits for it to arrive,
    // up to `QSignalSpy`'s default timeout.
    QVERIFY(clicked.count() == 1 || clicked.wait());

    button->setEnabled(false);
    QVERIFY(face->state().disabled);
}

// The flat look rings the focus the keyboard gave or used; a click gives the focus without it.
void StyledButtonTest::flatFocusRingFollowsTheKeyboard()
{
    // A white back makes pixel (1, 1) white unless the focus ring is drawn there, which is what
    // `ringed` tests.
    for (Button2 *button : m_buttons) {
        button->setButtonStyle(Button2::kFlatStyle);
        button->setBackColor(Qt::white);
    }
    showHost();
    // Alpha is masked so the ring colour compares equal to `rgbAt` results.
    const QRgb ring = m_buttons[1]->palette().color(QPalette::Highlight).rgb() & RGB_MASK;
    const auto ringed = [](Button2 *button) {
        return rgbAt(button->grab().toImage(), 1, 1) != (qRgb(255, 255, 255) & RGB_MASK);
    };

    // A mouse click gives focus but no ring.
    QTest::mouseClick(m_buttons[1], Qt::LeftButton);
    QVERIFY(m_buttons[1]->hasFocus());
    QVERIFY(!ringed(m_buttons[1]));
    // Any key press, here a bare Shift, switches to showing the ring, drawn in the palette's
    // Highlight colour.
    QTest::keyClick(m_buttons[1], Qt::Key_Shift);
    QVERIFY(ringed(m_buttons[1]));
    QCOMPARE(rgbAt(m_buttons[1]->grab().toImage(), 1, 1), ring);

    // Tab moves focus to button 2, which shows the ring; the ring leaves button 1.
    QTest::keyClick(m_buttons[1], Qt::Key_Tab);
    QVERIFY(m_buttons[2]->hasFocus());
    QVERIFY(ringed(m_buttons[2]));
    QVERIFY(!ringed(m_buttons[1]));
}

// Crosses two styles, four size and caption pairs, and five looks into 40 rows, named like "style
// N, 76x26, hot".
void StyledButtonTest::rendering_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<Look>("look");

    struct Instance
    {
        QSize size;
        const char *caption;
    };
    const Instance instances[] = {
        {QSize(76, 26), "OK"},
        {QSize(89, 25), "OK"},
        {QSize(100, 29), "閉じる"},
        {QSize(68, 25), "キャンセル"},
    };
    const std::pair<Look, const char *> looks[] = {
        {Look::Normal, "normal"},
        {Look::Hot, "hot"},
        {Look::Pressed, "pressed"},
        {Look::Focused, "focused"},
        {Look::Disabled, "disabled"},
    };
    for (const int style : {Button2::kRaisedStyle, Button2::kFlatStyle}) {
        for (const Instance &instance : instances) {
            for (const auto &[look, name] : looks) {
                QTest::addRow("style %d, %dx%d, %s",
                              style,
                              instance.size.width(),
                              instance.size.height(),
                              name)
                    << style << instance.size << QString::fromUtf8(instance.caption) << look;
            }
        }
    }
}

// Drives button 0 into the row's look, grabs it, checks sampled pixels of frame, rims, borders and
// background, then checks the caption's ink.
void StyledButtonTest::rendering()
{
    QFETCH(int, style);
    QFETCH(QSize, size);
    QFETCH(QString, caption);
    QFETCH(Look, look);

    // A focus sink keeps the button unfocused unless the row asks for focus.
    auto *sink = new QLineEdit(m_host.get());
    // The sink sits below the buttons, in host y 55..74, so it never covers the grabbed button; it
    // is a child of the host and is deleted with it.
    sink->setGeometry(20, 55, 60, 20);
    Button2 *button = m_buttons[0];
    button->setButtonStyle(style);
    // Flat rows follow the palette's Button colour, which the flat expectations use as `back`;
    // raised rows keep the back colour set in `init`.
    if (style == Button2::kFlatStyle)
        button->resetBackColor();
    button->setText(caption);
    button->resize(size);
    showHost();
    sink->setFocus();

    // A failed check must not leave the test's mouse button held for the next row.
    bool mouseHeld = false;
    auto release = qScopeGuard([&] {
        if (mouseHeld)
            QTest::mouseRelease(button, Qt::LeftButton);
    });
    switch (look) {
    case Look::Normal:
        break;
    case Look::Hot:
        // The centre of the button, such as (38, 13) for 76x26.
        QTest::mouseMove(button, QPoint(size.width() / 2, size.height() / 2));
        QTRY_VERIFY(button->isHot());
        break;
    case Look::Pressed:
        QTest::mousePress(button, Qt::LeftButton);
        mouseHeld = true;
        break;
    case Look::Focused:
        button->setFocus();
        QVERIFY(button->hasFocus());
        break;
    case Look::Disabled:
        button->setEnabled(false);
        break;
    }

    const QImage image = button->grab().toImage();
    // The grab is widget-sized, so expected points are in the button's own pixels.
    QCOMPARE(image.size(), size);
    const int w = size.width();
    const int h = size.height();
    const int midX = w / 2;
    const int midY = h / 2;

    struct Expected
    {
        QPoint at;
        QRgb colour;
        const char *what;
    };
    QList<Expected> expected;
    const QPalette palette = button->palette();
    const QRgb greyText = palette.color(QPalette::Disabled, QPalette::Text).rgb() & RGB_MASK;
    // Unmasked, but `channelDistance` reads only the colour channels, so alpha has no effect.
    const QRgb ink = look == Look::Disabled ? greyText : palette.color(QPalette::ButtonText).rgb();

    if (style == Button2::kRaisedStyle) {
        // The shades are those of RGB(236, 235, 231), worked out by hand.
        const QRgb frame = look == Look::Disabled ? qRgb(211, 210, 206) : qRgb(0, 60, 116);
        // The enabled corner is the frame shaded by +0.30, giving (77, 137, 193); the disabled
        // corner is the back colour shaded by +0.10, which clamps to white.
        const QRgb corner = look == Look::Disabled ? qRgb(255, 255, 255) : qRgb(77, 137, 193);
        // Edge midpoints, plus (1, 0) and (0, h - 2), which lie next to rounded corners; for 76x26
        // these are (38, 0), (0, 13), (38, 25), (75, 13), (1, 0) and (0, 24).
        for (const QPoint &point : {QPoint(midX, 0),
                                    QPoint(0, midY),
                                    QPoint(midX, h - 1),
                                    QPoint(w - 1, midY),
                                    QPoint(1, 0),
                                    QPoint(0, h - 2)})
            expected.append({point, frame, "frame"});
        for (const QPoint &point :
             {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1)})
            expected.append({point, corner, "rounded corner"});

        // Six colours, from top outer to bottom outer; the left and right sides share the outer
        // and the inner colour.
        const auto addRim = [&](const std::array<QRgb, 6> &rim) {
            expected.append({QPoint(4, 1), rim[0], "rim, top outer"});
            expected.append({QPoint(4, 2), rim[1], "rim, top inner"});
            expected.append({QPoint(1, midY), rim[2], "rim, left outer"});
            expected.append({QPoint(w - 2, midY), rim[2], "rim, right outer"});
            expected.append({QPoint(2, midY), rim[3], "rim, left inner"});
            expected.append({QPoint(w - 3, midY), rim[3], "rim, right inner"});
            expected.append({QPoint(4, h - 3), rim[4], "rim, bottom inner"});
            expected.append({QPoint(4, h - 2), rim[5], "rim, bottom outer"});
        };
        switch (look) {
        case Look::Normal:
            // +0.10 clamps to white; -0.09 is an offset of -23 (22.95 rounded) and -0.01 is -3
            // (2.55 rounded).
            expected.append({QPoint(4, 1), qRgb(255, 255, 255), "top band, +0.10"});
            expected.append({QPoint(4, 5), qRgb(254, 253, 249), "gradient start, +0.07"});
            expected.append({QPoint(4, h - 2), qRgb(213, 212, 208), "bottom line, -0.09"});
            expected.append({QPoint(4, h - 3), qRgb(223, 222, 218), "bottom line, -0.05"});
            expected.append({QPoint(4, h - 4), qRgb(233, 232, 228), "bottom line, -0.01"});
            // -0.08 is an offset of -20 (20.4 rounded), giving (216, 215, 211).
            expected.append({QPoint(w - 2, midY), qRgb(216, 215, 211), "right line, -0.08"});
            break;
        case Look::Hot:
            // The hot and focused rims are fixed colours, not derived here from the back colour.
            addRim({qRgb(253, 216, 137),
                    qRgb(255, 240, 207),
                    qRgb(249, 189, 73),
                    qRgb(252, 210, 122),
                    qRgb(248, 179, 48),
                    qRgb(229, 151, 0)});
            break;
        case Look::Focused:
            addRim({qRgb(188, 212, 246),
                    qRgb(206, 231, 255),
                    qRgb(142, 175, 230),
                    qRgb(184, 209, 244),
                    qRgb(137, 173, 228),
                    qRgb(105, 130, 238)});
            break;
        case Look::Pressed:
            // Pressed shades the top and left darker and the bottom and right lighter: -0.16 is
            // -41 (40.8 rounded), +0.04 is +10 (10.2 rounded).
            expected.append({QPoint(3, 3), qRgb(223, 222, 218), "flat body, -0.05"});
            expected.append({QPoint(midX, 1), qRgb(195, 194, 190), "top line, -0.16"});
            expected.append({QPoint(1, midY), qRgb(195, 194, 190), "left line, -0.16"});
            expected.append({QPoint(midX, 2), qRgb(211, 210, 206), "top line, -0.10"});
            expected.append({QPoint(2, midY), qRgb(211, 210, 206), "left line, -0.10"});
            expected.append({QPoint(midX, h - 2), qRgb(254, 253, 249), "bottom line, +0.07"});
            expected.append({QPoint(w - 2, midY), qRgb(254, 253, 249), "right line, +0.07"});
            expected.append({QPoint(midX, h - 3), qRgb(246, 245, 241), "bottom line, +0.04"});
            expected.append({QPoint(w - 3, midY), qRgb(246, 245, 241), "right line, +0.04"});
            break;
        case Look::Disabled: {
            // Halfway between the system button face and BackColor + 0.03 = (244, 243, 239).
            const QColor face = palette.color(QPalette::Button);
            // The + 1 rounds halves up; a face of (240, 240, 240) would give ((240 + 244 + 1) / 2,
            // (240 + 243 + 1) / 2, (240 + 239 + 1) / 2) = (242, 242, 240).
            const QRgb body = qRgb((face.red() + 244 + 1) / 2,
                                   (face.green() + 243 + 1) / 2,
                                   (face.blue() + 239 + 1) / 2);
            expected.append({QPoint(3, 3), body, "flat body"});
            // The left-outer rim pixel shows the body colour, so no rim is drawn while disabled.
            expected.append({QPoint(1, midY), body, "no rim"});
            break;
        }
        }
    } else {
        // The flat borders blend into the background unless the button is hot (Light over Dark) or
        // pressed (grey text colour over white).
        const QRgb back = palette.color(QPalette::Button).rgb() & RGB_MASK;
        QRgb topLeft = back;
        QRgb bottomRight = back;
        if (look == Look::Hot) {
            topLeft = palette.color(QPalette::Light).rgb() & RGB_MASK;
            bottomRight = palette.color(QPalette::Dark).rgb() & RGB_MASK;
        } else if (look == Look::Pressed) {
            topLeft = greyText;
            bottomRight = qRgb(255, 255, 255);
        }
        expected.append({QPoint(midX, 0), topLeft, "top border"});
        expected.append({QPoint(0, midY), topLeft, "left border"});
        expected.append({QPoint(midX, h - 1), bottomRight, "bottom border"});
        expected.append({QPoint(w - 1, midY), bottomRight, "right border"});
        if (look == Look::Focused) {
            // Nothing else marks the focus of the flat look: a two-pixel ring inside the border.
            const QRgb ring = palette.color(QPalette::Highlight).rgb() & RGB_MASK;
            // The ring must differ from the background by more than 40 on some channel, or the
            // ring pixels could not be told from the background.
            QVERIFY(channelDistance(ring, back) > 40);
            // The sampled points lie 1 and 2 pixels in from each edge, so the ring is two pixels
            // wide.
            for (const QPoint &point : {QPoint(1, 1),
                                        QPoint(midX, 2),
                                        QPoint(2, midY),
                                        QPoint(w - 2, midY),
                                        QPoint(midX, h - 3),
                                        QPoint(w - 3, h - 3)})
                expected.append({point, ring, "focus ring"});
            expected.append({QPoint(3, 3), back, "background inside the ring"});
        } else {
            // With no focus, the pixels just inside the border are plain background.
            expected.append({QPoint(1, 1), back, "background"});
            expected.append({QPoint(w - 2, h - 2), back, "background"});
        }
    }

    for (const Expected &point : expected) {
        const QRgb actual = rgbAt(image, point.at.x(), point.at.y());
        // Alpha is ignored on both sides, and the message names the part and its position.
        QVERIFY2(actual == (point.colour & RGB_MASK),
                 qPrintable(QStringLiteral("%1 at (%2, %3) is %4, expected %5")
                                .arg(QLatin1String(point.what))
                                .arg(point.at.x())
                                .arg(point.at.y())
                                .arg(describe(actual), describe(point.colour))));
    }

    // The caption is drawn, in the foreground colour or grey when disabled.
    const QRgb darkest = darkestInside(image);
    // The 40-per-channel tolerance allows for anti-aliased text whose darkest pixel need not match
    // the ink exactly.
    QVERIFY2(channelDistance(darkest, ink) <= 40,
             qPrintable(QStringLiteral("caption ink %1, expected about %2")
                            .arg(describe(darkest), describe(ink))));
}

// Creates the application object and runs every test slot, with each data row run between `init`
// and `cleanup`.
QTEST_MAIN(StyledButtonTest)
#include "styled_button_test.moc"
