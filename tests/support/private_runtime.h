#pragma once

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

namespace lumora::test {

// A runtime folder of the test's own, closed to others as the editor wants it, set as
// XDG_RUNTIME_DIR for as long as it lives.
class PrivateRuntime
{
public:
    PrivateRuntime()
        : m_saved(qgetenv("XDG_RUNTIME_DIR"))
        , m_hadOne(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
    {
        QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path()));
    }
    ~PrivateRuntime()
    {
        if (m_hadOne)
            qputenv("XDG_RUNTIME_DIR", m_saved);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }
    PrivateRuntime(const PrivateRuntime &) = delete;
    PrivateRuntime &operator=(const PrivateRuntime &) = delete;

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString lockPath() const { return m_dir.filePath(QStringLiteral("Oruvo.lock")); }
    QString socketPath() const { return m_dir.filePath(QStringLiteral("Oruvo.socket")); }

private:
    QTemporaryDir m_dir;
    QByteArray m_saved;
    bool m_hadOne;
};

} // namespace lumora::test
