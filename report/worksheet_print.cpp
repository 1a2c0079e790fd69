#include "report/worksheet_print.h"

#include "report/page_output/print_preview.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QPrinter>

#include <array>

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

bool printWorksheet(PrintPreview &page, const WorksheetFields &fields, const ReportTexts &texts)
{
    page.Clear();
    if (!page.DialogPrint(2))
        return false;
    page.setSendToPrinter(true);
    page.setZoom(5);
    page.setTextAlign(kJustify);
    page.setPageBorder(0);
    page.StartDoc();
    writeWorksheet(page, fields, texts);
    page.EndDoc();
    return true;
}

bool printWorksheetToPdf(const QString &path,
                         const WorksheetFields &fields,
                         const ReportTexts &texts,
                         QString *error)
{
    PrintPreview page;
    QPrinter &printer = *page.printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    page.setFromPage(1);
    page.setToPage(kAllPages);
    page.setSendToPrinter(true);
    page.setTextAlign(kJustify);
    page.setPageBorder(0);
    page.StartDoc();
    writeWorksheet(page, fields, texts);
    page.EndDoc();
    if (!QFileInfo(path).isFile() || QFileInfo(path).size() == 0) {
        if (error)
            *error = QStringLiteral("could not write %1").arg(path);
        return false;
    }
    return true;
}

} // namespace lumora
