// Runs arbitrary 79-byte programs on the virtual light's program runner under arbitrary
// surroundings and time steps.
//
// Input layout (FuzzedDataProvider): the program's 79 bytes come from the front (missing ones
// are 0), the actions from the back: start, stop, or a time step with the surroundings that
// hold through it and how it is cut into ticks.
//
// Checked besides crashes, hangs and sanitizer reports, against the rules in sim/README.md:
// - one big jump gives the same result as the same time in small ticks (a second runner gets
//   every time step in pieces);
// - the step shown is one that runs (a colour and a time the light can read), the colour is
//   that step's, and the LED is lit exactly when nothing keeps it dark;
// - lit only while the light sensor's condition holds; nothing moves while the infrared
//   sensor sees nobody;
// - start begins at the first step that runs (or waits for a sound); stop darkens the LED
//   and nothing runs until the next start;
// - the time left in a step and the repeat round stay in their ranges;
// - a program that cannot run for ever has ended after 24 steps × 9.5 s × 63 rounds.

#include "fuzz/fuzz_check.h"
#include "model/program_codes.h"
#include "sim/program_runner.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <vector>

using namespace lumora;
using namespace lumora::sim;
using std::chrono::milliseconds;

namespace {

constexpr milliseconds kTimeUnit{500};
constexpr int kMaxRounds = 63; // the six count bits of a repeat end
// No program that ends runs longer than every step at 9.5 s in a block of 63 rounds.
constexpr milliseconds kLongestRun = kStepCount * kLastTimedIndex * kTimeUnit * kMaxRounds;
constexpr int kMaxTicks = 16;

constexpr std::uint8_t kRepeatStartCode = 64;
constexpr std::uint8_t kContinuousEndCode = 255;
constexpr std::uint8_t kRepeatCountMask = 0x3F;
// Bits 7..6 of the light sensor byte: when the LED may be lit.
constexpr int kLightConditionShift = 6;
constexpr int kLitWhenBrightBits = 0b10;
constexpr int kLitWhenDarkBits = 0b01;

// Time steps come twice as often as starts and stops.
enum class Action : std::uint8_t { Start, Stop, Advance };

void checkSame(const ProgramRunner &one, const ProgramRunner &other)
{
    LUMORA_FUZZ_CHECK(one.state() == other.state());
    LUMORA_FUZZ_CHECK(one.darkReason() == other.darkReason());
    LUMORA_FUZZ_CHECK(one.remainingInStep() == other.remainingInStep());
    LUMORA_FUZZ_CHECK(one.repeatProgress() == other.repeatProgress());
}

struct StepCodes
{
    LedColour colour;
    std::uint8_t time;
};

StepCodes stepCodes(const TransferFrame &frame, int step)
{
    const auto index = static_cast<std::size_t>(step);
    return {colourFromCode(frame[kColourCodesOffset + index]), frame[kTimeCodesOffset + index]};
}

bool runs(const StepCodes &step)
{
    return step.colour != LedColour::None && step.time >= kFirstTimeIndex
           && step.time <= kLastTimeIndex;
}

bool fixedTime(const StepCodes &step)
{
    return step.time >= kFixedTimeIndex && step.time <= kLastTimeIndex;
}

// True when nothing in the program can keep it going: no step that holds and no end that
// repeats until stopped (255, or any other end with a count of 0).
bool mustEnd(const TransferFrame &frame)
{
    for (int step = 0; step < kStepCount; ++step) {
        const StepCodes codes = stepCodes(frame, step);
        if (runs(codes) && fixedTime(codes))
            return false;
        const std::uint8_t repeat = frame[kRepeatCodesOffset + static_cast<std::size_t>(step)];
        if (repeat == kContinuousEndCode
            || (repeat != 0 && repeat != kRepeatStartCode && (repeat & kRepeatCountMask) == 0))
            return false;
    }
    return true;
}

int firstRunningStep(const TransferFrame &frame)
{
    for (int step = 0; step < kStepCount; ++step) {
        if (runs(stepCodes(frame, step)))
            return step;
    }
    return -1;
}

struct Sensors
{
    int lightBits;
    bool sound;
    bool infrared;
};

Sensors sensorsOf(const TransferFrame &frame)
{
    return {frame[kLightByteOffset] >> kLightConditionShift,
            soundFromByte(frame[kSoundByteOffset]).on,
            infraredFromByte(frame[kInfraredByteOffset])};
}

void checkState(const ProgramRunner &runner,
                const TransferFrame &frame,
                const Sensors &sensors,
                const Environment &environment)
{
    const LedState led = runner.state();
    const DarkReason reason = runner.darkReason();
    LUMORA_FUZZ_CHECK(led.step >= -1 && led.step < kStepCount);
    LUMORA_FUZZ_CHECK(led.lit() == (reason == DarkReason::None));
    LUMORA_FUZZ_CHECK((led.colour == LedColour::Off) == (reason == DarkReason::OffStep));
    if (!led.running)
        LUMORA_FUZZ_CHECK(led.step == -1 && led.colour == LedColour::None);

    if (led.step < 0) {
        LUMORA_FUZZ_CHECK(led.colour == LedColour::None);
        LUMORA_FUZZ_CHECK(!runner.remainingInStep() && !runner.repeatProgress());
    } else {
        const StepCodes step = stepCodes(frame, led.step);
        LUMORA_FUZZ_CHECK(runs(step));
        LUMORA_FUZZ_CHECK(led.colour == LedColour::None || led.colour == step.colour);
        const std::optional<milliseconds> remaining = runner.remainingInStep();
        LUMORA_FUZZ_CHECK(remaining.has_value() != fixedTime(step));
        if (remaining)
            LUMORA_FUZZ_CHECK(*remaining > milliseconds{0} && *remaining <= step.time * kTimeUnit);
        if (const std::optional<RepeatProgress> progress = runner.repeatProgress()) {
            LUMORA_FUZZ_CHECK(progress->firstStep <= led.step && led.step <= progress->lastStep);
            LUMORA_FUZZ_CHECK(progress->rounds >= 0 && progress->rounds <= kMaxRounds);
            LUMORA_FUZZ_CHECK(progress->round >= 1);
            LUMORA_FUZZ_CHECK(progress->rounds == 0 || progress->round <= progress->rounds);
        }
    }

    if (led.lit()) {
        LUMORA_FUZZ_CHECK(led.running);
        if (sensors.lightBits == kLitWhenBrightBits)
            LUMORA_FUZZ_CHECK(environment.bright);
        if (sensors.lightBits == kLitWhenDarkBits)
            LUMORA_FUZZ_CHECK(!environment.bright);
        LUMORA_FUZZ_CHECK(!sensors.infrared || environment.personPresent);
    }
}

milliseconds timeStep(FuzzedDataProvider &input)
{
    switch (input.ConsumeIntegralInRange<int>(0, 4)) {
    case 0:
        return milliseconds{input.ConsumeIntegralInRange<std::int64_t>(0, 20'000)};
    case 1:
        return kTimeUnit * input.ConsumeIntegralInRange<std::int64_t>(0, 400);
    case 2:
        return milliseconds{input.ConsumeIntegralInRange<std::int64_t>(0, 2 * kLongestRun.count())};
    case 3:
        return milliseconds{input.ConsumeIntegral<std::int64_t>()};
    default:
        return milliseconds{std::numeric_limits<std::int64_t>::max()
                            - input.ConsumeIntegralInRange<std::int64_t>(0, 1000)};
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    TransferFrame frame{};
    const std::vector<std::uint8_t> bytes = input.ConsumeBytes<std::uint8_t>(frame.size());
    std::copy(bytes.begin(), bytes.end(), frame.begin());

    const Sensors sensors = sensorsOf(frame);
    const bool ends = mustEnd(frame);
    const int firstStep = firstRunningStep(frame);

    ProgramRunner runner(frame);
    ProgramRunner inTicks(frame);
    Environment environment;
    bool started = false;
    checkState(runner, frame, sensors, environment);
    LUMORA_FUZZ_CHECK(runner.darkReason() == DarkReason::Stopped && !runner.state().running);

    while (input.remaining_bytes() > 0) {
        const int pick = input.ConsumeIntegralInRange<int>(0, 3);
        switch (static_cast<Action>(std::min(pick, static_cast<int>(Action::Advance)))) {
        case Action::Start: {
            runner.start();
            inTicks.start();
            started = true;
            const LedState led = runner.state();
            if (sensors.sound) {
                LUMORA_FUZZ_CHECK(led.running && led.step == -1);
            } else if (firstStep < 0) {
                // Nothing to show: the program ends as soon as it starts.
                LUMORA_FUZZ_CHECK(!led.running && runner.darkReason() == DarkReason::ProgramEnded);
            } else {
                LUMORA_FUZZ_CHECK(led.running && led.step == firstStep);
            }
            break;
        }
        case Action::Stop:
            runner.stop();
            inTicks.stop();
            started = false;
            LUMORA_FUZZ_CHECK(runner.state() == LedState{});
            LUMORA_FUZZ_CHECK(runner.darkReason() == DarkReason::Stopped);
            break;
        case Action::Advance: {
            const auto switches = input.ConsumeIntegral<std::uint8_t>();
            environment = {(switches & 1) != 0, (switches & 2) != 0, (switches & 4) != 0};
            const milliseconds elapsed = timeStep(input);
            const bool paused = sensors.infrared && !environment.personPresent;
            const LedState before = runner.state();
            const std::optional<milliseconds> remainingBefore = runner.remainingInStep();

            runner.advance(elapsed, environment);
            if (elapsed <= milliseconds{0}) {
                inTicks.advance(milliseconds{0}, environment);
                inTicks.advance(elapsed, environment);
            } else {
                milliseconds left = elapsed;
                for (int tick = 0; tick < kMaxTicks && left > milliseconds{0}; ++tick) {
                    const milliseconds piece{
                        input.ConsumeIntegralInRange<std::int64_t>(0, left.count())};
                    inTicks.advance(piece, environment);
                    left -= piece;
                }
                inTicks.advance(left, environment);
            }

            const LedState after = runner.state();
            if (!started)
                LUMORA_FUZZ_CHECK(after == LedState{} && runner.darkReason() == DarkReason::Stopped);
            if (paused) {
                LUMORA_FUZZ_CHECK(after.step == before.step
                                  && runner.remainingInStep() == remainingBefore);
                LUMORA_FUZZ_CHECK(!after.lit());
            }
            if (ends && !paused && !environment.soundHeard && elapsed >= kLongestRun)
                LUMORA_FUZZ_CHECK(after.step == -1);
            break;
        }
        }
        checkState(runner, frame, sensors, environment);
        checkSame(runner, inTicks);
    }
    return 0;
}
