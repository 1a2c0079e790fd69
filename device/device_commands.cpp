#include "device/device_commands.h"

#include <optional>

namespace lumora {

namespace {

// What an exchange may carry over from the one before it and leave to the one after.
struct Carried
{
    std::chrono::milliseconds latePatience{0}; // see kLateStopReplyPatience
    std::optional<OwedAnswer> owed;            // the answer still owed to the exchange before
    std::optional<OwedAnswer> leftOwing;       // set: what this exchange's own answer still owes
};

// close, open, write, read one reply, close: the order every exchange keeps. With
// `latePatience`, a reply that has not arrived whole within `replyTime` is listened for that
// much longer; what still has not come is left owing, so that it is set aside when it arrives
// during the next exchange instead.
CommandResult exchange(SerialChannel &channel,
                       const QString &portName,
                       const QString &portSettings,
                       FrameKind kind,
                       std::span<const std::uint8_t> frame,
                       std::chrono::milliseconds replyTime,
                       Carried *carried = nullptr)
{
    CommandResult result;
    channel.closePort();
    if (!channel.openPort(portName, portSettings)) {
        result.outcome = CommandOutcome::PortNotOpened;
        result.openFailure = channel.lastOpenFailure();
        return result;
    }
    // Only what the light sends after this frame can be its answer.
    channel.discardInput();
    if (channel.writeBytes(frame) != static_cast<int>(frame.size())) {
        result.outcome = channel.deviceLost() ? CommandOutcome::DeviceLost
                                              : CommandOutcome::NoReply;
        channel.closePort();
        return result;
    }
    // Whatever came before the frame went out was discarded above: the light cannot have
    // answered a frame it had not been sent, so that was the answer owed to the one before.
    // What comes after it is told apart by its order.
    result.reply = channel.readReply(kind, replyTime, carried ? carried->owed : std::nullopt);
    if (carried && carried->latePatience.count() > 0 && !channel.lastReplyWhole()
        && !channel.deviceLost())
        result.reply = channel.finishReply(carried->latePatience);
    if (carried && !channel.deviceLost())
        carried->leftOwing = channel.lastReply().stillOwed(kind);
    result.outcome = channel.deviceLost() ? CommandOutcome::DeviceLost
                                          : outcomeOf(kind, result.reply);
    channel.closePort();
    return result;
}

} // namespace

CheckResult checkDevice(SerialChannel &channel,
                        const QString &portName,
                        const QString &portSettings,
                        bool devicePresentBefore)
{
    CheckResult result;
    result.devicePresent = devicePresentBefore;
    channel.closePort();
    if (!channel.openPort(portName, portSettings)) {
        result.openFailure = channel.lastOpenFailure();
        return result;
    }
    result.opened = true;

    const CommandFrame probe = buildProbeFrame();
    const std::string acknowledged = replyText(FrameKind::Probe, true);
    for (int i = 0; i < kProbeCount; ++i) {
        // A read ends as soon as the answer is in, so whatever trails it (a doubled answer)
        // must not be met by the next probe.
        channel.discardInput();
        channel.writeBytes(probe);
        ++result.probesSent;
        const std::string reply = channel.readReply(FrameKind::Probe);
        if (reply.empty()) {
            result.devicePresent = false;
            result.deviceLost = channel.deviceLost();
            result.lastReply.clear();
            break;
        }
        result.devicePresent = reply == acknowledged;
        result.lastReply = reply;
    }
    channel.closePort();
    return result;
}

CommandResult sendStart(SerialChannel &channel, const QString &portName, const QString &portSettings)
{
    return exchange(channel,
                    portName,
                    portSettings,
                    FrameKind::StartStop,
                    buildStartFrame(),
                    SerialChannel::kReadTotal);
}

CommandResult sendStop(SerialChannel &channel, const QString &portName, const QString &portSettings)
{
    return exchange(channel,
                    portName,
                    portSettings,
                    FrameKind::StartStop,
                    buildStopFrame(),
                    SerialChannel::kReadTotal);
}

CommandResult sendStopSilently(SerialChannel &channel,
                               const QString &portName,
                               const QString &portSettings)
{
    return sendStop(channel, portName, portSettings);
}

CommandResult sendProgram(SerialChannel &channel,
                          const QString &portName,
                          const QString &portSettings,
                          const TransferFrame &frame)
{
    // A light that is running would otherwise be interrupted mid-program; if the stop fails
    // for want of a port, the program cannot go either, and the reason is the same.
    Carried stop;
    stop.latePatience = kLateStopReplyPatience;
    const CommandResult stopped = exchange(channel,
                                           portName,
                                           portSettings,
                                           FrameKind::StartStop,
                                           buildStopFrame(),
                                           SerialChannel::kReadTotal,
                                           &stop);
    if (stopped.outcome == CommandOutcome::PortNotOpened
        || stopped.outcome == CommandOutcome::DeviceLost) {
        return stopped;
    }
    // A stop answer later still than the patience comes during the program's read, before the
    // program's answer: the light answers in order.
    Carried program;
    program.owed = stop.leftOwing;
    return exchange(channel,
                    portName,
                    portSettings,
                    FrameKind::Program,
                    frame,
                    kProgramReplyTimeout,
                    &program);
}

} // namespace lumora
