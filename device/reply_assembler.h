#pragma once

#include "device/device_protocol.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace lumora {

// An answer the light still owes to the frame before the one now awaited: the read for that
// frame ended with less than a whole reply. The light answers frames in the order it gets them,
// so the bytes that complete this answer come first, whenever they arrive.
struct OwedAnswer
{
    FrameKind kind = FrameKind::StartStop;
    std::array<std::uint8_t, 5> received{}; // what came of it in its own read
    std::size_t receivedCount = 0;
};

// Collects the light's reply from the chunks the line delivers and decides when the read is
// over. No I/O of its own, so the serial channel and the fuzzer drive the very same rules:
// - a read ends at its deadline at the latest;
// - a read that awaits the answer to a frame of one kind ends right after that answer, once
//   exactly the acknowledgement or the refusal the light sends for it is in and the line has
//   stayed quiet for two character times (a light that is still sending, as with a doubled
//   reply, has sent its next byte by then);
// - any other reply of a whole frame or more (garbage, a stranger's reply, more than a frame)
//   ends the read when the line has been quiet for the read interval after the last byte;
// - a reply still short of a frame keeps it listening until the deadline, so a reply the
//   light sends in two parts is read whole instead of being cut at the gap;
// - nothing beyond the buffer is taken.
// - with an answer owed to the frame before, the bytes that complete it are set aside as they
//   come and are no part of this reply; the first byte that cannot continue it shows it was
//   never coming, and what was set aside in this read becomes the start of this reply.
class ReplyAssembler
{
public:
    using Clock = std::chrono::steady_clock;

    // Every reply of the light is one frame of this many bytes.
    static constexpr std::size_t kFrameBytes = 5;
    static constexpr std::size_t kMaxBytes = 255;
    // A read ends this long after the last byte received (once a frame is in).
    static constexpr std::chrono::milliseconds kReadInterval{20};
    // A read ends this long after the last byte of the very reply it awaits: two character
    // times at the light's 9600 baud, in the whole milliseconds the port waits in. The light
    // sends a reply's bytes back to back, one every 1.04 ms, so a byte that has not followed
    // by then is not part of this reply.
    static constexpr std::chrono::milliseconds kAnswerQuiet{2};

    // Starts a new read that ends at `deadline` at the latest; with `awaited`, the reply to a
    // frame of that kind ends it early.
    void begin(Clock::time_point deadline,
               std::optional<FrameKind> awaited = std::nullopt,
               const std::optional<OwedAnswer> &owed = std::nullopt);
    // Goes on listening, keeping what came so far, until `deadline` at the latest.
    void extend(Clock::time_point deadline);

    // Takes the bytes of a chunk that arrived at `at`; returns how many fitted.
    std::size_t add(std::span<const std::uint8_t> chunk, Clock::time_point at);

    // When the read is over if nothing more arrives.
    Clock::time_point endsAt() const;
    bool isOver(Clock::time_point now) const { return isFull() || now >= endsAt(); }
    bool isFull() const { return m_count >= kMaxBytes; }
    // At least one whole frame's worth of bytes came.
    bool hasWholeFrame() const { return m_count >= kFrameBytes; }
    // Exactly the acknowledgement or refusal of the awaited kind came, and nothing else.
    bool hasAwaitedAnswer() const { return m_awaitedAnswer; }

    std::size_t size() const { return m_count; }
    std::span<const std::uint8_t> bytes() const { return {m_bytes.data(), m_count}; }
    // The reply in the form replies are compared in; empty when nothing came.
    std::string text() const;
    // Whether the owed answer came whole during this read (and was set aside).
    bool owedAnswerCame() const { return m_owedCame; }
    // What this read leaves owing when it awaited a frame of `kind`: nothing once a whole
    // reply is in, or when what came cannot begin that kind's answer.
    std::optional<OwedAnswer> stillOwed(FrameKind kind) const;

private:
    std::array<std::uint8_t, kMaxBytes> m_bytes{};
    std::size_t m_count = 0;
    Clock::time_point m_deadline{};
    Clock::time_point m_lastByte{};
    // Sets `byte` aside when it continues the owed answer; false when it is this reply's.
    bool takeOwed(std::uint8_t byte);
    // Adds bytes of this reply; returns how many fitted.
    std::size_t append(std::span<const std::uint8_t> bytes, Clock::time_point at);

    std::optional<FrameKind> m_awaited;
    bool m_awaitedAnswer = false;
    // The owed answer's possible endings (acknowledged, refused) and how far they have come.
    std::array<std::array<std::uint8_t, kFrameBytes>, 2> m_owedFrames{};
    std::array<bool, 2> m_owedPossible{};
    std::size_t m_owedNext = 0; // index in m_owedFrames of the byte owed next
    std::array<std::uint8_t, kFrameBytes> m_owedHeld{}; // set aside in this read, not yet whole
    std::size_t m_owedHeldCount = 0;
    bool m_owing = false;
    bool m_owedCame = false;
};

} // namespace lumora
