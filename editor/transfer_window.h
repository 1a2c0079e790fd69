#pragma once

#include <QDialog>
#include <QTimer>

class QFrame;
class QLabel;

namespace lumora {

class Button2;
class progress;

// The transfer progress window: a bar that runs while the program goes to the light, then waits
// at kWaitForLightPercent for the light's answer. Only the light's acknowledgement takes it the
// rest of the way, to 100 % and "転送完了". When the light refused the program or stayed
// silent, the bar stays where it stopped, visibly short of full, without a percentage, and the
// window grows a box under its picture that gives the reason. Its title says what is going on,
// for the title bar and for a screen reader, and its description says how it ended in words.
// Until the outcome is shown nothing the pupil does closes it, neither Escape, Enter nor the
// close box; then these and "閉じる" all do.
class frmSendtoSCM : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kTickMs = 10;
    // Where the bar waits for the light's answer, in percent: the last part is the light's, so
    // a transfer the light did not take never shows a bar that looks full.
    static constexpr int kWaitForLightPercent = 80;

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
    // Whether the window shows how the transfer ended, and so may be closed.
    bool outcomeShown() const { return m_outcome == Outcome::Failed || m_completionShown; }

signals:
    // Raised with the system beep of "転送完了", which cannot be observed otherwise.
    void beepSounded();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    enum class Outcome { Waiting, Acknowledged, Failed };

    void restartBar();
    void showReason(const QString &reason);
    void showOutcomeIfDue();
    void tellOutcome(const QString &words);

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
