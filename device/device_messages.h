#pragma once

#include "device/device_commands.h"

#include <QString>
#include <QStringList>

namespace lumora {

// What to tell a pupil when the light cannot be reached or did not take a command, in the
// editor's language: first a short sentence of what happened and what to do, then, on a line
// of its own starting "先生へ: ", what a teacher needs (the device path, the system's words).

// What a pupil calls the thing at the end of `devicePath`: "バーチャルライト" for the virtual
// light, "ライトのケーブル" for a USB adapter.
QString lightConnectionName(const QString &devicePath);
QString lightConnectionName(bool virtualLight);
// Whether `devicePath` is a virtual light's terminal: one of `virtualLights` (the ports of the
// lights registered), or any pseudo-terminal, which no USB adapter ever is.
bool isVirtualLightPort(const QString &devicePath, const QStringList &virtualLights);
// The same with the virtual lights registered now.
bool isVirtualLightPort(const QString &devicePath);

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

// The line a teacher's detail goes on, after the pupil's sentence.
QString withTeacherDetail(const QString &sentence, const QString &detail);

} // namespace lumora
