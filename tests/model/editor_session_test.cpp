#include "model/editor_session.h"

#include "example_programs.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace lumora {
namespace {

constexpr int kRed = 1;
constexpr int kBlue = 5;

// Each gesture that changes the program is one step back; refused or empty gestures are none.
TEST(EditorSessionTest, GesturesAreUndoStepsAndRefusalsAreNone)
{
    EditorSession session;
    EXPECT_FALSE(session.changed());
    EXPECT_FALSE(session.canUndo());

    EXPECT_EQ(session.dropOnStep(0, TileRef::palette(kRed)), "");
    EXPECT_NE(session.dropOnMarker(0, TileRef::palette(kRepeatEndTile)), "");
    EXPECT_EQ(session.dropOnStep(1, TileRef::palette(kBlue)), "");
    EXPECT_TRUE(session.setTime(1, 6));
    EXPECT_FALSE(session.setTime(5, 6)); // no colour, no time
    EXPECT_EQ(session.dropOnMarker(0, TileRef::palette(kRepeatStartTile)), "");
    EXPECT_EQ(session.dropOnMarker(1, TileRef::palette(kRepeatEndTile)), "");
    EXPECT_TRUE(session.setRepeatCount(1, "3"));
    EXPECT_FALSE(session.setRepeatCount(0, "3")); // a start has no count
    EXPECT_FALSE(session.setRepeatCount(1, "21"));
    EXPECT_TRUE(session.setRepeatCount(1, "連続点灯"));
    EXPECT_TRUE(session.changed());

    const std::vector<RepeatMark> marksBack = {RepeatMark::end(3),
                                               RepeatMark::end(1),
                                               RepeatMark::none()};
    for (const RepeatMark &mark : marksBack) {
        ASSERT_TRUE(session.undo());
        EXPECT_EQ(session.program().steps[1].repeatMark, mark);
    }
    EXPECT_TRUE(session.undo()); // the start
    EXPECT_TRUE(session.undo()); // the time
    EXPECT_EQ(session.program().steps[1].timeIndex, 1);
    EXPECT_TRUE(session.undo()); // blue
    EXPECT_TRUE(session.undo()); // red
    EXPECT_FALSE(session.undo());
    EXPECT_FALSE(session.changed());
    EXPECT_TRUE(session.redo());
    EXPECT_EQ(session.program().steps[0].colour, LedColour::Red);
}

// Whatever index a page sends, the session refuses it instead of failing.
TEST(EditorSessionTest, PlacesOutOfRangeAreRefused)
{
    EditorSession session;
    for (const int bad : {-1, kStepCount, 1000}) {
        EXPECT_NE(session.dropOnStep(bad, TileRef::palette(kRed)), "");
        EXPECT_NE(session.dropOnMarker(bad, TileRef::palette(kRepeatStartTile)), "");
        EXPECT_FALSE(session.setTime(bad, 3));
        EXPECT_FALSE(session.setRepeatCount(bad, "2"));
        EXPECT_FALSE(session.clearStep(bad));
        EXPECT_FALSE(session.deleteRow(bad));
        EXPECT_FALSE(session.insertRow(bad));
        EXPECT_FALSE(session.clearMark(bad));
    }
    for (const int bad : {-1, kLightSlotCount}) {
        EXPECT_NE(session.dropOnCell(bad, TileRef::light(0)), "");
        EXPECT_FALSE(session.clearCell(bad));
    }
    EXPECT_FALSE(session.setLightSensitivity(4));
    EXPECT_FALSE(session.setSoundSensitivity(-6));
    EXPECT_FALSE(session.setSoundOn(true)); // panel B hidden
    EXPECT_FALSE(session.canUndo());
    EXPECT_FALSE(session.changed());
}

// Saving gives the file image and makes the session saved; a file opens whole or not at all.
TEST(EditorSessionTest, SavingAndOpeningAreByteExactAndAllOrNothing)
{
    EditorSession session;
    ASSERT_EQ(session.dropOnStep(3, TileRef::palette(kRed)), "");
    // The bytes alone leave the program unsaved until the writer says they are safe.
    EXPECT_EQ(session.fileImage(), buildFileImage(session.program()));
    EXPECT_TRUE(session.changed());
    session.markSaved();
    EXPECT_FALSE(session.changed());
    ASSERT_EQ(session.dropOnStep(4, TileRef::palette(kRed)), "");
    const FileImage image = session.save();
    EXPECT_EQ(image, buildFileImage(session.program()));
    EXPECT_FALSE(session.changed());
    EXPECT_EQ(session.frame(), buildTransferFrame(session.program()));

    for (const LightProgram &example : {test::threeStepExample(), test::fiveStepExample()}) {
        const FileImage bytes = buildFileImage(example);
        EditorSession opened;
        ASSERT_EQ(opened.dropOnStep(0, TileRef::palette(kBlue)), "");
        EXPECT_EQ(opened.open(bytes), "");
        EXPECT_TRUE(opened.program().sameProgram(example));
        EXPECT_FALSE(opened.changed());
        EXPECT_FALSE(opened.canUndo()); // a file starts a history of its own
        EXPECT_EQ(opened.save(), bytes);
    }

    // Too short, and a value the program refuses: the program on screen stays as it was.
    const std::array<std::uint8_t, 10> tooShort{};
    std::vector<std::uint8_t> badColour(image.begin(), image.end());
    for (std::size_t i = 1; i < badColour.size(); ++i)
        badColour[i] = 0xFF;
    for (const std::span<const std::uint8_t> bad :
         {std::span<const std::uint8_t>(tooShort), std::span<const std::uint8_t>(badColour)}) {
        const LightProgram before = session.program();
        const std::string message = session.open(bad);
        EXPECT_EQ(message.rfind(kNotAProgramSentence, 0), 0u) << message;
        EXPECT_NE(message.find("\n先生へ: "), std::string::npos) << message;
        EXPECT_TRUE(session.program().sameProgram(before));
    }
}

} // namespace
} // namespace lumora
