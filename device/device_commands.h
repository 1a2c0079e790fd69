#pragma once

#include "device/device_protocol.h"
#include "device/light_exchange.h"
#include "device/serial_channel.h"
#include "model/transfer_frame.h"

#include <QMetaType>
#include <QString>

#include <chrono>
#include <string>

namespace lumora {

// The timings and outcomes are the core's (device/light_exchange.h), which the browser edition
// drives over Web Serial; this is the same conversation over the desktop's serial channel.
static_assert(SerialChannel::kReadTotal == kReplyTimeout);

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
