#include "files/file_access.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace lumora {
namespace {

// Someone else on the machine: the owner of the links we did not make.
constexpr uid_t kOtherUser = 65534;

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

QByteArray linkTargetOf(const QString &path)
{
    char buffer[4096];
    const ssize_t size = ::readlink(native(path).constData(), buffer, sizeof buffer);
    return size < 0 ? QByteArray() : QByteArray(buffer, size);
}

bool isLink(const QString &path)
{
    struct stat info
    {};
    return ::lstat(native(path).constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

// Every name in `folder`, hidden ones too: a refused or failed write leaves no scratch file.
QStringList namesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                  | QDir::NoDotAndDotDot);
}

// Links in shared folders, as the kernel's protected-symlinks rule treats them: in a folder
// that is sticky and anyone may write to (/tmp), a link is followed only when the writer or the
// folder's owner made it; elsewhere every link is followed. A followed link stays a link and
// the file it names gets the new content; a refused one leaves both exactly as they were.
class LinkedWriteTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root to give links to another user";
        ASSERT_TRUE(m_root.isValid());
        m_elsewhere = m_root.filePath("elsewhere");
        ASSERT_TRUE(QDir().mkdir(m_elsewhere));
        m_precious = m_elsewhere + "/precious";
        QFile file(m_precious);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kBefore);
    }

    QString folder(const char *name, mode_t mode, uid_t owner = 0)
    {
        const QString path = m_root.filePath(name);
        EXPECT_TRUE(QDir().mkdir(path));
        EXPECT_EQ(::chmod(native(path).constData(), mode), 0);
        EXPECT_EQ(::chown(native(path).constData(), owner, owner), 0);
        return path;
    }

    static QString link(const QString &target, const QString &path, uid_t owner)
    {
        EXPECT_EQ(::symlink(native(target).constData(), native(path).constData()), 0);
        EXPECT_EQ(::lchown(native(path).constData(), owner, owner), 0);
        return path;
    }

    static inline const QByteArray kBefore = "the other user's file";
    static inline const QByteArray kAfter = "%PDF-1.4 the worksheet";
    QTemporaryDir m_root;
    QString m_elsewhere;
    QString m_precious;
};

struct LinkRow
{
    const char *what;
    mode_t folderMode;
    uid_t folderOwner;
    uid_t linkOwner;
    bool followed;
};

const LinkRow kLinkRows[] = {
    {"another user's link in a shared sticky folder", 01777, 0, kOtherUser, false},
    {"my own link in a shared sticky folder", 01777, 0, 0, true},
    {"the folder owner's link in a shared sticky folder", 01777, kOtherUser, kOtherUser, true},
    {"another user's link in a folder anyone may write to, not sticky", 0777, 0, kOtherUser, true},
    {"another user's link in a sticky folder only its group may write to",
     01775,
     0,
     kOtherUser,
     true},
};

TEST_F(LinkedWriteTest, ALinkIsFollowedOnlyWhereNobodyCouldHavePlantedIt)
{
    for (const LinkRow &row : kLinkRows) {
        SCOPED_TRACE(row.what);
        QFile(m_precious).remove();
        QFile file(m_precious);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kBefore);
        file.close();
        const QString shared = folder(row.what, row.folderMode, row.folderOwner);
        const QString sheet = link(m_precious, shared + "/sheet.pdf", row.linkOwner);

        FileFailure failure;
        EXPECT_EQ(replaceFileAtomically(native(sheet), kAfter, &failure), row.followed);

        EXPECT_TRUE(isLink(sheet));
        EXPECT_EQ(linkTargetOf(sheet), native(m_precious));
        EXPECT_EQ(contentsOf(m_precious), row.followed ? kAfter : kBefore);
        EXPECT_EQ(namesIn(shared), QStringList{"sheet.pdf"});
        EXPECT_EQ(namesIn(m_elsewhere), QStringList{"precious"});
        if (!row.followed) {
            EXPECT_EQ(failure.reason, FileFailure::Reason::UnsafeLink);
            EXPECT_NE(fileFailureMessage(failure, true).find("リンク"), std::string::npos);
        }
    }
}

// The rule holds for every link on the way, not only the first: a link of mine that leads to
// a planted one, a planted link to a folder, a relative link.
TEST_F(LinkedWriteTest, EveryLinkOnTheWayIsChecked)
{
    const QString shared = folder("shared", 01777);
    const QString mine = folder("mine", 0755);

    // mine/sheet.pdf -> shared/planted -> precious
    link(m_precious, shared + "/planted", kOtherUser);
    const QString chain = link(shared + "/planted", mine + "/sheet.pdf", 0);
    FileFailure failure;
    EXPECT_FALSE(replaceFileAtomically(native(chain), kAfter, &failure));
    EXPECT_EQ(failure.reason, FileFailure::Reason::UnsafeLink);
    EXPECT_EQ(contentsOf(m_precious), kBefore);

    // shared/reports -> elsewhere, written as shared/reports/precious
    link(m_elsewhere, shared + "/reports", kOtherUser);
    failure = {};
    EXPECT_FALSE(replaceFileAtomically(native(shared + "/reports/precious"), kAfter, &failure));
    EXPECT_EQ(failure.reason, FileFailure::Reason::UnsafeLink);
    EXPECT_EQ(contentsOf(m_precious), kBefore);

    // My own links, one relative, one through a folder link: followed to the end.
    link("../elsewhere/precious", mine + "/relative", 0);
    const QString viaFolder = link(mine, shared + "/my-folder", 0);
    ASSERT_TRUE(replaceFileAtomically(native(viaFolder + "/relative"), kAfter, &failure));
    EXPECT_EQ(contentsOf(m_precious), kAfter);
    EXPECT_TRUE(isLink(mine + "/relative"));
    EXPECT_EQ(namesIn(m_elsewhere), QStringList{"precious"});
}

// Only a regular file is replaced: a FIFO (or a link to one) is refused without blocking and
// stays a FIFO; a loop of links is refused too.
TEST(AtomicWriteTest, OnlyARegularFileIsReplaced)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString fifo = root.filePath("fifo");
    ASSERT_EQ(::mkfifo(native(fifo).constData(), 0600), 0);
    const QString toFifo = root.filePath("to-fifo");
    ASSERT_EQ(::symlink("fifo", native(toFifo).constData()), 0);
    const QString loop = root.filePath("loop");
    ASSERT_EQ(::symlink("loop", native(loop).constData()), 0);

    for (const QString &path : {fifo, toFifo}) {
        FileFailure failure;
        EXPECT_FALSE(replaceFileAtomically(native(path), "x", &failure)) << path.toStdString();
        EXPECT_EQ(failure.reason, FileFailure::Reason::NotRegular);
    }
    struct stat info
    {};
    ASSERT_EQ(::lstat(native(fifo).constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));

    FileFailure failure;
    EXPECT_FALSE(replaceFileAtomically(native(loop), "x", &failure));
    EXPECT_EQ(failure.errorNumber, ELOOP);
    EXPECT_EQ(namesIn(root.path()), (QStringList{"fifo", "loop", "to-fifo"}));
}

// What the writer's flush saw: the new file whole on the disk, and the name still the old file.
struct FlushSeen
{
    int calls = 0;
    QByteArray flushed;
    QByteArray atTheName;
};

FlushSeen g_flushSeen;
QString g_savedName;

int watchedSync(int fd)
{
    ++g_flushSeen.calls;
    g_flushSeen.flushed = contentsOf(QStringLiteral("/proc/self/fd/%1").arg(fd));
    g_flushSeen.atTheName = contentsOf(g_savedName);
    return ::fsync(fd);
}

mode_t modeOf(const QString &path)
{
    struct stat info
    {};
    return ::stat(native(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// What is at the name stays what it was: a file keeps its permissions, the pupil's own link
// stays a link and the file it names is rewritten. Either way the new file is flushed whole
// before it takes the name, so a power cut leaves the old file or the new one, never an empty
// one. (A FIFO and a planted link are refused: see the tests above.)
struct NameRow
{
    const char *what;
    mode_t mode;
    bool throughALink;
};

const NameRow kNameRows[] = {
    {"a file only its group may read", 0640, false},
    {"a file everyone may read", 0644, false},
    {"my own link to a file only its group may read", 0640, true},
};

TEST(AtomicWriteTest, WhatIsAtTheNameStaysWhatItWas)
{
    const QByteArray before = "the program saved last week";
    const QByteArray after = "the program saved today";
    for (const NameRow &row : kNameRows) {
        SCOPED_TRACE(row.what);
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        const QString file = root.filePath("light.dat");
        {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(before);
        }
        ASSERT_EQ(::chmod(native(file).constData(), row.mode), 0);
        QString name = file;
        if (row.throughALink) {
            name = root.filePath("link.dat");
            ASSERT_EQ(::symlink("light.dat", native(name).constData()), 0);
        }

        g_flushSeen = {};
        g_savedName = name;
        fileSyncBeforeRename = watchedSync;
        const bool saved = replaceFileAtomically(native(name), after);
        fileSyncBeforeRename = ::fsync;
        ASSERT_TRUE(saved);

        EXPECT_EQ(g_flushSeen.calls, 1);
        EXPECT_EQ(g_flushSeen.flushed, after);
        EXPECT_EQ(g_flushSeen.atTheName, before);
        EXPECT_EQ(contentsOf(name), after);
        EXPECT_EQ(modeOf(file), row.mode);
        EXPECT_EQ(isLink(name), row.throughALink);
        if (row.throughALink) {
            EXPECT_EQ(linkTargetOf(name), QByteArray("light.dat"));
            EXPECT_EQ(namesIn(root.path()), (QStringList{"light.dat", "link.dat"}));
        } else {
            EXPECT_EQ(namesIn(root.path()), QStringList{"light.dat"});
        }
    }
}

} // namespace
} // namespace lumora
