// Windows are placed on the screen's free area, whatever its size: a 1024×768 projector, a
// panel along an edge, a second screen to the left or right.

#include "widgets/window_placement.h"

#include <gtest/gtest.h>

using namespace lumora;

namespace {

// The editor's and the virtual light's frames as they are on a desktop without decorations.
constexpr QSize kEditor(614, 580);
constexpr QSize kLight(300, 404);
constexpr int kGap = 12;

struct Screen
{
    const char *name;
    QRect available;
    bool fitsAcross; // both windows side by side with the gap between
};

class SideBySideTest : public testing::TestWithParam<Screen>
{};

TEST_P(SideBySideTest, BothWindowsLieWhollyOnTheFreeArea)
{
    const Screen &screen = GetParam();
    const SideBySide placement = placeSideBySide(kEditor, kLight, kGap, screen.available);
    const QRect editor(placement.first, kEditor);
    const QRect light(placement.second, kLight);

    EXPECT_TRUE(screen.available.contains(editor)) << screen.name;
    EXPECT_TRUE(screen.available.contains(light)) << screen.name;
    if (screen.fitsAcross) {
        // Side by side, the light to the right, and the pair in the middle of the screen.
        EXPECT_EQ(light.left(), editor.right() + 1 + kGap);
        EXPECT_FALSE(editor.intersects(light));
        EXPECT_EQ(editor.left() - screen.available.left(), screen.available.right() - light.right());
    } else {
        // Too narrow: the editor keeps the left edge, the light the right one.
        EXPECT_EQ(editor.left(), screen.available.left());
        EXPECT_EQ(light.right(), screen.available.right());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Screens,
    SideBySideTest,
    testing::Values(Screen{"1280x800", QRect(0, 0, 1280, 800), true},
                    Screen{"1920x1080 right of another", QRect(1920, 0, 1920, 1050), true},
                    Screen{"1024x768 projector", QRect(0, 0, 1024, 768), true},
                    Screen{"1024x768 with a panel on top", QRect(0, 32, 1024, 736), true},
                    Screen{"screen left of the primary", QRect(-1366, 0, 1366, 728), true},
                    Screen{"800x600", QRect(0, 0, 800, 600), false},
                    Screen{"800x600 with a panel on the left", QRect(48, 0, 752, 600), false}));

TEST(KeepInside, MovesAWindowBackOntoTheFreeAreaByTheLeastDistance)
{
    const QRect available(0, 30, 1024, 738);
    struct Row
    {
        QRect wanted;
        QPoint expected;
    } rows[] = {
        {QRect(100, 100, 400, 300), QPoint(100, 100)}, // already on it: untouched
        {QRect(900, 100, 400, 300), QPoint(624, 100)}, // past the right edge
        {QRect(-50, 0, 400, 300), QPoint(0, 30)},      // above the panel, left of the edge
        {QRect(200, 600, 400, 300), QPoint(200, 468)}, // past the bottom
        {QRect(80, 60, 1100, 850), QPoint(0, 30)},     // larger than the screen: top-left on it
    };
    for (const Row &row : rows)
        EXPECT_EQ(keepInside(row.wanted, available), row.expected) << row.wanted.x();
}

} // namespace
