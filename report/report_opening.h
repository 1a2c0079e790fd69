#pragma once

// The report window as the editor opens it; also the one thing the report module offers.

#include "report/report_texts.h"

#include <QString>

class QWidget;

namespace lumora {

// Opens the report window over `owner` with the program's listing and sensor settings, and
// returns when the pupil closes it. The impressions stay kept in `owner` for the next opening
// over the same report; the pupil's details come back from the settings.
void openReportWindow(QWidget *owner,
                      const ReportTexts &texts,
                      const QString &programText,
                      const QString &sensorText);

} // namespace lumora
