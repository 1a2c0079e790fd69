#pragma once

// What the editor tells a pupil about the light, in one place for every front end: the desktop
// window, lumora-cli and the browser edition say the very same words. A sentence says what
// happened and what to do; where a teacher needs more (the light's exact reply), it follows on a
// line of its own starting "先生へ: ". Why a port could not be opened is the platform's to say
// (a Linux group, a browser's refusal), so those sentences stay with each front end.

#include "device/device_protocol.h"
#include "device/light_exchange.h"

#include <string>

namespace lumora {

// Window titles and the words of the transfer window.
inline constexpr const char *kLightConnectionTitle = "ライトとのつながり";
inline constexpr const char *kLightConfirmationTitle = "ライト";
inline constexpr const char *kStartFailedTitle = "プログラムを開始できません";
inline constexpr const char *kStopFailedTitle = "プログラムを停止できません";
inline constexpr const char *kStartedWords = "プログラム開始";
inline constexpr const char *kStoppedWords = "プログラム停止";
inline constexpr const char *kTransferringTitle = "プログラムを転送しています";
inline constexpr const char *kTransferringStatus = "転送中...";
inline constexpr const char *kTransferringSentence = "転送中です。しばらく待ってください。";
inline constexpr const char *kTransferFailedTitle = "プログラムを転送できませんでした";
inline constexpr const char *kTransferFailedStatus = "転送できませんでした";
inline constexpr const char *kTransferDoneTitle = "プログラムを転送しました";
inline constexpr const char *kTransferDoneStatus = "転送完了";
inline constexpr const char *kTransferDoneSentence
    = "転送完了。ライトがプログラムを受け取りました。";

// What a pupil calls the thing the editor talks to.
std::string lightConnectionWords(bool virtualLight);
// What to do after a hiccup: the virtual light's cable is its USB switch.
std::string reconnectAdvice(bool virtualLight);
// No light's cable is plugged in at all.
std::string noAdapterSentence();
// The cable came out in the middle of an exchange.
std::string deviceLostSentence();
// Why a device check did not find the light; empty when it answered every probe as it should.
std::string checkFailureSentence(bool devicePresent, bool deviceLost, const std::string &lastReply);
// The light's answer to a start, stop or program frame, when it is not the acknowledgement.
// Empty for an acknowledgement, and for a port that never opened (the front end says why).
std::string commandFailureSentence(FrameKind kind, CommandOutcome outcome, const std::string &reply);

} // namespace lumora
