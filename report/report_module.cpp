// The report window as a module the editor loads when a pupil first opens it: printing brings
// Qt Print Support and the page output, which the editor does not load to start.
//
// Everything else in the module stays inside it (its static libraries' names are not
// exported), so its copies of the shared code never stand in for the editor's own.

#include "report/report_module_entry.h"
#include "report/report_opening.h"

extern "C" Q_DECL_EXPORT const char *lumora_report_module_version()
{
    return lumora::kReportModuleVersion;
}

extern "C" Q_DECL_EXPORT void lumora_open_report(const lumora::ReportRequest *request)
{
    lumora::openReportWindow(request->owner,
                             *request->texts,
                             *request->programText,
                             *request->sensorText);
}
