#include "device/reply_assembler.h"

#include <algorithm>
#include <utility>

namespace lumora {

void ReplyAssembler::begin(Clock::time_point deadline,
                           std::optional<FrameKind> awaited,
                           const std::optional<OwedAnswer> &owed)
{
    m_count = 0;
    m_deadline = deadline;
    m_lastByte = {};
    m_awaited = awaited;
    m_awaitedAnswer = false;
    m_owing = false;
    m_owedCame = false;
    m_owedHeldCount = 0;
    if (!owed || owed->receivedCount >= kFrameBytes)
        return;
    // Either of the light's two answers may be the one still coming, as long as what came of
    // it so far begins it.
    for (std::size_t i = 0; i < m_owedFrames.size(); ++i) {
        m_owedFrames[i] = replyFrame(owed->kind, i == 0);
        m_owedPossible[i] = std::equal(owed->received.begin(),
                                       owed->received.begin()
                                           + static_cast<std::ptrdiff_t>(owed->receivedCount),
                                       m_owedFrames[i].begin());
        m_owing = m_owing || m_owedPossible[i];
    }
    m_owedNext = owed->receivedCount;
}

bool ReplyAssembler::takeOwed(std::uint8_t byte)
{
    if (!m_owing)
        return false;
    bool continues = false;
    for (std::size_t i = 0; i < m_owedFrames.size(); ++i) {
        m_owedPossible[i] = m_owedPossible[i] && m_owedFrames[i][m_owedNext] == byte;
        continues = continues || m_owedPossible[i];
    }
    if (!continues) {
        // Not the owed answer: the light never sent it, and this byte is the reply's.
        m_owing = false;
        return false;
    }
    m_owedHeld[m_owedHeldCount++] = byte;
    if (++m_owedNext == kFrameBytes) {
        m_owing = false;
        m_owedCame = true;
        m_owedHeldCount = 0;
    }
    return true;
}

void ReplyAssembler::extend(Clock::time_point deadline)
{
    m_deadline = std::max(m_deadline, deadline);
}

std::size_t ReplyAssembler::add(std::span<const std::uint8_t> chunk, Clock::time_point at)
{
    std::size_t owed = 0;
    while (owed < chunk.size() && takeOwed(chunk[owed]))
        ++owed;
    // Given up on: what was set aside of it in this read begins this reply after all.
    if (!m_owing && m_owedHeldCount > 0) {
        const std::array<std::uint8_t, kFrameBytes> held = m_owedHeld;
        const std::size_t count = std::exchange(m_owedHeldCount, 0);
        append(std::span(held.data(), count), at);
    }
    return owed + append(chunk.subspan(owed), at);
}

std::size_t ReplyAssembler::append(std::span<const std::uint8_t> bytes, Clock::time_point at)
{
    const std::size_t taken = std::min(bytes.size(), kMaxBytes - m_count);
    std::copy_n(bytes.begin(), taken, m_bytes.begin() + static_cast<std::ptrdiff_t>(m_count));
    m_count += taken;
    if (taken > 0)
        m_lastByte = std::max(m_lastByte, at);
    // The protocol's own judgement decides, so the read never ends early on a reply that the
    // exchange would then not take as the answer.
    m_awaitedAnswer = false;
    if (m_awaited && m_count == kFrameBytes) {
        const ReplyVerdict verdict = judgeReply(*m_awaited, text());
        m_awaitedAnswer = verdict == ReplyVerdict::Acknowledged || verdict == ReplyVerdict::Refused;
    }
    return taken;
}

ReplyAssembler::Clock::time_point ReplyAssembler::endsAt() const
{
    if (!hasWholeFrame())
        return m_deadline;
    if (m_awaitedAnswer)
        return std::min(m_deadline, m_lastByte + kAnswerQuiet);
    return std::min(m_deadline, m_lastByte + kReadInterval);
}

std::string ReplyAssembler::text() const
{
    return replyText(bytes());
}

std::optional<OwedAnswer> ReplyAssembler::stillOwed(FrameKind kind) const
{
    if (hasWholeFrame())
        return std::nullopt;
    OwedAnswer owed;
    owed.kind = kind;
    owed.receivedCount = m_count;
    std::copy_n(m_bytes.begin(), m_count, owed.received.begin());
    const auto begins = [&owed](bool acknowledged) {
        const CommandFrame frame = replyFrame(owed.kind, acknowledged);
        return std::equal(owed.received.begin(),
                          owed.received.begin() + static_cast<std::ptrdiff_t>(owed.receivedCount),
                          frame.begin());
    };
    if (!begins(true) && !begins(false))
        return std::nullopt;
    return owed;
}

} // namespace lumora
