#pragma once

#include "report/report_texts.h"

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

// The face the worksheet is printed in: the report window's own proportional Japanese face.
extern const QString kWorksheetFace;

// Writes the worksheet into the component's open document: the pupil's details, the program's
// step lines, the sensor settings and the impressions, each at its place on A4 in centimetres.
void writeWorksheet(PrintPreview &page, const WorksheetFields &fields, const ReportTexts &texts);

// The print command: asks for the printer and page range (false, printing nothing, when the
// pupil cancels), then prints the worksheet.
bool printWorksheet(PrintPreview &page, const WorksheetFields &fields, const ReportTexts &texts);

// The same worksheet, every page of it, written as a PDF file without any dialog.
bool printWorksheetToPdf(const QString &path,
                         const WorksheetFields &fields,
                         const ReportTexts &texts,
                         QString *error = nullptr);

} // namespace lumora
