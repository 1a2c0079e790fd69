/*
 * Turns the engine's accepted frames and the user's switches into a running ProgramRunner.
 * handleFrame stores a program and builds a fresh runner, or starts and stops the current one.
 * Each frame and each sensor or power change ends with a zero-length advance, so the runner sees
 * the new environment at once. advance splits elapsed time around the clap, and the state queries
 * fall back to a dark, stopped LED when power or runner is missing.
 */
#include "sim/light_unit.h"

#include "device/device_protocol.h"

#include <algorithm>

namespace lumora::sim {

namespace {

using std::chrono::milliseconds;

constexpr std::size_t kCommandCodeIndex = 1;

} // namespace

void LightUnit::handleFrame(const ReceivedFrame &frame)
{
    if (!frame.accepted)
        return;
    switch (frame.kind) {
    case FrameKind::Program:
        // A program frame of any other length is ignored, leaving the old program and runner in
        // place.
        if (frame.bytes.size() == kTransferFrameSize) {
            TransferFrame program{};
            std::copy(frame.bytes.begin(), frame.bytes.end(), program.begin());
            m_program = program;
            m_runner = std::make_unique<ProgramRunner>(program);
        }
        break;
    case FrameKind::StartStop:
        if (m_runner && frame.bytes.size() > kCommandCodeIndex) {
            // Acknowledged just before the power went off: it never got to run.
            if (frame.bytes[kCommandCodeIndex] == kStartCommand && m_powered)
                m_runner->start();
            else if (frame.bytes[kCommandCodeIndex] == kStopCommand)
                m_runner->stop();
        }
        break;
    case FrameKind::Probe:
        break;
    }
    applyEnvironment();
}

void LightUnit::setPowered(bool powered)
{
    if (powered == m_powered)
        return;
    m_powered = powered;
    // The runner is stopped on switching on as well as off, so a program never resumes by itself.
    if (m_runner) {
        m_runner->stop();
        applyEnvironment();
    }
}

void LightUnit::clap()
{
    m_clapLeft = kClapLength;
    applyEnvironment();
}

Environment LightUnit::environment() const
{
    return {m_bright, m_soundHeld || m_clapLeft > milliseconds{0}, m_personPresent};
}

void LightUnit::advance(milliseconds elapsed)
{
    if (elapsed <= milliseconds{0})
        return;
    // The clap is heard for the first part of the time only, so the runner gets the two parts
    // separately.
    if (m_clapLeft > milliseconds{0}) {
        // With 200 ms of clap left and 500 ms elapsed, the runner gets 200 ms with sound heard,
        // then 300 ms without.
        const milliseconds heard = std::min(elapsed, m_clapLeft);
        runFor(heard);
        m_clapLeft -= heard;
        elapsed -= heard;
    }
    runFor(elapsed);
}

bool LightUnit::needsClock() const
{
    // A fading clap counts even without power, since advance still has to run m_clapLeft down.
    return (m_powered && m_runner && m_runner->state().running) || m_clapLeft > milliseconds{0};
}

void LightUnit::runFor(milliseconds elapsed)
{
    if (m_powered && m_runner && elapsed > milliseconds{0})
        m_runner->advance(elapsed, environment());
}

void LightUnit::applyEnvironment()
{
    if (m_powered && m_runner)
        m_runner->advance(milliseconds{0}, environment());
}

LedState LightUnit::ledState() const
{
    return m_powered && m_runner ? m_runner->state() : LedState{};
}

DarkReason LightUnit::darkReason() const
{
    return m_powered && m_runner ? m_runner->darkReason() : DarkReason::Stopped;
}

std::optional<RepeatProgress> LightUnit::repeatProgress() const
{
    return m_powered && m_runner ? m_runner->repeatProgress() : std::nullopt;
}

std::optional<milliseconds> LightUnit::remainingInStep() const
{
    return m_powered && m_runner ? m_runner->remainingInStep() : std::nullopt;
}

} // namespace lumora::sim
