#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace lumora {

// The light's command language. Every frame is a start byte, a payload, the marker 255, the
// XOR of payload and marker, and an end byte; each frame kind has its own start and end byte,
// and the light answers with a five-byte frame of the same kind.

using CommandFrame = std::array<std::uint8_t, 5>;

enum class FrameKind { Program, StartStop, Probe };

struct FrameBytes
{
    std::uint8_t start;
    std::uint8_t end;
};

constexpr FrameBytes frameBytes(FrameKind kind)
{
    switch (kind) {
    case FrameKind::Program:
        return {2, 3};
    case FrameKind::StartStop:
        return {4, 5};
    case FrameKind::Probe:
        return {8, 9};
    }
    return {0, 0};
}

constexpr std::uint8_t kFrameMarker = 255;

constexpr std::uint8_t kProbeCommand = 65;  // "A"
constexpr std::uint8_t kStartCommand = 100; // "d"
constexpr std::uint8_t kStopCommand = 101;  // "e"

// Reply codes: the acknowledgements 6 (ACK), 7 and 10, the refusals 21 (NAK), 22 and 23.
constexpr std::uint8_t kProgramAcknowledged = 6;
constexpr std::uint8_t kStartStopAcknowledged = 7;
constexpr std::uint8_t kProbeAcknowledged = 10;
constexpr std::uint8_t kProgramRefused = 21;
constexpr std::uint8_t kStartStopRefused = 22;
constexpr std::uint8_t kProbeRefused = 23;

// start byte, code, 255, code XOR 255, end byte.
CommandFrame buildCommandFrame(FrameKind kind, std::uint8_t code);
CommandFrame buildProbeFrame();
CommandFrame buildStartFrame();
CommandFrame buildStopFrame();

// The light's reply of a kind: acknowledged or refused.
CommandFrame replyFrame(FrameKind kind, bool acknowledged);

// The text form in which replies are compared: "-" and the decimal value of each byte, in
// arrival order ("-8-10-255-245-9"); empty when nothing arrived.
std::string replyText(std::span<const std::uint8_t> bytes);
std::string replyText(FrameKind kind, bool acknowledged);

// How a reply to one of our frames reads. A reply counts only when it arrived whole and alone
// within one read, so anything but the exact acknowledgement or refusal is unexpected.
enum class ReplyVerdict { Acknowledged, Refused, NoReply, Unexpected };

ReplyVerdict judgeReply(FrameKind kind, std::string_view reply);

// Time the line needs for n bytes at 9600 baud, 10 bits a byte (1.042 ms a byte), in
// microseconds.
constexpr std::int64_t wireTimeMicroseconds(std::size_t bytes)
{
    return static_cast<std::int64_t>(bytes) * 10 * 1'000'000 / 9600;
}

} // namespace lumora
