/*
 * Tests the command layer that talks to a serial light: the exact frame bytes, how replies are
 * written and judged, and what checkDevice, sendStart, sendStop and sendProgram report against a
 * simulated light on a pseudo-terminal. Each test plugs in a fresh sim::PtyLight, sends through
 * one SerialChannel, and checks the returned outcome, the frames the light logged, and that the
 * channel is closed again afterwards. Faults set on the light (silence, refusal, garbling,
 * doubled, split or late replies, unplugging) drive the parametrized suites. The logged frames
 * show that sendProgram sends a stop before the program frame, so several tests compare the
 * outcomes and timing of both.
 */
#include "device/device_commands.h"
#include "device/device_messages.h"
#include "sim/pty_light.h"

#include "example_programs.h"

#include "missing_port.h"

#include "light_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace lumora {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// The frames the builders must produce byte for byte; tests compare framesSeen() against them, so
// they also check what actually went over the line.
const Bytes kProbe = {8, 65, 255, 190, 9};
const Bytes kStart = {4, 100, 255, 155, 5};
const Bytes kStop = {4, 101, 255, 154, 5};

// Copies a frame into a plain byte vector so gtest can compare it with kProbe and the others; only
// begin() and end() of the frame are used.
Bytes bytesOf(const CommandFrame &frame)
{
    return {frame.begin(), frame.end()};
}

TEST(DeviceProtocolTest, FramesAndReplies)
{
    EXPECT_EQ(bytesOf(buildProbeFrame()), kProbe);
    EXPECT_EQ(bytesOf(buildStartFrame()), kStart);
    EXPECT_EQ(bytesOf(buildStopFrame()), kStop);

    // Each row is checked both ways: replyText builds the text the light sends for that kind and
    // answer, and judgeReply must map that same text back to Acknowledged or Refused.
    const std::vector<std::tuple<FrameKind, bool, std::string>> replies = {
        {FrameKind::Probe, true, "-8-10-255-245-9"},
        {FrameKind::Probe, false, "-8-23-255-232-9"},
        {FrameKind::StartStop, true, "-4-7-255-248-5"},
        {FrameKind::StartStop, false, "-4-22-255-233-5"},
        {FrameKind::Program, true, "-2-6-255-249-3"},
        {FrameKind::Program, false, "-2-21-255-234-3"},
    };
    for (const auto &[kind, acknowledged, text] : replies) {
        EXPECT_EQ(replyText(kind, acknowledged), text);
        EXPECT_EQ(judgeReply(kind, text),
                  acknowledged ? ReplyVerdict::Acknowledged : ReplyVerdict::Refused);
    }
    // Raw reply bytes become text as '-' plus the decimal value of each byte, so {8,10,255,245,9}
    // gives "-8-10-255-245-9"; no bytes gives empty text, which judgeReply reads as NoReply.
    EXPECT_EQ(replyText(Bytes{8, 10, 255, 245, 9}), "-8-10-255-245-9");
    EXPECT_EQ(replyText(Bytes{}), "");
    EXPECT_EQ(judgeReply(FrameKind::Probe, ""), ReplyVerdict::NoReply);
    // The whole text must be the one reply expected for the kind: the probe reply seen twice, or a
    // probe reply given to a start/stop frame, is Unexpected, never Acknowledged.
    EXPECT_EQ(judgeReply(FrameKind::Probe, "-8-10-255-245-9-8-10-255-245-9"),
              ReplyVerdict::Unexpected);
    EXPECT_EQ(judgeReply(FrameKind::StartStop, "-8-10-255-245-9"), ReplyVerdict::Unexpected);
    // Pins the result for 79 bytes, the size the light reads for the program frame in
    // ProgramIsTakenByteForByteAfterAStop.
    EXPECT_EQ(wireTimeMicroseconds(79), 82291);
}

// Every test gets its own plugged-in light and a closed channel; m_port is the light's terminal
// path, and a failed plugIn stops the test with the light's own error text.
class DeviceCommandsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_light.plugIn(&error)) << error;
        m_port = QString::fromStdString(m_light.portPath());
    }

    std::vector<Bytes> framesSeen() const { return test::framesSeen(m_light); }
    bool portIsFree() const { return test::portIsFree(m_port); }

    sim::PtyLight m_light;
    SerialChannel m_channel;
    QString m_port;
};

TEST_F(DeviceCommandsTest, AnsweringLightGetsFiveProbes)
{
    // With a light that answers, all five probes go out and the channel is closed again when
    // checkDevice returns.
    const CheckResult result = checkDevice(m_channel, m_port, kPortSettings, false);
    EXPECT_TRUE(result.opened);
    EXPECT_TRUE(result.devicePresent);
    EXPECT_EQ(result.probesSent, 5);
    EXPECT_EQ(framesSeen(), std::vector<Bytes>(5, kProbe));
    EXPECT_FALSE(m_channel.isOpen());
    EXPECT_TRUE(portIsFree());
}

// One reply fault with the presence and probe count checkDevice must report for it.
struct CheckCase
{
    const char *name;
    sim::Faults faults;
    bool devicePresent;
    int probesSent;
};

class CheckDeviceTest : public DeviceCommandsTest, public testing::WithParamInterface<CheckCase>
{};

// The cases show how probing ends: it stops at the first probe that gets no answer (silent from
// the start gives 1, silentAfter 2 gives 3), while refused, garbled or doubled answers still let
// all five go out and leave the device absent.
TEST_P(CheckDeviceTest, TheLastReplyDecides)
{
    const CheckCase &c = GetParam();
    m_light.setFaults(c.faults);
    // Passing true as the earlier presence makes each false in the table a real change made by the
    // check, not a value carried over.
    const CheckResult result = checkDevice(m_channel, m_port, kPortSettings, true);
    EXPECT_EQ(result.devicePresent, c.devicePresent);
    EXPECT_EQ(result.probesSent, c.probesSent);
    // A light that answered, however wrongly, is not reported as silent.
    const bool lastAnswered = !c.faults.silent && c.faults.silentAfter < 0;
    EXPECT_EQ(result.lastReply.empty(), !lastAnswered);
    if (!c.devicePresent) {
        // The "no reply" wording is kept for a last probe that got nothing; a refused or garbled
        // last answer must get another message.
        const QString message = checkFailureMessage(result);
        EXPECT_EQ(message.contains(QStringLiteral("返事がありません")), !lastAnswered)
            << message.toStdString();
    }
    // The light logs on its own thread, so the test waits for the expected count before comparing
    // the log.
    EXPECT_TRUE(m_light.waitForFrames(static_cast<std::size_t>(c.probesSent), 5s));
    EXPECT_EQ(framesSeen(), std::vector<Bytes>(static_cast<std::size_t>(c.probesSent), kProbe));
    EXPECT_FALSE(m_channel.isOpen());
    EXPECT_TRUE(portIsFree());
}

INSTANTIATE_TEST_SUITE_P(
    Replies,
    CheckDeviceTest,
    testing::Values(CheckCase{"Silent", {.silent = true}, false, 1},
                    CheckCase{"SilentOnTheFifth", {.silentAfter = 4}, false, 5},
                    CheckCase{"SilentOnTheThird", {.silentAfter = 2}, false, 3},
                    CheckCase{"Refused", {.refuseAll = true}, false, 5},
                    CheckCase{"Garbled", {.garble = true}, false, 5},
                    CheckCase{"Doubled", {.doubleReply = true}, false, 5},
                    CheckCase{"InTwoParts", {.splitReply = true}, true, 5}),
    [](const testing::TestParamInfo<CheckCase> &info) { return info.param.name; });

// However the light answers, at the real line rate or at terminal speed, each reply is read
// as what it is: a read ends early only on the exact answer, and nothing a faulty answer
// leaves on the line is taken for the answer to the next frame.
struct LinkCase
{
    const char *name;
    sim::Faults faults;
    // True runs the light at the real line rate, false at terminal speed, per the comment above.
    bool paced;
    bool devicePresent;
    std::string lastProbeReply;
    CommandOutcome outcome; // of a stop, and of a program sent after its own stop
};

class NothingIsMisreadTest : public DeviceCommandsTest, public testing::WithParamInterface<LinkCase>
{};

// Runs check, stop and program under the fault, then clears the fault and repeats a stop and a
// check: those must get the clean replies, so any bytes the faulty round left unread would show up
// as a wrong reply here.
TEST_P(NothingIsMisreadTest, CheckStopAndTransfer)
{
    const LinkCase &c = GetParam();
    m_light.setPaced(c.paced);
    m_light.setFaults(c.faults);
    const TransferFrame program = buildTransferFrame(test::threeStepExample());

    const CheckResult check = checkDevice(m_channel, m_port, kPortSettings, false);
    EXPECT_EQ(check.probesSent, kProbeCount);
    EXPECT_EQ(check.devicePresent, c.devicePresent);
    EXPECT_EQ(check.lastReply, c.lastProbeReply);
    EXPECT_EQ(sendStop(m_channel, m_port, kPortSettings).outcome, c.outcome);
    // The program is expected to end with the same outcome as the lone stop before it.
    EXPECT_EQ(sendProgram(m_channel, m_port, kPortSettings, program).outcome, c.outcome);

    // The light behaves again: the very next answers are its own.
    m_light.setFaults({});
    const CommandResult stopped = sendStop(m_channel, m_port, kPortSettings);
    EXPECT_EQ(stopped.outcome, CommandOutcome::Acknowledged);
    EXPECT_EQ(stopped.reply, "-4-7-255-248-5");
    const CheckResult again = checkDevice(m_channel, m_port, kPortSettings, false);
    EXPECT_TRUE(again.devicePresent);
    EXPECT_EQ(again.lastReply, "-8-10-255-245-9");

    // Expected log: five probes, the lone stop, the stop and program from sendProgram, the clean
    // stop, then five more probes.
    std::vector<Bytes> expected(kProbeCount, kProbe);
    for (const Bytes &frame : {kStop, kStop, Bytes(program.begin(), program.end()), kStop})
        expected.push_back(frame);
    expected.insert(expected.end(), kProbeCount, kProbe);
    EXPECT_TRUE(m_light.waitForFrames(expected.size(), 5s));
    EXPECT_EQ(framesSeen(), expected);
    EXPECT_FALSE(m_channel.isOpen());
}

// Both copies of a doubled reply are kept in the text, showing the read did not end at the first
// copy.
const std::string kDoubledProbeReply = "-8-10-255-245-9-8-10-255-245-9";

INSTANTIATE_TEST_SUITE_P(
    Faults,
    NothingIsMisreadTest,
    testing::Values(
        LinkCase{"Answering", {}, false, true, "-8-10-255-245-9", CommandOutcome::Acknowledged},
        LinkCase{"AnsweringPaced", {}, true, true, "-8-10-255-245-9", CommandOutcome::Acknowledged},
        LinkCase{"InTwoParts",
                 {.splitReply = true},
                 false,
                 true,
                 "-8-10-255-245-9",
                 CommandOutcome::Acknowledged},
        LinkCase{"InTwoPartsPaced",
                 {.splitReply = true},
                 true,
                 true,
                 "-8-10-255-245-9",
                 CommandOutcome::Acknowledged},
        LinkCase{"Doubled",
                 {.doubleReply = true},
                 false,
                 false,
                 kDoubledProbeReply,
                 CommandOutcome::Unexpected},
        LinkCase{"DoubledPaced",
                 {.doubleReply = true},
                 true,
                 false,
                 kDoubledProbeReply,
                 CommandOutcome::Unexpected},
        LinkCase{"DoubledInTwoPartsPaced",
                 {.splitReply = true, .doubleReply = true},
                 true,
                 false,
                 kDoubledProbeReply,
                 CommandOutcome::Unexpected},
        LinkCase{"Garbled",
                 {.garble = true},
                 false,
                 false,
                 "-8-80-255-245-9",
                 CommandOutcome::Unexpected},
        LinkCase{"GarbledPaced",
                 {.garble = true},
                 true,
                 false,
                 "-8-80-255-245-9",
                 CommandOutcome::Unexpected},
        LinkCase{"Refused",
                 {.refuseAll = true},
                 true,
                 false,
                 "-8-23-255-232-9",
                 CommandOutcome::Refused},
        LinkCase{"Delayed",
                 {.replyDelay = 150ms},
                 false,
                 true,
                 "-8-10-255-245-9",
                 CommandOutcome::Acknowledged},
        LinkCase{"DelayedPaced",
                 {.replyDelay = 150ms},
                 true,
                 true,
                 "-8-10-255-245-9",
                 CommandOutcome::Acknowledged},
        LinkCase{"DelayedInTwoPartsPaced",
                 {.splitReply = true, .replyDelay = 100ms},
                 true,
                 true,
                 "-8-10-255-245-9",
                 CommandOutcome::Acknowledged}),
    [](const testing::TestParamInfo<LinkCase> &info) { return info.param.name; });

TEST_F(DeviceCommandsTest, UnopenablePortSendsNothingAndChangesNothing)
{
    const QString missing = test::missingPortPath();
    // When the port cannot be opened, devicePresent echoes the value passed in, so both false and
    // true are tried to tell an echo from a fixed answer.
    for (const bool before : {false, true}) {
        const CheckResult result = checkDevice(m_channel, missing, kPortSettings, before);
        EXPECT_FALSE(result.opened);
        EXPECT_EQ(result.devicePresent, before);
        EXPECT_EQ(result.probesSent, 0);
        EXPECT_EQ(result.openFailure.reason, OpenFailure::Reason::NotFound);
    }
    // Each command reports PortNotOpened with the open's own NotFound reason, and the empty log
    // shows nothing was written to the light.
    for (const CommandResult &result :
         {sendStart(m_channel, missing, kPortSettings),
          sendStop(m_channel, missing, kPortSettings),
          sendProgram(m_channel, missing, kPortSettings, buildTransferFrame(LightProgram{}))}) {
        EXPECT_EQ(result.outcome, CommandOutcome::PortNotOpened);
        EXPECT_EQ(result.openFailure.reason, OpenFailure::Reason::NotFound);
    }
    EXPECT_TRUE(m_light.frames().empty());
}

TEST_F(DeviceCommandsTest, ProgramIsTakenByteForByteAfterAStop)
{
    const TransferFrame frame = buildTransferFrame(test::threeStepExample());
    const CommandResult result = sendProgram(m_channel, m_port, kPortSettings, frame);
    EXPECT_EQ(result.outcome, CommandOutcome::Acknowledged);
    EXPECT_EQ(result.reply, "-2-6-255-249-3");
    EXPECT_EQ(framesSeen(), (std::vector<Bytes>{kStop, Bytes(frame.begin(), frame.end())}));
    // One read of 5 bytes and one of 79 show the light got the stop and the program each whole.
    EXPECT_EQ(m_light.readSizes(), (std::vector<std::size_t>{5, 79}));
    ASSERT_TRUE(m_light.program());
    EXPECT_EQ(*m_light.program(), frame);
    EXPECT_FALSE(m_channel.isOpen());
    EXPECT_TRUE(portIsFree());
}

TEST_F(DeviceCommandsTest, StartAndStopSendTheirExactFrames)
{
    // Start is refused while the light holds no program; storing an empty LightProgram first, then
    // clearing the log, leaves only the start and stop in the comparison.
    EXPECT_EQ(sendStart(m_channel, m_port, kPortSettings).outcome, CommandOutcome::Refused)
        << "nothing to run yet";
    ASSERT_EQ(sendProgram(m_channel, m_port, kPortSettings, buildTransferFrame(LightProgram{}))
                  .outcome,
              CommandOutcome::Acknowledged);
    m_light.clearLog();

    const CommandResult started = sendStart(m_channel, m_port, kPortSettings);
    EXPECT_EQ(started.outcome, CommandOutcome::Acknowledged);
    EXPECT_EQ(started.reply, "-4-7-255-248-5");
    EXPECT_TRUE(m_light.running());
    const CommandResult stopped = sendStop(m_channel, m_port, kPortSettings);
    EXPECT_EQ(stopped.outcome, CommandOutcome::Acknowledged);
    EXPECT_FALSE(m_light.running());
    EXPECT_EQ(framesSeen(), (std::vector<Bytes>{kStart, kStop}));
    EXPECT_FALSE(m_channel.isOpen());
}

TEST_F(DeviceCommandsTest, OutcomesOfAnUnhappyLight)
{
    // When each frame reached the light: the program may go out no sooner than the stop's
    // answer has been waited for in full.
    struct Arrivals
    {
        std::mutex mutex;
        std::vector<std::chrono::steady_clock::time_point> times;
    };
    const auto log = std::make_shared<Arrivals>(); // outlives this test on the light's thread
    // Runs on the light's thread, so every access to the times goes through the mutex.
    m_light.setFrameObserver([log](const sim::ReceivedFrame &) {
        const std::lock_guard lock(log->mutex);
        log->times.push_back(std::chrono::steady_clock::now());
    });

    struct Case
    {
        sim::Faults faults;
        CommandOutcome outcome;
        std::chrono::milliseconds leastStopToProgram; // until the light has the program
    };
    // A silent light's stop is read for 256 ms, then listened for 600 ms more: written out,
    // so that a shorter wait is seen wherever it is cut.
    const std::chrono::milliseconds fullStopWait = 256ms + 600ms;
    // Only the silent light makes the stop wait run in full before the program goes out; the other
    // faults answer, so no lower bound is set for them.
    for (const Case &c : {Case{{.refuseAll = true}, CommandOutcome::Refused, 0ms},
                          Case{{.silent = true}, CommandOutcome::NoReply, fullStopWait},
                          Case{{.garble = true}, CommandOutcome::Unexpected, 0ms},
                          Case{{.doubleReply = true}, CommandOutcome::Unexpected, 0ms}}) {
        m_light.setFaults(c.faults);
        EXPECT_EQ(sendStop(m_channel, m_port, kPortSettings).outcome, c.outcome);
        {
            const std::lock_guard lock(log->mutex);
            // Cleared after the lone stop, so the log then holds just the two frames sendProgram
            // sends.
            log->times.clear();
        }
        // Taken before the stop goes out, not when the light saw it: on a busy machine the
        // light may see it late, and the bound must hold however busy.
        const auto stopSent = std::chrono::steady_clock::now();
        EXPECT_EQ(sendProgram(m_channel, m_port, kPortSettings, buildTransferFrame(LightProgram{}))
                      .outcome,
                  c.outcome);
        {
            const std::lock_guard lock(log->mutex);
            ASSERT_EQ(log->times.size(), 2u) << "the stop and the program";
            const auto gap = log->times[1] - stopSent;
            EXPECT_GE(gap, c.leastStopToProgram)
                << std::chrono::duration_cast<std::chrono::milliseconds>(gap).count() << " ms";
        }
        EXPECT_FALSE(m_channel.isOpen());
        EXPECT_TRUE(portIsFree());
        // A refused transfer must leave the light with no stored program.
        if (c.faults.refuseAll) {
            EXPECT_FALSE(m_light.program()) << "a refused program is not kept";
        }
    }
}

// The stop before a program may be answered late or in parts; its answer must never be taken
// for the program's.
TEST_F(DeviceCommandsTest, ALateStopAnswerIsNotThePrograms)
{
    const std::vector<sim::Faults> faults = {
        {.replyDelay = 300ms},
        {.replyDelay = 700ms},
        {.splitReply = true},
        {.splitReply = true, .replyDelay = 300ms},
        // Late enough that the stop's answer comes while the program's is awaited: only what
        // arrives first, in the order the light answers, tells them apart.
        {.replyDelay = 900ms},
        {.stopReplyDelay = 900ms},
        {.stopReplyDelay = 1000ms},
        {.stopReplyDelay = 1400ms},
        {.splitReply = true, .stopReplyDelay = 900ms},
        {.splitReply = true, .stopReplyDelay = 1200ms},
    };
    for (const sim::Faults &fault : faults) {
        m_light.setFaults(fault);
        m_light.clearLog();
        const TransferFrame frame = buildTransferFrame(test::threeStepExample());
        // Whatever the stop's delay or splitting, the program's outcome and reply must be the
        // program's own "-2-6-255-249-3", never the stop's late answer.
        const CommandResult result = sendProgram(m_channel, m_port, kPortSettings, frame);
        EXPECT_EQ(result.outcome, CommandOutcome::Acknowledged)
            << fault.replyDelay.count() << " ms, stop " << fault.stopReplyDelay.count()
            << " ms, split " << fault.splitReply << ": " << result.reply;
        EXPECT_EQ(result.reply, "-2-6-255-249-3");
        EXPECT_EQ(framesSeen(), (std::vector<Bytes>{kStop, Bytes(frame.begin(), frame.end())}));
        ASSERT_TRUE(m_light.program());
        EXPECT_EQ(*m_light.program(), frame);
        EXPECT_FALSE(m_channel.isOpen());
        // Nothing of this exchange may be left for the next one.
        m_light.setFaults({});
        EXPECT_EQ(sendStop(m_channel, m_port, kPortSettings).outcome, CommandOutcome::Acknowledged);
    }
}

// With every descriptor this process may have in use (none left, or one: enough for the port's
// lock file but not the port), no port opens, and that is said as it is: never as a port that
// another program holds.
TEST_F(DeviceCommandsTest, NoDescriptorLeftIsNotABusyPort)
{
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    // Finds the highest descriptor now open so the limit can be set just above it.
    int highest = 0;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd"))
        highest = std::max(highest, std::stoi(entry.path().filename().string()));
    // The sanitizers check a call's object through a pipe the first time they meet it, and
    // take a failed pipe for a bad object: the failing open is met once while they can.
    ASSERT_FALSE(SerialChannel().openPort(test::missingPortPath(), kPortSettings));
    for (const int spare : {0, 1}) {
        rlimit low = saved;
        // A limit only 16 above the highest open descriptor lets the filler loop below end after a
        // few opens, for example highest 9 gives a limit of 25, instead of running through the
        // whole normal limit.
        low.rlim_cur = static_cast<rlim_t>(highest) + 16;
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
        std::vector<int> filler;
        for (int fd = ::open("/dev/null", O_RDONLY); fd >= 0; fd = ::open("/dev/null", O_RDONLY))
            filler.push_back(fd);
        // With spare 1 one descriptor is freed, enough for the lock file but not for the port, so
        // both the lock step and the port open are made to fail.
        for (int i = 0; i < spare && !filler.empty(); ++i) {
            ::close(filler.back());
            filler.pop_back();
        }
        const CommandResult result = sendStop(m_channel, m_port, kPortSettings);
        // Descriptors are closed and the limit restored before any expectation runs, so a failure
        // cannot leave the process without descriptors.
        for (const int fd : filler)
            ::close(fd);
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);

        EXPECT_EQ(result.outcome, CommandOutcome::PortNotOpened) << spare;
        EXPECT_EQ(result.openFailure.reason, OpenFailure::Reason::NoDescriptors) << spare;
        const QString message = commandFailureMessage(FrameKind::StartStop, result);
        // The message must point to the descriptor limit and must not use the wording for a port
        // another program holds.
        EXPECT_TRUE(message.contains(QStringLiteral("ulimit -n"))) << message.toStdString();
        EXPECT_FALSE(message.contains(QStringLiteral("ほかのプログラムが使っています")))
            << message.toStdString();
        EXPECT_TRUE(framesSeen().empty());
    }
    EXPECT_EQ(sendStop(m_channel, m_port, kPortSettings).outcome, CommandOutcome::Acknowledged)
        << "nothing is left behind";
}

TEST_F(DeviceCommandsTest, ProgramReplyMayTakeOverASecond)
{
    // A light that takes 900 ms to store the program must still be answered as Acknowledged, so
    // the program's reply is waited for long enough to cover that time.
    m_light.setFaults({.storeTime = 900ms});
    const CommandResult result = sendProgram(m_channel,
                                             m_port,
                                             kPortSettings,
                                             buildTransferFrame(LightProgram{}));
    EXPECT_EQ(result.outcome, CommandOutcome::Acknowledged);
}

TEST_F(DeviceCommandsTest, UnpluggedDuringTransfer)
{
    // The one-second reply delay keeps the light quiet while the puller waits for two frames, the
    // stop and the program, and then unplugs it, so the reply is lost mid-exchange.
    m_light.setFaults({.replyDelay = 1000ms});
    std::thread puller([this] {
        m_light.waitForFrames(2, 5s);
        m_light.unplug();
    });
    const CommandResult result = sendProgram(m_channel,
                                             m_port,
                                             kPortSettings,
                                             buildTransferFrame(LightProgram{}));
    puller.join();
    // Losing the device during the exchange is reported as DeviceLost, and the channel is left
    // closed.
    EXPECT_EQ(result.outcome, CommandOutcome::DeviceLost);
    EXPECT_FALSE(m_channel.isOpen());
}

} // namespace
} // namespace lumora
