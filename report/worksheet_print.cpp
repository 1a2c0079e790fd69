#include "report/worksheet_print.h"

#include "report/page_output/print_preview.h"

#include <QFile>
#include <QFontDatabase>
#include <QPrinter>
#include <QSaveFile>
#include <QTemporaryDir>

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace lumora {

const QString kWorksheetFace = QStringLiteral("ＭＳ Ｐゴシック");

namespace {

// The step lines' spaces were counted for a face with the metrics of the window's face; IPA P
// Gothic has them (one em from line to line), where the face the windows use leaves half as
// much again between lines and would push the 24 lines into the impressions.
const QString kMetricCompatibleFace = QStringLiteral("IPAPGothic");

QString printFace()
{
    return QFontDatabase::hasFamily(kMetricCompatibleFace) ? kMetricCompatibleFace : kWorksheetFace;
}

constexpr int kWorksheetFontSizePt = 12;
constexpr int kJustify = 3;
// A printout never needs more pages than this; the range just has to hold them all.
constexpr int kAllPages = 999;

struct Placed
{
    double x; // cm from the page's left edge
    double y; // cm from the page's top edge
    bool bold;
    QString text;
};

struct Rule
{
    double x1, y1, x2, y2; // cm
};

QString spaces(int count)
{
    return QString(count, u' ');
}

void place(PrintPreview &page, const Placed &item)
{
    page.setFontBold(item.bold);
    page.setCurrentX(item.x);
    page.setCurrentY(item.y);
    page.Text(item.text);
}

QString fromStd(const std::string &text)
{
    return QString::fromStdString(text);
}

QString systemText(int errorNumber)
{
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

// A PDF the writer finished: the header first, the trailer last, and the cross-reference
// table where the trailer says it is. Qt's PDF writer reports no write errors, so a file cut
// short by a full disk is recognised by what it lacks.
bool isCompletePdf(const QByteArray &bytes)
{
    if (!bytes.startsWith("%PDF-"))
        return false;
    const QByteArray tail = bytes.right(64).trimmed();
    if (!tail.endsWith("%%EOF"))
        return false;
    const qsizetype startxref = bytes.lastIndexOf("startxref");
    if (startxref < 0)
        return false;
    bool ok = false;
    const qsizetype offset
        = bytes.mid(startxref + 9, 24).trimmed().split('\n').value(0).trimmed().toLongLong(&ok);
    return ok && offset > 0 && offset < startxref && bytes.mid(offset, 4) == "xref";
}

#if defined(Q_OS_UNIX)
// The process's file creation mask, read without changing it (umask() would, for a moment,
// for every thread).
mode_t currentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return static_cast<mode_t>(mask & 0777);
            }
        }
    }
    return 022;
}

// Puts `content` in place of `nativePath` in one step: written whole into a new file beside
// it, flushed to the disk, then renamed over it. Any failure leaves the old file as it was.
bool replaceFile(const QByteArray &nativePath, const QByteArray &content, QString *error)
{
    const auto fail = [&](int errorNumber) {
        if (error)
            *error = QStringLiteral("%1 に書けませんでした：%2")
                         .arg(QFile::decodeName(nativePath), systemText(errorNumber));
        return false;
    };
    if (nativePath.isEmpty() || nativePath.contains('\0'))
        return fail(ENOENT);

    const qsizetype slash = nativePath.lastIndexOf('/');
    const QByteArray folder = slash < 0    ? QByteArray(".")
                              : slash == 0 ? QByteArray("/")
                                           : nativePath.left(slash);
    QByteArray scratchName = folder + "/.lumora-XXXXXX";
    const int fd = ::mkostemp(scratchName.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(errno);

    int failure = 0;
    qsizetype written = 0;
    while (written < content.size() && failure == 0) {
        const ssize_t count = ::write(fd,
                                      content.constData() + written,
                                      static_cast<std::size_t>(content.size() - written));
        if (count > 0)
            written += static_cast<qsizetype>(count);
        else if (count < 0 && errno != EINTR)
            failure = errno;
        else if (count == 0)
            failure = ENOSPC;
    }
    // An existing file keeps its permissions; a new one gets what the user's mask allows.
    struct stat existing
    {};
    const mode_t mode = ::stat(nativePath.constData(), &existing) == 0 ? (existing.st_mode & 07777)
                                                                       : (0666 & ~currentUmask());
    if (failure == 0 && ::fchmod(fd, mode) != 0)
        failure = errno;
    if (failure == 0 && ::fsync(fd) != 0)
        failure = errno;
    if (::close(fd) != 0 && failure == 0)
        failure = errno;
    if (failure == 0 && ::rename(scratchName.constData(), nativePath.constData()) != 0)
        failure = errno;
    if (failure != 0) {
        ::unlink(scratchName.constData());
        return fail(failure);
    }
    return true;
}
#else
bool replaceFile(const QByteArray &nativePath, const QByteArray &content, QString *error)
{
    QSaveFile file(QFile::decodeName(nativePath));
    if (file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.flush()
        && file.size() == content.size() && file.commit())
        return true;
    if (error)
        *error = file.errorString();
    file.cancelWriting();
    return false;
}
#endif

// The worksheet's PDF as it is being made: in a private temporary folder, moved to where
// the pupil wants it only once it is known to be whole.
class ScratchPdf
{
public:
    bool isValid() const { return m_folder.isValid(); }
    QString error() const
    {
        return QStringLiteral("一時ファイルを作れませんでした：%1").arg(m_folder.errorString());
    }
    QString path() const { return m_folder.filePath(QStringLiteral("worksheet.pdf")); }

    bool moveTo(const QByteArray &nativePath, QString *error) const
    {
        QFile file(path());
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        if (!isCompletePdf(bytes)) {
            if (error)
                *error = QStringLiteral("PDF を最後まで書けませんでした（ディスクがいっぱいかも"
                                        "しれません）。%1 はそのままです。")
                             .arg(QFile::decodeName(nativePath));
            return false;
        }
        return replaceFile(nativePath, bytes, error);
    }

private:
    QTemporaryDir m_folder;
};

} // namespace

void writeWorksheet(PrintPreview &page, const WorksheetFields &fields, const ReportTexts &texts)
{
    page.setTextAlign(kJustify);
    page.setFontName(printFace());
    page.setFontSize(kWorksheetFontSizePt);

    // The pupil's details: each value in bold just left of its label.
    const std::array<Placed, 10> heading = {{
        {2, 3.0, true, fields.year},
        {4, 3.0, true, fields.schoolClass},
        {6, 3.0, true, fields.number},
        {3, 3.0, false, QStringLiteral("年")},
        {5, 3.0, false, QStringLiteral("組")},
        {7, 3.0, false, QStringLiteral("番")},
        {8.5, 3.0, false, QStringLiteral("名前")},
        {9.8, 3.0, true, fields.name},
        {2, 5.5, false, QStringLiteral("制御プログラム")},
        {11.2, 5.5, false, QStringLiteral("センサー制御")},
    }};
    for (const Placed &item : heading) {
        if (!item.text.isEmpty())
            place(page, item);
    }

    place(page,
          {2,
           7.0,
           false,
           QStringLiteral("順序") + spaces(8) + QStringLiteral("リピート") + spaces(13)
               + QStringLiteral("発光色") + spaces(8) + QStringLiteral("時間")});
    page.DrawLine(1.8, 7.45, 10.4, 7.45);

    // The step lines as one paragraph from the left margin.
    page.setLineSpace(1);
    page.setCurrentX(2.0);
    page.setCurrentY(7.5);
    page.Paragraph(fromStd(texts.printStepLines));

    const std::array<Placed, 9> sensors = {{
        {11.2, 7.0, false, QStringLiteral("光センサー制御")},
        {11.2, 7.6, false, QStringLiteral(" - 条件 1 : ") + fromStd(texts.condition1Text)},
        {11.2, 8.2, false, QStringLiteral(" - 条件 2 : ") + fromStd(texts.condition2Text)},
        {11.2, 8.8, false, QStringLiteral(" - 感度 : ") + fromStd(texts.lightSensitivityText)},
        {11.2, 9.4, false, QStringLiteral("音センサー")},
        {11.2, 10.0, false, QStringLiteral(" - ") + fromStd(texts.soundSwitchText)},
        {11.2, 10.6, false, QStringLiteral(" - 感度 : ") + fromStd(texts.soundSensitivityText)},
        {11.2, 11.2, false, QStringLiteral("赤外線センサー")},
        {11.2, 11.8, false, QStringLiteral(" - ") + fromStd(texts.infraredSwitchText)},
    }};
    const std::array<Rule, 3> sensorRules = {{
        {11, 7.45, 18, 7.45},
        {11, 9.85, 18, 9.85},
        {11, 11.65, 18, 11.65},
    }};
    int rule = 0;
    for (const Placed &item : sensors) {
        place(page, item);
        // Each section heading is underlined.
        if (item.text == QStringLiteral("光センサー制御")
            || item.text == QStringLiteral("音センサー")
            || item.text == QStringLiteral("赤外線センサー")) {
            const Rule &line = sensorRules[static_cast<std::size_t>(rule++)];
            page.DrawLine(line.x1, line.y1, line.x2, line.y2);
        }
    }

    place(page, {2, 22, false, QStringLiteral("感想")});
    page.Paragraph(QString());
    page.Paragraph(fields.impressions);
}

PrintResult printWorksheet(PrintPreview &page,
                           const WorksheetFields &fields,
                           const ReportTexts &texts)
{
    page.Clear();
    if (!page.DialogPrint(2))
        return {PrintResult::Outcome::Cancelled, {}};

    // "Print to file" goes through a private scratch file first, so that a full disk or a
    // folder we may not write to never leaves a broken PDF where the pupil expects a good one.
    QPrinter &printer = *page.printer();
    const QString target = printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName()
                                                                         : QString();
    std::optional<ScratchPdf> scratch;
    if (!target.isEmpty()) {
        scratch.emplace();
        if (!scratch->isValid())
            return {PrintResult::Outcome::Failed, scratch->error()};
        printer.setOutputFileName(scratch->path());
    }

    page.setSendToPrinter(true);
    page.setZoom(5);
    page.setTextAlign(kJustify);
    page.setPageBorder(0);
    page.StartDoc();
    writeWorksheet(page, fields, texts);
    page.EndDoc();

    if (!scratch)
        return {PrintResult::Outcome::Printed, {}};
    // The next print dialog proposes the file the pupil chose, not the scratch file.
    printer.setOutputFileName(target);
    QString error;
    if (!scratch->moveTo(QFile::encodeName(target), &error))
        return {PrintResult::Outcome::Failed, error};
    return {PrintResult::Outcome::Printed, {}};
}

bool printWorksheetToPdf(const QByteArray &nativePath,
                         const WorksheetFields &fields,
                         const ReportTexts &texts,
                         QString *error)
{
    ScratchPdf scratch;
    if (!scratch.isValid()) {
        if (error)
            *error = scratch.error();
        return false;
    }
    PrintPreview page;
    QPrinter &printer = *page.printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(scratch.path());
    page.setFromPage(1);
    page.setToPage(kAllPages);
    page.setSendToPrinter(true);
    page.setTextAlign(kJustify);
    page.setPageBorder(0);
    page.StartDoc();
    writeWorksheet(page, fields, texts);
    page.EndDoc();
    return scratch.moveTo(nativePath, error);
}

} // namespace lumora
