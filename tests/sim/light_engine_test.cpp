/*
 * Drives a LightEngine through its receive method, chunk by chunk or byte by byte, and checks
 * three things: the reply bytes it returns, its log of received frames, and the program and
 * running state it keeps. Expected frames and replies are byte vectors written out in full, and
 * the helpers bytesOf and joined turn built frames and sequences into the same form for
 * comparison. The fixture gives every test its own engine. loadAndStart brings that engine to a
 * running light with m_program stored and an empty log. The refusal tests then check that
 * malformed, partial, unknown or blocked frames leave this state exactly as it was.
 */
#include "sim/light_engine.h"

#include "example_programs.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace lumora::sim {

// Readable failures for the frame log.
void PrintTo(const ReceivedFrame &frame, std::ostream *out)
{
    *out << "{kind " << static_cast<int>(frame.kind) << ", " << replyText(frame.bytes)
         << (frame.accepted ? ", accepted}" : ", refused}");
}

namespace {

using Bytes = std::vector<std::uint8_t>;

// Written out by hand rather than built, so that a wrong byte in the builders shows here.
const Bytes kProbe = {8, 65, 255, 190, 9};
// Start and stop share start byte 4 and end byte 5 and differ only in the command byte and its
// check byte, so the engine logs both as FrameKind::StartStop.
const Bytes kStart = {4, 100, 255, 155, 5};
const Bytes kStop = {4, 101, 255, 154, 5};

// Each reply opens and closes with the same bytes as the frame it answers: 8 and 9 for a probe, 4
// and 5 for start or stop, 2 and 3 for a program. The acknowledgement and the refusal of one kind
// differ only in their middle bytes.
const Bytes kProbeAcknowledged = {8, 10, 255, 245, 9};
const Bytes kProbeRefused = {8, 23, 255, 232, 9};
const Bytes kStartStopAcknowledged = {4, 7, 255, 248, 5};
const Bytes kStartStopRefused = {4, 22, 255, 233, 5};
const Bytes kProgramAcknowledged = {2, 6, 255, 249, 3};
const Bytes kProgramRefused = {2, 21, 255, 234, 3};

// Copies the frame's bytes into a plain vector, so it compares with Bytes and can be spoilt or cut
// in place.
Bytes bytesOf(const TransferFrame &frame)
{
    return {frame.begin(), frame.end()};
}

// Concatenates the parts in the order given, as they would follow one another on the line; an
// empty list gives an empty vector.
Bytes joined(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

class LightEngineTest : public testing::Test
{
protected:
    // Hands the bytes to the engine and returns the reply bytes it produced for them, which are
    // empty while a frame is still incomplete.
    Bytes send(const Bytes &bytes) { return m_engine.receive(bytes); }

    // A light that holds `m_program` and runs it, the state a bad frame must not disturb.
    void loadAndStart()
    {
        ASSERT_EQ(send(bytesOf(m_program)), kProgramAcknowledged);
        ASSERT_EQ(send(kStart), kStartStopAcknowledged);
        ASSERT_TRUE(m_engine.running());
        // Empties the frame log after setup, so each test's log check sees only the frames that
        // test sends.
        m_engine.clearFrames();
    }

    LightEngine m_engine;
    // The two programs are built from different examples, so a spoilt or refused transfer of
    // m_otherProgram would show as a changed program if the engine kept it.
    const TransferFrame m_program = buildTransferFrame(test::threeStepExample());
    const TransferFrame m_otherProgram = buildTransferFrame(test::fiveStepExample());
};

TEST_F(LightEngineTest, ProbeIsAcknowledged)
{
    EXPECT_EQ(send(kProbe), kProbeAcknowledged);
    // A log entry holds the frame's kind, its exact bytes and whether it was accepted; PrintTo
    // above renders entries when this comparison fails.
    EXPECT_EQ(m_engine.frames(), (std::vector<ReceivedFrame>{{FrameKind::Probe, kProbe, true}}));
    EXPECT_FALSE(m_engine.running());
    // program() tests false while nothing has been stored, and a probe alone stores nothing.
    EXPECT_FALSE(m_engine.program());
}

TEST_F(LightEngineTest, ProgramIsKeptThenStartedAndStopped)
{
    // With no program stored a start is refused, yet it is still logged, as the first entry of the
    // log check below shows.
    EXPECT_EQ(send(kStart), kStartStopRefused) << "nothing to run yet";
    EXPECT_FALSE(m_engine.running());
    // The editor stops the light before every transfer, the first one too.
    EXPECT_EQ(send(kStop), kStartStopAcknowledged);

    EXPECT_EQ(send(bytesOf(m_program)), kProgramAcknowledged);
    ASSERT_TRUE(m_engine.program());
    EXPECT_EQ(*m_engine.program(), m_program);
    EXPECT_FALSE(m_engine.running()) << "a program waits for its start";

    EXPECT_EQ(send(kStart), kStartStopAcknowledged);
    EXPECT_TRUE(m_engine.running());
    EXPECT_EQ(send(kStop), kStartStopAcknowledged);
    EXPECT_FALSE(m_engine.running());
    ASSERT_TRUE(m_engine.program()) << "stopping does not forget the program";
    EXPECT_EQ(*m_engine.program(), m_program);

    EXPECT_EQ(m_engine.frames(),
              (std::vector<ReceivedFrame>{{FrameKind::StartStop, kStart, false},
                                          {FrameKind::StartStop, kStop, true},
                                          {FrameKind::Program, bytesOf(m_program), true},
                                          {FrameKind::StartStop, kStart, true},
                                          {FrameKind::StartStop, kStop, true}}));
}

// Starts from a running light with a program, so the checks that a refused command leaves it
// running have something to disturb.
TEST_F(LightEngineTest, UnknownCommandsInWellFormedFramesAreRefused)
{
    loadAndStart();
    // 'B' (66) in place of 'd', 'e' or 'A', with marker, check byte and end byte all correct.
    const Bytes unknownStartStop = {4, 66, 255, 66 ^ 255, 5};
    // The check byte is computed as the command XOR 255, so each frame is well formed and only its
    // command is unknown.
    const Bytes unknownProbe = {8, 66, 255, 66 ^ 255, 9};
    EXPECT_EQ(send(unknownStartStop), kStartStopRefused);
    EXPECT_TRUE(m_engine.running());
    EXPECT_EQ(send(unknownProbe), kProbeRefused);
    EXPECT_EQ(m_engine.frames(),
              (std::vector<ReceivedFrame>{{FrameKind::StartStop, unknownStartStop, false},
                                          {FrameKind::Probe, unknownProbe, false}}));
}

// One malformed frame: the good frame it starts from, the byte to flip and the refusal expected.
// name becomes the test's suffix through the lambda given to INSTANTIATE_TEST_SUITE_P.
struct SpoiltFrameCase
{
    const char *name;
    enum class Frame { Probe, Start, Stop, Program } frame;
    std::size_t spoiltIndex;
    Bytes reply;
};

class SpoiltFrameTest : public LightEngineTest, public testing::WithParamInterface<SpoiltFrameCase>
{};

TEST_P(SpoiltFrameTest, IsRefusedWithItsKindsRefusalAndChangesNothing)
{
    const SpoiltFrameCase &c = GetParam();
    loadAndStart();

    Bytes frame;
    // The Start and Stop cases keep this default kind; the Probe and Program cases set their own.
    FrameKind kind = FrameKind::StartStop;
    switch (c.frame) {
    case SpoiltFrameCase::Frame::Probe:
        frame = kProbe;
        kind = FrameKind::Probe;
        break;
    case SpoiltFrameCase::Frame::Start:
        frame = kStart;
        break;
    case SpoiltFrameCase::Frame::Stop:
        frame = kStop;
        break;
    case SpoiltFrameCase::Frame::Program:
        // The other program is spoilt rather than m_program, so wrongly keeping it would visibly
        // replace the stored program.
        frame = bytesOf(m_otherProgram);
        kind = FrameKind::Program;
        break;
    }
    // Flipping the lowest bit always changes the byte; for example, a 255 marker becomes 254. at()
    // throws for an index past the frame's end, so a bad table entry fails the test instead of
    // writing out of bounds.
    frame.at(c.spoiltIndex) ^= 0x01;

    EXPECT_EQ(send(frame), c.reply);
    EXPECT_TRUE(m_engine.running()) << "a spoilt stop or program must not stop the light";
    ASSERT_TRUE(m_engine.program());
    EXPECT_EQ(*m_engine.program(), m_program) << "a spoilt program must not be kept";
    // The spoilt frame was consumed and judged whole, and nothing of it waits to join the next
    // bytes.
    EXPECT_FALSE(m_engine.hasPartialFrame());
    // The log keeps the spoilt bytes as they arrived, marked refused.
    EXPECT_EQ(m_engine.frames(), (std::vector<ReceivedFrame>{{kind, frame, false}}));

    // The light is not thrown by it: the next good frame is answered.
    EXPECT_EQ(send(kProbe), kProbeAcknowledged);
}

// The cases cover the marker, check byte and end byte of the short frames, and the trailing bytes
// plus one payload byte of a program frame. Each must draw the refusal of its own kind.
INSTANTIATE_TEST_SUITE_P(
    Frames,
    SpoiltFrameTest,
    testing::Values(
        SpoiltFrameCase{"ProbeMarker", SpoiltFrameCase::Frame::Probe, 2, kProbeRefused},
        SpoiltFrameCase{"ProbeCheckByte", SpoiltFrameCase::Frame::Probe, 3, kProbeRefused},
        SpoiltFrameCase{"ProbeEndByte", SpoiltFrameCase::Frame::Probe, 4, kProbeRefused},
        SpoiltFrameCase{"StopMarker", SpoiltFrameCase::Frame::Stop, 2, kStartStopRefused},
        SpoiltFrameCase{"StopCheckByte", SpoiltFrameCase::Frame::Stop, 3, kStartStopRefused},
        SpoiltFrameCase{"StopEndByte", SpoiltFrameCase::Frame::Stop, 4, kStartStopRefused},
        SpoiltFrameCase{"StartCheckByte", SpoiltFrameCase::Frame::Start, 3, kStartStopRefused},
        SpoiltFrameCase{"ProgramMarker", SpoiltFrameCase::Frame::Program, 76, kProgramRefused},
        SpoiltFrameCase{"ProgramChecksum", SpoiltFrameCase::Frame::Program, 77, kProgramRefused},
        SpoiltFrameCase{"ProgramEndByte", SpoiltFrameCase::Frame::Program, 78, kProgramRefused},
        // A payload byte changed on the way: the checksum no longer matches.
        SpoiltFrameCase{"ProgramPayload", SpoiltFrameCase::Frame::Program, 10, kProgramRefused},
        SpoiltFrameCase{"ProgramSensorByte", SpoiltFrameCase::Frame::Program, 75, kProgramRefused}),
    [](const testing::TestParamInfo<SpoiltFrameCase> &info) { return info.param.name; });

TEST_F(LightEngineTest, NoiseBeforeAFrameIsSkipped)
{
    // Anything but the start bytes 2, 4 and 8, including the other bytes frames are made of.
    const Bytes noise = {0, 1, 3, 5, 6, 7, 9, 10, 65, 100, 255, 190};
    // Noise in front of a probe does not change the reply, and only the probe is logged, so
    // skipped bytes leave no entries.
    EXPECT_EQ(send(joined({noise, kProbe})), kProbeAcknowledged);
    EXPECT_EQ(m_engine.frames(), (std::vector<ReceivedFrame>{{FrameKind::Probe, kProbe, true}}));

    // Noise without any start byte yields no reply, no pending frame and nothing for lineIdle to
    // refuse.
    EXPECT_TRUE(send(noise).empty());
    EXPECT_FALSE(m_engine.hasPartialFrame()) << "noise alone leaves nothing waiting";
    EXPECT_TRUE(m_engine.lineIdle().empty());
    EXPECT_EQ(m_engine.frames().size(), 1u);
}

TEST_F(LightEngineTest, BytesOneAtATimeGetTheSameRepliesAsAllAtOnce)
{
    // Five commands with two stray bytes between the probe and the last stop; the engine must skip
    // them whether it gets the line at once or a byte at a time.
    const Bytes line = joined({kStop, bytesOf(m_program), kStart, kProbe, {0, 1}, kStop});
    const Bytes expected = joined({kStartStopAcknowledged,
                                   kProgramAcknowledged,
                                   kStartStopAcknowledged,
                                   kProbeAcknowledged,
                                   kStartStopAcknowledged});

    // A second, independent engine takes the whole line in one call and serves as the reference.
    LightEngine atOnce;
    EXPECT_EQ(atOnce.receive(line), expected);

    Bytes replies;
    // One byte per call makes every frame span many calls, so the engine must carry partial frames
    // from call to call.
    for (std::size_t i = 0; i < line.size(); ++i) {
        const Bytes reply = send({line[i]});
        replies.insert(replies.end(), reply.begin(), reply.end());
    }
    EXPECT_EQ(replies, expected);
    EXPECT_EQ(m_engine.frames(), atOnce.frames());
    // Both values are optionals, so this compares presence as well as content; the final stop
    // leaves both lights stopped with the program kept.
    EXPECT_EQ(m_engine.program(), atOnce.program());
    EXPECT_FALSE(m_engine.running());
}

TEST_F(LightEngineTest, NoReplyUntilTheFrameIsComplete)
{
    const Bytes program = bytesOf(m_program);
    // The condition i + 1 < size sends every byte but the last, and none of them may draw a reply.
    for (std::size_t i = 0; i + 1 < program.size(); ++i) {
        EXPECT_TRUE(send({program[i]}).empty()) << "after byte " << i;
        EXPECT_TRUE(m_engine.hasPartialFrame());
    }
    EXPECT_EQ(send({program.back()}), kProgramAcknowledged);
    EXPECT_FALSE(m_engine.hasPartialFrame());
}

TEST_F(LightEngineTest, TwoFramesInOneChunkAreAnsweredInOrder)
{
    // Replies to two frames in one chunk come back concatenated in frame order. The start is
    // refused because no program has been stored yet.
    EXPECT_EQ(send(joined({kProbe, kStart})), joined({kProbeAcknowledged, kStartStopRefused}));
    EXPECT_EQ(send(joined({kStart, kProbe})), joined({kStartStopRefused, kProbeAcknowledged}));
    // The program earlier in the same chunk is stored first, so the start after it is
    // acknowledged.
    EXPECT_EQ(send(joined({bytesOf(m_program), kStart})),
              joined({kProgramAcknowledged, kStartStopAcknowledged}));
    EXPECT_TRUE(m_engine.running());
}

TEST_F(LightEngineTest, HalfAProgramIsRefusedWhenTheLineGoesQuiet)
{
    EXPECT_TRUE(m_engine.lineIdle().empty()) << "nothing pending, nothing to say";

    // The first 40 bytes of the program frame: enough to begin a program frame but not to complete
    // it.
    const Bytes half(m_program.begin(), m_program.begin() + 40);
    EXPECT_TRUE(send(half).empty());
    EXPECT_TRUE(m_engine.hasPartialFrame());
    // lineIdle answers the pending partial frame with the refusal of the kind it began as, then
    // drops it.
    EXPECT_EQ(m_engine.lineIdle(), kProgramRefused);
    EXPECT_FALSE(m_engine.hasPartialFrame());
    EXPECT_FALSE(m_engine.program());
    // A second idle call finds nothing pending and returns no bytes.
    EXPECT_TRUE(m_engine.lineIdle().empty()) << "refused once only";

    // What follows is a fresh frame, not the rest of the old one.
    EXPECT_EQ(send(kProbe), kProbeAcknowledged);
    // The cut frame is logged as a refused program holding just the bytes that arrived.
    EXPECT_EQ(m_engine.frames(),
              (std::vector<ReceivedFrame>{{FrameKind::Program, half, false},
                                          {FrameKind::Probe, kProbe, true}}));
}

TEST_F(LightEngineTest, HalfACommandIsRefusedWithItsOwnKind)
{
    // A stop's start byte, command byte and marker, without its check byte and end byte.
    const Bytes half = {4, 101, 255};
    EXPECT_TRUE(send(half).empty());
    EXPECT_EQ(m_engine.lineIdle(), kStartStopRefused);
    EXPECT_EQ(m_engine.frames(), (std::vector<ReceivedFrame>{{FrameKind::StartStop, half, false}}));
}

TEST_F(LightEngineTest, RefusingAllKeepsNothing)
{
    loadAndStart();
    // With refuse-all set, every frame draws its kind's refusal and nothing takes effect.
    m_engine.setRefuseAll(true);
    const Bytes other = bytesOf(m_otherProgram);
    EXPECT_EQ(send(kProbe), kProbeRefused);
    EXPECT_EQ(send(other), kProgramRefused);
    EXPECT_EQ(send(kStop), kStartStopRefused);
    EXPECT_EQ(send(kStart), kStartStopRefused);
    EXPECT_TRUE(m_engine.running());
    ASSERT_TRUE(m_engine.program());
    EXPECT_EQ(*m_engine.program(), m_program);
    EXPECT_EQ(m_engine.frames(),
              (std::vector<ReceivedFrame>{{FrameKind::Probe, kProbe, false},
                                          {FrameKind::Program, other, false},
                                          {FrameKind::StartStop, kStop, false},
                                          {FrameKind::StartStop, kStart, false}}));

    // Clearing the switch restores normal answers, and the light, which kept running through the
    // refused stop, now stops.
    m_engine.setRefuseAll(false);
    EXPECT_EQ(send(kStop), kStartStopAcknowledged);
    EXPECT_FALSE(m_engine.running());
}

TEST_F(LightEngineTest, RefusingAllFromTheStartKeepsNoProgram)
{
    m_engine.setRefuseAll(true);
    EXPECT_EQ(send(bytesOf(m_program)), kProgramRefused);
    EXPECT_FALSE(m_engine.program());
    EXPECT_FALSE(m_engine.running());
}

TEST_F(LightEngineTest, ClearedLogStartsAfresh)
{
    // The reply is ignored here; only the log matters.
    send(kProbe);
    // Clearing drops the earlier entries, and later frames are logged into an empty list.
    m_engine.clearFrames();
    EXPECT_TRUE(m_engine.frames().empty());
    send(kStop);
    EXPECT_EQ(m_engine.frames(), (std::vector<ReceivedFrame>{{FrameKind::StartStop, kStop, true}}));
}

} // namespace
} // namespace lumora::sim
