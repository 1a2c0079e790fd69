#include "model/program_file.h"

#include "model/program_codes.h"

#include <optional>
#include <string>

namespace lumora {

static_assert(kInfraredByteOffset + 1 == kFileImageSize);

FileImage buildFileImage(const LightProgram &program)
{
    FileImage image{};
    image[0] = kProgramStartByte;
    for (std::size_t i = 0; i < kStepCount; ++i) {
        const Step &step = program.steps[i];
        image[kColourCodesOffset + i] = colourCode(step);
        image[kTimeCodesOffset + i] = timeCode(step);
        image[kRepeatCodesOffset + i] = repeatCode(step);
    }
    image[kLightByteOffset] = lightSensorByte(program.sensors, LightByteForm::File);
    image[kSoundByteOffset] = soundSensorByte(program.sensors);
    image[kInfraredByteOffset] = infraredSensorByte(program.sensors);
    return image;
}

namespace {

// Hands out the file's bytes one offset at a time, so the restore stops exactly at the first
// byte it needs and does not have.
class FileReader
{
public:
    explicit FileReader(std::span<const std::uint8_t> bytes)
        : m_bytes(bytes)
    {}

    std::optional<std::uint8_t> at(std::size_t offset) const
    {
        if (offset >= m_bytes.size())
            return std::nullopt;
        return m_bytes[offset];
    }

    Status truncated() const
    {
        return Status::failure("ファイルが短すぎます（" + std::to_string(m_bytes.size())
                               + " バイト。プログラムファイルは " + std::to_string(kFileImageSize)
                               + " バイトです）");
    }

private:
    std::span<const std::uint8_t> m_bytes;
};

} // namespace

Status restoreFromFile(LightProgram &program, std::span<const std::uint8_t> bytes)
{
    const FileReader file(bytes);

    for (int i = 0; i < kStepCount; ++i) {
        const auto colourByte = file.at(kColourCodesOffset + i);
        if (!colourByte)
            return file.truncated();
        const LedColour colour = colourFromCode(*colourByte);
        if (colour == LedColour::None)
            continue; // an empty step has no time to read
        if (Status status = program.setColour(i, colour); !status)
            return status;
        const auto timeByte = file.at(kTimeCodesOffset + i);
        if (!timeByte)
            return file.truncated();
        if (Status status = program.setTime(i, *timeByte); !status)
            return status;
    }

    // Marks are kept as the file has them, also where the placement rules would refuse them
    // (a start on the last step, two ends in a row): the pupil's file is sent, saved and
    // reported unchanged.
    for (int i = 0; i < kStepCount; ++i) {
        const auto markByte = file.at(kRepeatCodesOffset + i);
        if (!markByte)
            return file.truncated();
        if (*markByte != 0)
            program.steps[i].repeatMark = repeatMarkFromCode(*markByte);
    }

    const auto lightByte = file.at(kLightByteOffset);
    if (!lightByte)
        return file.truncated();
    if (*lightByte != 0) {
        const LightSetting light = lightFromFileByte(*lightByte);
        program.setLightTile(0, light.pair[0]);
        program.setLightTile(1, light.pair[1]);
        if (Status status = program.setLightSensitivity(light.sensitivity); !status)
            return status;
    }

    const auto soundByte = file.at(kSoundByteOffset);
    if (!soundByte)
        return file.truncated();
    program.setSoundShown(*soundByte != 0);
    const auto infraredByte = file.at(kInfraredByteOffset);
    if (!infraredByte)
        return file.truncated();
    program.setInfraredShown(*infraredByte != 0);

    const SoundSetting sound = soundFromByte(*soundByte);
    if (Status status = program.setSoundSensitivity(sound.on ? sound.sensitivity : 0); !status)
        return status;
    program.setSoundOn(sound.on);
    program.setInfraredOn(infraredFromByte(*infraredByte));
    return Status::success();
}

Expected<LightProgram> readProgramFile(std::span<const std::uint8_t> bytes)
{
    LightProgram program;
    if (Status status = restoreFromFile(program, bytes); !status)
        return status;
    return program;
}

} // namespace lumora
