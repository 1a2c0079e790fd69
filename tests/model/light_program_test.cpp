/*
 * Tests LightProgram, a strip of 24 steps plus sensor settings, directly through its own methods.
 * Each step holds a colour, a time index and a repeat mark. Setters answer with a Status that is
 * false with a message when they refuse, and refusing leaves the program as it was; a step or slot
 * index off the strip throws std::out_of_range instead. The repeat-mark rules are a parameter
 * table, in which the query asked while dragging must agree with the placing itself. Row insert
 * and delete, light-tile pairs, sensitivity ranges, sensor show and on switches, the changed flag
 * and the text conversions each have their own test.
 */
#include "model/light_program.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace lumora {
namespace {

// A new program has empty steps with no time and no mark, default sensors with light not in use,
// and is not marked changed.
TEST(LightProgramTest, StartsEmptyAndUnchanged)
{
    const LightProgram program;
    for (const Step &step : program.steps) {
        EXPECT_EQ(step.colour, LedColour::None);
        EXPECT_EQ(step.timeIndex, kNoTime);
        EXPECT_TRUE(step.repeatMark.isNone());
    }
    EXPECT_EQ(program.sensors, SensorSettings{});
    EXPECT_FALSE(program.sensors.lightInUse());
    EXPECT_FALSE(program.changed);
}

TEST(LightProgramTest, InitialiseEmptiesEverythingButLeavesChangedAlone)
{
    LightProgram program;
    ASSERT_TRUE(program.setColour(4, LedColour::Blue));
    ASSERT_TRUE(program.placeRepeatEnd(4));
    ASSERT_TRUE(program.setLightTile(2, LightTile::B));
    program.setInfraredShown(true);
    ASSERT_TRUE(program.setSoundSensitivity(-2));
    program.changed = true;

    // Every part of the program is reset, yet changed keeps the value set above, so whoever tracks
    // saving decides it.
    program.initialise();

    EXPECT_TRUE(program.sameProgram(LightProgram{}));
    EXPECT_TRUE(program.changed);
}

TEST(LightProgramTest, SetColourGivesAnEmptyStepTheFirstTimeAndKeepsAnExistingOne)
{
    LightProgram program;
    // A first colour on an empty step also gives it time index 1, the first entry of the time list
    // ("0.5" in TimeListTexts).
    ASSERT_TRUE(program.setColour(0, LedColour::Yellow));
    EXPECT_EQ(program.steps[0].timeIndex, 1);

    ASSERT_TRUE(program.setTime(0, 7));
    // Recolouring a step keeps the time 7 set before.
    ASSERT_TRUE(program.setColour(0, LedColour::Purple));
    EXPECT_EQ(program.steps[0].colour, LedColour::Purple);
    EXPECT_EQ(program.steps[0].timeIndex, 7);

    // None is not a colour that can be set: refused, and the step stays default.
    EXPECT_FALSE(program.setColour(1, LedColour::None));
    EXPECT_EQ(program.steps[1], Step{});
}

TEST(LightProgramTest, SetTimeClampsToTheTimeListAndNeedsAColour)
{
    // Requests below 1 become 1 and above 21 become 21; 20 and 21 are both kept, e.g. -5 → 1, 22 →
    // 21, 255 → 21.
    const std::vector<std::pair<int, int>> cases = {
        {-5, 1},
        {0, 1},
        {1, 1},
        {19, 19},
        {20, 20},
        {21, 21},
        {22, 21},
        {30, 21},
        {255, 21},
    };
    for (const auto &[requested, expected] : cases) {
        LightProgram program;
        ASSERT_TRUE(program.setColour(3, LedColour::White));
        ASSERT_TRUE(program.setTime(3, requested));
        EXPECT_EQ(program.steps[3].timeIndex, expected) << "requested " << requested;
    }

    LightProgram program;
    // Step 3 has no colour, so setting its time is refused with a non-empty message and timeIndex
    // stays kNoTime.
    const Status refused = program.setTime(3, 5);
    EXPECT_FALSE(refused);
    EXPECT_FALSE(refused.message().empty());
    EXPECT_EQ(program.steps[3].timeIndex, kNoTime);
}

TEST(LightProgramTest, ClearStepKeepsTheRepeatMark)
{
    LightProgram program;
    ASSERT_TRUE(program.setColour(6, LedColour::Green));
    ASSERT_TRUE(program.placeRepeatStart(6));
    // Colour and time are emptied but the start mark stays, so erasing a step does not move a
    // block's boundary.
    program.clearStep(6);
    EXPECT_EQ(program.steps[6].colour, LedColour::None);
    EXPECT_EQ(program.steps[6].timeIndex, kNoTime);
    EXPECT_EQ(program.steps[6].repeatMark, RepeatMark::start());
}

// Out-of-range indexes throw rather than return a refusal: steps run 0..23 and light slots 0..3,
// so range checks are the caller's job.
TEST(LightProgramTest, StepIndicesOutsideTheStripAreCallerBugs)
{
    LightProgram program;
    EXPECT_THROW((void) program.setColour(24, LedColour::Red), std::out_of_range);
    EXPECT_THROW(program.insertRow(-1), std::out_of_range);
    EXPECT_THROW((void) program.setLightTile(4, LightTile::A), std::out_of_range);
}

// One placement scenario: marks preset on the strip, which kind to place, on which step, and the
// verdict expected.
struct PlacementCase
{
    const char *name;
    std::vector<std::pair<int, RepeatMark>> marks; // already on the strip
    bool start;                                    // place a start, else an end
    int step;
    LightProgram::Placement placement;
};

class PlacementTest : public testing::TestWithParam<PlacementCase>
{};

TEST_P(PlacementTest, FollowsTheNearestMarkOnEachSide)
{
    const PlacementCase &c = GetParam();
    LightProgram program;
    // Marks are written straight into the steps, so layouts can be built without going through the
    // rules under test.
    for (const auto &[step, mark] : c.marks)
        program.steps[step].repeatMark = mark;
    // Kept so a refused placement can be checked to leave the step's old mark.
    const RepeatMark before = program.steps[c.step].repeatMark;

    // The question the editor asks while a tile is dragged, and the placing itself, agree.
    const LightProgram::Placement placement = c.start ? program.repeatStartPlacement(c.step)
                                                      : program.repeatEndPlacement(c.step);
    const bool accepted = c.start ? program.placeRepeatStart(c.step)
                                  : program.placeRepeatEnd(c.step);

    EXPECT_EQ(placement, c.placement);
    // Accepted exactly when the query said Allowed; an accepted start is a plain start and an
    // accepted end begins at count 1.
    EXPECT_EQ(accepted, c.placement == LightProgram::Placement::Allowed);
    const RepeatMark placed = c.start ? RepeatMark::start() : RepeatMark::end(1);
    EXPECT_EQ(program.steps[c.step].repeatMark, accepted ? placed : before);
    // Placing a mark never moves or clears the mark on any other step.
    for (const auto &[step, mark] : c.marks) {
        if (step != c.step) {
            EXPECT_EQ(program.steps[step].repeatMark, mark) << "step " << step;
        }
    }
}

const auto kStart = RepeatMark::start();
const auto kEnd3 = RepeatMark::end(3);
const auto kContinuous = RepeatMark::continuousEnd();
constexpr auto kAllowed = LightProgram::Placement::Allowed;
constexpr auto kWrongEnd = LightProgram::Placement::WrongEndOfStrip;
constexpr auto kSameKind = LightProgram::Placement::NextToSameKind;

// The rule the cases show: not counting the target step's own mark, the nearest mark before it and
// the nearest after it must not be of the kind being placed, so starts and ends alternate along
// the strip. A continuous end counts as an end. A start on the last step and an end on the first
// are refused as WrongEndOfStrip. Example: with a start on 2 and an end on 5, an end on 4 sees the
// end on 5 next and is refused; an end on 1 sees only the start on 2 and is allowed.
INSTANTIATE_TEST_SUITE_P(
    Rules,
    PlacementTest,
    testing::Values(
        PlacementCase{"StartOnLastStep", {}, true, 23, kWrongEnd},
        PlacementCase{"EndOnFirstStep", {}, false, 0, kWrongEnd},
        PlacementCase{"EndWithNothingBefore", {}, false, 5, kAllowed},
        PlacementCase{"StartWithNothingAfter", {}, true, 22, kAllowed},
        PlacementCase{"StartInsideBlock", {{2, kStart}, {5, kEnd3}}, true, 3, kSameKind},
        PlacementCase{"StartAfterBlock", {{2, kStart}, {5, kEnd3}}, true, 7, kAllowed},
        PlacementCase{"EndInsideBlock", {{2, kStart}, {5, kEnd3}}, false, 4, kSameKind},
        PlacementCase{"EndBeforeBlock", {{2, kStart}, {5, kEnd3}}, false, 1, kAllowed},
        PlacementCase{"StartReplacingEnd", {{2, kStart}, {5, kEnd3}}, true, 5, kSameKind},
        PlacementCase{"EndReplacingStart", {{2, kStart}, {5, kEnd3}}, false, 2, kSameKind},
        PlacementCase{"StartBeforeStart", {{2, kStart}}, true, 0, kSameKind},
        PlacementCase{"ContinuousEndCountsAsEnd",
                      {{2, kStart}, {5, kContinuous}},
                      false,
                      8,
                      kSameKind},
        PlacementCase{"StartAfterContinuousEnd", {{2, kStart}, {5, kContinuous}}, true, 8, kAllowed},
        PlacementCase{"EndResetsItsOwnCount", {{5, kEnd3}}, false, 5, kAllowed},
        PlacementCase{"StartReplacesItself", {{2, kStart}, {5, kEnd3}}, true, 2, kAllowed},
        PlacementCase{"NearestMarkOnlyNotTheFarOne",
                      {{1, kStart}, {3, kEnd3}, {9, kStart}},
                      false,
                      5,
                      kSameKind},
        PlacementCase{"EndBetweenStarts", {{1, kStart}, {9, kStart}}, false, 5, kAllowed}),
    [](const testing::TestParamInfo<PlacementCase> &info) { return info.param.name; });

// Only a step that already holds an end is rewritten: counts 1 to 20 and the continuous end are
// taken; 0, 21 and a start are refused and leave the mark as it was.
TEST(LightProgramTest, SetRepeatEndChangesOnlyAnExistingEnd)
{
    LightProgram program;
    ASSERT_TRUE(program.placeRepeatEnd(3));
    EXPECT_TRUE(program.setRepeatEnd(3, RepeatMark::end(20)));
    EXPECT_EQ(program.steps[3].repeatMark, RepeatMark::end(20));
    EXPECT_TRUE(program.setRepeatEnd(3, RepeatMark::continuousEnd()));
    EXPECT_TRUE(program.setRepeatEnd(3, RepeatMark::end(1)));
    EXPECT_EQ(program.steps[3].repeatMark, RepeatMark::end(1));

    for (const RepeatMark refused : {RepeatMark::end(0), RepeatMark::end(21), RepeatMark::start()})
        EXPECT_FALSE(program.setRepeatEnd(3, refused)) << markText(refused);
    EXPECT_EQ(program.steps[3].repeatMark, RepeatMark::end(1));

    ASSERT_TRUE(program.placeRepeatStart(1));
    // Step 1 holds a start and step 7 holds nothing, so both rewrites are refused and the start is
    // untouched.
    EXPECT_FALSE(program.setRepeatEnd(1, RepeatMark::end(2)));
    EXPECT_FALSE(program.setRepeatEnd(7, RepeatMark::end(2)));
    EXPECT_EQ(program.steps[1].repeatMark, RepeatMark::start());
}

TEST(LightProgramTest, ClearRepeatMarkLeavesThePartner)
{
    LightProgram program;
    ASSERT_TRUE(program.placeRepeatStart(2));
    ASSERT_TRUE(program.placeRepeatEnd(5));
    // Removing a block's start leaves its end at count 1; clearing one mark never touches its
    // partner.
    program.clearRepeatMark(2);
    EXPECT_TRUE(program.steps[2].repeatMark.isNone());
    EXPECT_EQ(program.steps[5].repeatMark, RepeatMark::end(1));
}

// A program whose steps are all told apart by colour and time, with marks that the row
// operations must carry along; only step 22 holds the second "固定" index, 21.
LightProgram numberedProgram()
{
    // Every step gets a colour and a time and the marks are set directly, so each row shift can be
    // traced through step equality.
    LightProgram program;
    for (int i = 0; i < kStepCount; ++i) {
        EXPECT_TRUE(program.setColour(i, static_cast<LedColour>(i % kColourCount)));
        // Times cycle 1 to 20 by step; step 22 alone gets 21, so row moves can be seen turning it
        // into kFixedTimeIndex.
        EXPECT_TRUE(program.setTime(i, i == 22 ? 21 : i % 20 + 1));
    }
    program.steps[4].repeatMark = RepeatMark::start();
    program.steps[22].repeatMark = RepeatMark::start();
    program.steps[23].repeatMark = RepeatMark::end(7);
    return program;
}

TEST(LightProgramTest, InsertRowShiftsRightAndLosesTheLastStep)
{
    const LightProgram original = numberedProgram();
    LightProgram program = original;
    // Inserting at 0 empties step 0 and moves each step one place on, so old step i lands on i + 1
    // and the old last step is lost.
    program.insertRow(0);

    EXPECT_EQ(program.steps[0], Step{});
    // Stops before step 23, which is checked apart below because its time arrives changed.
    for (int i = 1; i < kStepCount - 1; ++i)
        EXPECT_EQ(program.steps[i], original.steps[i - 1]) << "step " << i;
    // Step 22 held time 21, which travels as the text "固定" and arrives as 20; its start mark
    // arrives on the last step, where no start could be placed.
    EXPECT_EQ(program.steps[23].colour, original.steps[22].colour);
    EXPECT_EQ(program.steps[23].timeIndex, kFixedTimeIndex);
    EXPECT_EQ(program.steps[23].repeatMark, RepeatMark::start());
}

TEST(LightProgramTest, InsertRowInTheMiddleLeavesEarlierStepsAlone)
{
    const LightProgram original = numberedProgram();
    LightProgram program = original;
    // Steps 0 to 9 stay, step 10 becomes empty, and old step 10 moves to 11.
    program.insertRow(10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(program.steps[i], original.steps[i]);
    EXPECT_EQ(program.steps[10], Step{});
    EXPECT_EQ(program.steps[11], original.steps[10]);

    program = original;
    // Inserting on the last step only empties it: nothing after it can move, and step 22 is
    // unchanged.
    program.insertRow(23);
    EXPECT_EQ(program.steps[23], Step{});
    EXPECT_EQ(program.steps[22], original.steps[22]);
}

TEST(LightProgramTest, DeleteRowShiftsLeftAndEmptiesTheLastStep)
{
    const LightProgram original = numberedProgram();
    LightProgram program = original;
    // Each step takes the one after it. The loop stops at 21 because old step 22 arrives there
    // with kFixedTimeIndex in place of 21, keeping its start; old 23 lands on 22 unchanged and 23
    // empties.
    program.deleteRow(0);
    for (int i = 0; i < kStepCount - 3; ++i)
        EXPECT_EQ(program.steps[i], original.steps[i + 1]) << "step " << i;
    EXPECT_EQ(program.steps[21].timeIndex, kFixedTimeIndex);
    EXPECT_EQ(program.steps[21].repeatMark, RepeatMark::start());
    EXPECT_EQ(program.steps[22], original.steps[23]);
    EXPECT_EQ(program.steps[23], Step{});

    program = original;
    // Deleting the last step only empties it; every earlier step stays.
    program.deleteRow(23);
    for (int i = 0; i < kStepCount - 1; ++i)
        EXPECT_EQ(program.steps[i], original.steps[i]);
    EXPECT_EQ(program.steps[23], Step{});
}

TEST(LightProgramTest, DeleteRowCarriesFixedTimeAsTwentyAndCanPutAnEndOnStepOne)
{
    LightProgram program;
    ASSERT_TRUE(program.setColour(1, LedColour::Red));
    ASSERT_TRUE(program.setTime(1, 21));
    ASSERT_TRUE(program.placeRepeatEnd(1));
    // Old step 1 held time 21 and an end; after the delete it sits on step 0 with kFixedTimeIndex
    // and keeps its end, though placeRepeatEnd refuses an end on step 0 (EndOnFirstStep).
    program.deleteRow(0);
    EXPECT_EQ(program.steps[0].timeIndex, kFixedTimeIndex);
    EXPECT_EQ(program.steps[0].repeatMark, RepeatMark::end(1));
    EXPECT_EQ(program.steps[1], Step{});
}

TEST(LightProgramTest, RowOperationsLeaveTheSensorsAlone)
{
    LightProgram program = numberedProgram();
    ASSERT_TRUE(program.setLightTile(0, LightTile::B));
    ASSERT_TRUE(program.setLightTile(1, LightTile::C));
    // Copied before the row moves; the sensor settings must pass through a delete and an insert
    // unchanged.
    const SensorSettings sensors = program.sensors;
    program.deleteRow(0);
    program.insertRow(5);
    EXPECT_EQ(program.sensors, sensors);
}

TEST(LightProgramTest, LightTilesFillTheirSlotAndThePartner)
{
    LightProgram program;
    // A in detection slot 0 also puts its partner B in the other detection slot, 2; reaction slots
    // 1 and 3 stay empty, so light is not in use yet.
    ASSERT_TRUE(program.setLightTile(0, LightTile::A));
    const std::array<LightTile, 4> half = {LightTile::A,
                                           LightTile::None,
                                           LightTile::B,
                                           LightTile::None};
    EXPECT_EQ(program.sensors.lightSlots, half);
    EXPECT_FALSE(program.sensors.lightInUse());

    // C in reaction slot 3 brings D into slot 1; with both pairs filled, light is in use.
    ASSERT_TRUE(program.setLightTile(3, LightTile::C));
    const std::array<LightTile, 4> full = {LightTile::A, LightTile::D, LightTile::B, LightTile::C};
    EXPECT_EQ(program.sensors.lightSlots, full);
    EXPECT_TRUE(program.sensors.lightInUse());

    // A tile of the other pair, or no tile, changes nothing.
    for (const auto &[slot, tile] : std::vector<std::pair<int, LightTile>>{{1, LightTile::A},
                                                                           {0, LightTile::C},
                                                                           {2, LightTile::D},
                                                                           {3, LightTile::B},
                                                                           {0, LightTile::None}}) {
        // Detection slots 0 and 2 take only A or B and reaction slots 1 and 3 only C or D; each
        // mismatch here is refused and leaves the slots full.
        EXPECT_FALSE(program.setLightTile(slot, tile));
        EXPECT_EQ(program.sensors.lightSlots, full);
    }

    // Clearing slot 2 also clears its partner slot 0, leaving only the reaction pair, so light is
    // no longer in use.
    program.clearLightPair(2);
    const std::array<LightTile, 4> reactionsOnly = {LightTile::None,
                                                    LightTile::D,
                                                    LightTile::None,
                                                    LightTile::C};
    EXPECT_EQ(program.sensors.lightSlots, reactionsOnly);
    EXPECT_FALSE(program.sensors.lightInUse());
}

TEST(LightProgramTest, SensitivitySettersRefuseOutOfRangeValues)
{
    LightProgram program;
    // Each value in a range is accepted and stored; the loops end on the maximum, which the last
    // two checks rely on.
    for (int value = kMinLightSensitivity; value <= kMaxLightSensitivity; ++value) {
        EXPECT_TRUE(program.setLightSensitivity(value));
        EXPECT_EQ(program.sensors.lightSensitivity, value);
    }
    for (int value = kMinSoundSensitivity; value <= kMaxSoundSensitivity; ++value) {
        EXPECT_TRUE(program.setSoundSensitivity(value));
        EXPECT_EQ(program.sensors.soundSensitivity, value);
    }

    for (const int value : {-4, 4, 100}) {
        // Refused values quote the number in their message and leave the last accepted value in
        // place.
        const Status refused = program.setLightSensitivity(value);
        EXPECT_FALSE(refused) << value;
        EXPECT_NE(refused.message().find(std::to_string(value)), std::string::npos);
    }
    for (const int value : {-6, 6, -128}) {
        const Status refused = program.setSoundSensitivity(value);
        EXPECT_FALSE(refused) << value;
        EXPECT_NE(refused.message().find(std::to_string(value)), std::string::npos);
    }
    EXPECT_EQ(program.sensors.lightSensitivity, kMaxLightSensitivity);
    EXPECT_EQ(program.sensors.soundSensitivity, kMaxSoundSensitivity);
}

TEST(LightProgramTest, ShowingOrHidingASensorSwitchesItOff)
{
    LightProgram program;
    // A hidden sensor cannot be switched on.
    EXPECT_FALSE(program.setSoundOn(true));
    EXPECT_FALSE(program.setInfraredOn(true));
    EXPECT_FALSE(program.sensors.soundOn);
    EXPECT_FALSE(program.sensors.infraredOn);

    program.setSoundShown(true);
    program.setInfraredShown(true);
    EXPECT_TRUE(program.setSoundOn(true));
    EXPECT_TRUE(program.setInfraredOn(true));

    // Showing a sensor that is already shown still switches it off.
    program.setSoundShown(true);
    program.setInfraredShown(true);
    EXPECT_FALSE(program.sensors.soundOn);
    EXPECT_FALSE(program.sensors.infraredOn);

    ASSERT_TRUE(program.setSoundOn(true));
    ASSERT_TRUE(program.setInfraredOn(true));
    // Hiding a sensor switches it off as well.
    program.setSoundShown(false);
    program.setInfraredShown(false);
    EXPECT_FALSE(program.sensors.soundShown);
    EXPECT_FALSE(program.sensors.soundOn);
    EXPECT_FALSE(program.sensors.infraredShown);
    EXPECT_FALSE(program.sensors.infraredOn);
}

TEST(LightProgramTest, NoOperationTouchesChanged)
{
    // Runs every mutator once with changed false and once with it true; none of them may touch the
    // flag.
    for (const bool changed : {false, true}) {
        LightProgram program;
        program.changed = changed;
        (void) program.setColour(0, LedColour::Red);
        (void) program.setTime(0, 3);
        (void) program.placeRepeatStart(0);
        (void) program.placeRepeatEnd(2);
        (void) program.setRepeatEnd(2, RepeatMark::end(5));
        program.clearRepeatMark(0);
        program.insertRow(0);
        program.deleteRow(0);
        program.clearStep(0);
        (void) program.setLightTile(0, LightTile::A);
        program.clearLightPair(0);
        (void) program.setLightSensitivity(1);
        program.setSoundShown(true);
        (void) program.setSoundOn(true);
        (void) program.setSoundSensitivity(2);
        program.setInfraredShown(true);
        (void) program.setInfraredOn(true);
        program.initialise();
        EXPECT_EQ(program.changed, changed);
    }
}

TEST(LightProgramTest, TimeListTexts)
{
    // Index n reads as n × 0.5 with one decimal, e.g. 10 → "5.0" and 19 → "9.5"; 20 and 21 both
    // read "固定", and 0, negatives and 22 give no text.
    const std::vector<std::pair<int, std::string>> cases = {
        {-1, ""},
        {0, ""},
        {1, "0.5"},
        {2, "1.0"},
        {3, "1.5"},
        {10, "5.0"},
        {19, "9.5"},
        {20, "固定"},
        {21, "固定"},
        {22, ""},
    };
    for (const auto &[index, text] : cases)
        EXPECT_EQ(timeText(index), text) << "index " << index;
}

TEST(LightProgramTest, MarkTextsReadBack)
{
    // A start reads "-1", an end its count, the continuous end its word, and none is empty; end(0)
    // and end(63), which setRepeatEnd refuses, still round-trip, so parsing accepts more than
    // placing does.
    const std::vector<std::pair<RepeatMark, std::string>> cases = {
        {RepeatMark::none(), ""},
        {RepeatMark::start(), "-1"},
        {RepeatMark::end(1), "1"},
        {RepeatMark::end(20), "20"},
        {RepeatMark::end(0), "0"},
        {RepeatMark::end(63), "63"},
        {RepeatMark::continuousEnd(), "連続点灯"},
    };
    for (const auto &[mark, text] : cases) {
        EXPECT_EQ(markText(mark), text);
        EXPECT_EQ(repeatMarkFromText(text), mark) << text;
    }
    // Out-of-range numbers and any extra characters, leading or trailing, give no mark.
    for (const char *junk : {"64", "-2", "1x", " 3", "abc"})
        EXPECT_EQ(repeatMarkFromText(junk), std::nullopt) << junk;
}

TEST(LightProgramTest, ColourAndTileNames)
{
    const std::vector<std::pair<LedColour, std::string>> colours = {
        {LedColour::White, "白色"},
        {LedColour::Red, "赤色"},
        {LedColour::Yellow, "黄色"},
        {LedColour::Green, "緑色"},
        {LedColour::LightBlue, "水色"},
        {LedColour::Blue, "\xE9\x9D\x91\xE8\x89\xB2"}, // U+9751 U+8272
        {LedColour::Purple, "紫色"},
        {LedColour::Off, "消灯"},
    };
    // Each colour name maps both ways between colour and text.
    for (const auto &[colour, name] : colours) {
        EXPECT_EQ(colourName(colour), name);
        EXPECT_EQ(colourFromName(name), colour);
    }
    // None has no name.
    EXPECT_EQ(colourName(LedColour::None), "");
    EXPECT_EQ(colourFromName("青色"), std::nullopt); // U+9752 is not the light's blue

    // Each of the four tiles survives text and back; C reads as lowercase "c", and an unknown
    // letter gives no tile.
    for (const LightTile tile : {LightTile::A, LightTile::B, LightTile::C, LightTile::D})
        EXPECT_EQ(tileFromText(tileText(tile)), tile);
    EXPECT_EQ(tileText(LightTile::C), "c");
    EXPECT_EQ(tileFromText("e"), std::nullopt);
}

} // namespace
} // namespace lumora
