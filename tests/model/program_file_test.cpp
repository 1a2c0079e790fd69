/*
 * Checks the program file: buildFileImage writes a fixed-size image, and readProgramFile or
 * restoreFromFile turn bytes back into a LightProgram. The layout used throughout is a start byte
 * at offset 0, step colours at 1 to 24, times at 25 to 48 and repeat marks at 49 to 72, then the
 * light, sound and infrared bytes at 73, 74 and 75. Tests cover round trips of randomly composed
 * programs, how out-of-range step and sensor bytes are read, and how a short or refused file stops
 * reading while keeping what came before.
 */
#include "model/program_file.h"

#include "example_programs.h"
#include "model/transfer_frame.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace lumora {
namespace {

std::vector<std::uint8_t> bytesOf(const FileImage &image)
{
    return {image.begin(), image.end()};
}

LightProgram restored(const std::vector<std::uint8_t> &bytes)
{
    // On failure the test is marked failed with the reader's message and an empty program is
    // returned, so callers can go on comparing.
    const auto program = readProgramFile(bytes);
    EXPECT_TRUE(program.ok()) << (program.ok() ? "" : program.message());
    return program.ok() ? *program : LightProgram{};
}

TEST(ProgramFileTest, EmptyProgramImage)
{
    // Start byte 0x02, then 24 colour bytes of 255 for no colour, then 24 time bytes, 24 mark
    // bytes and three sensor bytes, all 0: 76 bytes in all.
    std::vector<std::uint8_t> expected{0x02};
    expected.insert(expected.end(), 24, 0xFF);
    expected.insert(expected.end(), 48 + 3, 0x00);
    EXPECT_EQ(bytesOf(buildFileImage(LightProgram{})), expected);
}

TEST(ProgramFileTest, ImageIsTheFrameWithTheFileFormOfTheLightByte)
{
    const LightProgram program = test::threeStepExample();
    const FileImage image = buildFileImage(program);
    const TransferFrame frame = buildTransferFrame(program);
    for (std::size_t i = 0; i < kFileImageSize; ++i) {
        // Only the light byte at offset 73 may differ, since the image holds its file form, 0xC4
        // for this example.
        if (i != 73) {
            EXPECT_EQ(image[i], frame[i]) << "offset " << i;
        }
    }
    EXPECT_EQ(image[73], 0xC4);
}

// A program composed the way a pupil would, through the operations only.
LightProgram randomProgram(std::mt19937 &random)
{
    auto pick = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    LightProgram program;
    // About one step in four stays uncoloured; the rest get a random colour and time.
    for (int i = 0; i < kStepCount; ++i) {
        if (pick(0, 3) == 0)
            continue;
        EXPECT_TRUE(program.setColour(i, static_cast<LedColour>(pick(0, kColourCount - 1))));
        EXPECT_TRUE(program.setTime(i, pick(kFirstTimeIndex, kLastTimeIndex)));
    }
    // placeRepeatStart may refuse, which is ignored, and a count is set only when placeRepeatEnd
    // accepted the end; a drawn count of 0 picks the continuous end.
    for (int attempt = 0; attempt < 12; ++attempt) {
        const int step = pick(0, kStepCount - 1);
        if (pick(0, 1) == 0) {
            (void) program.placeRepeatStart(step);
        } else if (program.placeRepeatEnd(step)) {
            const int count = pick(0, kMaxRepeatCount);
            EXPECT_TRUE(program.setRepeatEnd(step,
                                             count == 0 ? RepeatMark::continuousEnd()
                                                        : RepeatMark::end(count)));
        }
    }
    // Cases 0 to 3 give each complete tile pair, case 4 one tile in a random slot so the light
    // control is not in use, and case 5 no tile at all.
    const int lightCase = pick(0, 5);
    if (lightCase < 4) {
        EXPECT_TRUE(program.setLightTile(0, lightCase < 2 ? LightTile::A : LightTile::B));
        EXPECT_TRUE(program.setLightTile(1, lightCase % 2 ? LightTile::C : LightTile::D));
    } else if (lightCase == 4) {
        const int slot = pick(0, 3);
        EXPECT_TRUE(program.setLightTile(slot, slot % 2 == 0 ? LightTile::A : LightTile::C));
    }
    EXPECT_TRUE(program.setLightSensitivity(pick(kMinLightSensitivity, kMaxLightSensitivity)));
    // setSoundOn and setInfraredOn may refuse, so their results are not checked.
    program.setSoundShown(pick(0, 1));
    (void) program.setSoundOn(pick(0, 1));
    EXPECT_TRUE(program.setSoundSensitivity(pick(kMinSoundSensitivity, kMaxSoundSensitivity)));
    program.setInfraredShown(pick(0, 1));
    (void) program.setInfraredOn(pick(0, 1));
    return program;
}

// What a file cannot keep: a switched-off sensor control comes back hidden (and sound at
// sensitivity 0), a light control that is not in use comes back empty at sensitivity 0.
LightProgram asAFileKeepsIt(LightProgram program)
{
    SensorSettings &sensors = program.sensors;
    if (!sensors.soundOn) {
        sensors.soundShown = false;
        sensors.soundSensitivity = 0;
    }
    if (!sensors.infraredOn)
        sensors.infraredShown = false;
    if (!sensors.lightInUse()) {
        sensors.lightSlots.fill(LightTile::None);
        sensors.lightSensitivity = 0;
    }
    return program;
}

TEST(ProgramFileTest, ProgramsComposedByTheRulesReadBackAsWritten)
{
    // A fixed seed lets a failing round be reproduced from its number.
    std::mt19937 random(20261213);
    for (int round = 0; round < 2000; ++round) {
        const LightProgram written = randomProgram(random);
        const LightProgram read = restored(bytesOf(buildFileImage(written)));
        ASSERT_TRUE(read.sameProgram(asAFileKeepsIt(written))) << "round " << round;
        // A freshly read program must not count as changed.
        ASSERT_FALSE(read.changed);
    }
}

TEST(ProgramFileTest, EveryLightArrangementAndSensitivityReadsBack)
{
    for (const LightTile detection : {LightTile::A, LightTile::B}) {
        for (const LightTile reaction : {LightTile::C, LightTile::D}) {
            for (int sensitivity = kMinLightSensitivity; sensitivity <= kMaxLightSensitivity;
                 ++sensitivity) {
                LightProgram written;
                ASSERT_TRUE(written.setLightTile(0, detection));
                ASSERT_TRUE(written.setLightTile(1, reaction));
                ASSERT_TRUE(written.setLightSensitivity(sensitivity));
                const LightProgram read = restored(bytesOf(buildFileImage(written)));
                // The sensors are compared whole, light slots included, with no normalising.
                EXPECT_EQ(read.sensors, written.sensors);
            }
        }
    }
}

TEST(ProgramFileTest, TrailingBytesAreIgnoredAndOffsetZeroIsNotLookedAt)
{
    const LightProgram program = test::threeStepExample();
    std::vector<std::uint8_t> bytes = bytesOf(buildFileImage(program));
    // Offset 0 gets a value other than 0x02 and four extra bytes are appended; the program must
    // still read back as the example.
    bytes[0] = 0x77;
    bytes.insert(bytes.end(), {1, 2, 3, 4});
    EXPECT_TRUE(restored(bytes).sameProgram(program));
}

// An image of the empty program with some bytes changed.
std::vector<std::uint8_t> imageWith(std::initializer_list<std::pair<std::size_t, int>> bytes)
{
    std::vector<std::uint8_t> image = bytesOf(buildFileImage(LightProgram{}));
    for (const auto &[offset, value] : bytes)
        image.at(offset) = static_cast<std::uint8_t>(value);
    return image;
}

TEST(ProgramFileTest, StepBytesAreReadThroughTheModel)
{
    // Colour codes 9 and 254 are not colours, so those steps read as Step{} with their time bytes
    // dropped.
    const LightProgram read = restored(imageWith({
        {1 + 0, 9},
        {25 + 0, 5}, // no colour: the time byte is ignored
        {1 + 1, 1},
        {25 + 1, 0}, // time 0 becomes 1
        {1 + 2, 3},
        {25 + 2, 200}, // time 200 becomes 21
        {1 + 3, 254},
        {25 + 3, 7},
        {1 + 4, 0},
        {25 + 4, 21},
    }));
    EXPECT_EQ(read.steps[0], Step{});
    EXPECT_EQ(read.steps[1], (Step{LedColour::Red, 1, {}}));
    EXPECT_EQ(read.steps[2], (Step{LedColour::Blue, 21, {}}));
    EXPECT_EQ(read.steps[3], Step{});
    EXPECT_EQ(read.steps[4], (Step{LedColour::Off, 21, {}}));
}

TEST(ProgramFileTest, MarksTheRulesWouldRefuseAreKept)
{
    // The reader does not apply the placement rules: each mark byte is decoded alone, even an end
    // on step 0 or a start on step 23.
    const LightProgram read = restored(imageWith({
        {49 + 0, 0xC5}, // end on the first step
        {49 + 3, 65},   // end with count 1
        {49 + 4, 128},  // end with count 0
        {49 + 10, 64},
        {49 + 11, 64}, // two starts in a row
        {49 + 23, 64}, // start on the last step
    }));
    EXPECT_EQ(read.steps[0].repeatMark, RepeatMark::end(5));
    EXPECT_EQ(read.steps[3].repeatMark, RepeatMark::end(1));
    EXPECT_EQ(read.steps[4].repeatMark, RepeatMark::end(0));
    EXPECT_EQ(read.steps[10].repeatMark, RepeatMark::start());
    EXPECT_EQ(read.steps[11].repeatMark, RepeatMark::start());
    EXPECT_EQ(read.steps[23].repeatMark, RepeatMark::start());

    // Kept marks are written back as they came.
    const auto again = bytesOf(buildFileImage(read));
    EXPECT_EQ(again[49 + 0], 0xC5);
    EXPECT_EQ(again[49 + 3], 0xC1);
    EXPECT_EQ(again[49 + 4], 0xC0);
    EXPECT_EQ(again[49 + 23], 64);
}

TEST(ProgramFileTest, SensorBytes)
{
    // Light byte 0 leaves the light control unused, sound byte 0 leaves sound hidden and off, and
    // infrared byte 128 shows it and switches it on.
    const LightProgram empty = restored(imageWith({{74, 0}, {75, 128}}));
    EXPECT_FALSE(empty.sensors.lightInUse());
    EXPECT_EQ(empty.sensors.lightSensitivity, 0);
    EXPECT_FALSE(empty.sensors.soundShown);
    EXPECT_FALSE(empty.sensors.soundOn);
    EXPECT_TRUE(empty.sensors.infraredShown);
    EXPECT_TRUE(empty.sensors.infraredOn);

    const LightProgram bc = restored(imageWith({{73, 64}, {74, 7}, {75, 1}}));
    // Light byte 64 gives B and C in slots 0 and 1 at sensitivity 0, with the other two tiles in
    // slots 2 and 3; sound byte 7 reads as on at -3 and infrared byte 1 as on.
    const std::array<LightTile, 4> slots = {LightTile::B, LightTile::C, LightTile::A, LightTile::D};
    EXPECT_EQ(bc.sensors.lightSlots, slots);
    EXPECT_EQ(bc.sensors.lightSensitivity, 0);
    EXPECT_TRUE(bc.sensors.soundShown);
    EXPECT_TRUE(bc.sensors.soundOn);
    EXPECT_EQ(bc.sensors.soundSensitivity, -3);
    EXPECT_TRUE(bc.sensors.infraredOn);
}

// Expected outcome of reading only the first length bytes of the full program's image; each
// Restored count is how many leading steps got that part.
struct BrokenFileCase
{
    const char *name;
    std::size_t length;  // bytes of the example image kept
    int coloursRestored; // steps 0.. that got their colour
    int timesRestored;   // steps 0.. that got their time
    int marksRestored;   // steps 0.. that got their mark
    bool lightRestored;
    bool soundShownRestored;
    bool infraredShownRestored;
};

// Every step coloured, timed and marked, and every sensor set, so a cut anywhere shows.
LightProgram fullProgram()
{
    // Colours cycle through every value, times run from 21 down to 1, and marks alternate start
    // and end(i), set directly on the steps without the placement rules.
    LightProgram program;
    for (int i = 0; i < kStepCount; ++i) {
        EXPECT_TRUE(program.setColour(i, static_cast<LedColour>(i % kColourCount)));
        EXPECT_TRUE(program.setTime(i, 21 - i % 21));
        program.steps[i].repeatMark = i % 2 ? RepeatMark::end(i) : RepeatMark::start();
    }
    EXPECT_TRUE(program.setLightTile(0, LightTile::B));
    EXPECT_TRUE(program.setLightTile(1, LightTile::D));
    EXPECT_TRUE(program.setLightSensitivity(2));
    program.setSoundShown(true);
    EXPECT_TRUE(program.setSoundOn(true));
    EXPECT_TRUE(program.setSoundSensitivity(-4));
    program.setInfraredShown(true);
    EXPECT_TRUE(program.setInfraredOn(true));
    return program;
}

class BrokenFileTest : public testing::TestWithParam<BrokenFileCase>
{};

TEST_P(BrokenFileTest, StopsAtTheFirstMissingByteAndKeepsWhatCameBefore)
{
    const BrokenFileCase &c = GetParam();
    const LightProgram full = fullProgram();
    std::vector<std::uint8_t> bytes = bytesOf(buildFileImage(full));
    bytes.resize(c.length);

    EXPECT_FALSE(readProgramFile(bytes).ok());

    LightProgram program;
    // restoreFromFile fills the given program as far as it reads and returns a failing Status
    // whose message gives the kept length followed by the byte unit.
    const Status status = restoreFromFile(program, bytes);
    ASSERT_FALSE(status);
    EXPECT_NE(status.message().find(std::to_string(c.length) + " バイト"), std::string::npos)
        << status.message();

    for (int i = 0; i < kStepCount; ++i) {
        const Step &step = program.steps[i];
        EXPECT_EQ(step.colour, i < c.coloursRestored ? full.steps[i].colour : LedColour::None)
            << "step " << i;
        if (i < c.timesRestored) {
            EXPECT_EQ(step.timeIndex, full.steps[i].timeIndex) << "step " << i;
        } else if (i < c.coloursRestored) {
            EXPECT_EQ(step.timeIndex, kFirstTimeIndex) << "step " << i;
        }
        EXPECT_EQ(step.repeatMark, i < c.marksRestored ? full.steps[i].repeatMark : RepeatMark{})
            << "step " << i;
    }
    EXPECT_EQ(program.sensors.lightInUse(), c.lightRestored);
    EXPECT_EQ(program.sensors.soundShown, c.soundShownRestored);
    EXPECT_EQ(program.sensors.infraredShown, c.infraredShownRestored);
    // Both on switches stay off in every cut, even when the sound byte at 74 was read.
    EXPECT_FALSE(program.sensors.soundOn);
    EXPECT_FALSE(program.sensors.infraredOn);
}

// Colour and time are read step by step, so length 37 gives step 12 its colour at offset 13 but
// not its time at 37; marks follow from offset 49 and the sensor bytes from 73.
INSTANTIATE_TEST_SUITE_P(
    Truncated,
    BrokenFileTest,
    testing::Values(BrokenFileCase{"Empty", 0, 0, 0, 0, false, false, false},
                    BrokenFileCase{"OnlyTheStartByte", 1, 0, 0, 0, false, false, false},
                    // The first step's colour is there, its time at offset 25 is not.
                    BrokenFileCase{"ColoursOnly", 25, 1, 0, 0, false, false, false},
                    BrokenFileCase{"HalfTheTimes", 37, 13, 12, 0, false, false, false},
                    BrokenFileCase{"FiftyBytes", 50, 24, 24, 1, false, false, false},
                    BrokenFileCase{"NoSensors", 73, 24, 24, 24, false, false, false},
                    BrokenFileCase{"NoSoundByte", 74, 24, 24, 24, true, false, false},
                    BrokenFileCase{"NoInfraredByte", 75, 24, 24, 24, true, true, false}),
    [](const testing::TestParamInfo<BrokenFileCase> &info) { return info.param.name; });

TEST(ProgramFileTest, RefusedSoundSensitivityStopsWithBothSwitchesOff)
{
    // Each sound byte decodes to a sensitivity the program refuses: 128 to -6, 140 to 6, 255 to
    // 121, and 1, lacking bit 7, to -6.
    for (const int soundByte : {128, 140, 255, 1}) {
        std::vector<std::uint8_t> bytes = imageWith(
            {{1, 1}, {73, 0xC4}, {74, soundByte}, {75, 128}});
        LightProgram program;
        // The step and light bytes before the sound byte are kept, both controls stay shown with
        // both switches off and sound sensitivity 0, and readProgramFile must fail with the same
        // message.
        const Status status = restoreFromFile(program, bytes);
        ASSERT_FALSE(status) << soundByte;
        EXPECT_FALSE(status.message().empty());
        EXPECT_EQ(program.steps[0].colour, LedColour::Red);
        EXPECT_TRUE(program.sensors.lightInUse());
        EXPECT_TRUE(program.sensors.soundShown);
        EXPECT_TRUE(program.sensors.infraredShown);
        EXPECT_FALSE(program.sensors.soundOn);
        EXPECT_FALSE(program.sensors.infraredOn);
        EXPECT_EQ(program.sensors.soundSensitivity, 0);

        const auto fresh = readProgramFile(bytes);
        ASSERT_FALSE(fresh.ok());
        EXPECT_EQ(fresh.message(), status.message());
    }
}

} // namespace
} // namespace lumora
