#include "device/reply_assembler.h"

#include <algorithm>

namespace lumora {

void ReplyAssembler::begin(Clock::time_point deadline, std::optional<FrameKind> awaited)
{
    m_count = 0;
    m_deadline = deadline;
    m_lastByte = {};
    m_awaited = awaited;
    m_awaitedAnswer = false;
}

void ReplyAssembler::extend(Clock::time_point deadline)
{
    m_deadline = std::max(m_deadline, deadline);
}

std::size_t ReplyAssembler::add(std::span<const std::uint8_t> chunk, Clock::time_point at)
{
    const std::size_t taken = std::min(chunk.size(), kMaxBytes - m_count);
    std::copy_n(chunk.begin(), taken, m_bytes.begin() + static_cast<std::ptrdiff_t>(m_count));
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

} // namespace lumora
