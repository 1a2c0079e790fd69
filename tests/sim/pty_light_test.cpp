#include "sim/pty_light.h"

#include "device/device_protocol.h"
#include "device/serial_channel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

namespace lumora::sim {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

// How often the light's thread has gone to sleep and been woken since it started, from the
// kernel's own count; nullopt when the thread cannot be found.
std::optional<long> lightThreadWakeUps()
{
    for (const auto &task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name != PtyLight::kThreadName)
            continue;
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with("voluntary_ctxt_switches:"))
                return std::stol(line.substr(line.find(':') + 1));
        }
    }
    return std::nullopt;
}

class PacedLightTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_light.plugIn(&error)) << error;
        m_light.setPaced(paced());
        m_port = QString::fromStdString(m_light.portPath());
        ASSERT_TRUE(m_channel.openPort(m_port, kPortSettings));
    }

    virtual bool paced() const { return true; }

    PtyLight m_light;
    SerialChannel m_channel;
    QString m_port;
};

// The same at the real line rate and at terminal speed.
class PtyLightTest : public PacedLightTest, public testing::WithParamInterface<bool>
{
protected:
    bool paced() const override { return GetParam(); }
};

// With nothing to do, the light sleeps until it is spoken to: it neither polls nor ticks.
TEST_P(PtyLightTest, AnIdleLightSleepsUntilSpokenTo)
{
    m_channel.writeBytes(buildProbeFrame());
    ASSERT_EQ(m_channel.readReply(FrameKind::Probe), "-8-10-255-245-9");
    // Time for the light to finish its answer and lie down.
    std::this_thread::sleep_for(50ms);
    const std::optional<long> before = lightThreadWakeUps();
    ASSERT_TRUE(before) << "no thread named " << PtyLight::kThreadName;
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(lightThreadWakeUps(), before);

    m_channel.writeBytes(buildProbeFrame());
    EXPECT_EQ(m_channel.readReply(FrameKind::Probe), "-8-10-255-245-9") << "and wakes when it is";
}

// A frame broken off is refused once the line has been quiet for the frame gap, although
// nothing else wakes the light meanwhile.
TEST_P(PtyLightTest, AnUnfinishedFrameIsGivenUpAfterTheGap)
{
    struct Case
    {
        Bytes part;
        std::string refusal;
    };
    const Bytes program = {2, 0, 0, 0};
    for (const Case &c : {Case{{8, 65}, "-8-23-255-232-9"},
                          Case{{4, 101, 255}, "-4-22-255-233-5"},
                          Case{program, "-2-21-255-234-3"}}) {
        m_light.clearLog();
        m_channel.discardInput();
        const Clock::time_point sent = Clock::now();
        ASSERT_EQ(m_channel.writeBytes(c.part), static_cast<int>(c.part.size()));
        EXPECT_EQ(m_channel.readReply(2000ms), c.refusal);
        EXPECT_GE(Clock::now() - sent, PtyLight::kFrameGap) << "given up only after the gap";
        ASSERT_EQ(m_light.frames().size(), 1u);
        EXPECT_EQ(m_light.frames().front().bytes, c.part);
        EXPECT_FALSE(m_light.frames().front().accepted);
    }
}

// Paced, the light is never faster than the line: a probe in and its answer out take ten
// byte times at least, and a doubled answer twice its five.
TEST_F(PacedLightTest, PacingNeverBeatsTheLine)
{
    for (const bool doubled : {false, true}) {
        m_light.setFaults({.doubleReply = doubled});
        const std::size_t replyBytes = doubled ? 10 : 5;
        const Clock::time_point sent = Clock::now();
        m_channel.writeBytes(buildProbeFrame());
        EXPECT_EQ(m_channel.readReply(),
                  doubled ? "-8-10-255-245-9-8-10-255-245-9" : "-8-10-255-245-9");
        EXPECT_GE(Clock::now() - sent,
                  std::chrono::microseconds(wireTimeMicroseconds(5 + replyBytes)));
    }
}

INSTANTIATE_TEST_SUITE_P(Lines,
                         PtyLightTest,
                         testing::Values(false, true),
                         [](const testing::TestParamInfo<bool> &info) {
                             return info.param ? "Paced" : "TerminalSpeed";
                         });

} // namespace
} // namespace lumora::sim
