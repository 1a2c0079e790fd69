/*
 * Tests the drop rules for the three kinds of place a tile can land on: a step's colour square,
 * the repeat marker above a step, and a light-sensor cell. Two small dispatchers route a Place to
 * the matching free function, so one case table can drive both the refusal query and the drop
 * itself. Every case must get the same text from both calls. A refused drop must leave its copy of
 * the program equal to the original, and a taken one must change it. A second test traces what
 * taken drops write into the steps and sensor slots.
 */
#include "model/drop_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace lumora {
namespace {

// Palette index used as the red colour tile; ATakenDropDoesWhatThePlaceIsFor checks that dropping
// it on a step sets LedColour::Red.
constexpr int kRed = 1;
// Light-tile index taken on detection cell 0; dropping it stores LightTile::A there.
constexpr int kBright = 0;  // 明るい
// Light-tile index the table drops on cell 2, which, like cell 0, refuses it; cells 1 and 3 are
// the other kind.
constexpr int kLightOn = 2; // 点灯

// Which of the three drop targets a case aims at; both dispatchers below switch on it.
enum class Place { Step, Marker, Cell };

// Asks what the place would say without changing the program; an empty string means the drop would
// be taken.
std::string refusal(const LightProgram &program,
                    Place place,
                    int index,
                    const std::optional<TileRef> &tile)
{
    switch (place) {
    case Place::Step:
        return stepDropRefusal(program, index, tile);
    case Place::Marker:
        return markerDropRefusal(program, index, tile);
    case Place::Cell:
        return cellDropRefusal(program, index, tile);
    }
    // Reached only for a value outside the three enumerators; the empty result would read as
    // taken.
    return {};
}

// Same routing as refusal(), but through the calls that change the program, so the loop can
// compare both against one expected text.
std::string drop(LightProgram &program, Place place, int index, const std::optional<TileRef> &tile)
{
    switch (place) {
    case Place::Step:
        return dropOnStep(program, index, tile);
    case Place::Marker:
        return dropOnMarker(program, index, tile);
    case Place::Cell:
        return dropOnCell(program, index, tile);
    }
    return {};
}

// Every place with every kind of tile: taken, or refused with the words that say where the tile
// goes; a refused drop changes nothing, a taken one does what the place is for.
TEST(DropRulesTest, EachPlaceTakesItsOwnTilesAndSaysWhereTheOthersGo)
{
    // Holds a repeat start on step index 2, so the marker cases at index 5 have an open block
    // before them: a second start is refused there, an end is taken.
    LightProgram withStart;
    (void) withStart.placeRepeatStart(2);

    const struct
    {
        const char *what;
        const LightProgram &program;
        Place place;
        int index;
        // std::nullopt is the "foreign" tile of the table: one that is neither a palette nor a
        // light tile.
        std::optional<TileRef> tile;
        const char *refusal; // empty: taken
    } cases[] = {
        {"colour on a step", LightProgram(), Place::Step, 5, TileRef::palette(kRed), ""},
        {"開始 on a step",
         LightProgram(),
         Place::Step,
         5,
         TileRef::palette(kRepeatStartTile),
         "「開始」は、色の上にある小さなわくに置きます。"},
        {"1回 on a step",
         LightProgram(),
         Place::Step,
         5,
         TileRef::palette(kRepeatEndTile),
         "「1回」は、色の上にある小さなわくに置きます。"},
        {"light tile on a step",
         LightProgram(),
         Place::Step,
         0,
         TileRef::light(kBright),
         "このタイルは、センサー制御Ａの「条件 1」か「条件 2」に置きます。"},
        {"foreign on a step",
         LightProgram(),
         Place::Step,
         0,
         std::nullopt,
         "ここには、色のタイルを置きます。"},
        {"開始 on a marker", LightProgram(), Place::Marker, 3, TileRef::palette(kRepeatStartTile), ""},
        {"開始 on step 24",
         LightProgram(),
         Place::Marker,
         23,
         TileRef::palette(kRepeatStartTile),
         "24番には「開始」を置けません。"},
        {"1回 on step 1",
         LightProgram(),
         Place::Marker,
         0,
         TileRef::palette(kRepeatEndTile),
         "1番には「1回」を置けません。"},
        {"開始 after 開始",
         withStart,
         Place::Marker,
         5,
         TileRef::palette(kRepeatStartTile),
         "「開始」と「開始」のあいだには、「1回」がいります。"},
        {"1回 after 開始", withStart, Place::Marker, 5, TileRef::palette(kRepeatEndTile), ""},
        {"colour on a marker",
         LightProgram(),
         Place::Marker,
         3,
         TileRef::palette(kRed),
         "色のタイルは、すぐ下の四角に置きます。"},
        {"明るい on a detection cell", LightProgram(), Place::Cell, 0, TileRef::light(kBright), ""},
        {"明るい on a reaction cell",
         LightProgram(),
         Place::Cell,
         1,
         TileRef::light(kBright),
         "ここには「点灯」か「消灯」を置きます。"},
        {"点灯 on a detection cell",
         LightProgram(),
         Place::Cell,
         2,
         TileRef::light(kLightOn),
         "ここには「明るい」か「暗い」を置きます。"},
        {"colour on a cell",
         LightProgram(),
         Place::Cell,
         0,
         TileRef::palette(kRed),
         "色やリピートのタイルは、上の「制御プログラム」に置きます。"},
        {"foreign on a cell",
         LightProgram(),
         Place::Cell,
         0,
         std::nullopt,
         "ここには、光センサーのタイルを置きます。"},
        // Indexes no window has: refused, never a crash or a write past the program.
        {"step 25", LightProgram(), Place::Step, 24, TileRef::palette(kRed), "そこには置けません。"},
        {"marker -1",
         LightProgram(),
         Place::Marker,
         -1,
         TileRef::palette(kRepeatStartTile),
         "そこには置けません。"},
        {"cell 4", LightProgram(), Place::Cell, 4, TileRef::light(kBright), "そこには置けません。"},
        {"palette tile 10",
         LightProgram(),
         Place::Step,
         0,
         TileRef::palette(10),
         "ここには、色のタイルを置きます。"},
        {"light tile 4",
         LightProgram(),
         Place::Cell,
         0,
         TileRef::light(4),
         "ここには、光センサーのタイルを置きます。"},
    };
    // Each case is checked three ways: the query's text, the drop's text, and whether the program
    // changed.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Texts are compared exactly, so any change of wording in the rules shows up here.
        EXPECT_EQ(refusal(c.program, c.place, c.index, c.tile), c.refusal);
        // Drop on a copy, because several cases share the same program and it must stay the
        // reference for comparison.
        LightProgram program = c.program;
        EXPECT_EQ(drop(program, c.place, c.index, c.tile), c.refusal);
        // Changed exactly when refused is false; this only holds because every taken case writes
        // something that is not already there.
        EXPECT_EQ(program.sameProgram(c.program), std::string(c.refusal) != "");
    }
}

TEST(DropRulesTest, ATakenDropDoesWhatThePlaceIsFor)
{
    LightProgram program;
    // Index 4 is the fifth step; the palette tile must arrive as the LED colour it names.
    EXPECT_EQ(dropOnStep(program, 4, TileRef::palette(kRed)), "");
    EXPECT_EQ(program.steps[4].colour, LedColour::Red);
    // A start on index 1 and then an end on index 4: the end comes after the start, so both are
    // allowed and form one block.
    EXPECT_EQ(dropOnMarker(program, 1, TileRef::palette(kRepeatStartTile)), "");
    EXPECT_EQ(dropOnMarker(program, 4, TileRef::palette(kRepeatEndTile)), "");
    EXPECT_TRUE(program.steps[1].repeatMark.isStart());
    EXPECT_TRUE(program.steps[4].repeatMark.isEnd());
    // A light tile brings its partner into the other condition's cell of the same kind.
    EXPECT_EQ(dropOnCell(program, 0, TileRef::light(kBright)), "");
    // The detection tile at index 0 lands in detection cell 0 as A; its partner B fills the other
    // detection cell, 2, and lightTileIndex maps B back to index 1 and None to -1.
    EXPECT_EQ(program.sensors.lightSlots[0], LightTile::A);
    EXPECT_EQ(program.sensors.lightSlots[2], LightTile::B);
    EXPECT_EQ(lightTileIndex(program.sensors.lightSlots[2]), 1);
    EXPECT_EQ(lightTileIndex(LightTile::None), -1);
}

} // namespace
} // namespace lumora
