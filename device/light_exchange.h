#pragma once

// A command to the light as a conversation that whoever owns the line drives: it asks what to
// do next, writes the bytes it is told to, and hands over what arrives with the time it came.
// No I/O and no clock of its own, so the browser edition over Web Serial keeps exactly the
// desktop's rules: input from before a frame is no answer to it; a read ends early once the
// awaited answer is in and the line has stayed quiet; a reply short of a frame is listened for
// until the deadline; the stop before a program is given extra patience, and an answer to it
// later still is set aside when it arrives during the program's read.

#include "device/device_protocol.h"
#include "device/reply_assembler.h"
#include "model/transfer_frame.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace lumora {

// The light needs time to store a program before it answers; a real light takes well under a
// second, so the program reply is given this long after the frame has left the wire.
constexpr std::chrono::milliseconds kProgramReplyTimeout{1500};
// A stop answer that is late or comes in parts is listened for this much longer before the
// program goes out; a light that answers in time costs no wait.
constexpr std::chrono::milliseconds kLateStopReplyPatience{600};
// A reply to a probe, start or stop is awaited this long after its frame has left the wire.
constexpr std::chrono::milliseconds kReplyTimeout{256};
// The probes of one device check: the light answers each, and the last answer decides.
constexpr int kProbeCount = 5;

enum class CommandOutcome {
    Acknowledged,
    Refused,
    Unexpected, // something else came back, or more than one reply
    NoReply,
    PortNotOpened, // the port could not be opened (the desktop's channel says why)
    DeviceLost,    // the adapter went away during the exchange
};

// How the reply to a frame of `kind` reads as the command's outcome.
CommandOutcome outcomeOf(FrameKind kind, const std::string &reply);

class LightConversation
{
public:
    using Clock = ReplyAssembler::Clock;

    static LightConversation check();
    static LightConversation start();
    static LightConversation stop();
    // Stops the light, then sends the program.
    static LightConversation program(const TransferFrame &frame);

    struct Step
    {
        enum class Kind { Write, Wait, Done };
        Kind kind = Kind::Done;
        std::vector<std::uint8_t> bytes; // Write: these, all at once
        Clock::time_point until{};       // Wait: call next() again by then at the latest
    };
    // What to do now. After a Write, call written() once the bytes are out; during a Wait,
    // hand over what arrives with received().
    Step next(Clock::time_point now);
    // The bytes of the last Write were handed to the line at `at`.
    void written(Clock::time_point at);
    void received(std::span<const std::uint8_t> bytes, Clock::time_point at);
    // The adapter went away: the conversation ends with DeviceLost.
    void lost();

    bool done() const { return m_phase == Phase::Done; }
    // The answer to the command (for a check: to its last probe).
    CommandOutcome outcome() const { return m_outcome; }
    // The last reply in the form replies are compared in; empty when nothing came.
    const std::string &reply() const { return m_reply; }
    // A check: whether the light answered every probe as it should, and how many went out.
    bool devicePresent() const { return m_devicePresent; }
    int probesSent() const { return m_probesSent; }

private:
    enum class Command { Check, Start, Stop, Program };
    enum class Phase { ToWrite, Writing, Reading, Done };

    explicit LightConversation(Command command);
    // Prepares the next exchange: its frame, its kind and how long its answer may take.
    void beginExchange(FrameKind kind,
                       std::vector<std::uint8_t> frame,
                       std::chrono::milliseconds replyTime,
                       std::chrono::milliseconds latePatience,
                       std::optional<OwedAnswer> owed);
    // The read is over: judges it and moves on to the command's next exchange or the end.
    void finishExchange();
    void finish(CommandOutcome outcome);

    Command m_command;
    Phase m_phase = Phase::ToWrite;
    int m_exchange = 0; // which exchange of the command is under way

    FrameKind m_kind = FrameKind::Probe;
    std::vector<std::uint8_t> m_frame;
    std::chrono::milliseconds m_replyTime{0};
    std::chrono::milliseconds m_latePatience{0};
    bool m_extended = false;
    std::optional<OwedAnswer> m_owed;
    std::optional<OwedAnswer> m_leftOwing;
    ReplyAssembler m_assembler;

    std::optional<TransferFrame> m_program;
    CommandOutcome m_outcome = CommandOutcome::NoReply;
    std::string m_reply;
    bool m_devicePresent = false;
    int m_probesSent = 0;
};

} // namespace lumora
