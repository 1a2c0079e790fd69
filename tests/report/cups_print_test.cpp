// Printing through the real print path: QPrinter hands the job to CUPS, a private scheduler runs
// the filters, and cups-pdf writes the PDF that a person's printer would have received. The
// harness script (tests/support/cups/private-cups.sh) keeps the scheduler, its queue and its
// output inside a temporary folder and listens only on a Unix socket.

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontInfo>
#include <QLineEdit>
#include <QPageSize>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <unistd.h>

#include <functional>
#include <memory>
#include <optional>
#include <tuple>

#include "model/light_program.h"
#include "page_output/print_preview.h"
#include "page_output/printer_dialogs.h"
#include "report/report_texts.h"
#include "report/report_window.h"

#include "private_config.h"
#include "private_settings.h"
#include "scripted_printer_dialogs.h"

namespace {

const QString kQueue = QStringLiteral("LumoraPDF");

// A mixed line the way the worksheet mixes them: Japanese words and Latin ones in the Japanese
// face. No digits: Qt 6.4 writes no ToUnicode entry for Noto Sans CJK's digit glyphs, so no PDF
// Qt makes in that face, printed or exported, gives its digits back to pdftotext.
const QString kJapaneseWord = QStringLiteral("ひかりのプログラム");
const QString kLine = kJapaneseWord + QStringLiteral(" Lumora light");

// Where the line's baseline starts, from the paper's top left corner.
constexpr double kTextLeftMm = 25.0;
constexpr double kTextBaselineMm = 40.0;
constexpr double kPointsPerMm = 72.0 / 25.4;

// Generous: the scheduler, pdftops and Ghostscript all run under a loaded CI machine.
constexpr int kPdfTimeoutMs = 60'000;
constexpr int kToolTimeoutMs = 30'000;

struct ToolResult
{
    bool ok = false;
    QString output;
    QString errors;
};

ToolResult runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    ToolResult result;
    if (!process.waitForStarted(kToolTimeoutMs)) {
        result.errors = QStringLiteral("%1 did not start: %2").arg(program, process.errorString());
        return result;
    }
    if (!process.waitForFinished(kToolTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        result.errors = QStringLiteral("%1 did not finish in time").arg(program);
        return result;
    }
    result.output = QString::fromUtf8(process.readAllStandardOutput());
    result.errors = QString::fromUtf8(process.readAllStandardError());
    result.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return result;
}

// One word's box as pdftotext -bbox reports it, in points from the page's top left corner.
struct WordBox
{
    QString word;
    double xMin = 0;
    double yMin = 0;
    double xMax = 0;
    double yMax = 0;
};

QList<WordBox> wordBoxes(const QString &bboxHtml)
{
    static const QRegularExpression wordPattern(QStringLiteral(
        R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">)re"
        R"re(([^<]*)</word>)re"));
    QList<WordBox> boxes;
    for (auto it = wordPattern.globalMatch(bboxHtml); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        boxes.append({match.captured(5),
                      match.captured(1).toDouble(),
                      match.captured(2).toDouble(),
                      match.captured(3).toDouble(),
                      match.captured(4).toDouble()});
    }
    return boxes;
}

std::optional<WordBox> findWord(const QList<WordBox> &boxes, const QString &word)
{
    for (const WordBox &box : boxes) {
        if (box.word == word)
            return box;
    }
    return std::nullopt;
}

QString pdfInfoField(const QString &info, const QString &field)
{
    const QRegularExpression pattern(QStringLiteral("^%1:\\s*(.*)$").arg(field),
                                     QRegularExpression::MultilineOption);
    return pattern.match(info).captured(1).trimmed();
}

} // namespace

class CupsPrintTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void queueIsListedByQt();
    void printedPageKeepsTextAndPlace();
    void worksheetComesOutOfTheQueue();
    void chosenPrinterIsProposedForTheNextWorksheet();
    void schoolPrinterIsProposedUntilThePupilChoosesAnother();

private:
    // Waits until the queue has finished its jobs and one PDF not returned before lies in the
    // output folder, and returns its path; an empty string (with a failure recorded) otherwise.
    QString waitForPdf();
    // The PDF's text as pdftotext extracts it (UTF-8), empty with a failure recorded on error.
    QString pdfText(const QString &path);
    QString pdfInfo(const QString &path);
    bool queueHasUnfinishedJobs();
    QString harnessLogs() const;
    bool runHarness(const QStringList &arguments, QString *output);

    lumora::test::PrivateSettings m_settings;
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_outputFolder;
    QSet<QString> m_seenPdfs;
    bool m_started = false;
};

bool CupsPrintTest::runHarness(const QStringList &arguments, QString *output)
{
    QProcess harness;
    // Through bash, so a checkout that lost the script's executable bit still runs it.
    harness.start(QStringLiteral("bash"),
                  QStringList{QStringLiteral(LUMORA_CUPS_HARNESS)} + arguments);
    if (!harness.waitForStarted(kToolTimeoutMs) || !harness.waitForFinished(2 * kToolTimeoutMs)) {
        harness.kill();
        harness.waitForFinished();
        qWarning("private-cups.sh %s did not run to its end", qPrintable(arguments.join(' ')));
        return false;
    }
    const QString errors = QString::fromUtf8(harness.readAllStandardError());
    if (output)
        *output = QString::fromUtf8(harness.readAllStandardOutput());
    if (harness.exitStatus() != QProcess::NormalExit || harness.exitCode() != 0) {
        qWarning("private-cups.sh %s failed:\n%s",
                 qPrintable(arguments.join(' ')),
                 qPrintable(errors));
        return false;
    }
    return true;
}

void CupsPrintTest::initTestCase()
{
    if (geteuid() != 0)
        QSKIP("cups-pdf runs only under a scheduler running as root; run this test as root");

    // lp, the user CUPS runs filters as, must reach the folder: the system temporary folder.
    m_folder = std::make_unique<QTemporaryDir>(QDir::tempPath()
                                               + QStringLiteral("/lumora-cups-XXXXXX"));
    QVERIFY2(m_folder->isValid(), qPrintable(m_folder->errorString()));
    m_outputFolder = m_folder->filePath(QStringLiteral("out"));

    // Given this process's id, the harness stops the scheduler by itself should the test die
    // before cleanupTestCase.
    QString exportLine;
    QVERIFY2(runHarness({QStringLiteral("start"),
                         m_folder->path(),
                         QStringLiteral("--stop-when-gone"),
                         QString::number(QCoreApplication::applicationPid())},
                        &exportLine),
             "the private CUPS scheduler did not start (see the warning above)");
    m_started = true;

    const QString prefix = QStringLiteral("export CUPS_SERVER=");
    exportLine = exportLine.trimmed();
    QVERIFY2(exportLine.startsWith(prefix), qPrintable(exportLine));
    const QString socket = exportLine.mid(prefix.size());
    QCOMPARE(socket, m_folder->filePath(QStringLiteral("cups.sock")));
    QVERIFY(QFileInfo(socket).exists());

    // libcups reads CUPS_SERVER once, on its first connection, and Qt's CUPS plugin connects
    // when a print class is first used: this must come before any QPrinter or QPrinterInfo.
    qputenv("CUPS_SERVER", socket.toLocal8Bit());
}

void CupsPrintTest::cleanupTestCase()
{
    if (m_started) {
        QVERIFY(runHarness({QStringLiteral("stop"), m_folder->path()}, nullptr));
        m_started = false;
    }
    // The printed PDFs and the scheduler's and cups-pdf's logs, to look at by hand.
    if (m_folder && qEnvironmentVariableIsSet("LUMORA_KEEP_CUPS_FOLDER")) {
        m_folder->setAutoRemove(false);
        qInfo("kept %s", qPrintable(m_folder->path()));
    }
}

void CupsPrintTest::queueIsListedByQt()
{
    QVERIFY2(QPrinterInfo::availablePrinterNames().contains(kQueue),
             qPrintable(QPrinterInfo::availablePrinterNames().join(QStringLiteral(", "))));
    const QPrinterInfo info = QPrinterInfo::printerInfo(kQueue);
    QVERIFY(!info.isNull());
    QCOMPARE(info.printerName(), kQueue);
    QCOMPARE(info.state(), QPrinter::Idle);
    QVERIFY(info.supportedPageSizes().contains(QPageSize(QPageSize::A4)));
}

void CupsPrintTest::printedPageKeepsTextAndPlace()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(kQueue);
    QCOMPARE(printer.outputFormat(), QPrinter::NativeFormat);
    QVERIFY2(printer.isValid(), "Qt does not see the private queue");
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    // Coordinates from the paper's corner, so positions in the PDF read back the same.
    printer.setFullPage(true);
    printer.setDocName(QStringLiteral("cups-print-test"));

    QFont font(QStringLiteral("Noto Sans CJK JP"));
    font.setPointSizeF(14);
    QVERIFY2(QFontInfo(font).family().contains(QStringLiteral("Noto Sans CJK"), Qt::CaseInsensitive),
             qPrintable(QFontInfo(font).family()));

    const double dotsPerMm = printer.resolution() / 25.4;
    {
        QPainter painter;
        QVERIFY(painter.begin(&printer));
        painter.setFont(font);
        painter.drawText(QPointF(kTextLeftMm * dotsPerMm, kTextBaselineMm * dotsPerMm), kLine);
        QVERIFY(painter.end());
    }

    const QString pdf = waitForPdf();
    QVERIFY(!pdf.isEmpty());

    const QString info = pdfInfo(pdf);
    QCOMPARE(pdfInfoField(info, QStringLiteral("Pages")), QStringLiteral("1"));
    const QRegularExpressionMatch size = QRegularExpression(
                                             QStringLiteral("^([0-9.]+) x ([0-9.]+) pts"))
                                             .match(pdfInfoField(info, QStringLiteral("Page size")));
    QVERIFY2(size.hasMatch(), qPrintable(info));
    QVERIFY2(qAbs(size.captured(1).toDouble() - 595.28) < 1.5
                 && qAbs(size.captured(2).toDouble() - 841.89) < 1.5,
             qPrintable(info));

    const QString text = pdfText(pdf);
    QVERIFY2(text.contains(kLine), qPrintable(text));

    // The words must land where they were drawn: not shifted by margins, scaled to fit or
    // turned round on the way through the filters.
    const ToolResult bbox = runTool(QStringLiteral("pdftotext"),
                                    {QStringLiteral("-bbox"),
                                     QStringLiteral("-enc"),
                                     QStringLiteral("UTF-8"),
                                     pdf,
                                     QStringLiteral("-")});
    QVERIFY2(bbox.ok, qPrintable(bbox.errors));
    const QList<WordBox> boxes = wordBoxes(bbox.output);
    const std::optional<WordBox> first = findWord(boxes, kJapaneseWord);
    QVERIFY2(first, qPrintable(bbox.output));
    const double left = kTextLeftMm * kPointsPerMm;
    const double baseline = kTextBaselineMm * kPointsPerMm;
    QVERIFY2(qAbs(first->xMin - left) < 2.0,
             qPrintable(QStringLiteral("the line starts at %1 pt, drawn at %2 pt")
                            .arg(first->xMin)
                            .arg(left)));
    // Every word on the page belongs to the one line (the filters may cut a word into pieces
    // where they split the font, so pieces, not words, are compared).
    for (const WordBox &box : boxes) {
        QVERIFY2(box.xMin >= first->xMin && box.yMin < baseline && baseline < box.yMax,
                 qPrintable(QStringLiteral("'%1' at %2,%3..%4 pt, line drawn from %5,%6 pt")
                                .arg(box.word)
                                .arg(box.xMin)
                                .arg(box.yMin)
                                .arg(box.yMax)
                                .arg(left)
                                .arg(baseline)));
    }
}

bool CupsPrintTest::queueHasUnfinishedJobs()
{
    const ToolResult jobs = runTool(QStringLiteral("lpstat"), {QStringLiteral("-o"), kQueue});
    // lpstat that cannot reach the scheduler is no sign the job ended.
    return !jobs.ok || !jobs.output.trimmed().isEmpty();
}

QString CupsPrintTest::harnessLogs() const
{
    QString logs;
    const QDir logFolder(m_folder->filePath(QStringLiteral("log")));
    for (const QString &name :
         {QStringLiteral("error_log"), QStringLiteral("cups-pdf-LumoraPDF_log")}) {
        QFile log(logFolder.filePath(name));
        if (log.open(QIODevice::ReadOnly)) {
            const QByteArray content = log.readAll();
            logs += QStringLiteral("--- %1 (end)\n%2\n")
                        .arg(name, QString::fromUtf8(content.right(4000)));
        }
    }
    return logs;
}

namespace {

// The pupil's choices in the print dialog: the private queue, pages 1 to 1.
class QueueChosen : public lumora::PrinterDialogs
{
public:
    bool print(QPrinter &printer, int, int, QWidget *) override
    {
        printer.setPrinterName(kQueue);
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(1, 1);
        return true;
    }
    bool printSetup(QPrinter &, QWidget *) override { return false; }
    bool pageSetup(QPrinter &, QWidget *) override { return false; }
};

} // namespace

// The report window's print command, through Qt's printer support and the print system, to a
// one-page PDF holding the pupil's worksheet.
void CupsPrintTest::worksheetComesOutOfTheQueue()
{
    lumora::LightProgram program;
    QVERIFY(program.setColour(0, lumora::LedColour::Red));
    QVERIFY(program.placeRepeatStart(0));
    QVERIFY(program.setColour(1, lumora::LedColour::Green));
    QVERIFY(program.placeRepeatEnd(1));
    lumora::ReportTexts texts;
    lumora::frmPrint window(texts);
    window.py_init_txt2(QString::fromStdString(lumora::getProgramText(program, texts)));
    window.setSensorText(QString::fromStdString(lumora::getSensorText(program, texts)));
    window.txt(3)->setText(QStringLiteral("やまだはなこ"));
    window.Text1()->setPlainText(QStringLiteral("ライトがきれいに光りました。"));
    window.PrintPreview1()->setPrinterDialogs(std::make_unique<QueueChosen>());

    QCOMPARE(window.printWorksheet().outcome, lumora::PrintResult::Outcome::Printed);

    const QString pdf = waitForPdf();
    QVERIFY(!pdf.isEmpty());
    QCOMPARE(pdfInfoField(pdfInfo(pdf), QStringLiteral("Pages")), QStringLiteral("1"));
    const QString text = pdfText(pdf);
    for (const char *expected : {"名前",
                                 "やまだはなこ",
                                 "制御プログラム",
                                 "センサー制御",
                                 "リピート開始",
                                 "光センサー制御",
                                 "感想",
                                 "きれいに光りました"}) {
        QVERIFY2(text.contains(QString::fromUtf8(expected)),
                 qPrintable(
                     QStringLiteral("%1 missing from:\n%2").arg(QString::fromUtf8(expected), text)));
    }
}

// A report window opened on empty texts whose print dialog is only looked at: the outcome of
// that first print (cancelled), the printer the dialog was opened with, after which `then` runs
// on the same window.
std::tuple<lumora::PrintResult::Outcome, QPrinter::OutputFormat, QString> openedWithProposal(
    const std::function<void(lumora::frmPrint &)> &then)
{
    const lumora::ReportTexts texts;
    lumora::frmPrint window(texts);
    QPrinter::OutputFormat format = QPrinter::NativeFormat;
    QString printerName;
    window.PrintPreview1()->setPrinterDialogs(std::make_unique<lumora::test::ScriptedPrinterDialogs>(
        lumora::test::watchAndCancel([&](QPrinter &printer) {
            format = printer.outputFormat();
            printerName = printer.printerName();
        })));
    const lumora::PrintResult result = window.printWorksheet();
    then(window);
    return {result.outcome, format, printerName};
}

// Where the last worksheet went is where the next one starts: "Print to File (PDF)" though a
// printer is there, the queue once it has been chosen.
void CupsPrintTest::chosenPrinterIsProposedForTheNextWorksheet()
{
    const auto opened = [](const std::function<void(lumora::frmPrint &)> &print) {
        return openedWithProposal(print);
    };
    const QString file = m_folder->filePath(QStringLiteral("to-file.pdf"));
    opened([&](lumora::frmPrint &window) {
        window.PrintPreview1()->setPrinterDialogs(
            std::make_unique<lumora::test::ScriptedPrinterDialogs>(lumora::test::printToFile(file)));
        QCOMPARE(window.printWorksheet().outcome, lumora::PrintResult::Outcome::Printed);
    });
    QVERIFY(QFileInfo::exists(file));
    const auto [cancelled, format, printerName] = opened([](lumora::frmPrint &window) {
        window.PrintPreview1()->setPrinterDialogs(std::make_unique<QueueChosen>());
        QCOMPARE(window.printWorksheet().outcome, lumora::PrintResult::Outcome::Printed);
    });
    QCOMPARE(cancelled, lumora::PrintResult::Outcome::Cancelled);
    QCOMPARE(format, QPrinter::PdfFormat);
    QVERIFY(!waitForPdf().isEmpty());

    const auto [again, queueFormat, queueName] = opened([](lumora::frmPrint &) {});
    QCOMPARE(again, lumora::PrintResult::Outcome::Cancelled);
    QCOMPARE(queueFormat, QPrinter::NativeFormat);
    QCOMPARE(queueName, kQueue);
}

// The printer a school set for everyone is where a pupil with no settings of their own (a
// wiped profile) prints; a pupil's other choice is the pupil's, and choosing the school's
// printer again leaves nothing of the pupil's behind.
void CupsPrintTest::schoolPrinterIsProposedUntilThePupilChoosesAnother()
{
    m_settings.clear();
    lumora::test::PrivateConfig config(lumora::test::PrivateConfig::Scope::SystemOnly);
    {
        QFile file(config.systemFile(QStringLiteral("Lumora.conf")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[printing]\nprinter=" + kQueue.toUtf8() + "\n");
    }
    // The printer proposed, and then the pupil's choice in the same window when there is one.
    using Choice = std::function<std::unique_ptr<lumora::PrinterDialogs>()>;
    const auto proposed = [](const Choice &choice) {
        const auto [outcome, format, printerName] = openedWithProposal(
            [&](lumora::frmPrint &window) {
                if (!choice)
                    return;
                window.PrintPreview1()->setPrinterDialogs(choice());
                window.printWorksheet();
            });
        Q_UNUSED(outcome);
        return std::make_pair(format, printerName);
    };
    const auto [schoolFormat, schoolName] = proposed(
        [this]() -> std::unique_ptr<lumora::PrinterDialogs> {
            return std::make_unique<lumora::test::ScriptedPrinterDialogs>(
                lumora::test::printToFile(m_folder->filePath(QStringLiteral("own.pdf"))));
        });
    QCOMPARE(schoolFormat, QPrinter::NativeFormat);
    QCOMPARE(schoolName, kQueue);

    // The pupil printed to a file: that is proposed next, then the pupil takes the school's
    // printer again.
    const auto [ownFormat, ownName] = proposed([]() -> std::unique_ptr<lumora::PrinterDialogs> {
        return std::make_unique<QueueChosen>();
    });
    QCOMPARE(ownFormat, QPrinter::PdfFormat);
    QVERIFY(!waitForPdf().isEmpty());
    // The pupil's own file, without the system's that QSettings would fall back on.
    QSettings pupil(QStringLiteral("Lumora"), QStringLiteral("Lumora"));
    pupil.setFallbacksEnabled(false);
    QVERIFY2(!pupil.contains(QStringLiteral("printing/printer"))
                 && !pupil.contains(QStringLiteral("printing/toFile")),
             "the school's printer, chosen as it stands, is copied into the pupil's settings");
    const auto [againFormat, againName] = proposed(Choice());
    QCOMPARE(againFormat, QPrinter::NativeFormat);
    QCOMPARE(againName, kQueue);
}

QString CupsPrintTest::waitForPdf()
{
    const QDeadlineTimer deadline(kPdfTimeoutMs);
    QStringList fresh;
    bool busy = true;
    do {
        const QStringList pdfs = QDir(m_outputFolder)
                                     .entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
        fresh.clear();
        for (const QString &name : pdfs) {
            if (!m_seenPdfs.contains(name))
                fresh.append(name);
        }
        // cups-pdf writes the file in place; it is whole once the job has left the queue.
        busy = queueHasUnfinishedJobs();
        if (!busy)
            break;
        QThread::msleep(200);
    } while (!deadline.hasExpired());

    if (busy) {
        QTest::qFail(qPrintable(QStringLiteral("the job did not finish within %1 s\n%2")
                                    .arg(kPdfTimeoutMs / 1000)
                                    .arg(harnessLogs())),
                     __FILE__,
                     __LINE__);
        return {};
    }
    if (fresh.size() != 1) {
        QTest::qFail(qPrintable(
                         QStringLiteral("expected one new PDF in %1, found: %2\n%3")
                             .arg(m_outputFolder, fresh.join(QStringLiteral(", ")), harnessLogs())),
                     __FILE__,
                     __LINE__);
        return {};
    }
    m_seenPdfs.insert(fresh.first());
    return QDir(m_outputFolder).filePath(fresh.first());
}

QString CupsPrintTest::pdfText(const QString &path)
{
    const ToolResult result
        = runTool(QStringLiteral("pdftotext"),
                  {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    if (!result.ok) {
        QTest::qFail(qPrintable(QStringLiteral("pdftotext %1 failed: %2").arg(path, result.errors)),
                     __FILE__,
                     __LINE__);
        return {};
    }
    return result.output;
}

QString CupsPrintTest::pdfInfo(const QString &path)
{
    const ToolResult result = runTool(QStringLiteral("pdfinfo"), {path});
    if (!result.ok) {
        QTest::qFail(qPrintable(QStringLiteral("pdfinfo %1 failed: %2").arg(path, result.errors)),
                     __FILE__,
                     __LINE__);
        return {};
    }
    return result.output;
}

QTEST_MAIN(CupsPrintTest)
#include "cups_print_test.moc"
