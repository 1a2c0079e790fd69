// Every dialog a pupil meets speaks Japanese, read from the real widgets, and the file dialogs
// start where the pupil's work is.

#include "device/file_access.h"
#include "editor/main_window.h"
#include "editor/user_dialogs.h"
#include "report/page_output/print_preview.h"
#include "report/page_output/printer_dialogs.h"
#include "report/report_window.h"
#include "widgets/japanese_ui.h"
#include "widgets/recent_folder.h"

#include "file_size_limit.h"
#include "scripted_dialogs.h"
#include "scripted_printer_dialogs.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrinter>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <cstring>

using namespace lumora;

namespace {

// Japanese text: at least one kana or kanji.
bool isJapanese(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x3040 && u <= 0x30ff) || (u >= 0x4e00 && u <= 0x9fff))
            return true;
    }
    return false;
}

// The visible words of a dialog: its labels and buttons.
QStringList wordsOf(const QWidget &dialog)
{
    QStringList words;
    for (const QLabel *label : dialog.findChildren<QLabel *>()) {
        if (!label->text().isEmpty() && label->pixmap().isNull())
            words << label->text();
    }
    for (const QAbstractButton *button : dialog.findChildren<QAbstractButton *>()) {
        if (!button->text().isEmpty())
            words << button->text();
    }
    return words;
}

using test::ScriptedDialogs;

} // namespace

class JapaneseDialogsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // Settings and the Documents folder of a user of our own.
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(QStringLiteral(".config"))));
        qunsetenv("XDG_DOCUMENTS_DIR");
        QVERIFY(QDir(m_home.path()).mkpath(QStringLiteral("Documents")));
        QVERIFY(installJapaneseUserInterface());
    }

    void saveQuestionIsJapanese()
    {
        const auto question = createSaveQuestion(nullptr);
        QCOMPARE(question->text(), QStringLiteral("プログラムを保存しますか?"));
        for (const QMessageBox::StandardButton which :
             {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}) {
            const QAbstractButton *button = question->button(which);
            QVERIFY(button);
            QVERIFY2(isJapanese(button->text()), qPrintable(button->text()));
        }
    }

    // Enter and Escape both keep the program a crash left unsaved.
    void restoreQuestionIsJapanese()
    {
        const QString text = QStringLiteral(
            "保存されていないプログラムがあります。元に戻しますか?");
        const auto question = createRestoreQuestion(nullptr, text);
        QCOMPARE(question->text(), text);
        QCOMPARE(question->standardButtons(), QMessageBox::Yes | QMessageBox::No);
        for (const QMessageBox::StandardButton which : {QMessageBox::Yes, QMessageBox::No}) {
            const QAbstractButton *button = question->button(which);
            QVERIFY(button);
            QVERIFY2(isJapanese(button->text()), qPrintable(button->text()));
        }
        QCOMPARE(question->defaultButton(), question->button(QMessageBox::Yes));
        QCOMPARE(question->escapeButton(), question->button(QMessageBox::Yes));
    }

    void fileDialogsAreJapanese()
    {
        for (const bool saving : {false, true}) {
            const auto dialog = createProgramFileDialog(nullptr, saving);
            QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
            const QStringList words = wordsOf(*dialog);
            QVERIFY(!words.isEmpty());
            for (const QString &word : words) {
                for (const char *english :
                     {"Look in", "File name", "Files of type", "Open", "Save", "Cancel"})
                    QVERIFY2(!word.contains(QLatin1String(english)), qPrintable(word));
            }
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
        rememberLastUsedFolder(folder.path());

        const auto dialog = createProgramFileDialog(nullptr, true, existing.fileName());
        dialog->show();
        QString asked;
        QStringList buttons;
        QTimer watcher;
        connect(&watcher, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            asked = box->text();
            for (const QAbstractButton *button : box->buttons())
                buttons << button->text();
            box->reject();
        });
        watcher.start(20);
        QMetaObject::invokeMethod(dialog.get(), "accept", Qt::DirectConnection);
        watcher.stop();
        QVERIFY2(asked.contains(QStringLiteral("mine.dat")), qPrintable(asked));
        QVERIFY2(isJapanese(asked), qPrintable(asked));
        QVERIFY(!asked.contains(QLatin1String("already exists")));
        for (const QString &button : buttons)
            QVERIFY2(isJapanese(button), qPrintable(button));
        QVERIFY2(dialog->isVisible(), "not replaced without a yes");
    }

    void dialogsStartInTheFolderLastUsed()
    {
        // The first time: the Documents folder.
        QFile::remove(QSettings(QStringLiteral("Lumora"), QStringLiteral("Lumora")).fileName());
        QCOMPARE(QDir(createProgramFileDialog(nullptr, false)->directory()).absolutePath(),
                 QDir(m_home.filePath(QStringLiteral("Documents"))).absolutePath());

        QTemporaryDir work;
        QVERIFY(work.isValid());
        const QString opened = work.filePath(QStringLiteral("ひかり.dat"));
        createStandardDialogs()->rememberFile(opened);

        // Another run of the editor: a fresh dialogs object, the same folder.
        const auto dialogs = createStandardDialogs();
        QCOMPARE(QDir(createProgramFileDialog(nullptr, false)->directory()).absolutePath(),
                 QDir(work.path()).absolutePath());
        // Save As proposes the opened file's name.
        const auto save = createProgramFileDialog(nullptr, true, opened);
        const auto *name = save->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        QCOMPARE(name->text(), QStringLiteral("ひかり.dat"));

        // A folder that has gone since is not proposed.
        const QString gone = work.path();
        work.remove();
        QCOMPARE(QDir(lastUsedFolder()).absolutePath(),
                 QDir(m_home.filePath(QStringLiteral("Documents"))).absolutePath());
        Q_UNUSED(gone);
    }

    void systemErrorsReadAsJapaneseSentences_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("writing");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no such file")
            << ENOENT << false << QStringLiteral("ファイルが見つかりません");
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
        const QString text = QString::fromStdString(systemErrorText(error, writing));
        QVERIFY2(text.contains(expected), qPrintable(text));
    }

    // What the pupil reads when Save As fails, from the real save.
    void saveErrorsAreJapanese()
    {
        frmMain window;
        auto dialogs = std::make_unique<ScriptedDialogs>();
        ScriptedDialogs *seen = dialogs.get();
        window.setDialogs(std::move(dialogs));
        QTemporaryDir folder;
        QVERIFY(folder.isValid());

        QVERIFY(!window.saveTo(folder.filePath(QStringLiteral("gone/mine.dat"))));
        {
            test::FileSizeLimit full(20);
            QVERIFY(!window.saveTo(folder.filePath(QStringLiteral("full.dat"))));
        }
        QCOMPARE(seen->errors.size(), 2);
        QCOMPARE(seen->errors[0],
                 QStringLiteral("Save Error : ")
                     + QString::fromStdString(systemErrorText(ENOENT, true)));
        QVERIFY2(seen->errors[0].contains(QStringLiteral("フォルダーが見つかりません")),
                 qPrintable(seen->errors[0]));
        QVERIFY2(seen->errors[1].startsWith(QStringLiteral("Save Error : ")),
                 qPrintable(seen->errors[1]));
        QVERIFY2(seen->errors[1].contains(QStringLiteral("大きすぎて書けません")),
                 qPrintable(seen->errors[1]));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void worksheetPdfIsNamedAfterThePupil_data()
    {
        QTest::addColumn<QStringList>("fields"); // year, class, number, name
        QTest::addColumn<QString>("name");
        QTest::newRow("everything") << QStringList{"5", "2", "13", "やまだ はなこ"}
                                    << QStringLiteral("レポート_5年2組13番_やまだ はなこ.pdf");
        QTest::newRow("nothing") << QStringList{"", "", "", ""} << QStringLiteral("レポート.pdf");
        QTest::newRow("only a name")
            << QStringList{"", "", "", "たろう"} << QStringLiteral("レポート_たろう.pdf");
        QTest::newRow("no class") << QStringList{"6", " ", "4", ""}
                                  << QStringLiteral("レポート_6年4番.pdf");
        QTest::newRow("a slash in the name")
            << QStringList{"1", "1", "1", "a/b"} << QStringLiteral("レポート_1年1組1番_a_b.pdf");
    }

    void worksheetPdfIsNamedAfterThePupil()
    {
        QFETCH(QStringList, fields);
        QFETCH(QString, name);
        const WorksheetFields worksheet{fields[0], fields[1], fields[2], fields[3], {}};
        QCOMPARE(worksheetPdfName(worksheet), name);
    }

    // The print dialog's "Print to File (PDF)" proposes the pupil's file in the folder last
    // used, and a printer chosen before stays chosen.
    void printToFileProposesThePupilsFile()
    {
        QTemporaryDir work;
        QVERIFY(work.isValid());
        rememberLastUsedFolder(work.path());
        ReportTexts texts;
        frmPrint window(texts);
        window.txt(0)->setText(QStringLiteral("3"));
        window.txt(3)->setText(QStringLiteral("すずき"));
        QString proposed;
        QPrinter::OutputFormat format = QPrinter::PdfFormat;
        window.PrintPreview1()->setPrinterDialogs(std::make_unique<test::ScriptedPrinterDialogs>(
            test::watchAndCancel([&](QPrinter &shown) {
                proposed = shown.outputFileName();
                format = shown.outputFormat();
            })));
        QPrinter &printer = *window.PrintPreview1()->printer();
        const QPrinter::OutputFormat before = printer.outputFormat();

        QCOMPARE(window.printWorksheet().outcome, PrintResult::Outcome::Cancelled);
        QCOMPARE(proposed, work.filePath(QStringLiteral("レポート_3年_すずき.pdf")));
        QCOMPARE(format, before);
        QVERIFY(!proposed.startsWith(QDir::homePath() + QStringLiteral("/print")));
    }

private:
    QTemporaryDir m_home;
};

QTEST_MAIN(JapaneseDialogsTest)
#include "japanese_dialogs_test.moc"
