#pragma once

#include <QDialog>
#include <QString>

namespace lumora {

class Button2;
class JRTextUpDown_Cycle;

// The repeat count dialog: the pupil picks how many times a block runs, or "連続点灯", with the
// arrows or by typing the count; Enter takes it, Escape cancels.
class frmCycle : public QDialog
{
    Q_OBJECT

public:
    // `repeatCountText` is the end mark's text form ("1" … "20", "連続点灯"); a text that is not
    // one of the entries shows "1".
    explicit frmCycle(const QString &repeatCountText, QWidget *owner = nullptr);

    // The answer: the selector's text after OK, empty after Cancel, and the text the dialog was
    // opened with when it was closed by its close box.
    QString repeatCountText() const { return m_repeatCountText; }

    // Shows the dialog modally over `owner` and returns its answer.
    static QString askRepeatCount(QWidget *owner, const QString &repeatCountText);

    JRTextUpDown_Cycle *JRTextUpDown1() const { return m_selector; }
    Button2 *btnOK() const { return m_ok; }
    Button2 *btnCancel() const { return m_cancel; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void typeDigit(int digit);
    // The selector's name for a screen reader: what it is and the count it shows.
    void nameCount();

    QString m_repeatCountText;
    // The digits typed so far that make a count, so that "1" then "2" picks 12.
    QString m_typed;
    JRTextUpDown_Cycle *m_selector = nullptr;
    Button2 *m_ok = nullptr;
    Button2 *m_cancel = nullptr;
};

} // namespace lumora
