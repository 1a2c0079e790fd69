#pragma once

#include "model/light_program.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace lumora {

// Where the codes sit, alike in the transfer frame and in the program file.
constexpr std::size_t kColourCodesOffset = 1;
constexpr std::size_t kTimeCodesOffset = kColourCodesOffset + kStepCount;
constexpr std::size_t kRepeatCodesOffset = kTimeCodesOffset + kStepCount;
constexpr std::size_t kLightByteOffset = kRepeatCodesOffset + kStepCount;
constexpr std::size_t kSoundByteOffset = kLightByteOffset + 1;
constexpr std::size_t kInfraredByteOffset = kSoundByteOffset + 1;
constexpr std::uint8_t kProgramStartByte = 2;

// Binary digit texts, most significant digit first: tenTOtwo(5) is "101", tenTOtwo(0) is "".
std::string tenTOtwo(std::uint16_t value);
// The value of a text of binary digits; "" gives 0. Any character other than '1' counts as a
// 0 digit, and digits beyond the sixteenth push the oldest ones out.
std::uint16_t twoTOten(std::string_view digits);

// Step codes, shared by the transfer frame and the program file.
std::uint8_t colourCode(const Step &step);
std::uint8_t timeCode(const Step &step);
std::uint8_t repeatCode(const Step &step);

// The light sensor byte exists in two forms: the light only needs to know when the LED is lit,
// the file keeps which of the four arrangements the pupil built.
enum class LightByteForm { Device, File };

std::uint8_t lightSensorByte(const SensorSettings &sensors, LightByteForm form);
std::uint8_t soundSensorByte(const SensorSettings &sensors);
std::uint8_t infraredSensorByte(const SensorSettings &sensors);

// Decoders used when reading a program file.
LedColour colourFromCode(std::uint8_t code);
RepeatMark repeatMarkFromCode(std::uint8_t code);

struct LightSetting
{
    bool inUse = false;
    std::array<LightTile, 2> pair{}; // condition 1: detection (slot 0) and reaction (slot 1)
    int sensitivity = 0;

    friend bool operator==(const LightSetting &, const LightSetting &) = default;
};
LightSetting lightFromFileByte(std::uint8_t byte);

struct SoundSetting
{
    bool on = false;
    int sensitivity = 0; // may lie outside -5..+5 for bytes the editor never writes

    friend bool operator==(const SoundSetting &, const SoundSetting &) = default;
};
SoundSetting soundFromByte(std::uint8_t byte);

bool infraredFromByte(std::uint8_t byte);

} // namespace lumora
