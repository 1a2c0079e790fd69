#include "sim/pty_light.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace lumora::sim {

namespace {

constexpr std::chrono::microseconds kByteTime{wireTimeMicroseconds(1)};

void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Writes everything, riding out interruptions; false when the terminal is gone.
bool writeAll(int fd, const std::uint8_t *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                ::usleep(1000);
                continue;
            }
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Whether a stop is among the frames received from `first` on.
bool stopAmong(const std::vector<ReceivedFrame> &frames, std::size_t first)
{
    return std::any_of(frames.begin() + static_cast<std::ptrdiff_t>(first),
                       frames.end(),
                       [](const ReceivedFrame &frame) {
                           return frame.kind == FrameKind::StartStop && frame.bytes.size() > 1
                                  && frame.bytes[1] == kStopCommand;
                       });
}

} // namespace

PtyLight::PtyLight() = default;

PtyLight::~PtyLight()
{
    unplug();
}

bool PtyLight::plugIn(std::string *error)
{
    unplug();
    int master = -1;
    int slave = -1;
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        if (error)
            *error = std::strerror(errno);
        return false;
    }
    // A serial line echoes nothing and changes no byte; a terminal does both by default.
    termios settings{};
    ::tcgetattr(slave, &settings);
    ::cfmakeraw(&settings);
    ::cfsetspeed(&settings, B9600);
    ::tcsetattr(slave, TCSANOW, &settings);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);

    // Like the terminal's ends, never handed down to the programs this process starts.
    if (::pipe2(m_wakePipe, O_CLOEXEC) != 0) {
        if (error)
            *error = std::strerror(errno);
        ::close(master);
        ::close(slave);
        return false;
    }
    {
        std::lock_guard lock(m_mutex);
        m_master = master;
        m_slave = slave;
        m_path = name;
    }
    m_thread = std::thread([this] { serve(); });
    return true;
}

void PtyLight::unplug()
{
    if (m_thread.joinable()) {
        const char stop = 'x';
        [[maybe_unused]] const ssize_t ignored = ::write(m_wakePipe[1], &stop, 1);
        m_thread.join();
    }
    std::lock_guard lock(m_mutex);
    closeFd(m_master);
    closeFd(m_slave);
    closeFd(m_wakePipe[0]);
    closeFd(m_wakePipe[1]);
    m_path.clear();
}

bool PtyLight::pluggedIn() const
{
    std::lock_guard lock(m_mutex);
    return m_master >= 0;
}

std::string PtyLight::portPath() const
{
    std::lock_guard lock(m_mutex);
    return m_path;
}

void PtyLight::setPaced(bool paced)
{
    std::lock_guard lock(m_mutex);
    m_paced = paced;
}

void PtyLight::setFaults(const Faults &faults)
{
    std::lock_guard lock(m_mutex);
    m_faults = faults;
    m_answered = 0;
    m_engine.setRefuseAll(faults.refuseAll);
}

Faults PtyLight::faults() const
{
    std::lock_guard lock(m_mutex);
    return m_faults;
}

void PtyLight::setFrameObserver(std::function<void(const ReceivedFrame &)> observer)
{
    std::lock_guard lock(m_mutex);
    m_observer = std::move(observer);
}

std::vector<ReceivedFrame> PtyLight::frames() const
{
    std::lock_guard lock(m_mutex);
    return m_engine.frames();
}

std::vector<std::size_t> PtyLight::readSizes() const
{
    std::lock_guard lock(m_mutex);
    return m_readSizes;
}

std::optional<TransferFrame> PtyLight::program() const
{
    std::lock_guard lock(m_mutex);
    return m_engine.program();
}

bool PtyLight::running() const
{
    std::lock_guard lock(m_mutex);
    return m_engine.running();
}

void PtyLight::clearLog()
{
    std::lock_guard lock(m_mutex);
    m_engine.clearFrames();
    m_readSizes.clear();
}

bool PtyLight::waitForFrames(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    return m_framesChanged.wait_for(lock, timeout, [&] {
        return m_engine.frames().size() >= count;
    });
}

void PtyLight::logNewFrames(std::size_t before)
{
    // Called with the mutex held.
    const auto &frames = m_engine.frames();
    if (frames.size() == before)
        return;
    if (m_observer) {
        for (std::size_t i = before; i < frames.size(); ++i)
            m_observer(frames[i]);
    }
    m_framesChanged.notify_all();
}

int PtyLight::idleTimeoutMs(Clock::time_point lastByte) const
{
    std::lock_guard lock(m_mutex);
    // The one thing the light does unasked is give up a frame left unfinished.
    if (!m_engine.hasPartialFrame())
        return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(lastByte + kFrameGap
                                                                   - Clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

bool PtyLight::sleepUntil(Clock::time_point due)
{
    // Sleeps on the stop pipe, so that unplugging never waits for a slow answer; to the
    // microsecond, as a frame's line time is no whole number of milliseconds.
    pollfd stop = {m_wakePipe[0], POLLIN, 0};
    for (;;) {
        const auto left = std::max(Clock::duration::zero(), due - Clock::now());
        const auto seconds = std::chrono::floor<std::chrono::seconds>(left);
        const timespec timeout = {static_cast<time_t>(seconds.count()),
                                  static_cast<long>((left - seconds).count())};
        const int ready = ::ppoll(&stop, 1, &timeout, nullptr);
        if (ready > 0)
            return false;
        if (ready < 0 && errno != EINTR)
            return false;
        if (ready == 0 && Clock::now() >= due)
            return true;
    }
}

bool PtyLight::send(const std::uint8_t *data, std::size_t size, bool paced)
{
    // Paced, what the light sends in one go reaches the other end once the line has carried
    // its last byte, in one piece, as an adapter hands over a burst: never sooner than the
    // wire, and never torn apart by a late wake-up of this thread, which would open a pause
    // that the real line never has.
    if (paced && !sleepUntil(Clock::now() + kByteTime * static_cast<long>(size)))
        return false;
    return writeAll(m_master, data, size);
}

void PtyLight::answer(std::vector<std::uint8_t> reply, const Faults &faults, bool paced, bool toStop)
{
    if (reply.empty() || faults.silent)
        return;
    if (faults.silentAfter >= 0) {
        std::lock_guard lock(m_mutex);
        if (m_answered >= faults.silentAfter)
            return;
        ++m_answered;
    }
    if (faults.doubleReply) {
        const std::vector<std::uint8_t> once = reply;
        reply.insert(reply.end(), once.begin(), once.end());
    }
    auto delay = faults.replyDelay;
    if (reply.front() == frameBytes(FrameKind::Program).start)
        delay += faults.storeTime;
    if (toStop)
        delay += faults.stopReplyDelay;
    if (delay.count() > 0 && !sleepUntil(Clock::now() + delay))
        return;
    if (faults.garble) {
        // Each reply is five bytes; spoil the code of every one.
        for (std::size_t i = 1; i < reply.size(); i += 5)
            reply[i] ^= 0x5A;
    }
    const std::size_t firstPart = faults.splitReply ? std::min<std::size_t>(2, reply.size())
                                                    : reply.size();
    if (!send(reply.data(), firstPart, paced))
        return;
    if (firstPart < reply.size()) {
        if (!sleepUntil(Clock::now() + kSplitGap))
            return;
        send(reply.data() + firstPart, reply.size() - firstPart, paced);
    }
}

void PtyLight::serve()
{
    // Named, so that a look at the process's threads (top -H, /proc) tells the light apart.
    ::pthread_setname_np(::pthread_self(), kThreadName);
    Clock::time_point lastByte = Clock::now();
    std::uint8_t buffer[512];

    for (;;) {
        // Sleeps until the editor writes, the light is unplugged, or an unfinished frame is
        // due to be given up: an idle light costs nothing.
        pollfd fds[2] = {{m_master, POLLIN, 0}, {m_wakePipe[0], POLLIN, 0}};
        const int ready = ::poll(fds, 2, idleTimeoutMs(lastByte));
        if (ready < 0 && errno != EINTR)
            return;
        if (fds[1].revents & POLLIN)
            return;

        std::vector<std::uint8_t> reply;
        Faults faults;
        bool paced = false;
        bool toStop = false;
        if (fds[0].revents & POLLIN) {
            const ssize_t got = ::read(m_master, buffer, sizeof buffer);
            if (got > 0) {
                const Clock::time_point arrived = Clock::now();
                {
                    std::lock_guard lock(m_mutex);
                    paced = m_paced;
                    m_readSizes.push_back(static_cast<std::size_t>(got));
                }
                // Paced, the frame is not all there until the line has carried every byte.
                if (paced && !sleepUntil(arrived + kByteTime * got))
                    return;
                std::lock_guard lock(m_mutex);
                const std::size_t before = m_engine.frames().size();
                reply = m_engine.receive(std::span(buffer, static_cast<std::size_t>(got)));
                logNewFrames(before);
                toStop = stopAmong(m_engine.frames(), before);
                faults = m_faults;
                lastByte = Clock::now();
            }
        } else {
            std::lock_guard lock(m_mutex);
            if (m_engine.hasPartialFrame() && Clock::now() - lastByte >= kFrameGap) {
                const std::size_t before = m_engine.frames().size();
                reply = m_engine.lineIdle();
                logNewFrames(before);
                faults = m_faults;
                paced = m_paced;
            }
        }
        answer(std::move(reply), faults, paced, toStop);
    }
}

} // namespace lumora::sim
