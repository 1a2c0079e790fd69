/*
 * Drives the report window frmPrint with Qt Test the way a pupil would: typing key by key,
 * pasting, tabbing, clicking its picture print button and closing it by Escape or by the close
 * box. Print dialogs are swapped for scripted PrinterDialogs on the window's PrintPreview1, and
 * close questions for scripted ReportQuestions, so the test itself decides each answer. Where a
 * real QMessageBox or a modal frmPrint appears, a 10 ms QTimer finds the active modal widget and
 * answers it. Each test starts from a test-owned settings store cleared in init, and a later
 * frmPrint in the same test reads what an earlier one stored. The one test that opens the window
 * from frmMain relies on initTestCase having set openReportWindow as the report opener.
 */
#include "report/report_window.h"

#include "editor/main_window.h"
#include "editor/report_opener.h"
#include "page_output/print_preview.h"
#include "page_output/printer_dialogs.h"
#include "report/report_opening.h"
#include "widgets/picture_button.h"

#include "file_size_limit.h"
#include "pdf_words.h"
#include "private_config.h"
#include "private_settings.h"
#include "scripted_printer_dialogs.h"
#include "scripted_report_questions.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTimer>

using namespace lumora;

// How a pupil closes the report window.
enum class Closing { Escape, CloseBox };
// Needed before Closing can be a QTest data column read back with QFETCH.
Q_DECLARE_METATYPE(Closing)

namespace {

// Types text the way a keyboard (or an input method) delivers it, one character a key,
// Japanese included.
void typeText(QWidget *widget, const QString &text)
{
    // Each character goes out as a press with Key_unknown and the character as its text, so the
    // widget's filter sees characters rather than key codes. The events are delivered at once
    // through sendEvent.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// What the print dialog started from.
struct SeenPrinter
{
    // Keeps its defaults when no dialog was ever shown.
    QPrinter::OutputFormat format = QPrinter::NativeFormat;
    QString printerName;
    QString fileName;
};

// Records the printer's output format, printer name and file name at the moment the dialog would
// open, then cancels. `seen` must outlive the returned dialogs.
std::unique_ptr<PrinterDialogs> watchedAndCancelled(SeenPrinter *seen)
{
    return std::make_unique<test::ScriptedPrinterDialogs>(
        test::watchAndCancel([seen](QPrinter &printer) {
            *seen = {printer.outputFormat(), printer.printerName(), printer.outputFileName()};
        }));
}

// Ignores the printer and the two numbers, counts the call and returns false, so every print
// request ends cancelled.
std::unique_ptr<PrinterDialogs> cancelledCounting(int *asked)
{
    return std::make_unique<test::ScriptedPrinterDialogs>([asked](QPrinter &, int, int) {
        ++*asked;
        return false;
    });
}

// When `offered` is given, it receives the page pair that the dialog offered; it stays (0, 0) if
// no dialog ran.
std::unique_ptr<PrinterDialogs> printingToFile(const QString &path,
                                               std::pair<int, int> *offered = nullptr)
{
    return std::make_unique<test::ScriptedPrinterDialogs>(test::printToFile(path, offered));
}

// The questions of `window`, answered by the test.
test::ScriptedReportQuestions *scriptQuestions(frmPrint &window, bool close)
{
    // The window takes ownership of the questions. The returned pointer stays usable while the
    // window lives, and `close` chooses between closing and going back.
    auto questions = std::make_unique<test::ScriptedReportQuestions>();
    questions->close = close;
    test::ScriptedReportQuestions *answering = questions.get();
    window.setQuestions(std::move(questions));
    return answering;
}

// Closes `window` the way a pupil does.
void closeWindow(frmPrint &window, Closing how)
{
    // Escape is sent to the impressions box, and the close box is simulated by QWidget::close,
    // which sends the same close event.
    if (how == Closing::Escape)
        QTest::keyClick(window.Text1(), Qt::Key_Escape);
    else
        window.close();
}

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so a missing file compares equal to an empty
    // one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class ReportWindowTest : public QObject
{
    Q_OBJECT

    test::PrivateSettings m_settings;

private slots:
    // The report window linked in, as the tests reach into it (the editor program loads it as
    // a module; report_opener_test covers that).
    void initTestCase() { setReportOpener(&openReportWindow); }
    // Clearing before each test means no details, printer or folder carry over from an earlier
    // test.
    void init() { m_settings.clear(); }

    // The year, class and number fields keep digits, space and dot, two characters at most. A
    // refused character does not stop the ones after it, so "1a2" keeps "12", and "123" loses its
    // third digit.
    void shortFieldsTakeDigitsSpaceAndDotOnly_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("digit") << "3"
                               << "3";
        QTest::newRow("dot") << "."
                             << ".";
        QTest::newRow("space") << " "
                               << " ";
        QTest::newRow("letter") << "a"
                                << "";
        QTest::newRow("letter between digits") << "1a2"
                                               << "12";
        QTest::newRow("kana") << "ね"
                              << "";
        QTest::newRow("third character") << "123"
                                         << "12";
    }

    void shortFieldsTakeDigitsSpaceAndDotOnly()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        ReportTexts texts;
        frmPrint window(texts);
        for (int field = 0; field < 3; ++field) {
            QLineEdit *box = window.txt(field);
            typeText(box, typed);
            QCOMPARE(box->text(), kept);
            // Backspace is a key the field takes.
            QTest::keyClick(box, Qt::Key_Backspace);
            // Backspace removes the last kept character; when nothing was kept, left(0) keeps the
            // field empty.
            QCOMPARE(box->text(), kept.left(std::max<qsizetype>(0, kept.size() - 1)));
        }
    }

    void nameAndImpressionsHaveTheirLimits()
    {
        ReportTexts texts;
        frmPrint window(texts);
        // These are 21 kana; the name holds 20, so the 21st (な) is refused and the text ends at
        // the 20th (と).
        typeText(window.txt(3), QStringLiteral("あいうえおかきくけこさしすせそたちつてとな"));
        QCOMPARE(window.txt(3)->text().size(), 20);
        QVERIFY(window.txt(3)->text().endsWith(QStringLiteral("と")));

        // Even text set directly, not typed, is cut to kImpressionsLength: 300 characters become
        // 280.
        window.Text1()->setPlainText(QString(300, u'光'));
        QCOMPARE(window.Text1()->toPlainText().size(), frmPrint::kImpressionsLength);
        typeText(window.Text1(), QStringLiteral("x"));
        QCOMPARE(window.Text1()->toPlainText().size(), frmPrint::kImpressionsLength);
        // Line breaks in the impressions survive into fields() as LF.
        window.Text1()->setPlainText(QStringLiteral("一行目\n二行目"));
        QCOMPARE(window.fields().impressions, QStringLiteral("一行目\n二行目"));
    }

    // Pins the fixed size, title and geometry of every box and the print button. The two listings
    // are read-only and only the impressions box can be edited.
    void layoutAndTexts()
    {
        ReportTexts texts;
        frmPrint window(texts);
        QCOMPARE(window.size(), QSize(587, 469));
        QCOMPARE(window.windowTitle(), QStringLiteral("レポート"));
        QCOMPARE(window.txt(0)->geometry(), QRect(26, 33, 43, 24));
        QCOMPARE(window.txt(3)->geometry(), QRect(283, 33, 210, 24));
        QCOMPARE(window.Text2()->geometry(), QRect(24, 89, 537, 229));
        QCOMPARE(window.Text3()->geometry(), QRect(285, 89, 260, 229));
        QCOMPARE(window.Text1()->geometry(), QRect(24, 344, 537, 112));
        QCOMPARE(window.DoPrint()->geometry(), QRect(503, 29, 58, 29));
        QVERIFY(window.Text2()->isReadOnly());
        QVERIFY(window.Text3()->isReadOnly());
        QVERIFY(!window.Text1()->isReadOnly());

        // Listings arrive with the reports' CR LF endings, and the box shows them with LF alone.
        window.py_init_txt2(QStringLiteral("a\r\nb\r\n"));
        QCOMPARE(window.Text2()->toPlainText(), QStringLiteral("a\nb\n"));
    }

    void printButtonGivesPressFeedback()
    {
        ReportTexts texts;
        frmPrint window(texts);
        int asked = 0;
        window.PrintPreview1()->setPrinterDialogs(cancelledCounting(&asked));
        window.show();
        QSignalSpy clicks(&window, &frmPrint::printRequested);
        PictureButton *button = window.DoPrint();
        // Pressing shifts the picture button one pixel right and down as feedback, and releasing
        // puts it back.
        QTest::mousePress(button, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(button->pos(), QPoint(504, 30));
        QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(button->pos(), QPoint(503, 29));
        // One click gives one printRequested signal.
        QCOMPARE(clicks.count(), 1);
        // The click asked for the printer; cancelled, nothing was printed.
        QCOMPARE(asked, 1);
        QVERIFY(!window.PrintPreview1()->sendToPrinter());
    }

    // A sensor text longer than its box can be scrolled to its end with a scroll bar; a short
    // one shows none.
    void sensorTextScrollsWhenLong()
    {
        // An empty program with both extra sensors shown gives the full three-section sensor text,
        // which is taller than Text3.
        LightProgram program;
        program.setSoundShown(true);
        program.setInfraredShown(true);
        ReportTexts texts;
        frmPrint window(texts);
        window.setSensorText(QString::fromStdString(getSensorText(program, texts)));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QScrollBar *bar = window.Text3()->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        QVERIFY(bar->isVisible());

        window.setSensorText(QStringLiteral("光センサー制御"));
        // QTRY_VERIFY waits, because the scroll bar is hidden only after the box lays out its new
        // text.
        QTRY_VERIFY(!bar->isVisible());
    }

    // Pasted text meets the same filter as typed text.
    void pastedTextIsFilteredLikeTypedText_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("kept");
        QTest::newRow("letters only") << "ab"
                                      << "";
        QTest::newRow("digit and letter") << "1a"
                                          << "1";
        QTest::newRow("letter before a digit") << "x2"
                                               << "2";
        // Pasting "12345" keeps the first two digits, as typing them would.
        QTest::newRow("too long") << "12345"
                                  << "12";
    }

    void pastedTextIsFilteredLikeTypedText()
    {
        QFETCH(QString, pasted);
        QFETCH(QString, kept);
        ReportTexts texts;
        frmPrint window(texts);
        QApplication::clipboard()->setText(pasted);
        for (int field = 0; field < 3; ++field) {
            window.txt(field)->paste();
            QCOMPARE(window.txt(field)->text(), kept);
        }
    }

    // At its limit the impressions box refuses more and never gives up what was written; a
    // paste keeps what fits, where it was pasted.
    void impressionsLimitKeepsWhatWasWritten()
    {
        ReportTexts texts;
        frmPrint window(texts);
        QPlainTextEdit *box = window.Text1();
        // 280 characters, exactly the limit, with the cursor placed in the middle.
        const QString full = QString(140, u'あ') + QString(140, u'い');
        box->setPlainText(full);
        QTextCursor cursor = box->textCursor();
        cursor.setPosition(140);
        box->setTextCursor(cursor);
        typeText(box, QStringLiteral("x"));
        QCOMPARE(box->toPlainText(), full);
        // Return is refused too, since a line break would also be one more character.
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(box->toPlainText(), full);

        // 275 characters leave room for 5. The paste keeps the first 5 characters at the cursor
        // and leaves both sides as they were.
        const QString shorter = QString(135, u'あ') + QString(140, u'い');
        box->setPlainText(shorter);
        cursor = box->textCursor();
        cursor.setPosition(135);
        box->setTextCursor(cursor);
        QApplication::clipboard()->setText(QStringLiteral("1234567890"));
        box->paste();
        QCOMPARE(box->toPlainText(),
                 QString(135, u'あ') + QStringLiteral("12345") + QString(140, u'い'));

        // Typing over a selection replaces it, so it fits.
        cursor = box->textCursor();
        cursor.setPosition(0);
        cursor.setPosition(1, QTextCursor::KeepAnchor);
        box->setTextCursor(cursor);
        // The selected character makes room for the typed one, so the length stays at 280.
        typeText(box, QStringLiteral("z"));
        QVERIFY(box->toPlainText().startsWith(u'z'));
        QCOMPARE(box->toPlainText().size(), frmPrint::kImpressionsLength);
    }

    // Tab and Shift+Tab go the way the window reads: the pupil's details, the two listings
    // (which a pupil without a mouse scrolls with the keys), the impressions, the print button.
    void tabGoesThroughTheFields()
    {
        ReportTexts texts;
        frmPrint window(texts);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Activating the window keeps QApplication::focusWidget following the Tab presses.
        window.activateWindow();
        window.txt(0)->setFocus();
        const std::vector<QWidget *> order = {window.txt(0),
                                              window.txt(1),
                                              window.txt(2),
                                              window.txt(3),
                                              window.Text2(),
                                              window.Text3(),
                                              window.Text1(),
                                              window.DoPrint()};
        for (std::size_t i = 1; i < order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), order[i]);
        }
        // Shift+Tab walks the same order backwards to the first field.
        for (std::size_t i = order.size() - 1; i > 0; --i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(QApplication::focusWidget(), order[i - 1]);
        }
        QVERIFY2(window.Text1()->toPlainText().isEmpty(), "Tab is no character here");

        // A long listing scrolls under the keyboard, and stays as it was.
        QString lines;
        // Sixty lines are more than Text2 shows at once, so Ctrl+End has something to scroll.
        for (int line = 1; line <= 60; ++line)
            lines += QStringLiteral("ステップ %1\n").arg(line);
        window.py_init_txt2(lines);
        window.Text2()->setFocus();
        QTest::keyClick(window.Text2(), Qt::Key_End, Qt::ControlModifier);
        QVERIFY(window.Text2()->verticalScrollBar()->value() > 0);
        // The listing is read-only, so a letter key changes nothing.
        QTest::keyClick(window.Text2(), Qt::Key_X);
        QCOMPARE(window.Text2()->toPlainText(), lines);

        // Space on the focused print button prints (here: asks for the printer).
        int asked = 0;
        window.PrintPreview1()->setPrinterDialogs(cancelledCounting(&asked));
        window.DoPrint()->setFocus();
        QTest::keyClick(window.DoPrint(), Qt::Key_Space);
        QCOMPARE(asked, 1);
    }

    // Printed to a file, the worksheet is written whole or not at all: a full disk leaves the
    // pupil's earlier file as it was, says why, and leaves nothing half-written behind.
    void printToFileIsWholeOrNothing()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString target = folder.filePath(QStringLiteral("レポート.pdf"));
        // Stands for a worksheet printed earlier, which a failed print must leave as it was.
        const QByteArray before = "%PDF-1.4 last week's worksheet";
        {
            QFile old(target);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write(before);
        }
        ReportTexts texts;
        frmPrint window(texts);
        window.txt(3)->setText(QStringLiteral("やまだ"));
        window.PrintPreview1()->setPrinterDialogs(printingToFile(target));

        PrintResult failed;
        {
            // Kept inside this block so that the second print below runs without the 4096-byte
            // limit.
            test::FileSizeLimit full(4096);
            failed = window.printWorksheet();
        }
        QCOMPARE(failed.outcome, PrintResult::Outcome::Failed);
        QVERIFY(!failed.error.isEmpty());
        QCOMPARE(contentsOf(target), before);
        // Hidden files are listed too, so any temporary file left beside the target would fail
        // this.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("レポート.pdf")});

        const PrintResult printed = window.printWorksheet();
        QCOMPARE(printed.outcome, PrintResult::Outcome::Printed);
        const QByteArray after = contentsOf(target);
        // A complete PDF starts with its header and ends with its %%EOF trailer.
        QVERIFY(after.startsWith("%PDF-"));
        QVERIFY(after.trimmed().endsWith("%%EOF"));
        // The next print dialog proposes the pupil's file again, not a scratch file.
        QCOMPARE(window.PrintPreview1()->printer()->outputFileName(), target);
    }

    // A teacher printing a class set to files chooses "Print to File (PDF)" once: every later
    // worksheet starts there again, proposing its own pupil's file in the folder of the last.
    void printingToAFileIsRemembered()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        ReportTexts texts;
        {
            // The first window prints to a file and is destroyed before the next one opens; only
            // what it stored links the two.
            frmPrint first(texts);
            first.txt(3)->setText(QStringLiteral("はなこ"));
            first.PrintPreview1()->setPrinterDialogs(
                printingToFile(folder.filePath(QStringLiteral("a.pdf"))));
            QCOMPARE(first.printWorksheet().outcome, PrintResult::Outcome::Printed);
        }
        frmPrint next(texts);
        next.txt(0)->setText(QStringLiteral("5"));
        next.txt(3)->setText(QStringLiteral("たろう"));
        SeenPrinter seen;
        next.PrintPreview1()->setPrinterDialogs(watchedAndCancelled(&seen));
        QCOMPARE(next.printWorksheet().outcome, PrintResult::Outcome::Cancelled);
        QCOMPARE(seen.format, QPrinter::PdfFormat);
        // The proposed name is built from the details: year 5 and name たろう give レポート_5年_たろう.pdf,
        // in the folder of the last file.
        QCOMPARE(seen.fileName, folder.filePath(QStringLiteral("レポート_5年_たろう.pdf")));
    }

    // A printer remembered from an earlier lesson that is no longer there is not proposed.
    void aPrinterThatHasGoneIsNotProposed()
    {
        const QString gone = QStringLiteral("理科室のプリンター");
        {
            // These are the settings keys for file output and for the last printer; the printer
            // named here does not exist on the test machine.
            QSettings settings(QStringLiteral("Lumora"), QStringLiteral("Lumora"));
            settings.setValue(QStringLiteral("printing/toFile"), false);
            settings.setValue(QStringLiteral("printing/printer"), gone);
        }
        ReportTexts texts;
        frmPrint window(texts);
        SeenPrinter seen;
        window.PrintPreview1()->setPrinterDialogs(watchedAndCancelled(&seen));
        QCOMPARE(window.printWorksheet().outcome, PrintResult::Outcome::Cancelled);
        QVERIFY(seen.printerName != gone);
    }

    // Impressions too long for the page: the pupil is told before the print dialog, and either
    // prints every page (the dialog proposing all of them) or goes back with nothing printed.
    void longImpressionsAskBeforePrinting_data()
    {
        QTest::addColumn<bool>("printAll");
        QTest::newRow("print all pages") << true;
        QTest::newRow("go back") << false;
    }

    void longImpressionsAskBeforePrinting()
    {
        QFETCH(bool, printAll);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString target = folder.filePath(QStringLiteral("sheet.pdf"));
        ReportTexts texts;
        frmPrint window(texts);
        QString impressions;
        // Thirty numbered lines plus a closing word are more than one page holds.
        for (int line = 1; line <= 30; ++line)
            impressions += QStringLiteral("%1行目\n").arg(line);
        impressions += QStringLiteral("おわり");
        window.Text1()->setPlainText(impressions);
        std::pair<int, int> offered{0, 0};
        window.PrintPreview1()->setPrinterDialogs(printingToFile(target, &offered));

        QString asked;
        QTimer watcher;
        // printWorksheet blocks inside the message box, so this timer, polling every 10 ms, reads
        // the question and clicks a button. The button in AcceptRole is the one that prints every
        // page.
        connect(&watcher, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            asked = box->text();
            for (QAbstractButton *button : box->buttons()) {
                const bool isPrintAll = box->buttonRole(button) == QMessageBox::AcceptRole;
                if (isPrintAll == printAll) {
                    button->click();
                    return;
                }
            }
        });
        watcher.start(10);
        const PrintResult result = window.printWorksheet();
        watcher.stop();

        QVERIFY2(asked.startsWith(QStringLiteral("感想が長すぎて1ページに収まりません。")),
                 qPrintable(asked));
        // The question also names how many pages the impressions need.
        QVERIFY(asked.contains(QStringLiteral("2 ページ")));
        if (!printAll) {
            QCOMPARE(result.outcome, PrintResult::Outcome::Cancelled);
            // Going back happens before the print dialog, so no pages were ever offered and no
            // file exists.
            QCOMPARE(offered, std::make_pair(0, 0));
            QVERIFY(!QFile::exists(target));
            QCOMPARE(window.Text1()->toPlainText(), impressions);
            return;
        }
        QCOMPARE(result.outcome, PrintResult::Outcome::Printed);
        // The print dialog offers pages 1 to 2, the PDF has two pages, and the last word of the
        // impressions is on page 2.
        QCOMPARE(offered, std::make_pair(1, 2));
        QCOMPARE(test::pdfPageCount(target), 2);
        const std::vector<test::PdfWord> words = test::pdfWords(target);
        const auto last = std::find_if(words.begin(), words.end(), [](const test::PdfWord &w) {
            return w.text == QStringLiteral("おわり");
        });
        QVERIFY(last != words.end());
        QCOMPARE(last->page, 2);
    }

    // Closing with impressions typed and not printed asks first; going back keeps the window
    // and what was written. Nothing written, or written and printed as it stands: no question.
    void closingAsksForUnprintedImpressions_data()
    {
        // Columns: the impressions set before closing, whether to print first, text typed after
        // printing, how to close, the scripted answer, whether a question is expected, and whether
        // the window is expected to close.
        QTest::addColumn<QString>("impressions");
        QTest::addColumn<bool>("printFirst");
        QTest::addColumn<QString>("addedAfterPrinting");
        QTest::addColumn<Closing>("how");
        QTest::addColumn<bool>("answerClose");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("closed");

        const QString written = QStringLiteral("赤がきれいでした");
        QTest::newRow("nothing written")
            << QString() << false << QString() << Closing::Escape << true << false << true;
        // Whitespace alone counts as nothing written, so no question is asked.
        QTest::newRow("only spaces and a line break")
            << QStringLiteral("  \n ") << false << QString() << Closing::CloseBox << true << false
            << true;
        QTest::newRow("not printed, Escape, close")
            << written << false << QString() << Closing::Escape << true << true << true;
        QTest::newRow("not printed, Escape, go back")
            << written << false << QString() << Closing::Escape << false << true << false;
        QTest::newRow("not printed, close box, go back")
            << written << false << QString() << Closing::CloseBox << false << true << false;
        QTest::newRow("printed") << written << true << QString() << Closing::CloseBox << false
                                 << false << true;
        // Typing after printing makes the impressions unprinted again, so the close asks, and
        // going back keeps the window open.
        QTest::newRow("changed after printing")
            << written << true << QStringLiteral("！") << Closing::Escape << false << true << false;
    }

    void closingAsksForUnprintedImpressions()
    {
        QFETCH(QString, impressions);
        QFETCH(bool, printFirst);
        QFETCH(QString, addedAfterPrinting);
        QFETCH(Closing, how);
        QFETCH(bool, answerClose);
        QFETCH(bool, asked);
        QFETCH(bool, closed);

        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        ReportTexts texts;
        frmPrint window(texts);
        test::ScriptedReportQuestions *questions = scriptQuestions(window, answerClose);
        window.PrintPreview1()->setPrinterDialogs(
            printingToFile(folder.filePath(QStringLiteral("sheet.pdf"))));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.Text1()->setFocus();
        window.Text1()->setPlainText(impressions);
        // Moving the cursor to the end makes the text typed after printing go after the
        // impressions.
        window.Text1()->moveCursor(QTextCursor::End);
        if (printFirst)
            QCOMPARE(window.printWorksheet().outcome, PrintResult::Outcome::Printed);
        typeText(window.Text1(), addedAfterPrinting);

        closeWindow(window, how);
        QCOMPARE(questions->closeQuestions, asked ? 1 : 0);
        QCOMPARE(!window.isVisible(), closed);
        // Whatever the answer, the impressions are kept as typed.
        QCOMPARE(window.Text1()->toPlainText(), impressions + addedAfterPrinting);
    }

    // The question itself: Japanese a pupil reads, and going back is what Enter and Escape do.
    void closeQuestionGoesBackByDefault()
    {
        // No scripted questions are installed, so a real message box is shown and is answered
        // through the timer below.
        ReportTexts texts;
        frmPrint window(texts);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.Text1()->setPlainText(QStringLiteral("たのしかった"));

        QString asked;
        QStringList buttons;
        QTimer watcher;
        connect(&watcher, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            asked = box->windowTitle() + u'|' + box->text();
            for (QAbstractButton *button : box->buttons())
                buttons << button->text();
            // The default button must also be the escape button, so Return and Escape both go
            // back.
            QCOMPARE(static_cast<QAbstractButton *>(box->defaultButton()), box->escapeButton());
            // Return presses the default button; the window must still be visible afterwards.
            QTest::keyClick(box, Qt::Key_Return);
        });
        watcher.start(10);
        window.close();
        watcher.stop();

        QCOMPARE(asked,
                 QStringLiteral("レポート|感想をまだ印刷していません。\n印刷しないで閉じますか？"));
        // The buttons are 閉じる (close) and then 戻る (back).
        QCOMPARE(buttons, (QStringList{QStringLiteral("閉じる"), QStringLiteral("戻る")}));
        QVERIFY(window.isVisible());
        QCOMPARE(window.Text1()->toPlainText(), QStringLiteral("たのしかった"));
    }

    // Year, class, number and name come back at the next opening and the next start, however
    // the window was left; the pupil then starts in the impressions.
    void detailsComeBackAtTheNextOpening_data()
    {
        QTest::addColumn<Closing>("how");
        QTest::addColumn<bool>("printed");
        QTest::newRow("Escape") << Closing::Escape << false;
        QTest::newRow("close box") << Closing::CloseBox << false;
        QTest::newRow("printed, then the editor ended") << Closing::CloseBox << true;
    }

    void detailsComeBackAtTheNextOpening()
    {
        QFETCH(Closing, how);
        QFETCH(bool, printed);
        const QStringList details{QStringLiteral("5"),
                                  QStringLiteral("2"),
                                  QStringLiteral("17"),
                                  QStringLiteral("やまだ はなこ")};
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        ReportTexts texts;
        {
            frmPrint first(texts);
            // With no stored details, the first opening puts focus on the year field.
            QVERIFY2(first.focusWidget() == first.txt(0), "a first opening starts at the year");
            first.show();
            QVERIFY(QTest::qWaitForWindowExposed(&first));
            for (int field = 0; field < 4; ++field)
                typeText(first.txt(field), details[field]);
            if (printed) {
                first.PrintPreview1()->setPrinterDialogs(
                    printingToFile(folder.filePath(QStringLiteral("sheet.pdf"))));
                QCOMPARE(first.printWorksheet().outcome, PrintResult::Outcome::Printed);
                // The editor ends with the window still open: nothing closes it.
                first.hide();
            } else {
                closeWindow(first, how);
                QVERIFY(!first.isVisible());
            }
        }

        // In the settings file, where the next start reads them.
        const QSettings settings(QStringLiteral("Lumora"), QStringLiteral("Lumora"));
        // Stored under report/name in the pupil's settings.
        QCOMPARE(settings.value(QStringLiteral("report/name")).toString(), details[3]);

        frmPrint next(texts);
        for (int field = 0; field < 4; ++field)
            QCOMPARE(next.txt(field)->text(), details[field]);
        // Once the details are filled in from the settings, the window starts in the impressions
        // box.
        QCOMPARE(next.focusWidget(), next.Text1());
    }

    // The year and class a school set for everyone are there for a pupil with no settings of
    // their own (a profile wiped at logoff). What the pupil changes is the pupil's; what the
    // pupil leaves stays the school's, so the school's next change reaches the pupil too.
    void schoolYearAndClass()
    {
        // A system-wide settings file stands for what the school sets for every pupil.
        test::PrivateConfig config(test::PrivateConfig::Scope::SystemOnly);
        QVERIFY(config.isValid());
        const auto schoolSets = [&](const QByteArray &settings) {
            QFile file(config.systemFile(QStringLiteral("Lumora.conf")));
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(settings);
        };
        // The school sets year 5 and class 2.
        schoolSets("[report]\nyear=5\nclass=2\n");
        ReportTexts texts;
        {
            frmPrint first(texts);
            QCOMPARE(first.txt(0)->text(), QStringLiteral("5"));
            QCOMPARE(first.txt(1)->text(), QStringLiteral("2"));
            QCOMPARE(first.txt(2)->text(), QString());
            first.show();
            QVERIFY(QTest::qWaitForWindowExposed(&first));
            // Selecting first makes the typed "3" replace the school's class 2 instead of being
            // refused.
            first.txt(1)->selectAll();
            typeText(first.txt(1), QStringLiteral("3"));
            typeText(first.txt(2), QStringLiteral("12"));
            closeWindow(first, Closing::Escape);
        }
        {
            // The pupil's own file, without the system's that QSettings would fall back on.
            QSettings pupil(QStringLiteral("Lumora"), QStringLiteral("Lumora"));
            // Without fallbacks, only what the pupil changed is visible here.
            pupil.setFallbacksEnabled(false);
            QVERIFY2(!pupil.contains(QStringLiteral("report/year")),
                     "the school's year, left as it was, is copied into the pupil's settings");
            QCOMPARE(pupil.value(QStringLiteral("report/class")).toString(), QStringLiteral("3"));
        }

        // After the school changes to year 6 and class 4, the untouched year follows the school,
        // while the pupil's class 3 and number 12 stay.
        schoolSets("[report]\nyear=6\nclass=4\n");
        frmPrint next(texts);
        QCOMPARE(next.txt(0)->text(), QStringLiteral("6"));
        QCOMPARE(next.txt(1)->text(), QStringLiteral("3"));
        QCOMPARE(next.txt(2)->text(), QStringLiteral("12"));

        // What the school sets meets the fields' rules as the pupil's own does.
        m_settings.clear();
        // The quoted class "2 組" is read from the file as 2 組.
        schoolSets("[report]\nyear=5a\nclass=\"2 組\"\n");
        frmPrint edited(texts);
        QCOMPARE(edited.txt(0)->text(), QStringLiteral("5"));
        // "5a" keeps "5". For the class, "2" and the space are kept and 組 is dropped, giving "2 ".
        QCOMPARE(edited.txt(1)->text(), QStringLiteral("2 "));
    }

    // The settings file is one anyone can edit; what it holds still meets the fields' rules.
    void detailsFromTheSettingsKeepTheFieldsRules()
    {
        {
            QSettings settings(QStringLiteral("Lumora"), QStringLiteral("Lumora"));
            settings.setValue(QStringLiteral("report/year"), QStringLiteral("3a"));
            settings.setValue(QStringLiteral("report/class"), QStringLiteral("組1"));
            // "3a" keeps "3", "組1" keeps "1", "12345" is cut to "12", and the 30-character name is
            // cut to kNameLength.
            settings.setValue(QStringLiteral("report/number"), QStringLiteral("12345"));
            settings.setValue(QStringLiteral("report/name"), QString(30, u'名'));
        }
        ReportTexts texts;
        frmPrint window(texts);
        QCOMPARE(window.txt(0)->text(), QStringLiteral("3"));
        QCOMPARE(window.txt(1)->text(), QStringLiteral("1"));
        QCOMPARE(window.txt(2)->text(), QStringLiteral("12"));
        QCOMPARE(window.txt(3)->text(), QString(frmPrint::kNameLength, u'名'));
    }

    // The impressions come back at the next opening from the main window while the program is
    // unchanged; every opening shows the program as it is.
    void impressionsComeBackWhileTheProgramIsUnchanged()
    {
        // The main window shows the report as a modal frmPrint, so each showReport call returns
        // only after the timer closes the window.
        frmMain main;
        QVERIFY(main.program().setColour(0, LedColour::Red));
        struct Opening
        {
            QString listing;
            QString impressions;
            QString name;
            int closeQuestions = 0;
        };
        std::vector<Opening> openings;
        QTimer watcher;
        // The timer stops itself at its first sight of the report, so each opening is handled
        // exactly once. On the first opening it types a name and impressions; every opening ends
        // with Escape and a scripted close answer.
        connect(&watcher, &QTimer::timeout, [&] {
            auto *window = qobject_cast<frmPrint *>(QApplication::activeModalWidget());
            if (!window)
                return;
            watcher.stop();
            Opening seen{window->Text2()->toPlainText(),
                         window->Text1()->toPlainText(),
                         window->txt(3)->text()};
            if (openings.empty()) {
                typeText(window->txt(3), QStringLiteral("なまえ"));
                typeText(window->Text1(), QStringLiteral("赤がきれい"));
            }
            test::ScriptedReportQuestions *questions = scriptQuestions(*window, true);
            QTest::keyClick(window->Text1(), Qt::Key_Escape);
            seen.closeQuestions = questions->closeQuestions;
            openings.push_back(seen);
        });
        const auto open = [&] {
            watcher.start(10);
            main.showReport();
        };
        open();
        open();
        // Changing the program between the second and third openings is what should discard the
        // impressions.
        QVERIFY(main.program().setColour(1, LedColour::Green));
        open();
        QCOMPARE(openings.size(), 3u);

        QCOMPARE(openings[0].impressions, QString());
        // The impressions typed on the first opening were not printed, so closing asked once.
        QCOMPARE(openings[0].closeQuestions, 1);
        QCOMPARE(openings[1].impressions, QStringLiteral("赤がきれい"));
        QCOMPARE(openings[1].name, QStringLiteral("なまえ"));
        QCOMPARE(openings[1].closeQuestions, 1);
        // After the change, the impressions start empty again, while the name, kept in the
        // settings, stays.
        QCOMPARE(openings[2].impressions, QString());
        QCOMPARE(openings[2].name, QStringLiteral("なまえ"));
        QVERIFY(!openings[1].listing.contains(QStringLiteral("緑色")));
        QVERIFY(openings[2].listing.contains(QStringLiteral("緑色")));
        // The main window's ReportTexts hold the latest print lines as well.
        QVERIFY(main.reportTexts().printStepLines.find("緑色") != std::string::npos);
        // Opening and closing the report leaves the program unmarked as changed.
        QVERIFY(!main.program().changed);
    }

    // A screen reader names every box by the words beside it and reads each listing; the print
    // picture is a button named 印刷.
    void screenReaderNamesEveryBox()
    {
        ReportTexts texts;
        frmPrint window(texts);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        struct Expected
        {
            QWidget *widget;
            const char *name;
            QAccessible::Role role;
        };
        const Expected rows[] = {
            {window.txt(0), "年", QAccessible::EditableText},
            {window.txt(1), "組", QAccessible::EditableText},
            {window.txt(2), "番", QAccessible::EditableText},
            {window.txt(3), "名前", QAccessible::EditableText},
            {window.Text2(), "制御プログラム", QAccessible::EditableText},
            {window.Text3(), "センサー制御", QAccessible::EditableText},
            {window.Text1(), "感想", QAccessible::EditableText},
        };
        // Each box needs its name, the editable-text role, focusability and a Tab stop.
        for (const Expected &row : rows) {
            QAccessibleInterface *face = QAccessible::queryAccessibleInterface(row.widget);
            QVERIFY(face);
            QCOMPARE(face->text(QAccessible::Name), QString::fromUtf8(row.name));
            QCOMPARE(face->role(), row.role);
            QVERIFY2(face->state().focusable, row.name);
            QVERIFY2(row.widget->focusPolicy() & Qt::TabFocus, row.name);
        }
        QVERIFY(QAccessible::queryAccessibleInterface(window.Text2())->state().readOnly);
        QVERIFY(!QAccessible::queryAccessibleInterface(window.Text1())->state().readOnly);

        // The accessible text of the listing is the shown text, with LF rather than CR LF.
        window.py_init_txt2(QStringLiteral("1 赤 1.0\r\n2 青 2.0\r\n"));
        QAccessibleTextInterface *listing = QAccessible::queryAccessibleInterface(window.Text2())
                                                ->textInterface();
        QVERIFY(listing);
        QCOMPARE(listing->text(0, listing->characterCount()),
                 QStringLiteral("1 赤 1.0\n2 青 2.0\n"));

        QAccessibleInterface *print = QAccessible::queryAccessibleInterface(window.DoPrint());
        QVERIFY(print);
        QCOMPARE(print->text(QAccessible::Name), QStringLiteral("印刷"));
        QCOMPARE(print->role(), QAccessible::Button);
        QVERIFY(window.DoPrint()->focusPolicy() & Qt::TabFocus);
        QCOMPARE(QAccessible::queryAccessibleInterface(&window)->text(QAccessible::Name),
                 QStringLiteral("レポート"));
    }

    // How much more the impressions take is shown, also to a screen reader; at the limit it
    // stands at 0 in red and typing more is still refused.
    void remainingCharactersAreShown()
    {
        ReportTexts texts;
        frmPrint window(texts);
        QLabel *remaining = window.lblRemaining();
        const QColor normal = remaining->palette().color(QPalette::WindowText);
        // The count is 280 minus the current length: 280 when empty and 277 after three
        // characters.
        QCOMPARE(remaining->text(), QStringLiteral("あと 280 文字"));
        typeText(window.Text1(), QStringLiteral("あいう"));
        QCOMPARE(remaining->text(), QStringLiteral("あと 277 文字"));
        // The same words are the impressions box's accessible description, so a screen reader
        // hears the count too.
        QCOMPARE(window.Text1()->accessibleDescription(), remaining->text());

        // With 279 characters and the cursor at the end, one character is left and the label keeps
        // its normal colour.
        window.Text1()->setPlainText(QString(frmPrint::kImpressionsLength - 1, u'光'));
        window.Text1()->moveCursor(QTextCursor::End);
        QCOMPARE(remaining->text(), QStringLiteral("あと 1 文字"));
        QCOMPARE(remaining->palette().color(QPalette::WindowText), normal);
        // Of "xy", only x fits, which brings the length to 280 and the count to 0.
        typeText(window.Text1(), QStringLiteral("xy"));
        QCOMPARE(window.Text1()->toPlainText().size(), frmPrint::kImpressionsLength);
        QCOMPARE(remaining->text(), QStringLiteral("あと 0 文字"));
        QVERIFY(remaining->palette().color(QPalette::WindowText) != normal);

        // Seen whole, above the impressions, clear of "感想".
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(remaining->isVisible());
        QVERIFY(remaining->geometry().bottom() < window.Text1()->geometry().top());
        // The widest count, at 280, must fit the label without being cut.
        QVERIFY(remaining->fontMetrics().horizontalAdvance(QStringLiteral("あと 280 文字"))
                <= remaining->contentsRect().width());
        const QLabel *heading = nullptr;
        for (const QLabel *label : window.findChildren<QLabel *>()) {
            if (label->text() == QStringLiteral("感想"))
                heading = label;
        }
        QVERIFY(heading);
        // The label must not overlap the 感想 heading.
        QVERIFY(!remaining->geometry().intersects(heading->geometry()));
    }
};

// QTEST_MAIN runs every private slot above in order, with the _data slots supplying their rows.
QTEST_MAIN(ReportWindowTest)
#include "report_window_test.moc"
