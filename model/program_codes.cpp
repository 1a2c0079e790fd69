#include "model/program_codes.h"

#include <bit>

namespace lumora {

namespace {

// Indexed by LedColour (palette order); the light numbers its colours differently.
constexpr std::array<std::uint8_t, kColourCount + 1> kColourCodes = {
    7,   // 白色 white
    1,   // 赤色 red
    4,   // 黄色 yellow
    2,   // 緑色 green
    5,   // 水色 light blue
    3,   // 靑色 blue
    6,   // 紫色 purple
    0,   // 消灯 off
    255, // no colour
};

// Codes 0..7 in the light's numbering, back to the palette.
constexpr std::array<LedColour, 8> kColoursByCode = {
    LedColour::Off,
    LedColour::Red,
    LedColour::Green,
    LedColour::Blue,
    LedColour::Yellow,
    LedColour::LightBlue,
    LedColour::Purple,
    LedColour::White,
};

// Bits 7..6 of the light sensor byte for each condition pair (condition 1 = slot 0 + slot 1).
struct LightPairBits
{
    LightTile detection;
    LightTile reaction;
    std::uint8_t deviceBits; // 2: LED lit when bright, 1: lit when dark
    std::uint8_t fileBits;   // which of the four arrangements
};

constexpr std::array<LightPairBits, 4> kLightPairs = {{
    {LightTile::A, LightTile::C, 0b10, 0b11}, // "ac": bright → lit
    {LightTile::A, LightTile::D, 0b01, 0b10}, // "ad": bright → off
    {LightTile::B, LightTile::C, 0b01, 0b01}, // "bc": dark → lit
    {LightTile::B, LightTile::D, 0b10, 0b00}, // "bd": dark → off
}};

constexpr std::uint8_t kRepeatStartCode = 0x40;
constexpr std::uint8_t kRepeatEndBits = 0xC0;
constexpr std::uint8_t kRepeatCountMask = 0x3F;
constexpr std::uint8_t kContinuousEndCode = 0xFF;

constexpr std::uint8_t kSwitchOnBit = 0x80;
constexpr int kLightSensitivityOffset = 4; // -3..+3 is stored as 1..7
constexpr int kSoundSensitivityOffset = 6; // -5..+5 is stored as 1..11
constexpr std::uint8_t kLightSensitivityMask = 0x3F;

} // namespace

std::string tenTOtwo(std::uint16_t value)
{
    std::string digits;
    for (; value != 0; value >>= 1)
        digits.insert(digits.begin(), (value & 1) ? '1' : '0');
    return digits;
}

std::uint16_t twoTOten(std::string_view digits)
{
    std::uint16_t value = 0;
    for (const char digit : digits)
        value = static_cast<std::uint16_t>((value << 1) | (digit == '1' ? 1 : 0));
    return value;
}

std::uint8_t colourCode(const Step &step)
{
    return kColourCodes[static_cast<std::size_t>(step.colour)];
}

std::uint8_t timeCode(const Step &step)
{
    return step.hasColour() ? static_cast<std::uint8_t>(step.timeIndex) : 0;
}

std::uint8_t repeatCode(const Step &step)
{
    const RepeatMark &mark = step.repeatMark;
    switch (mark.kind) {
    case RepeatMark::Kind::None:
        return 0;
    case RepeatMark::Kind::Start:
        return kRepeatStartCode;
    case RepeatMark::Kind::End:
        return kRepeatEndBits | (static_cast<std::uint8_t>(mark.count) & kRepeatCountMask);
    case RepeatMark::Kind::ContinuousEnd:
        return kContinuousEndCode;
    }
    return 0;
}

std::uint8_t lightSensorByte(const SensorSettings &sensors, LightByteForm form)
{
    if (!sensors.lightInUse())
        return 0;
    for (const LightPairBits &pair : kLightPairs) {
        if (pair.detection == sensors.lightSlots[0] && pair.reaction == sensors.lightSlots[1]) {
            const std::uint8_t bits = form == LightByteForm::Device ? pair.deviceBits
                                                                    : pair.fileBits;
            const int level = sensors.lightSensitivity + kLightSensitivityOffset;
            return static_cast<std::uint8_t>(bits << 6 | (level & kLightSensitivityMask));
        }
    }
    return 0;
}

std::uint8_t soundSensorByte(const SensorSettings &sensors)
{
    if (!sensors.soundOn)
        return 0;
    return static_cast<std::uint8_t>(
        kSwitchOnBit | ((sensors.soundSensitivity + kSoundSensitivityOffset) & 0x7F));
}

std::uint8_t infraredSensorByte(const SensorSettings &sensors)
{
    return sensors.infraredOn ? kSwitchOnBit : 0;
}

LedColour colourFromCode(std::uint8_t code)
{
    return code < kColoursByCode.size() ? kColoursByCode[code] : LedColour::None;
}

RepeatMark repeatMarkFromCode(std::uint8_t code)
{
    if (code == 0)
        return RepeatMark::none();
    if (code == kRepeatStartCode)
        return RepeatMark::start();
    if (code == kContinuousEndCode)
        return RepeatMark::continuousEnd();
    // Whatever the two kind bits say, the file reader takes any other code as an end.
    return RepeatMark::end(code & kRepeatCountMask);
}

LightSetting lightFromFileByte(std::uint8_t byte)
{
    LightSetting setting;
    if (byte == 0)
        return setting;
    const int fileBits = byte >> 6;
    for (const LightPairBits &pair : kLightPairs) {
        if (pair.fileBits == fileBits) {
            setting.pair = {pair.detection, pair.reaction};
            break;
        }
    }
    setting.inUse = true;
    const int level = byte & kLightSensitivityMask;
    const int minLevel = kMinLightSensitivity + kLightSensitivityOffset;
    const int maxLevel = kMaxLightSensitivity + kLightSensitivityOffset;
    setting.sensitivity = level >= minLevel && level <= maxLevel ? level - kLightSensitivityOffset
                                                                 : 0;
    return setting;
}

SoundSetting soundFromByte(std::uint8_t byte)
{
    if (byte == 0)
        return {};
    // The switch is the byte's highest set bit and the rest the sensitivity: the editor always
    // writes bit 7, and a byte with a lower top bit is read by the same rule.
    const auto highestBit = std::bit_floor(byte);
    return {true, (byte & ~highestBit) - kSoundSensitivityOffset};
}

bool infraredFromByte(std::uint8_t byte)
{
    return byte != 0;
}

} // namespace lumora
