#pragma once

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtGlobal>

namespace lumora::test {

// Settings of the test's own: what the program remembers (folders, the printer) is written
// under a fresh folder that goes with the test, never into the user's own settings. Make one
// before anything reads a setting, and keep it for the whole test.
class PrivateSettings
{
public:
    PrivateSettings()
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.path()));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
    }
    PrivateSettings(const PrivateSettings &) = delete;
    PrivateSettings &operator=(const PrivateSettings &) = delete;

    // Forgets everything remembered so far.
    void clear() { QSettings(QStringLiteral("Lumora"), QStringLiteral("Lumora")).clear(); }

private:
    QTemporaryDir m_dir;
};

} // namespace lumora::test
