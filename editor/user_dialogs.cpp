/*
 * Turns file failures into messages a pupil can read and act on, and supplies the Qt dialogs
 * behind the UserDialogs interface. A system error number is looked up in the open or save table;
 * a number not in the table gets a general sentence, with the system's own text added as the
 * teacher's detail. fileOpenFailure and fileSaveFailure choose the sentence by the failure's
 * reason. StandardDialogs builds its dialogs with the free functions below and keeps the file last
 * opened or saved, so that Save As proposes that file's name.
 */
#include "editor/user_dialogs.h"

#include "device/device_messages.h"
#include "model/editor_session.h"
#include "model/program_file.h"
#include "widgets/japanese_ui.h"
#include "widgets/recent_folder.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>

#include <cerrno>
#include <span>

namespace lumora {

namespace {

// One title for every open failure: system errors, folders, files that are no program and
// unreadable names.
const QString kOpenTitle = QString::fromUtf8(kOpenFailureTitle);
const QString kSaveTitle = QStringLiteral("保存できません");

// A system error a pupil can meet, in words a pupil reads, with what to do about it.
struct FileErrorWords
{
    // Compared with FileFailure::errorNumber, the errno value the system reported.
    int errorNumber;
    const char *sentence;
};

// On opening, a missing file, a path through something that is not a folder, and a loop of links
// (ELOOP) all get this sentence.
const char *const kNotFound = "ファイルが見つかりません。ファイルの名前と場所を確かめてください。";
const char *const kNotAllowed
    = "このファイルを開くことは許されていません。先生に知らせてください。";
const char *const kUnreadable = "ファイルを読みこめませんでした。USBメモリーなどがささっているか"
                                "確かめて、もう一度ためしてください。";
const char *const kInUse = "ほかのプログラムがこのファイルを使っています。"
                           "そのプログラムを閉じてから、もう一度ためしてください。";
const char *const kAFolder = "これはフォルダーです。プログラムのファイルをえらんでください。";

// Searched from the top by wordsFor; an error number absent here gets the open fallback with the
// system's text on the teacher's line.
const FileErrorWords kOpenWords[] = {
    {ENOENT, kNotFound},
    {ENOTDIR, kNotFound},
    {EACCES, kNotAllowed},
    {EPERM, kNotAllowed},
    {EISDIR, kAFolder},
    {EIO, kUnreadable},
    {ENXIO, kUnreadable},
    {ENODEV, kUnreadable},
    {EBUSY, kInUse},
    {ETXTBSY, kInUse},
    {ENAMETOOLONG, "ファイルの名前が長すぎて開けません。短い名前にしてください。"},
    {ELOOP, kNotFound},
};

// On saving, ENOENT and ENOTDIR mean the folder is missing, not the file, which saving would
// create.
const char *const kNoFolder = "保存する場所（フォルダー）が見つかりません。"
                              "別の場所をえらんでください。";
const char *const kNoSaving = "この場所に保存することは許されていません。"
                              "別の場所をえらんでください。";
const char *const kDiskFull = "ディスクがいっぱいで保存できません。"
                              "いらないファイルを消すか、別の場所に保存してください。";
const char *const kSavingInUse = "ほかのプログラムがこのファイルを使っているので保存できません。"
                                 "そのプログラムを閉じてから、もう一度ためしてください。";
const char *const kWriteFailed = "書きこみのとちゅうでうまくいきませんでした。USBメモリーなどが"
                                 "ささっているか確かめて、もう一度ためしてください。";
const char *const kFolderInTheWay = "同じ名前のフォルダーがあるので保存できません。"
                                    "別の名前にしてください。";

// Saving has its own table because the same number calls for other advice here: EISDIR means a
// folder already has the chosen name.
const FileErrorWords kSaveWords[] = {
    {ENOENT, kNoFolder},
    {ENOTDIR, kNoFolder},
    {EACCES, kNoSaving},
    {EPERM, kNoSaving},
    {ENOSPC, kDiskFull},
    {EDQUOT, kDiskFull},
    {EFBIG, kDiskFull},
    {EROFS, "この場所には書きこめません。別の場所に保存してください。"},
    {EISDIR, kFolderInTheWay},
    {ENAMETOOLONG, "ファイルの名前が長すぎます。短い名前にしてください。"},
    {EBUSY, kSavingInUse},
    {ETXTBSY, kSavingInUse},
    {EIO, kWriteFailed},
    {ENXIO, kWriteFailed},
    {ENODEV, kWriteFailed},
    {ELOOP, kNoFolder},
};

// The pupil's sentence for `errorNumber`, or, for a cause a pupil does not meet, `fallback`
// with the system's words on the teacher's line.
template<std::size_t N>
QString wordsFor(const FileErrorWords (&table)[N],
                 int errorNumber,
                 bool writing,
                 const QString &fallback)
{
    // Linear search, first match wins. For example, ENOSPC in kSaveWords returns kDiskFull, while
    // ENOSPC in kOpenWords matches no row and returns the fallback; `writing` only shapes that
    // system text.
    for (const FileErrorWords &row : table) {
        if (row.errorNumber == errorNumber)
            return QString::fromUtf8(row.sentence);
    }
    return withTeacherDetail(fallback,
                             QString::fromStdString(systemErrorText(errorNumber, writing)));
}

// The fixed sentence for the pupil, with the decoder's reason as the teacher's detail.
QString notAProgram(const std::string &reason)
{
    return withTeacherDetail(QString::fromUtf8(kNotAProgramSentence),
                             QString::fromStdString(reason));
}

// "All(*.*)" lets a pupil pick a program file whose name does not end in .dat.
const QStringList kProgramFileFilters = {QStringLiteral("Dat(*.dat)"), QStringLiteral("All(*.*)")};
const QString kProgramFileSuffix = QStringLiteral("dat");

class StandardDialogs : public UserDialogs
{
public:
    QString chooseFileToOpen(QWidget *owner) override
    {
        // Open proposes no name: it starts only in the remembered folder.
        const auto dialog = createProgramFileDialog(owner, false);
        return chosen(*dialog);
    }

    QString chooseFileToSave(QWidget *owner) override
    {
        // Passing m_currentFile makes Save As propose the name of the file last opened or saved.
        const auto dialog = createProgramFileDialog(owner, true, m_currentFile);
        return chosen(*dialog);
    }

    Answer askToSave(QWidget *owner) override
    {
        const auto question = createSaveQuestion(owner);
        // exec returns the button pressed. Any value other than Yes or No, such as Escape or the
        // close box, is read as Cancel.
        const int button = question->exec();
        if (button == QMessageBox::Yes)
            return Answer::Yes;
        if (button == QMessageBox::No)
            return Answer::No;
        return Answer::Cancel;
    }

    void showFileError(QWidget *owner, const DialogMessage &message) override
    {
        QMessageBox::warning(owner, message.title, message.text);
    }

    Answer askToRestore(QWidget *owner, const QString &question) override
    {
        const auto box = createRestoreQuestion(owner, question);
        // The box's escape button is Yes, so only an explicit click on No returns No.
        return box->exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
    }

    void showMessage(QWidget *owner, const DialogMessage &message) override
    {
        QMessageBox::warning(owner, message.title, message.text);
    }

    void rememberFile(const QString &path) override
    {
        // Also records the folder, so the next dialog opens there even if the pupil never used a
        // file dialog this session.
        m_currentFile = path;
        rememberLastUsedFolder(QFileInfo(path).absolutePath());
    }

private:
    static QString chosen(QFileDialog &dialog)
    {
        // An empty path is how callers of chooseFileToOpen and chooseFileToSave learn that the
        // pupil cancelled.
        if (dialog.exec() != QDialog::Accepted)
            return {};
        // value(0) gives an empty string rather than failing when no file is selected.
        const QString path = dialog.selectedFiles().value(0);
        // The folder counts as used even when the file then cannot be read or written.
        if (!path.isEmpty())
            rememberLastUsedFolder(QFileInfo(path).absolutePath());
        return path;
    }

    QString m_currentFile;
};

} // namespace

std::unique_ptr<UserDialogs> createStandardDialogs()
{
    return std::make_unique<StandardDialogs>();
}

std::unique_ptr<QFileDialog> createProgramFileDialog(QWidget *owner,
                                                     bool saving,
                                                     const QString &currentFile)
{
    auto dialog = std::make_unique<QFileDialog>(owner);
    // The desktop's own dialog speaks the desktop's language; Qt's speaks ours.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    fitFileDialogColumns(*dialog);
    // Qt ties neither of its two lists to the words beside it, so a screen reader would call
    // them only by what they show: a folder's path, "Dat(*.dat)".
    for (const QLatin1String part : {QLatin1String("lookIn"), QLatin1String("fileType")}) {
        // These object names are Qt's internal names for the non-native dialog's widgets. If
        // either widget is not found, the label is simply left unlinked.
        auto *label = dialog->findChild<QLabel *>(part + QLatin1String("Label"));
        auto *list = dialog->findChild<QComboBox *>(part + QLatin1String("Combo"));
        if (label && list)
            label->setBuddy(list);
    }
    dialog->setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // ExistingFile makes Open accept only a file that exists; AnyFile lets Save As name a new one.
    dialog->setFileMode(saving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog->setNameFilters(kProgramFileFilters);
    // Qt appends "dat" to a name typed without a suffix.
    dialog->setDefaultSuffix(kProgramFileSuffix);
    QString folderProblem;
    // lastUsedFolder reports through folderProblem when it could not use the folder it was meant
    // to.
    dialog->setDirectory(lastUsedFolder(&folderProblem));
    // Said once, before the first dialog opens where the school's folder should have been.
    if (!folderProblem.isEmpty())
        QMessageBox::warning(owner, startFolderProblemTitle(), folderProblem);
    // Qt asks before replacing an existing file unless told not to.
    if (saving && !currentFile.isEmpty())
        dialog->selectFile(QFileInfo(currentFile).fileName());
    return dialog;
}

std::unique_ptr<QMessageBox> createSaveQuestion(QWidget *owner)
{
    auto question = std::make_unique<QMessageBox>(QMessageBox::Question,
                                                  QStringLiteral("プログラムの保存"),
                                                  saveQuestionText(),
                                                  QMessageBox::Yes | QMessageBox::No
                                                      | QMessageBox::Cancel,
                                                  owner);
    // Enter answers Yes, which saves the changes rather than dropping them.
    question->setDefaultButton(QMessageBox::Yes);
    return question;
}

std::unique_ptr<QMessageBox> createRestoreQuestion(QWidget *owner, const QString &question)
{
    auto box = std::make_unique<QMessageBox>(QMessageBox::Question,
                                             unsavedProgramTitle(),
                                             question,
                                             QMessageBox::Yes | QMessageBox::No,
                                             owner);
    // Enter or closing the box keeps the work rather than throwing it away.
    box->setDefaultButton(QMessageBox::Yes);
    box->setEscapeButton(QMessageBox::Yes);
    return box;
}

QString unsavedProgramTitle()
{
    return QStringLiteral("保存していなかったプログラム");
}

QString saveQuestionText()
{
    return QStringLiteral("プログラムを保存しますか？\n"
                          "「いいえ」を押すと、変えたところは消えます。");
}

OpenedProgramFile openProgramFileForPupil(const QString &path)
{
    // Read within a small limit, then decoded into a fresh program: what cannot be read tells
    // the pupil why, what was read and is no program says so.
    SmallFileReader reader;
    // A failed read stops here; reader.failure() gives the reason and perhaps the error number.
    if (!reader.read(nativeFileName(path)))
        return {std::nullopt, fileOpenFailure(reader.failure())};
    const QByteArray &bytes = reader.bytes();
    // The decoder takes the bytes unsigned, as a span over the reader's buffer without copying.
    auto program = readProgramFile(
        std::span(reinterpret_cast<const std::uint8_t *>(bytes.constData()),
                  static_cast<std::size_t>(bytes.size())));
    // Bytes that are no program produce the not-a-program message, with the decoder's reason on
    // the teacher's line.
    if (!program)
        return {std::nullopt, fileOpenFailure(program.message())};
    // Success carries an empty failure message.
    return {*program, {}};
}

DialogMessage fileOpenFailure(const FileFailure &failure)
{
    switch (failure.reason) {
    case FileFailure::Reason::System:
        return {kOpenTitle,
                wordsFor(kOpenWords,
                         failure.errorNumber,
                         false,
                         QStringLiteral("ファイルを開けませんでした。もう一度ためしてください。"))};
    // A folder has its own sentence. Any other non-regular file, such as a device or a pipe, falls
    // through to the not-a-program message below.
    case FileFailure::Reason::NotRegular:
        if (failure.isFolder)
            return {kOpenTitle, QString::fromUtf8(kAFolder)};
        break;
    // These three reasons on opening are told to the pupil as a wrong file, with
    // fileFailureMessage as the teacher's detail.
    case FileFailure::Reason::TooLong:
    case FileFailure::Reason::Incomplete:
    case FileFailure::Reason::UnsafeLink:
        break;
    }
    // A device, a pipe or a file far too long for a program: the pupil picked the wrong file.
    return fileOpenFailure(fileFailureMessage(failure));
}

DialogMessage fileOpenFailure(const std::string &notAProgramReason)
{
    return {kOpenTitle, notAProgram(notAProgramReason)};
}

DialogMessage fileSaveFailure(const FileFailure &failure)
{
    // Used both for error numbers absent from kSaveWords and for TooLong.
    const QString fallback = QStringLiteral("プログラムを保存できませんでした。"
                                            "別の場所に保存してみてください。");
    switch (failure.reason) {
    case FileFailure::Reason::System:
        return {kSaveTitle, wordsFor(kSaveWords, failure.errorNumber, true, fallback)};
    case FileFailure::Reason::NotRegular:
        if (failure.isFolder)
            return {kSaveTitle, QString::fromUtf8(kFolderInTheWay)};
        return {kSaveTitle,
                QStringLiteral("その名前のものはふつうのファイルではないので、保存できません。"
                               "別の名前にしてください。")};
    // A write that stopped short is told as a full disk, the likeliest cause a pupil can act on.
    case FileFailure::Reason::Incomplete:
        return {kSaveTitle, QString::fromUtf8(kDiskFull)};
    // The name is a link that saving refuses to write through, so the pupil is asked to pick
    // another name or place.
    case FileFailure::Reason::UnsafeLink:
        return {kSaveTitle,
                QStringLiteral("その名前のファイルは、ほかの人が作った「リンク」です。"
                               "ほかの人のファイルをこわさないよう、保存しませんでした。"
                               "別の名前にするか、別の場所に保存してください。")};
    // TooLong falls to the fallback, with fileFailureMessage(failure, true) as the teacher's line.
    case FileFailure::Reason::TooLong:
        break;
    }
    return {kSaveTitle,
            withTeacherDetail(fallback, QString::fromStdString(fileFailureMessage(failure, true)))};
}

DialogMessage unreadableFileNameFailure(bool writing)
{
    // `writing` picks only the title; the sentence is the same for opening and saving.
    return {writing ? kSaveTitle : kOpenTitle,
            QStringLiteral("このファイルの名前には、このパソコンでは読めない文字が入っています。"
                           "同じように見える名前のファイルがほかにもあるので、どれのことか"
                           "分かりません。ファイルの名前を変えてから、もう一度ためしてください。")};
}

DialogMessage virtualLightFailure(const QString &reason)
{
    // The detail says the editor still works without the light, so the failure need not stop the
    // pupil.
    return {QStringLiteral("バーチャルライト"),
            withTeacherDetail(QStringLiteral("バーチャルライトを用意できませんでした。"
                                             "エディターは、ライトなしで使えます。"),
                              reason)};
}

} // namespace lumora
