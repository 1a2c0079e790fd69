#pragma once

#include <QString>

#include <memory>

class QFileDialog;
class QMessageBox;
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
    // The file the window now shows was opened from or saved to `path`: the next dialogs start
    // in its folder, and Save As proposes its name.
    virtual void rememberFile(const QString &path) { (void) path; }
    // "保存されていないプログラムがあります（… に変更）。元に戻しますか?" with Yes and No. Yes
    // unless answered otherwise: keeping the pupil's work never loses anything.
    virtual Answer askToRestore(QWidget *owner, const QString &question)
    {
        (void) owner;
        (void) question;
        return Answer::Yes;
    }
    // A message that needs no answer, such as a recovery copy that could not be read.
    virtual void showMessage(QWidget *owner, const QString &text) { showFileError(owner, text); }
};

// Qt's file dialogs and message boxes: Qt's own dialogs rather than the desktop's, so that
// they speak Japanese whatever language the desktop speaks.
std::unique_ptr<UserDialogs> createStandardDialogs();

// The file dialog Open (`saving` false) or Save As shows: in the folder last used, for
// program files, proposing `currentFile`'s name when saving.
std::unique_ptr<QFileDialog> createProgramFileDialog(QWidget *owner,
                                                     bool saving,
                                                     const QString &currentFile = QString());
// "プログラムを保存しますか?" with Yes, No and Cancel.
std::unique_ptr<QMessageBox> createSaveQuestion(QWidget *owner);
// `question` about a program a crash left unsaved, with Yes and No.
std::unique_ptr<QMessageBox> createRestoreQuestion(QWidget *owner, const QString &question);

} // namespace lumora
