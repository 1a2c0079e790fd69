#include "editor/transfer_window.h"

#include "device/light_words.h"
#include "widgets/artwork.h"
#include "widgets/fonts.h"
#include "widgets/progress_bar.h"
#include "widgets/styled_button.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>

#include <algorithm>

namespace lumora {

namespace {

constexpr QSize kClientSize(298, 215);
constexpr QRect kExitGeometry(99, 50, 100, 29);
// Reaches four pixels further left than first drawn, so "100%" in the window's face keeps the
// flag of its "1"; the status text beside it is short enough to leave room.
constexpr QRect kPercentGeometry(192, 101, 33, 24);
constexpr QRect kStatusGeometry(75, 104, 120, 22);
constexpr QRect kProgressGeometry(74, 127, 152, 21);
// Where a failed transfer gives its reason: a box under the picture, in a band the window grows
// by, so that it covers neither the picture nor a control. Margins and padding in pixels.
constexpr int kReasonMarginPx = 10;
constexpr int kReasonGapPx = 6;
constexpr int kReasonPaddingPx = 7;
const QColor kButtonBack(236, 235, 231);
const QColor kBarFill(51, 153, 255);
// The colour at the foot of the picture's ground, carried on into the band below it.
const QColor kGround(0x8f, 0xb6, 0xea);

} // namespace

frmSendtoSCM::frmSendtoSCM(QWidget *owner)
    : QDialog(owner,
              Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                  | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmSendtoSCM"));
    // What the window is about, in the title bar and in what a screen reader says first.
    setWindowTitle(QString::fromUtf8(kTransferringTitle));
    setFixedSize(kClientSize);

    auto *background = new QLabel(this);
    background->setPixmap(artworkPixmap(QStringLiteral("transfer_window_background"), kClientSize));
    background->setGeometry(QRect(QPoint(0, 0), kClientSize));

    m_btnExit = new Button2(this);
    m_btnExit->setObjectName(QStringLiteral("btnExit"));
    m_btnExit->setButtonStyle(2);
    m_btnExit->setText(QStringLiteral("閉じる"));
    m_btnExit->setFont(japaneseFont(9));
    m_btnExit->setBackColor(kButtonBack);
    m_btnExit->setGeometry(kExitGeometry);
    connect(m_btnExit, &QAbstractButton::clicked, this, &QDialog::accept);

    m_lblPercent = new QLabel(this);
    m_lblPercent->setObjectName(QStringLiteral("lblpercent"));
    m_lblPercent->setFont(japaneseFont(9));
    m_lblPercent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_lblPercent->setGeometry(kPercentGeometry);

    m_lblStatus = new QLabel(this);
    m_lblStatus->setObjectName(QStringLiteral("lblStatus"));
    m_lblStatus->setFont(japaneseFont(9));
    m_lblStatus->setGeometry(kStatusGeometry);

    m_progress = new progress(this);
    m_progress->setObjectName(QStringLiteral("progress1"));
    m_progress->setBackColor(Qt::white);
    m_progress->setFillColor(kBarFill);
    m_progress->setGeometry(kProgressGeometry);

    // Why a transfer failed, in words a pupil can act on; hidden while all goes well.
    m_reasonBox = new QFrame(this);
    m_reasonBox->setObjectName(QStringLiteral("reasonBox"));
    m_reasonBox->setStyleSheet(QStringLiteral("#reasonBox { background: white;"
                                              " border: 1px solid #2b4578; border-radius: 4px; }"));
    m_reasonBox->hide();
    m_lblDetail = new QLabel(m_reasonBox);
    m_lblDetail->setObjectName(QStringLiteral("lblDetail"));
    m_lblDetail->setFont(japaneseFont(9));
    m_lblDetail->setTextFormat(Qt::PlainText);
    m_lblDetail->setWordWrap(true);
    m_lblDetail->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    m_timer.setObjectName(QStringLiteral("TimerStatus"));
    connect(&m_timer, &QTimer::timeout, this, &frmSendtoSCM::tick);
    restartBar();
}

bool frmSendtoSCM::event(QEvent *event)
{
    // Each time the window becomes the active one, the bar starts again from 0.
    if (event->type() == QEvent::WindowActivate && m_outcome != Outcome::Failed)
        restartBar();
    return QDialog::event(event);
}

void frmSendtoSCM::keyPressEvent(QKeyEvent *event)
{
    // Escape would take the window away while the light is still being asked, and the pupil
    // would never see whether it took the program.
    if (event->matches(QKeySequence::Cancel) && !outcomeShown()) {
        event->accept();
        return;
    }
    // Enter closes the window as "閉じる" does, and only when that may: a pupil who presses
    // it early, to hurry the transfer along, must not lose the outcome.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        if (outcomeShown() && !event->isAutoRepeat())
            accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmSendtoSCM::closeEvent(QCloseEvent *event)
{
    // The close box, likewise; the transfer itself always ends, answered or failed, and then
    // the window may go.
    if (!outcomeShown()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void frmSendtoSCM::restartBar()
{
    m_progress->setMax(100);
    m_progress->setMin(0);
    m_timer.setInterval(kTickMs);
    m_progress->setValue(m_progress->min());
    m_lblPercent->setText(QStringLiteral("%1%").arg(m_progress->value()));
    m_completionShown = false;
    m_timer.start();
    m_btnExit->setEnabled(false);
    m_lblStatus->setText(QString::fromUtf8(kTransferringStatus));
    setWindowTitle(QString::fromUtf8(kTransferringTitle));
    tellOutcome(QString::fromUtf8(kTransferringSentence));
}

void frmSendtoSCM::tellOutcome(const QString &words)
{
    // The picture and the bar say it to the eye only: the window's description says it to a
    // screen reader, and so does "閉じる", where the focus lands once the transfer has ended.
    setAccessibleDescription(words);
    m_btnExit->setAccessibleDescription(outcomeShown() ? words : QString());
}

void frmSendtoSCM::tick()
{
    // The bar keeps its last step for the light's acknowledgement: a full bar would tell the
    // pupil the program arrived before anyone knows.
    const int last = m_outcome == Outcome::Acknowledged ? m_progress->max() : kWaitForLightPercent;
    if (m_progress->value() < last)
        m_progress->setValue(m_progress->value() + 1);
    m_lblPercent->setText(QStringLiteral("%1%").arg(m_progress->value()));
    if (m_progress->value() >= last)
        m_timer.stop();
    showOutcomeIfDue();
}

void frmSendtoSCM::setAcknowledged()
{
    m_outcome = Outcome::Acknowledged;
    // A bar that waits for the answer runs on to the end.
    if (m_progress->value() == kWaitForLightPercent)
        m_timer.start();
    showOutcomeIfDue();
}

void frmSendtoSCM::setFailed(const QString &reason)
{
    m_outcome = Outcome::Failed;
    m_timer.stop();
    // The bar stays where it stopped; a percentage beside it would read as progress made.
    m_lblPercent->clear();
    m_lblPercent->hide();
    m_lblStatus->setText(QString::fromUtf8(kTransferFailedStatus));
    setWindowTitle(QString::fromUtf8(kTransferFailedTitle));
    m_lblStatus->setGeometry(kStatusGeometry.x(),
                             kStatusGeometry.y(),
                             kProgressGeometry.right() + 1 - kStatusGeometry.x(),
                             kStatusGeometry.height());
    showReason(reason);
    m_btnExit->setEnabled(true);
    tellOutcome(reason.isEmpty() ? m_lblStatus->text()
                                 : m_lblStatus->text() + QStringLiteral("。") + reason);
    m_btnExit->setFocus();
}

void frmSendtoSCM::showReason(const QString &reason)
{
    // The box takes the full width under the picture and as many lines as the words need, as
    // the label will lay them out.
    const int boxWidth = kClientSize.width() - 2 * kReasonMarginPx;
    const int textWidth = boxWidth - 2 * kReasonPaddingPx;
    const QFontMetrics metrics(m_lblDetail->font());
    const QRect bounds = metrics.boundingRect(QRect(0, 0, textWidth, QWIDGETSIZE_MAX),
                                              int(m_lblDetail->alignment()) | Qt::TextWordWrap,
                                              reason);
    const int textHeight = std::max(bounds.height(), metrics.height());
    m_lblDetail->setText(reason);
    m_lblDetail->setGeometry(kReasonPaddingPx, kReasonPaddingPx, textWidth, textHeight);
    m_reasonBox->setGeometry(kReasonMarginPx,
                             kClientSize.height() + kReasonGapPx,
                             boxWidth,
                             textHeight + 2 * kReasonPaddingPx);
    m_reasonBox->show();
    setFixedSize(kClientSize.width(), m_reasonBox->geometry().bottom() + 1 + kReasonMarginPx);
}

void frmSendtoSCM::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    // The band the window grows by for the reason: the picture's ground carried on.
    if (height() > kClientSize.height()) {
        QPainter painter(this);
        painter.fillRect(QRect(0, kClientSize.height(), width(), height() - kClientSize.height()),
                         kGround);
    }
}

void frmSendtoSCM::showOutcomeIfDue()
{
    // "転送完了" needs both: the bar at 100 % and the light's acknowledgement.
    if (m_outcome != Outcome::Acknowledged || m_completionShown
        || m_progress->value() != m_progress->max()) {
        return;
    }
    m_completionShown = true;
    m_lblStatus->setText(QString::fromUtf8(kTransferDoneStatus));
    setWindowTitle(QString::fromUtf8(kTransferDoneTitle));
    QApplication::beep();
    emit beepSounded();
    m_btnExit->setEnabled(true);
    tellOutcome(QString::fromUtf8(kTransferDoneSentence));
    m_btnExit->setFocus();
}

} // namespace lumora
