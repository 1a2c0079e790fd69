#pragma once

// How the editor opens the report window. The report window, printing and the page output live
// in a module loaded the first time a pupil opens the report, so the editor starts without
// Qt Print Support; a program that links the report window itself (the tests) hands it over
// instead.

#include "editor/user_dialogs.h"
#include "report/report_texts.h"

#include <QString>

#include <optional>

class QWidget;

namespace lumora {

using ReportOpener = void (*)(QWidget *owner,
                              const ReportTexts &texts,
                              const QString &programText,
                              const QString &sensorText);

// Opens the report with `opener` from now on instead of the module (nullptr: the module again).
void setReportOpener(ReportOpener opener);

// Where the module is looked for: beside the program's folder, in ../lib/lumora, as it is both
// in the build tree and where the package installs it.
QString reportModulePath();

// Opens the report window over `owner` and returns when it is closed; when the report module
// cannot be loaded (missing, damaged, of another version), opens nothing and returns what to
// tell the pupil. `modulePath` empty: reportModulePath().
std::optional<DialogMessage> openReport(QWidget *owner,
                                        const ReportTexts &texts,
                                        const QString &programText,
                                        const QString &sensorText,
                                        const QString &modulePath = QString());

} // namespace lumora
