#include "editor/transfer_window.h"

#include "widgets/artwork.h"
#include "widgets/progress_bar.h"
#include "widgets/styled_button.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>

namespace lumora {

namespace {

constexpr QSize kClientSize(298, 215);
constexpr QRect kExitGeometry(99, 50, 100, 29);
constexpr QRect kPercentGeometry(196, 101, 29, 24);
constexpr QRect kStatusGeometry(75, 104, 120, 22);
constexpr QRect kProgressGeometry(74, 127, 152, 21);
constexpr QRect kDetailGeometry(20, 152, 258, 58);
const QColor kButtonBack(236, 235, 231);
const QColor kBarFill(51, 153, 255);
const QString kJapaneseFace = QStringLiteral("ＭＳ Ｐゴシック");

QFont japaneseFont(double points)
{
    QFont font(kJapaneseFace);
    font.setPointSizeF(points);
    return font;
}

} // namespace

frmSendtoSCM::frmSendtoSCM(QWidget *owner)
    : QDialog(owner,
              Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                  | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmSendtoSCM"));
    setWindowTitle(QString());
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

    // Why a transfer failed, in words a pupil can act on; empty while all goes well.
    m_lblDetail = new QLabel(this);
    m_lblDetail->setObjectName(QStringLiteral("lblDetail"));
    m_lblDetail->setFont(japaneseFont(9));
    m_lblDetail->setWordWrap(true);
    m_lblDetail->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_lblDetail->setGeometry(kDetailGeometry);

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
    m_lblStatus->setText(QStringLiteral("転送中..."));
}

void frmSendtoSCM::tick()
{
    if (m_progress->value() < m_progress->max())
        m_progress->setValue(m_progress->value() + 1);
    m_lblPercent->setText(QStringLiteral("%1%").arg(m_progress->value()));
    if (m_progress->value() == m_progress->max())
        m_timer.stop();
    showOutcomeIfDue();
}

void frmSendtoSCM::setAcknowledged()
{
    m_outcome = Outcome::Acknowledged;
    showOutcomeIfDue();
}

void frmSendtoSCM::setFailed(const QString &reason)
{
    m_outcome = Outcome::Failed;
    m_timer.stop();
    m_lblStatus->setText(QStringLiteral("転送できませんでした"));
    m_lblDetail->setText(reason);
    m_btnExit->setEnabled(true);
}

void frmSendtoSCM::showOutcomeIfDue()
{
    // "転送完了" needs both: the bar at 100 % and the light's acknowledgement.
    if (m_outcome != Outcome::Acknowledged || m_completionShown
        || m_progress->value() != m_progress->max()) {
        return;
    }
    m_completionShown = true;
    m_lblStatus->setText(QStringLiteral("転送完了"));
    QApplication::beep();
    emit beepSounded();
    m_btnExit->setEnabled(true);
}

} // namespace lumora
