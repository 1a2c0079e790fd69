#pragma once

#include "device/virtual_port_registry.h"
#include "sim/light_unit.h"
#include "sim/program_runner.h"
#include "sim/pty_light.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class QTimer;

namespace lumora::sim {

// A whole virtual light for the UI thread: the light on its pseudo-terminal, its entry in the
// serial-device map, and the LED running the program it was sent, with the switches a pupil
// turns in front of a real one (plug, power, brightness, sound, a person).
class VirtualLight : public QObject
{
    Q_OBJECT

public:
    // The name its adapter has in the serial-device map, so discovery takes it for the light's.
    static const QString kDriverName;
    // How often the real clock moves the LED on: fine enough for the 0.5 s steps to look exact.
    static constexpr std::chrono::milliseconds kTickInterval{40};
    // A clap is heard for this long, shorter than any step, so it plays a program once.
    static constexpr std::chrono::milliseconds kClapLength = LightUnit::kClapLength;

    explicit VirtualLight(QObject *parent = nullptr);
    ~VirtualLight() override;

    // Makes the terminal and lists it among the serial devices. False, with the reason, when
    // either cannot be done; the light then stays unplugged.
    bool plugIn(QString *error = nullptr);
    // Unlists the light and removes its terminal. The LED carries on: the light has its own
    // batteries and keeps running what it was sent.
    void unplug();
    bool pluggedIn() const;
    // The device to open, e.g. /dev/pts/4; empty while unplugged.
    QString portPath() const;

    // Switched off, the light takes and answers nothing and its LED is dark; switched on again
    // it answers and still holds the program it stored, stopped.
    void setPowered(bool powered);
    bool powered() const { return m_unit.powered(); }

    void setBright(bool bright);
    // Held until set back, as a sound that goes on.
    void setSoundHeard(bool heard);
    // A sound heard for kClapLength of the light's time.
    void clap();
    void setPersonPresent(bool present);
    // What the sensors notice now, a clap included.
    Environment environment() const;

    // The real clock advances the LED by the time that really passed; tests switch it off and
    // call advance() themselves. On from construction.
    void setRealTimeClock(bool on);
    bool realTimeClock() const;
    // Whether the clock ticks now: only while a program runs or a clap fades.
    bool clockTicking() const;
    // Moves the LED on by `elapsed`, as if that much time had passed with the switches as
    // they are. Nothing moves while the power is off.
    void advance(std::chrono::milliseconds elapsed);

    // The program the light stored last, as it received it.
    const std::optional<TransferFrame> &program() const { return m_unit.program(); }
    bool hasProgram() const { return m_unit.hasProgram(); }
    // Dark and stopped without a program or power.
    LedState ledState() const;
    DarkReason darkReason() const;
    std::optional<RepeatProgress> repeatProgress() const;
    std::optional<std::chrono::milliseconds> remainingInStep() const;

    // The host, for its log, pacing and faults. Its frame observer belongs to this object, and
    // setPowered() replaces its faults.
    PtyLight &host() { return m_host; }

signals:
    // What the LED shows, the step, the repeat round or the reason it is dark changed.
    void stateChanged();
    // A frame came over the line while the power was on, accepted or refused.
    void frameReceived(const lumora::sim::ReceivedFrame &frame);
    // A program was stored; the LED is stopped.
    void programReceived();
    void plugChanged(bool pluggedIn);
    void powerChanged(bool powered);
    // A switch of the surroundings changed, a clap's start and end included.
    void environmentChanged();

private:
    // What the window shows; stateChanged() is raised when it changes.
    struct Snapshot
    {
        LedState led;
        DarkReason darkReason = DarkReason::Stopped;
        std::optional<RepeatProgress> repeat;
        bool hasProgram = false;

        friend bool operator==(const Snapshot &, const Snapshot &) = default;
    };

    void handleFrame(const ReceivedFrame &frame);
    void tick();
    Snapshot snapshot() const;
    void publishState();
    void updateClock();
    void unplugQuietly();

    PtyLight m_host;
    VirtualPortRegistration m_registration;
    // The light itself: program, LED, power and sensors.
    LightUnit m_unit;

    bool m_realTimeClock = false;

    QTimer *m_clock;
    QElapsedTimer m_sinceTick;
    Snapshot m_shown;
};

} // namespace lumora::sim
