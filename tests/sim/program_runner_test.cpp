/*
 * Tests a simulated light that plays a 79-byte transfer frame over time, reacting to light, sound
 * and presence. The helpers build frames from per-step colour, time and repeat codes plus three
 * sensor bytes, then start a runner and advance it. A runner can reach a given time in one jump or
 * in ticks, as a window would. Each test compares state(), darkReason(), remainingInStep() and
 * repeatProgress() against traced timelines. These cover plain steps, fixed holds, repeat blocks,
 * sensors, start and stop, and random frames. A recurring rule is that one long advance must equal
 * the same time split into pieces.
 */
#include "sim/program_runner.h"

#include "example_programs.h"
#include "model/program_codes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace lumora::sim {

// Readable failures; GoogleTest finds these next to the types.
void PrintTo(const LedState &led, std::ostream *out)
{
    *out << "{running " << led.running << ", step " << led.step << ", "
         << (led.colour == LedColour::None ? "dark" : colourName(led.colour)) << "}";
}

// The enum value is used as an index into the name table; at() throws for a value past the seventh
// name instead of reading beyond the array.
void PrintTo(DarkReason reason, std::ostream *out)
{
    // The order must match the DarkReason enumerators, because the cast value picks the name.
    constexpr std::array<std::string_view, 7> kNames = {"None",
                                                        "Stopped",
                                                        "ProgramEnded",
                                                        "NobodyPresent",
                                                        "WaitingForSound",
                                                        "LightSensor",
                                                        "OffStep"};
    *out << kNames.at(static_cast<std::size_t>(reason));
}

// Prints the block's step range and the current round against the total; a total of 0 appears for
// blocks that repeat without end.
void PrintTo(const RepeatProgress &progress, std::ostream *out)
{
    *out << "{steps " << progress.firstStep << ".." << progress.lastStep << ", round "
         << progress.round << " of " << progress.rounds << "}";
}

namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

// Codes as the frame carries them.
constexpr std::uint8_t kOffCode = 0;
constexpr std::uint8_t kRedCode = 1;
constexpr std::uint8_t kGreenCode = 2;
constexpr std::uint8_t kBlueCode = 3;
// Shares its value with kForeverCode, but the two sit in different bytes: this one in a colour
// byte, that one in a repeat byte.
constexpr std::uint8_t kEmptyCode = 255;
// A time code that holds the step until stop(); FixedTimeTest shows that code 21 holds as well.
constexpr std::uint8_t kFixedCode = 20;
// Repeat mark that opens a block.
constexpr std::uint8_t kStartCode = 64;
constexpr std::uint8_t kForeverCode = 255;
// End mark carrying its run count in the low bits: endCode(3) is 195. Count 0 gives 192, which the
// tests treat as repeating without end.
constexpr std::uint8_t endCode(int count)
{
    return static_cast<std::uint8_t>(192 + count);
}

// The light-sensor tests show that the low bits do not change what these bytes mean: 0x81 and 0x87
// act like kLitWhenBright, and 0x41 acts like kLitWhenDark.
constexpr std::uint8_t kLitWhenBright = 0x84; // sensitivity 0
constexpr std::uint8_t kLitWhenDark = 0x44;
// Switch bytes for the sound and infrared sensors; a 0 in either byte lets the program run without
// waiting.
constexpr std::uint8_t kSoundOn = 0x86;
constexpr std::uint8_t kInfraredOn = 0x80;

// One unit of time code: a step with time code n lasts n times this.
constexpr milliseconds kHalfSecond = 500ms;
// Used to check that the runner copes with the largest representable advance.
constexpr milliseconds kLongest = milliseconds::max();

// One step's three bytes. The defaults form an empty step with no time and no repeat mark, which
// is what frameOf fills in past the list.
struct StepCodes
{
    std::uint8_t colour = kEmptyCode;
    std::uint8_t time = 0;
    std::uint8_t repeat = 0;
};

// Three sensor bytes. All zeros, the default, leaves every sensor off, so the program runs
// plainly.
struct SensorBytes
{
    std::uint8_t light = 0;
    std::uint8_t sound = 0;
    std::uint8_t infrared = 0;
};

// Steps past the list are empty.
TransferFrame frameOf(const std::vector<StepCodes> &steps, SensorBytes sensors = {})
{
    // Layout written here: framing bytes at 0 and 78, colours at 1 to 24, times at 25 to 48,
    // repeat marks at 49 to 72, sensors at 73 to 75, a 255 at 76, and the checksum at 77.
    TransferFrame frame{};
    frame[0] = 2;
    for (std::size_t i = 0; i < kStepCount; ++i) {
        const StepCodes step = i < steps.size() ? steps[i] : StepCodes{};
        frame[1 + i] = step.colour;
        frame[25 + i] = step.time;
        frame[49 + i] = step.repeat;
    }
    frame[73] = sensors.light;
    frame[74] = sensors.sound;
    frame[75] = sensors.infrared;
    frame[76] = 255;
    // The XOR covers bytes 1 through 76, including the sensor bytes and the 255, so it must run
    // after all of them are written.
    std::uint8_t checksum = 0;
    for (std::size_t i = 1; i <= 76; ++i)
        checksum ^= frame[i];
    frame[77] = checksum;
    frame[78] = 3;
    return frame;
}

// A running state at a given step. Tests also pass LedColour::None for a colour hidden by a
// sensor, and step -1 for a runner waiting for sound.
LedState showing(int step, LedColour colour)
{
    return {true, step, colour};
}

// The default LedState is compared both before start() and after the program has ended.
const LedState kNotRunning{}; // before start, after stop and after the end

// Returns the runner already started, so each test begins at time zero of the first runnable step,
// or waiting if a sensor demands it.
ProgramRunner startedRunner(const TransferFrame &frame)
{
    ProgramRunner runner(frame);
    runner.start();
    return runner;
}

// The state `time` after start, reached in one jump.
LedState stateAfter(const TransferFrame &frame,
                    milliseconds time,
                    const Environment &environment = {})
{
    // A single advance covering the whole span, to set against stateAfterTicks.
    ProgramRunner runner = startedRunner(frame);
    runner.advance(time, environment);
    return runner.state();
}

// The same, reached in ticks of `tick` (the last one shorter where needed), as a window would.
LedState stateAfterTicks(const TransferFrame &frame,
                         milliseconds time,
                         milliseconds tick,
                         const Environment &environment = {})
{
    ProgramRunner runner = startedRunner(frame);
    // The last tick is cut so that the ticks add up to exactly `time`. For 1499 ms in 250 ms
    // ticks, that is five ticks of 250 ms and one of 249 ms. A time of 0 makes no advance at all.
    for (milliseconds done{0}; done < time; done += tick)
        runner.advance(std::min(tick, time - done), environment);
    return runner.state();
}

// Plain steps ------------------------------------------------------------------------------

class StepLengthTest : public ::testing::TestWithParam<int>
{};

// A step with time code n must end exactly at n × 500 ms. One millisecond earlier it still shows
// red with 1 ms left; at the boundary the next step shows with its full 500 ms.
TEST_P(StepLengthTest, EachTimeCodeLastsThatManyHalfSeconds)
{
    const auto code = static_cast<std::uint8_t>(GetParam());
    const TransferFrame frame = frameOf({{kRedCode, code}, {kGreenCode, 1}});
    // Code 19 gives 9500 ms, the longest timed step and the bound used in expectConsistent.
    const milliseconds length = code * kHalfSecond;

    ProgramRunner runner = startedRunner(frame);
    runner.advance(length - 1ms, {});
    EXPECT_EQ(runner.state(), showing(0, LedColour::Red));
    EXPECT_EQ(runner.remainingInStep(), 1ms);
    runner.advance(1ms, {});
    EXPECT_EQ(runner.state(), showing(1, LedColour::Green));
    EXPECT_EQ(runner.remainingInStep(), kHalfSecond);
}

// Range's upper end is exclusive, so this covers codes 1 to 19; the fixed codes 20 and 21 are
// tested separately.
INSTANTIATE_TEST_SUITE_P(TimeCodes, StepLengthTest, ::testing::Range(1, 20));

// The expected LED state and dark reason at a given time after start.
struct TimelinePoint
{
    milliseconds time;
    LedState state;
    DarkReason reason;
};

TEST(ProgramRunnerTest, StepsRunLeftToRightSkippingEmptyOnesAndEndDark)
{
    // red 0.5 s, empty, off 1.0 s, empty, empty, blue 1.5 s
    const TransferFrame frame = frameOf({{kRedCode, 1}, {}, {kOffCode, 2}, {}, {}, {kBlueCode, 3}});
    // Trace: red shows from 0 to 499 ms. Off (2 units) runs from 500 to 1499 ms, and blue (3
    // units) from 1500 to 2999 ms. The program ends at 3000 ms and stays ended an hour later. The
    // empty steps 1, 3 and 4 take no time.
    const std::vector<TimelinePoint> timeline = {
        {0ms, showing(0, LedColour::Red), DarkReason::None},
        {499ms, showing(0, LedColour::Red), DarkReason::None},
        {500ms, showing(2, LedColour::Off), DarkReason::OffStep},
        {1499ms, showing(2, LedColour::Off), DarkReason::OffStep},
        {1500ms, showing(5, LedColour::Blue), DarkReason::None},
        {2999ms, showing(5, LedColour::Blue), DarkReason::None},
        {3000ms, kNotRunning, DarkReason::ProgramEnded},
        {3600000ms, kNotRunning, DarkReason::ProgramEnded},
    };
    // Each point is reached from a fresh runner in one jump, in 7 ms ticks and in 250 ms ticks,
    // and all three must agree.
    for (const TimelinePoint &point : timeline) {
        SCOPED_TRACE(std::to_string(point.time.count()) + " ms");
        ProgramRunner runner = startedRunner(frame);
        runner.advance(point.time, {});
        EXPECT_EQ(runner.state(), point.state);
        EXPECT_EQ(runner.darkReason(), point.reason);
        // A lit LED must never come with a dark reason.
        EXPECT_FALSE(runner.state().lit() && point.reason != DarkReason::None);
        EXPECT_EQ(stateAfterTicks(frame, point.time, 7ms), point.state);
        EXPECT_EQ(stateAfterTicks(frame, point.time, 250ms), point.state);
    }
}

TEST(ProgramRunnerTest, StepsTheLightCannotRunArePassedOver)
{
    // Each bad step is placed before a green step. Green showing at 0 ms proves the bad step took
    // no time, and the end at 500 ms proves it never came back.
    const std::vector<StepCodes> unrunnable = {
        {kEmptyCode, 5}, // no colour, whatever the time
        {8, 1},          // colour codes past white
        {254, 1},
        {kRedCode, 0},  // a colour without a time
        {kRedCode, 22}, // past the fixed codes
        {kRedCode, 255},
    };
    for (const StepCodes &step : unrunnable) {
        SCOPED_TRACE("colour " + std::to_string(step.colour) + " time " + std::to_string(step.time));
        const TransferFrame frame = frameOf({step, {kGreenCode, 1}});
        EXPECT_EQ(stateAfter(frame, 0ms), showing(1, LedColour::Green));
        EXPECT_EQ(stateAfter(frame, kHalfSecond), kNotRunning);
    }
}

TEST(ProgramRunnerTest, ProgramWithoutAColouredStepShowsNothing)
{
    // One frame is all empty; the other has only repeat marks on empty steps, including a
    // continuous end, which must not loop.
    for (const TransferFrame &frame :
         {frameOf({}), frameOf({{kEmptyCode, 3, kStartCode}, {kEmptyCode, 0, kForeverCode}})}) {
        // Such a program has already ended the moment it starts.
        ProgramRunner runner = startedRunner(frame);
        EXPECT_EQ(runner.state(), kNotRunning);
        EXPECT_EQ(runner.darkReason(), DarkReason::ProgramEnded);
        runner.advance(kLongest, {});
        EXPECT_EQ(runner.state(), kNotRunning);
    }
}

class FixedTimeTest : public ::testing::TestWithParam<std::uint8_t>
{};

TEST_P(FixedTimeTest, FixedStepHoldsUntilStopped)
{
    const TransferFrame frame = frameOf({{kRedCode, 1}, {kGreenCode, GetParam()}, {kBlueCode, 1}});
    // Step 1 holds with no remaining time, and two of the largest advances leave it unchanged;
    // only stop() ends it.
    ProgramRunner runner = startedRunner(frame);
    runner.advance(kHalfSecond, {});
    EXPECT_EQ(runner.state(), showing(1, LedColour::Green));
    EXPECT_EQ(runner.remainingInStep(), std::nullopt);
    runner.advance(kLongest, {});
    runner.advance(kLongest, {});
    EXPECT_EQ(runner.state(), showing(1, LedColour::Green));
    runner.stop();
    EXPECT_EQ(runner.state(), kNotRunning);
    EXPECT_EQ(runner.darkReason(), DarkReason::Stopped);
}

INSTANTIATE_TEST_SUITE_P(BothFixedCodes, FixedTimeTest, ::testing::Values(20, 21));

TEST(ProgramRunnerTest, FixedOffStepKeepsTheLedDarkWhileRunning)
{
    // A fixed Off step keeps the runner running but unlit, with OffStep as the reason.
    ProgramRunner runner = startedRunner(frameOf({{kOffCode, kFixedCode}, {kRedCode, 1}}));
    runner.advance(kLongest, {});
    EXPECT_EQ(runner.state(), showing(0, LedColour::Off));
    EXPECT_FALSE(runner.state().lit());
    EXPECT_EQ(runner.darkReason(), DarkReason::OffStep);
}

// Repeats ----------------------------------------------------------------------------------

class RepeatCountTest : public ::testing::TestWithParam<int>
{};

// Red 0.5 s opens the block, green 0.5 s closes it, blue 0.5 s follows: one round is 1 s.
TEST_P(RepeatCountTest, CountIsTheNumberOfRunsInAll)
{
    // Each round is red then green, 1 s in all, so blue begins at count × 1000 ms.
    const int count = GetParam();
    const TransferFrame frame = frameOf(
        {{kRedCode, 1, kStartCode}, {kGreenCode, 1, endCode(count)}, {kBlueCode, 1}});
    const milliseconds allRounds = count * 1000ms;

    ProgramRunner runner = startedRunner(frame);
    // The braces give first step, last step, rounds in all, then the current round, as the start
    // and end values show.
    EXPECT_EQ(runner.repeatProgress(), (RepeatProgress{0, 1, count, 1}));
    runner.advance(allRounds - 1ms, {});
    EXPECT_EQ(runner.state(), showing(1, LedColour::Green));
    EXPECT_EQ(runner.repeatProgress(), (RepeatProgress{0, 1, count, count}));
    runner.advance(1ms, {});
    EXPECT_EQ(runner.state(), showing(2, LedColour::Blue));
    // Once past the block, no progress is reported.
    EXPECT_EQ(runner.repeatProgress(), std::nullopt);

    // A window ticking through every round sees the same.
    EXPECT_EQ(stateAfterTicks(frame, allRounds - 1ms, 33ms), showing(1, LedColour::Green));
    // Ticks of 500 ms land exactly on each step boundary.
    EXPECT_EQ(stateAfterTicks(frame, allRounds, kHalfSecond), showing(2, LedColour::Blue));
    // Blue lasts 0.5 s, so the program has ended by then.
    EXPECT_EQ(stateAfter(frame, allRounds + kHalfSecond), kNotRunning);
}

// 62 is the largest count that stays apart from kForeverCode, since endCode(63) is 255.
INSTANTIATE_TEST_SUITE_P(Counts, RepeatCountTest, ::testing::Values(1, 2, 3, 20, 62));

TEST(ProgramRunnerTest, SecondRoundStartsAtTheBlocksFirstStep)
{
    // Trace: blue runs from 0 to 499 ms. Round 1 is red from 500 to 999 ms and green from 1000 to
    // 1499 ms. At 1500 ms round 2 begins at red, step 1, not at step 0.
    const TransferFrame frame = frameOf(
        {{kBlueCode, 1}, {kRedCode, 1, kStartCode}, {kGreenCode, 1, endCode(2)}});
    ProgramRunner runner = startedRunner(frame);
    runner.advance(1500ms, {});
    EXPECT_EQ(runner.state(), showing(1, LedColour::Red));
    EXPECT_EQ(runner.repeatProgress(), (RepeatProgress{1, 2, 2, 2}));
}

class ContinuousEndTest : public ::testing::TestWithParam<std::uint8_t>
{};

// Red 0.5 s and green 1.0 s repeat: one round is 1.5 s.
TEST_P(ContinuousEndTest, BlockRepeatsUntilStoppedAcrossHugeJumps)
{
    const TransferFrame frame = frameOf(
        {{kRedCode, 1, kStartCode}, {kGreenCode, 2, GetParam()}, {kBlueCode, 1}});
    // A billion rounds of 1.5 s plus 700 ms lands 200 ms into green, leaving 800 ms, in round
    // kRounds + 1. A rounds value of 0 marks the block as continuous.
    constexpr std::int64_t kRounds = 1'000'000'000;

    ProgramRunner runner = startedRunner(frame);
    runner.advance(kRounds * 1500ms + 700ms, {});
    EXPECT_EQ(runner.state(), showing(1, LedColour::Green));
    EXPECT_EQ(runner.remainingInStep(), 800ms);
    EXPECT_EQ(runner.repeatProgress(), (RepeatProgress{0, 1, 0, kRounds + 1}));

    // Blue is never reached, so the step stays within the block.
    runner.advance(kLongest, {});
    runner.advance(kLongest, {});
    EXPECT_TRUE(runner.state().running);
    EXPECT_LE(runner.state().step, 1);
}

// A count of 0 in an end mark behaves like kForeverCode.
INSTANTIATE_TEST_SUITE_P(ContinuousAndCountZero,
                         ContinuousEndTest,
                         ::testing::Values(kForeverCode, endCode(0)));

struct MarkCase
{
    std::string name;
    std::vector<StepCodes> steps; // every coloured step lasts 0.5 s
    // -1 is not listed here; the test adds it itself for the moment after the end.
    std::vector<int> stepsRun;    // the step at 0 s, 0.5 s, 1.0 s, …; the program then ends
};

void PrintTo(const MarkCase &markCase, std::ostream *out)
{
    *out << markCase.name;
}

class RepeatMarkTest : public ::testing::TestWithParam<MarkCase>
{};

TEST_P(RepeatMarkTest, StepsRunInThisOrder)
{
    // One runner is advanced 500 ms at a time, while each slot is also reached in one jump from a
    // fresh runner. The two sequences must match.
    const MarkCase &markCase = GetParam();
    const TransferFrame frame = frameOf(markCase.steps);
    std::vector<int> jumped;
    std::vector<int> ticked;
    ProgramRunner runner = startedRunner(frame);
    // The loop runs one slot past stepsRun, where the program must have ended.
    for (std::size_t slot = 0; slot <= markCase.stepsRun.size(); ++slot) {
        jumped.push_back(stateAfter(frame, static_cast<int>(slot) * kHalfSecond).step);
        ticked.push_back(runner.state().step);
        runner.advance(kHalfSecond, {});
    }
    std::vector<int> expected = markCase.stepsRun;
    // The step of a runner that is not running.
    expected.push_back(-1);
    EXPECT_EQ(jumped, expected);
    EXPECT_EQ(ticked, expected);
}

const StepCodes kRed{kRedCode, 1};

StepCodes redWith(std::uint8_t repeat)
{
    return {kRedCode, 1, repeat};
}

// An empty step that only carries a repeat mark; it takes no time.
StepCodes emptyWith(std::uint8_t repeat)
{
    return {kEmptyCode, 0, repeat};
}

// Traces: with no start mark, the block runs from step 0, giving 0 1 0 1 2. An end mark with no
// start after a finished block opens after that block's end, so steps 2 and 3 run twice. Of two
// starts, the later one wins, so 0 and 1 run once. Empty bounds still count, so step 1 runs twice.
// 0x42 keeps its low six bits, 2.
INSTANTIATE_TEST_SUITE_P(
    Marks,
    RepeatMarkTest,
    ::testing::Values(
        MarkCase{"EndWithoutStartRepeatsFromStepZero",
                 {kRed, redWith(endCode(2)), kRed},
                 {0, 1, 0, 1, 2}},
        MarkCase{"EndOnTheFirstStep", {redWith(endCode(3)), kRed}, {0, 0, 0, 1}},
        MarkCase{"EndWithoutStartRepeatsFromThePreviousBlocksEnd",
                 {redWith(kStartCode), redWith(endCode(2)), kRed, redWith(endCode(2))},
                 {0, 1, 0, 1, 2, 3, 2, 3}},
        MarkCase{"OfTwoStartsTheLaterOpensTheBlock",
                 {redWith(kStartCode), kRed, redWith(kStartCode), redWith(endCode(2))},
                 {0, 1, 2, 3, 2, 3}},
        MarkCase{"StartWithoutEndRepeatsNothing", {kRed, redWith(kStartCode), kRed}, {0, 1, 2}},
        MarkCase{"StartOnTheLastStep",
                 {kRed, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {},
                  {},   {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, redWith(kStartCode)},
                 {0, 23}},
        MarkCase{"MarksOnEmptyStepsStillBoundTheBlock",
                 {emptyWith(kStartCode), kRed, emptyWith(endCode(2)), kRed},
                 {1, 1, 3}},
        MarkCase{"EmptyStepsInsideABlockAreSkippedEveryRound",
                 {redWith(kStartCode), {}, redWith(endCode(2))},
                 {0, 2, 0, 2}},
        MarkCase{"BlockWithNothingToRunIsPassedOverEvenWhenContinuous",
                 {emptyWith(kStartCode), emptyWith(kForeverCode), kRed},
                 {2}},
        // The file reader's rule: any code but 0, 64 and 255 is an end with its low six bits.
        MarkCase{"OtherCodesAreEndsWithTheirLowBits", {kRed, redWith(0x42)}, {0, 1, 0, 1}}),
    [](const ::testing::TestParamInfo<MarkCase> &info) { return info.param.name; });

TEST(ProgramRunnerTest, FixedStepInsideABlockEndsTheRounds)
{
    // The file-only example: three rounds of red and green, then white holds at the start of
    // the continuous block after them, which therefore never completes a round.
    const TransferFrame frame = buildTransferFrame(test::fiveStepExample());
    // Trace from these checks: green (step 1) still shows at 4499 ms, and white (step 2) takes
    // over at 4500 ms. White then holds through the largest jump and through a minute of 100 ms
    // ticks.
    EXPECT_EQ(stateAfter(frame, 4499ms), showing(1, LedColour::Green));
    EXPECT_EQ(stateAfter(frame, 4500ms), showing(2, LedColour::White));
    EXPECT_EQ(stateAfter(frame, kLongest), showing(2, LedColour::White));
    EXPECT_EQ(stateAfterTicks(frame, 60s, 100ms), showing(2, LedColour::White));
}

// Sensors ----------------------------------------------------------------------------------

struct LightCase
{
    // Whether the LED should be lit in bright and in dark surroundings for this light byte.
    std::uint8_t lightByte;
    bool litWhenBright;
    bool litWhenDark;
};

class LightSensorTest : public ::testing::TestWithParam<LightCase>
{};

TEST_P(LightSensorTest, ColoursShowOnlyWhileTheConditionHolds)
{
    const LightCase &lightCase = GetParam();
    const TransferFrame frame = frameOf({{kRedCode, 2}, {kGreenCode, 2}},
                                        {lightCase.lightByte, 0, 0});
    // A 0 ms advance moves no time; it only makes the runner re-read the environment.
    ProgramRunner runner = startedRunner(frame);
    runner.advance(0ms, {.bright = true});
    EXPECT_EQ(runner.state().lit(), lightCase.litWhenBright);
    runner.advance(0ms, {.bright = false});
    EXPECT_EQ(runner.state().lit(), lightCase.litWhenDark);
}

INSTANTIATE_TEST_SUITE_P(LightBytes,
                         LightSensorTest,
                         ::testing::Values(LightCase{0x00, true, true},
                                           LightCase{kLitWhenBright, true, false},
                                           LightCase{kLitWhenDark, false, true},
                                           // Sensitivity does not move a switch's meaning.
                                           LightCase{0x81, true, false},
                                           LightCase{0x87, true, false},
                                           LightCase{0x41, false, true},
                                           // Conditions the light does not know are ignored.
                                           LightCase{0xC4, true, true},
                                           LightCase{0x04, true, true}));

TEST(ProgramRunnerTest, ProgramKeepsTimeWhileTheLightSensorHidesIt)
{
    // Red and green last 1 s each. At 1200 ms green has run for 200 ms even while hidden, which
    // shows that time kept running in the dark.
    const TransferFrame frame = frameOf({{kRedCode, 2}, {kGreenCode, 2}}, {kLitWhenBright, 0, 0});
    ProgramRunner runner = startedRunner(frame);
    runner.advance(1200ms, {.bright = false});
    // A hidden colour keeps its step number, with None as the colour.
    EXPECT_EQ(runner.state(), showing(1, LedColour::None));
    EXPECT_EQ(runner.darkReason(), DarkReason::LightSensor);
    runner.advance(0ms, {.bright = true});
    EXPECT_EQ(runner.state(), showing(1, LedColour::Green));
    EXPECT_EQ(runner.remainingInStep(), 800ms);
}

TEST(ProgramRunnerTest, LightSensorHidesOffStepsToo)
{
    // When both apply, the sensor wins over OffStep as the reason the LED is dark.
    const TransferFrame frame = frameOf({{kOffCode, 2}}, {kLitWhenBright, 0, 0});
    ProgramRunner runner = startedRunner(frame);
    runner.advance(0ms, {.bright = false});
    EXPECT_EQ(runner.state(), showing(0, LedColour::None));
    EXPECT_EQ(runner.darkReason(), DarkReason::LightSensor);
}

class SoundSensorTest : public ::testing::Test
{
protected:
    static constexpr Environment kQuiet{};
    // Designated initializers, so these name only the fields they set.
    static constexpr Environment kNoise{.soundHeard = true};

    // Red 0.5 s, green 0.5 s.
    ProgramRunner runner = startedRunner(
        frameOf({{kRedCode, 1}, {kGreenCode, 1}}, {0, kSoundOn, 0}));
};

TEST_F(SoundSensorTest, WaitsDarkUntilASound)
{
    // While waiting for sound, the step is -1 and the runner reports no remaining time. An hour of
    // quiet changes nothing.
    const LedState waiting = showing(-1, LedColour::None);
    EXPECT_EQ(runner.state(), waiting);
    EXPECT_EQ(runner.darkReason(), DarkReason::WaitingForSound);
    EXPECT_EQ(runner.remainingInStep(), std::nullopt);
    runner.advance(1h, kQuiet);
    EXPECT_EQ(runner.state(), waiting);
    runner.advance(0ms, kNoise);
    EXPECT_EQ(runner.state(), showing(0, LedColour::Red));
}

TEST_F(SoundSensorTest, RunsToTheEndOnceStartedThenWaitsAgain)
{
    // Trace: the noise starts the program at the start of the tick. After 600 ms, green (step 1)
    // shows with 400 ms left.
    runner.advance(300ms, kNoise);
    runner.advance(300ms, kQuiet);
    EXPECT_EQ(runner.state(), showing(1, LedColour::Green));
    runner.advance(300ms, kNoise); // heard mid-run: no new start
    EXPECT_EQ(runner.state(), showing(1, LedColour::Green));
    EXPECT_EQ(runner.remainingInStep(), 100ms);
    runner.advance(100ms, kQuiet);
    // The run ended at 1000 ms. The runner stays running, but waits dark for the next sound.
    EXPECT_EQ(runner.state(), showing(-1, LedColour::None));
    EXPECT_TRUE(runner.state().running);
    EXPECT_EQ(runner.darkReason(), DarkReason::WaitingForSound);
    runner.advance(200ms, kNoise);
    // The sound during this 200 ms tick starts the program from the tick's beginning, so red has
    // 500 - 200 = 300 ms left.
    EXPECT_EQ(runner.state(), showing(0, LedColour::Red));
    EXPECT_EQ(runner.remainingInStep(), 300ms);
}

TEST_F(SoundSensorTest, ContinuingSoundReplaysTheProgram)
{
    // A 1 s run ends at exactly 1000 ms and, with sound still heard, replays from red.
    runner.advance(1000ms, kNoise);
    EXPECT_EQ(runner.state(), showing(0, LedColour::Red));
    // Whole runs of 1 s fit into 2 × 10^12 ms, so the extra 750 ms lands 250 ms into green.
    runner.advance(2'000'000'000'000ms + 750ms, kNoise);
    EXPECT_EQ(runner.state(), showing(1, LedColour::Green));
    EXPECT_EQ(runner.remainingInStep(), 250ms);
    runner.advance(kLongest, kNoise);
    EXPECT_TRUE(runner.state().running);
}

TEST(ProgramRunnerTest, SoundStartsAProgramThatNeverEnds)
{
    // Replays only happen when the program ends; one that holds or repeats forever must not
    // be wrapped around its length.
    const std::vector<std::vector<StepCodes>> programs = {
        {{kRedCode, 1}, {kGreenCode, kFixedCode}},
        {{kGreenCode, kFixedCode}},
        {{kRedCode, 1}, {kGreenCode, 2, kStartCode}, {kBlueCode, 1, kForeverCode}},
    };
    // Third program: red for 0.5 s, then 10 s of a 1.5 s green and blue block. That is six rounds
    // plus 1.0 s, which lands on blue.
    const std::vector<LedState> expected = {
        showing(1, LedColour::Green),
        showing(0, LedColour::Green),
        showing(2, LedColour::Blue),
    };
    for (std::size_t i = 0; i < programs.size(); ++i) {
        SCOPED_TRACE(i);
        const TransferFrame frame = frameOf(programs[i], {0, kSoundOn, 0});
        EXPECT_EQ(stateAfter(frame, 10'000ms + kHalfSecond, {.soundHeard = true}), expected[i]);
    }
}

TEST(ProgramRunnerTest, SoundOverAProgramWithNothingToRunKeepsWaiting)
{
    // The block holds nothing runnable. Sound must leave the runner waiting instead of starting a
    // program that ends at once, over and over.
    const TransferFrame frame = frameOf({emptyWith(kStartCode), emptyWith(kForeverCode)},
                                        {0, kSoundOn, 0});
    ProgramRunner runner = startedRunner(frame);
    runner.advance(kLongest, {.soundHeard = true});
    EXPECT_EQ(runner.darkReason(), DarkReason::WaitingForSound);
}

TEST(ProgramRunnerTest, InfraredPausesTheProgramWhileNobodyIsThere)
{
    constexpr Environment kNobody{};
    constexpr Environment kPerson{.personPresent = true};
    const TransferFrame frame = frameOf({{kRedCode, 1}, {kGreenCode, 1}}, {0, 0, kInfraredOn});
    // Time stands still while nobody is present. Red still has its full 500 ms after an hour, and
    // reaches green only after 300 ms + 200 ms of presence.
    ProgramRunner runner = startedRunner(frame);
    EXPECT_EQ(runner.state(), showing(0, LedColour::None));
    EXPECT_EQ(runner.darkReason(), DarkReason::NobodyPresent);
    runner.advance(1h, kNobody);
    EXPECT_EQ(runner.remainingInStep(), kHalfSecond);
    runner.advance(300ms, kPerson);
    EXPECT_EQ(runner.state(), showing(0, LedColour::Red));
    runner.advance(1h, kNobody);
    EXPECT_EQ(runner.state(), showing(0, LedColour::None));
    runner.advance(200ms, kPerson);
    EXPECT_EQ(runner.state(), showing(1, LedColour::Green));
}

TEST(ProgramRunnerTest, NobodyPresentAlsoIgnoresSounds)
{
    // Without presence, the heard sound does not start the program. Once a person is present, the
    // same sound starts it.
    const TransferFrame frame = frameOf({{kRedCode, 1}}, {0, kSoundOn, kInfraredOn});
    ProgramRunner runner = startedRunner(frame);
    runner.advance(1s, {.soundHeard = true});
    EXPECT_EQ(runner.darkReason(), DarkReason::NobodyPresent);
    runner.advance(0ms, {.soundHeard = true, .personPresent = true});
    EXPECT_EQ(runner.state(), showing(0, LedColour::Red));
}

TEST(ProgramRunnerTest, WorkedExampleFromTheEditor)
{
    // Red 0.5 s and green 1.0 s three times, then 9.5 s off; lit when bright; sound on.
    const TransferFrame frame = buildTransferFrame(test::threeStepExample());
    constexpr Environment kClap{.bright = true, .soundHeard = true};
    constexpr Environment kQuietDay{.bright = true};

    // Trace: red and green take 4.5 s over three rounds, so 4499 ms lands in green, round 3 of 3.
    // The 1 ms in the dark enters the 9.5 s off step, hidden by the light sensor. Another 9499 ms
    // reaches its last millisecond, and 1 ms more ends the run and waits for sound.
    ProgramRunner runner = startedRunner(frame);
    runner.advance(5s, kQuietDay);
    EXPECT_EQ(runner.darkReason(), DarkReason::WaitingForSound);
    runner.advance(0ms, kClap);
    EXPECT_EQ(runner.state(), showing(0, LedColour::Red));
    runner.advance(4499ms, kQuietDay);
    EXPECT_EQ(runner.state(), showing(1, LedColour::Green));
    EXPECT_EQ(runner.repeatProgress(), (RepeatProgress{0, 1, 3, 3}));
    runner.advance(1ms, {.bright = false});
    EXPECT_EQ(runner.darkReason(), DarkReason::LightSensor);
    runner.advance(9499ms, kQuietDay);
    EXPECT_EQ(runner.state(), showing(2, LedColour::Off));
    runner.advance(1ms, kQuietDay);
    EXPECT_EQ(runner.darkReason(), DarkReason::WaitingForSound);
}

// Start and stop ---------------------------------------------------------------------------

TEST(ProgramRunnerTest, NothingRunsBeforeStart)
{
    // Without start(), no environment or advance makes the program run.
    ProgramRunner runner(frameOf({{kRedCode, 1}}));
    EXPECT_EQ(runner.state(), kNotRunning);
    EXPECT_EQ(runner.darkReason(), DarkReason::Stopped);
    runner.advance(1s, {.soundHeard = true, .personPresent = true});
    EXPECT_EQ(runner.state(), kNotRunning);
    EXPECT_EQ(runner.darkReason(), DarkReason::Stopped);
}

TEST(ProgramRunnerTest, StopDarkensAndStartBeginsAfresh)
{
    const TransferFrame frame = frameOf(
        {{kRedCode, 1, kStartCode}, {kGreenCode, 1, endCode(5)}, {kBlueCode, 1}});
    ProgramRunner runner = startedRunner(frame);
    // Rounds last 1 s, so 2700 ms lands 200 ms into green in round 3.
    runner.advance(2700ms, {});
    EXPECT_EQ(runner.state(), showing(1, LedColour::Green));

    // stop() also drops the repeat progress, and advancing afterwards does nothing.
    runner.stop();
    EXPECT_EQ(runner.state(), kNotRunning);
    EXPECT_EQ(runner.darkReason(), DarkReason::Stopped);
    EXPECT_EQ(runner.repeatProgress(), std::nullopt);
    runner.advance(1s, {});
    EXPECT_EQ(runner.state(), kNotRunning);

    runner.start();
    EXPECT_EQ(runner.state(), showing(0, LedColour::Red));
    EXPECT_EQ(runner.remainingInStep(), kHalfSecond);
    EXPECT_EQ(runner.repeatProgress(), (RepeatProgress{0, 1, 5, 1}));

    runner.advance(1700ms, {});
    // start() while running restarts at step 0, round 1, just as it does after stop() or after the
    // end.
    runner.start(); // while running
    EXPECT_EQ(runner.state(), showing(0, LedColour::Red));
    EXPECT_EQ(runner.repeatProgress(), (RepeatProgress{0, 1, 5, 1}));

    // Five rounds plus a 0.5 s blue step end well within the hour.
    runner.advance(1h, {});
    EXPECT_EQ(runner.darkReason(), DarkReason::ProgramEnded);
    runner.start(); // after the end
    EXPECT_EQ(runner.state(), showing(0, LedColour::Red));
}

TEST(ProgramRunnerTest, NegativeTimeChangesNothing)
{
    ProgramRunner runner = startedRunner(frameOf({{kRedCode, 1}, {kGreenCode, 1}}));
    runner.advance(300ms, {});
    // Negative durations are ignored, including min(), which has no positive counterpart in the
    // same type.
    runner.advance(-1h, {});
    runner.advance(milliseconds::min(), {});
    EXPECT_EQ(runner.state(), showing(0, LedColour::Red));
    EXPECT_EQ(runner.remainingInStep(), 200ms);
}

// Any 79 bytes -----------------------------------------------------------------------------

// Half the frames are plain noise; the other half draw from the codes the light knows, so the
// repeat and sensor rules get exercised as well.
TransferFrame randomFrame(std::mt19937_64 &random)
{
    // Picks one value from the list with equal chance.
    auto pick = [&random](std::initializer_list<int> values) {
        std::uniform_int_distribution<std::size_t> index(0, values.size() - 1);
        return static_cast<std::uint8_t>(*(values.begin() + index(random)));
    };
    std::uniform_int_distribution<int> byte(0, 255);
    TransferFrame frame{};
    // Plain noise: every byte is random, including the framing and checksum bytes, and the frame
    // is passed to the runner as it is.
    if (random() % 2 == 0) {
        for (std::uint8_t &value : frame)
            value = static_cast<std::uint8_t>(byte(random));
        return frame;
    }
    // Colour 8 becomes the empty code. Time 0 to 22 includes untimed, fixed and out-of-range
    // codes. Count 63 makes endCode give 255, the same as kForeverCode.
    std::uniform_int_distribution<int> colour(0, 8);
    std::uniform_int_distribution<int> time(0, 22);
    std::uniform_int_distribution<int> count(0, 63);
    std::vector<StepCodes> steps(kStepCount);
    for (StepCodes &step : steps) {
        const int c = colour(random);
        step.colour = c == 8 ? kEmptyCode : static_cast<std::uint8_t>(c);
        step.time = static_cast<std::uint8_t>(time(random));
        // Half the steps get no mark; start, end and continuous marks each get a sixth.
        switch (random() % 6) {
        case 0:
            step.repeat = kStartCode;
            break;
        case 1:
            step.repeat = endCode(count(random));
            break;
        case 2:
            step.repeat = kForeverCode;
            break;
        default:
            step.repeat = 0;
            break;
        }
    }
    return frameOf(steps,
                   {pick({0, kLitWhenBright, kLitWhenDark, 0xC4}),
                    pick({0, kSoundOn}),
                    pick({0, kInfraredOn})});
}

Environment randomEnvironment(std::mt19937_64 &random)
{
    // Three independent bits fill bright, soundHeard and personPresent, in declaration order.
    return {(random() & 1) != 0, (random() & 2) != 0, (random() & 4) != 0};
}

milliseconds randomElapsed(std::mt19937_64 &random)
{
    // Four sizes: under 1 s, under 100 s, up to 2^50 ms (the top 50 bits of the 64-bit draw), and
    // multiples of 500 ms that fall on step boundaries.
    switch (random() % 4) {
    case 0:
        return milliseconds(static_cast<std::int64_t>(random() % 1000));
    case 1:
        return milliseconds(static_cast<std::int64_t>(random() % 100'000));
    case 2:
        return milliseconds(static_cast<std::int64_t>(random() >> 14)); // up to 2^50 ms
    default:
        return 500ms * static_cast<std::int64_t>(random() % 200);
    }
}

// ASSERT only returns from this helper, so callers check HasFailure themselves.
void expectConsistent(const ProgramRunner &runner, const TransferFrame &frame)
{
    const LedState led = runner.state();
    ASSERT_GE(led.step, -1);
    ASSERT_LT(led.step, kStepCount);
    // A runner that is not running must look exactly like the default state.
    if (!led.running) {
        EXPECT_EQ(led, kNotRunning);
    }
    EXPECT_EQ(led.lit(), runner.darkReason() == DarkReason::None);
    if (led.step >= 0) {
        // A shown step must hold a colour code that the light knows, whether or not a sensor hides
        // it.
        const LedColour programmed = colourFromCode(frame[1 + static_cast<std::size_t>(led.step)]);
        EXPECT_NE(programmed, LedColour::None);
        if (led.colour != LedColour::None) {
            EXPECT_EQ(led.colour, programmed);
        }
    }
    if (const auto remaining = runner.remainingInStep()) {
        EXPECT_GE(led.step, 0);
        EXPECT_GT(*remaining, 0ms);
        // 9500 ms is the length of time code 19, the longest timed step.
        EXPECT_LE(*remaining, 9500ms);
    }
    if (const auto progress = runner.repeatProgress()) {
        EXPECT_LE(progress->firstStep, led.step);
        EXPECT_GE(progress->lastStep, led.step);
        EXPECT_GE(progress->round, 1);
        // A rounds value of 0 means continuous, so the round has no upper bound.
        if (progress->rounds != 0) {
            EXPECT_LE(progress->round, progress->rounds);
        }
    }
}

void expectSameMoment(const ProgramRunner &a, const ProgramRunner &b)
{
    EXPECT_EQ(a.state(), b.state());
    EXPECT_EQ(a.darkReason(), b.darkReason());
    EXPECT_EQ(a.remainingInStep(), b.remainingInStep());
    EXPECT_EQ(a.repeatProgress(), b.repeatProgress());
}

TEST(ProgramRunnerFuzzTest, AnyFrameRunsWithoutCrashOrHang)
{
    // A fixed seed keeps every run of the test drawing the same frames and actions.
    std::mt19937_64 random(20240611);
    for (int round = 0; round < 3000; ++round) {
        const TransferFrame frame = randomFrame(random);
        ProgramRunner runner = startedRunner(frame);
        // Twelve actions per frame: a tenth stop(), a tenth start(), a tenth the largest advance,
        // and the rest random advances.
        for (int i = 0; i < 12; ++i) {
            switch (random() % 10) {
            case 0:
                runner.stop();
                break;
            case 1:
                runner.start();
                break;
            case 2:
                runner.advance(kLongest, randomEnvironment(random));
                break;
            default:
                runner.advance(randomElapsed(random), randomEnvironment(random));
                break;
            }
            expectConsistent(runner, frame);
            if (::testing::Test::HasFailure())
                FAIL() << "in frame " << round << ", action " << i;
        }
    }
}

TEST(ProgramRunnerFuzzTest, OneJumpEqualsTheSameTimeInPieces)
{
    // Each frame keeps one environment throughout, since only then must one jump equal the same
    // time in pieces.
    std::mt19937_64 random(7);
    for (int round = 0; round < 3000; ++round) {
        const TransferFrame frame = randomFrame(random);
        const Environment environment = randomEnvironment(random);
        ProgramRunner jumped = startedRunner(frame);
        ProgramRunner stepped = startedRunner(frame);
        // Six pieces of up to 2^50 ms each add up far below the largest representable millisecond
        // count.
        milliseconds total{0};
        for (int piece = 0; piece < 6; ++piece) {
            const milliseconds elapsed = randomElapsed(random);
            stepped.advance(elapsed, environment);
            total += elapsed;
        }
        jumped.advance(total, environment);
        expectSameMoment(jumped, stepped);
        if (::testing::Test::HasFailure())
            FAIL() << "in frame " << round << " after " << total.count() << " ms";
    }
}

} // namespace
} // namespace lumora::sim
