/*
 * Reassembles the light's incoming bytes into frames and answers each one. receive appends to a
 * pending buffer, skips bytes that start no frame, and cuts complete frames by the size their
 * start byte implies. It hands each frame to handle, which checks it, updates the stored program
 * and running flag, logs a ReceivedFrame and builds the reply. Bytes of an unfinished frame wait
 * until more arrive or lineIdle refuses and drops them.
 */
#include "sim/light_engine.h"

#include <algorithm>

namespace lumora::sim {

namespace {

// Probe and start/stop frames share this length; only program frames use kTransferFrameSize.
constexpr std::size_t kCommandFrameSize = 5;

// Kinds are tried in the order Program, StartStop, Probe, so if two shared a start byte the
// earlier one would win.
std::optional<FrameKind> kindStartedBy(std::uint8_t byte)
{
    for (const FrameKind kind : {FrameKind::Program, FrameKind::StartStop, FrameKind::Probe}) {
        if (frameBytes(kind).start == byte)
            return kind;
    }
    return std::nullopt;
}

std::size_t frameSize(FrameKind kind)
{
    return kind == FrameKind::Program ? kTransferFrameSize : kCommandFrameSize;
}

// Marker, check byte and end byte in their places.
bool wellFormed(FrameKind kind, std::span<const std::uint8_t> frame)
{
    const std::size_t size = frame.size();
    std::uint8_t check = 0;
    // The check byte is the XOR of every byte from the second up to and including the marker; for
    // a five-byte command frame that is frame[1] XOR frame[2], the marker.
    for (std::size_t i = 1; i + 2 < size; ++i)
        check ^= frame[i];
    return frame[size - 3] == kFrameMarker && frame[size - 2] == check
           && frame[size - 1] == frameBytes(kind).end;
}

void append(std::vector<std::uint8_t> &out, const CommandFrame &reply)
{
    out.insert(out.end(), reply.begin(), reply.end());
}

} // namespace

std::vector<std::uint8_t> LightEngine::receive(std::span<const std::uint8_t> bytes)
{
    m_pending.insert(m_pending.end(), bytes.begin(), bytes.end());
    std::vector<std::uint8_t> replies;
    std::size_t at = 0;
    while (at < m_pending.size()) {
        const std::optional<FrameKind> kind = kindStartedBy(m_pending[at]);
        if (!kind) {
            ++at; // noise on the line
            continue;
        }
        const std::size_t size = frameSize(*kind);
        // A frame whose bytes have not all arrived stays in m_pending, from its start byte on, for
        // the next call.
        if (m_pending.size() - at < size)
            break;
        const auto reply = handle(*kind, std::span(m_pending).subspan(at, size));
        replies.insert(replies.end(), reply.begin(), reply.end());
        at += size;
    }
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(at));
    return replies;
}

std::vector<std::uint8_t> LightEngine::lineIdle()
{
    std::vector<std::uint8_t> replies;
    if (m_pending.empty())
        return replies;
    const std::optional<FrameKind> kind = kindStartedBy(m_pending.front());
    if (kind) {
        // Leftovers from receive always begin with a start byte, since noise is skipped before the
        // loop can stop; the whole tail is logged as one refused frame.
        m_frames.push_back({*kind, m_pending, false});
        append(replies, replyFrame(*kind, false));
    }
    m_pending.clear();
    return replies;
}

std::vector<std::uint8_t> LightEngine::handle(FrameKind kind, std::span<const std::uint8_t> frame)
{
    bool accepted = !m_refuseAll && wellFormed(kind, frame);
    if (accepted) {
        switch (kind) {
        case FrameKind::Probe:
            accepted = frame[1] == kProbeCommand;
            break;
        case FrameKind::StartStop:
            if (frame[1] == kStopCommand) {
                m_running = false;
            } else if (frame[1] == kStartCommand && m_program) {
                m_running = true;
            } else {
                // Unknown commands, and a start with nothing to run, are refused.
                accepted = false;
            }
            break;
        case FrameKind::Program: {
            TransferFrame program{};
            std::copy(frame.begin(), frame.end(), program.begin());
            m_program = program;
            m_running = false;
            break;
        }
        }
    }
    m_frames.push_back({kind, {frame.begin(), frame.end()}, accepted});
    std::vector<std::uint8_t> reply;
    append(reply, replyFrame(kind, accepted));
    return reply;
}

} // namespace lumora::sim
