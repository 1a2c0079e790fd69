#pragma once

#include <QString>

#include <memory>

class QWidget;

namespace lumora {

// The questions the file commands ask the pupil, behind one small interface so that tests can
// answer them.
class UserDialogs
{
public:
    enum class Answer { Yes, No, Cancel };

    virtual ~UserDialogs() = default;

    // A program file to open (it must exist), or empty when cancelled.
    virtual QString chooseFileToOpen(QWidget *owner) = 0;
    // Where to save, or empty when cancelled; replacing an existing file has been confirmed.
    virtual QString chooseFileToSave(QWidget *owner) = 0;
    // "プログラムを保存しますか?"
    virtual Answer askToSave(QWidget *owner) = 0;
    // A file could not be opened or saved; `text` starts "Open Error : " or "Save Error : ".
    virtual void showFileError(QWidget *owner, const QString &text) = 0;
};

// Qt's file dialogs and message boxes.
std::unique_ptr<UserDialogs> createStandardDialogs();

} // namespace lumora
