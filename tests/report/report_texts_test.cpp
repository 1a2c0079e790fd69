/*
 * Checks the plain-text reports built from a LightProgram. getProgramText returns a heading and
 * one CR LF-terminated line per step for the screen. Through the ReportTexts it is given, it also
 * fills a wider print version of each step line and a field-by-field record of each step.
 * getSensorText returns the light, sound and infrared sections and copies each shown value into a
 * ReportTexts field. The expected texts are rebuilt here from counted spaces, and splitLines cuts
 * at CR LF so that single lines can be compared by index. The last tests show that both texts come
 * from the program alone, whatever the ReportTexts held before.
 */
#include "report/report_texts.h"

#include "example_programs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumora {
namespace {

// Lets each expected column width be written as a count of spaces.
std::string sp(std::size_t count)
{
    return std::string(count, ' ');
}

// Every report line ends with this two-character terminator, and splitLines cuts only at it.
const std::string kCrLf = "\r\n";

std::string heading()
{
    return kCrLf + sp(30) + "LED" + kCrLf + kCrLf + " 順序" + sp(8) + "リピート" + sp(10) + "発光色"
           + sp(10) + "時間" + kCrLf + std::string(62, '_') + kCrLf;
}

std::vector<std::string> splitLines(const std::string &text)
{
    std::vector<std::string> lines;
    std::size_t begin = 0;
    // Each pass takes the text up to the next CR LF and restarts two characters past it. Anything
    // after the last CR LF is never returned, so the check below fails when the final terminator
    // is missing.
    for (std::size_t end; (end = text.find(kCrLf, begin)) != std::string::npos; begin = end + 2)
        lines.push_back(text.substr(begin, end - begin));
    EXPECT_EQ(begin, text.size()) << "text does not end with CR LF";
    return lines;
}

// With no mark, colour or time set, each step line is only its number and padding. The 51 spaces
// on screen are 7 after the number, a 24-wide repeat column and 20 for colour and time; in print
// the repeat column is 27 wide, giving 54.
TEST(ReportTextsTest, EmptyProgram)
{
    const LightProgram program;
    ReportTexts texts;
    const std::string listing = getProgramText(program, texts);

    std::string expectedListing = heading();
    std::string expectedPrint;
    for (int step = 1; step <= kStepCount; ++step) {
        // Numbers are always two digits, so step 7 gives "07" and step 12 stays "12".
        const std::string number = (step < 10 ? "0" : "") + std::to_string(step);
        expectedListing += "  " + number + sp(51) + kCrLf;
        expectedPrint += "  " + number + sp(54) + kCrLf;
    }
    EXPECT_EQ(listing, expectedListing);
    EXPECT_EQ(texts.printStepLines, expectedPrint);
    // That is 5 heading lines plus one line per step.
    EXPECT_EQ(splitLines(listing).size(), 29u);
}

TEST(ReportTextsTest, FiveStepExample)
{
    const LightProgram program = test::fiveStepExample();
    ReportTexts texts;
    const std::vector<std::string> lines = splitLines(getProgramText(program, texts));
    ASSERT_EQ(lines.size(), 29u);

    const std::string lead = "  ";
    // Step line layout: two leading spaces, the number, 7 spaces, the repeat text and its padding,
    // the colour, 10 spaces, then the time.
    EXPECT_EQ(lines[5], lead + "01" + sp(7) + "リピート開始" + sp(10) + "赤色" + sp(10) + "0.5秒");
    EXPECT_EQ(lines[6], lead + "02" + sp(7) + "リピート03回" + sp(10) + "緑色" + sp(10) + "1.0秒");
    // A step without a repeat mark keeps a blank 24-space repeat column, so its colour lines up
    // with the steps that have one.
    EXPECT_EQ(lines[7], lead + "03" + sp(7) + sp(24) + "白色" + sp(10) + "固定");
    // The continuous-lighting text is followed by 12 spaces instead of 10, and by 14 in print.
    EXPECT_EQ(lines[8], lead + "04" + sp(7) + "連続点灯" + sp(12) + "消灯" + sp(10) + "9.5秒");
    EXPECT_EQ(lines[9], lead + "05" + sp(51));

    // The print lines carry no heading, so index 0 is step 1 and there is exactly one line per
    // step.
    const std::vector<std::string> print = splitLines(texts.printStepLines);
    ASSERT_EQ(print.size(), 24u);
    EXPECT_EQ(print[0], lead + "01" + sp(7) + "リピート開始" + sp(10) + "赤色" + sp(10) + "0.5秒");
    EXPECT_EQ(print[2], lead + "03" + sp(7) + sp(27) + "白色" + sp(10) + "固定");
    EXPECT_EQ(print[3], lead + "04" + sp(7) + "連続点灯" + sp(14) + "消灯" + sp(10) + "9.5秒");
    EXPECT_EQ(print[4], lead + "05" + sp(54));

    // The same lines field by field, as the worksheet sets them in columns.
    ASSERT_EQ(texts.printSteps.size(), 24u);
    // Unlike the lines, these fields carry no padding, and a blank field is an empty string rather
    // than spaces.
    EXPECT_EQ(texts.printSteps[0], (PrintStepFields{"01", "リピート開始", "赤色", "0.5秒"}));
    EXPECT_EQ(texts.printSteps[1], (PrintStepFields{"02", "リピート03回", "緑色", "1.0秒"}));
    EXPECT_EQ(texts.printSteps[2], (PrintStepFields{"03", "", "白色", "固定"}));
    EXPECT_EQ(texts.printSteps[3], (PrintStepFields{"04", "連続点灯", "消灯", "9.5秒"}));
    EXPECT_EQ(texts.printSteps[4], (PrintStepFields{"05", "", "", ""}));
    EXPECT_EQ(texts.printSteps[23], (PrintStepFields{"24", "", "", ""}));
}

// Each case puts a single mark on step index 6 (shown as "07") of an otherwise empty program. It
// checks the bare text from getRepeatText and the padded repeat column on both kinds of line.
TEST(ReportTextsTest, RepeatTexts)
{
    struct Case
    {
        RepeatMark mark;
        std::string text;
        std::string displayField; // the repeat column of the step line
        std::string printField;
    };
    const std::vector<Case> cases = {
        {RepeatMark::none(), sp(9), sp(24), sp(27)},
        {RepeatMark::start(), "リピート開始", "リピート開始" + sp(10), "リピート開始" + sp(10)},
        {RepeatMark::end(1), "リピート01回", "リピート01回" + sp(10), "リピート01回" + sp(10)},
        {RepeatMark::end(20), "リピート20回", "リピート20回" + sp(10), "リピート20回" + sp(10)},
        {RepeatMark::end(63), "リピート63回", "リピート63回" + sp(10), "リピート63回" + sp(10)},
        // A count of 0 only comes from a file; the light runs it without end.
        {RepeatMark::end(0), "連続点灯", "連続点灯" + sp(12), "連続点灯" + sp(14)},
        {RepeatMark::continuousEnd(), "連続点灯", "連続点灯" + sp(12), "連続点灯" + sp(14)},
    };
    for (const Case &c : cases) {
        LightProgram program;
        program.steps[6].repeatMark = c.mark;
        EXPECT_EQ(getRepeatText(program, 6), c.text);

        ReportTexts texts;
        const std::vector<std::string> lines = splitLines(getProgramText(program, texts));
        EXPECT_EQ(lines[5 + 6], "  07" + sp(7) + c.displayField + sp(20));
        EXPECT_EQ(splitLines(texts.printStepLines)[6], "  07" + sp(7) + c.printField + sp(20));
    }
}

// Colours cycle through every value, and times run 1, 2, … up to 21 and then stay at 21.
TEST(ReportTextsTest, EveryTimeAndColourText)
{
    LightProgram program;
    for (int step = 0; step < kStepCount; ++step) {
        ASSERT_TRUE(program.setColour(step, static_cast<LedColour>(step % kColourCount)));
        // Setting 21 for all later steps shows that every value from 20 on is reported the same
        // way.
        ASSERT_TRUE(program.setTime(step, step < 21 ? step + 1 : 21));
    }
    ReportTexts texts;
    const std::vector<std::string> lines = splitLines(getProgramText(program, texts));
    const std::vector<std::string> colours
        = {"白色", "赤色", "黄色", "緑色", "水色", "\u9751色", "紫色", "消灯"};
    for (int step = 0; step < kStepCount; ++step) {
        std::string time;
        // A time value t is shown as t/2 seconds, with one decimal, up to t = 19. For example,
        // step 0 has t = 1 and gives "0.5秒", and step 18 has t = 19 and gives "9.5秒". Both 20 and
        // 21 give "固定".
        if (step < 19)
            time = std::to_string((step + 1) / 2) + ((step + 1) % 2 ? ".5秒" : ".0秒");
        else
            time = "固定";
        const std::string number = (step < 9 ? "0" : "") + std::to_string(step + 1);
        // The expected colour names are picked by step modulo the 8 names in the list above.
        EXPECT_EQ(lines[5 + step],
                  "  " + number + sp(7) + sp(24) + colours[step % 8] + sp(10) + time);
    }
}

std::string sensorText(const std::string &condition1,
                       const std::string &condition2,
                       const std::string &lightSensitivity,
                       const std::string &sound,
                       const std::string &soundSensitivity,
                       const std::string &infrared)
{
    // Expected sensor block: three empty lines, then three sections. Each section is a title, a
    // rule of 61 underscores and items starting " ・", and an empty line separates the sections.
    const std::string rule(61, '_');
    return kCrLf + kCrLf + kCrLf + " 光センサー制御" + kCrLf + rule + kCrLf
           + " ・条件 1 : " + condition1 + kCrLf + " ・条件 2 : " + condition2 + kCrLf
           + " ・感度 : " + lightSensitivity + kCrLf + kCrLf + " 音センサー" + kCrLf + rule + kCrLf
           + " ・" + sound + kCrLf + " ・感度 : " + soundSensitivity + kCrLf + kCrLf
           + " 赤外線センサー" + kCrLf + rule + kCrLf + " ・" + infrared + kCrLf;
}

// Covers every detection/reaction tile pair. In condition 1, detection tile A gives 明るい (bright)
// and B gives 暗い (dark), while reaction tile C gives 点灯 (lit) and D gives 消灯 (off). Condition 2 is
// the opposite of both.
TEST(ReportTextsTest, SensorTextsForEveryConditionPair)
{
    struct Case
    {
        LightTile detection, reaction;
        const char *condition1, *condition2;
    };
    for (const Case &c : {Case{LightTile::A, LightTile::C, "明るい＋点灯", "暗い＋消灯"},
                          Case{LightTile::B, LightTile::D, "暗い＋消灯", "明るい＋点灯"},
                          Case{LightTile::A, LightTile::D, "明るい＋消灯", "暗い＋点灯"},
                          Case{LightTile::B, LightTile::C, "暗い＋点灯", "明るい＋消灯"}}) {
        LightProgram program;
        ASSERT_TRUE(program.setLightTile(0, c.detection));
        ASSERT_TRUE(program.setLightTile(1, c.reaction));
        // A negative sensitivity is reported with its sign, as "-3".
        ASSERT_TRUE(program.setLightSensitivity(-3));
        program.setSoundShown(true);
        ASSERT_TRUE(program.setSoundOn(true));
        ASSERT_TRUE(program.setSoundSensitivity(5));
        program.setInfraredShown(true);
        ASSERT_TRUE(program.setInfraredOn(true));

        ReportTexts texts;
        EXPECT_EQ(getSensorText(program, texts),
                  sensorText(c.condition1, c.condition2, "-3", "オン", "5", "オン"));
        EXPECT_EQ(texts.condition1Text, c.condition1);
        EXPECT_EQ(texts.condition2Text, c.condition2);
        EXPECT_EQ(texts.lightSensitivityText, "-3");
        EXPECT_EQ(texts.soundSwitchText, "オン");
        EXPECT_EQ(texts.soundSensitivityText, "5");
        EXPECT_EQ(texts.infraredSwitchText, "オン");
    }
}

// Only the detection tile is set, so neither condition can be worded and both come out empty.
TEST(ReportTextsTest, IncompleteLightConditionAndHiddenSensors)
{
    LightProgram program;
    ASSERT_TRUE(program.setLightTile(0, LightTile::B));
    ASSERT_TRUE(program.setLightSensitivity(2));
    ASSERT_TRUE(program.setSoundSensitivity(-4)); // hidden, still reported

    ReportTexts texts;
    // The stale value must be overwritten, which shows that getSensorText sets each field on every
    // call rather than keeping what was there.
    texts.condition1Text = "stale";
    EXPECT_EQ(getSensorText(program, texts), sensorText("", "", "2", "オフ", "-4", "オフ"));
    EXPECT_EQ(texts.condition1Text, "");

    program.setSoundShown(true);
    program.setInfraredShown(true);
    // Hidden and shown-but-off switches both read オフ, and the sound sensitivity is reported even
    // while the sound sensor is hidden.
    EXPECT_EQ(getSensorText(program, texts), sensorText("", "", "2", "オフ", "-4", "オフ"))
        << "shown but switched off";
}

TEST(ReportTextsTest, ReportsAreRebuiltFromTheProgramEveryTime)
{
    LightProgram program = test::fiveStepExample();
    ReportTexts first;
    const std::string listing = getProgramText(program, first);
    const std::string sensors = getSensorText(program, first);

    // A copy that already holds the first results gets the same texts again and stays equal member
    // for member.
    ReportTexts second = first;
    EXPECT_EQ(getProgramText(program, second), listing);
    EXPECT_EQ(getSensorText(program, second), sensors);
    EXPECT_EQ(second, first);

    // After resetting the program, the five-step content is gone, so both the listing and the
    // print lines must change.
    program.initialise();
    EXPECT_NE(getProgramText(program, second), listing);
    EXPECT_NE(second.printStepLines, first.printStepLines);
}

} // namespace
} // namespace lumora
