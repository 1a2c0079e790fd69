// Every dialog a pupil meets speaks Japanese, read from the real widgets, and the file dialogs
// start where the pupil's work is.

#include "editor/main_window.h"
#include "editor/recovery_file.h"
#include "editor/user_dialogs.h"
#include "files/file_access.h"
#include "page_output/print_preview.h"
#include "page_output/printer_dialogs.h"
#include "report/report_questions.h"
#include "report/report_window.h"
#include "widgets/japanese_ui.h"
#include "widgets/recent_folder.h"

#include "file_size_limit.h"
#include "private_config.h"
#include "scripted_dialogs.h"
#include "scripted_printer_dialogs.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

using namespace lumora;

namespace {

// Japanese text: at least one kana or kanji.
bool isJapanese(const QString &text)
{
    // Each UTF-16 unit is tested on its own against the hiragana/katakana block (0x3040–0x30FF)
    // and the common CJK ideograph block (0x4E00–0x9FFF), so "はい" returns true at its first unit
    // while "OK" or "USB" never matches; characters outside the Basic Multilingual Plane arrive as
    // surrogate halves and never count.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x3040 && u <= 0x30ff) || (u >= 0x4e00 && u <= 0x9fff))
            return true;
    }
    // Reached only when no unit fell in either range, which includes the empty string, so an empty
    // title or button name fails every isJapanese check.
    return false;
}

// The visible words of a dialog: its labels and buttons.
QStringList wordsOf(const QWidget &dialog)
{
    // Collects words for fileDialogsAreJapanese; findChildren searches recursively, so labels and
    // buttons nested in inner layouts of the file dialog are included too.
    QStringList words;
    for (const QLabel *label : dialog.findChildren<QLabel *>()) {
        // Labels that carry a pixmap are icons, not words, and are skipped along with empty
        // labels, so the later count of Japanese words is not inflated or diluted by them.
        if (!label->text().isEmpty() && label->pixmap().isNull())
            words << label->text();
    }
    // QAbstractButton covers push buttons, tool buttons and check boxes alike; buttons with no
    // text (icon-only tool buttons) are left out.
    for (const QAbstractButton *button : dialog.findChildren<QAbstractButton *>()) {
        if (!button->text().isEmpty())
            words << button->text();
    }
    return words;
}

using test::ScriptedDialogs;

} // namespace

// QTest runs the private slots in declaration order after initTestCase, and each *_data slot feeds
// rows to the slot of the same name; m_home and m_files outlive every test, so the fake home and
// the opened files stay on disk for the whole run.
class JapaneseDialogsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // QTemporaryDir can fail to create its folder; every later path is built from it, so the
        // run stops here rather than writing into an unknown place.
        QVERIFY(m_home.isValid());
        // Settings and the Documents folder of a user of our own.
        qputenv("HOME", QFile::encodeName(m_home.path()));
        // Pointing the config home into the temporary home makes QSettings write its Lumora file
        // there, so removing that file in later tests resets only this test's settings.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(QStringLiteral(".config"))));
        // With the variable unset, the Documents location no longer comes from the environment the
        // tests run in, so the comparisons against m_home's Documents folder hold everywhere.
        qunsetenv("XDG_DOCUMENTS_DIR");
        // The folder must exist before any dialog falls back to it; the tests compare absolute
        // paths against it.
        QVERIFY(QDir(m_home.path()).mkpath(QStringLiteral("Documents")));
        // The Japanese interface must be in place before any dialog is built, since every test
        // reads the texts the real widgets were created with.
        QVERIFY(installJapaneseUserInterface());
    }

    // Every question box a pupil meets is titled, and a screen reader hears each of its buttons
    // as a button with a Japanese name; Tab reaches every one.
    void questionBoxesAsAScreenReaderMeetsThem()
    {
        // The label beside each box is only for failure messages, so a failing check names which
        // of the four questions broke; the unique_ptrs own the boxes until the test ends.
        const std::pair<const char *, std::unique_ptr<QMessageBox>> boxes[] = {
            {"save", createSaveQuestion(nullptr)},
            {"restore", createRestoreQuestion(nullptr, QStringLiteral("続きから始めますか？"))},
            {"long impressions", createLongImpressionsQuestion(nullptr, 2)},
            {"close unprinted", createCloseUnprintedQuestion(nullptr)},
        };
        for (const auto &[what, box] : boxes) {
            box->show();
            // Accessible names and roles are read only after the window is really exposed, as a
            // screen reader would meet it.
            QVERIFY(QTest::qWaitForWindowExposed(box.get()));
            QAccessibleInterface *window = QAccessible::queryAccessibleInterface(box.get());
            QVERIFY2(isJapanese(window->text(QAccessible::Name)), what);
            const QList<QAbstractButton *> buttons = box->buttons();
            // A question needs a choice, so fewer than two buttons fails even if every name is
            // Japanese.
            QVERIFY2(buttons.size() >= 2, what);
            for (QAbstractButton *button : buttons) {
                QAccessibleInterface *face = QAccessible::queryAccessibleInterface(button);
                const QString name = face->text(QAccessible::Name);
                QVERIFY2(isJapanese(name), qPrintable(QStringLiteral("%1: %2").arg(what, name)));
                QCOMPARE(face->role(), QAccessible::Button);
                // TabFocus is a bit within StrongFocus as well, so the mask accepts either policy;
                // only a click-only or no-focus button fails.
                QVERIFY2(button->focusPolicy() & Qt::TabFocus, qPrintable(name));
            }
            box->hide();
        }
    }

    // The question says what いいえ does, under a title that says what it is about.
    void saveQuestionIsJapanese()
    {
        const auto question = createSaveQuestion(nullptr);
        QCOMPARE(question->windowTitle(), QStringLiteral("プログラムの保存"));
        QCOMPARE(question->text(),
                 QStringLiteral("プログラムを保存しますか？\n"
                                "「いいえ」を押すと、変えたところは消えます。"));
        // The No button's own text must contain the word the question explains, so the sentence
        // and the button read the same.
        QVERIFY(question->button(QMessageBox::No)->text().contains(QStringLiteral("いいえ")));
        for (const QMessageBox::StandardButton which :
             {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}) {
            const QAbstractButton *button = question->button(which);
            // button() yields null for a standard button the box does not have, so this also
            // proves all three of Yes, No and Cancel are present.
            QVERIFY(button);
            QVERIFY2(isJapanese(button->text()), qPrintable(button->text()));
        }
    }

    // Enter and Escape both keep the program a crash left unsaved. The question names the
    // buttons it explains as they read.
    void restoreQuestionIsJapanese()
    {
        // The text is built from the current time, but only its fixed phrases are checked below,
        // so the test does not depend on how the time is written.
        const QString text = restoreQuestionText(QDateTime::currentDateTime());
        const auto question = createRestoreQuestion(nullptr, text);
        QCOMPARE(question->windowTitle(), QStringLiteral("保存していなかったプログラム"));
        QCOMPARE(question->text(), text);
        QVERIFY2(text.startsWith(QStringLiteral("前に保存していなかったプログラムがあります")),
                 qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("続きから始めますか？")));
        QVERIFY(text.contains(QStringLiteral("「いいえ」…そのプログラムを消して")));
        QVERIFY(question->button(QMessageBox::Yes)->text().contains(QStringLiteral("はい")));
        QVERIFY(question->button(QMessageBox::No)->text().contains(QStringLiteral("いいえ")));
        // Exactly Yes and No: a Cancel would give a third way out whose meaning the text does not
        // explain.
        QCOMPARE(question->standardButtons(), QMessageBox::Yes | QMessageBox::No);
        for (const QMessageBox::StandardButton which : {QMessageBox::Yes, QMessageBox::No}) {
            const QAbstractButton *button = question->button(which);
            QVERIFY(button);
            QVERIFY2(isJapanese(button->text()), qPrintable(button->text()));
        }
        // Enter presses the default button and Escape the escape button; both are Yes, so neither
        // key throws away the unsaved program.
        QCOMPARE(question->defaultButton(), question->button(QMessageBox::Yes));
        QCOMPARE(question->escapeButton(), question->button(QMessageBox::Yes));
    }

    void fileDialogsAreJapanese()
    {
        // false builds the open dialog, true the save dialog; both must pass the same checks.
        for (const bool saving : {false, true}) {
            const auto dialog = createProgramFileDialog(nullptr, saving);
            // Only Qt's own widget dialog has child widgets that findChildren can read; a native
            // dialog would leave wordsOf empty.
            QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
            const QStringList words = wordsOf(*dialog);
            QVERIFY(!words.isEmpty());
            for (const QString &word : words) {
                // These are the captions Qt's widget file dialog shows when untranslated; any of
                // them inside a word means a caption missed translation.
                for (const char *english :
                     {"Look in", "File name", "Files of type", "Open", "Save", "Cancel"})
                    QVERIFY2(!word.contains(QLatin1String(english)), qPrintable(word));
            }
            // At least three Japanese words among the labels and buttons, so a dialog with one
            // translated caption and the rest blank still fails.
            const auto japanese = std::count_if(words.begin(), words.end(), isJapanese);
            QVERIFY2(japanese >= 3, qPrintable(words.join(u'|')));
        }
    }

    // Qt's own question before a file is replaced, as the real Save As dialog asks it.
    void overwriteQuestionIsJapanese()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QFile existing(folder.filePath(QStringLiteral("mine.dat")));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.close();
        // The dialog opens in the remembered folder, so the existing file is the one it would
        // replace.
        rememberLastUsedFolder(folder.path());

        const auto dialog = createProgramFileDialog(nullptr, true, existing.fileName());
        dialog->show();
        QString asked;
        QStringList buttons;
        // The overwrite question is modal and blocks inside accept(); only a timer firing in that
        // nested event loop can read and answer it.
        QTimer watcher;
        connect(&watcher, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            asked = box->text();
            for (const QAbstractButton *button : box->buttons())
                buttons << button->text();
            // Rejecting answers no, so accept() returns with the file dialog still open.
            box->reject();
        });
        watcher.start(20);
        // A direct call makes the test wait until accept() returns, by which time the watcher has
        // seen and answered the question.
        QMetaObject::invokeMethod(dialog.get(), "accept", Qt::DirectConnection);
        watcher.stop();
        QVERIFY2(asked.contains(QStringLiteral("mine.dat")), qPrintable(asked));
        QVERIFY2(isJapanese(asked), qPrintable(asked));
        QVERIFY(!asked.contains(QLatin1String("already exists")));
        for (const QString &button : buttons)
            QVERIFY2(isJapanese(button), qPrintable(button));
        // Still visible means the dialog did not accept the file after the question was refused.
        QVERIFY2(dialog->isVisible(), "not replaced without a yes");
    }

    void dialogsStartInTheFolderLastUsed()
    {
        // The first time: the Documents folder.
        QFile::remove(QSettings(QStringLiteral("Lumora"), QStringLiteral("Lumora")).fileName());
        // With the settings file removed nothing is remembered, so the open dialog starts in
        // Documents.
        QCOMPARE(QDir(createProgramFileDialog(nullptr, false)->directory()).absolutePath(),
                 QDir(m_home.filePath(QStringLiteral("Documents"))).absolutePath());

        QTemporaryDir work;
        QVERIFY(work.isValid());
        const QString opened = work.filePath(QStringLiteral("ひかり.dat"));
        // A temporary dialogs object remembers the file and is destroyed at once; the next check
        // shows the folder survives it through the settings.
        createStandardDialogs()->rememberFile(opened);

        // Another run of the editor: a fresh dialogs object, the same folder.
        const auto dialogs = createStandardDialogs();
        // The remembered folder is the folder of the opened file, here the temporary work folder.
        QCOMPARE(QDir(createProgramFileDialog(nullptr, false)->directory()).absolutePath(),
                 QDir(work.path()).absolutePath());
        // Save As proposes the opened file's name.
        const auto save = createProgramFileDialog(nullptr, true, opened);
        // The proposed name is read from the dialog's own file-name line edit, found by its object
        // name; QVERIFY fails if the widget is not there.
        const auto *name = save->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        QCOMPARE(name->text(), QStringLiteral("ひかり.dat"));

        // A folder that has gone since is not proposed.
        const QString gone = work.path();
        // Deleting the folder makes the remembered one stale; lastUsedFolder then falls back to
        // Documents.
        work.remove();
        QCOMPARE(QDir(lastUsedFolder()).absolutePath(),
                 QDir(m_home.filePath(QStringLiteral("Documents"))).absolutePath());
        Q_UNUSED(gone);
    }

    // A class folder the school set that is not there: said in Japanese before the first file
    // dialog opens, which then starts in the pupil's Documents folder.
    void unusableSchoolFolderIsSaidBeforeTheDialog()
    {
        // Clearing user settings first ensures no remembered folder hides the system setting under
        // test.
        QFile::remove(QSettings(QStringLiteral("Lumora"), QStringLiteral("Lumora")).fileName());
        test::PrivateConfig config(test::PrivateConfig::Scope::SystemOnly);
        {
            QFile file(config.systemFile(QStringLiteral("Lumora.conf")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The check below looks only for the part before %USER%, so the test does not fix how
            // that placeholder is filled.
            file.write("[files]\nstartFolder=/nonexistent-share/5-2/%USER%\n");
        }
        QString title;
        QString said;
        QTimer watcher;
        // Accepting closes the message so the file dialog's creation can go on.
        connect(&watcher, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            title = box->windowTitle();
            said = box->text();
            box->accept();
        });
        watcher.start(20);
        // The message is shown while the dialog is being created, so the watcher must already be
        // running here.
        const auto dialog = createProgramFileDialog(nullptr, false);
        watcher.stop();
        QCOMPARE(title, QStringLiteral("保存のフォルダー"));
        QVERIFY2(said.startsWith(QStringLiteral("先生が決めた保存のフォルダーが使えません。")),
                 qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("/nonexistent-share/5-2/")), qPrintable(said));
        // After the message the dialog starts in the pupil's Documents folder, not in the missing
        // share.
        QCOMPARE(QDir(dialog->directory()).absolutePath(),
                 QDir(m_home.filePath(QStringLiteral("Documents"))).absolutePath());

        // Once: the next dialog opens without a word.
        said.clear();
        watcher.start(20);
        const auto next = createProgramFileDialog(nullptr, true);
        watcher.stop();
        // An empty string shows the watcher saw no message box while the second dialog was built.
        QCOMPARE(said, QString());
    }

    // Each row gives an errno, whether the failing operation was a write, and a fragment the
    // sentence must contain.
    void systemErrorsReadAsJapaneseSentences_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("writing");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no such file")
            << ENOENT << false << QStringLiteral("ファイルが見つかりません");
        // The same ENOENT reads as a missing file when opening but as a missing folder when
        // writing, which is why the writing flag exists.
        QTest::newRow("no such folder")
            << ENOENT << true << QStringLiteral("フォルダーが見つかりません");
        QTest::newRow("denied") << EACCES << true << QStringLiteral("権限がありません");
        QTest::newRow("disk full") << ENOSPC << true << QStringLiteral("ディスクがいっぱい");
        QTest::newRow("read-only") << EROFS << true << QStringLiteral("読み取り専用");
        QTest::newRow("a folder") << EISDIR << false << QStringLiteral("フォルダーです");
        QTest::newRow("too large") << EFBIG << true << QStringLiteral("大きすぎ");
        QTest::newRow("busy") << EBUSY << false << QStringLiteral("ほかのプログラム");
        QTest::newRow("gone") << ENXIO << false << QStringLiteral("外れた");
        // A cause a pupil does not meet keeps the system's words.
        QTest::newRow("unknown") << EXDEV << true << QString::fromLocal8Bit(std::strerror(EXDEV));
    }

    void systemErrorsReadAsJapaneseSentences()
    {
        QFETCH(int, error);
        QFETCH(bool, writing);
        QFETCH(QString, expected);
        // Only containment is checked, so the sentences may add advice around the fragment.
        const QString text = QString::fromStdString(systemErrorText(error, writing));
        QVERIFY2(text.contains(expected), qPrintable(text));
    }

    // What the pupil reads when Save As fails, from the real save.
    void saveErrorsAreJapanese()
    {
        frmMain window;
        auto dialogs = std::make_unique<ScriptedDialogs>();
        // The raw pointer is kept before ownership moves into the window; it stays valid as long
        // as window lives, which covers this whole test.
        ScriptedDialogs *seen = dialogs.get();
        window.setDialogs(std::move(dialogs));
        QTemporaryDir folder;
        QVERIFY(folder.isValid());

        // The subfolder "gone" does not exist, so the save fails with the missing-folder sentence.
        QVERIFY(!window.saveTo(folder.filePath(QStringLiteral("gone/mine.dat"))));
        {
            // The size limit is scoped to these braces, so only the second save runs under it and
            // fails as a full disk.
            test::FileSizeLimit full(20);
            QVERIFY(!window.saveTo(folder.filePath(QStringLiteral("full.dat"))));
        }
        // The scripted dialogs record each error text in order, one per failed save.
        QCOMPARE(seen->errors,
                 QStringList(
                     {QStringLiteral("保存する場所（フォルダー）が見つかりません。"
                                     "別の場所をえらんでください。"),
                      QStringLiteral("ディスクがいっぱいで保存できません。いらないファイルを"
                                     "消すか、別の場所に保存してください。")}));
        QCOMPARE(seen->errorTitles,
                 QStringList({QStringLiteral("保存できません"), QStringLiteral("保存できません")}));
        // Hidden files are listed too, so neither failed save leaves a partial or temporary file
        // behind.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // Every message a file command or start-up shows: a title that says what it is about, a
    // first line a pupil reads (what happened, what to do) with no English and no path, and
    // where there is more, the teacher's detail on a line of its own.
    void messagesAPupilReads_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expectedTitle");
        QTest::addColumn<QString>("expectedFirstLine");
        QTest::addColumn<QString>("detail"); // the start of the teacher's line; "" for none

        // m_files outlives the data slot, so the files, folder and FIFO made for the rows still
        // exist when their rows run.
        QVERIFY(m_files.isValid());
        // Makes the kind of entry the name asks for: a folder, a named pipe, nothing for
        // missing.dat, or a regular file holding the given bytes; it then returns the failure
        // message the real open produces.
        const auto opened = [this](const QString &name, const QByteArray &bytes) {
            const QString path = m_files.filePath(name);
            if (name == QLatin1String("folder")) {
                QDir(m_files.path()).mkdir(name);
            } else if (name == QLatin1String("fifo")) {
                ::mkfifo(QFile::encodeName(path).constData(), 0600);
            } else if (name != QLatin1String("missing.dat")) {
                QFile file(path);
                if (file.open(QIODevice::WriteOnly))
                    file.write(bytes);
            }
            return openProgramFileForPupil(path).failure;
        };
        // Packs the produced message and its expectations into one row; an empty detail means the
        // text must have no teacher line.
        const auto row = [](const char *situation,
                            const DialogMessage &message,
                            const char *title,
                            const char *firstLine,
                            const QString &detail = QString()) {
            QTest::newRow(situation) << message.title << message.text << QString::fromUtf8(title)
                                     << QString::fromUtf8(firstLine) << detail;
        };
        const char *const open = "ファイルを開けません";
        const char *const save = "保存できません";
        const char *const notAProgram = "このファイルはライトのプログラムではないので開けません。";
        using Reason = FileFailure::Reason;

        row("open: no such file",
            opened(QStringLiteral("missing.dat"), {}),
            open,
            "ファイルが見つかりません。ファイルの名前と場所を確かめてください。");
        // Fifty zero bytes are too short to be a program; the teacher line must state the size,
        // here 50.
        row("open: fifty bytes",
            opened(QStringLiteral("fifty.dat"), QByteArray(50, '\0')),
            open,
            notAProgram,
            QStringLiteral("先生へ: ファイルが短すぎます（50 バイト。"));
        row("open: a folder",
            opened(QStringLiteral("folder"), {}),
            open,
            "これはフォルダーです。プログラムのファイルをえらんでください。");
        row("open: a FIFO",
            opened(QStringLiteral("fifo"), {}),
            open,
            notAProgram,
            QStringLiteral("先生へ: ふつうのファイルではない"));
        // 5000 bytes is rejected as too long, with the same pupil sentence as the short file.
        row("open: far too long",
            opened(QStringLiteral("long.dat"), QByteArray(5000, 'x')),
            open,
            notAProgram,
            QStringLiteral("先生へ: ファイルが長すぎます"));
        // From here the failures are built directly rather than produced on disk, so causes such
        // as a denied or unplugged drive can be tested.
        row("open: not allowed",
            fileOpenFailure(FileFailure{Reason::System, EACCES, false}),
            open,
            "このファイルを開くことは許されていません。先生に知らせてください。");
        row("open: USB stick pulled out",
            fileOpenFailure(FileFailure{Reason::System, EIO, false}),
            open,
            "ファイルを読みこめませんでした。USBメモリーなどがささっているか確かめて、"
            "もう一度ためしてください。");
        row("open: a cause a pupil does not meet",
            fileOpenFailure(FileFailure{Reason::System, EXDEV, false}),
            open,
            "ファイルを開けませんでした。もう一度ためしてください。",
            QStringLiteral("先生へ: ") + QString::fromLocal8Bit(std::strerror(EXDEV)));
        row("save: no such folder",
            fileSaveFailure(FileFailure{Reason::System, ENOENT, false}),
            save,
            "保存する場所（フォルダー）が見つかりません。別の場所をえらんでください。");
        row("save: not allowed",
            fileSaveFailure(FileFailure{Reason::System, EACCES, false}),
            save,
            "この場所に保存することは許されていません。別の場所をえらんでください。");
        row("save: disk full",
            fileSaveFailure(FileFailure{Reason::System, ENOSPC, false}),
            save,
            "ディスクがいっぱいで保存できません。いらないファイルを消すか、別の場所に保存して"
            "ください。");
        // A write that stopped partway carries errno 0 yet reads exactly as a full disk.
        row("save: written only in part",
            fileSaveFailure(FileFailure{Reason::Incomplete, 0, false}),
            save,
            "ディスクがいっぱいで保存できません。いらないファイルを消すか、別の場所に保存して"
            "ください。");
        row("save: read-only disk",
            fileSaveFailure(FileFailure{Reason::System, EROFS, false}),
            save,
            "この場所には書きこめません。別の場所に保存してください。");
        // The row with true as the third field is the one where a folder stands under the chosen
        // name.
        row("save: a folder by that name",
            fileSaveFailure(FileFailure{Reason::NotRegular, 0, true}),
            save,
            "同じ名前のフォルダーがあるので保存できません。別の名前にしてください。");
        row("save: a cause a pupil does not meet",
            fileSaveFailure(FileFailure{Reason::System, EXDEV, false}),
            save,
            "プログラムを保存できませんでした。別の場所に保存してみてください。",
            QStringLiteral("先生へ: ") + QString::fromLocal8Bit(std::strerror(EXDEV)));
        // The English system message appears only after the teacher prefix, never in the pupil's
        // line.
        row("start-up: no virtual light",
            virtualLightFailure(QStringLiteral("No such file or directory")),
            "バーチャルライト",
            "バーチャルライトを用意できませんでした。エディターは、ライトなしで使えます。",
            QStringLiteral("先生へ: No such file or directory"));
    }

    void messagesAPupilReads()
    {
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(QString, expectedTitle);
        QFETCH(QString, expectedFirstLine);
        QFETCH(QString, detail);
        QCOMPARE(title, expectedTitle);
        // split always returns at least one element, so lines[0] exists even for an empty text.
        const QStringList lines = text.split(u'\n');
        QCOMPARE(lines[0], expectedFirstLine);
        // "USB" is the one allowed Latin word; "USBメモリー" becomes "メモリー", and any other ASCII
        // letter or slash, as in a path, fails.
        const QString pupilWords = QString(lines[0]).remove(QStringLiteral("USB"));
        QVERIFY2(!pupilWords.contains(QRegularExpression(QStringLiteral("[A-Za-z/]"))),
                 qPrintable(lines[0]));
        if (detail.isEmpty()) {
            // No detail expected means exactly one line, so a stray teacher line fails.
            QCOMPARE(lines.size(), 1);
        } else {
            QCOMPARE(lines.size(), 2);
            QVERIFY2(lines[1].startsWith(detail), qPrintable(lines[1]));
        }
    }

    void worksheetPdfIsNamedAfterThePupil_data()
    {
        QTest::addColumn<QStringList>("fields"); // year, class, number, name
        QTest::addColumn<QString>("name");
        QTest::newRow("everything") << QStringList{"5", "2", "13", "やまだ はなこ"}
                                    << QStringLiteral("レポート_5年2組13番_やまだ はなこ.pdf");
        // With every field empty only the bare report name remains.
        QTest::newRow("nothing") << QStringList{"", "", "", ""} << QStringLiteral("レポート.pdf");
        QTest::newRow("only a name")
            << QStringList{"", "", "", "たろう"} << QStringLiteral("レポート_たろう.pdf");
        // A class of a single space is dropped like an empty one, giving "6年4番" with no name part.
        QTest::newRow("no class") << QStringList{"6", " ", "4", ""}
                                  << QStringLiteral("レポート_6年4番.pdf");
        // The slash in "a/b" becomes "_" so the pupil's name cannot make a path.
        QTest::newRow("a slash in the name")
            << QStringList{"1", "1", "1", "a/b"} << QStringLiteral("レポート_1年1組1番_a_b.pdf");
    }

    void worksheetPdfIsNamedAfterThePupil()
    {
        QFETCH(QStringList, fields);
        QFETCH(QString, name);
        // The fifth field is left default; the name uses only year, class, number and name.
        const WorksheetFields worksheet{fields[0], fields[1], fields[2], fields[3], {}};
        QCOMPARE(worksheetPdfName(worksheet), name);
    }

    // The print dialog's "Print to File (PDF)" proposes the pupil's file in the folder last
    // used, and a printer chosen before stays chosen.
    void printToFileProposesThePupilsFile()
    {
        QTemporaryDir work;
        QVERIFY(work.isValid());
        // The proposed file must land in this remembered folder.
        rememberLastUsedFolder(work.path());
        ReportTexts texts;
        frmPrint window(texts);
        // Field 0 is the year and field 3 the name; with class and number empty the expected name
        // is "レポート_3年_すずき.pdf".
        window.txt(0)->setText(QStringLiteral("3"));
        window.txt(3)->setText(QStringLiteral("すずき"));
        QString proposed;
        QPrinter::OutputFormat format = QPrinter::PdfFormat;
        // The scripted dialog records the printer as shown and then cancels, so nothing is printed
        // or written.
        window.PrintPreview1()->setPrinterDialogs(std::make_unique<test::ScriptedPrinterDialogs>(
            test::watchAndCancel([&](QPrinter &shown) {
                proposed = shown.outputFileName();
                format = shown.outputFormat();
            })));
        QPrinter &printer = *window.PrintPreview1()->printer();
        // The format is captured before the dialog; the check below proves proposing a PDF name
        // does not switch the chosen printer to PDF output.
        const QPrinter::OutputFormat before = printer.outputFormat();

        QCOMPARE(window.printWorksheet().outcome, PrintResult::Outcome::Cancelled);
        // proposed stays empty unless the dialog was shown, so this also proves the dialog
        // appeared.
        QCOMPARE(proposed, work.filePath(QStringLiteral("レポート_3年_すずき.pdf")));
        QCOMPARE(format, before);
        // The proposal must not be a name under the home folder starting with "print".
        QVERIFY(!proposed.startsWith(QDir::homePath() + QStringLiteral("/print")));
    }

private:
    // The fake HOME for the whole run; its Documents folder is the fallback every folder test
    // compares against.
    QTemporaryDir m_home;
    // Holds the files opened for messagesAPupilReads; it must outlive the data slot that creates
    // them.
    QTemporaryDir m_files;
};

// Creates the application object and runs the test slots.
QTEST_MAIN(JapaneseDialogsTest)
#include "japanese_dialogs_test.moc"
