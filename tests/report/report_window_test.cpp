#include "report/report_window.h"

#include "editor/main_window.h"
#include "report/page_output/print_preview.h"
#include "report/page_output/printer_dialogs.h"
#include "widgets/picture_button.h"

#include "file_size_limit.h"
#include "pdf_words.h"
#include "private_settings.h"
#include "scripted_printer_dialogs.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTimer>

using namespace lumora;

namespace {

// Types text the way a keyboard (or an input method) delivers it, one character a key,
// Japanese included.
void typeText(QWidget *widget, const QString &text)
{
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
    QPrinter::OutputFormat format = QPrinter::NativeFormat;
    QString printerName;
    QString fileName;
};

std::unique_ptr<PrinterDialogs> watchedAndCancelled(SeenPrinter *seen)
{
    return std::make_unique<test::ScriptedPrinterDialogs>(
        test::watchAndCancel([seen](QPrinter &printer) {
            *seen = {printer.outputFormat(), printer.printerName(), printer.outputFileName()};
        }));
}

std::unique_ptr<PrinterDialogs> cancelledCounting(int *asked)
{
    return std::make_unique<test::ScriptedPrinterDialogs>([asked](QPrinter &, int, int) {
        ++*asked;
        return false;
    });
}

std::unique_ptr<PrinterDialogs> printingToFile(const QString &path,
                                               std::pair<int, int> *offered = nullptr)
{
    return std::make_unique<test::ScriptedPrinterDialogs>(test::printToFile(path, offered));
}

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class ReportWindowTest : public QObject
{
    Q_OBJECT

    test::PrivateSettings m_settings;

private slots:
    void init() { m_settings.clear(); }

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
            QCOMPARE(box->text(), kept.left(std::max<qsizetype>(0, kept.size() - 1)));
        }
    }

    void nameAndImpressionsHaveTheirLimits()
    {
        ReportTexts texts;
        frmPrint window(texts);
        typeText(window.txt(3), QStringLiteral("あいうえおかきくけこさしすせそたちつてとな"));
        QCOMPARE(window.txt(3)->text().size(), 20);
        QVERIFY(window.txt(3)->text().endsWith(QStringLiteral("と")));

        window.Text1()->setPlainText(QString(300, u'光'));
        QCOMPARE(window.Text1()->toPlainText().size(), frmPrint::kImpressionsLength);
        typeText(window.Text1(), QStringLiteral("x"));
        QCOMPARE(window.Text1()->toPlainText().size(), frmPrint::kImpressionsLength);
        window.Text1()->setPlainText(QStringLiteral("一行目\n二行目"));
        QCOMPARE(window.fields().impressions, QStringLiteral("一行目\n二行目"));
    }

    void layoutAndTexts()
    {
        ReportTexts texts;
        frmPrint window(texts);
        QCOMPARE(window.size(), QSize(587, 469));
        QCOMPARE(window.windowTitle(), QStringLiteral("Lumora"));
        QCOMPARE(window.txt(0)->geometry(), QRect(26, 33, 43, 24));
        QCOMPARE(window.txt(3)->geometry(), QRect(283, 33, 210, 24));
        QCOMPARE(window.Text2()->geometry(), QRect(24, 89, 537, 229));
        QCOMPARE(window.Text3()->geometry(), QRect(285, 89, 260, 229));
        QCOMPARE(window.Text1()->geometry(), QRect(24, 344, 537, 112));
        QCOMPARE(window.DoPrint()->geometry(), QRect(503, 29, 58, 29));
        QVERIFY(window.Text2()->isReadOnly());
        QVERIFY(window.Text3()->isReadOnly());
        QVERIFY(!window.Text1()->isReadOnly());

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
        QTest::mousePress(button, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(button->pos(), QPoint(504, 30));
        QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(button->pos(), QPoint(503, 29));
        QCOMPARE(clicks.count(), 1);
        // The click asked for the printer; cancelled, nothing was printed.
        QCOMPARE(asked, 1);
        QVERIFY(!window.PrintPreview1()->sendToPrinter());
    }

    // A sensor text longer than its box can be scrolled to its end with a scroll bar; a short
    // one shows none.
    void sensorTextScrollsWhenLong()
    {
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
        const QString full = QString(140, u'あ') + QString(140, u'い');
        box->setPlainText(full);
        QTextCursor cursor = box->textCursor();
        cursor.setPosition(140);
        box->setTextCursor(cursor);
        typeText(box, QStringLiteral("x"));
        QCOMPARE(box->toPlainText(), full);
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(box->toPlainText(), full);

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
        typeText(box, QStringLiteral("z"));
        QVERIFY(box->toPlainText().startsWith(u'z'));
        QCOMPARE(box->toPlainText().size(), frmPrint::kImpressionsLength);
    }

    // Tab and Shift+Tab go through the fields a pupil fills in and the print button, past the
    // listings.
    void tabGoesThroughTheFields()
    {
        ReportTexts texts;
        frmPrint window(texts);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        window.txt(0)->setFocus();
        const std::vector<QWidget *> order = {window.txt(0),
                                              window.txt(1),
                                              window.txt(2),
                                              window.txt(3),
                                              window.Text1(),
                                              window.DoPrint()};
        for (std::size_t i = 1; i < order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), order[i]);
        }
        for (std::size_t i = order.size() - 1; i > 0; --i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(QApplication::focusWidget(), order[i - 1]);
        }
        QVERIFY2(window.Text1()->toPlainText().isEmpty(), "Tab is no character here");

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
            test::FileSizeLimit full(4096);
            failed = window.printWorksheet();
        }
        QCOMPARE(failed.outcome, PrintResult::Outcome::Failed);
        QVERIFY(!failed.error.isEmpty());
        QCOMPARE(contentsOf(target), before);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("レポート.pdf")});

        const PrintResult printed = window.printWorksheet();
        QCOMPARE(printed.outcome, PrintResult::Outcome::Printed);
        const QByteArray after = contentsOf(target);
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
        QCOMPARE(seen.fileName, folder.filePath(QStringLiteral("レポート_5年_たろう.pdf")));
    }

    // A printer remembered from an earlier lesson that is no longer there is not proposed.
    void aPrinterThatHasGoneIsNotProposed()
    {
        const QString gone = QStringLiteral("理科室のプリンター");
        {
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
        for (int line = 1; line <= 30; ++line)
            impressions += QStringLiteral("%1行目\n").arg(line);
        impressions += QStringLiteral("おわり");
        window.Text1()->setPlainText(impressions);
        std::pair<int, int> offered{0, 0};
        window.PrintPreview1()->setPrinterDialogs(printingToFile(target, &offered));

        QString asked;
        QTimer watcher;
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
        QVERIFY(asked.contains(QStringLiteral("2 ページ")));
        if (!printAll) {
            QCOMPARE(result.outcome, PrintResult::Outcome::Cancelled);
            QCOMPARE(offered, std::make_pair(0, 0));
            QVERIFY(!QFile::exists(target));
            QCOMPARE(window.Text1()->toPlainText(), impressions);
            return;
        }
        QCOMPARE(result.outcome, PrintResult::Outcome::Printed);
        QCOMPARE(offered, std::make_pair(1, 2));
        QCOMPARE(test::pdfPageCount(target), 2);
        const std::vector<test::PdfWord> words = test::pdfWords(target);
        const auto last = std::find_if(words.begin(), words.end(), [](const test::PdfWord &w) {
            return w.text == QStringLiteral("おわり");
        });
        QVERIFY(last != words.end());
        QCOMPARE(last->page, 2);
    }

    // Every opening from the main window starts with empty fields and the program as it is.
    void reopeningStartsAfresh()
    {
        frmMain main;
        QVERIFY(main.program().setColour(0, LedColour::Red));
        QStringList listings;
        int openings = 0;
        QTimer watcher;
        connect(&watcher, &QTimer::timeout, [&] {
            auto *window = qobject_cast<frmPrint *>(QApplication::activeModalWidget());
            if (!window)
                return;
            ++openings;
            QVERIFY(window->txt(3)->text().isEmpty());
            listings << window->Text2()->toPlainText();
            window->txt(3)->setText(QStringLiteral("なまえ"));
            window->close();
        });
        watcher.start(10);
        main.showReport();
        QVERIFY(main.program().setColour(1, LedColour::Green));
        main.showReport();
        QCOMPARE(openings, 2);
        QVERIFY(!listings[0].contains(QStringLiteral("緑色")));
        QVERIFY(listings[1].contains(QStringLiteral("緑色")));
        QVERIFY(main.reportTexts().printStepLines.find("緑色") != std::string::npos);
        QVERIFY(!main.program().changed);
    }
};

QTEST_MAIN(ReportWindowTest)
#include "report_window_test.moc"
