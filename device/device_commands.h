#pragma once

#include "device/device_protocol.h"
#include "device/serial_channel.h"
#include "model/transfer_frame.h"

#include <QMetaType>
#include <QString>

#include <chrono>
#include <string>

namespace lumora {

// The light needs time to store a program before it answers; a real light takes well under a
// second, so the program reply is given this long after the frame has left the wire.
constexpr std::chrono::milliseconds kProgramReplyTimeout{1500};

// A stop answer that is late or comes in parts is listened for this much longer before the
// program goes out; a light that answers in time costs no wait. One later still is told from
// the program's answer by coming first (see OwedAnswer), not by this wait.
constexpr std::chrono::milliseconds kLateStopReplyPatience{600};

// The probes of one device check: the light answers each, and the last answer decides.
constexpr int kProbeCount = 5;

struct CheckResult
{
    bool opened = false; // false: nothing was sent, devicePresent is unchanged
    bool devicePresent = false;
    int probesSent = 0;
    bool deviceLost = false;
    OpenFailure openFailure;
    // The reply to the last probe (empty when it was silent): when the light is not present
    // although this is not empty, the light answered, but not as it should.
    std::string lastReply;
};

enum class CommandOutcome {
    Acknowledged,
    Refused,
    Unexpected, // something else came back, or more than one reply
    NoReply,
    PortNotOpened, // see openFailure
    DeviceLost,    // the adapter went away during the exchange
};

struct CommandResult
{
    CommandOutcome outcome = CommandOutcome::NoReply;
    std::string reply;
    OpenFailure openFailure;
};

// Probes the light five times; a silent probe ends the check at once. When the port cannot be
// opened, nothing is sent and devicePresent stays `devicePresentBefore`.
CheckResult checkDevice(SerialChannel &channel,
                        const QString &portName,
                        const QString &portSettings,
                        bool devicePresentBefore);

CommandResult sendStart(SerialChannel &channel,
                        const QString &portName,
                        const QString &portSettings);
CommandResult sendStop(SerialChannel &channel, const QString &portName, const QString &portSettings);
// The stop that follows the monitor's check: no window, and the light's answer is read only so
// it cannot be taken for the answer to the next frame.
CommandResult sendStopSilently(SerialChannel &channel,
                               const QString &portName,
                               const QString &portSettings);
// Stops the light (waiting for a late stop answer, see kLateStopReplyPatience), then sends
// the program and waits for its answer.
CommandResult sendProgram(SerialChannel &channel,
                          const QString &portName,
                          const QString &portSettings,
                          const TransferFrame &frame);

} // namespace lumora

Q_DECLARE_METATYPE(lumora::CheckResult)
Q_DECLARE_METATYPE(lumora::CommandResult)
