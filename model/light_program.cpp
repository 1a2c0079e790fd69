/*
 * Implements the light program's edits and the text forms of its colours, times, marks and tiles.
 * Each text conversion reads a table indexed by the enum's value, and each reverse lookup searches
 * that same table. Edits reach a step or slot only through checkedIndex, which throws before
 * anything is written. A refused edit returns a failure Status with a sentence for the pupil, or
 * false, and changes nothing. Repeat marks are checked against the nearest marked step on each
 * side. Row shifts turn time index 21 into 20 as they move a step.
 */
#include "model/light_program.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

namespace lumora {

namespace {

// In palette order. Blue is written with U+9751 (靑), the form the light's material uses,
// not the common U+9752 (青).
constexpr std::array<std::string_view, kColourCount> kColourNames = {
    "白色",
    "赤色",
    "黄色",
    "緑色",
    "水色",
    "\u9751色",
    "紫色",
    "消灯",
};

constexpr std::string_view kFixedTimeText = "固定";
constexpr std::string_view kContinuousText = "連続点灯";
constexpr std::string_view kStartText = "-1";

// Entry 0 is the empty text, so tileFromText("") gives None. kColourNames has no empty entry, so
// colourFromName("") gives nothing, although colourName(None) gives "".
constexpr std::array<std::string_view, 5> kTileTexts = {"", "a", "b", "c", "d"};

// Detection slots are the first slot of each condition pair; slots 1 and 3 take reactions.
bool isDetectionSlot(int slot)
{
    return slot == 0 || slot == 2;
}

bool isDetectionTile(LightTile tile)
{
    return tile == LightTile::A || tile == LightTile::B;
}

bool isReactionTile(LightTile tile)
{
    return tile == LightTile::C || tile == LightTile::D;
}

// None maps to None. setLightTile never passes it here, because a None tile fails the fits check
// first.
LightTile otherTileOfPair(LightTile tile)
{
    switch (tile) {
    case LightTile::A:
        return LightTile::B;
    case LightTile::B:
        return LightTile::A;
    case LightTile::C:
        return LightTile::D;
    case LightTile::D:
        return LightTile::C;
    case LightTile::None:
        break;
    }
    return LightTile::None;
}

// Rows move with the time as the selector shows it, and both fixed indices show "固定",
// which reads back as the first of them.
Step movedStep(const Step &step)
{
    // A step with index 21 moves as 20; every other index moves unchanged, so a shifted row reads
    // the same in the selector.
    Step moved = step;
    if (moved.timeIndex == kLastTimeIndex)
        moved.timeIndex = kFixedTimeIndex;
    return moved;
}

// For example ("リピート回数", 25, 1, 20) gives "リピート回数の値 25 は設定できません（1 から 20 まで）".
std::string rangeMessage(std::string_view what, int value, int min, int max)
{
    return std::string(what) + "の値 " + std::to_string(value) + " は設定できません（"
           + std::to_string(min) + " から " + std::to_string(max) + " まで）";
}

} // namespace

std::string_view colourName(LedColour colour)
{
    // None is position 8, past the eight names, so it gives the empty name.
    const auto position = static_cast<std::size_t>(colour);
    return position < kColourNames.size() ? kColourNames[position] : std::string_view();
}

std::optional<LedColour> colourFromName(std::string_view name)
{
    const auto found = std::find(kColourNames.begin(), kColourNames.end(), name);
    if (found == kColourNames.end())
        return std::nullopt;
    return static_cast<LedColour>(found - kColourNames.begin());
}

std::string timeText(int timeIndex)
{
    // Example: index 7 gives "3" + ".5" = "3.5", index 1 gives "0.5" and index 2 gives "1.0".
    // Index 0 and -1 fall through to "".
    if (timeIndex >= kFirstTimeIndex && timeIndex <= kLastTimedIndex) {
        // index × 0.5 s with one decimal, without floating point.
        return std::to_string(timeIndex / 2) + (timeIndex % 2 ? ".5" : ".0");
    }
    if (timeIndex == kFixedTimeIndex || timeIndex == kLastTimeIndex)
        return std::string(kFixedTimeText);
    return {};
}

std::string markText(const RepeatMark &mark)
{
    switch (mark.kind) {
    case RepeatMark::Kind::None:
        return {};
    case RepeatMark::Kind::Start:
        return std::string(kStartText);
    case RepeatMark::Kind::End:
        return std::to_string(mark.count);
    case RepeatMark::Kind::ContinuousEnd:
        return std::string(kContinuousText);
    }
    return {};
}

// Accepts the stored range 0..63, not only the editor's 1..20, so marks read from a file survive a
// round trip through text.
std::optional<RepeatMark> repeatMarkFromText(std::string_view text)
{
    if (text.empty())
        return RepeatMark::none();
    if (text == kStartText)
        return RepeatMark::start();
    if (text == kContinuousText)
        return RepeatMark::continuousEnd();
    int count = 0;
    // from_chars rejects a leading '+' or space. "-1" was caught above as a start, and any other
    // negative number fails the count check.
    const auto [rest, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (error != std::errc() || rest != text.data() + text.size() || count < 0
        || count > kMaxStoredRepeatCount) {
        return std::nullopt;
    }
    return RepeatMark::end(count);
}

std::string_view tileText(LightTile tile)
{
    const auto position = static_cast<std::size_t>(tile);
    return position < kTileTexts.size() ? kTileTexts[position] : std::string_view();
}

std::optional<LightTile> tileFromText(std::string_view text)
{
    const auto found = std::find(kTileTexts.begin(), kTileTexts.end(), text);
    if (found == kTileTexts.end())
        return std::nullopt;
    return static_cast<LightTile>(found - kTileTexts.begin());
}

// Step and slot indices come from the editor's own controls; one out of range is a bug in the
// caller, reported loudly rather than written past the strip.
std::size_t LightProgram::checkedIndex(int index, int count)
{
    if (index < 0 || index >= count)
        throw std::out_of_range("light program index " + std::to_string(index));
    return static_cast<std::size_t>(index);
}

Step &LightProgram::stepAt(int step)
{
    return steps[checkedIndex(step, kStepCount)];
}

// The `changed` flag is left as it is, because it belongs to the editor's gestures.
void LightProgram::initialise()
{
    steps.fill(Step{});
    sensors = SensorSettings{};
}

Status LightProgram::setColour(int step, LedColour colour)
{
    Step &target = stepAt(step);
    // 消灯 (Off) is a colour and is accepted; only None is refused, since emptying a step is
    // clearStep's job.
    if (colour == LedColour::None)
        return Status::failure("色のない段は「クリア」で空にします");
    target.colour = colour;
    // A step that already has a time keeps it. This keeps the rule that every coloured step has a
    // time, which setTime and timeCode rely on.
    if (target.timeIndex == kNoTime)
        target.timeIndex = kFirstTimeIndex;
    return Status::success();
}

Status LightProgram::setTime(int step, int timeIndex)
{
    Step &target = stepAt(step);
    if (!target.hasColour())
        return Status::failure("色のない段には時間を設定できません");
    // Example: 0 becomes 1 and 30 becomes 21, so the stored index is always a real selector entry.
    target.timeIndex = std::clamp(timeIndex, kFirstTimeIndex, kLastTimeIndex);
    return Status::success();
}

void LightProgram::clearStep(int step)
{
    Step &target = stepAt(step);
    target.colour = LedColour::None;
    target.timeIndex = kNoTime;
}

namespace {

template<typename Steps>
const RepeatMark *nearestMarkBefore(const Steps &steps, int step)
{
    // Returns a pointer into `steps`, valid until the array next changes.
    for (int i = step - 1; i >= 0; --i) {
        if (!steps[i].repeatMark.isNone())
            return &steps[i].repeatMark;
    }
    return nullptr;
}

template<typename Steps>
const RepeatMark *nearestMarkAfter(const Steps &steps, int step)
{
    for (int i = step + 1; i < kStepCount; ++i) {
        if (!steps[i].repeatMark.isNone())
            return &steps[i].repeatMark;
    }
    return nullptr;
}

} // namespace

LightProgram::Placement LightProgram::repeatStartPlacement(int step) const
{
    // Checked first, so an out-of-range step throws rather than being judged.
    checkedIndex(step, kStepCount);
    if (step == kStepCount - 1)
        return Placement::WrongEndOfStrip;
    const RepeatMark *before = nearestMarkBefore(steps, step);
    const RepeatMark *after = nearestMarkAfter(steps, step);
    // Example: with a start on step 2 and an end on step 8, a start at 5 sees the start at 2 and
    // is refused. A start at 10 sees only the end at 8 and is allowed.
    if ((before && before->isStart()) || (after && after->isStart()))
        return Placement::NextToSameKind;
    return Placement::Allowed;
}

LightProgram::Placement LightProgram::repeatEndPlacement(int step) const
{
    checkedIndex(step, kStepCount);
    if (step == 0)
        return Placement::WrongEndOfStrip;
    const RepeatMark *before = nearestMarkBefore(steps, step);
    const RepeatMark *after = nearestMarkAfter(steps, step);
    // Counted and continuous ends both count as the same kind here, since each is "not a start".
    if ((before && !before->isStart()) || (after && !after->isStart()))
        return Placement::NextToSameKind;
    return Placement::Allowed;
}

bool LightProgram::placeRepeatStart(int step)
{
    if (repeatStartPlacement(step) != Placement::Allowed)
        return false;
    stepAt(step).repeatMark = RepeatMark::start();
    return true;
}

bool LightProgram::placeRepeatEnd(int step)
{
    if (repeatEndPlacement(step) != Placement::Allowed)
        return false;
    // A new end starts with a count of 1; setRepeatEnd changes it later.
    stepAt(step).repeatMark = RepeatMark::end(1);
    return true;
}

Status LightProgram::setRepeatEnd(int step, RepeatMark end)
{
    Step &target = stepAt(step);
    if (!target.repeatMark.isEnd())
        return Status::failure("この段にはリピート終了の印がありません");
    const bool validCount = end.kind == RepeatMark::Kind::End && end.count >= 1
                            && end.count <= kMaxRepeatCount;
    // A start or none passed as `end` is refused too, with the range message showing its count of
    // 0.
    if (!validCount && end.kind != RepeatMark::Kind::ContinuousEnd)
        return Status::failure(rangeMessage("リピート回数", end.count, 1, kMaxRepeatCount));
    target.repeatMark = end;
    return Status::success();
}

void LightProgram::clearRepeatMark(int step)
{
    stepAt(step).repeatMark = RepeatMark::none();
}

void LightProgram::insertRow(int step)
{
    checkedIndex(step, kStepCount);
    // Copies from the right end backwards so each step is read before it is overwritten. Step 23
    // is lost, together with its repeat mark.
    for (int i = kStepCount - 1; i > step; --i)
        steps[i] = movedStep(steps[i - 1]);
    // The new row is fully empty, repeat mark included.
    steps[step] = Step{};
}

void LightProgram::deleteRow(int step)
{
    checkedIndex(step, kStepCount);
    // Copies forward, so step k is overwritten first and the last step is left free.
    for (int i = step; i < kStepCount - 1; ++i)
        steps[i] = movedStep(steps[i + 1]);
    steps[kStepCount - 1] = Step{};
}

bool LightProgram::setLightTile(int slot, LightTile tile)
{
    auto &slots = sensors.lightSlots;
    checkedIndex(slot, kLightSlotCount);
    // A None tile is neither a detection nor a reaction, so it is refused here. Example: B in slot
    // 0 gives B in slot 0 and A in slot 2.
    const bool fits = isDetectionSlot(slot) ? isDetectionTile(tile) : isReactionTile(tile);
    if (!fits)
        return false;
    slots[slot] = tile;
    slots[partnerSlot(slot)] = otherTileOfPair(tile);
    return true;
}

void LightProgram::clearLightPair(int slot)
{
    auto &slots = sensors.lightSlots;
    // The index check inside the subscript runs before either slot is written.
    slots[checkedIndex(slot, kLightSlotCount)] = LightTile::None;
    slots[partnerSlot(slot)] = LightTile::None;
}

Status LightProgram::setLightSensitivity(int value)
{
    if (value < kMinLightSensitivity || value > kMaxLightSensitivity) {
        return Status::failure(
            rangeMessage("光センサーの感度", value, kMinLightSensitivity, kMaxLightSensitivity));
    }
    sensors.lightSensitivity = value;
    return Status::success();
}

void LightProgram::setSoundShown(bool shown)
{
    sensors.soundShown = shown;
    // Switched off whether the control is shown or hidden, so a hidden control is never on.
    sensors.soundOn = false;
}

bool LightProgram::setSoundOn(bool on)
{
    // Switching off is always accepted; only switching a hidden control on is refused.
    if (on && !sensors.soundShown)
        return false;
    sensors.soundOn = on;
    return true;
}

Status LightProgram::setSoundSensitivity(int value)
{
    if (value < kMinSoundSensitivity || value > kMaxSoundSensitivity) {
        return Status::failure(
            rangeMessage("音センサーの感度", value, kMinSoundSensitivity, kMaxSoundSensitivity));
    }
    sensors.soundSensitivity = value;
    return Status::success();
}

void LightProgram::setInfraredShown(bool shown)
{
    sensors.infraredShown = shown;
    sensors.infraredOn = false;
}

bool LightProgram::setInfraredOn(bool on)
{
    if (on && !sensors.infraredShown)
        return false;
    sensors.infraredOn = on;
    return true;
}

} // namespace lumora
