#pragma once

// The light's own side beyond the protocol: the program it stored, the LED running it, the power
// switch and what its sensors notice. Frames come in from the engine that read them off the
// line; time comes from whoever owns the clock. Standard C++ only, so the desktop's virtual
// light and the browser edition's run the very same light.

#include "sim/light_engine.h"
#include "sim/program_runner.h"

#include <chrono>
#include <memory>
#include <optional>

namespace lumora::sim {

class LightUnit
{
public:
    // A clap is heard for this long, shorter than any step, so it plays a program once.
    static constexpr std::chrono::milliseconds kClapLength{200};

    // A frame the engine read: a stored program replaces the last one, stopped; start and stop
    // start and stop it. A refused frame changes nothing.
    void handleFrame(const ReceivedFrame &frame);

    // Switched off, the LED is dark and stopped; switched on again it still holds the program.
    // (The engine must then refuse every frame, and the line carry no answer.)
    void setPowered(bool powered);
    bool powered() const { return m_powered; }

    void setBright(bool bright)
    {
        m_bright = bright;
        applyEnvironment();
    }
    // Held until set back, as a sound that goes on.
    void setSoundHeard(bool heard)
    {
        m_soundHeld = heard;
        applyEnvironment();
    }
    bool soundHeld() const { return m_soundHeld; }
    // A sound heard for kClapLength of the light's time.
    void clap();
    void setPersonPresent(bool present)
    {
        m_personPresent = present;
        applyEnvironment();
    }
    // What the sensors notice now, a clap included.
    Environment environment() const;

    // Moves the LED on by `elapsed` with the switches as they are; a clap is heard for its first
    // part only. Nothing moves while the power is off.
    void advance(std::chrono::milliseconds elapsed);
    // Whether time matters now: a program runs or a clap fades.
    bool needsClock() const;

    const std::optional<TransferFrame> &program() const { return m_program; }
    bool hasProgram() const { return m_program.has_value(); }
    // Dark and stopped without a program or power.
    LedState ledState() const;
    DarkReason darkReason() const;
    std::optional<RepeatProgress> repeatProgress() const;
    std::optional<std::chrono::milliseconds> remainingInStep() const;

private:
    // Lets the runner see a changed switch at once, without moving the time on.
    void applyEnvironment();
    void runFor(std::chrono::milliseconds elapsed);

    std::optional<TransferFrame> m_program;
    std::unique_ptr<ProgramRunner> m_runner;
    bool m_powered = true;
    bool m_bright = true;
    bool m_soundHeld = false;
    std::chrono::milliseconds m_clapLeft{0};
    bool m_personPresent = false;
};

} // namespace lumora::sim
