#pragma once

#include <QDialog>

class QLabel;

namespace lumora {

class Button2;

// The version window of the Help menu: the version artwork with an OK button.
class frmAbout : public QDialog
{
    Q_OBJECT

public:
    explicit frmAbout(QWidget *owner = nullptr);

    // Shows the window modally over owner and returns once it has closed.
    static int showVersion(QWidget *owner);

private:
    QLabel *m_picBg;
    Button2 *m_cmdOK;
};

} // namespace lumora
