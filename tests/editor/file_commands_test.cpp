#include "editor/main_window.h"
#include "editor/user_dialogs.h"
#include "model/program_file.h"
#include "widgets/marker_panel.h"
#include "widgets/picture_slider.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include "file_size_limit.h"
#include "scripted_dialogs.h"
#include "test_files.h"

#include <sys/stat.h>

using namespace lumora;

namespace {

using test::ScriptedDialogs;

using test::imageBytes;
using test::readAll;
using test::writeFile;

// A program that uses every kind of field, sensor panels B and C shown and on.
LightProgram richProgram()
{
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

} // namespace

class FileCommandsTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_window = std::make_unique<frmMain>();
        auto dialogs = std::make_unique<ScriptedDialogs>();
        m_dialogs = dialogs.get();
        m_window->setDialogs(std::move(dialogs));
    }

    void cleanup() { m_window.reset(); }

    void openShowsTheWholeProgram()
    {
        const LightProgram rich = richProgram();
        const QString path = m_dir.filePath(QStringLiteral("rich.dat"));
        writeFile(path, imageBytes(rich));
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

        QByteArray refusedSound = imageBytes(LightProgram{});
        refusedSound[74] = static_cast<char>(140);
        QTest::newRow("missing") << "missing" << QByteArray() << "";
        QTest::newRow("empty") << "empty.dat" << QByteArray() << "0 バイト";
        QTest::newRow("fifty bytes")
            << "fifty.dat" << imageBytes(richProgram()).left(50) << "50 バイト";
        QTest::newRow("refused value") << "sound.dat" << refusedSound << "音センサーの感度";
        QTest::newRow("a folder") << "folder" << QByteArray() << "";
        // Never read at all: these would block the window or fill the memory.
        QTest::newRow("a FIFO") << "fifo" << QByteArray() << "ふつうのファイルではない";
        QTest::newRow("a link to an endless device")
            << "zero" << QByteArray() << "ふつうのファイルではない";
        QTest::newRow("a 2 GiB sparse file") << "sparse" << QByteArray() << "長すぎます";
        QTest::newRow("just over the limit")
            << "long.dat" << imageBytes(richProgram()) + QByteArray(4096 - 76 + 1, 'x')
            << "長すぎます";
    }

    void failedOpenLeavesTheProgramAsItWas()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        const QString path = m_dir.filePath(name);
        if (name == QLatin1String("folder")) {
            QVERIFY(QDir(m_dir.path()).mkdir(name));
        } else if (name == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (name == QLatin1String("zero")) {
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        } else if (name == QLatin1String("sparse")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(qint64(2) << 30));
        } else if (name != QLatin1String("missing")) {
            writeFile(path, bytes);
        }

        for (const bool changed : {false, true}) {
            m_window->program() = richProgram();
            m_window->program().changed = changed;
            m_window->refreshFromModel();
            m_dialogs->errors.clear();

            QVERIFY(!m_window->openFile(path));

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
        const QString path = own.filePath(QStringLiteral("precious.dat"));
        const QByteArray before = imageBytes(LightProgram{}) + QByteArray("tail");
        writeFile(path, before);
        {
            test::FileSizeLimit limit(20);
            QVERIFY(!m_window->saveTo(path));
        }
        QCOMPARE(m_dialogs->errors.size(), 2);
        QCOMPARE(m_dialogs->errorTitles[1], QStringLiteral("保存できません"));
        QCOMPARE(readAll(path), before);
        QVERIFY(m_window->program().changed);
        QCOMPARE(QDir(own.path()).entryList(QDir::Files), QStringList{"precious.dat"});
    }

    void closingAsksOnlyForAChangedProgram_data()
    {
        QTest::addColumn<bool>("changed");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("savePath"); // "" cancels the dialog; "bad" cannot be written
        QTest::addColumn<bool>("closes");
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

        for (const char *how : {"close box", "exit menu"}) {
            init();
            m_window->program() = richProgram();
            m_window->program().changed = changed;
            m_dialogs->answer = static_cast<UserDialogs::Answer>(answer);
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
            QCOMPARE(m_dialogs->errors.size(), savePath == QLatin1String("bad") ? 1 : 0);
        }
    }

    void exitThenCloseAsksOnce()
    {
        m_window->program().changed = true;
        m_dialogs->answer = UserDialogs::Answer::No;
        m_window->show();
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
        QTest::newRow("open file, Ctrl+Shift+S") << true << int(Qt::Key_S) << ctrlShift
                                                 << "chosen";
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
        const QByteArray old = imageBytes(LightProgram{});
        writeFile(openPath, old);
        if (opened)
            QVERIFY(m_window->openFile(openPath));
        m_window->show();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        m_window->dropOnStep(0, TileRef{TileRef::Family::Palette, int(LedColour::Red)});
        const QByteArray image = imageBytes(m_window->program());
        if (!written.isEmpty())
            m_dialogs->savePath = chosenPath;

        QTest::keyClick(m_window.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));

        QVERIFY(m_dialogs->errors.isEmpty());
        QCOMPARE(readAll(openPath), written == QLatin1String("open") ? image : old);
        QCOMPARE(QFile::exists(chosenPath), written == QLatin1String("chosen"));
        QCOMPARE(m_window->program().changed, written.isEmpty());
        if (written == QLatin1String("chosen")) {
            QCOMPARE(readAll(chosenPath), image);
            // The file just chosen is the open one now: saving again asks nothing more.
            m_dialogs->savePath.clear();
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
        m_window->dropOnStep(0, TileRef{TileRef::Family::Palette, int(LedColour::Green)});
        {
            test::FileSizeLimit limit(20);
            QVERIFY(!m_window->saveFile());
        }
        QCOMPARE(m_dialogs->errors.size(), 1);
        QCOMPARE(readAll(path), imageBytes(richProgram()));
        QVERIFY(m_window->program().changed);
    }

    // The title names the open file and marks it while it is unsaved, as the pupil's other
    // programs do.
    void titleShowsTheFileAndWhetherItIsSaved()
    {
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
    ScriptedDialogs *m_dialogs = nullptr;
};

QTEST_MAIN(FileCommandsTest)
#include "file_commands_test.moc"
