#pragma once

#include <QDialog>
#include <QTimer>

class QFrame;
class QLabel;

namespace lumora {

class Button2;
class progress;

// The transfer progress window: a bar that runs to 100 % while the program goes to the light.
// It says "転送完了" only once the light has acknowledged the program, and the bar takes its
// last step only then. When the light refused it or stayed silent, the bar stays where it
// stopped, without a percentage, and the window grows a box under its picture that gives the
// reason. "閉じる" is enabled once the outcome is shown; the close box closes it at any time.
class frmSendtoSCM : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kTickMs = 10;

    explicit frmSendtoSCM(QWidget *owner = nullptr);

    // The light's answer arrived: acknowledged, or refused/silent with the text to show.
    void setAcknowledged();
    void setFailed(const QString &reason);

    // One tick of the bar; the timer calls it every kTickMs.
    void tick();

    progress *progress1() const { return m_progress; }
    QLabel *lblStatus() const { return m_lblStatus; }
    QLabel *lblpercent() const { return m_lblPercent; }
    // Why the transfer failed; it sits in a box of its own, shown only then.
    QLabel *lblDetail() const { return m_lblDetail; }
    Button2 *btnExit() const { return m_btnExit; }
    QTimer *TimerStatus() { return &m_timer; }

signals:
    // Raised with the system beep of "転送完了", which cannot be observed otherwise.
    void beepSounded();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    enum class Outcome { Waiting, Acknowledged, Failed };

    void restartBar();
    void showReason(const QString &reason);
    void showOutcomeIfDue();

    QLabel *m_lblPercent = nullptr;
    QLabel *m_lblStatus = nullptr;
    QLabel *m_lblDetail = nullptr;
    QFrame *m_reasonBox = nullptr;
    progress *m_progress = nullptr;
    Button2 *m_btnExit = nullptr;
    QTimer m_timer;
    Outcome m_outcome = Outcome::Waiting;
    bool m_completionShown = false;
};

} // namespace lumora
