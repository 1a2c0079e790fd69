/*
 * Decides where each dragged tile may go and what dropping it does. draggedKind sorts a carried
 * tile into a coarse kind. Each of stepDropRefusal, markerDropRefusal and cellDropRefusal turns
 * that kind, and for repeat marks and light tiles the program's own placement rules, into a
 * refusal text, which is empty when the drop is taken. dropOnStep, dropOnMarker and dropOnCell
 * first ask for that refusal and change the program only when it is empty, so a refused drop
 * leaves the program as it was.
 */
#include "model/drop_rules.h"

namespace lumora {

namespace {

// What a dragged thing is, to the places that take some tiles and not others.
enum class Dragged { Colour, RepeatStart, RepeatEnd, LightTile, Foreign };

// No tile at all, or an index outside its family's range, is Foreign. For example,
// TileRef::light(4) is Foreign and TileRef::palette(9) is RepeatEnd.
Dragged draggedKind(const std::optional<TileRef> &tile)
{
    if (!tile)
        return Dragged::Foreign;
    // The family is tested first, so a light tile with index 8 or 9 is never read as a repeat
    // mark.
    if (tile->family == TileRef::Family::Light)
        return tile->index >= 0 && tile->index < kLightTileCount ? Dragged::LightTile
                                                                 : Dragged::Foreign;
    // The repeat indices are tested before the colour range, so 8 and 9 become marks whatever
    // kColourCount is.
    if (tile->index == kRepeatStartTile)
        return Dragged::RepeatStart;
    if (tile->index == kRepeatEndTile)
        return Dragged::RepeatEnd;
    return tile->index >= 0 && tile->index < kColourCount ? Dragged::Colour : Dragged::Foreign;
}

// Why a place refuses a tile, said the way the pupil sees the window: the tiles by the words on
// them, the places by where they are.
constexpr const char *kOnlyColoursOnSteps = "ここには、色のタイルを置きます。";
// These refusals name the place where the dragged tile does belong, rather than only saying no.
constexpr const char *kStartGoesAbove = "「開始」は、色の上にある小さなわくに置きます。";
constexpr const char *kEndGoesAbove = "「1回」は、色の上にある小さなわくに置きます。";
constexpr const char *kLightTileGoesBelow
    = "このタイルは、センサー制御Ａの「条件 1」か「条件 2」に置きます。";
constexpr const char *kColourGoesBelow = "色のタイルは、すぐ下の四角に置きます。";
constexpr const char *kOnlyMarksOnPanels = "ここには、「開始」か「1回」を置きます。";
// The next four texts stand for the Placement answers that LightProgram gives for a repeat mark.
constexpr const char *kNoStartOnLastStep = "24番には「開始」を置けません。";
constexpr const char *kNoEndOnFirstStep = "1番には「1回」を置けません。";
constexpr const char *kStartsNeedAnEnd = "「開始」と「開始」のあいだには、「1回」がいります。";
constexpr const char *kEndsNeedAStart = "「1回」と「1回」のあいだには、「開始」がいります。";
constexpr const char *kPaletteGoesAbove
    = "色やリピートのタイルは、上の「制御プログラム」に置きます。";
constexpr const char *kOnlyLightTilesInCells = "ここには、光センサーのタイルを置きます。";
constexpr const char *kDetectionCellTakes = "ここには「明るい」か「暗い」を置きます。";
constexpr const char *kReactionCellTakes = "ここには「点灯」か「消灯」を置きます。";
constexpr const char *kNoSuchPlace = "そこには置けません。";

bool isStep(int step)
{
    return step >= 0 && step < kStepCount;
}

bool isCell(int cell)
{
    return cell >= 0 && cell < kLightSlotCount;
}

} // namespace

// Maps A to D onto 0 to 3, matching the order of kLightTiles. None, and any value outside the
// enumerators, falls through to -1.
int lightTileIndex(LightTile tile)
{
    switch (tile) {
    case LightTile::A:
        return 0;
    case LightTile::B:
        return 1;
    case LightTile::C:
        return 2;
    case LightTile::D:
        return 3;
    case LightTile::None:
        break;
    }
    return -1;
}

// The program is not consulted, because any colour fits any step. An out-of-range step is refused
// before the tile is looked at.
std::string stepDropRefusal(const LightProgram &, int step, const std::optional<TileRef> &tile)
{
    if (!isStep(step))
        return kNoSuchPlace;
    switch (draggedKind(tile)) {
    case Dragged::Colour:
        return {};
    case Dragged::RepeatStart:
        return kStartGoesAbove;
    case Dragged::RepeatEnd:
        return kEndGoesAbove;
    case Dragged::LightTile:
        return kLightTileGoesBelow;
    case Dragged::Foreign:
        break;
    }
    // A Foreign tile reaches this line.
    return kOnlyColoursOnSteps;
}

std::string markerDropRefusal(const LightProgram &program,
                              int step,
                              const std::optional<TileRef> &tile)
{
    using Placement = LightProgram::Placement;
    if (!isStep(step))
        return kNoSuchPlace;
    switch (draggedKind(tile)) {
    case Dragged::RepeatStart:
        // Whether a mark fits depends on the marks already in the program, so the program decides
        // and each Placement answer has its own text.
        switch (program.repeatStartPlacement(step)) {
        case Placement::Allowed:
            return {};
        case Placement::WrongEndOfStrip:
            return kNoStartOnLastStep;
        case Placement::NextToSameKind:
            return kStartsNeedAnEnd;
        }
        // A Placement value outside the three cases leaves the inner switch. It then ends on the
        // general marker refusal below.
        break;
    case Dragged::RepeatEnd:
        switch (program.repeatEndPlacement(step)) {
        case Placement::Allowed:
            return {};
        case Placement::WrongEndOfStrip:
            return kNoEndOnFirstStep;
        case Placement::NextToSameKind:
            return kEndsNeedAStart;
        }
        break;
    case Dragged::Colour:
        return kColourGoesBelow;
    case Dragged::LightTile:
        return kLightTileGoesBelow;
    case Dragged::Foreign:
        break;
    }
    return kOnlyMarksOnPanels;
}

// Even cells are refused with the detection text, and odd cells with the reaction text. For
// example, a refused drop on cell 3 gives kReactionCellTakes.
std::string cellDropRefusal(const LightProgram &program,
                            int cell,
                            const std::optional<TileRef> &tile)
{
    if (!isCell(cell))
        return kNoSuchPlace;
    switch (draggedKind(tile)) {
    case Dragged::LightTile: {
        // The program's own rule decides which pair a cell takes.
        LightProgram trial = program;
        if (trial.setLightTile(cell, kLightTiles[tile->index]))
            return {};
        return cell % 2 == 0 ? kDetectionCellTakes : kReactionCellTakes;
    }
    case Dragged::Colour:
    case Dragged::RepeatStart:
    case Dragged::RepeatEnd:
        return kPaletteGoesAbove;
    case Dragged::Foreign:
        break;
    }
    return kOnlyLightTilesInCells;
}

// An empty refusal means the tile is present and has a colour index. That index is cast directly
// to LedColour, so palette order must match the enum's values.
std::string dropOnStep(LightProgram &program, int step, const std::optional<TileRef> &tile)
{
    std::string refusal = stepDropRefusal(program, step, tile);
    if (refusal.empty())
        (void) program.setColour(step, static_cast<LedColour>(tile->index));
    return refusal;
}

std::string dropOnMarker(LightProgram &program, int step, const std::optional<TileRef> &tile)
{
    std::string refusal = markerDropRefusal(program, step, tile);
    if (refusal.empty()) {
        // Only a repeat start or a repeat end passes markerDropRefusal, so the else branch is
        // always a repeat end.
        if (tile->index == kRepeatStartTile)
            (void) program.placeRepeatStart(step);
        else
            (void) program.placeRepeatEnd(step);
    }
    return refusal;
}

// This repeats on the real program the setLightTile call that already succeeded on the trial copy.
std::string dropOnCell(LightProgram &program, int cell, const std::optional<TileRef> &tile)
{
    std::string refusal = cellDropRefusal(program, cell, tile);
    if (refusal.empty())
        (void) program.setLightTile(cell, kLightTiles[tile->index]);
    return refusal;
}

} // namespace lumora
