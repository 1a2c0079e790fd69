#pragma once

#include "model/light_program.h"
#include "model/transfer_frame.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace lumora::sim {

// What the virtual light's surroundings are like at a moment.
struct Environment
{
    bool bright = true;         // the light sensor sees daylight
    bool soundHeard = false;    // a clap or a voice loud enough for the sound sensor
    bool personPresent = false; // someone in front of the infrared sensor
};

// What the LED shows at a moment.
struct LedState
{
    // Started and neither stopped nor at the program's end; also while waiting for a sound.
    bool running = false;
    // 0..23, the step being run; -1 while no step is, waiting for a sound included.
    int step = -1;
    // The colour lit; Off during a 消灯 step, None when dark for any other reason.
    LedColour colour = LedColour::None;
    bool lit() const { return colour != LedColour::None && colour != LedColour::Off; }

    friend bool operator==(const LedState &, const LedState &) = default;
};

// Why the LED is dark, as the virtual light's window explains it; the first that applies wins.
enum class DarkReason : std::uint8_t {
    None,            // the LED is lit
    Stopped,         // never started, or stopped
    ProgramEnded,    // the last step has run
    NobodyPresent,   // infrared on and nobody there: the program is paused
    WaitingForSound, // sound sensor on: a sound starts the program
    LightSensor,     // the light sensor's condition does not hold; the program runs on unseen
    OffStep,         // the program's own 消灯 step
};

// Why the LED is dark, in the words the virtual light shows; empty where its status line says
// it (stopped, ended) or the LED is lit.
const char *darkReasonWords(DarkReason reason);

// The repeat block the current step belongs to.
struct RepeatProgress
{
    int firstStep = 0;
    int lastStep = 0;
    int rounds = 0;         // runs in all; 0 repeats until the program is stopped
    std::int64_t round = 1; // 1 for the first run

    friend bool operator==(const RepeatProgress &, const RepeatProgress &) = default;
};

// Runs a program the way the light does, from the transfer frame the light received, on a
// clock the caller advances (no wall clock inside, so it can be tested and animated alike).
// Any 79 bytes are accepted; sim/README.md gives the rules it follows.
class ProgramRunner
{
public:
    explicit ProgramRunner(const TransferFrame &frame);

    // Begins afresh at step 0 (or waits for a sound), also while already running.
    void start();
    void stop();
    // The environment holds for the whole of `elapsed`; a negative `elapsed` counts as zero.
    void advance(std::chrono::milliseconds elapsed, const Environment &environment);
    LedState state() const;

    DarkReason darkReason() const;
    // Time left in the current step; nothing while no step is being run or the step is fixed.
    std::optional<std::chrono::milliseconds> remainingInStep() const;
    // Nothing while the current step is outside every repeat block or no step is being run.
    std::optional<RepeatProgress> repeatProgress() const;

private:
    enum class Phase : std::uint8_t { Stopped, WaitingForSound, Running, Ended };
    enum class LightCondition : std::uint8_t { None, LitWhenBright, LitWhenDark };

    struct StepPlan
    {
        bool runs = false;  // has a colour and a time the light understands
        bool fixed = false; // holds until stopped
        std::chrono::milliseconds duration{0};
        LedColour colour = LedColour::None;
    };

    struct Block
    {
        int first = 0;
        int last = 0;
        int rounds = 0;          // 0: until stopped
        int firstRunning = -1;   // the first step of the block that runs; -1 for none
        bool holdsFixed = false; // a fixed step inside means no round ever completes
        std::chrono::milliseconds roundDuration{0};
    };

    void beginProgram();
    void enterFrom(int step);
    void finishStep();
    void endProgram();
    void run(std::chrono::milliseconds time, bool soundHeard);
    void skipWholeRounds(std::chrono::milliseconds &time);
    bool pausedByInfrared() const;
    bool lightAllows() const;
    const Block *currentBlock() const;

    std::array<StepPlan, kStepCount> m_steps{};
    std::array<int, kStepCount> m_blockOfStep{}; // index into m_blocks, -1 outside any block
    std::vector<Block> m_blocks;
    bool m_anyStepRuns = false;
    bool m_programEnds = false;
    std::chrono::milliseconds m_programDuration{0}; // one full run, when the program ends
    LightCondition m_lightCondition = LightCondition::None;
    bool m_soundOn = false;
    bool m_infraredOn = false;

    Phase m_phase = Phase::Stopped;
    int m_step = -1;
    std::chrono::milliseconds m_timeInStep{0};
    std::int64_t m_round = 0; // within the current block; 0 outside blocks
    Environment m_environment;
};

} // namespace lumora::sim
