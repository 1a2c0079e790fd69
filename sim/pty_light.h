#pragma once

#include "sim/light_engine.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace lumora::sim {

// Ways the virtual light can misbehave, to see how the editor copes.
struct Faults
{
    bool silent = false;                     // never answers
    bool refuseAll = false;                  // answers every frame with its refusal
    bool garble = false;                     // answers with a corrupted reply code
    bool splitReply = false;                 // sends each reply in two parts, kSplitGap apart
    bool doubleReply = false;                // sends every reply twice in one go
    std::chrono::milliseconds replyDelay{0}; // waits this long before answering
    std::chrono::milliseconds storeTime{0};  // takes this long to store a program
    // Waits this long before answering a stop, as a light finishing what it was doing may.
    std::chrono::milliseconds stopReplyDelay{0};
    int silentAfter = -1; // answers only this many frames, then falls silent (-1: no limit)

    friend bool operator==(const Faults &, const Faults &) = default;
};

// Serves a LightEngine on a pseudo-terminal, so the editor opens it like any serial port.
// The light runs on a thread of its own; every method may be called from any thread.
class PtyLight
{
public:
    // A frame left unfinished for this long is given up.
    static constexpr std::chrono::milliseconds kFrameGap{100};
    // The pause inside a split reply: longer than the editor's 20 ms read interval.
    static constexpr std::chrono::milliseconds kSplitGap{60};
    // The name of the light's thread (at most 15 characters).
    static constexpr const char *kThreadName = "lumora-light";

    PtyLight();
    ~PtyLight();
    PtyLight(const PtyLight &) = delete;
    PtyLight &operator=(const PtyLight &) = delete;

    // Makes the terminal and starts answering on it. False, with the reason, if the system
    // has no pseudo-terminal to give.
    bool plugIn(std::string *error = nullptr);
    // The terminal disappears, as an adapter pulled out of its socket does.
    void unplug();
    bool pluggedIn() const;
    // The device path to open, e.g. /dev/pts/4; empty while unplugged.
    std::string portPath() const;

    // Paced: bytes take the time the real 9600-baud line needs (1.042 ms each), both ways;
    // what is written in one go arrives once the line has carried all of it.
    void setPaced(bool paced);
    void setFaults(const Faults &faults);
    Faults faults() const;

    // Called on the light's thread for every frame received, accepted or not.
    void setFrameObserver(std::function<void(const ReceivedFrame &)> observer);

    std::vector<ReceivedFrame> frames() const;
    // How the bytes came in: the size of every read from the terminal. A frame written in one
    // call arrives as one read.
    std::vector<std::size_t> readSizes() const;
    std::optional<TransferFrame> program() const;
    bool running() const;
    void clearLog();

    // Waits until at least `count` frames have come in, or `timeout` passed; for tests and
    // tools, never as a measure of speed.
    bool waitForFrames(std::size_t count, std::chrono::milliseconds timeout) const;

private:
    using Clock = std::chrono::steady_clock;

    void serve();
    // How long the light may sleep before it has something to do of its own accord, in
    // milliseconds for poll(); -1 while nothing is pending.
    int idleTimeoutMs(Clock::time_point lastByte) const;
    bool sleepUntil(Clock::time_point due);
    bool send(const std::uint8_t *data, std::size_t size, bool paced);
    void answer(std::vector<std::uint8_t> reply, const Faults &faults, bool paced, bool toStop);
    void logNewFrames(std::size_t before);

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_framesChanged;
    LightEngine m_engine;
    Faults m_faults;
    bool m_paced = false;
    std::function<void(const ReceivedFrame &)> m_observer;
    std::vector<std::size_t> m_readSizes;
    int m_answered = 0;

    int m_master = -1;
    int m_slave = -1; // held open so the terminal lives between the editor's operations
    std::string m_path;
    int m_wakePipe[2] = {-1, -1};
    std::thread m_thread;
};

} // namespace lumora::sim
