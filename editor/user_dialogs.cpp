#include "editor/user_dialogs.h"

#include <QFileDialog>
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
        QFileDialog dialog(owner);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilters(kProgramFileFilters);
        dialog.setDefaultSuffix(kProgramFileSuffix);
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    }

    QString chooseFileToSave(QWidget *owner) override
    {
        QFileDialog dialog(owner);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setNameFilters(kProgramFileFilters);
        dialog.setDefaultSuffix(kProgramFileSuffix);
        // Qt asks before replacing an existing file unless told not to.
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    }

    Answer askToSave(QWidget *owner) override
    {
        const auto button = QMessageBox::question(owner,
                                                  QStringLiteral("Oruvo"),
                                                  QStringLiteral("プログラムを保存しますか?"),
                                                  QMessageBox::Yes | QMessageBox::No
                                                      | QMessageBox::Cancel,
                                                  QMessageBox::Yes);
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
};

} // namespace

std::unique_ptr<UserDialogs> createStandardDialogs()
{
    return std::make_unique<StandardDialogs>();
}

} // namespace lumora
