// The repeat count dialog and the transfer window worked with the keyboard alone, and as a
// screen reader meets them.

#include "editor/repeat_count_dialog.h"
#include "editor/transfer_window.h"

#include "device/device_messages.h"
#include "widgets/styled_button.h"
#include "widgets/text_up_down.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>

#include <vector>

using namespace lumora;

namespace {

// Japanese text: at least one kana or kanji.
bool isJapanese(const QString &text)
{
    // Walks UTF-16 code units, so a character outside the Basic Multilingual Plane arrives as two
    // surrogates and never matches either range.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Hiragana and katakana lie in 0x3040–0x30FF and the common CJK ideographs in
        // 0x4E00–0x9FFF. A text of only Japanese punctuation such as 「」, or only full-width
        // digits, falls in neither range and counts as not Japanese.
        if ((u >= 0x3040 && u <= 0x30ff) || (u >= 0x4e00 && u <= 0x9fff))
            return true;
    }
    // Also reached for an empty string, so an empty accessible description fails the check.
    return false;
}

// One key as the keyboard delivers it to whatever has the focus.
struct Key
{
    // The Qt::Key code the event carries. The text beside it is the character typed, and it stays
    // empty for Escape, Tab and the arrows, as their Key values in the test show.
    int key;
    QString text;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

Key digit(char16_t c)
{
    // Key_0 plus digitValue maps any Unicode decimal digit onto the ASCII key codes while keeping
    // the character itself as the event text. For example, full-width '１' has digitValue 1, so it
    // is sent as Key_1 with text "１". The full-width row therefore differs from an ASCII row only
    // in its text.
    return {Qt::Key_0 + QChar(c).digitValue(), QString(QChar(c))};
}

void press(const Key &key)
{
    // Sends to the focus widget rather than to the window, as a real keyboard would. QVERIFY
    // inside this void helper returns only from press, so the calling loop keeps going after a
    // recorded failure.
    QWidget *target = QApplication::focusWidget();
    QVERIFY(target);
    QKeyEvent down(QEvent::KeyPress, key.key, key.modifiers, key.text);
    // sendEvent delivers synchronously, so whatever the key does, such as closing the dialog, has
    // already happened when press returns. That is why the loop can check isVisible straight after
    // each key.
    QApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key.key, key.modifiers, key.text);
    // The release is sent too because a button driven by Space acts on the key release in
    // QAbstractButton. Without it, the "Space on OK" row would never click.
    QApplication::sendEvent(target, &up);
}

void showActive(QWidget &window)
{
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Exposure alone does not make the window active on every platform plugin. So it is activated
    // and then polled with QTRY_VERIFY, which waits up to 5 s by default. The focus checks and
    // press depend on QApplication::focusWidget, which is set only for the active window.
    window.activateWindow();
    QTRY_VERIFY(window.isActiveWindow());
}

QAccessibleInterface *faceOf(QWidget *widget)
{
    return QAccessible::queryAccessibleInterface(widget);
}

} // namespace

class DialogKeyboardTest : public QObject
{
    Q_OBJECT

private slots:
    // The count is typed or stepped, Enter takes what is shown, Escape cancels, wherever in
    // the window the focus is.
    void repeatCountByKeyboard()
    {
        // Enter carries "\r" as its text, the way a keyboard delivers it.
        const Key enter{Qt::Key_Return, QStringLiteral("\r")};
        const Key escape{Qt::Key_Escape, QString()};
        const Key tab{Qt::Key_Tab, QString()};
        const Key space{Qt::Key_Space, QStringLiteral(" ")};
        const Key up{Qt::Key_Up, QString()};
        // A row names its case, gives the count text the dialog opens with, lists the keys pressed
        // in order and gives the text the dialog must report after it closes.
        struct Row
        {
            const char *what;
            QString openedWith;
            std::vector<Key> keys;
            QString answer; // empty: cancelled
        };
        // The rows pin down how typed digits combine. "1" then 2 and 5 gives "5": a count of 25
        // would pass 20, so the 5 starts a new count. 0 then 7 gives "7", because a lone 0 is
        // dropped. From 5, Up then Enter gives "6". A digit typed while OK has the focus still
        // reaches the count.
        const Row rows[] = {
            {"two digits make one count", "5", {digit(u'1'), digit(u'2'), enter}, "12"},
            {"a digit past 20 starts anew", "1", {digit(u'2'), digit(u'5'), enter}, "5"},
            {"a lone 0 is no count", "3", {digit(u'0'), digit(u'7'), enter}, "7"},
            {"full-width digits", "1", {digit(u'１'), digit(u'５'), enter}, "15"},
            {"the number pad",
             "1",
             {{Qt::Key_8, QStringLiteral("8"), Qt::KeypadModifier},
              {Qt::Key_Enter, QStringLiteral("\r"), Qt::KeypadModifier}},
             "8"},
            {"the arrows, then Enter", "5", {up, enter}, "6"},
            {"a digit after the arrows starts anew", "1", {digit(u'1'), up, digit(u'3'), enter}, "3"},
            {"Enter keeps what it opened with", "連続点灯", {enter}, "連続点灯"},
            {"Escape cancels", "5", {digit(u'9'), escape}, ""},
            {"Escape on OK cancels", "5", {tab, escape}, ""},
            {"Space on OK", "5", {digit(u'2'), tab, space}, "2"},
            {"Enter on OK", "5", {tab, enter}, "5"},
            {"Enter on キャンセル", "5", {tab, tab, enter}, ""},
            {"digits typed on OK", "5", {tab, digit(u'4'), enter}, "4"},
        };
        for (const Row &row : rows) {
            // Each row builds its own dialog on the stack, so nothing typed in one row carries
            // over to the next.
            frmCycle dialog(row.openedWith);
            showActive(dialog);
            // Every row must open with the focus in the up-down selector's vertical control, so
            // the first key always lands there.
            QCOMPARE(QApplication::focusWidget(), dialog.JRTextUpDown1()->udVertical());
            for (const Key &key : row.keys) {
                // Checked before every key, so a key that closes the dialog early fails on the
                // next key instead of being sent to some other widget.
                QVERIFY2(dialog.isVisible(), row.what);
                press(key);
            }
            QVERIFY2(!dialog.isVisible(), row.what);
            // QVERIFY2 is used instead of QCOMPARE so that a failure message names the row as well
            // as the text the dialog gave.
            QVERIFY2(dialog.repeatCountText() == row.answer,
                     qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(row.what),
                                                             dialog.repeatCountText())));
            // An empty answer marks the cancel rows, so those must end Rejected and every other
            // row Accepted.
            QCOMPARE(dialog.result(), row.answer.isEmpty() ? QDialog::Rejected : QDialog::Accepted);
        }
    }

    // Tab goes round the selector and the two buttons; each is named in Japanese for a screen
    // reader, under the window's title.
    void repeatCountDialogAsAScreenReaderMeetsIt()
    {
        frmCycle dialog(QStringLiteral("3"));
        showActive(dialog);
        QCOMPARE(faceOf(&dialog)->text(QAccessible::Name), QStringLiteral("リピート回数"));

        QWidget *selector = dialog.JRTextUpDown1();
        // The selector hands its focus to a child proxy, and that proxy must accept Tab. The
        // proxy, not the selector, is the first stop of the Tab ring.
        QVERIFY(selector->focusProxy());
        QVERIFY(selector->focusProxy()->focusPolicy() & Qt::TabFocus);
        const std::vector<QWidget *> order = {selector->focusProxy(),
                                              dialog.btnOK(),
                                              dialog.btnCancel()};
        // Three Tabs return the focus to the first stop, which shows the ring has exactly these
        // three stops. Tab must also never close the dialog.
        for (std::size_t i = 0; i < order.size(); ++i) {
            QCOMPARE(QApplication::focusWidget(), order[i]);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(QApplication::focusWidget(), order.front());
        QVERIFY(dialog.isVisible());

        // The name says the count shown, however it was chosen.
        QWidget *arrows = selector->focusProxy();
        QCOMPARE(faceOf(arrows)->role(), QAccessible::SpinBox);
        QVERIFY(isJapanese(faceOf(arrows)->text(QAccessible::Description)));
        QCOMPARE(faceOf(arrows)->text(QAccessible::Name), QStringLiteral("リピート回数、3 回"));
        arrows->setFocus();
        // The accessible name follows the value whatever set it: an arrow key, End (which reaches
        // 連続点灯), or a typed digit, which replaces 連続点灯 with 7.
        QTest::keyClick(arrows, Qt::Key_Up);
        QCOMPARE(faceOf(arrows)->text(QAccessible::Name), QStringLiteral("リピート回数、4 回"));
        QTest::keyClick(arrows, Qt::Key_End);
        QCOMPARE(faceOf(arrows)->text(QAccessible::Name), QStringLiteral("リピート回数、連続点灯"));
        press(digit(u'7'));
        QCOMPARE(faceOf(arrows)->text(QAccessible::Name), QStringLiteral("リピート回数、7 回"));
        // The selector reports the same name as its proxy, so a screen reader hears the same count
        // whichever of the two it is given.
        QCOMPARE(faceOf(selector)->text(QAccessible::Name), faceOf(arrows)->text(QAccessible::Name));
        const std::pair<Button2 *, QString> buttons[] = {
            {dialog.btnOK(), QStringLiteral("OK（この回数にする）")},
            {dialog.btnCancel(), QStringLiteral("キャンセル")},
        };
        for (const auto &[button, name] : buttons) {
            QCOMPARE(faceOf(button)->text(QAccessible::Name), name);
            QCOMPARE(faceOf(button)->role(), QAccessible::Button);
        }
    }

    // Until the light has answered, neither Enter nor Escape closes the transfer window; then
    // the focus is on 閉じる and Enter closes it. How it ended is told as text for a screen
    // reader (Qt raises the change with the description): the picture and the bar show it to
    // the eye only.
    void transferWindowByKeyboardAndScreenReader_data()
    {
        // acknowledged chooses the ending: either the light takes the program, or setFailed is
        // called with reason. title and told are the window title and description expected
        // afterwards.
        QTest::addColumn<bool>("acknowledged");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("told");

        // The reason is built by commandFailureMessage itself, so the expected text follows that
        // function instead of copying its wording.
        const auto failure = [](CommandOutcome outcome) {
            CommandResult result;
            result.outcome = outcome;
            return commandFailureMessage(FrameKind::Program, result);
        };
        QTest::newRow("taken") << true << QString() << QStringLiteral("プログラムを転送しました")
                               << QStringLiteral("転送完了。ライトがプログラムを受け取りました。");
        // A failure is told as the fixed sentence followed directly by the reason, with no
        // separator between them.
        QTest::newRow("refused") << false << failure(CommandOutcome::Refused)
                                 << QStringLiteral("プログラムを転送できませんでした")
                                 << QStringLiteral("転送できませんでした。")
                                        + failure(CommandOutcome::Refused);
        QTest::newRow("no answer")
            << false << failure(CommandOutcome::NoReply)
            << QStringLiteral("プログラムを転送できませんでした")
            << QStringLiteral("転送できませんでした。") + failure(CommandOutcome::NoReply);
    }

    void transferWindowByKeyboardAndScreenReader()
    {
        QFETCH(bool, acknowledged);
        QFETCH(QString, reason);
        QFETCH(QString, title);
        QFETCH(QString, told);

        frmSendtoSCM window;
        showActive(window);
        window.TimerStatus()->stop(); // the test ticks by hand
        QCOMPARE(faceOf(&window)->text(QAccessible::Name),
                 QStringLiteral("プログラムを転送しています"));
        QVERIFY(isJapanese(faceOf(&window)->text(QAccessible::Description)));
        // Even after kWaitForLightPercent ticks the light has not answered. Return, Enter and
        // Escape must each leave the window shown, and 閉じる must stay disabled.
        for (int tick = 0; tick < frmSendtoSCM::kWaitForLightPercent; ++tick)
            window.tick();
        for (const int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
            QTest::keyClick(&window, Qt::Key(key));
            QVERIFY(window.isVisible());
        }
        QVERIFY(!window.btnExit()->isEnabled());

        if (acknowledged) {
            // An acknowledgement shows its outcome only after further ticks, so the loop ticks
            // until outcomeShown. A failure must show at once, with no ticking.
            window.setAcknowledged();
            while (!window.outcomeShown())
                window.tick();
        } else {
            window.setFailed(reason);
        }
        QCOMPARE(window.windowTitle(), title);
        QCOMPARE(faceOf(&window)->text(QAccessible::Name), title);
        QCOMPARE(faceOf(&window)->text(QAccessible::Description), told);
        // Where the focus lands, the outcome is said again.
        QCOMPARE(QApplication::focusWidget(), window.btnExit());
        QCOMPARE(faceOf(window.btnExit())->text(QAccessible::Name), QStringLiteral("閉じる"));
        QCOMPARE(faceOf(window.btnExit())->text(QAccessible::Description), told);

        // Return goes to the focused 閉じる, so here the window closes through the button. The next
        // test covers Enter sent to the window itself.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(!window.isVisible());
        QCOMPARE(window.result(), QDialog::Accepted);
    }

    // Enter that reaches the window itself (not through 閉じる) closes it too once it may.
    void transferWindowTakesEnterFromAnywhere()
    {
        frmSendtoSCM window;
        showActive(window);
        window.TimerStatus()->stop();
        // Unlike the test above, no ticks run before setFailed. Key_Enter, the number-pad key, is
        // sent to the window rather than to the focused widget, so the window has to handle it
        // itself.
        window.setFailed(QStringLiteral("ライトが答えませんでした。"));
        QTest::keyClick(&window, Qt::Key_Enter);
        QVERIFY(!window.isVisible());
    }
};

QTEST_MAIN(DialogKeyboardTest)
#include "dialog_keyboard_test.moc"
