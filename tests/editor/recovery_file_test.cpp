// The recovery copy of an unsaved program: its file format, how the window's changes reach it,
// when it goes, and the question at start-up, with a real window.

#include "editor/main_window.h"
#include "editor/recovery_file.h"
#include "model/program_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>

#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "file_size_limit.h"
#include "scripted_dialogs.h"
#include "test_files.h"

using namespace lumora;

namespace {

// Generous: this only bounds a wait for something that must happen within the check interval.
constexpr int kCopyPatienceMs = 15000;

using test::imageBytes;
using test::readAll;
using test::writeFile;

// Answers the recovery question as the test says, besides the file commands' questions.
class RecoveryDialogs : public test::ScriptedDialogs
{
public:
    Answer restoreAnswer = Answer::No;
    QStringList restoreQuestions;
    QStringList messages;
    QStringList messageTitles;

    Answer askToRestore(QWidget *, const QString &question) override
    {
        restoreQuestions << question;
        return restoreAnswer;
    }
    void showMessage(QWidget *, const DialogMessage &message) override
    {
        messages << message.text;
        messageTitles << message.title;
    }
};

LightProgram someProgram()
{
    LightProgram program;
    (void) program.setColour(0, LedColour::Green);
    (void) program.setColour(1, LedColour::Purple);
    (void) program.setTime(1, 9);
    (void) program.placeRepeatStart(0);
    (void) program.placeRepeatEnd(1);
    (void) program.setRepeatEnd(1, RepeatMark::end(4));
    (void) program.setLightTile(0, LightTile::B);
    program.setSoundShown(true);
    (void) program.setSoundOn(true);
    return program;
}

RecoveryCopy someCopy(const QString &fileName)
{
    return {buildFileImage(someProgram()),
            fileName,
            QDateTime(QDate(2026, 12, 13), QTime(5, 5), Qt::UTC)};
}

std::optional<RecoveryCopy> copyOnDisk(const QString &path)
{
    if (!QFileInfo::exists(path))
        return std::nullopt;
    return decodeRecoveryCopy(readAll(path));
}

// A window with scripted dialogs and a keeper writing to a copy in a folder of the test's own.
struct Fixture
{
    QTemporaryDir dir;
    frmMain window;
    RecoveryDialogs *dialogs = nullptr;
    std::unique_ptr<RecoveryKeeper> keeper;

    Fixture()
    {
        auto owned = std::make_unique<RecoveryDialogs>();
        dialogs = owned.get();
        window.setDialogs(std::move(owned));
        keeper = std::make_unique<RecoveryKeeper>(window, copyPath());
    }
    QString copyPath() const { return dir.filePath(recoveryFileName(thisEditor())); }
    QString filePath(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
};

// Drops a colour on a step as the pupil does.
void dropColour(frmMain &window, int step, LedColour colour)
{
    window.dropOnStep(step, TileRef{TileRef::Family::Palette, static_cast<int>(colour)});
}

// An editor of this computer that has ended: this process's number with another start.
RecoveryOwner endedEditor(quint64 shift = 1)
{
    RecoveryOwner owner = thisEditor();
    owner.started += shift;
    return owner;
}

RecoveryOwner editorOnAnotherComputer()
{
    RecoveryOwner owner = thisEditor();
    owner.host += QStringLiteral("-next-door");
    return owner;
}

// A real process of this computer that runs until killed, and the name its copy would have.
struct RunningProcess
{
    QProcess process;
    RunningProcess()
    {
        process.start(QStringLiteral("sleep"), {QStringLiteral("600")});
        process.waitForStarted();
    }
    ~RunningProcess()
    {
        process.kill();
        process.waitForFinished();
    }
    RecoveryOwner owner() const
    {
        RecoveryOwner owner = thisEditor();
        owner.pid = process.processId();
        QFile stat(QStringLiteral("/proc/%1/stat").arg(owner.pid));
        if (stat.open(QIODevice::ReadOnly)) {
            const QByteArray line = stat.readAll();
            owner.started = line.mid(line.lastIndexOf(')') + 2).split(' ').value(19).toULongLong();
        }
        return owner;
    }
};

// CRC-32 as zlib computes it, written out here rather than taken from the code under test, so
// that a copy can be damaged in one field and sealed again: each field's own check is then
// what refuses it, not the checksum.
quint32 zlibCrc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= static_cast<quint8>(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1u) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return crc ^ 0xFFFFFFFFu;
}

QByteArray bigEndian32(quint32 value)
{
    QByteArray bytes;
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(static_cast<char>((value >> shift) & 0xFF));
    return bytes;
}

// The copy's bytes before its checksum, followed by the right checksum for them.
QByteArray sealed(const QByteArray &body)
{
    return body + bigEndian32(zlibCrc32(body));
}

QByteArray copyBytes(const LightProgram &program, const QDateTime &lastChanged)
{
    return encodeRecoveryCopy({buildFileImage(program), QString(), lastChanged});
}

LightProgram programWith(LedColour colour)
{
    LightProgram program;
    (void) program.setColour(0, colour);
    return program;
}

void setMode(const QString &path, mode_t mode)
{
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

mode_t modeOf(const QString &path)
{
    struct stat info
    {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

} // namespace

Q_DECLARE_METATYPE(lumora::UserDialogs::Answer)
Q_DECLARE_METATYPE(lumora::RecoveryOwner)

class RecoveryFileTest : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void damagedCopies_data();
    void damagedCopies();
    void readingFromDisk();
    void changesAreWrittenWithinTheCheckInterval();
    void savingRemovesTheCopy();
    void closePrompt_data();
    void closePrompt();
    void cleanExit_data();
    void cleanExit();
    void startUp_data();
    void startUp();
    void questionText();
    void questionText_data();
    void fileNames_data();
    void fileNames();
    void whoStillRuns();
    void twoEditorsKeepTheirOwnCopies();
    void leftCopiesAtStartUp_data();
    void leftCopiesAtStartUp();
    void folderConditions_data();
    void folderConditions();
    void scratchFilesOfACutWrite();
};

void RecoveryFileTest::roundTrip_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::newRow("a new program") << QString();
    QTest::newRow("opened from a file") << QStringLiteral("/home/pupil/light.dat");
    QTest::newRow("a Japanese name") << QStringLiteral("/home/生徒/ひかり プログラム.dat");
    QTest::newRow("the longest name kept") << QStringLiteral("/") + QString(4095, u'a');
}

void RecoveryFileTest::roundTrip()
{
    QFETCH(QString, fileName);
    const RecoveryCopy copy = someCopy(fileName);
    const QByteArray bytes = encodeRecoveryCopy(copy);
    QVERIFY(bytes.startsWith("LUMRCOPY"));
    QVERIFY(bytes.size() <= recovery::kFileLimitBytes);
    // The checksum any zlib tool computes, so that a copy can be checked outside the editor.
    QCOMPARE(zlibCrc32("123456789"), 0xCBF43926u);
    QCOMPARE(bytes.right(4), bigEndian32(zlibCrc32(bytes.chopped(4))));
    const auto decoded = decodeRecoveryCopy(bytes);
    QVERIFY(decoded.has_value());
    QCOMPARE(decoded->image, copy.image);
    QCOMPARE(decoded->fileName, copy.fileName);
    QCOMPARE(decoded->lastChanged, copy.lastChanged);
}

void RecoveryFileTest::damagedCopies_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray good = encodeRecoveryCopy(someCopy(QStringLiteral("/tmp/a.dat")));
    const QByteArray body = good.chopped(4);
    const auto changedAt = [&good](qsizetype offset) {
        QByteArray bytes = good;
        bytes[offset] = static_cast<char>(bytes[offset] ^ 0x01);
        return bytes;
    };
    // Damaged in one field and sealed with the right checksum: only that field's check sees it.
    const auto sealedChangedAt = [&body](qsizetype offset) {
        QByteArray bytes = body;
        bytes[offset] = static_cast<char>(bytes[offset] ^ 0x01);
        return sealed(bytes);
    };
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("wrong magic") << sealedChangedAt(0);
    QTest::newRow("other version") << sealedChangedAt(9);
    QTest::newRow("a bit changed in the time") << changedAt(12);
    QTest::newRow("a bit changed in the name") << changedAt(21);
    QTest::newRow("a bit changed in the image") << changedAt(good.size() - 10);
    QTest::newRow("bad checksum") << changedAt(good.size() - 1);
    QTest::newRow("cut off") << good.chopped(1);
    QTest::newRow("a byte too few") << sealed(body.chopped(1));
    QTest::newRow("only the header") << good.left(20);
    QTest::newRow("a byte too many") << sealed(body + '\0');
    QTest::newRow("name length one more than the name") << sealedChangedAt(19);
    QTest::newRow("too long for any copy") << good + QByteArray(recovery::kFileLimitBytes, 'x');
    QTest::newRow("a program file, not a copy") << imageBytes(someProgram());
    // A name length past the limit, with a name that long.
    QByteArray longName = encodeRecoveryCopy(someCopy(QString()));
    longName.chop(4 + qsizetype(kFileImageSize));
    longName[18] = static_cast<char>(0x10);
    longName[19] = static_cast<char>(0x01);
    longName += QByteArray(recovery::kNameLimitBytes + 1, 'n');
    longName += imageBytes(someProgram());
    QTest::newRow("name longer than the limit") << sealed(longName);
}

void RecoveryFileTest::damagedCopies()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(!decodeRecoveryCopy(bytes).has_value());
}

void RecoveryFileTest::readingFromDisk()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("copy.lrc"));
    QCOMPARE(findRecoveryCopy(path).kind, RecoveryFinding::Kind::None);
    QCOMPARE(findRecoveryCopy(QString()).kind, RecoveryFinding::Kind::None);

    writeFile(path, encodeRecoveryCopy(someCopy(QStringLiteral("/tmp/a.dat"))));
    const RecoveryFinding found = findRecoveryCopy(path);
    QCOMPARE(found.kind, RecoveryFinding::Kind::Copy);
    QVERIFY(found.copy == someCopy(QStringLiteral("/tmp/a.dat")));

    // Far longer than any copy: refused by its size, without reading it all.
    writeFile(path, QByteArray(1 << 20, 'x'));
    QCOMPARE(findRecoveryCopy(path).kind, RecoveryFinding::Kind::Damaged);
    QVERIFY(QFile::remove(path));
    // No copy, and nothing the pupil made: not reported as a damaged copy at every start.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("copy.lrc")));
    QCOMPARE(findRecoveryCopy(path).kind, RecoveryFinding::Kind::None);
    QVERIFY(QDir(dir.path()).rmdir(QStringLiteral("copy.lrc")));
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone")), path));
    QCOMPARE(findRecoveryCopy(path).kind, RecoveryFinding::Kind::None);
}

// Each change reaches the copy within the check interval: the image, the file the program came
// from and when it was changed.
void RecoveryFileTest::changesAreWrittenWithinTheCheckInterval()
{
    Fixture f;
    QVERIFY(f.dir.isValid());
    writeFile(f.filePath("light.dat"), imageBytes(someProgram()));
    QVERIFY(f.window.openFile(f.filePath("light.dat")));
    f.keeper->start();

    // Nothing unsaved, nothing written.
    f.keeper->check();
    QTest::qWait(50);
    QVERIFY(!QFileInfo::exists(f.copyPath()));

    const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-1);
    dropColour(f.window, 3, LedColour::Red);
    QVERIFY(f.window.program().changed);
    QTRY_VERIFY_WITH_TIMEOUT(copyOnDisk(f.copyPath()).has_value(), kCopyPatienceMs);
    auto copy = copyOnDisk(f.copyPath());
    QCOMPARE(copy->image, buildFileImage(f.window.program()));
    QCOMPARE(copy->fileName, f.filePath("light.dat"));
    QVERIFY(copy->lastChanged >= before);
    QVERIFY(copy->lastChanged <= QDateTime::currentDateTimeUtc());
    QVERIFY(QFileInfo(f.copyPath()).size() <= recovery::kFileLimitBytes);

    dropColour(f.window, 4, LedColour::Blue);
    const FileImage second = buildFileImage(f.window.program());
    QTRY_VERIFY_WITH_TIMEOUT(copyOnDisk(f.copyPath()) && copyOnDisk(f.copyPath())->image == second,
                             kCopyPatienceMs);
    // For the record, not a limit: how long the disk work takes that runs beside the window.
    qInfo("longest write of the copy: %lld µs",
          static_cast<long long>(f.keeper->longestWrite().count()));
}

void RecoveryFileTest::savingRemovesTheCopy()
{
    Fixture f;
    QVERIFY(f.dir.isValid());
    f.keeper->start();
    dropColour(f.window, 0, LedColour::White);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(f.copyPath()), kCopyPatienceMs);

    QVERIFY(f.window.saveTo(f.filePath("saved.dat")));
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(f.copyPath()), kCopyPatienceMs);
    QCOMPARE(readAll(f.filePath("saved.dat")), imageBytes(f.window.program()));

    // The next change starts a new copy, now with the name it was saved under.
    dropColour(f.window, 1, LedColour::Yellow);
    QTRY_VERIFY_WITH_TIMEOUT(copyOnDisk(f.copyPath()).has_value(), kCopyPatienceMs);
    QCOMPARE(copyOnDisk(f.copyPath())->fileName, f.filePath("saved.dat"));
}

void RecoveryFileTest::closePrompt_data()
{
    QTest::addColumn<UserDialogs::Answer>("answer");
    QTest::addColumn<bool>("saveDialogCancelled");
    QTest::addColumn<bool>("copyKept");

    QTest::newRow("Yes, saved") << UserDialogs::Answer::Yes << false << false;
    QTest::newRow("Yes, save dialog cancelled") << UserDialogs::Answer::Yes << true << true;
    QTest::newRow("No") << UserDialogs::Answer::No << false << false;
    QTest::newRow("Cancel") << UserDialogs::Answer::Cancel << false << true;
}

// The copy goes once the pupil decided at the close prompt, and only then.
void RecoveryFileTest::closePrompt()
{
    QFETCH(UserDialogs::Answer, answer);
    QFETCH(bool, saveDialogCancelled);
    QFETCH(bool, copyKept);

    Fixture f;
    QVERIFY(f.dir.isValid());
    f.window.show();
    f.keeper->start();
    dropColour(f.window, 2, LedColour::LightBlue);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(f.copyPath()), kCopyPatienceMs);
    const QByteArray written = readAll(f.copyPath());

    f.dialogs->answer = answer;
    f.dialogs->savePath = saveDialogCancelled ? QString() : f.filePath("closing.dat");
    const bool closed = f.window.close();
    QCOMPARE(closed, !copyKept);
    if (copyKept) {
        // Several checks later it is still there, unchanged.
        QTest::qWait(int(recovery::kCheckInterval.count()) * 2 + 200);
        QCOMPARE(readAll(f.copyPath()), written);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(f.copyPath()), kCopyPatienceMs);
    }
}

void RecoveryFileTest::cleanExit_data()
{
    QTest::addColumn<bool>("saved");
    QTest::newRow("saved before the end") << true;
    // Ended without the close prompt (the session went away): the copy is all there is.
    QTest::newRow("still unsaved at the end") << false;
}

void RecoveryFileTest::cleanExit()
{
    QFETCH(bool, saved);
    Fixture f;
    QVERIFY(f.dir.isValid());
    f.keeper->start();
    dropColour(f.window, 5, LedColour::Off);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(f.copyPath()), kCopyPatienceMs);
    // The last change (or the save) before the end has not been looked at yet.
    dropColour(f.window, 6, LedColour::Green);
    if (saved)
        QVERIFY(f.window.saveTo(f.filePath("end.dat")));
    const FileImage last = buildFileImage(f.window.program());

    // At once, not at the next check.
    f.keeper.reset();
    if (saved) {
        QVERIFY(!QFileInfo::exists(f.copyPath()));
    } else {
        const auto copy = copyOnDisk(f.copyPath());
        QVERIFY(copy.has_value());
        QCOMPARE(copy->image, last);
    }
}

void RecoveryFileTest::startUp_data()
{
    QTest::addColumn<QByteArray>("onDisk"); // the copy; empty for none
    QTest::addColumn<UserDialogs::Answer>("restoreAnswer");
    QTest::addColumn<bool>("withFile");                  // a file named on the command line
    QTest::addColumn<UserDialogs::Answer>("saveAnswer"); // when asked about the restored one
    QTest::addColumn<int>("questions");                  // restore questions asked
    QTest::addColumn<QString>("shows");                  // "copy", "file" or "empty"
    QTest::addColumn<bool>("changed");
    QTest::addColumn<bool>("copyKept");
    QTest::addColumn<bool>("damagedMessage");

    const QByteArray copy = encodeRecoveryCopy(someCopy(QStringLiteral("/school/old.dat")));
    QByteArray damaged = copy;
    damaged[30] = static_cast<char>(damaged[30] ^ 0x40);
    using A = UserDialogs::Answer;

    QTest::newRow("no copy") << QByteArray() << A::Yes << false << A::Cancel << 0 << "empty"
                             << false << false << false;
    QTest::newRow("no copy, a file")
        << QByteArray() << A::Yes << true << A::Cancel << 0 << "file" << false << false << false;
    QTest::newRow("restored") << copy << A::Yes << false << A::Cancel << 1 << "copy" << true << true
                              << false;
    QTest::newRow("not restored") << copy << A::No << false << A::Cancel << 1 << "empty" << false
                                  << false << false;
    QTest::newRow("not restored, a file")
        << copy << A::No << true << A::Cancel << 1 << "file" << false << false << false;
    // Restored, then the file: the save question about the restored program comes first.
    QTest::newRow("restored, a file, Cancel keeps it")
        << copy << A::Yes << true << A::Cancel << 1 << "copy" << true << true << false;
    QTest::newRow("restored, a file, No opens the file")
        << copy << A::Yes << true << A::No << 1 << "file" << false << false << false;
    QTest::newRow("damaged") << damaged << A::Yes << false << A::Cancel << 0 << "empty" << false
                             << false << true;
    QTest::newRow("damaged, a file")
        << damaged << A::Yes << true << A::Cancel << 0 << "file" << false << false << true;
}

void RecoveryFileTest::startUp()
{
    QFETCH(QByteArray, onDisk);
    QFETCH(UserDialogs::Answer, restoreAnswer);
    QFETCH(bool, withFile);
    QFETCH(UserDialogs::Answer, saveAnswer);
    QFETCH(int, questions);
    QFETCH(QString, shows);
    QFETCH(bool, changed);
    QFETCH(bool, copyKept);
    QFETCH(bool, damagedMessage);

    Fixture f;
    QVERIFY(f.dir.isValid());
    // Left by the editor before copies had their keeper's name: offered once all the same.
    const QString left = f.dir.filePath(sharedRecoveryFileName());
    if (!onDisk.isEmpty())
        writeFile(left, onDisk);
    LightProgram inFile;
    (void) inFile.setColour(7, LedColour::Yellow);
    writeFile(f.filePath("named.dat"), imageBytes(inFile));
    f.dialogs->restoreAnswer = restoreAnswer;
    f.dialogs->answer = saveAnswer;
    f.window.show();

    const bool restored = startUpWithRecovery(f.window,
                                              *f.keeper,
                                              withFile ? f.filePath("named.dat") : QString());

    QCOMPARE(f.dialogs->restoreQuestions.size(), questions);
    if (questions > 0) {
        QCOMPARE(f.dialogs->restoreQuestions[0],
                 restoreQuestionText(someCopy(QString()).lastChanged));
    }
    QCOMPARE(restored, restoreAnswer == UserDialogs::Answer::Yes && questions > 0);
    QCOMPARE(f.window.program().changed, changed);
    if (shows == u"copy") {
        // Exactly what the copy held: the same file image.
        QCOMPARE(buildFileImage(f.window.program()), buildFileImage(someProgram()));
        QCOMPARE(f.window.currentFile(), QStringLiteral("/school/old.dat"));
    } else if (shows == u"file") {
        QVERIFY(f.window.program().sameProgram(inFile));
        QCOMPARE(f.window.currentFile(), f.filePath("named.dat"));
    } else {
        QVERIFY(f.window.program().sameProgram(LightProgram()));
    }
    if (damagedMessage) {
        QCOMPARE(f.dialogs->messages, QStringList{damagedCopyText()});
        QCOMPARE(f.dialogs->messageTitles,
                 QStringList{QStringLiteral("保存していなかったプログラム")});
        QVERIFY(damagedCopyText().contains(QStringLiteral("こわれていたので読みこめませんでした")));
    } else {
        QCOMPARE(f.dialogs->messages, QStringList());
    }
    QCOMPARE(f.dialogs->errors, QStringList());

    if (copyKept) {
        // The restored copy is taken over as it is, as this editor's own: its time of change
        // stays the old one, while the keeper goes on looking at the window.
        QTest::qWait(int(recovery::kCheckInterval.count()) * 2 + 200);
        QCOMPARE(readAll(f.copyPath()), onDisk);
        QVERIFY(!QFileInfo::exists(left));
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(f.copyPath()), kCopyPatienceMs);
        QVERIFY(!QFileInfo::exists(left));
    }
}

void RecoveryFileTest::questionText_data()
{
    QTest::addColumn<QDateTime>("lastChanged");
    QTest::addColumn<QString>("about");
    QTest::newRow("a time")
        << QDateTime(QDate(2026, 12, 13), QTime(14, 5)).toUTC()
        << QStringLiteral("前に保存していなかったプログラムがあります（2026年12月13日 14:05 "
                          "に変えたものです）。");
    // No clock gives these: the program is offered without them.
    const QString noTime = QStringLiteral("前に保存していなかったプログラムがあります。");
    QTest::newRow("the year 292278994")
        << QDateTime::fromMSecsSinceEpoch(std::numeric_limits<qint64>::max() / 1000, Qt::UTC)
        << noTime;
    QTest::newRow("before 1970") << QDateTime::fromMSecsSinceEpoch(-86400000LL * 400, Qt::UTC)
                                 << noTime;
    QTest::newRow("no time at all") << QDateTime() << noTime;
}

void RecoveryFileTest::questionText()
{
    QFETCH(QDateTime, lastChanged);
    QFETCH(QString, about);
    // What はい and いいえ do is said in so many words: いいえ deletes the pupil's work.
    QCOMPARE(restoreQuestionText(lastChanged),
             about
                 + QStringLiteral("続きから始めますか？\n\n"
                                  "「はい」…そのプログラムの続きから始めます。\n"
                                  "「いいえ」…そのプログラムを消して、新しく始めます。"));
}

void RecoveryFileTest::fileNames_data()
{
    QTest::addColumn<RecoveryOwner>("owner");
    QTest::newRow("this editor") << thisEditor();
    QTest::newRow("a school computer's name")
        << RecoveryOwner{QStringLiteral("pc-12.school.example"),
                         QStringLiteral("f5b1edd4"),
                         4242,
                         987654321};
    // '_' separates the parts and '%' escapes: both in a name are escaped themselves.
    QTest::newRow("separators in the name")
        << RecoveryOwner{QStringLiteral("my_pc%20_"), QStringLiteral("0"), 1, 0};
    QTest::newRow("a Japanese name")
        << RecoveryOwner{QStringLiteral("理科室のパソコン"), QStringLiteral("abc"), 99999, 7};
    QTest::newRow("no name") << RecoveryOwner{QString(), QStringLiteral("0"), 7, 7};
}

// Each editor's copy is named for its keeper, and the name gives the keeper back.
void RecoveryFileTest::fileNames()
{
    QFETCH(RecoveryOwner, owner);
    const QString name = recoveryFileName(owner);
    QVERIFY(name.startsWith(QStringLiteral("unsaved-program_")));
    QVERIFY(name.endsWith(QStringLiteral(".lrc")));
    // One plain file name on every system.
    QVERIFY2(QRegularExpression(QStringLiteral("^[A-Za-z0-9._%-]+$")).match(name).hasMatch(),
             qPrintable(name));
    const auto back = recoveryFileOwner(name);
    QVERIFY(back.has_value());
    QVERIFY(*back == owner);
    QVERIFY(recoveryFileName(owner) != recoveryFileName(endedEditor()));

    // Names that are no keeper's copy.
    for (const char *other : {"unsaved-program.lrc",
                              "unsaved-program_.lrc",
                              "unsaved-program_a.lrc",
                              "unsaved-program_a_1-2.lrc",
                              "unsaved-program_a_x-y-z.lrc",
                              "unsaved-program_a_b-0-1.lrc",
                              "unsaved-program_a%2_b-1-1.lrc",
                              "unsaved-program_a b_b-1-1.lrc",
                              "unsaved-program_a_b-1-1.lrc~",
                              ".lumora-Ab12Cd"}) {
        QVERIFY2(!recoveryFileOwner(QString::fromLatin1(other)), other);
    }
}

// Whether a copy's editor still runs, told from real processes.
void RecoveryFileTest::whoStillRuns()
{
    QVERIFY(thisEditor().started > 0);
    QVERIFY(isRunningHere(thisEditor()));
    auto process = std::make_unique<RunningProcess>();
    const RecoveryOwner other = process->owner();
    QVERIFY(other.started > 0);
    QVERIFY(isRunningHere(other));
    // Its number, now given to another program that started later.
    RecoveryOwner reused = other;
    reused.started -= 1;
    QVERIFY(!isRunningHere(reused));
    RecoveryOwner beforeARestart = other;
    beforeARestart.boot = QStringLiteral("00000000");
    QVERIFY(!isRunningHere(beforeARestart));
    process.reset();
    QVERIFY(!isRunningHere(other));
    QVERIFY(!isRunningHere(endedEditor()));
    // Nothing here can tell whether it runs there.
    QVERIFY(!isRunningHere(editorOnAnotherComputer()));
}

// Two editors on one data folder (one account on two computers with a network home): each
// writes, keeps and removes only its own copy.
void RecoveryFileTest::twoEditorsKeepTheirOwnCopies()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeFile(dir.filePath(QStringLiteral("saved.dat")), imageBytes(someProgram()));
    frmMain first;
    frmMain second;
    first.setDialogs(std::make_unique<RecoveryDialogs>());
    second.setDialogs(std::make_unique<RecoveryDialogs>());
    const QString firstCopy = dir.filePath(recoveryFileName(thisEditor()));
    const QString secondCopy = dir.filePath(recoveryFileName(editorOnAnotherComputer()));
    RecoveryKeeper firstKeeper(first, firstCopy);
    RecoveryKeeper secondKeeper(second, secondCopy);
    QVERIFY(first.openFile(dir.filePath(QStringLiteral("saved.dat"))));
    firstKeeper.start();
    secondKeeper.start();

    dropColour(first, 3, LedColour::Red);
    dropColour(second, 4, LedColour::Blue);
    const FileImage firstImage = buildFileImage(first.program());
    const FileImage secondImage = buildFileImage(second.program());
    QTRY_VERIFY_WITH_TIMEOUT(copyOnDisk(firstCopy) && copyOnDisk(secondCopy), kCopyPatienceMs);
    QCOMPARE(copyOnDisk(firstCopy)->image, firstImage);
    QCOMPARE(copyOnDisk(secondCopy)->image, secondImage);
    const QByteArray secondWritten = readAll(secondCopy);

    // Undone back to what was saved: only the first editor's copy goes.
    first.undo();
    QVERIFY(!first.program().changed);
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(firstCopy), kCopyPatienceMs);
    QTest::qWait(int(recovery::kCheckInterval.count()) * 2 + 200);
    QCOMPARE(readAll(secondCopy), secondWritten);

    // Changed again, then both end as a crash ends them: the copies stay as they were.
    dropColour(first, 5, LedColour::Yellow);
    const FileImage firstAgain = buildFileImage(first.program());
    QTRY_VERIFY_WITH_TIMEOUT(copyOnDisk(firstCopy) && copyOnDisk(firstCopy)->image == firstAgain,
                             kCopyPatienceMs);
    QCOMPARE(readAll(secondCopy), secondWritten);

    // A third editor of this computer offers the second editor's copy (it may run on its own
    // computer, but nothing here can tell) and not the running first editor's.
    frmMain third;
    auto owned = std::make_unique<RecoveryDialogs>();
    RecoveryDialogs &asked = *owned;
    third.setDialogs(std::move(owned));
    asked.restoreAnswer = UserDialogs::Answer::Yes;
    RecoveryKeeper thirdKeeper(third, dir.filePath(recoveryFileName(endedEditor(7))));
    QVERIFY(startUpWithRecovery(third, thirdKeeper, QString()));
    QCOMPARE(asked.restoreQuestions.size(), 1);
    QCOMPARE(buildFileImage(third.program()), secondImage);
    QVERIFY(copyOnDisk(firstCopy) && copyOnDisk(firstCopy)->image == firstAgain);
}

void RecoveryFileTest::leftCopiesAtStartUp_data()
{
    QTest::addColumn<QList<UserDialogs::Answer>>("answers");
    QTest::addColumn<QStringList>("asked");     // the copies asked about, in order
    QTest::addColumn<QString>("restored");      // the copy on screen; empty for none
    QTest::addColumn<QStringList>("leftAfter"); // copies still on disk besides this editor's

    using A = UserDialogs::Answer;
    // Newest first; the one with a time no clock gives comes last.
    const QStringList order = {"ended", "nextDoor", "previousVersion", "noTime"};
    QTest::newRow("No to each") << QList<A>{A::No, A::No, A::No, A::No} << order << QString()
                                << QStringList{"running"};
    QTest::newRow("the newest taken back")
        << QList<A>{A::Yes} << QStringList{"ended"} << "ended"
        << QStringList{"running", "nextDoor", "previousVersion", "noTime"};
    QTest::newRow("an older one taken back")
        << QList<A>{A::No, A::No, A::Yes} << order.mid(0, 3) << "previousVersion"
        << QStringList{"running", "noTime"};
    QTest::newRow("the one without a time")
        << QList<A>{A::No, A::No, A::No, A::Yes} << order << "noTime" << QStringList{"running"};
}

// The copies of editors that are no longer running, one question each, newest first; a copy
// from another computer is asked about too, and a running editor's copy is left alone.
void RecoveryFileTest::leftCopiesAtStartUp()
{
    QFETCH(QList<UserDialogs::Answer>, answers);
    QFETCH(QStringList, asked);
    QFETCH(QString, restored);
    QFETCH(QStringList, leftAfter);

    RunningProcess running;
    Fixture f;
    QVERIFY(f.dir.isValid());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    struct Planted
    {
        QString key;
        QString name;
        LedColour colour;
        QDateTime lastChanged;
    };
    const QList<Planted> planted = {
        {"running", recoveryFileName(running.owner()), LedColour::White, now},
        {"ended", recoveryFileName(endedEditor()), LedColour::Red, now.addSecs(-60)},
        {"nextDoor", recoveryFileName(editorOnAnotherComputer()), LedColour::Blue, now.addSecs(-120)},
        {"previousVersion", sharedRecoveryFileName(), LedColour::Green, now.addDays(-3)},
        {"noTime",
         recoveryFileName(endedEditor(2)),
         LedColour::Yellow,
         QDateTime::fromMSecsSinceEpoch(std::numeric_limits<qint64>::max() / 1000, Qt::UTC)},
    };
    QHash<QString, QString> keyOfQuestion;
    for (const Planted &p : planted) {
        writeFile(f.dir.filePath(p.name), copyBytes(programWith(p.colour), p.lastChanged));
        keyOfQuestion.insert(restoreQuestionText(p.lastChanged), p.key);
    }
    // Neither a copy nor anybody's: left as they are.
    QVERIFY(QDir(f.dir.path()).mkdir(recoveryFileName(endedEditor(3))));
    writeFile(f.filePath("notes.txt"), "x");

    // The scripted dialogs answer every question the same; answered one by one here.
    class Answers : public RecoveryDialogs
    {
    public:
        QList<Answer> script;
        Answer askToRestore(QWidget *owner, const QString &question) override
        {
            RecoveryDialogs::askToRestore(owner, question);
            return script.isEmpty() ? Answer::No : script.takeFirst();
        }
    };
    auto owned = std::make_unique<Answers>();
    Answers &dialogs = *owned;
    dialogs.script = answers;
    f.window.setDialogs(std::move(owned));

    const bool wasRestored = startUpWithRecovery(f.window, *f.keeper, QString());
    QStringList askedKeys;
    for (const QString &question : dialogs.restoreQuestions)
        askedKeys << keyOfQuestion.value(question, question);
    QCOMPARE(askedKeys, asked);
    QCOMPARE(wasRestored, !restored.isEmpty());
    QCOMPARE(dialogs.messages, QStringList());

    QStringList left;
    for (const Planted &p : planted) {
        if (p.key == restored) {
            QCOMPARE(buildFileImage(f.window.program()), buildFileImage(programWith(p.colour)));
            // Now this editor's own copy, as it was.
            QCOMPARE(readAll(f.copyPath()), copyBytes(programWith(p.colour), p.lastChanged));
        }
        if (QFileInfo::exists(f.dir.filePath(p.name)))
            left << p.key;
    }
    QCOMPARE(left, leftAfter);
    if (restored.isEmpty())
        QVERIFY(!QFileInfo::exists(f.copyPath()));
    QVERIFY(QFileInfo(f.dir.filePath(recoveryFileName(endedEditor(3)))).isDir());
    QCOMPARE(readAll(f.filePath("notes.txt")), QByteArray("x"));
}

enum class FolderCondition {
    AsMade,
    OpenToAll,
    OpenToWriting,
    ClosedToUsToo,
    ReadOnly,
    Full,
    DanglingLinkAtTheCopy,
    EmptyFolderAtTheCopy,
    FolderWithFilesAtTheCopy,
    FolderIsALink,
    FolderIsAFile,
};
Q_DECLARE_METATYPE(FolderCondition)

void RecoveryFileTest::folderConditions_data()
{
    QTest::addColumn<FolderCondition>("condition");
    QTest::addColumn<bool>("copyKept"); // a change reaches a copy on disk
    QTest::addColumn<bool>("told");     // the pupil is told, once, that no copy can be kept

    using C = FolderCondition;
    QTest::newRow("as made (0700)") << C::AsMade << true << false;
    // Ours: closed again, and copies are kept in it.
    QTest::newRow("opened to all (chmod -R a+rX, 0755)") << C::OpenToAll << true << false;
    QTest::newRow("open to writing by all (0777)") << C::OpenToWriting << true << false;
    QTest::newRow("closed to us too (0500)") << C::ClosedToUsToo << true << false;
    QTest::newRow("read-only (immutable)") << C::ReadOnly << false << true;
    QTest::newRow("full") << C::Full << false << true;
    // Nobody else uses this editor's name: what is in its way is cleared.
    QTest::newRow("a dangling link by the copy's name")
        << C::DanglingLinkAtTheCopy << true << false;
    QTest::newRow("an empty folder by the copy's name") << C::EmptyFolderAtTheCopy << true << false;
    QTest::newRow("a folder with files by the copy's name")
        << C::FolderWithFilesAtTheCopy << false << true;
    QTest::newRow("the folder is a link") << C::FolderIsALink << false << true;
    QTest::newRow("the folder is a file") << C::FolderIsAFile << false << true;
}

// Whatever state the folder for the copies is in, crash protection either works or the pupil
// hears, once, that it does not.
void RecoveryFileTest::folderConditions()
{
    QFETCH(FolderCondition, condition);
    QFETCH(bool, copyKept);
    QFETCH(bool, told);

    QTemporaryDir data;
    QVERIFY(data.isValid());
    const QString folder = data.filePath(QStringLiteral("recovery"));
    const QString copyName = recoveryFileName(thisEditor());
    const QString elsewhere = data.filePath(QStringLiteral("elsewhere"));
    using C = FolderCondition;
    if (condition != C::FolderIsALink && condition != C::FolderIsAFile)
        QVERIFY(QDir().mkdir(folder));
    bool immutable = false;
    std::function<void()> unfreeze = [] {};
    const auto cleanUp = qScopeGuard([&unfreeze] { unfreeze(); });
    std::unique_ptr<test::FileSizeLimit> full;
    switch (condition) {
    case C::AsMade:
        setMode(folder, 0700);
        break;
    case C::OpenToAll:
        setMode(folder, 0755);
        break;
    case C::OpenToWriting:
        setMode(folder, 0777);
        break;
    case C::ClosedToUsToo:
        setMode(folder, 0500);
        break;
    case C::ReadOnly:
        setMode(folder, 0700);
        // Read-only for root too, as a read-only disk is.
        immutable = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), folder})
                    == 0;
        if (!immutable)
            QSKIP("chattr +i is not allowed here");
        // Writable again however the row ends, so that the folder can be cleared.
        unfreeze = [folder] {
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), folder});
        };
        break;
    case C::Full:
        full = std::make_unique<test::FileSizeLimit>(0);
        break;
    case C::DanglingLinkAtTheCopy:
        QVERIFY(QFile::link(elsewhere, folder + u'/' + copyName));
        break;
    case C::EmptyFolderAtTheCopy:
        QVERIFY(QDir(folder).mkdir(copyName));
        break;
    case C::FolderWithFilesAtTheCopy:
        QVERIFY(QDir(folder).mkpath(copyName + QStringLiteral("/inside")));
        break;
    case C::FolderIsALink:
        QVERIFY(QDir().mkdir(elsewhere));
        QVERIFY(QFile::link(elsewhere, folder));
        break;
    case C::FolderIsAFile:
        writeFile(folder, "not a folder");
        break;
    }

    QString problem;
    const QString own = ownRecoveryFolder(folder, &problem);
    const QString path = own.isEmpty() ? QString() : own + u'/' + copyName;
    if (!own.isEmpty())
        QCOMPARE(modeOf(folder), mode_t(0700));
    else
        QVERIFY(!problem.isEmpty());

    frmMain window;
    auto owned = std::make_unique<RecoveryDialogs>();
    RecoveryDialogs &dialogs = *owned;
    window.setDialogs(std::move(owned));
    auto keeper = std::make_unique<RecoveryKeeper>(window, path, problem);
    QVERIFY(!startUpWithRecovery(window, *keeper, QString()));
    dropColour(window, 2, LedColour::Purple);
    const FileImage changed = buildFileImage(window.program());
    if (copyKept) {
        QTRY_VERIFY_WITH_TIMEOUT(copyOnDisk(path) && copyOnDisk(path)->image == changed,
                                 kCopyPatienceMs);
        QVERIFY(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink());
        QVERIFY(!QFileInfo::exists(elsewhere));
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!dialogs.messages.isEmpty(), kCopyPatienceMs);
    }
    // Further changes and checks: still once.
    dropColour(window, 3, LedColour::Green);
    QTest::qWait(int(recovery::kCheckInterval.count()) * 2 + 200);
    if (told) {
        QCOMPARE(dialogs.messageTitles,
                 QStringList{QStringLiteral("保存していないプログラムを守れません")});
        QVERIFY(dialogs.messages[0].startsWith(QStringLiteral(
            "パソコンが急に止まると、保存していないプログラムは消えてしまいます。")));
        // For the teacher: where, and why.
        QVERIFY2(dialogs.messages[0].contains(QStringLiteral("\n先生へ: ")),
                 qPrintable(dialogs.messages[0]));
        QVERIFY(keeper->toldUnprotected());
    } else {
        QCOMPARE(dialogs.messages, QStringList());
    }

    // Room again: the next change is kept after all.
    full.reset();
    unfreeze();
    if (condition == C::Full || condition == C::ReadOnly) {
        dropColour(window, 4, LedColour::Red);
        const FileImage later = buildFileImage(window.program());
        QTRY_VERIFY_WITH_TIMEOUT(copyOnDisk(path) && copyOnDisk(path)->image == later,
                                 kCopyPatienceMs);
    }
    keeper.reset();
}

// A kill during a write leaves the writer's scratch file; the next start clears those that are
// old enough not to be another editor's write under way.
void RecoveryFileTest::scratchFilesOfACutWrite()
{
    Fixture f;
    QVERIFY(f.dir.isValid());
    const QString old = f.filePath(".lumora-Ab12Cd");
    const QString fresh = f.filePath(".lumora-Xy34Zw");
    writeFile(old, QByteArray("LUMRCO"));
    writeFile(fresh, QByteArray("LUMRCO"));
    {
        QFile file(old);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                 QFileDevice::FileModificationTime));
    }
    writeFile(f.filePath("notes.lumora-Ab"), "x");
    QVERIFY(!startUpWithRecovery(f.window, *f.keeper, QString()));
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(old), kCopyPatienceMs);
    QVERIFY(QFileInfo::exists(fresh));
    QVERIFY(QFileInfo::exists(f.filePath("notes.lumora-Ab")));
    QCOMPARE(f.dialogs->messages, QStringList());
}

QTEST_MAIN(RecoveryFileTest)
#include "recovery_file_test.moc"
