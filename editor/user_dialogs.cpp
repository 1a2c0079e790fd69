#include "editor/user_dialogs.h"

#include "widgets/recent_folder.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace lumora {

namespace {

const QStringList kProgramFileFilters = {QStringLiteral("Dat(*.dat)"), QStringLiteral("All(*.*)")};
const QString kProgramFileSuffix = QStringLiteral("dat");

class StandardDialogs : public UserDialogs
{
public:
    QString chooseFileToOpen(QWidget *owner) override
    {
        const auto dialog = createProgramFileDialog(owner, false);
        return chosen(*dialog);
    }

    QString chooseFileToSave(QWidget *owner) override
    {
        const auto dialog = createProgramFileDialog(owner, true, m_currentFile);
        return chosen(*dialog);
    }

    Answer askToSave(QWidget *owner) override
    {
        const auto question = createSaveQuestion(owner);
        const int button = question->exec();
        if (button == QMessageBox::Yes)
            return Answer::Yes;
        if (button == QMessageBox::No)
            return Answer::No;
        return Answer::Cancel;
    }

    void showFileError(QWidget *owner, const QString &text) override
    {
        QMessageBox::warning(owner, QStringLiteral("Error:"), text);
    }

    Answer askToRestore(QWidget *owner, const QString &question) override
    {
        const auto box = createRestoreQuestion(owner, question);
        return box->exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
    }

    void showMessage(QWidget *owner, const QString &text) override
    {
        QMessageBox::warning(owner, QStringLiteral("Oruvo"), text);
    }

    void rememberFile(const QString &path) override
    {
        m_currentFile = path;
        rememberLastUsedFolder(QFileInfo(path).absolutePath());
    }

private:
    static QString chosen(QFileDialog &dialog)
    {
        if (dialog.exec() != QDialog::Accepted)
            return {};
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
    dialog->setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(saving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog->setNameFilters(kProgramFileFilters);
    dialog->setDefaultSuffix(kProgramFileSuffix);
    dialog->setDirectory(lastUsedFolder());
    // Qt asks before replacing an existing file unless told not to.
    if (saving && !currentFile.isEmpty())
        dialog->selectFile(QFileInfo(currentFile).fileName());
    return dialog;
}

std::unique_ptr<QMessageBox> createSaveQuestion(QWidget *owner)
{
    auto question = std::make_unique<QMessageBox>(QMessageBox::Question,
                                                  QStringLiteral("Oruvo"),
                                                  QStringLiteral("プログラムを保存しますか?"),
                                                  QMessageBox::Yes | QMessageBox::No
                                                      | QMessageBox::Cancel,
                                                  owner);
    question->setDefaultButton(QMessageBox::Yes);
    return question;
}

std::unique_ptr<QMessageBox> createRestoreQuestion(QWidget *owner, const QString &question)
{
    auto box = std::make_unique<QMessageBox>(QMessageBox::Question,
                                             QStringLiteral("Oruvo"),
                                             question,
                                             QMessageBox::Yes | QMessageBox::No,
                                             owner);
    // Enter or closing the box keeps the work rather than throwing it away.
    box->setDefaultButton(QMessageBox::Yes);
    box->setEscapeButton(QMessageBox::Yes);
    return box;
}

} // namespace lumora
