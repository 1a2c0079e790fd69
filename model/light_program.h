#pragma once

#include "model/status.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumora {

constexpr int kStepCount = 24;
constexpr int kLightSlotCount = 4;

// The colour of a step. The enumerators follow the palette in the main window, left to right;
// None is an empty step.
enum class LedColour : std::uint8_t {
    White,
    Red,
    Yellow,
    Green,
    LightBlue,
    Blue,
    Purple,
    Off,
    None
};

constexpr int kColourCount = 8; // the palette, without None

// The name a step and its palette tile carry, and what the report prints: "白色" … "消灯"
// ("靑色" with U+9751), empty for None.
std::string_view colourName(LedColour colour);
std::optional<LedColour> colourFromName(std::string_view name);

// Time list. Index 0 is the selector's empty entry, 1..19 are 0.5 s … 9.5 s, 20 and 21 are both
// "固定" (21 is what the selector reaches one position past 20). -1 means no time.
constexpr int kNoTime = -1;
constexpr int kFirstTimeIndex = 1;
constexpr int kLastTimedIndex = 19;
constexpr int kFixedTimeIndex = 20;
constexpr int kLastTimeIndex = 21;
constexpr int kTimeListSize = kLastTimeIndex + 1;

// The text the time selector shows for an index: "" for -1 and 0, "0.5" … "9.5", "固定".
std::string timeText(int timeIndex);

// The repeat mark above a step: none, the start of a block, or the end of a block with its
// repeat count (1..20 from the editor, 0..63 from a file) or continuous.
struct RepeatMark
{
    enum class Kind : std::uint8_t { None, Start, End, ContinuousEnd };

    Kind kind = Kind::None;
    int count = 0; // only for End

    static constexpr RepeatMark none() { return {}; }
    static constexpr RepeatMark start() { return {Kind::Start, 0}; }
    static constexpr RepeatMark end(int count) { return {Kind::End, count}; }
    static constexpr RepeatMark continuousEnd() { return {Kind::ContinuousEnd, 0}; }

    bool isNone() const { return kind == Kind::None; }
    bool isStart() const { return kind == Kind::Start; }
    // A continuous end closes a block just as a counted end does.
    bool isEnd() const { return kind == Kind::End || kind == Kind::ContinuousEnd; }

    friend bool operator==(const RepeatMark &, const RepeatMark &) = default;
};

constexpr int kMaxRepeatCount = 20;       // what the editor offers
constexpr int kMaxStoredRepeatCount = 63; // what six bits of a file can hold

// The mark's text form, as the marker panels, the repeat count dialog and the report use it:
// "" (none), "-1" (start), "1" … "20" (end), "連続点灯" (continuous end).
std::string markText(const RepeatMark &mark);
// The reverse; a text that is none of those forms gives nothing.
std::optional<RepeatMark> repeatMarkFromText(std::string_view text);

// The tiles of the light sensor control: two detections (bright, dark) and two reactions
// (LED lit, LED off).
enum class LightTile : std::uint8_t { None, A, B, C, D };

// "a", "b", "c", "d", or "" for None.
std::string_view tileText(LightTile tile);
std::optional<LightTile> tileFromText(std::string_view text);

struct Step
{
    LedColour colour = LedColour::None;
    int timeIndex = kNoTime;
    RepeatMark repeatMark;

    bool hasColour() const { return colour != LedColour::None; }

    friend bool operator==(const Step &, const Step &) = default;
};

struct SensorSettings
{
    // Sensor control A: slot 0 detection and slot 1 reaction of condition 1, slots 2 and 3 of
    // condition 2.
    std::array<LightTile, kLightSlotCount> lightSlots{};
    int lightSensitivity = 0; // -3..+3
    bool soundShown = false;  // sensor control B is displayed
    bool soundOn = false;
    int soundSensitivity = 0;   // -5..+5
    bool infraredShown = false; // sensor control C is displayed
    bool infraredOn = false;

    // The light sensor control takes part only when condition 1 is complete.
    bool lightInUse() const
    {
        return lightSlots[0] != LightTile::None && lightSlots[1] != LightTile::None;
    }

    friend bool operator==(const SensorSettings &, const SensorSettings &) = default;
};

constexpr int kMinLightSensitivity = -3;
constexpr int kMaxLightSensitivity = 3;
constexpr int kMinSoundSensitivity = -5;
constexpr int kMaxSoundSensitivity = 5;

// A pupil's light program: 24 steps and the three sensor controls. The operations keep the
// invariants of steps and sensor slots; none of them touches `changed`, which belongs to the
// editor's gestures and file commands.
class LightProgram
{
public:
    std::array<Step, kStepCount> steps{};
    SensorSettings sensors;
    bool changed = false;

    // Back to the empty program; `changed` stays as it is.
    void initialise();

    // The step takes one of the eight colours; an empty step gets the first time (0.5 s).
    Status setColour(int step, LedColour colour);
    // Clamps the index to 1..21; refused for a step without colour, which has no time.
    Status setTime(int step, int timeIndex);
    // Empties the step; its repeat mark stays.
    void clearStep(int step);

    // Placement rules: a mark is refused when it would sit next to a mark of its own kind
    // (looking at the nearest marked step on each side) or at the strip's wrong end.
    enum class Placement { Allowed, WrongEndOfStrip, NextToSameKind };
    Placement repeatStartPlacement(int step) const;
    Placement repeatEndPlacement(int step) const;
    // Place the mark where the rules above allow it; false, changing nothing, where not.
    bool placeRepeatStart(int step);
    bool placeRepeatEnd(int step);
    // Changes the count of an existing end mark: `end` is an end with count 1..20 or a
    // continuous end.
    Status setRepeatEnd(int step, RepeatMark end);
    void clearRepeatMark(int step);

    // Shifts steps k..22 one to the right (step 23 is lost) and empties step k.
    void insertRow(int step);
    // Shifts steps k+1..23 one to the left and empties step 23.
    void deleteRow(int step);

    // Slots 0 and 2 take "a"/"b", slots 1 and 3 take "c"/"d"; the partner slot gets the other
    // tile of the pair. Returns false, changing nothing, for a tile of the other pair.
    bool setLightTile(int slot, LightTile tile);
    // Empties the slot and its partner.
    void clearLightPair(int slot);

    Status setLightSensitivity(int value);
    // Showing or hiding a sensor control always switches it off.
    void setSoundShown(bool shown);
    // The switch can only be on while its control is shown; switching a hidden control on is
    // refused (false) and leaves it off.
    bool setSoundOn(bool on);
    Status setSoundSensitivity(int value);
    void setInfraredShown(bool shown);
    bool setInfraredOn(bool on);

    // Compares the program, not the `changed` flag.
    bool sameProgram(const LightProgram &other) const
    {
        return steps == other.steps && sensors == other.sensors;
    }

private:
    static std::size_t checkedIndex(int index, int count);
    Step &stepAt(int step);
};

// The partner of a light slot: 0 with 2, 1 with 3.
constexpr int partnerSlot(int slot)
{
    return (slot + 2) % kLightSlotCount;
}

} // namespace lumora
