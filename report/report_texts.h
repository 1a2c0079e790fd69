#pragma once

#include "model/light_program.h"

#include <string>
#include <vector>

namespace lumora {

// One step line of the print layout as its four fields, without their padding: what the
// worksheet sets in columns.
struct PrintStepFields
{
    std::string number; // "01" … "24"
    std::string repeat; // "リピート開始", "リピート03回", "連続点灯", or empty
    std::string colour; // the colour's name, or empty
    std::string time;   // "0.5秒" … "9.5秒", "固定", or empty

    friend bool operator==(const PrintStepFields &, const PrintStepFields &) = default;
};

// What the last report prepared for printing: the step lines in the print layout (as text and
// field by field) and the six sensor texts the worksheet places one by one. Every report
// overwrites all of them.
struct ReportTexts
{
    std::string printStepLines;
    std::vector<PrintStepFields> printSteps;
    std::string condition1Text;
    std::string condition2Text;
    std::string lightSensitivityText;
    std::string soundSwitchText;
    std::string soundSensitivityText;
    std::string infraredSwitchText;

    friend bool operator==(const ReportTexts &, const ReportTexts &) = default;
};

// The report texts are UTF-8 with CR LF line ends; columns are padded with spaces counted in
// characters, not in display width.

// "リピート開始", "リピート03回", "連続点灯", or nine spaces for a step without a mark.
std::string getRepeatText(const LightProgram &program, int step);

// The program listing (heading and 24 step lines); stores the print layout of the step lines
// in `texts.printStepLines` and `texts.printSteps`.
std::string getProgramText(const LightProgram &program, ReportTexts &texts);

// Fills the six sensor fields of `texts`.
void getCondition(const LightProgram &program, ReportTexts &texts);

// The sensor settings text; fills the sensor fields of `texts` on the way.
std::string getSensorText(const LightProgram &program, ReportTexts &texts);

} // namespace lumora
