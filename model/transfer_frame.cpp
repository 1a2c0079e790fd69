/*
 * Packs a LightProgram into the 79-byte frame the light receives: a start byte, each step's
 * colour, time and repeat codes, the three sensor bytes, then an end-of-payload marker, an XOR
 * checksum and an end-of-frame byte.
 */
#include "model/transfer_frame.h"

#include "model/program_codes.h"

namespace lumora {

namespace {

constexpr std::uint8_t kEndOfPayload = 255;
constexpr std::uint8_t kEndOfFrame = 3;

constexpr std::size_t kEndOfPayloadOffset = kInfraredByteOffset + 1;
constexpr std::size_t kChecksumOffset = kEndOfPayloadOffset + 1;
constexpr std::size_t kEndOfFrameOffset = kChecksumOffset + 1;
// Pins the three trailer bytes to offsets 76, 77 and 78, the frame's last three, so moving any
// payload offset without adjusting the trailer stops the build.
static_assert(kEndOfFrameOffset + 1 == kTransferFrameSize);

} // namespace

TransferFrame buildTransferFrame(const LightProgram &program)
{
    TransferFrame frame{};
    frame[0] = kProgramStartByte;
    for (std::size_t i = 0; i < kStepCount; ++i) {
        const Step &step = program.steps[i];
        frame[kColourCodesOffset + i] = colourCode(step);
        frame[kTimeCodesOffset + i] = timeCode(step);
        frame[kRepeatCodesOffset + i] = repeatCode(step);
    }
    frame[kLightByteOffset] = lightSensorByte(program.sensors, LightByteForm::Device);
    frame[kSoundByteOffset] = soundSensorByte(program.sensors);
    frame[kInfraredByteOffset] = infraredSensorByte(program.sensors);
    frame[kEndOfPayloadOffset] = kEndOfPayload;

    // The checksum covers the payload and its end marker, not the start byte.
    std::uint8_t checksum = 0;
    // The range ends at offset 76, so the 255 marker is folded into the checksum too.
    for (std::size_t i = kColourCodesOffset; i <= kEndOfPayloadOffset; ++i)
        checksum ^= frame[i];
    frame[kChecksumOffset] = checksum;
    frame[kEndOfFrameOffset] = kEndOfFrame;
    return frame;
}

} // namespace lumora
