/*
 * Drives the main window's file commands (open, save, save again, close) through menu actions,
 * shortcut keys and direct calls. A ScriptedDialogs object stands in for the user dialogs: each
 * test sets the path a dialog returns and the answer to the unsaved-changes question, then reads
 * back the errors and questions it collected. init gives every test a fresh frmMain, while the
 * temporary folder m_dir lives as long as the test object and is shared by all tests. Saved files
 * are compared byte for byte with imageBytes of the program. Failure cases check that the program,
 * its changed flag, the view and the file on disk all stay as they were.
 */
#include "editor/main_window.h"
#include "editor/user_dialogs.h"
#include "files/file_access.h"
#include "model/program_file.h"
#include "widgets/marker_panel.h"
#include "widgets/picture_slider.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include "file_size_limit.h"
#include "scripted_dialogs.h"
#include "test_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace lumora;

namespace {

using test::ScriptedDialogs;

using test::imageBytes;
using test::readAll;
using test::writeFile;

// A program that uses every kind of field, sensor panels B and C shown and on.
LightProgram richProgram()
{
    // Every test that calls richProgram compares against it with sameProgram or imageBytes, so
    // changing a field here changes what they all expect. Setter results are discarded because
    // only the program that gets built matters.
    LightProgram program;
    (void) program.setColour(0, LedColour::Red);
    (void) program.placeRepeatStart(0);
    (void) program.setColour(1, LedColour::Blue);
    (void) program.setTime(1, 21);
    (void) program.placeRepeatEnd(1);
    (void) program.setRepeatEnd(1, RepeatMark::end(7));
    (void) program.setColour(5, LedColour::Off);
    (void) program.setLightTile(0, LightTile::B);
    (void) program.setLightTile(1, LightTile::C);
    (void) program.setLightSensitivity(-2);
    program.setSoundShown(true);
    (void) program.setSoundOn(true);
    (void) program.setSoundSensitivity(4);
    program.setInfraredShown(true);
    (void) program.setInfraredOn(true);
    return program;
}

// Files named as the system names them (bytes), which QFile cannot always spell.
void writeNative(const QByteArray &path, const QByteArray &bytes)
{
    // O_TRUNC means a longer file already at the path leaves no tail behind. The byte path goes
    // straight to open(2), so names that are not UTF-8 are written exactly as given.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    QVERIFY(fd >= 0);
    // A short write fails the compare. Because QVERIFY and QCOMPARE return from this helper only,
    // the calling test carries on.
    QCOMPARE(::write(fd, bytes.constData(), static_cast<std::size_t>(bytes.size())),
             static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

QByteArray readNative(const QByteArray &path)
{
    // Reads at most 4096 bytes in a single read call, and anything past that is not returned. A
    // missing file gives an empty array, and so does a failed read (size -1), instead of a
    // negative argument to left().
    QByteArray bytes(4096, '\0');
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    const ssize_t size = ::read(fd, bytes.data(), static_cast<std::size_t>(bytes.size()));
    ::close(fd);
    return bytes.left(size < 0 ? 0 : size);
}

// The names in a folder, as the system spells them.
QList<QByteArray> nativeNamesIn(const QByteArray &folder)
{
    QList<QByteArray> names;
    // If opendir fails, for example on a missing folder, the list is empty. Leaving out . and ..
    // means a folder holding one file lists just that name, as the Shift_JIS test compares.
    if (DIR *listing = ::opendir(folder.constData())) {
        while (const dirent *entry = ::readdir(listing)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                names.append(name);
        }
        ::closedir(listing);
    }
    return names;
}

// Removes what QTemporaryDir cannot, whose names QDir cannot spell.
void removeNativeTree(const QByteArray &folder)
{
    for (const QByteArray &name : nativeNamesIn(folder)) {
        const QByteArray path = folder + '/' + name;
        // unlink fails on a folder, and that failure is the cue to recurse into it. For a folder
        // holding one file: the file is unlinked, and then rmdir removes the now empty folder.
        if (::unlink(path.constData()) != 0)
            removeNativeTree(path);
    }
    ::rmdir(folder.constData());
}

} // namespace

class FileCommandsTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // m_dir belongs to the test object rather than to one test, so every test uses its own
        // file names inside it.
        QVERIFY(m_dir.isValid());
        m_window = std::make_unique<frmMain>();
        auto dialogs = std::make_unique<ScriptedDialogs>();
        // Keeps a raw pointer to the dialogs the window now owns. It is valid only as long as
        // m_window, which is why init always replaces both together.
        m_dialogs = dialogs.get();
        m_window->setDialogs(std::move(dialogs));
    }

    void cleanup() { m_window.reset(); }

    void openShowsTheWholeProgram()
    {
        const LightProgram rich = richProgram();
        const QString path = m_dir.filePath(QStringLiteral("rich.dat"));
        writeFile(path, imageBytes(rich));
        // changed is set before the open so the test also proves that a successful open clears it.
        m_window->program().changed = true;
        m_dialogs->openPath = path;

        m_window->action(QStringLiteral("mnuFileOpen"))->trigger();

        QVERIFY(m_dialogs->errors.isEmpty());
        QVERIFY(m_window->program().sameProgram(rich));
        QVERIFY(!m_window->program().changed);
        QVERIFY(m_window->action(QStringLiteral("mnuEqb"))->isChecked());
        QVERIFY(m_window->action(QStringLiteral("mnuEqC"))->isChecked());
        QVERIFY(!m_window->picB()->isHidden());
        QVERIFY(!m_window->picC()->isHidden());
        QVERIFY(m_window->PicBbg()->isHidden());
        QVERIFY(m_window->PicCbg()->isHidden());
        QCOMPARE(m_window->PicSend()->y(), 471);
        QVERIFY(m_window->soundIndicatorOn());
        QVERIFY(m_window->infraredIndicatorOn());
        QVERIFY(m_window->pnlCycle(1)->showsPicture());
        QCOMPARE(m_window->soundSlider()->value(), 4);
        QCOMPARE(m_window->lightSlider()->value(), -2);
    }

    void saveWritesExactlyTheImage()
    {
        const QString path = m_dir.filePath(QStringLiteral("saved.dat"));
        // A longer file already there is replaced, not overwritten at its beginning.
        writeFile(path, QByteArray(120, 'x'));
        m_window->program() = richProgram();
        m_window->program().changed = true;
        m_dialogs->savePath = path;

        m_window->action(QStringLiteral("mnuFileSave"))->trigger();

        QVERIFY(m_dialogs->errors.isEmpty());
        QCOMPARE(readAll(path), imageBytes(richProgram()));
        QVERIFY(!m_window->program().changed);
    }

    void saveThenOpenGivesTheSameProgram()
    {
        const QString path = m_dir.filePath(QStringLiteral("round.dat"));
        m_window->program() = richProgram();
        m_window->program().changed = true;
        // initialiseProgram wipes the model before the open, so sameProgram can only pass if the
        // data came back from the file.
        QVERIFY(m_window->saveTo(path));
        m_window->initialiseProgram();
        m_window->program().changed = true;
        QVERIFY(m_window->openFile(path));
        QVERIFY(m_window->program().sameProgram(richProgram()));
        QVERIFY(!m_window->program().changed);
    }

    void cancelledDialogsChangeNothing()
    {
        m_window->program() = richProgram();
        m_window->program().changed = true;
        // This test sets no openPath or savePath, so both dialogs come back cancelled and both
        // calls must return false.
        QVERIFY(!m_window->openFile());
        QVERIFY(!m_window->saveFileAs());
        QVERIFY(m_window->program().sameProgram(richProgram()));
        QVERIFY(m_window->program().changed);
        QVERIFY(m_dialogs->errors.isEmpty());
    }

    void failedOpenLeavesTheProgramAsItWas_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes"); // written unless the name is "missing"
        QTest::addColumn<QString>("reason");

        // A default program's image with one byte changed. The row expects the refusal to name
        // 音センサーの感度.
        QByteArray refusedSound = imageBytes(LightProgram{});
        refusedSound[74] = static_cast<char>(140);
        QTest::newRow("missing") << "missing" << QByteArray() << "";
        // The size read is stated in the error: the empty file gives "0 バイト" and the first 50
        // bytes of the rich image give "50 バイト".
        QTest::newRow("empty") << "empty.dat" << QByteArray() << "0 バイト";
        QTest::newRow("fifty bytes")
            << "fifty.dat" << imageBytes(richProgram()).left(50) << "50 バイト";
        QTest::newRow("refused value") << "sound.dat" << refusedSound << "音センサーの感度";
        QTest::newRow("a folder") << "folder" << QByteArray() << "";
        // Never read at all: these would block the window or fill the memory.
        QTest::newRow("a FIFO") << "fifo" << QByteArray() << "ふつうのファイルではない";
        QTest::newRow("a link to an endless device")
            << "zero" << QByteArray() << "ふつうのファイルではない";
        // qint64(2) << 30 is 2,147,483,648 bytes. resize makes a file that long without writing
        // any data.
        QTest::newRow("a 2 GiB sparse file") << "sparse" << QByteArray() << "長すぎます";
        QTest::newRow("just over the limit")
            << "long.dat" << imageBytes(richProgram()) + QByteArray(4096 - 76 + 1, 'x')
            << "長すぎます";
        // Empty by its size, yet it reads on past the limit: refused once the limit is read.
        QTest::newRow("a file longer than its size says") << "maps" << QByteArray() << "長すぎます";
    }

    void failedOpenLeavesTheProgramAsItWas()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        const QString path = m_dir.filePath(name);
        // Each special name gets its kind of entry built. "missing" creates nothing, and every
        // other row writes its bytes as a plain file.
        if (name == QLatin1String("folder")) {
            QVERIFY(QDir(m_dir.path()).mkdir(name));
        } else if (name == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (name == QLatin1String("zero")) {
            // /dev/zero is reached through a symlink, so the open has to follow the link and then
            // refuse the character device it finds.
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        } else if (name == QLatin1String("maps")) {
            QVERIFY(QFile::link(QStringLiteral("/proc/self/maps"), path));
        } else if (name == QLatin1String("sparse")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(qint64(2) << 30));
        } else if (name != QLatin1String("missing")) {
            writeFile(path, bytes);
        }

        // Both flag values are run, because a failed open must keep the changed flag as it was,
        // neither clearing nor setting it.
        for (const bool changed : {false, true}) {
            m_window->program() = richProgram();
            m_window->program().changed = changed;
            // refreshFromModel makes the widgets show richProgram. The checks on picB and
            // pnlCycle(0) then prove that a failed open left the view alone, not just the model.
            m_window->refreshFromModel();
            m_dialogs->errors.clear();

            QVERIFY(!m_window->openFile(path));

            // Exactly one error per attempt, under the open-failure title. An empty reason, as in
            // the missing and folder rows, matches any text, because QString::contains of an empty
            // string is true.
            QCOMPARE(m_dialogs->errors.size(), 1);
            QCOMPARE(m_dialogs->errorTitles[0], QStringLiteral("ファイルを開けません"));
            QVERIFY2(m_dialogs->errors[0].contains(reason), qPrintable(m_dialogs->errors[0]));
            QVERIFY(m_window->program().sameProgram(richProgram()));
            QCOMPARE(m_window->program().changed, changed);
            QVERIFY(!m_window->picB()->isHidden());
            QVERIFY(m_window->pnlCycle(0)->showsPicture());
        }
    }

    void failedSaveKeepsTheOldFileAndTheChangedFlag()
    {
        m_window->program() = richProgram();
        m_window->program().changed = true;

        // A folder that is not there fails for every user, root too.
        QVERIFY(!m_window->saveTo(m_dir.filePath(QStringLiteral("gone/saved.dat"))));
        QCOMPARE(m_dialogs->errors.size(), 1);
        QCOMPARE(m_dialogs->errorTitles[0], QStringLiteral("保存できません"));
        QVERIFY(m_window->program().changed);

        // A write that fails half way (the disk "full" at 20 bytes) must not touch the file
        // that was there.
        QTemporaryDir own;
        // own is a folder used only here, so the entry list at the end can show that the failed
        // write left no scratch file beside precious.dat.
        const QString path = own.filePath(QStringLiteral("precious.dat"));
        const QByteArray before = imageBytes(LightProgram{}) + QByteArray("tail");
        writeFile(path, before);
        {
            // The limit lives only inside these braces, so later writes in the test are not
            // limited.
            test::FileSizeLimit limit(20);
            QVERIFY(!m_window->saveTo(path));
        }
        // errors accumulates across the test: the missing-folder failure sits at index 0 and this
        // one at index 1.
        QCOMPARE(m_dialogs->errors.size(), 2);
        QCOMPARE(m_dialogs->errorTitles[1], QStringLiteral("保存できません"));
        QCOMPARE(readAll(path), before);
        QVERIFY(m_window->program().changed);
        QCOMPARE(QDir(own.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"precious.dat"});
    }

    void closingAsksOnlyForAChangedProgram_data()
    {
        QTest::addColumn<bool>("changed");
        QTest::addColumn<int>("answer");
        // "bad" becomes a path inside a folder that does not exist. Any other non-empty value is
        // the route-specific file the test checks.
        QTest::addColumn<QString>("savePath"); // "" cancels the dialog; "bad" cannot be written
        QTest::addColumn<bool>("closes");
        // questions counts the unsaved-changes prompts. The window closes on No or after a
        // successful save, and stays open on Cancel, a cancelled save dialog or a save that fails.
        QTest::addColumn<int>("questions");
        QTest::addColumn<bool>("written");
        QTest::addColumn<bool>("stillChanged");

        const int yes = int(UserDialogs::Answer::Yes);
        const int no = int(UserDialogs::Answer::No);
        const int cancel = int(UserDialogs::Answer::Cancel);
        QTest::newRow("unchanged") << false << cancel << "" << true << 0 << false << false;
        QTest::newRow("cancel") << true << cancel << "" << false << 1 << false << true;
        QTest::newRow("no") << true << no << "" << true << 1 << false << false;
        QTest::newRow("yes, dialog cancelled") << true << yes << "" << false << 1 << false << true;
        QTest::newRow("yes, saved") << true << yes << "exit.dat" << true << 1 << true << false;
        QTest::newRow("yes, save fails") << true << yes << "bad" << false << 1 << false << true;
    }

    void closingAsksOnlyForAChangedProgram()
    {
        QFETCH(bool, changed);
        QFETCH(int, answer);
        QFETCH(QString, savePath);
        QFETCH(bool, closes);
        QFETCH(int, questions);
        QFETCH(bool, written);
        QFETCH(bool, stillChanged);

        // The close box and the menu item must behave alike. init is called again so each route
        // starts with a fresh window and fresh dialogs, and the window from the previous route is
        // destroyed.
        for (const char *how : {"close box", "exit menu"}) {
            init();
            m_window->program() = richProgram();
            m_window->program().changed = changed;
            m_dialogs->answer = static_cast<UserDialogs::Answer>(answer);
            // The name joins the route and savePath, for example "exit menu-exit.dat". Any
            // leftover file is removed first so that exists() reflects only this run.
            const QString path = m_dir.filePath(QStringLiteral("%1-%2").arg(how, savePath));
            QFile::remove(path);
            if (savePath == QLatin1String("bad"))
                m_dialogs->savePath = m_dir.filePath(QStringLiteral("missing-folder/x.dat"));
            else if (!savePath.isEmpty())
                m_dialogs->savePath = path;
            m_window->show();

            if (QLatin1String(how) == QLatin1String("close box"))
                m_window->close();
            else
                m_window->action(QStringLiteral("mnuFileClose"))->trigger();

            QCOMPARE(m_window->isVisible(), !closes);
            QCOMPARE(m_dialogs->questions, questions);
            QCOMPARE(QFile::exists(path), written);
            if (written)
                QCOMPARE(readAll(path), imageBytes(richProgram()));
            QCOMPARE(m_window->program().changed, stillChanged);
            // An error dialog is expected only for the bad path, whose save must fail.
            QCOMPARE(m_dialogs->errors.size(), savePath == QLatin1String("bad") ? 1 : 0);
        }
    }

    void exitThenCloseAsksOnce()
    {
        m_window->program().changed = true;
        m_dialogs->answer = UserDialogs::Answer::No;
        m_window->show();
        // Answering No lets the menu close the window. The close that follows must not ask a
        // second time.
        m_window->action(QStringLiteral("mnuFileClose"))->trigger();
        m_window->close();
        QCOMPARE(m_dialogs->questions, 1);
    }

    // 上書き保存 (Ctrl+S) writes the open file at once, asking nothing; a program that has no
    // file yet goes through Save As (Ctrl+Shift+S), and after that 上書き保存 writes there.
    void saveAgainWritesTheOpenFile_data()
    {
        QTest::addColumn<bool>("opened"); // a file was opened first
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("written"); // "open", "chosen" or "" (the dialog cancelled)

        const int ctrl = int(Qt::ControlModifier);
        const int ctrlShift = int(Qt::ControlModifier | Qt::ShiftModifier);
        QTest::newRow("open file, Ctrl+S") << true << int(Qt::Key_S) << ctrl << "open";
        QTest::newRow("open file, Ctrl+Shift+S") << true << int(Qt::Key_S) << ctrlShift << "chosen";
        QTest::newRow("new program, Ctrl+S") << false << int(Qt::Key_S) << ctrl << "chosen";
        QTest::newRow("new program, Ctrl+S, dialog cancelled")
            << false << int(Qt::Key_S) << ctrl << "";
    }

    void saveAgainWritesTheOpenFile()
    {
        QFETCH(bool, opened);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, written);

        QTemporaryDir folder;
        const QString openPath = folder.filePath(QStringLiteral("ひかり.dat"));
        const QString chosenPath = folder.filePath(QStringLiteral("chosen.dat"));
        // The file to be opened holds a default program's image. old is what it must still hold
        // whenever the key does not write it.
        const QByteArray old = imageBytes(LightProgram{});
        writeFile(openPath, old);
        if (opened)
            QVERIFY(m_window->openFile(openPath));
        m_window->show();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        // Dropping a red tile marks the program changed, and image is what any save must then
        // write.
        m_window->dropOnStep(0, TileRef{TileRef::Family::Palette, int(LedColour::Red)});
        const QByteArray image = imageBytes(m_window->program());
        if (!written.isEmpty())
            m_dialogs->savePath = chosenPath;

        // The key goes to the active window and has to reach the save actions through their
        // shortcuts.
        QTest::keyClick(m_window.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));

        QVERIFY(m_dialogs->errors.isEmpty());
        QCOMPARE(readAll(openPath), written == QLatin1String("open") ? image : old);
        QCOMPARE(QFile::exists(chosenPath), written == QLatin1String("chosen"));
        // The program stays marked changed only in the row whose dialog was cancelled.
        QCOMPARE(m_window->program().changed, written.isEmpty());
        if (written == QLatin1String("chosen")) {
            QCOMPARE(readAll(chosenPath), image);
            // The file just chosen is the open one now: saving again asks nothing more.
            m_dialogs->savePath.clear();
            // A second change makes the next image differ from the one already in chosenPath, so
            // the overwrite is visible.
            m_window->dropOnStep(1, TileRef{TileRef::Family::Palette, int(LedColour::Blue)});
            m_window->action(QStringLiteral("mnuFileOverwrite"))->trigger();
            QCOMPARE(readAll(chosenPath), imageBytes(m_window->program()));
            QVERIFY(!m_window->program().changed);
        }
        // Only the saved file is left in the folder: no scratch file of the atomic write.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(),
                 written == QLatin1String("chosen") ? 2 : 1);
    }

    // Saving again is as safe as Save As: a write that fails leaves the file as it was and says
    // why, and the program stays unsaved.
    void failedSaveAgainKeepsTheFile()
    {
        QTemporaryDir own;
        const QString path = own.filePath(QStringLiteral("precious.dat"));
        writeFile(path, imageBytes(richProgram()));
        QVERIFY(m_window->openFile(path));
        // The drop makes the program differ from the file, so any write that got through would
        // show in readAll.
        m_window->dropOnStep(0, TileRef{TileRef::Family::Palette, int(LedColour::Green)});
        {
            test::FileSizeLimit limit(20);
            // saveFile is the save-again route: it writes to the open file and asks no path.
            QVERIFY(!m_window->saveFile());
        }
        QCOMPARE(m_dialogs->errors.size(), 1);
        QCOMPARE(readAll(path), imageBytes(richProgram()));
        QVERIFY(m_window->program().changed);
        QCOMPARE(QDir(own.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"precious.dat"});
    }

    // In a folder anyone may write to (a shared class folder, /tmp), a link another user put
    // there is never saved through: the file it points at may be anybody's. The pupil's own
    // link is saved through as always, and stays a link.
    void savingThroughALinkInASharedFolder_data()
    {
        QTest::addColumn<uint>("linkOwner");
        QTest::addColumn<bool>("saved");
        // The row name marks this owner as another user. The second row uses the test's own
        // effective uid.
        QTest::newRow("another user's link") << 65534u << false;
        QTest::newRow("my own link") << uint(::geteuid()) << true;
    }

    void savingThroughALinkInASharedFolder()
    {
        QFETCH(uint, linkOwner);
        QFETCH(bool, saved);
        // Giving a link to another owner with lchown needs root, so only the own-link row runs for
        // an ordinary user.
        if (::geteuid() != 0 && linkOwner != ::geteuid())
            QSKIP("needs root to give a link to another user");
        QTemporaryDir root;
        const QString shared = root.filePath(QStringLiteral("shared"));
        QVERIFY(QDir().mkdir(shared));
        // 01777 makes the folder writable by everyone, with the sticky bit set, which is the kind
        // of shared folder the rule is about.
        QCOMPARE(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
        const QString target = root.filePath(QStringLiteral("target.dat"));
        const QByteArray before = "somebody's file";
        writeFile(target, before);
        const QString link = shared + QStringLiteral("/ひかり.dat");
        QVERIFY(QFile::link(target, link));
        // lchown changes the owner of the link itself, not of target.
        QCOMPARE(::lchown(QFile::encodeName(link).constData(), linkOwner, linkOwner), 0);
        m_window->program() = richProgram();
        m_window->program().changed = true;
        m_dialogs->savePath = link;

        m_window->action(QStringLiteral("mnuFileSave"))->trigger();

        // For the pupil's own link, the image goes to target through the link. For another user's
        // link, target keeps its bytes and the program stays unsaved.
        QCOMPARE(readAll(target), saved ? imageBytes(richProgram()) : before);
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(m_window->program().changed, !saved);
        QCOMPARE(m_dialogs->errors.size(), saved ? 0 : 1);
        if (!saved) {
            QCOMPARE(m_dialogs->errorTitles[0], QStringLiteral("保存できません"));
            QVERIFY2(m_dialogs->errors[0].contains(QStringLiteral("リンク")),
                     qPrintable(m_dialogs->errors[0]));
        }
        // Afterwards the shared folder holds only the link: no scratch file, and the link has not
        // been replaced by a regular file.
        QCOMPARE(QDir(shared).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                        | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("ひかり.dat")});
    }

    // With no room for files at all (`ulimit -f 0`) the editor still starts and runs, rather
    // than dying of the signal the first write would bring.
    void theEditorStartsUnderAFileSizeLimit()
    {
        QTemporaryDir runtime;
        QTemporaryDir config;
        QTemporaryDir data;
        // XDG_RUNTIME_DIR is expected to be private to its user, mode 0700, so a fresh temporary
        // folder is narrowed to that.
        QCOMPARE(::chmod(QFile::encodeName(runtime.path()).constData(), 0700), 0);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess editor;
        editor.setProcessEnvironment(environment);
        // bash sets the limit and then execs the editor path, passed as $0. The limit therefore
        // applies to the editor process itself, and QProcess watches that process directly.
        editor.start(QStringLiteral("/bin/bash"),
                     {QStringLiteral("-c"),
                      QStringLiteral("ulimit -f 0; exec \"$0\""),
                      QStringLiteral(LUMORA_EDITOR_PATH)});
        QVERIFY(editor.waitForStarted());

        // The editor is past its start-up writes and has its window once it looks for the
        // light, which makes the folder of virtual lights.
        const QString lights = runtime.filePath(QStringLiteral("lumora-serial-devices"));
        // Waits up to 60 s for either the folder to appear or the process to end. The next check
        // tells which one happened, and reports the exit code and standard error if the editor
        // ended.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(lights) || editor.state() == QProcess::NotRunning,
                                 60000);
        QVERIFY2(editor.state() == QProcess::Running,
                 qPrintable(QStringLiteral("ended with %1: %2")
                                .arg(editor.exitCode())
                                .arg(QString::fromLocal8Bit(editor.readAllStandardError()))));
        editor.terminate();
        QVERIFY(editor.waitForFinished(30000));
    }

    // A name that is not UTF-8 (Shift_JIS, from a zip made on Windows) opens by every route:
    // Qt's file dialog and its reading of the command line (whence also a second editor's
    // hand-over) spell its stray bytes as U+FFFD; the editor finds the file they stand for,
    // shows its name as the pupil wrote it, and saving again writes that very file.
    void aShiftJisNameOpensAndSavesAgain_data()
    {
        QTest::addColumn<QString>("route");
        QTest::newRow("File Open") << "dialog";
        QTest::newRow("lumora FILE, hand-over") << "argument";
        QTest::newRow("kept whole") << "lossless";
    }

    void aShiftJisNameOpensAndSavesAgain()
    {
        QFETCH(QString, route);
        QTemporaryDir folder;
        // ひかり.dat in Shift_JIS, in a folder named みどり in Shift_JIS.
        const QByteArray sub = QFile::encodeName(folder.path()) + "/\x82\xdd\x82\xc7\x82\xe8";
        // The guard runs on every way out of the test, including a check that returns early.
        const auto cleanUp = qScopeGuard([&] { removeNativeTree(sub); });
        QCOMPARE(::mkdir(sub.constData(), 0700), 0);
        const QByteArray native = sub + "/\x82\xd0\x82\xa9\x82\xe8.dat";
        writeNative(native, imageBytes(richProgram()));
        // fileNameFromNative and nativeFileName must give back the exact bytes, which is what the
        // lossless route relies on.
        QCOMPARE(nativeFileName(fileNameFromNative(native)), native);
        const QString asQtSpellsIt = QFile::decodeName(native);
        // Confirms the test's premise: Qt's lossy spelling names no existing file, so the editor
        // must find the real one itself.
        QVERIFY(!QFile::exists(asQtSpellsIt));

        if (route == QLatin1String("dialog")) {
            m_dialogs->openPath = asQtSpellsIt;
            m_window->action(QStringLiteral("mnuFileOpen"))->trigger();
        } else {
            // The lossless route passes the name kept whole. The argument route passes the lossy
            // spelling a command line would give.
            QVERIFY(m_window->openFile(
                route == QLatin1String("lossless") ? fileNameFromNative(native) : asQtSpellsIt));
        }

        QVERIFY2(m_dialogs->errors.isEmpty(), qPrintable(m_dialogs->errors.value(0)));
        QVERIFY(m_window->program().sameProgram(richProgram()));
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // The title shows the name as the pupil wrote it, not with replacement characters.
        QCOMPARE(m_window->windowHandle()->title(), QStringLiteral("ひかり.dat — Lumora"));

        m_window->dropOnStep(2, TileRef{TileRef::Family::Palette, int(LedColour::Green)});
        QVERIFY(m_window->saveFile());
        QCOMPARE(readNative(native), imageBytes(m_window->program()));
        // The folder still holds only the one file under its original bytes: saving wrote in place
        // and made no second file under a decoded name.
        QCOMPARE(nativeNamesIn(sub), QList<QByteArray>{"\x82\xd0\x82\xa9\x82\xe8.dat"});

        // Save As onto it from the dialog writes it too, not a new file beside it.
        m_window->dropOnStep(3, TileRef{TileRef::Family::Palette, int(LedColour::Blue)});
        m_dialogs->savePath = asQtSpellsIt;
        m_window->action(QStringLiteral("mnuFileSave"))->trigger();
        QVERIFY(m_dialogs->errors.isEmpty());
        QCOMPARE(readNative(native), imageBytes(m_window->program()));
        QCOMPARE(nativeNamesIn(sub), QList<QByteArray>{"\x82\xd0\x82\xa9\x82\xe8.dat"});
    }

    // Two names that differ only in bytes this computer cannot read look the same to Qt: the
    // editor cannot tell which one was meant, says so, and changes nothing.
    void namesThatLookTheSameAreNotGuessed()
    {
        QTemporaryDir folder;
        const QByteArray root = QFile::encodeName(folder.path());
        // あか.dat and あお.dat in Shift_JIS.
        const QByteArray red = root + "/\x82\xa0\x82\xa9.dat";
        const QByteArray blue = root + "/\x82\xa0\x82\xa8.dat";
        const auto cleanUp = qScopeGuard([&] {
            ::unlink(red.constData());
            ::unlink(blue.constData());
        });
        writeNative(red, imageBytes(richProgram()));
        writeNative(blue, imageBytes(LightProgram{}));
        // Confirms that both byte names decode to one and the same QString, which is the ambiguity
        // the editor must refuse to resolve.
        QCOMPARE(QFile::decodeName(red), QFile::decodeName(blue));
        // changed is set so the test also proves that the refused open keeps the flag.
        m_window->program().changed = true;

        QVERIFY(!m_window->openFile(QFile::decodeName(red)));

        QCOMPARE(m_dialogs->errors.size(), 1);
        QCOMPARE(m_dialogs->errorTitles[0], QStringLiteral("ファイルを開けません"));
        QVERIFY2(m_dialogs->errors[0].contains(QStringLiteral("名前を変えて")),
                 qPrintable(m_dialogs->errors[0]));
        // The program still equals a default LightProgram, so neither file was loaded.
        QVERIFY(m_window->program().sameProgram(LightProgram{}));
        QVERIFY(m_window->program().changed);

        // Each is still opened by its own name, kept whole.
        QVERIFY(m_window->openFile(fileNameFromNative(red)));
        QVERIFY(m_window->program().sameProgram(richProgram()));
    }

    // The title names the open file and marks it while it is unsaved, as the pupil's other
    // programs do.
    void titleShowsTheFileAndWhetherItIsSaved()
    {
        // Reads the title from the native window, which is what the system shows, rather than from
        // the widget.
        const auto title = [this] { return m_window->windowHandle()->title(); };
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QCOMPARE(title(), QStringLiteral("新しいプログラム — Lumora"));
        m_window->dropOnStep(3, TileRef{TileRef::Family::Palette, int(LedColour::Red)});
        QCOMPARE(title(), QStringLiteral("新しいプログラム* — Lumora"));

        const QString path = m_dir.filePath(QStringLiteral("ひかり.dat"));
        QVERIFY(m_window->saveTo(path));
        QCOMPARE(title(), QStringLiteral("ひかり.dat — Lumora"));
        m_window->dropOnStep(4, TileRef{TileRef::Family::Palette, int(LedColour::Blue)});
        QCOMPARE(title(), QStringLiteral("ひかり.dat* — Lumora"));
        // Undoing back to the saved content removes the mark, so the mark tracks the difference
        // from the saved state, not whether any edit has happened.
        m_window->undo();
        QCOMPARE(title(), QStringLiteral("ひかり.dat — Lumora"));

        const QString other = m_dir.filePath(QStringLiteral("あお.dat"));
        writeFile(other, imageBytes(richProgram()));
        QVERIFY(m_window->openFile(other));
        QCOMPARE(title(), QStringLiteral("あお.dat — Lumora"));
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<frmMain> m_window;
    // Owned by m_window. Set in init and replaced together with it.
    ScriptedDialogs *m_dialogs = nullptr;
};

QTEST_MAIN(FileCommandsTest)
#include "file_commands_test.moc"
