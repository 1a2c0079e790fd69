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

#include <memory>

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
    QString copyPath() const { return dir.filePath(QStringLiteral("copy.lrc")); }
    QString filePath(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
};

// Drops a colour on a step as the pupil does.
void dropColour(frmMain &window, int step, LedColour colour)
{
    window.dropOnStep(step, TileRef{TileRef::Family::Palette, static_cast<int>(colour)});
}

} // namespace

Q_DECLARE_METATYPE(lumora::UserDialogs::Answer)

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
    const auto changedAt = [&good](qsizetype offset) {
        QByteArray bytes = good;
        bytes[offset] = static_cast<char>(bytes[offset] ^ 0x01);
        return bytes;
    };
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("wrong magic") << changedAt(0);
    QTest::newRow("other version") << changedAt(9);
    QTest::newRow("a bit changed in the time") << changedAt(12);
    QTest::newRow("a bit changed in the name") << changedAt(21);
    QTest::newRow("a bit changed in the image") << changedAt(good.size() - 10);
    QTest::newRow("bad checksum") << changedAt(good.size() - 1);
    QTest::newRow("cut off") << good.chopped(1);
    QTest::newRow("only the header") << good.left(20);
    QTest::newRow("a byte too many") << good + '\0';
    QTest::newRow("too long for any copy") << good + QByteArray(recovery::kFileLimitBytes, 'x');
    QTest::newRow("a program file, not a copy") << imageBytes(someProgram());
    // A name length past the limit.
    QByteArray longName = encodeRecoveryCopy(someCopy(QString()));
    longName.chop(4 + qsizetype(kFileImageSize));
    longName[18] = static_cast<char>(0x10);
    longName[19] = static_cast<char>(0x01);
    longName += QByteArray(recovery::kNameLimitBytes + 1, 'n');
    longName += imageBytes(someProgram()) + QByteArray(4, '\0');
    QTest::newRow("name longer than the limit") << longName;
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
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("copy.lrc")));
    QCOMPARE(findRecoveryCopy(path).kind, RecoveryFinding::Kind::Damaged);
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
    if (!onDisk.isEmpty())
        writeFile(f.copyPath(), onDisk);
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
        // The restored copy is adopted as it is: its time of change stays the old one, while
        // the keeper goes on looking at the window.
        QTest::qWait(int(recovery::kCheckInterval.count()) * 2 + 200);
        QCOMPARE(readAll(f.copyPath()), onDisk);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(f.copyPath()), kCopyPatienceMs);
    }
}

void RecoveryFileTest::questionText()
{
    const QDateTime local(QDate(2026, 12, 13), QTime(14, 5));
    // What はい and いいえ do is said in so many words: いいえ deletes the pupil's work.
    QCOMPARE(restoreQuestionText(local.toUTC()),
             QStringLiteral("前に保存していなかったプログラムがあります（2026年12月13日 14:05 "
                            "に変えたものです）。続きから始めますか？\n\n"
                            "「はい」…そのプログラムの続きから始めます。\n"
                            "「いいえ」…そのプログラムを消して、新しく始めます。"));
}

QTEST_MAIN(RecoveryFileTest)
#include "recovery_file_test.moc"
