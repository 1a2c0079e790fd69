#include "report/worksheet_print.h"

#include "files/classroom_defaults.h"
#include "files/file_access.h"
#include "page_output/print_preview.h"
#include "widgets/recent_folder.h"

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <optional>

namespace lumora {

const QString kWorksheetFace = QStringLiteral("ＭＳ Ｐゴシック");

namespace {

bool endsALine(QChar c)
{
    return c == u'\n' || c == u'\r' || c.category() == QChar::Separator_Line
           || c.category() == QChar::Separator_Paragraph;
}

} // namespace

bool worksheetFieldTakes(WorksheetField field, QChar c)
{
    const WorksheetFieldRule rule = worksheetFieldRule(field);
    if (rule.numbersOnly)
        return (c >= u'0' && c <= u'9') || c == u' ' || c == u'.';
    // A line feed is how the impressions' box ends a line; anything else that ends one, and
    // every control character, would draw the text over what follows it on the page.
    if (c == u'\n')
        return rule.severalLines;
    return !endsALine(c) && c.category() != QChar::Other_Control;
}

QString keepWhatWorksheetFieldTakes(WorksheetField field, const QString &text)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        if (worksheetFieldTakes(field, c))
            kept += c;
    }
    return kept;
}

WorksheetFieldFault worksheetFieldFault(WorksheetField field, const QString &text)
{
    const WorksheetFieldRule rule = worksheetFieldRule(field);
    for (const QChar c : text) {
        if (!worksheetFieldTakes(field, c))
            return !rule.severalLines && endsALine(c) ? WorksheetFieldFault::SeveralLines
                                                      : WorksheetFieldFault::Character;
    }
    if (text.size() > rule.maxLength)
        return WorksheetFieldFault::TooLong;
    return WorksheetFieldFault::None;
}

namespace {

// The step lines' spaces were counted for a face with the widths of the window's face, which IPA
// P Gothic has.
const QString kMetricCompatibleFace = QStringLiteral("IPAPGothic");

QString printFace()
{
    return QFontDatabase::hasFamily(kMetricCompatibleFace) ? kMetricCompatibleFace : kWorksheetFace;
}

constexpr int kWorksheetFontSizePt = 12;
// The step lines stand between these, in cm from the page's top; "感想" begins at the second.
constexpr double kStepLinesTopCm = 7.5;
constexpr double kImpressionsTopCm = 22.0;
// Room left between the last step line and "感想", so that the two stand clearly apart on paper.
constexpr double kStepClearanceCm = 0.35;
// A face with lines so tall that 24 of them do not fit is made smaller, down to this size.
constexpr int kSmallestStepFontPt = 8;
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

// The listing's four columns: the heading over each and the field it holds.
struct ListingColumn
{
    const char *heading;
    std::string PrintStepFields::*field;
    int spacesBefore; // in the heading line as it was always written
};

constexpr std::array<ListingColumn, 4> kListingColumns = {{
    {"順序", &PrintStepFields::number, 0},
    {"リピート", &PrintStepFields::repeat, 8},
    {"発光色", &PrintStepFields::colour, 13},
    {"時間", &PrintStepFields::time, 8},
}};
constexpr double kListingLeftCm = 2.0;
constexpr double kListingRightCm = 10.4; // where the rule under the headings ends
constexpr double kListingHeadingTopCm = 7.0;
using ColumnStarts = std::array<double, kListingColumns.size()>; // cm from the page's left edge

// Where each column of the listing starts. Padding with spaces cannot line up the fields of a
// proportional face, so each field gets a place of its own: under its heading, where the heading
// line spaced as always puts it; never so close to the column before that the widest field there
// would run into it; and, in a face whose spaces are wide, drawn closer together so that the
// last column ends above the rule's end.
ColumnStarts listingColumns(const PrintPreview &page, const std::vector<PrintStepFields> &steps)
{
    constexpr std::size_t count = kListingColumns.size();
    std::array<double, count> widest{};
    ColumnStarts left{};
    QString headingLine;
    for (std::size_t i = 0; i < count; ++i) {
        const ListingColumn &column = kListingColumns[i];
        const QString heading = QString::fromUtf8(column.heading);
        headingLine += spaces(column.spacesBefore);
        left[i] = kListingLeftCm + page.TextWidth(headingLine);
        headingLine += heading;
        widest[i] = page.TextWidth(heading);
        for (const PrintStepFields &step : steps)
            widest[i] = std::max(widest[i],
                                 page.TextWidth(QString::fromStdString(step.*column.field)));
    }

    // The room between each column's widest field and the next column.
    const double narrowestGap = page.TextWidth(spaces(2));
    std::array<double, count> gap{};
    double spare = 0.0;
    for (std::size_t i = 1; i < count; ++i) {
        gap[i] = std::max(narrowestGap, left[i] - left[i - 1] - widest[i - 1]);
        left[i] = left[i - 1] + widest[i - 1] + gap[i];
        spare += gap[i] - narrowestGap;
    }
    const double overrun = left[count - 1] + widest[count - 1] - kListingRightCm;
    if (overrun > 0.0 && spare > 0.0) {
        const double share = std::min(1.0, overrun / spare);
        for (std::size_t i = 1; i < count; ++i) {
            gap[i] -= share * (gap[i] - narrowestGap);
            left[i] = left[i - 1] + widest[i - 1] + gap[i];
        }
    }
    return left;
}

// The step numbers are narrower than "順序": they stand centred under it, all at one place.
double numberColumn(const PrintPreview &page,
                    const std::vector<PrintStepFields> &steps,
                    double headingLeft)
{
    double widest = 0.0;
    for (const PrintStepFields &step : steps)
        widest = std::max(widest, page.TextWidth(QString::fromStdString(step.number)));
    const double heading = page.TextWidth(QString::fromUtf8(kListingColumns[0].heading));
    return headingLeft + std::max(0.0, (heading - widest) / 2.0);
}

void writeListingHeading(PrintPreview &page, const ColumnStarts &columns)
{
    for (std::size_t i = 0; i < kListingColumns.size(); ++i)
        place(page,
              {columns[i],
               kListingHeadingTopCm,
               false,
               QString::fromUtf8(kListingColumns[i].heading)});
}

// The step lines one under the other, each after a small gap as in a paragraph with the small
// line space, their fields in the listing's columns. One line height apart, 24 lines of most
// faces reach past "感想", so the lines are placed from the face's real line height and drawn
// closer together where needed (the face made smaller only where even that is not enough), so
// that the last one ends kStepClearanceCm above "感想".
void writeStepLines(PrintPreview &page,
                    const std::vector<PrintStepFields> &steps,
                    const ColumnStarts &headingColumns)
{
    page.setLineSpace(1);
    page.setFontBold(false);
    if (steps.empty())
        return;
    const double gaps = static_cast<double>(std::max<std::size_t>(steps.size() - 1, 1));
    double gap = 0.0;
    double pitch = 0.0;
    for (int size = kWorksheetFontSizePt;; --size) {
        page.setFontSize(size);
        const double height = page.TextHeight(QStringLiteral("W"));
        gap = page.lineGap();
        const double room = kImpressionsTopCm - kStepClearanceCm - kStepLinesTopCm - gap - height;
        pitch = std::min(height + gap, room / gaps);
        if (pitch >= height || size <= kSmallestStepFontPt)
            break;
    }
    // A smaller face keeps the columns the headings set, with the numbers centred anew.
    ColumnStarts columns = headingColumns;
    columns[0] = numberColumn(page, steps, headingColumns[0]);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const double top = kStepLinesTopCm + gap + static_cast<double>(i) * pitch;
        for (std::size_t c = 0; c < kListingColumns.size(); ++c) {
            const QString text = QString::fromStdString(steps[i].*kListingColumns[c].field);
            if (!text.isEmpty())
                place(page, {columns[c], top, false, text});
        }
    }
    page.setFontSize(kWorksheetFontSizePt);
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

// "Print to File (PDF)" proposes a file in the folder the pupil last used, named after the
// pupil, rather than a fixed name in the home folder that each worksheet would overwrite. Only
// the proposal: a printer chosen before stays chosen.
void proposePdfFile(QPrinter &printer, const WorksheetFields &fields)
{
    const QPrinter::OutputFormat format = printer.outputFormat();
    const QString printerName = printer.printerName();
    printer.setOutputFileName(lastUsedFolder() + u'/' + worksheetPdfName(fields));
    if (format == QPrinter::NativeFormat) {
        printer.setOutputFormat(QPrinter::NativeFormat);
        if (!printerName.isEmpty())
            printer.setPrinterName(printerName);
    }
}

// The printer chosen last, kept across runs, so that a teacher printing a class set chooses it
// once: its name, or "to a file" for "Print to File (PDF)".
const QString kSettingsName = QStringLiteral("Lumora");
const QString kPrinterKey = QStringLiteral("printing/printer");
const QString kToFileKey = QStringLiteral("printing/toFile");

void chooseRememberedPrinter(QPrinter &printer)
{
    QSettings settings(kSettingsName, kSettingsName);
    settings.setFallbacksEnabled(false);
    if (settings.contains(kToFileKey) && settings.value(kToFileKey).toBool()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        return;
    }
    // The pupil's own choice, else the printer the school set for everyone; one that has gone
    // since leaves the system's default in place.
    const QString name = settings.contains(kToFileKey)
                             ? settings.value(kPrinterKey).toString()
                             : systemSetting(QString::fromLatin1(kSettingPrinter))
                                   .value_or(QString());
    if (!name.isEmpty() && QPrinterInfo::availablePrinterNames().contains(name)) {
        printer.setOutputFormat(QPrinter::NativeFormat);
        printer.setPrinterName(name);
    }
}

void rememberChosenPrinter(const QPrinter &printer)
{
    QSettings settings(kSettingsName, kSettingsName);
    const bool toFile = printer.outputFormat() == QPrinter::PdfFormat;
    // The school's printer, chosen as it stands, stays the school's choice.
    if (!toFile
        && systemSetting(QString::fromLatin1(kSettingPrinter))
               == std::optional(printer.printerName())) {
        settings.remove(kToFileKey);
        settings.remove(kPrinterKey);
        return;
    }
    settings.setValue(kToFileKey, toFile);
    settings.setValue(kPrinterKey, toFile ? QString() : printer.printerName());
}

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
        FileFailure failure;
        if (replaceFileAtomically(nativePath, bytes, &failure))
            return true;
        if (error)
            *error = QStringLiteral("%1 に書けませんでした：%2")
                         .arg(QFile::decodeName(nativePath),
                              QString::fromStdString(fileFailureMessage(failure, true)));
        return false;
    }

private:
    QTemporaryDir m_folder;
};

} // namespace

void writeWorksheet(PrintPreview &page,
                    const WorksheetFields &fields,
                    const ReportTexts &texts,
                    const QString &face)
{
    page.setTextAlign(kJustify);
    page.setFontName(face.isEmpty() ? printFace() : face);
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

    page.setFontBold(false);
    const ColumnStarts columns = listingColumns(page, texts.printSteps);
    writeListingHeading(page, columns);
    page.DrawLine(1.8, 7.45, kListingRightCm, 7.45);

    writeStepLines(page, texts.printSteps, columns);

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

    place(page, {2, kImpressionsTopCm, false, QStringLiteral("感想")});
    page.Paragraph(QString());
    page.Paragraph(fields.impressions);
}

int layOutWorksheet(PrintPreview &page, const WorksheetFields &fields, const ReportTexts &texts)
{
    const bool printing = page.sendToPrinter();
    page.setSendToPrinter(false);
    page.setTextAlign(kJustify);
    page.setPageBorder(0);
    page.StartDoc();
    writeWorksheet(page, fields, texts);
    page.EndDoc();
    page.Clear();
    page.setSendToPrinter(printing);
    return page.PageCount();
}

PrintResult printWorksheet(PrintPreview &page,
                           const WorksheetFields &fields,
                           const ReportTexts &texts)
{
    page.Clear();
    chooseRememberedPrinter(*page.printer());
    proposePdfFile(*page.printer(), fields);
    if (!page.DialogPrint(2))
        return {PrintResult::Outcome::Cancelled, {}};
    rememberChosenPrinter(*page.printer());

    // "Print to file" goes through a private scratch file first, so that a full disk or a
    // folder we may not write to never leaves a broken PDF where the pupil expects a good one.
    QPrinter &printer = *page.printer();
    // A printer was chosen: the proposed file name must not send the job into a file.
    if (printer.outputFormat() == QPrinter::NativeFormat && !printer.outputFileName().isEmpty()) {
        const QString printerName = printer.printerName();
        printer.setOutputFileName(QString());
        if (!printerName.isEmpty())
            printer.setPrinterName(printerName);
    }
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
    rememberLastUsedFolder(QFileInfo(target).absolutePath());
    return {PrintResult::Outcome::Printed, {}};
}

QString worksheetPdfName(const WorksheetFields &fields)
{
    QString details;
    const std::array<std::pair<QString, QString>, 3> numbered = {{
        {fields.year.trimmed(), QStringLiteral("年")},
        {fields.schoolClass.trimmed(), QStringLiteral("組")},
        {fields.number.trimmed(), QStringLiteral("番")},
    }};
    for (const auto &[value, unit] : numbered) {
        if (!value.isEmpty())
            details += value + unit;
    }
    QString name = fields.name.trimmed();
    // A name is the pupil's to write; it must not make a path or a hidden file of the name.
    for (QChar &c : name) {
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control)
            c = u'_';
    }
    QString file = QStringLiteral("レポート");
    for (const QString &part : {details, name}) {
        if (!part.isEmpty())
            file += u'_' + part;
    }
    return file + QStringLiteral(".pdf");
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
