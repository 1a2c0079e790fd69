/*
 * Turns a light program into the report's two texts, a step listing and a sensor summary, both
 * UTF-8 with CR LF line ends. Each step is first reduced to four unpadded fields (number, repeat,
 * colour, time). Those fields are then padded into lines twice: once in the display layout, which
 * is returned, and once in the print layout, which is stored in ReportTexts along with the fields.
 * The sensor text reads the six field texts that getCondition has just written into ReportTexts,
 * so it fills them before building its lines.
 */
#include "report/report_texts.h"

#include <array>
#include <charconv>
#include <string_view>
#include <utility>

namespace lumora {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kContinuousText = "連続点灯";

std::string spaces(std::size_t count)
{
    return std::string(count, ' ');
}

// Only numbers below 10 get a leading zero: 3 gives "03", 12 gives "12".
std::string twoDigits(int number)
{
    return (number < 10 ? "0" : "") + std::to_string(number);
}

// The two layouts differ only in how wide the repeat column is kept for an empty or a
// continuous mark.
struct StepLayout
{
    std::size_t noMarkWidth;
    std::size_t continuousPadding;
};

// The display and print layouts differ in the blank width for a step with no repeat mark (24 or
// 27) and in the padding after 連続点灯 (12 or 14).
constexpr StepLayout kDisplayLayout{24, 12};
constexpr StepLayout kPrintLayout{27, 14};
constexpr std::size_t kMarkPadding = 10;
constexpr std::size_t kColourPadding = 10;
constexpr std::size_t kNoColourWidth = 20;

// Strips spaces at both ends only. An all-space text, such as the nine spaces of a step with no
// mark, becomes empty, and stepLine reads that as no mark.
std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

// 秒 is appended to every time except an empty one and 固定.
std::string stepTimeText(const Step &step)
{
    const std::string time = timeText(step.timeIndex);
    if (time.empty() || time == "固定")
        return time;
    return time + "秒";
}

// `step` is zero-based here but numbered from 1 in the listing, and the index is not checked, so
// it must lie inside the program's steps.
PrintStepFields stepFields(const LightProgram &program, int step)
{
    const Step &current = program.steps[static_cast<std::size_t>(step)];
    return {twoDigits(step + 1),
            std::string(trimmed(getRepeatText(program, step))),
            current.hasColour() ? std::string(colourName(current.colour)) : std::string(),
            stepTimeText(current)};
}

// Widths are counted in characters. For step 3 the line is two spaces, "03" and seven spaces, then
// the repeat column, the colour column, the time and CR LF.
std::string stepLine(const PrintStepFields &fields, const StepLayout &layout)
{
    std::string line = "  " + fields.number + spaces(7);

    // An empty repeat becomes a blank as wide as the layout keeps; 連続点灯 takes the layout's own
    // padding, and every other mark takes ten spaces.
    if (fields.repeat.empty())
        line += spaces(layout.noMarkWidth);
    else if (fields.repeat == kContinuousText)
        line += fields.repeat + spaces(layout.continuousPadding);
    else
        line += fields.repeat + spaces(kMarkPadding);

    if (!fields.colour.empty())
        line += fields.colour + spaces(kColourPadding);
    else
        line += spaces(kNoColourWidth);

    line += fields.time;
    line += kLineEnd;
    return line;
}

std::string stepLines(const std::vector<PrintStepFields> &steps, const StepLayout &layout)
{
    std::string lines;
    for (const PrintStepFields &step : steps)
        lines += stepLine(step, layout);
    return lines;
}

struct ConditionTexts
{
    LightTile detection;
    LightTile reaction;
    std::string_view condition1;
    std::string_view condition2;
};

// Each row matches one pairing of the two light slots. getCondition keeps the texts of the last
// matching row.
constexpr std::array<ConditionTexts, 4> kConditions = {{
    {LightTile::A, LightTile::C, "明るい＋点灯", "暗い＋消灯"},
    {LightTile::B, LightTile::D, "暗い＋消灯", "明るい＋点灯"},
    {LightTile::A, LightTile::D, "明るい＋消灯", "暗い＋点灯"},
    {LightTile::B, LightTile::C, "暗い＋点灯", "明るい＋消灯"},
}};

// Reads オン only when the switch is both shown and on.
std::string switchText(bool shown, bool on)
{
    return shown && on ? "オン" : "オフ";
}

// Reads the text form of the mark the way the report always has: "-1" first, then a count
// above zero, then any other mark as continuous. An end with count 0 therefore prints as
// continuous, which is how the light runs it.
std::string repeatTextFor(const RepeatMark &mark)
{
    // A mark text "3" gives リピート03回. A text such as "0", "-2" or "3x", which is not wholly a count
    // above zero, gives 連続点灯. Only an empty text gives nine spaces.
    const std::string text = markText(mark);
    if (text == "-1")
        return "リピート開始";
    int count = 0;
    const auto [rest, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (error == std::errc() && rest == text.data() + text.size() && count > 0)
        return "リピート" + twoDigits(count) + "回";
    if (!text.empty())
        return std::string(kContinuousText);
    return spaces(9);
}

} // namespace

std::string getRepeatText(const LightProgram &program, int step)
{
    // Uses at(), so a step outside the program throws std::out_of_range.
    return repeatTextFor(program.steps.at(static_cast<std::size_t>(step)).repeatMark);
}

std::string getProgramText(const LightProgram &program, ReportTexts &texts)
{
    // The listing's rule is 62 underscores; the sensor text's rule is 61.
    const std::string rule(62, '_');
    std::string text;
    text += kLineEnd;
    text += spaces(30) + "LED" + std::string(kLineEnd);
    text += kLineEnd;
    text += " 順序" + spaces(8) + "リピート" + spaces(10) + "発光色" + spaces(10) + "時間"
            + std::string(kLineEnd);
    // The fields are built once and padded into both layouts, so the display and print listings
    // always agree field by field.
    std::vector<PrintStepFields> steps;
    for (int step = 0; step < kStepCount; ++step)
        steps.push_back(stepFields(program, step));
    text += rule + std::string(kLineEnd);
    text += stepLines(steps, kDisplayLayout);

    texts.printStepLines = stepLines(steps, kPrintLayout);
    texts.printSteps = std::move(steps);
    return text;
}

void getCondition(const LightProgram &program, ReportTexts &texts)
{
    const SensorSettings &sensors = program.sensors;
    // Cleared first, so a pairing that no row matches leaves both conditions empty rather than
    // holding the previous report's texts.
    texts.condition1Text.clear();
    texts.condition2Text.clear();
    for (const ConditionTexts &row : kConditions) {
        if (row.detection == sensors.lightSlots[0] && row.reaction == sensors.lightSlots[1]) {
            texts.condition1Text = row.condition1;
            texts.condition2Text = row.condition2;
        }
    }
    texts.lightSensitivityText = std::to_string(sensors.lightSensitivity);
    texts.soundSwitchText = switchText(sensors.soundShown, sensors.soundOn);
    texts.soundSensitivityText = std::to_string(sensors.soundSensitivity);
    texts.infraredSwitchText = switchText(sensors.infraredShown, sensors.infraredOn);
}

std::string getSensorText(const LightProgram &program, ReportTexts &texts)
{
    // Must run before the lines below are built, because they read the texts it fills.
    getCondition(program, texts);
    const std::string rule(61, '_');
    // Three empty lines, then the light, sound and infrared sections, each opening with a heading
    // and a rule; every line, the last included, gets CR LF.
    const std::array<std::string, 17> lines = {
        "",
        "",
        "",
        " 光センサー制御",
        rule,
        " ・条件 1 : " + texts.condition1Text,
        " ・条件 2 : " + texts.condition2Text,
        " ・感度 : " + texts.lightSensitivityText,
        "",
        " 音センサー",
        rule,
        " ・" + texts.soundSwitchText,
        " ・感度 : " + texts.soundSensitivityText,
        "",
        " 赤外線センサー",
        rule,
        " ・" + texts.infraredSwitchText,
    };
    std::string text;
    for (const std::string &line : lines)
        text += line + std::string(kLineEnd);
    return text;
}

} // namespace lumora
