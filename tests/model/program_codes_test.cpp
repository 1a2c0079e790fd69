/*
 * Checks the byte codes a light program is turned into and read back from: binary digit texts, the
 * colour, time and repeat-mark codes of a step, and the light, sound and infrared sensor bytes.
 * The helper composed rebuilds each code from its digit-text form, a prefix plus a zero-padded
 * field, so the arithmetic encoders are held to that form. The worked-value tests pin exact bytes.
 * The decode functions are checked to reverse them, including how they treat codes no encoder
 * produces.
 */
#include "model/program_codes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumora {
namespace {

// tenTOtwo writes no leading zeros, so 0 becomes the empty text and twoTOten reads the empty text
// back as 0; the loop then proves the pair reverses for every 16-bit value.
TEST(ProgramCodesTest, BinaryDigitTexts)
{
    EXPECT_EQ(tenTOtwo(0), "");
    EXPECT_EQ(tenTOtwo(5), "101");
    EXPECT_EQ(tenTOtwo(64), "1000000");
    EXPECT_EQ(tenTOtwo(255), "11111111");
    EXPECT_EQ(tenTOtwo(65535), std::string(16, '1'));

    EXPECT_EQ(twoTOten(""), 0);
    EXPECT_EQ(twoTOten("00000001"), 1);
    EXPECT_EQ(twoTOten("01000000"), 64);
    EXPECT_EQ(twoTOten("11111111"), 255);

    for (int value = 0; value <= 0xFFFF; ++value)
        ASSERT_EQ(twoTOten(tenTOtwo(static_cast<std::uint16_t>(value))), value);
}

// The codes were first defined as eight-digit texts: a fixed prefix and a number padded with
// "0"s to the field's width. Every code the encoders compute must be that text's value.
std::uint8_t composed(const std::string &prefix, int number, std::size_t width)
{
    // Example: composed("11", 5, 6) turns 5 into "101", pads it to "000101" and reads "11000101"
    // as 197; callers keep number within width binary digits.
    std::string field = tenTOtwo(static_cast<std::uint16_t>(number));
    field.insert(0, width - field.size(), '0');
    return static_cast<std::uint8_t>(twoTOten(prefix + field));
}

TEST(ProgramCodesTest, ArithmeticAgreesWithTheDigitTexts)
{
    // An end mark is "11" followed by its count in six digits, so count n becomes 192 + n.
    for (int count = 0; count <= kMaxStoredRepeatCount; ++count) {
        const Step step{LedColour::None, kNoTime, RepeatMark::end(count)};
        EXPECT_EQ(repeatCode(step), composed("11", count, 6)) << "count " << count;
    }
    EXPECT_EQ(repeatCode(Step{LedColour::None, kNoTime, RepeatMark::start()}), twoTOten("01000000"));
    EXPECT_EQ(repeatCode(Step{LedColour::None, kNoTime, RepeatMark::continuousEnd()}),
              twoTOten("11111111"));

    struct PairDigits
    {
        LightTile detection, reaction;
        const char *device, *file;
    };
    // The two leading digits depend on the tile pair and differ between the device and file forms;
    // the six-digit field holds sensitivity + 4, so sensitivity -3 gives field 1.
    for (const PairDigits &pair : {PairDigits{LightTile::A, LightTile::C, "10", "11"},
                                   PairDigits{LightTile::A, LightTile::D, "01", "10"},
                                   PairDigits{LightTile::B, LightTile::C, "01", "01"},
                                   PairDigits{LightTile::B, LightTile::D, "10", "00"}}) {
        for (int sensitivity = kMinLightSensitivity; sensitivity <= kMaxLightSensitivity;
             ++sensitivity) {
            LightProgram program;
            ASSERT_TRUE(program.setLightTile(0, pair.detection));
            ASSERT_TRUE(program.setLightTile(1, pair.reaction));
            ASSERT_TRUE(program.setLightSensitivity(sensitivity));
            EXPECT_EQ(lightSensorByte(program.sensors, LightByteForm::Device),
                      composed(pair.device, sensitivity + 4, 6));
            EXPECT_EQ(lightSensorByte(program.sensors, LightByteForm::File),
                      composed(pair.file, sensitivity + 4, 6));
        }
    }

    // A sound byte is a leading 1 for switched on and seven digits holding sensitivity + 6, so
    // sensitivity 0 gives 134.
    for (int sensitivity = kMinSoundSensitivity; sensitivity <= kMaxSoundSensitivity;
         ++sensitivity) {
        LightProgram program;
        program.setSoundShown(true);
        ASSERT_TRUE(program.setSoundOn(true));
        ASSERT_TRUE(program.setSoundSensitivity(sensitivity));
        EXPECT_EQ(soundSensorByte(program.sensors), composed("1", sensitivity + 6, 7));
    }

    // Infrared switched on is the top bit alone; no sensitivity is encoded.
    LightProgram program;
    program.setInfraredShown(true);
    ASSERT_TRUE(program.setInfraredOn(true));
    EXPECT_EQ(infraredSensorByte(program.sensors), twoTOten("10000000"));
}

TEST(ProgramCodesTest, ColourCodesFollowTheLightsNumbering)
{
    const std::vector<std::pair<LedColour, int>> codes = {
        {LedColour::Off, 0},
        {LedColour::Red, 1},
        {LedColour::Green, 2},
        {LedColour::Blue, 3},
        {LedColour::Yellow, 4},
        {LedColour::LightBlue, 5},
        {LedColour::Purple, 6},
        {LedColour::White, 7},
        {LedColour::None, 255},
    };
    // Codes follow the colours' order with Off as 0, while None, the step without colour, uses
    // 255.
    for (const auto &[colour, code] : codes) {
        Step step;
        step.colour = colour;
        EXPECT_EQ(colourCode(step), code) << colourName(colour);
        EXPECT_EQ(colourFromCode(static_cast<std::uint8_t>(code)), colour);
    }
    // Codes between White and 255 read back as no colour rather than failing.
    for (const int code : {8, 9, 100, 254})
        EXPECT_EQ(colourFromCode(static_cast<std::uint8_t>(code)), LedColour::None) << code;
}

TEST(ProgramCodesTest, TimeCodeIsTheIndexOfAColouredStepOnly)
{
    // A coloured step sends its time index unchanged over the whole range.
    for (int index = kFirstTimeIndex; index <= kLastTimeIndex; ++index)
        EXPECT_EQ(timeCode(Step{LedColour::Red, index, {}}), index);
    EXPECT_EQ(timeCode(Step{}), 0);
    // The time of a step without colour is never sent, whatever it says.
    EXPECT_EQ(timeCode(Step{LedColour::None, 7, {}}), 0);
}

TEST(ProgramCodesTest, RepeatCodesReadBack)
{
    const std::vector<std::pair<RepeatMark, int>> codes = {
        {RepeatMark::none(), 0},
        {RepeatMark::start(), 64},
        {RepeatMark::end(0), 192},
        {RepeatMark::end(1), 193},
        {RepeatMark::end(20), 212},
        {RepeatMark::end(62), 254},
        {RepeatMark::continuousEnd(), 255},
    };
    // Each code an encoder makes must decode to the very same mark; markText only labels a
    // failure.
    for (const auto &[mark, code] : codes) {
        EXPECT_EQ(repeatCode(Step{LedColour::None, kNoTime, mark}), code) << markText(mark);
        EXPECT_EQ(repeatMarkFromCode(static_cast<std::uint8_t>(code)), mark) << code;
    }
    // An end with count 63 shares its code with the continuous end and reads back as one.
    EXPECT_EQ(repeatCode(Step{LedColour::None, kNoTime, RepeatMark::end(63)}), 255);
    // Any other code is an end whose count is the low six bits.
    EXPECT_EQ(repeatMarkFromCode(65), RepeatMark::end(1));
    // 65 is 64 + 1, yet the start bit does not make it a start, and 128 and 1 decode as ends even
    // without both high bits set.
    EXPECT_EQ(repeatMarkFromCode(128), RepeatMark::end(0));
    EXPECT_EQ(repeatMarkFromCode(1), RepeatMark::end(1));
}

// One worked light-sensor case: the tiles given to slots 0 and 1 in order, the sensitivity, and
// the expected device and file bytes.
struct SensorByteCase
{
    std::vector<LightTile> tiles; // slot 0, slot 1
    int sensitivity;
    int deviceByte;
    int fileByte;
};

TEST(ProgramCodesTest, LightSensorByteWorkedValues)
{
    // Example: A with C at 0 gives field 4 under device prefix 10 (0x84) and file prefix 11
    // (0xC4); B with D at 3 gives field 7 under file prefix 00, so 0x07. No tiles, or only one,
    // encodes as 0 whatever the sensitivity.
    const std::vector<SensorByteCase> cases = {
        {{LightTile::A, LightTile::C}, 0, 0x84, 0xC4},
        {{LightTile::B, LightTile::D}, 3, 0x87, 0x07},
        {{LightTile::A, LightTile::D}, -3, 0x41, 0x81},
        {{LightTile::B, LightTile::C}, 1, 0x45, 0x45},
        {{}, 0, 0, 0},
        {{LightTile::A}, 2, 0, 0}, // condition 1 incomplete: not in use
    };
    for (const SensorByteCase &c : cases) {
        LightProgram program;
        for (std::size_t slot = 0; slot < c.tiles.size(); ++slot)
            ASSERT_TRUE(program.setLightTile(static_cast<int>(slot), c.tiles[slot]));
        ASSERT_TRUE(program.setLightSensitivity(c.sensitivity));
        EXPECT_EQ(lightSensorByte(program.sensors, LightByteForm::Device), c.deviceByte);
        EXPECT_EQ(lightSensorByte(program.sensors, LightByteForm::File), c.fileByte);

        // A file byte of 0 means not in use, so only non-zero bytes must give back the tiles and
        // sensitivity.
        const LightSetting decoded = lightFromFileByte(static_cast<std::uint8_t>(c.fileByte));
        EXPECT_EQ(decoded.inUse, c.fileByte != 0);
        if (decoded.inUse) {
            EXPECT_EQ(decoded.pair[0], c.tiles[0]);
            EXPECT_EQ(decoded.pair[1], c.tiles[1]);
            EXPECT_EQ(decoded.sensitivity, c.sensitivity);
        }
    }
}

// The prefix still picks the tiles, but a field outside the range gives sensitivity 0: 64 is
// prefix 01 (B, C) with field 0, 200 is 11 (A, C) with field 8, and 0x88 is 10 (A, D) with field
// 8; 4 is 00 with field 4, an in-range 0.
TEST(ProgramCodesTest, LightFileBytesOutsideTheSensitivityRangeReadAsZero)
{
    EXPECT_EQ(lightFromFileByte(64), (LightSetting{true, {LightTile::B, LightTile::C}, 0}));
    EXPECT_EQ(lightFromFileByte(200), (LightSetting{true, {LightTile::A, LightTile::C}, 0}));
    EXPECT_EQ(lightFromFileByte(4), (LightSetting{true, {LightTile::B, LightTile::D}, 0}));
    EXPECT_EQ(lightFromFileByte(0x88), (LightSetting{true, {LightTile::A, LightTile::D}, 0}));
    EXPECT_EQ(lightFromFileByte(0), LightSetting{});
}

TEST(ProgramCodesTest, SoundAndInfraredBytes)
{
    // Pairs of sensitivity and byte: 134 is 128 + 0 + 6, and the ends -5 and 5 give 129 and 139.
    const std::vector<std::pair<int, int>> soundOn = {{0, 134}, {-5, 129}, {5, 139}};
    for (const auto &[sensitivity, byte] : soundOn) {
        LightProgram program;
        program.setSoundShown(true);
        ASSERT_TRUE(program.setSoundOn(true));
        ASSERT_TRUE(program.setSoundSensitivity(sensitivity));
        EXPECT_EQ(soundSensorByte(program.sensors), byte);
        EXPECT_EQ(soundFromByte(static_cast<std::uint8_t>(byte)), (SoundSetting{true, sensitivity}));
    }

    LightProgram program;
    program.setSoundShown(true);
    // A sensitivity set while sound is switched off is not written: the byte stays 0.
    ASSERT_TRUE(program.setSoundSensitivity(4));
    EXPECT_EQ(soundSensorByte(program.sensors), 0) << "switched off";
    EXPECT_EQ(soundFromByte(0), SoundSetting{});
    // Without bit 7 the highest set bit still acts as the switch: 7 is 4 + 3, so 3 - 6.
    EXPECT_EQ(soundFromByte(7), (SoundSetting{true, -3}));
    // soundFromByte applies no range check: 128 has field 0, so -6, and 140 has field 12, so 6.
    EXPECT_EQ(soundFromByte(128), (SoundSetting{true, -6}));
    EXPECT_EQ(soundFromByte(140), (SoundSetting{true, 6}));

    program.setInfraredShown(true);
    EXPECT_EQ(infraredSensorByte(program.sensors), 0);
    ASSERT_TRUE(program.setInfraredOn(true));
    EXPECT_EQ(infraredSensorByte(program.sensors), 128);
    // Any non-zero infrared byte reads as on, not only 128.
    EXPECT_TRUE(infraredFromByte(1));
    EXPECT_TRUE(infraredFromByte(128));
    EXPECT_FALSE(infraredFromByte(0));
}

TEST(ProgramCodesTest, EmptyProgramEncodesAsNothing)
{
    // A default program has no coloured steps, no marks and no sensors, so each step gives the
    // no-colour code and zeros.
    const LightProgram program;
    for (const Step &step : program.steps) {
        EXPECT_EQ(colourCode(step), 255);
        EXPECT_EQ(timeCode(step), 0);
        EXPECT_EQ(repeatCode(step), 0);
    }
    EXPECT_EQ(lightSensorByte(program.sensors, LightByteForm::Device), 0);
    EXPECT_EQ(lightSensorByte(program.sensors, LightByteForm::File), 0);
    EXPECT_EQ(soundSensorByte(program.sensors), 0);
    EXPECT_EQ(infraredSensorByte(program.sensors), 0);
}

} // namespace
} // namespace lumora
