#pragma once

#include "device/device_protocol.h"
#include "model/transfer_frame.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace lumora::sim {

// A frame as the virtual light received it, and what it made of it.
struct ReceivedFrame
{
    FrameKind kind;
    std::vector<std::uint8_t> bytes;
    bool accepted; // acknowledged (false: refused, or never completed)

    friend bool operator==(const ReceivedFrame &, const ReceivedFrame &) = default;
};

// The light's side of the protocol: bytes in, replies out. It knows the probe, start, stop
// and program frames; a frame whose marker, check byte or end byte is wrong is refused with
// its kind's refusal, and bytes that cannot begin a frame are skipped, so the light finds the
// next frame after any garbage.
class LightEngine
{
public:
    // Takes bytes as they come off the line; returns the replies to the frames they complete.
    std::vector<std::uint8_t> receive(std::span<const std::uint8_t> bytes);
    // The line went quiet with a frame unfinished: it will not be completed, so it is refused
    // and dropped.
    std::vector<std::uint8_t> lineIdle();
    bool hasPartialFrame() const { return !m_pending.empty(); }

    // Every frame is refused and nothing changes, as a light in a bad state would.
    void setRefuseAll(bool refuse) { m_refuseAll = refuse; }

    const std::optional<TransferFrame> &program() const { return m_program; }
    bool running() const { return m_running; }
    const std::vector<ReceivedFrame> &frames() const { return m_frames; }
    void clearFrames() { m_frames.clear(); }

private:
    std::vector<std::uint8_t> handle(FrameKind kind, std::span<const std::uint8_t> frame);

    std::vector<std::uint8_t> m_pending;
    std::optional<TransferFrame> m_program;
    bool m_running = false;
    bool m_refuseAll = false;
    std::vector<ReceivedFrame> m_frames;
};

} // namespace lumora::sim
