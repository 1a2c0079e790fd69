/*
 * Builds the two example programs the header describes through the model's setters, checking each
 * call with EXPECT_TRUE; a refused call marks the calling test failed, but the program is still
 * returned so later checks go on.
 */
#include "example_programs.h"

#include <gtest/gtest.h>

namespace lumora::test {

LightProgram threeStepExample()
{
    LightProgram program;
    EXPECT_TRUE(program.setColour(0, LedColour::Red));
    EXPECT_TRUE(program.placeRepeatStart(0));
    EXPECT_TRUE(program.setColour(1, LedColour::Green));
    EXPECT_TRUE(program.setTime(1, 2));
    EXPECT_TRUE(program.placeRepeatEnd(1));
    // The end placed on index 1 gets its three rounds here; indices are zero-based, so these are
    // steps 1 and 2 of the header.
    EXPECT_TRUE(program.setRepeatEnd(1, RepeatMark::end(3)));
    EXPECT_TRUE(program.setColour(2, LedColour::Off));
    EXPECT_TRUE(program.setTime(2, 19));
    EXPECT_TRUE(program.setLightTile(0, LightTile::A));
    EXPECT_TRUE(program.setLightTile(1, LightTile::C));
    program.setSoundShown(true);
    EXPECT_TRUE(program.setSoundOn(true));
    return program;
}

LightProgram fiveStepExample()
{
    LightProgram program;
    EXPECT_TRUE(program.setColour(0, LedColour::Red));
    EXPECT_TRUE(program.placeRepeatStart(0));
    EXPECT_TRUE(program.setColour(1, LedColour::Green));
    EXPECT_TRUE(program.setTime(1, 2));
    EXPECT_TRUE(program.placeRepeatEnd(1));
    EXPECT_TRUE(program.setRepeatEnd(1, RepeatMark::end(3)));
    EXPECT_TRUE(program.setColour(2, LedColour::White));
    // The white step takes the fixed time the header lists rather than a timed value like the
    // other steps.
    EXPECT_TRUE(program.setTime(2, kFixedTimeIndex));
    EXPECT_TRUE(program.setColour(3, LedColour::Off));
    EXPECT_TRUE(program.setTime(3, 19));
    // Step 4's end follows step 2's end, which the placement rules refuse; a file can still
    // hold it, and the report must print it.
    program.steps[3].repeatMark = RepeatMark::continuousEnd();
    return program;
}

} // namespace lumora::test
