// The settings a school sets once for every pupil: where they are found, which file wins, the
// folder's placeholders, what makes a folder unusable, and the example the package installs.

#include "files/classroom_defaults.h"
#include "private_config.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace lumora;
using lumora::test::PrivateConfig;
namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A settings file of the system in `folder`/Lumora/Lumora.conf.
void writeSystemSettings(const QString &folder, const QByteArray &text)
{
    QDir(folder).mkpath(QStringLiteral("Lumora"));
    writeFile(folder + QStringLiteral("/Lumora/Lumora.conf"), text);
}

} // namespace

// The first folder of XDG_CONFIG_DIRS that has the key decides; a later one fills in only what
// the earlier ones leave out; relative folders (which XDG says to ignore) are passed over.
TEST(ClassroomDefaults, FirstSystemFolderWithTheKeyWins)
{
    PrivateConfig config;
    ASSERT_TRUE(config.isValid());
    QTemporaryDir second;
    ASSERT_TRUE(second.isValid());
    writeSystemSettings(config.systemFolder(), "[report]\nyear=5\n");
    writeSystemSettings(second.path(), "[report]\nyear=6\nclass=2\n");
    qputenv("XDG_CONFIG_DIRS",
            QFile::encodeName(QStringLiteral("relative/xdg:") + config.systemFolder() + u':'
                              + second.path()));

    EXPECT_EQ(systemSettingsFiles(),
              QStringList({config.systemFolder() + QStringLiteral("/Lumora/Lumora.conf"),
                           second.path() + QStringLiteral("/Lumora/Lumora.conf")}));
    EXPECT_EQ(systemSetting(QStringLiteral("report/year")), QStringLiteral("5"));
    EXPECT_EQ(systemSetting(QStringLiteral("report/class")), QStringLiteral("2"));
    EXPECT_EQ(systemSetting(QStringLiteral("printing/printer")), std::nullopt);
}

TEST(ClassroomDefaults, NoSystemFileSetsNothing)
{
    PrivateConfig config;
    ASSERT_TRUE(config.isValid());
    EXPECT_TRUE(systemSettingsFiles().isEmpty());
    EXPECT_EQ(systemSetting(QStringLiteral("report/year")), std::nullopt);
    EXPECT_EQ(schoolStartFolder(), QString());
}

TEST(ClassroomDefaults, FolderPlaceholders)
{
    const struct
    {
        const char *pattern;
        const char *expanded;
    } cases[] = {
        {"/srv/klasse/%USER%", "/srv/klasse/hanako"},
        {"/srv/klasse/%username%/work", "/srv/klasse/hanako/work"},
        {"%HOME%/Lumora", "/home/hanako/Lumora"},
        {"/srv/%USER%-%USER%", "/srv/hanako-hanako"},
        {"/srv/%CLASS%/%USER%", "/srv/%CLASS%/hanako"}, // unknown: left for the folder check
        {"/srv/5年2組", "/srv/5年2組"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(expandFolderPlaceholders(QString::fromUtf8(c.pattern),
                                           QStringLiteral("hanako"),
                                           QStringLiteral("/home/hanako")),
                  QString::fromUtf8(c.expanded))
            << c.pattern;
    }
}

// The school's folder comes back for the pupil who logged in, placeholders filled in.
TEST(ClassroomDefaults, StartFolderForThisPupil)
{
    PrivateConfig config;
    ASSERT_TRUE(config.isValid());
    writeSystemSettings(config.systemFolder(),
                        "[files]\nstartFolder=/srv/klasse/%USER%/./programme/\n");
    EXPECT_EQ(schoolStartFolder(), QStringLiteral("/srv/klasse/%1/programme").arg(loginName()));
    EXPECT_FALSE(loginName().isEmpty());
}

TEST(ClassroomDefaults, UnusableFolders)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString file = work.filePath(QStringLiteral("a-file"));
    writeFile(file, "x");

    EXPECT_EQ(folderProblem(work.path()), QString());
    EXPECT_TRUE(folderProblem(work.filePath(QStringLiteral("gone")))
                    .contains(QStringLiteral("見つかりません")));
    EXPECT_TRUE(folderProblem(file).contains(QStringLiteral("フォルダーではありません")));
    // A folder no one may write in, root included.
    EXPECT_TRUE(folderProblem(QStringLiteral("/proc/1")).contains(QStringLiteral("保存できません")));
    if (::geteuid() != 0) {
        QFile::setPermissions(work.path(), QFile::ReadOwner | QFile::ExeOwner);
        EXPECT_TRUE(folderProblem(work.path()).contains(QStringLiteral("保存できません")));
        QFile::setPermissions(work.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // The check leaves nothing behind.
    EXPECT_EQ(QDir(work.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("a-file")});
}

// The example the package installs sets nothing as it stands, and every setting it shows is
// read under the name the program looks for once its "#" is taken off.
TEST(ClassroomDefaults, InstalledExample)
{
    PrivateConfig config;
    ASSERT_TRUE(config.isValid());
    QFile example(QStringLiteral(LUMORA_SETTINGS_EXAMPLE));
    ASSERT_TRUE(example.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(example.readAll());

    writeSystemSettings(config.systemFolder(), text.toUtf8());
    for (const char *key :
         {kSettingStartFolder, kSettingReportYear, kSettingReportClass, kSettingPrinter})
        EXPECT_EQ(systemSetting(QString::fromLatin1(key)), std::nullopt) << key;
    EXPECT_EQ(systemSetting(QStringLiteral("classroom/seatsFile")), std::nullopt);

    QString uncommented = text;
    uncommented.replace(QRegularExpression(QStringLiteral("^#(\\w+=)"),
                                           QRegularExpression::MultilineOption),
                        QStringLiteral("\\1"));
    writeSystemSettings(config.systemFolder(), uncommented.toUtf8());
    EXPECT_EQ(systemSetting(QString::fromLatin1(kSettingReportYear)), QStringLiteral("5"));
    EXPECT_EQ(systemSetting(QString::fromLatin1(kSettingReportClass)), QStringLiteral("2"));
    EXPECT_EQ(systemSetting(QString::fromLatin1(kSettingPrinter)), QStringLiteral("room3"));
    EXPECT_EQ(systemSetting(QStringLiteral("classroom/seatsFile")), QStringLiteral("seats.conf"));
    EXPECT_EQ(schoolStartFolder(), QStringLiteral("/srv/klasse/5-2/%1").arg(loginName()));
}
