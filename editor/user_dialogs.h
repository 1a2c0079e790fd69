#pragma once

#include "files/file_access.h"
#include "model/light_program.h"

#include <QString>

#include <memory>
#include <optional>

class QFileDialog;
class QMessageBox;
class QWidget;

namespace lumora {

// What a message box says: a title that names what the box is about, and the text, which is a
// short sentence for the pupil (what happened, what to do), then perhaps, on a line of its own,
// a detail for the teacher.
struct DialogMessage
{
    QString title;
    QString text;

    friend bool operator==(const DialogMessage &, const DialogMessage &) = default;
};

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
    // saveQuestionText(), with Yes, No and Cancel.
    virtual Answer askToSave(QWidget *owner) = 0;
    // A file could not be opened or saved: fileOpenFailure() or fileSaveFailure().
    virtual void showFileError(QWidget *owner, const DialogMessage &message) = 0;
    // The file the window now shows was opened from or saved to `path`: the next dialogs start
    // in its folder, and Save As proposes its name.
    virtual void rememberFile(const QString &path) { (void) path; }
    // A question about a program a crash left unsaved, with Yes and No. Yes unless answered
    // otherwise: keeping the pupil's work never loses anything.
    virtual Answer askToRestore(QWidget *owner, const QString &question)
    {
        (void) owner;
        (void) question;
        return Answer::Yes;
    }
    // A message that needs no answer, such as a recovery copy that could not be read.
    virtual void showMessage(QWidget *owner, const DialogMessage &message)
    {
        showFileError(owner, message);
    }
};

// Qt's file dialogs and message boxes: Qt's own dialogs rather than the desktop's, so that
// they speak Japanese whatever language the desktop speaks.
std::unique_ptr<UserDialogs> createStandardDialogs();

// The file dialog Open (`saving` false) or Save As shows: in the folder last used, for
// program files, proposing `currentFile`'s name when saving.
std::unique_ptr<QFileDialog> createProgramFileDialog(QWidget *owner,
                                                     bool saving,
                                                     const QString &currentFile = QString());
// saveQuestionText() with Yes, No and Cancel.
std::unique_ptr<QMessageBox> createSaveQuestion(QWidget *owner);
// `question` about a program a crash left unsaved, with Yes and No.
std::unique_ptr<QMessageBox> createRestoreQuestion(QWidget *owner, const QString &question);

// The title of the boxes about a program a crash left unsaved.
QString unsavedProgramTitle();
// What closing or opening asks about a changed program, saying what いいえ does.
QString saveQuestionText();

// File Open's reading of a program file: the program, or what to tell the pupil.
struct OpenedProgramFile
{
    std::optional<LightProgram> program;
    DialogMessage failure;
};
// Reads and decodes `path` as File Open does (within the size limit, into a fresh program).
OpenedProgramFile openProgramFileForPupil(const QString &path);

// What the pupil reads when a file could not be read (`failure`), or was read and is no light
// program (`notAProgram`, the decoder's reason, which goes on the teacher's line).
DialogMessage fileOpenFailure(const FileFailure &failure);
DialogMessage fileOpenFailure(const std::string &notAProgram);
// What the pupil reads when saving failed.
DialogMessage fileSaveFailure(const FileFailure &failure);
// A name whose characters this computer cannot read, which could mean several files of the
// folder (only those characters tell them apart): opening (or, with `writing`, saving) it.
DialogMessage unreadableFileNameFailure(bool writing);

// What `lumora --simulate` says when the virtual light cannot be set up; `reason` is the
// system's, for the teacher.
DialogMessage virtualLightFailure(const QString &reason);

} // namespace lumora
