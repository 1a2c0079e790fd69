#include "widgets/recent_folder.h"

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

} // namespace

QString lastUsedFolder()
{
    const QString folder = QSettings(kSettingsName, kSettingsName).value(kLastFolderKey).toString();
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return folder;
    return defaultFolder();
}

void rememberLastUsedFolder(const QString &folder)
{
    if (folder.isEmpty())
        return;
    QSettings settings(kSettingsName, kSettingsName);
    settings.setValue(kLastFolderKey, QDir(folder).absolutePath());
}

} // namespace lumora
