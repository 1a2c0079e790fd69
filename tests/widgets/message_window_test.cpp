/*
 * Checks two fixed-size dialogs, the message window frmMsgbox and the version window frmAbout. The
 * checks cover exact control geometry, fonts, titles, a beep signal, a two-second close timer,
 * keyboard closing and what a screen reader is told. init gives every test a fresh owner window
 * that is shown and active, and cleanup destroys it. The static showMessage and showVersion calls
 * block in a modal loop, so their tests first call whileModal: its zero-delay callback runs inside
 * that loop, records what the dialog shows and closes it, while a ten-second watchdog closes a
 * dialog left open and sets a flag the test checks afterwards.
 */
#include "widgets/about_window.h"
#include "widgets/artwork.h"
#include "widgets/fonts.h"
#include "widgets/message_window.h"
#include "widgets/styled_button.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTimerEvent>

#include <functional>
#include <memory>

using lumora::Button2;
using lumora::frmAbout;
using lumora::frmMsgbox;
using lumora::installedFaces;

namespace {

// Delivers the timer's next tick now, through the same event a running timer receives.
void fireTimer(QTimer *timer)
{
    // Only a running timer has an id to send the event to, so the check comes first; a failing
    // QVERIFY here returns from this helper alone, but the test is still marked failed.
    QVERIFY(timer->isActive());
    QTimerEvent tick(timer->timerId());
    // sendEvent dispatches synchronously, so whatever the timeout does, such as closing a dialog,
    // has already happened when this returns, without waiting out the interval.
    QCoreApplication::sendEvent(timer, &tick);
}

// A picture label shows its artwork at the given size; without the artwork it stays empty.
void checkPicture(const QLabel *label, const char *artwork, const QSize &size)
{
    QVERIFY(label);
    const QPixmap expected = lumora::artworkPixmap(QString::fromLatin1(artwork), size);
    const QPixmap shown = label->pixmap();
    // Both must be null or both not: if the expected artwork pixmap is null, the label must show
    // nothing.
    QCOMPARE(shown.isNull(), expected.isNull());
    // The size is compared in device-independent pixels, so a pixmap with a device pixel ratio
    // above 1 still matches the logical size asked for.
    if (!shown.isNull())
        QCOMPARE(shown.deviceIndependentSize().toSize(), size);
}

QPoint centreOf(const QWidget *widget)
{
    // For a top-level window geometry() is in screen coordinates, so the centres of the owner and
    // of a dialog it opens can be subtracted directly.
    return widget->geometry().center();
}

// The three ways callerContinuesAfterClosing ends the blocking message: a mouse click on OK,
// Return on the focused OK, or a forced tick of the close timer.
enum class CloseBy { OkClick, OkEnter, TimerTick };

} // namespace

// Registers CloseBy with the meta-type system, which QTest::addColumn needs in order to store it
// in a data row.
Q_DECLARE_METATYPE(CloseBy)

class MessageWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void messageWindowLayout_data();
    void messageWindowLayout();
    void messageWindowSettings();
    void showingBeepsAndArmsTimer();
    void okClosesAtOnceAndDisarmsTimer();
    void timerTickCloses();
    void callerContinuesAfterClosing_data();
    void callerContinuesAfterClosing();

    void aboutWindowLayout();
    void aboutWindowOkCloses();

    void keyboardAndScreenReader_data();
    void keyboardAndScreenReader();
    void untitledMessageIsStillTitled();

private:
    // Runs examine on the modal window once it is up, so the modal loop the test started can be
    // looked at and ended from inside; a watchdog closes it should examine fail to.
    void whileModal(const std::function<void(QWidget *)> &examine);

    // Parent of every dialog under test; held by pointer so cleanup can destroy it between test
    // functions.
    std::unique_ptr<QWidget> m_owner;
    // Set only by the watchdog in whileModal, and reset by init so that one test's timeout cannot
    // fail the next.
    bool m_watchdogFired = false;
};

void MessageWindowTest::init()
{
    // A fresh owner per test, placed at a known geometry so that dialogs centred on it can be
    // checked against its centre.
    m_owner = std::make_unique<QWidget>();
    m_owner->setWindowTitle(QStringLiteral("Lumora"));
    m_owner->setGeometry(150, 120, 500, 360);
    m_owner->show();
    // Exposure and activation can arrive asynchronously, so QTRY_VERIFY keeps running the event
    // loop until the owner is active.
    QVERIFY(QTest::qWaitForWindowExposed(m_owner.get()));
    QTRY_VERIFY(m_owner->isActiveWindow());
    m_watchdogFired = false;
}

void MessageWindowTest::cleanup()
{
    // Runs after each test function has returned, so dialogs that lived on its stack are already
    // gone; deleting the owner also deletes anything still parented to it.
    m_owner.reset();
}

void MessageWindowTest::whileModal(const std::function<void(QWidget *)> &examine)
{
    // A zero-delay timer fires only once an event loop runs, which is the modal loop the test
    // enters next, so by then the dialog is the active modal widget. With the owner as context
    // object, the timer is dropped if the owner goes first. If nothing is modal, examine is
    // skipped and the test's recorded values keep their defaults, failing its checks.
    QTimer::singleShot(0, m_owner.get(), [this, examine] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal)
            examine(modal);
    });
    // The watchdog acts only if a modal dialog is still up; closing it ends the blocked call, so
    // the test returns and reports the flag instead of hanging.
    constexpr int kWatchdogMs = 10000;
    QTimer::singleShot(kWatchdogMs, m_owner.get(), [this] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            m_watchdogFired = true;
            modal->close();
        }
    });
}

void MessageWindowTest::messageWindowLayout_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QRect>("geometry");
    // Expected rectangles are relative to the dialog, one row per named child.
    QTest::newRow("picIcon") << QStringLiteral("picIcon") << QRect(22, 30, 35, 33);
    QTest::newRow("lblMsg") << QStringLiteral("lblMsg") << QRect(76, 37, 136, 22);
    QTest::newRow("btnOK") << QStringLiteral("btnOK") << QRect(77, 91, 76, 26);
}

void MessageWindowTest::messageWindowLayout()
{
    QFETCH(QString, control);
    QFETCH(QRect, geometry);
    frmMsgbox window(m_owner.get());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Every row also checks the dialog's overall 230 × 127 size.
    QCOMPARE(window.size(), QSize(230, 127));
    auto *child = window.findChild<QWidget *>(control);
    QVERIFY(child);
    QCOMPARE(child->geometry(), geometry);
    // Each control must lie wholly inside the dialog, not just start at the right position.
    QVERIFY(window.rect().contains(child->geometry()));
}

void MessageWindowTest::messageWindowSettings()
{
    frmMsgbox window(m_owner.get());
    QCOMPARE(window.objectName(), QStringLiteral("frmMsgbox"));
    // The title a message window has before any is set; untitledMessageIsStillTitled expects the
    // same one when showMessage gets an empty title.
    QCOMPARE(window.windowTitle(), QStringLiteral("お知らせ"));
    // Equal minimum and maximum sizes keep the window from being resized.
    QCOMPARE(window.minimumSize(), QSize(230, 127));
    QCOMPARE(window.maximumSize(), QSize(230, 127));
    QVERIFY(!(window.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QCOMPARE(window.parentWidget(), m_owner.get());
    // Expected families come from installedFaces for the same face name rather than from a fixed
    // list.
    QCOMPARE(window.font().families(), installedFaces(QStringLiteral("HGPｺﾞｼｯｸM")));
    QCOMPARE(window.font().pointSizeF(), 8.25);

    auto *label = window.findChild<QLabel *>(QStringLiteral("lblMsg"));
    QVERIFY(label);
    QCOMPARE(label->font().families(), installedFaces(QStringLiteral("HGPｺﾞｼｯｸM")));
    QCOMPARE(label->font().pointSizeF(), 9.75);
    // The text given to setMessage must read back unchanged from the label.
    window.setMessage(QStringLiteral("プログラム停止"));
    QCOMPARE(label->text(), QStringLiteral("プログラム停止"));

    auto *ok = window.findChild<Button2 *>(QStringLiteral("btnOK"));
    QVERIFY(ok);
    QCOMPARE(ok->buttonStyle(), 2);
    QCOMPARE(ok->text(), QStringLiteral("OK"));
    QCOMPARE(ok->font().families(), installedFaces(QStringLiteral("Verdana")));
    QCOMPARE(ok->font().pointSizeF(), 8.25);
    QCOMPARE(ok->backColor(), QColor(236, 235, 231));

    // The icon is expected at 35 × 33, the same size as picIcon's geometry in the layout rows.
    checkPicture(window.findChild<QLabel *>(QStringLiteral("picIcon")),
                 "info_symbol",
                 QSize(35, 33));
}

void MessageWindowTest::showingBeepsAndArmsTimer()
{
    frmMsgbox window(m_owner.get());
    // The spy is attached before show, so the beep raised by showing is counted.
    QSignalSpy beeps(&window, &frmMsgbox::beepSounded);
    auto *timer = window.findChild<QTimer *>(QStringLiteral("timExit"));
    QVERIFY(timer);
    // The close timer stays idle until the window is shown.
    QVERIFY(!timer->isActive());

    window.setMessage(QStringLiteral("プログラム開始"));
    // No wait for exposure here: show alone must beep and arm the timer synchronously.
    window.show();
    QCOMPARE(beeps.count(), 1);
    QVERIFY(timer->isActive());
    QVERIFY(timer->isSingleShot());
    QCOMPARE(timer->interval(), 2000);
    // Both the literal and the public constant are checked, so the published delay and the timer
    // agree at 2000 ms.
    QCOMPARE(timer->interval(), frmMsgbox::kExitDelayMs);

    // Each showing beeps once and counts its own two seconds.
    window.hide();
    // Hiding stops the timer, so a later showing starts a full interval rather than inheriting
    // what was left.
    QVERIFY(!timer->isActive());
    window.show();
    // Two showings give two beeps.
    QCOMPARE(beeps.count(), 2);
    QVERIFY(timer->isActive());
}

void MessageWindowTest::okClosesAtOnceAndDisarmsTimer()
{
    frmMsgbox window(m_owner.get());
    QSignalSpy finished(&window, &QDialog::finished);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *timer = window.findChild<QTimer *>(QStringLiteral("timExit"));
    // A short interval makes a timer left running show up within the wait below.
    constexpr int kShortIntervalMs = 20;
    // Once the OK click has closed the window, a timer still running at 20 ms would fire during
    // the 200 ms wait below and finish the dialog a second time.
    timer->setInterval(kShortIntervalMs);

    // mouseClick without a position clicks the button's centre.
    QTest::mouseClick(window.findChild<Button2 *>(QStringLiteral("btnOK")), Qt::LeftButton);
    QVERIFY(!window.isVisible());
    QCOMPARE(finished.count(), 1);
    // OK accepts rather than rejects.
    QCOMPARE(window.result(), int(QDialog::Accepted));
    QVERIFY(!timer->isActive());

    constexpr int kLongerThanIntervalMs = 200;
    QTest::qWait(kLongerThanIntervalMs);
    // Still one finished signal after ten intervals' worth of waiting.
    QCOMPARE(finished.count(), 1);
}

void MessageWindowTest::timerTickCloses()
{
    frmMsgbox window(m_owner.get());
    QSignalSpy finished(&window, &QDialog::finished);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The tick is delivered at once, so the window must already be hidden, with one finished
    // signal, when fireTimer returns.
    fireTimer(window.findChild<QTimer *>(QStringLiteral("timExit")));
    QVERIFY(!window.isVisible());
    QCOMPARE(finished.count(), 1);
}

void MessageWindowTest::callerContinuesAfterClosing_data()
{
    QTest::addColumn<CloseBy>("closeBy");
    QTest::newRow("OK clicked") << CloseBy::OkClick;
    QTest::newRow("Enter on OK") << CloseBy::OkEnter;
    QTest::newRow("two seconds passed") << CloseBy::TimerTick;
}

void MessageWindowTest::callerContinuesAfterClosing()
{
    QFETCH(CloseBy, closeBy);
    // The QPointer turns null when the dialog is deleted, which the last check relies on.
    QPointer<QWidget> seen;
    QString shownText;
    QString shownTitle;
    bool wasModal = false;
    bool timerArmed = false;
    QPoint windowCentre;
    bool closedAtOnce = false;

    // The lambda captures locals by reference; they outlive it because showMessage does not return
    // until the callback has closed the dialog.
    whileModal([&](QWidget *modal) {
        seen = modal;
        // The dialog must be modal and already visible when the loop first runs.
        wasModal = modal->isModal() && modal->isVisible();
        shownText = modal->findChild<QLabel *>(QStringLiteral("lblMsg"))->text();
        shownTitle = modal->windowTitle();
        auto *timer = modal->findChild<QTimer *>(QStringLiteral("timExit"));
        timerArmed = timer->isActive();
        // The centre is taken while the dialog is up and compared after the call returns, when the
        // dialog no longer exists.
        windowCentre = centreOf(modal);
        auto *ok = modal->findChild<Button2 *>(QStringLiteral("btnOK"));
        switch (closeBy) {
        case CloseBy::OkClick:
            QTest::mouseClick(ok, Qt::LeftButton);
            break;
        case CloseBy::OkEnter:
            // The OK button holds the focus of the window once the window is active (the
            // offscreen platform activates asynchronously).
            QTRY_VERIFY(modal->isActiveWindow());
            QVERIFY(ok->hasFocus());
            QTest::keyClick(ok, Qt::Key_Return);
            break;
        case CloseBy::TimerTick:
            fireTimer(timer);
            break;
        }
        // Read straight after the action, without running events, so closing has to be synchronous
        // in all three cases.
        closedAtOnce = !modal->isVisible();
    });
    // Blocks in the modal loop until the dialog closes, then returns its result code.
    const int result = frmMsgbox::showMessage(m_owner.get(),
                                              QStringLiteral("プログラム開始"),
                                              QStringLiteral("ライト"));

    // A fired watchdog would mean the callback failed to close the dialog.
    QVERIFY(!m_watchdogFired);
    QCOMPARE(result, int(QDialog::Accepted));
    QVERIFY(wasModal);
    QVERIFY(timerArmed);
    QVERIFY(closedAtOnce);
    QCOMPARE(shownText, QStringLiteral("プログラム開始"));
    QCOMPARE(shownTitle, QStringLiteral("ライト"));
    // A tolerance of 2 in Manhattan length allows a one-pixel slip on each axis: an offset of (1,
    // 1) passes, while (2, 1) fails.
    const QPoint offset = windowCentre - centreOf(m_owner.get());
    QVERIFY2(offset.manhattanLength() <= 2,
             qPrintable(QStringLiteral("off centre by %1, %2").arg(offset.x()).arg(offset.y())));
    // The window lives only while it is shown.
    QVERIFY(seen.isNull());
}

void MessageWindowTest::aboutWindowLayout()
{
    frmAbout window(m_owner.get());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.objectName(), QStringLiteral("frmAbout"));
    QCOMPARE(window.windowTitle(), QStringLiteral("バージョン情報"));
    // Fixed at 313 × 237; minimum equals maximum below.
    QCOMPARE(window.size(), QSize(313, 237));
    QCOMPARE(window.minimumSize(), window.maximumSize());
    QVERIFY(!(window.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));

    auto *artwork = window.findChild<QLabel *>(QStringLiteral("PicBg"));
    QVERIFY(artwork);
    checkPicture(artwork, "about_artwork", QSize(393, 241));
    // At x −8 the 393 × 241 artwork overhangs the 313 × 237 window by 8 pixels on the left, 72 on
    // the right and 4 below.
    QCOMPARE(artwork->geometry(), QRect(-8, 0, 393, 241));
    QVERIFY(artwork->geometry().contains(window.rect()));

    auto *ok = window.findChild<Button2 *>(QStringLiteral("cmdOK"));
    QVERIFY(ok);
    QCOMPARE(ok->geometry(), QRect(112, 160, 89, 25));
    QCOMPARE(ok->buttonStyle(), 13);
    QCOMPARE(ok->text(), QStringLiteral("OK"));
    QCOMPARE(ok->font().families(), installedFaces(QStringLiteral("Verdana")));
    QCOMPARE(ok->font().pointSizeF(), 8.25);
    // The button lies above the artwork, where the pointer can reach it.
    QCOMPARE(window.childAt(ok->geometry().center()), ok);
}

void MessageWindowTest::aboutWindowOkCloses()
{
    QPointer<QWidget> seen;
    bool wasModal = false;
    QString title;
    QPoint windowCentre;
    whileModal([&](QWidget *modal) {
        seen = modal;
        wasModal = modal->isModal() && modal->isVisible();
        title = modal->windowTitle();
        windowCentre = centreOf(modal);
        QTest::mouseClick(modal->findChild<Button2 *>(QStringLiteral("cmdOK")), Qt::LeftButton);
    });
    // The same blocking pattern as callerContinuesAfterClosing, driven by the whileModal callback
    // set up just above.
    const int result = frmAbout::showVersion(m_owner.get());

    QVERIFY(!m_watchdogFired);
    QCOMPARE(result, int(QDialog::Accepted));
    QVERIFY(wasModal);
    QCOMPARE(title, QStringLiteral("バージョン情報"));
    const QPoint offset = windowCentre - centreOf(m_owner.get());
    QVERIFY2(offset.manhattanLength() <= 2,
             qPrintable(QStringLiteral("off centre by %1, %2").arg(offset.x()).arg(offset.y())));
    QVERIFY(seen.isNull());
}

void MessageWindowTest::keyboardAndScreenReader_data()
{
    QTest::addColumn<bool>("about");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("result");
    // Return and Space accept the message window; Escape rejects either window.
    QTest::newRow("message, Enter") << false << int(Qt::Key_Return) << int(QDialog::Accepted);
    QTest::newRow("message, Space") << false << int(Qt::Key_Space) << int(QDialog::Accepted);
    QTest::newRow("message, Escape") << false << int(Qt::Key_Escape) << int(QDialog::Rejected);
    // The version window is tried with Key_Enter, the keypad key, rather than Key_Return.
    QTest::newRow("version, Enter") << true << int(Qt::Key_Enter) << int(QDialog::Accepted);
    QTest::newRow("version, Escape") << true << int(Qt::Key_Escape) << int(QDialog::Rejected);
}

// Opened, the window's OK holds the focus, ringed where the flat look has no rim of its own;
// a screen reader hears the title, what the window says (the message, or the version the
// artwork shows) and an OK button named in Japanese. The keyboard closes it.
void MessageWindowTest::keyboardAndScreenReader()
{
    QFETCH(bool, about);
    QFETCH(int, key);
    QFETCH(int, result);

    // Either dialog is held through its QDialog base, so the checks below work on both.
    std::unique_ptr<QDialog> window;
    QString told;
    if (about) {
        window = std::make_unique<frmAbout>(m_owner.get());
        // What the version window is expected to report as its accessible description.
        told = QStringLiteral("Lumora　LED ライト プログラミング");
    } else {
        auto message = std::make_unique<frmMsgbox>(m_owner.get());
        // The message text doubles as the expected accessible description.
        message->setMessage(QStringLiteral("プログラム停止"));
        message->setWindowTitle(QStringLiteral("ライト"));
        told = QStringLiteral("プログラム停止");
        window = std::move(message);
    }
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // activateWindow only requests activation; QTRY_VERIFY polls because it can complete
    // asynchronously.
    window->activateWindow();
    QTRY_VERIFY(window->isActiveWindow());

    // The OK button is found through the focus rather than by name, which proves it holds the
    // focus; the cast yields null for any other widget type.
    auto *ok = qobject_cast<Button2 *>(QApplication::focusWidget());
    QVERIFY(ok);
    // It must also be this window's own button.
    QCOMPARE(ok->parentWidget(), window.get());
    QAccessibleInterface *button = QAccessible::queryAccessibleInterface(ok);
    QCOMPARE(button->role(), QAccessible::Button);
    QCOMPARE(button->text(QAccessible::Name), QStringLiteral("OK（閉じる）"));
    // TabFocus must be part of the focus policy so the keyboard can reach the button.
    QVERIFY(ok->focusPolicy() & Qt::TabFocus);
    // Only the flat style is checked for a ring: the pixel one in from the corner must be the
    // palette's highlight colour, with RGB_MASK dropping alpha on both sides.
    if (ok->buttonStyle() == Button2::kFlatStyle) {
        const QRgb ring = ok->palette().color(QPalette::Highlight).rgb() & RGB_MASK;
        QCOMPARE(ok->grab().toImage().pixel(1, 1) & RGB_MASK, ring);
    }

    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(window.get());
    // The accessible name is the window title, and that title must not be blank.
    QCOMPARE(face->text(QAccessible::Name), window->windowTitle());
    QVERIFY(!window->windowTitle().trimmed().isEmpty());
    QCOMPARE(face->text(QAccessible::Description), told);

    // The column stores the key as an int, hence the cast back to Qt::Key.
    QTest::keyClick(ok, Qt::Key(key));
    QVERIFY(!window->isVisible());
    // Return, Space and Enter accept; Escape rejects, as the data rows set out.
    QCOMPARE(window->result(), result);
}

// A message shown without a title still has one a pupil can read.
void MessageWindowTest::untitledMessageIsStillTitled()
{
    QString title;
    // Only the title is recorded; close() ends the modal loop.
    whileModal([&](QWidget *modal) {
        title = modal->windowTitle();
        modal->close();
    });
    // An empty title is passed, and the result is not needed.
    frmMsgbox::showMessage(m_owner.get(), QStringLiteral("プログラム開始"), QString());
    QVERIFY(!m_watchdogFired);
    // The title shown is the message window's default.
    QCOMPARE(title, QStringLiteral("お知らせ"));
}

QTEST_MAIN(MessageWindowTest)
#include "message_window_test.moc"
