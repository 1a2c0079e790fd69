#pragma once

#include "report/report_texts.h"

#include <QByteArray>
#include <QString>

namespace lumora {

class PrintPreview;

// What the pupil wrote on the worksheet.
struct WorksheetFields
{
    QString year;
    QString schoolClass;
    QString number;
    QString name;
    QString impressions;
};

// The fields the pupil fills in. Each has one rule, which the report window keeps as the pupil
// types and the command line checks its options against.
enum class WorksheetField { Year, SchoolClass, Number, Name, Impressions };

struct WorksheetFieldRule
{
    int maxLength;     // in the units the text boxes count (UTF-16)
    bool severalLines; // line feeds allowed (only the impressions)
    bool numbersOnly;  // the digits 0-9, a space and "." only
};

constexpr int kWorksheetShortFieldLength = 2;
constexpr int kWorksheetNameLength = 20;
constexpr int kWorksheetImpressionsLength = 280;

constexpr WorksheetFieldRule worksheetFieldRule(WorksheetField field)
{
    switch (field) {
    case WorksheetField::Year:
    case WorksheetField::SchoolClass:
    case WorksheetField::Number:
        return {kWorksheetShortFieldLength, false, true};
    case WorksheetField::Name:
        return {kWorksheetNameLength, false, false};
    case WorksheetField::Impressions:
        return {kWorksheetImpressionsLength, true, false};
    }
    return {0, false, true};
}

// Whether `field` takes the character: never a control character (a new line only where the
// field has several lines), and in the numbered fields only what a number is written with.
bool worksheetFieldTakes(WorksheetField field, QChar c);

// `text` without the characters `field` does not take (its length is left alone).
QString keepWhatWorksheetFieldTakes(WorksheetField field, const QString &text);

// Why `text` cannot stand in `field`, if it cannot.
enum class WorksheetFieldFault { None, TooLong, SeveralLines, Character };
WorksheetFieldFault worksheetFieldFault(WorksheetField field, const QString &text);

// The face the worksheet is printed in: the report window's own proportional Japanese face.
extern const QString kWorksheetFace;

// Writes the worksheet into the component's open document: the pupil's details, the program's
// step lines, the sensor settings and the impressions, each at its place on A4 in centimetres.
// `face` stands in for the worksheet's own face when given.
void writeWorksheet(PrintPreview &page,
                    const WorksheetFields &fields,
                    const ReportTexts &texts,
                    const QString &face = {});

// The file name "Print to File (PDF)" proposes: "レポート_<year>年<class>組<number>番_<name>.pdf",
// leaving out what the pupil left empty ("レポート.pdf" when all of it is).
QString worksheetPdfName(const WorksheetFields &fields);

// Lays the worksheet out in `page` without printing it and returns how many pages it takes
// (more than 1 only when the impressions run past the first page). The next print dialog then
// proposes all of them.
int layOutWorksheet(PrintPreview &page, const WorksheetFields &fields, const ReportTexts &texts);

// How the print command ended.
struct PrintResult
{
    enum class Outcome { Printed, Cancelled, Failed };
    Outcome outcome = Outcome::Printed;
    QString error; // for Failed: why, in the user interface's language
};

// The print command: asks for the printer and page range (Cancelled, printing nothing, when
// the pupil cancels), then prints the worksheet. Printed to a file, the file is written whole
// or not at all: an existing file of that name survives a failure unchanged.
PrintResult printWorksheet(PrintPreview &page,
                           const WorksheetFields &fields,
                           const ReportTexts &texts);

// The same worksheet, every page of it, written as a PDF file without any dialog; the file is
// named as the system names it (bytes). False, with the reason, when the file could not be
// written whole; an existing file of that name is then left as it was.
bool printWorksheetToPdf(const QByteArray &nativePath,
                         const WorksheetFields &fields,
                         const ReportTexts &texts,
                         QString *error = nullptr);

} // namespace lumora
