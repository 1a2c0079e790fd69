/*
 * Chooses and keeps the folder that file dialogs start in. The remembered folder is used while it
 * still exists; otherwise the school's start folder is used if folderProblem finds nothing wrong
 * with it, and otherwise Documents or home. Remembering stores the absolute path, or drops the key
 * when the folder is the school's own.
 */
#include "widgets/recent_folder.h"

#include "files/classroom_defaults.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace lumora {

namespace {

const QString kLastFolderKey = QStringLiteral("files/lastFolder");

// Named here rather than taken from the application object, so that the editor and every
// tool of ours share one settings file (~/.config/Lumora/Lumora.conf).
const QString kSettingsName = QStringLiteral("Lumora");

QString defaultFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

// A function-local static, so the problem is told at most once per run, to the first caller that
// passes somewhere to put it; callers passing null do not use it up.
bool &startFolderProblemTold()
{
    static bool told = false;
    return told;
}

} // namespace

QString lastUsedFolder(QString *problemToTell)
{
    QSettings settings(kSettingsName, kSettingsName);
    // Reads only the user's own settings, so a key in system-wide settings is not mistaken for the
    // pupil's remembered folder.
    settings.setFallbacksEnabled(false);
    const QString folder = settings.value(kLastFolderKey).toString();
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return folder;

    const QString school = schoolStartFolder();
    if (school.isEmpty())
        return defaultFolder();
    const QString problem = folderProblem(school);
    if (problem.isEmpty())
        return school;
    const QString usual = defaultFolder();
    if (problemToTell != nullptr && !startFolderProblemTold()) {
        startFolderProblemTold() = true;
        *problemToTell = QStringLiteral("先生が決めた保存のフォルダーが使えません。\n"
                                        "かわりに「%1」を使います。\n先生へ: %2")
                             .arg(QDir::toNativeSeparators(usual), problem);
    }
    return usual;
}

void rememberLastUsedFolder(const QString &folder)
{
    if (folder.isEmpty())
        return;
    QSettings settings(kSettingsName, kSettingsName);
    const QString absolute = QDir(folder).absolutePath();
    const QString school = schoolStartFolder();
    // Both sides are cleaned, so the same folder written with a trailing slash or a "." part still
    // counts as the school's.
    if (!school.isEmpty() && QDir::cleanPath(absolute) == QDir::cleanPath(school))
        settings.remove(kLastFolderKey);
    else
        settings.setValue(kLastFolderKey, absolute);
}

QString startFolderProblemTitle()
{
    return QStringLiteral("保存のフォルダー");
}

} // namespace lumora
