// The undo history on its own: which programs make a step, the order steps come back in, and
// the bound that forgets the oldest.

#include "model/undo_history.h"

#include <gtest/gtest.h>

#include <optional>

namespace lumora {
namespace {

// A program told apart from the others by its light sensitivity.
LightProgram numbered(int n)
{
    LightProgram program;
    program.sensors.lightSensitivity = n;
    return program;
}

int numberOf(const std::optional<LightProgram> &program)
{
    return program ? program->sensors.lightSensitivity : -100;
}

TEST(UndoHistory, StartsWithNothingToUndoOrRedo)
{
    UndoHistory history;
    EXPECT_FALSE(history.canUndo());
    EXPECT_FALSE(history.canRedo());
    EXPECT_FALSE(history.undo());
    EXPECT_FALSE(history.redo());
    EXPECT_EQ(history.depth(), std::size_t(100));
}

TEST(UndoHistory, OnlyADifferentProgramIsAStep)
{
    UndoHistory history;
    EXPECT_FALSE(history.record(LightProgram()));
    // The flag belongs to the file commands; it is no part of the program.
    LightProgram flagged;
    flagged.changed = true;
    EXPECT_FALSE(history.record(flagged));
    EXPECT_TRUE(history.record(numbered(1)));
    EXPECT_FALSE(history.record(numbered(1)));
    EXPECT_EQ(history.undoCount(), std::size_t(1));
}

TEST(UndoHistory, StepsComeBackInOrder)
{
    UndoHistory history;
    for (int n = 1; n <= 3; ++n)
        history.record(numbered(n));

    EXPECT_EQ(numberOf(history.undo()), 2);
    EXPECT_EQ(numberOf(history.undo()), 1);
    EXPECT_EQ(numberOf(history.redo()), 2);
    EXPECT_EQ(numberOf(history.undo()), 1);
    EXPECT_EQ(numberOf(history.undo()), 0);
    EXPECT_FALSE(history.undo());
    EXPECT_EQ(history.current().sensors.lightSensitivity, 0);
    EXPECT_EQ(history.redoCount(), std::size_t(3));
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(numberOf(history.redo()), n);
    EXPECT_FALSE(history.redo());
}

TEST(UndoHistory, ANewStepForgetsWhatCouldBeRedone)
{
    UndoHistory history;
    history.record(numbered(1));
    history.record(numbered(2));
    history.undo();
    EXPECT_TRUE(history.record(numbered(3)));
    EXPECT_FALSE(history.canRedo());
    EXPECT_EQ(numberOf(history.undo()), 1);
}

TEST(UndoHistory, BeyondItsDepthTheOldestGoes)
{
    UndoHistory history(3);
    for (int n = 1; n <= 5; ++n)
        history.record(numbered(n));
    EXPECT_EQ(history.undoCount(), std::size_t(3));
    EXPECT_EQ(numberOf(history.undo()), 4);
    EXPECT_EQ(numberOf(history.undo()), 3);
    EXPECT_EQ(numberOf(history.undo()), 2);
    EXPECT_FALSE(history.undo());
}

TEST(UndoHistory, ResetForgetsEverything)
{
    UndoHistory history;
    history.record(numbered(1));
    history.record(numbered(2));
    history.undo();
    history.reset(numbered(7));
    EXPECT_FALSE(history.canUndo());
    EXPECT_FALSE(history.canRedo());
    EXPECT_FALSE(history.record(numbered(7)));
}

} // namespace
} // namespace lumora
