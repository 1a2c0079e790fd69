#pragma once

#include "model/program_file.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>

namespace lumora::test {

// The 76 bytes Save As writes for `program`.
inline QByteArray imageBytes(const LightProgram &program)
{
    const FileImage image = buildFileImage(program);
    return QByteArray(reinterpret_cast<const char *>(image.data()),
                      static_cast<qsizetype>(image.size()));
}

// The whole file; empty when it cannot be read.
inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace lumora::test
