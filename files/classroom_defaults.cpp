/*
 * Reads what a school set system-wide. It collects the existing Lumora/Lumora.conf files from the
 * absolute XDG_CONFIG_DIRS folders, or /etc/xdg, and takes a key's value from the first file that
 * has it. schoolStartFolder expands that value's user and home placeholders and cleans the path.
 * folderProblem then explains in Japanese why a folder cannot take files, or returns empty.
 */
#include "files/classroom_defaults.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryFile>

#if defined(Q_OS_UNIX)
#include <pwd.h>
#include <unistd.h>
#endif

namespace lumora {

namespace {

const QString kDefaultConfigDirs = QStringLiteral("/etc/xdg");
const QString kSettingsPath = QStringLiteral("/Lumora/Lumora.conf");

} // namespace

QStringList systemConfigFolders()
{
    QStringList folders;
    // An unset variable splits into one empty string, which is not absolute. For "/opt/x:rel",
    // only "/opt/x" is kept.
    for (const QString &folder : qEnvironmentVariable("XDG_CONFIG_DIRS").split(u':')) {
        if (QDir::isAbsolutePath(folder))
            folders.append(folder);
    }
    if (folders.isEmpty())
        folders.append(kDefaultConfigDirs);
    return folders;
}

QStringList systemSettingsFiles()
{
    QStringList files;
    for (const QString &folder : systemConfigFolders()) {
        // kSettingsPath starts with a slash, so "/etc/xdg/" gives "//Lumora"; cleanPath collapses
        // that, and the duplicate check then catches repeated folders.
        const QString file = QDir::cleanPath(folder + kSettingsPath);
        if (QFileInfo(file).isFile() && !files.contains(file))
            files.append(file);
    }
    return files;
}

std::optional<QString> systemSetting(const QString &key)
{
    for (const QString &file : systemSettingsFiles()) {
        const QSettings settings(file, QSettings::IniFormat);
        // The first file holding the key wins, even when its value is empty.
        if (settings.contains(key))
            return settings.value(key).toString();
    }
    return std::nullopt;
}

QString expandFolderPlaceholders(const QString &pattern,
                                 const QString &loginName,
                                 const QString &homeFolder)
{
    QString expanded = pattern;
    // Matching ignores case, so "%user%" and "%Home%" are replaced too.
    expanded.replace(QStringLiteral("%USERNAME%"), loginName, Qt::CaseInsensitive);
    expanded.replace(QStringLiteral("%USER%"), loginName, Qt::CaseInsensitive);
    expanded.replace(QStringLiteral("%HOME%"), homeFolder, Qt::CaseInsensitive);
    return expanded;
}

QString loginName()
{
#if defined(Q_OS_UNIX)
    // The account's own name, which a session cannot change the way it can change $USER.
    if (const passwd *account = ::getpwuid(::geteuid()); account != nullptr && account->pw_name)
        return QString::fromLocal8Bit(account->pw_name);
#endif
    const QString user = qEnvironmentVariable("USER");
    // If both variables are empty, the name is empty and %USER% expands to nothing.
    return user.isEmpty() ? qEnvironmentVariable("USERNAME") : user;
}

QString schoolStartFolder()
{
    const std::optional<QString> pattern = systemSetting(QString::fromLatin1(kSettingStartFolder));
    if (!pattern || pattern->trimmed().isEmpty())
        return {};
    // For example, "/srv/klasse/%USER%/" with login "pupil1" becomes "/srv/klasse/pupil1".
    return QDir::cleanPath(
        expandFolderPlaceholders(pattern->trimmed(), loginName(), QDir::homePath()));
}

QString folderProblem(const QString &folder)
{
    const QFileInfo info(folder);
    if (!info.exists())
        return QStringLiteral("フォルダー「%1」が見つかりません。").arg(folder);
    if (!info.isDir())
        return QStringLiteral("「%1」はフォルダーではありません。").arg(folder);
    // Tried rather than judged from the permissions: a network share, a read-only mount or a
    // folder only an administrator could write (root passes every permission check) says no
    // only when asked to write.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".lumora-probe-XXXXXX")));
    // The probe is created only when isWritable passes, and QTemporaryFile removes it again when
    // it goes out of scope.
    if (!info.isWritable() || !probe.open())
        return QStringLiteral("フォルダー「%1」には保存できません。").arg(folder);
    return {};
}

} // namespace lumora
