/*
 * Checks the byte frame built from a light program, both as whole expected frames and at single
 * positions. Each frame here is 79 bytes: one leading byte, three blocks of 24 per-step bytes
 * starting at indices 1, 25 and 49, then six closing bytes at 73 to 78. The tests show index 75
 * holding the switch flags, 77 the checksum and 78 the last byte.
 */
#include "model/transfer_frame.h"

#include "example_programs.h"

#include <gtest/gtest.h>

#include <vector>

namespace lumora {
namespace {

// Fills a whole block, or the unused tail of one.
std::vector<std::uint8_t> repeated(std::uint8_t byte, std::size_t count)
{
    return std::vector<std::uint8_t>(count, byte);
}

// Joins the parts in order, so an expected frame can be written block by block.
std::vector<std::uint8_t> concat(std::initializer_list<std::vector<std::uint8_t>> parts)
{
    std::vector<std::uint8_t> all;
    for (const auto &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Copies the frame through its iterators so gtest can compare and print it whole.
std::vector<std::uint8_t> bytesOf(const TransferFrame &frame)
{
    return {frame.begin(), frame.end()};
}

TEST(TransferFrameTest, EmptyProgram)
{
    // With no steps set, the first block is 0xFF and the other two are zero. The checksum at 77 is
    // 0xFF: the 24 bytes of 0xFF cancel in pairs, leaving the 0xFF at index 76.
    const auto expected = concat(
        {{0x02}, repeated(0xFF, 24), repeated(0, 24), repeated(0, 24), {0, 0, 0, 0xFF, 0xFF, 0x03}});
    EXPECT_EQ(bytesOf(buildTransferFrame(LightProgram{})), expected);
}

TEST(TransferFrameTest, ThreeStepExample)
{
    const auto expected = concat({{0x02},
                                  {0x01, 0x02, 0x00},
                                  repeated(0xFF, 21),
                                  {0x01, 0x02, 0x13},
                                  repeated(0x00, 21),
                                  {0x40, 0xC3, 0x00},
                                  repeated(0x00, 21),
                                  {0x84, 0x86, 0x00, 0xFF, 0x92, 0x03}});
    EXPECT_EQ(bytesOf(buildTransferFrame(test::threeStepExample())), expected);
}

TEST(TransferFrameTest, FixedTimesAndContinuousEndKeepTheFrameLength)
{
    LightProgram program;
    ASSERT_TRUE(program.setColour(5, LedColour::Blue));
    ASSERT_TRUE(program.setTime(5, 21));
    ASSERT_TRUE(program.setColour(6, LedColour::Blue));
    ASSERT_TRUE(program.setTime(6, 20));
    ASSERT_TRUE(program.placeRepeatEnd(6));
    ASSERT_TRUE(program.setRepeatEnd(6, RepeatMark::continuousEnd()));

    const TransferFrame frame = buildTransferFrame(program);
    // Step 5's time sits at 25 + 5 = 30, where 21 reads as 0x15; step 6's sits at 31, where 20
    // reads as 0x14.
    EXPECT_EQ(frame[25 + 5], 0x15);
    EXPECT_EQ(frame[25 + 6], 0x14);
    // Step 6's byte in the third block; indices 76 and 78 keep their values, so the layout does
    // not shift.
    EXPECT_EQ(frame[49 + 6], 0xFF);
    EXPECT_EQ(frame[76], 0xFF);
    EXPECT_EQ(frame[78], 0x03);
}

TEST(TransferFrameTest, SwitchesAreSentAsTheProgramHoldsThem)
{
    LightProgram program;
    program.setInfraredShown(true);
    ASSERT_TRUE(program.setInfraredOn(true));
    EXPECT_EQ(buildTransferFrame(program)[75], 0x80);
}

TEST(TransferFrameTest, ChecksumIsTheXorOfPayloadAndEndMarker)
{
    const LightProgram example = test::threeStepExample();
    const TransferFrame original = buildTransferFrame(example);
    // Every single-field change anywhere in the payload must show in the checksum.
    for (int step = 0; step < kStepCount; ++step) {
        LightProgram changed = example;
        // The colour swap makes every step differ from the original. A step with no time is also
        // given one, so that its second-block byte changes too.
        changed.steps[step].colour = changed.steps[step].colour == LedColour::White
                                         ? LedColour::Red
                                         : LedColour::White;
        if (changed.steps[step].timeIndex == kNoTime)
            changed.steps[step].timeIndex = 4;
        const TransferFrame frame = buildTransferFrame(changed);
        std::uint8_t checksum = 0;
        // XOR of every byte between the leading byte and the checksum.
        for (std::size_t i = 1; i <= 76; ++i)
            checksum ^= frame[i];
        EXPECT_EQ(frame[77], checksum);
        EXPECT_NE(frame[77], original[77]) << "step " << step;
    }
}

} // namespace
} // namespace lumora
