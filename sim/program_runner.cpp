#include "sim/program_runner.h"

#include "model/program_codes.h"

#include <algorithm>
#include <limits>

namespace lumora::sim {

const char *darkReasonWords(DarkReason reason)
{
    switch (reason) {
    case DarkReason::NobodyPresent:
        return "人がいません";
    case DarkReason::WaitingForSound:
        return "音を待っています";
    case DarkReason::LightSensor:
        return "明るさの条件で消灯中";
    case DarkReason::OffStep:
        return "消灯のステップ";
    case DarkReason::None:
    case DarkReason::Stopped:
    case DarkReason::ProgramEnded:
        break;
    }
    return "";
}

namespace {

using std::chrono::milliseconds;

constexpr milliseconds kTimeUnit{500}; // one time code step, 0.5 s
constexpr std::uint8_t kFirstFixedTimeCode = kFixedTimeIndex;
constexpr std::uint8_t kLastFixedTimeCode = kLastTimeIndex;

// Bits 7..6 of the light sensor byte in the light's own form.
constexpr int kLightConditionShift = 6;
constexpr std::uint8_t kLitWhenBrightBits = 0b10;
constexpr std::uint8_t kLitWhenDarkBits = 0b01;

constexpr std::int64_t kMaxRound = std::numeric_limits<std::int64_t>::max();

std::int64_t addRounds(std::int64_t round, std::int64_t more)
{
    return more > kMaxRound - round ? kMaxRound : round + more;
}

} // namespace

ProgramRunner::ProgramRunner(const TransferFrame &frame)
{
    for (std::size_t i = 0; i < kStepCount; ++i) {
        StepPlan &plan = m_steps[i];
        plan.colour = colourFromCode(frame[kColourCodesOffset + i]);
        if (plan.colour == LedColour::None)
            continue;
        // A coloured step whose time the light cannot read is passed over like an empty one,
        // so every step that runs lasts at least 0.5 s or holds.
        const std::uint8_t time = frame[kTimeCodesOffset + i];
        if (time >= kFirstTimeIndex && time <= kLastTimedIndex) {
            plan.runs = true;
            plan.duration = time * kTimeUnit;
        } else if (time >= kFirstFixedTimeCode && time <= kLastFixedTimeCode) {
            plan.runs = true;
            plan.fixed = true;
        }
    }

    // Blocks never overlap: an end closes the latest start since the previous end, or, when
    // there is none, everything since the previous block (step 0 for the first).
    m_blockOfStep.fill(-1);
    int openStart = -1;
    int firstFree = 0;
    for (int i = 0; i < kStepCount; ++i) {
        const RepeatMark mark = repeatMarkFromCode(
            frame[kRepeatCodesOffset + static_cast<std::size_t>(i)]);
        if (mark.isStart()) {
            openStart = i;
        } else if (mark.isEnd()) {
            Block block;
            block.first = openStart >= 0 ? openStart : firstFree;
            block.last = i;
            // A count of 0 only comes from a file; the report shows it as continuous too.
            block.rounds = mark.kind == RepeatMark::Kind::End ? mark.count : 0;
            for (int s = block.first; s <= block.last; ++s) {
                const StepPlan &plan = m_steps[static_cast<std::size_t>(s)];
                m_blockOfStep[static_cast<std::size_t>(s)] = static_cast<int>(m_blocks.size());
                if (!plan.runs)
                    continue;
                if (block.firstRunning < 0)
                    block.firstRunning = s;
                block.holdsFixed = block.holdsFixed || plan.fixed;
                block.roundDuration += plan.duration;
            }
            m_blocks.push_back(block);
            openStart = -1;
            firstFree = i + 1;
        }
    }

    // Every step that runs is reached in the first round of its block, so the program ends
    // unless one of them holds or a block with something in it repeats until stopped. A run of
    // a program that ends lasts at most 24 × 9.5 s × 63, far from overflowing.
    m_programEnds = true;
    for (int i = 0; i < kStepCount; ++i) {
        const std::size_t index = static_cast<std::size_t>(i);
        const StepPlan &plan = m_steps[index];
        m_anyStepRuns = m_anyStepRuns || plan.runs;
        if (plan.fixed)
            m_programEnds = false;
        if (m_blockOfStep[index] < 0)
            m_programDuration += plan.duration;
    }
    for (const Block &block : m_blocks) {
        if (block.rounds == 0 && block.firstRunning >= 0)
            m_programEnds = false;
        m_programDuration += block.roundDuration * block.rounds;
    }

    // 0 switches the light sensor off; a condition other than the two is taken the same way.
    const int lightBits = frame[kLightByteOffset] >> kLightConditionShift;
    if (lightBits == kLitWhenBrightBits)
        m_lightCondition = LightCondition::LitWhenBright;
    else if (lightBits == kLitWhenDarkBits)
        m_lightCondition = LightCondition::LitWhenDark;
    m_soundOn = soundFromByte(frame[kSoundByteOffset]).on;
    m_infraredOn = infraredFromByte(frame[kInfraredByteOffset]);
}

void ProgramRunner::start()
{
    if (m_soundOn) {
        m_phase = Phase::WaitingForSound;
        m_step = -1;
        m_round = 0;
        m_timeInStep = milliseconds{0};
        return;
    }
    beginProgram();
}

void ProgramRunner::stop()
{
    m_phase = Phase::Stopped;
    m_step = -1;
    m_round = 0;
    m_timeInStep = milliseconds{0};
}

void ProgramRunner::beginProgram()
{
    m_phase = Phase::Running;
    enterFrom(0);
}

// Moves to the first step at or after `step` that runs, entering blocks at their start; only
// called where `step` is outside every block or is a block's first step.
void ProgramRunner::enterFrom(int step)
{
    for (int i = step; i < kStepCount;) {
        const std::size_t index = static_cast<std::size_t>(i);
        const int blockIndex = m_blockOfStep[index];
        if (blockIndex >= 0) {
            const Block &block = m_blocks[static_cast<std::size_t>(blockIndex)];
            // Rounds of nothing take no time, so a block with nothing to run is passed over,
            // whatever its count.
            if (block.firstRunning < 0) {
                i = block.last + 1;
                continue;
            }
            m_step = block.firstRunning;
            m_round = 1;
            m_timeInStep = milliseconds{0};
            return;
        }
        if (m_steps[index].runs) {
            m_step = i;
            m_round = 0;
            m_timeInStep = milliseconds{0};
            return;
        }
        ++i;
    }
    endProgram();
}

void ProgramRunner::finishStep()
{
    const Block *block = currentBlock();
    if (!block) {
        enterFrom(m_step + 1);
        return;
    }
    for (int i = m_step + 1; i <= block->last; ++i) {
        if (m_steps[static_cast<std::size_t>(i)].runs) {
            m_step = i;
            m_timeInStep = milliseconds{0};
            return;
        }
    }
    if (block->rounds == 0 || m_round < block->rounds) {
        m_round = addRounds(m_round, 1);
        m_step = block->firstRunning;
        m_timeInStep = milliseconds{0};
        return;
    }
    enterFrom(block->last + 1);
}

void ProgramRunner::endProgram()
{
    // With the sound sensor on, every sound plays the program once more.
    m_phase = m_soundOn ? Phase::WaitingForSound : Phase::Ended;
    m_step = -1;
    m_round = 0;
    m_timeInStep = milliseconds{0};
}

void ProgramRunner::advance(milliseconds elapsed, const Environment &environment)
{
    m_environment = environment;
    if (pausedByInfrared())
        return;
    run(elapsed > milliseconds{0} ? elapsed : milliseconds{0}, environment.soundHeard);
}

// Each pass of the loop either uses up the time or finishes a step of at least 0.5 s; whole
// rounds of a block and whole replays of the program are skipped by division, so the number
// of passes does not grow with `time`.
void ProgramRunner::run(milliseconds time, bool soundHeard)
{
    for (;;) {
        if (m_phase == Phase::WaitingForSound) {
            // A program with nothing to run would end as soon as it began, again and again.
            if (!soundHeard || !m_anyStepRuns)
                return;
            // The sound goes on for all of `time`: every full run in it ends and begins again.
            if (m_programEnds)
                time %= m_programDuration;
            beginProgram();
            continue;
        }
        if (m_phase != Phase::Running)
            return;

        const StepPlan &plan = m_steps[static_cast<std::size_t>(m_step)];
        if (plan.fixed)
            return;
        const milliseconds left = plan.duration - m_timeInStep;
        if (time < left) {
            m_timeInStep += time;
            return;
        }
        time -= left;
        finishStep();
        skipWholeRounds(time);
    }
}

// Called as a step begins; acts only when that is the first step of a new round.
void ProgramRunner::skipWholeRounds(milliseconds &time)
{
    if (m_phase != Phase::Running)
        return;
    const Block *block = currentBlock();
    if (!block || m_step != block->firstRunning || block->holdsFixed)
        return;
    std::int64_t rounds = time / block->roundDuration;
    // The last round is walked through step by step so that leaving the block stays in one
    // place (finishStep).
    if (block->rounds != 0)
        rounds = std::min<std::int64_t>(rounds, block->rounds - m_round);
    if (rounds <= 0)
        return;
    time -= rounds * block->roundDuration;
    m_round = addRounds(m_round, rounds);
}

bool ProgramRunner::pausedByInfrared() const
{
    return m_infraredOn && !m_environment.personPresent;
}

bool ProgramRunner::lightAllows() const
{
    switch (m_lightCondition) {
    case LightCondition::None:
        return true;
    case LightCondition::LitWhenBright:
        return m_environment.bright;
    case LightCondition::LitWhenDark:
        return !m_environment.bright;
    }
    return true;
}

const ProgramRunner::Block *ProgramRunner::currentBlock() const
{
    if (m_step < 0)
        return nullptr;
    const int blockIndex = m_blockOfStep[static_cast<std::size_t>(m_step)];
    return blockIndex < 0 ? nullptr : &m_blocks[static_cast<std::size_t>(blockIndex)];
}

DarkReason ProgramRunner::darkReason() const
{
    switch (m_phase) {
    case Phase::Stopped:
        return DarkReason::Stopped;
    case Phase::Ended:
        return DarkReason::ProgramEnded;
    case Phase::WaitingForSound:
        return pausedByInfrared() ? DarkReason::NobodyPresent : DarkReason::WaitingForSound;
    case Phase::Running:
        break;
    }
    if (pausedByInfrared())
        return DarkReason::NobodyPresent;
    if (!lightAllows())
        return DarkReason::LightSensor;
    if (m_steps[static_cast<std::size_t>(m_step)].colour == LedColour::Off)
        return DarkReason::OffStep;
    return DarkReason::None;
}

LedState ProgramRunner::state() const
{
    LedState led;
    led.running = m_phase == Phase::Running || m_phase == Phase::WaitingForSound;
    led.step = m_phase == Phase::Running ? m_step : -1;
    switch (darkReason()) {
    case DarkReason::None:
    case DarkReason::OffStep:
        led.colour = m_steps[static_cast<std::size_t>(m_step)].colour;
        break;
    default:
        led.colour = LedColour::None;
        break;
    }
    return led;
}

std::optional<milliseconds> ProgramRunner::remainingInStep() const
{
    if (m_phase != Phase::Running)
        return std::nullopt;
    const StepPlan &plan = m_steps[static_cast<std::size_t>(m_step)];
    if (plan.fixed)
        return std::nullopt;
    return plan.duration - m_timeInStep;
}

std::optional<RepeatProgress> ProgramRunner::repeatProgress() const
{
    if (m_phase != Phase::Running)
        return std::nullopt;
    const Block *block = currentBlock();
    if (!block)
        return std::nullopt;
    return RepeatProgress{block->first, block->last, block->rounds, m_round};
}

} // namespace lumora::sim
