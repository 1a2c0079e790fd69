/*
 * Opens the report window over `owner`, then hands it the listings; passing the sensor text also
 * runs the window modally until it closes.
 */
#include "report/report_opening.h"

#include "report/report_window.h"

namespace lumora {

void openReportWindow(QWidget *owner,
                      const ReportTexts &texts,
                      const QString &programText,
                      const QString &sensorText)
{
    frmPrint window(texts, owner);
    window.keepImpressionsIn(owner);
    window.py_init_txt2(programText);
    window.py_init_txt3(sensorText);
}

} // namespace lumora
