/*
 * Builds the light's five-byte frames and judges its replies by comparing text. Every frame, sent
 * or expected, comes from buildCommandFrame. replyText turns both the expected reply and the
 * received bytes into the same "-n-n…" form, so judgeReply compares strings.
 */
#include "device/device_protocol.h"

namespace lumora {

CommandFrame buildCommandFrame(FrameKind kind, std::uint8_t code)
{
    // Example, probe: start 8, code 65, 255, 65 XOR 255 = 190, end 9, giving {8, 65, 255, 190, 9}.
    const FrameBytes bytes = frameBytes(kind);
    return {bytes.start,
            code,
            kFrameMarker,
            static_cast<std::uint8_t>(code ^ kFrameMarker),
            bytes.end};
}

CommandFrame buildProbeFrame()
{
    return buildCommandFrame(FrameKind::Probe, kProbeCommand);
}

CommandFrame buildStartFrame()
{
    return buildCommandFrame(FrameKind::StartStop, kStartCommand);
}

CommandFrame buildStopFrame()
{
    return buildCommandFrame(FrameKind::StartStop, kStopCommand);
}

CommandFrame replyFrame(FrameKind kind, bool acknowledged)
{
    // Stays 0 only for a kind outside the enum.
    std::uint8_t code = 0;
    switch (kind) {
    case FrameKind::Program:
        code = acknowledged ? kProgramAcknowledged : kProgramRefused;
        break;
    case FrameKind::StartStop:
        code = acknowledged ? kStartStopAcknowledged : kStartStopRefused;
        break;
    case FrameKind::Probe:
        code = acknowledged ? kProbeAcknowledged : kProbeRefused;
        break;
    }
    return buildCommandFrame(kind, code);
}

std::string replyText(std::span<const std::uint8_t> bytes)
{
    std::string text;
    // Every byte begins with "-", so an empty span gives the empty string, which judgeReply reads
    // as no reply.
    for (const std::uint8_t byte : bytes) {
        text += '-';
        text += std::to_string(byte);
    }
    return text;
}

std::string replyText(FrameKind kind, bool acknowledged)
{
    return replyText(replyFrame(kind, acknowledged));
}

ReplyVerdict judgeReply(FrameKind kind, std::string_view reply)
{
    // Anything but the exact acknowledgement or refusal text, such as a doubled frame
    // "-8-10-255-245-9-8-10-255-245-9", reaches Unexpected.
    if (reply.empty())
        return ReplyVerdict::NoReply;
    if (reply == replyText(kind, true))
        return ReplyVerdict::Acknowledged;
    if (reply == replyText(kind, false))
        return ReplyVerdict::Refused;
    return ReplyVerdict::Unexpected;
}

} // namespace lumora
