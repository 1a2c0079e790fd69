#include "device/light_exchange.h"

#include <algorithm>

namespace lumora {

CommandOutcome outcomeOf(FrameKind kind, const std::string &reply)
{
    switch (judgeReply(kind, reply)) {
    case ReplyVerdict::Acknowledged:
        return CommandOutcome::Acknowledged;
    case ReplyVerdict::Refused:
        return CommandOutcome::Refused;
    case ReplyVerdict::NoReply:
        return CommandOutcome::NoReply;
    case ReplyVerdict::Unexpected:
        break;
    }
    return CommandOutcome::Unexpected;
}

namespace {

template<typename Frame>
std::vector<std::uint8_t> bytesOf(const Frame &frame)
{
    return {frame.begin(), frame.end()};
}

} // namespace

LightConversation::LightConversation(Command command)
    : m_command(command)
{}

LightConversation LightConversation::check()
{
    LightConversation conversation(Command::Check);
    conversation.beginExchange(FrameKind::Probe,
                               bytesOf(buildProbeFrame()),
                               kReplyTimeout,
                               std::chrono::milliseconds{0},
                               std::nullopt);
    return conversation;
}

LightConversation LightConversation::start()
{
    LightConversation conversation(Command::Start);
    conversation.beginExchange(FrameKind::StartStop,
                               bytesOf(buildStartFrame()),
                               kReplyTimeout,
                               std::chrono::milliseconds{0},
                               std::nullopt);
    return conversation;
}

LightConversation LightConversation::stop()
{
    LightConversation conversation(Command::Stop);
    conversation.beginExchange(FrameKind::StartStop,
                               bytesOf(buildStopFrame()),
                               kReplyTimeout,
                               std::chrono::milliseconds{0},
                               std::nullopt);
    return conversation;
}

LightConversation LightConversation::program(const TransferFrame &frame)
{
    // A light that is running would otherwise be interrupted mid-program: it is stopped first.
    LightConversation conversation(Command::Program);
    conversation.m_program = frame;
    conversation.beginExchange(FrameKind::StartStop,
                               bytesOf(buildStopFrame()),
                               kReplyTimeout,
                               kLateStopReplyPatience,
                               std::nullopt);
    return conversation;
}

void LightConversation::beginExchange(FrameKind kind,
                                      std::vector<std::uint8_t> frame,
                                      std::chrono::milliseconds replyTime,
                                      std::chrono::milliseconds latePatience,
                                      std::optional<OwedAnswer> owed)
{
    m_kind = kind;
    m_frame = std::move(frame);
    m_replyTime = replyTime;
    m_latePatience = latePatience;
    m_extended = false;
    m_owed = std::move(owed);
    m_phase = Phase::ToWrite;
}

LightConversation::Step LightConversation::next(Clock::time_point now)
{
    switch (m_phase) {
    case Phase::ToWrite:
        m_phase = Phase::Writing;
        return {Step::Kind::Write, m_frame, {}};
    case Phase::Writing:
        // Until the bytes are out, nothing can be an answer; wait for written().
        return {Step::Kind::Wait, {}, now + m_replyTime};
    case Phase::Reading:
        if (!m_assembler.isOver(now))
            return {Step::Kind::Wait, {}, m_assembler.endsAt()};
        // A reply short of a frame, for an exchange that allows it, is listened for longer.
        if (m_latePatience.count() > 0 && !m_extended && !m_assembler.hasWholeFrame()) {
            m_extended = true;
            m_assembler.extend(now + m_latePatience);
            return {Step::Kind::Wait, {}, m_assembler.endsAt()};
        }
        finishExchange();
        return next(now);
    case Phase::Done:
        break;
    }
    return {Step::Kind::Done, {}, {}};
}

void LightConversation::written(Clock::time_point at)
{
    if (m_phase != Phase::Writing)
        return;
    if (m_kind == FrameKind::Probe)
        ++m_probesSent;
    // The answer is awaited from when the frame has left the wire.
    const auto onWire = std::chrono::microseconds(wireTimeMicroseconds(m_frame.size()));
    m_assembler.begin(at + std::chrono::duration_cast<Clock::duration>(onWire) + m_replyTime,
                      m_kind,
                      m_owed);
    m_phase = Phase::Reading;
}

void LightConversation::received(std::span<const std::uint8_t> bytes, Clock::time_point at)
{
    // Whatever came before the frame went out cannot be its answer, and once the read is over
    // what trails it is no part of it: both are dropped, as the desktop discards its input.
    if (m_phase != Phase::Reading || m_assembler.isOver(at))
        return;
    (void) m_assembler.add(bytes, at);
}

void LightConversation::lost()
{
    if (m_phase == Phase::Done)
        return;
    m_reply.clear();
    if (m_command == Command::Check)
        m_devicePresent = false;
    finish(CommandOutcome::DeviceLost);
}

void LightConversation::finishExchange()
{
    m_reply = m_assembler.text();
    m_leftOwing = m_assembler.stillOwed(m_kind);
    switch (m_command) {
    case Command::Check: {
        if (m_reply.empty()) {
            // A silent probe ends the check at once.
            m_devicePresent = false;
            finish(CommandOutcome::NoReply);
            return;
        }
        m_devicePresent = m_reply == replyText(FrameKind::Probe, true);
        if (m_probesSent >= kProbeCount) {
            finish(outcomeOf(FrameKind::Probe, m_reply));
            return;
        }
        beginExchange(FrameKind::Probe,
                      bytesOf(buildProbeFrame()),
                      kReplyTimeout,
                      std::chrono::milliseconds{0},
                      std::nullopt);
        return;
    }
    case Command::Program:
        if (m_exchange == 0) {
            // The program goes out whatever the stop's answer was; an answer to the stop later
            // still comes first during the program's read, and is set aside there.
            ++m_exchange;
            beginExchange(FrameKind::Program,
                          bytesOf(*m_program),
                          kProgramReplyTimeout,
                          std::chrono::milliseconds{0},
                          m_leftOwing);
            return;
        }
        break;
    case Command::Start:
    case Command::Stop:
        break;
    }
    finish(outcomeOf(m_kind, m_reply));
}

void LightConversation::finish(CommandOutcome outcome)
{
    m_outcome = outcome;
    m_phase = Phase::Done;
}

} // namespace lumora
