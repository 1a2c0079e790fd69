/*
 * Turns the result of a device check or of a sent frame into the Japanese sentence a pupil sees.
 * When the light's reply was unexpected, the raw reply goes to withTeacherLine as a separate line
 * for the teacher. An empty string means there is nothing to show.
 */
#include "device/light_words.h"

#include "model/editor_session.h"

namespace lumora {

namespace {

// Names the frame kind for the refusal sentence. Probe, and any value outside the listed cases,
// falls through to the word for a query.
std::string commandName(FrameKind kind)
{
    switch (kind) {
    case FrameKind::Program:
        return "プログラム";
    case FrameKind::StartStop:
        return "命令";
    case FrameKind::Probe:
        break;
    }
    return "問い合わせ";
}

// The pupil's sentence ends with the given advice, and the light's reply is passed on verbatim as
// the teacher's line.
std::string unexpectedReplySentence(const std::string &reply, const std::string &advice)
{
    return withTeacherLine("ライトから、いつもとちがう返事がありました。" + advice,
                           "ライトの返事 " + reply);
}

} // namespace

std::string lightConnectionWords(bool virtualLight)
{
    return virtualLight ? "バーチャルライト" : "ライトのケーブル";
}

std::string reconnectAdvice(bool virtualLight)
{
    return virtualLight ? "バーチャルライトの「USB」を「取り外し」にしてから"
                          "「接続」にもどして、もう一度ためしてください。"
                        : "ケーブルをさし直して、もう一度ためしてください。";
}

std::string noAdapterSentence()
{
    return "ライトのケーブルが見つかりません。"
           "ケーブルをパソコンにつないでから、もう一度ためしてください。";
}

std::string deviceLostSentence()
{
    return "ライトとの通信のとちゅうで、ケーブルが外れました。"
           "つなぎ直してから、もう一度ためしてください。";
}

// The order of the checks decides the wording. A present device ignores any lost flag or earlier
// reply, and a lost cable outranks a reply seen before it came out. A leftover reply means an odd
// answer; with none, the light is silent and the pupil is asked to check its power.
std::string checkFailureSentence(bool devicePresent, bool deviceLost, const std::string &lastReply)
{
    if (devicePresent)
        return {};
    if (deviceLost)
        return deviceLostSentence();
    if (!lastReply.empty())
        return unexpectedReplySentence(lastReply,
                                       "ライトの電源を入れ直して、もう一度ためしてください。");
    return "ライトから返事がありません。ライトの電源が入っているか確かめてください。";
}

std::string commandFailureSentence(FrameKind kind, CommandOutcome outcome, const std::string &reply)
{
    switch (outcome) {
    case CommandOutcome::Acknowledged:
    case CommandOutcome::PortNotOpened:
        return {};
    case CommandOutcome::NoReply:
        return "ライトから返事がありません。ライトの電源が入っているか確かめて、"
               "もう一度ためしてください。";
    case CommandOutcome::Refused:
        return "ライトが" + commandName(kind)
               + "を受け付けませんでした。もう一度ためしてください。";
    case CommandOutcome::Unexpected:
        return unexpectedReplySentence(reply, "もう一度ためしてください。");
    case CommandOutcome::DeviceLost:
        return deviceLostSentence();
    }
    // Each listed outcome returns inside the switch, so only a value cast in from outside the
    // enumeration reaches here.
    return {};
}

} // namespace lumora
