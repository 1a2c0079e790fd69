// The conversation with the light, driven the way the browser edition drives it over Web Serial:
// a loop that writes what it is told and hands over the light's bytes with the time they came.
// The light is the core's own engine, answering after a delay the case chooses.

#include "device/light_exchange.h"

#include "model/transfer_frame.h"
#include "sim/light_engine.h"

#include "example_programs.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

namespace lumora {
namespace {

using namespace std::chrono_literals;
using Clock = LightConversation::Clock;

// How the light answers: after a delay, and in how many parts with what gap between them.
struct Behaviour
{
    std::chrono::milliseconds delay{2};
    // The stop before a program answered this much later (on top of the delay).
    std::chrono::milliseconds stopExtraDelay{0};
    int parts = 1;
    std::chrono::milliseconds gap{0};
    bool silent = false;
    bool refuseAll = false;
    // The line is pulled out this long after the first write (never: zero).
    std::chrono::milliseconds lostAfter{0};
};

struct Delivery
{
    Clock::time_point at;
    std::vector<std::uint8_t> bytes;
};

struct Exchange
{
    LightConversation conversation;
    sim::LightEngine light;
    std::vector<Clock::time_point> writes;
    Clock::time_point end{};
};

// Drives `conversation` to its end against a light that behaves as `behaviour` says.
Exchange drive(LightConversation conversation,
               const Behaviour &behaviour,
               const std::vector<Delivery> &before = {})
{
    Exchange run{std::move(conversation), {}, {}, {}};
    run.light.setRefuseAll(behaviour.refuseAll);
    Clock::time_point now{};
    std::deque<Delivery> pending(before.begin(), before.end());
    for (const Delivery &early : before)
        run.conversation.received(early.bytes, early.at);
    pending.clear();
    std::optional<Clock::time_point> lostAt;
    for (int guard = 0; guard < 10000 && !run.conversation.done(); ++guard) {
        const LightConversation::Step step = run.conversation.next(now);
        if (step.kind == LightConversation::Step::Kind::Done)
            break;
        if (step.kind == LightConversation::Step::Kind::Write) {
            run.writes.push_back(now);
            if (behaviour.lostAfter.count() > 0 && !lostAt)
                lostAt = now + behaviour.lostAfter;
            const std::vector<std::uint8_t> replies = run.light.receive(step.bytes);
            run.conversation.written(now);
            if (!behaviour.silent && !replies.empty()) {
                auto at = now + behaviour.delay;
                // The first stop of a program command: its answer may come later.
                if (run.writes.size() == 1 && step.bytes.size() == 5 && step.bytes[1] == 101)
                    at += behaviour.stopExtraDelay;
                const std::size_t partSize = (replies.size() + behaviour.parts - 1)
                                             / behaviour.parts;
                for (std::size_t i = 0; i < replies.size(); i += partSize) {
                    const std::size_t end = std::min(replies.size(), i + partSize);
                    pending.push_back({at, {replies.begin() + i, replies.begin() + end}});
                    at += behaviour.gap;
                }
            }
            continue;
        }
        // Wait: until the next byte, the deadline or the unplugging, whichever comes first.
        Clock::time_point wake = step.until;
        if (!pending.empty())
            wake = std::min(wake, pending.front().at);
        if (lostAt)
            wake = std::min(wake, *lostAt);
        now = std::max(now, wake);
        if (lostAt && now >= *lostAt) {
            run.conversation.lost();
            break;
        }
        while (!pending.empty() && pending.front().at <= now) {
            run.conversation.received(pending.front().bytes, pending.front().at);
            pending.pop_front();
        }
    }
    run.end = now;
    return run;
}

std::vector<FrameKind> kindsReceived(const sim::LightEngine &light)
{
    std::vector<FrameKind> kinds;
    for (const sim::ReceivedFrame &frame : light.frames())
        kinds.push_back(frame.kind);
    return kinds;
}

TEST(LightConversationTest, ACheckProbesFiveTimesAndAQuietLightEndsItAtOnce)
{
    const Exchange present = drive(LightConversation::check(), {});
    EXPECT_TRUE(present.conversation.devicePresent());
    EXPECT_EQ(present.conversation.probesSent(), kProbeCount);
    EXPECT_EQ(present.conversation.outcome(), CommandOutcome::Acknowledged);
    EXPECT_EQ(present.conversation.reply(), replyText(FrameKind::Probe, true));

    Behaviour quiet;
    quiet.silent = true;
    const Exchange absent = drive(LightConversation::check(), quiet);
    EXPECT_FALSE(absent.conversation.devicePresent());
    EXPECT_EQ(absent.conversation.probesSent(), 1);
    EXPECT_EQ(absent.conversation.outcome(), CommandOutcome::NoReply);
    // The whole reply time after the frame has left the wire, and not much more.
    EXPECT_GE(absent.end - absent.writes.front(), kReplyTimeout);
    EXPECT_LT(absent.end - absent.writes.front(), kReplyTimeout + 20ms);
}

TEST(LightConversationTest, StartAndStopAreJudgedByTheirOwnAnswers)
{
    EXPECT_EQ(drive(LightConversation::stop(), {}).conversation.outcome(),
              CommandOutcome::Acknowledged);
    // A light that holds no program refuses to start one.
    EXPECT_EQ(drive(LightConversation::start(), {}).conversation.outcome(),
              CommandOutcome::Refused);
    Behaviour refusing;
    refusing.refuseAll = true;
    const Exchange refused = drive(LightConversation::stop(), refusing);
    EXPECT_EQ(refused.conversation.outcome(), CommandOutcome::Refused);
    EXPECT_EQ(refused.conversation.reply(), replyText(FrameKind::StartStop, false));
    // An answer in two parts with a gap is read whole.
    Behaviour split;
    split.parts = 2;
    split.gap = 60ms;
    EXPECT_EQ(drive(LightConversation::stop(), split).conversation.outcome(),
              CommandOutcome::Acknowledged);
}

TEST(LightConversationTest, AProgramGoesOutAfterTheStopWhateverItsAnswer)
{
    const TransferFrame frame = buildTransferFrame(test::threeStepExample());
    const Exchange prompt = drive(LightConversation::program(frame), {});
    EXPECT_EQ(prompt.conversation.outcome(), CommandOutcome::Acknowledged);
    EXPECT_EQ(kindsReceived(prompt.light),
              (std::vector<FrameKind>{FrameKind::StartStop, FrameKind::Program}));
    ASSERT_TRUE(prompt.light.program());
    EXPECT_EQ(*prompt.light.program(), frame);
    // An answer in time costs no wait: the program follows as soon as the stop is answered.
    ASSERT_EQ(prompt.writes.size(), 2u);
    EXPECT_LT(prompt.writes[1] - prompt.writes[0], 30ms);

    // A stop answered late, within the patience: the program waits for it.
    Behaviour late;
    late.stopExtraDelay = 500ms;
    const Exchange waited = drive(LightConversation::program(frame), late);
    EXPECT_EQ(waited.conversation.outcome(), CommandOutcome::Acknowledged);
    EXPECT_GE(waited.writes[1] - waited.writes[0], 500ms);

    // Later still: the program goes out after the patience, and the stop's answer, arriving
    // during the program's read, is set aside instead of being taken for the program's.
    Behaviour later;
    later.stopExtraDelay = 1000ms;
    const Exchange setAside = drive(LightConversation::program(frame), later);
    EXPECT_EQ(setAside.conversation.outcome(), CommandOutcome::Acknowledged);
    EXPECT_EQ(setAside.conversation.reply(), replyText(FrameKind::Program, true));
    EXPECT_GE(setAside.writes[1] - setAside.writes[0], kReplyTimeout + kLateStopReplyPatience);

    Behaviour quiet;
    quiet.silent = true;
    const Exchange silent = drive(LightConversation::program(frame), quiet);
    EXPECT_EQ(silent.conversation.outcome(), CommandOutcome::NoReply);
    // No sooner than the full stop wait and the program's own.
    EXPECT_GE(silent.end - silent.writes.front(),
              kReplyTimeout + kLateStopReplyPatience + kProgramReplyTimeout);
}

TEST(LightConversationTest, WhatCameBeforeTheFrameIsNoAnswerAndAnUnpluggedLineEndsIt)
{
    Behaviour quiet;
    quiet.silent = true;
    const CommandFrame ack = replyFrame(FrameKind::StartStop, true);
    const Exchange early = drive(LightConversation::start(),
                                 quiet,
                                 {{Clock::time_point{}, {ack.begin(), ack.end()}}});
    EXPECT_EQ(early.conversation.outcome(), CommandOutcome::NoReply);

    Behaviour pulled;
    pulled.silent = true;
    pulled.lostAfter = 100ms;
    const Exchange lost = drive(LightConversation::program(buildTransferFrame(LightProgram())),
                                pulled);
    EXPECT_EQ(lost.conversation.outcome(), CommandOutcome::DeviceLost);
    EXPECT_EQ(lost.writes.size(), 1u); // the program never went out
}

} // namespace
} // namespace lumora
