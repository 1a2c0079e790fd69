#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

#include <utility>
#include <vector>

namespace lumora::test {

// A user's settings folder and a system-wide one (the administrator's /etc/xdg) of the test's
// own, set as XDG_CONFIG_HOME and XDG_CONFIG_DIRS for as long as it lives. QSettings keeps the
// user's folder it saw first for good: where QSettings is used, leave the user's folder to
// PrivateSettings (`Scope::SystemOnly`).
class PrivateConfig
{
public:
    enum class Scope { UserAndSystem, SystemOnly };

    explicit PrivateConfig(Scope scope = Scope::UserAndSystem)
    {
        save("XDG_CONFIG_HOME");
        save("XDG_CONFIG_DIRS");
        QDir(m_dir.path()).mkpath(QStringLiteral("user"));
        QDir(m_dir.path()).mkpath(QStringLiteral("system"));
        if (scope == Scope::UserAndSystem)
            qputenv("XDG_CONFIG_HOME", QFile::encodeName(userFolder()));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(systemFolder()));
    }
    ~PrivateConfig()
    {
        for (const auto &[name, value] : m_saved) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }
    PrivateConfig(const PrivateConfig &) = delete;
    PrivateConfig &operator=(const PrivateConfig &) = delete;

    bool isValid() const { return m_dir.isValid(); }
    QString userFolder() const { return m_dir.filePath(QStringLiteral("user")); }
    QString systemFolder() const { return m_dir.filePath(QStringLiteral("system")); }
    // "<user folder>/Lumora/<name>", its folder made.
    QString userFile(const QString &name) const { return fileIn(userFolder(), name); }
    // "<system folder>/Lumora/<name>", its folder made.
    QString systemFile(const QString &name) const { return fileIn(systemFolder(), name); }

private:
    void save(const char *name)
    {
        m_saved.emplace_back(name, qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray());
    }
    static QString fileIn(const QString &folder, const QString &name)
    {
        QDir(folder).mkpath(QStringLiteral("Lumora"));
        return folder + QStringLiteral("/Lumora/") + name;
    }

    QTemporaryDir m_dir;
    std::vector<std::pair<const char *, QByteArray>> m_saved;
};

} // namespace lumora::test
