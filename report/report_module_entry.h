#pragma once

// What the editor hands the report module: the module is built from the same sources in the
// same build, and says which version it is before anything is handed to it.

#include "report/report_texts.h"

#include <QString>

class QWidget;

namespace lumora {

struct ReportRequest
{
    QWidget *owner = nullptr;
    const ReportTexts *texts = nullptr;
    const QString *programText = nullptr;
    const QString *sensorText = nullptr;
};

// The program's version and the number of this interface, which changes with ReportRequest
// or the entry points: a module of another build is refused rather than called.
#define LUMORA_REPORT_MODULE_INTERFACE "1"
inline constexpr char kReportModuleVersion[] = LUMORA_VERSION "/" LUMORA_REPORT_MODULE_INTERFACE;

// The module's entry points, looked up by these names.
inline constexpr char kReportModuleVersionSymbol[] = "lumora_report_module_version";
inline constexpr char kReportModuleOpenSymbol[] = "lumora_open_report";
using ReportModuleVersion = const char *(*) ();
using ReportModuleOpen = void (*)(const ReportRequest *request);

} // namespace lumora
