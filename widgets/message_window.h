#pragma once

#include <QDialog>

class QLabel;
class QShowEvent;
class QHideEvent;
class QTimer;

namespace lumora {

class Button2;

// The confirmation window of the start and stop commands: it beeps, shows one line and closes
// itself after two seconds or on OK. The line is also its description, for screen readers.
class frmMsgbox : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kExitDelayMs = 2000;

    explicit frmMsgbox(QWidget *owner = nullptr);

    // The title of a message that was given none.
    static QString defaultTitle() { return QStringLiteral("お知らせ"); }

    void setMessage(const QString &text);
    QString message() const;

    // Shows the window modally over owner, titled with what it is about, and returns once it
    // has closed.
    static int showMessage(QWidget *owner,
                           const QString &text,
                           const QString &title = defaultTitle());

signals:
    // Raised once per showing with the system beep, which cannot be observed otherwise.
    void beepSounded();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QLabel *m_picIcon;
    QLabel *m_lblMsg;
    Button2 *m_btnOK;
    QTimer *m_timExit;
};

} // namespace lumora
