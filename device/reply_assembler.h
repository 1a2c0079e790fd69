#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace lumora {

// Collects the light's reply from the chunks the line delivers and decides when the read is
// over. No I/O of its own, so the serial channel and the fuzzer drive the very same rules:
// - a read ends at its deadline at the latest;
// - once a whole reply frame is in, it ends when the line has been quiet for the read
//   interval after the last byte;
// - a reply still short of a frame keeps it listening until the deadline, so a reply the
//   light sends in two parts is read whole instead of being cut at the gap;
// - nothing beyond the buffer is taken.
class ReplyAssembler
{
public:
    using Clock = std::chrono::steady_clock;

    // Every reply of the light is one frame of this many bytes.
    static constexpr std::size_t kFrameBytes = 5;
    static constexpr std::size_t kMaxBytes = 255;
    // A read ends this long after the last byte received (once a frame is in).
    static constexpr std::chrono::milliseconds kReadInterval{20};

    // Starts a new read that ends at `deadline` at the latest.
    void begin(Clock::time_point deadline);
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

    std::size_t size() const { return m_count; }
    std::span<const std::uint8_t> bytes() const { return {m_bytes.data(), m_count}; }
    // The reply in the form replies are compared in; empty when nothing came.
    std::string text() const;

private:
    std::array<std::uint8_t, kMaxBytes> m_bytes{};
    std::size_t m_count = 0;
    Clock::time_point m_deadline{};
    Clock::time_point m_lastByte{};
};

} // namespace lumora
