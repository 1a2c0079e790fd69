#pragma once

// Where the pupil's tiles go: which place takes which tile, why a place refuses one (in words a
// pupil reads), and what putting a tile down does to the program. The desktop editor (by mouse
// and by keyboard) and the browser edition ask these very rules, so no front end decides them.

#include "model/light_program.h"

#include <array>
#include <optional>
#include <string>

namespace lumora {

// A tile the pupil carries: one of the ten palette tiles (eight colours, then the repeat start
// and the repeat end) or one of the four light tiles (明るい, 暗い, 点灯, 消灯).
struct TileRef
{
    enum class Family { Palette, Light };

    Family family = Family::Palette;
    int index = 0;

    static constexpr TileRef palette(int index) { return {Family::Palette, index}; }
    static constexpr TileRef light(int index) { return {Family::Light, index}; }

    friend bool operator==(const TileRef &, const TileRef &) = default;
};

constexpr int kPaletteTileCount = 10;
constexpr int kRepeatStartTile = 8;
constexpr int kRepeatEndTile = 9;
constexpr int kLightTileCount = 4;

inline constexpr std::array<LightTile, kLightTileCount> kLightTiles = {LightTile::A,
                                                                       LightTile::B,
                                                                       LightTile::C,
                                                                       LightTile::D};
// The light tile a, b, c or d as the program holds it; -1 for none.
int lightTileIndex(LightTile tile);

// Why a drop of `tile` (nothing: something that is not one of our tiles) on a step's colour
// picture, on its repeat marker, or on a condition cell is refused, in a pupil's words; empty
// where it is taken.
std::string stepDropRefusal(const LightProgram &program,
                            int step,
                            const std::optional<TileRef> &tile);
std::string markerDropRefusal(const LightProgram &program,
                              int step,
                              const std::optional<TileRef> &tile);
std::string cellDropRefusal(const LightProgram &program,
                            int cell,
                            const std::optional<TileRef> &tile);

// Puts `tile` down there; a refused tile changes nothing and gives the refusal.
std::string dropOnStep(LightProgram &program, int step, const std::optional<TileRef> &tile);
std::string dropOnMarker(LightProgram &program, int step, const std::optional<TileRef> &tile);
std::string dropOnCell(LightProgram &program, int cell, const std::optional<TileRef> &tile);

} // namespace lumora
