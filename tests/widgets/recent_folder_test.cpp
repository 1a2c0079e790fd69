// Where the file dialogs start: the pupil's last folder, else the folder the school set for
// everyone, else Documents; and a school folder that cannot be used, said once.

#include "widgets/recent_folder.h"

#include "files/classroom_defaults.h"
#include "private_config.h"
#include "private_settings.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace lumora;

namespace {

void schoolSets(const test::PrivateConfig &config, const QByteArray &settings)
{
    QFile file(config.systemFile(QStringLiteral("Lumora.conf")));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(settings);
}

QString usualFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath();
}

} // namespace

class RecentFolderTest : public QObject
{
    Q_OBJECT

    test::PrivateSettings m_settings;

private slots:
    void init() { m_settings.clear(); }

    // A pupil without settings of their own (a wiped profile) starts in the class folder, named
    // with their login name; the school's folder is never copied into the pupil's settings, a
    // folder the pupil chose is, and when it has gone the class folder is back.
    void schoolFolderUntilThePupilChoosesAnother()
    {
        test::PrivateConfig config(test::PrivateConfig::Scope::SystemOnly);
        QTemporaryDir share;
        QVERIFY(share.isValid());
        const QString classFolder = share.filePath(QStringLiteral("5-2/") + loginName());
        QVERIFY(QDir().mkpath(classFolder));
        schoolSets(config,
                   "[files]\nstartFolder=" + share.filePath(QStringLiteral("5-2/%USER%")).toUtf8()
                       + "\n");

        QString problem;
        QCOMPARE(lastUsedFolder(&problem), classFolder);
        QCOMPARE(problem, QString());

        rememberLastUsedFolder(classFolder);
        QSettings pupil(QStringLiteral("Lumora"), QStringLiteral("Lumora"));
        pupil.setFallbacksEnabled(false);
        QVERIFY(!pupil.contains(QStringLiteral("files/lastFolder")));

        QTemporaryDir own;
        QVERIFY(own.isValid());
        rememberLastUsedFolder(own.path());
        QCOMPARE(lastUsedFolder(), own.path());

        const QString gone = own.path();
        QVERIFY(own.remove());
        QVERIFY(!QDir(gone).exists());
        QCOMPARE(lastUsedFolder(), classFolder);
    }

    // A school folder that is not there, is no folder or cannot be written: the dialogs start
    // in the usual folder, and the pupil is told, once in the program's life.
    void unusableSchoolFolderIsToldOnce()
    {
        test::PrivateConfig config(test::PrivateConfig::Scope::SystemOnly);
        QTemporaryDir share;
        QVERIFY(share.isValid());
        QFile aFile(share.filePath(QStringLiteral("a-file")));
        QVERIFY(aFile.open(QIODevice::WriteOnly));
        aFile.close();

        const QStringList unusable{share.filePath(QStringLiteral("gone/%USER%")),
                                   aFile.fileName(),
                                   QStringLiteral("/proc/1")};
        for (qsizetype i = 0; i < unusable.size(); ++i) {
            schoolSets(config, "[files]\nstartFolder=" + unusable.at(i).toUtf8() + "\n");
            QString problem;
            QCOMPARE(lastUsedFolder(&problem), usualFolder());
            if (i == 0) {
                QVERIFY2(problem.startsWith(
                             QStringLiteral("先生が決めた保存のフォルダーが使えません。")),
                         qPrintable(problem));
                QVERIFY2(problem.contains(QDir::toNativeSeparators(usualFolder())),
                         qPrintable(problem));
                QVERIFY2(problem.contains(share.filePath(QStringLiteral("gone/")) + loginName()),
                         qPrintable(problem));
            } else {
                QCOMPARE(problem, QString());
            }
        }
    }
};

QTEST_MAIN(RecentFolderTest)

#include "recent_folder_test.moc"
