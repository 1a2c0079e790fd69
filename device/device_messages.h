#pragma once

#include "device/device_commands.h"

#include <QString>

namespace lumora {

// What to tell a pupil when the light cannot be reached or did not take a command, in the
// editor's language, with what to do about it.

// No adapter in the serial-device map.
QString noAdapterMessage();
// The port could not be opened: not there, held by another program, not allowed (with the
// group to join), or its settings refused.
QString openFailureMessage(const OpenFailure &failure);
// Why a device check did not find the light: the port, silence, the adapter pulled out, or an
// answer that was not the acknowledgement. Empty when the light answered as it should.
QString checkFailureMessage(const CheckResult &result);
// The light's answer to a start, stop or program frame, when it is not the acknowledgement.
QString commandFailureMessage(FrameKind kind, const CommandResult &result);

} // namespace lumora
