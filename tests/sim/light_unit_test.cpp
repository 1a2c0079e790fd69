// The light behind the protocol: what the frames it accepts do to its LED, its power switch and
// its sensors, on a clock the test advances. The desktop's virtual light and the browser
// edition's run this very code.

#include "sim/light_unit.h"

#include "device/device_protocol.h"
#include "model/transfer_frame.h"
#include "sim/light_engine.h"

#include "example_programs.h"

#include <gtest/gtest.h>

#include <span>

namespace lumora::sim {
namespace {

using namespace std::chrono_literals;

// A light: bytes go in through its engine, and every frame the engine read reaches the unit.
struct Light
{
    LightEngine engine;
    LightUnit unit;

    void send(std::span<const std::uint8_t> bytes)
    {
        (void) engine.receive(bytes);
        for (const ReceivedFrame &frame : engine.frames())
            unit.handleFrame(frame);
        engine.clearFrames();
    }
};

LightProgram redThenGreen()
{
    LightProgram program;
    (void) program.setColour(0, LedColour::Red);
    (void) program.setColour(1, LedColour::Green);
    (void) program.setTime(1, 2); // 1.0 s
    return program;
}

TEST(LightUnitTest, AStoredProgramRunsFromStartUntilStop)
{
    Light light;
    EXPECT_FALSE(light.unit.hasProgram());
    EXPECT_FALSE(light.unit.needsClock());
    light.send(buildTransferFrame(redThenGreen()));
    ASSERT_TRUE(light.unit.hasProgram());
    EXPECT_EQ(*light.unit.program(), buildTransferFrame(redThenGreen()));
    EXPECT_FALSE(light.unit.ledState().running);

    light.send(buildStartFrame());
    EXPECT_TRUE(light.unit.needsClock());
    EXPECT_EQ(light.unit.ledState().colour, LedColour::Red);
    light.unit.advance(600ms);
    EXPECT_EQ(light.unit.ledState().colour, LedColour::Green);
    EXPECT_EQ(light.unit.ledState().step, 1);
    light.send(buildStopFrame());
    EXPECT_FALSE(light.unit.ledState().running);
    EXPECT_EQ(light.unit.darkReason(), DarkReason::Stopped);
    EXPECT_FALSE(light.unit.needsClock());
}

TEST(LightUnitTest, PowerOffDarkensAndStopsButKeepsTheProgram)
{
    Light light;
    light.send(buildTransferFrame(redThenGreen()));
    light.send(buildStartFrame());
    light.unit.setPowered(false);
    EXPECT_FALSE(light.unit.ledState().running);
    EXPECT_EQ(light.unit.darkReason(), DarkReason::Stopped);
    light.unit.advance(5s); // nothing moves without power
    light.unit.setPowered(true);
    EXPECT_TRUE(light.unit.hasProgram());
    EXPECT_FALSE(light.unit.ledState().running); // stored, stopped
    light.send(buildStartFrame());
    EXPECT_EQ(light.unit.ledState().colour, LedColour::Red);
}

TEST(LightUnitTest, RefusedFramesChangeNothing)
{
    Light light;
    light.send(buildTransferFrame(redThenGreen()));
    light.engine.setRefuseAll(true);
    LightProgram other;
    (void) other.setColour(0, LedColour::Blue);
    light.send(buildTransferFrame(other));
    light.send(buildStartFrame());
    EXPECT_EQ(*light.unit.program(), buildTransferFrame(redThenGreen()));
    EXPECT_FALSE(light.unit.ledState().running);
}

// A program that waits for a sound starts on a clap, which is heard for its length only.
TEST(LightUnitTest, AClapIsHeardForItsLengthOnly)
{
    Light light;
    light.send(buildTransferFrame(test::threeStepExample()));
    light.send(buildStartFrame());
    EXPECT_EQ(light.unit.darkReason(), DarkReason::WaitingForSound);
    light.unit.clap();
    EXPECT_TRUE(light.unit.environment().soundHeard);
    EXPECT_TRUE(light.unit.needsClock());
    light.unit.advance(LightUnit::kClapLength - 1ms);
    EXPECT_TRUE(light.unit.environment().soundHeard);
    light.unit.advance(1ms);
    EXPECT_FALSE(light.unit.environment().soundHeard);
    EXPECT_TRUE(light.unit.ledState().running);
    EXPECT_NE(light.unit.darkReason(), DarkReason::WaitingForSound);

    light.unit.setSoundHeard(true);
    EXPECT_TRUE(light.unit.soundHeld());
    light.unit.advance(1s);
    EXPECT_TRUE(light.unit.environment().soundHeard); // held, not a clap
}

} // namespace
} // namespace lumora::sim
