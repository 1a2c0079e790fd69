// lumora-light-sim: a virtual LED light on a pseudo-terminal, for trying the editor and its
// tools without the hardware.

#include "device/virtual_port_registry.h"
#include "sim/pty_light.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <pthread.h>
#include <string>
#include <string_view>

namespace lumora {
namespace {

// Exit codes: 0 after --help or an ordinary end on SIGINT, SIGTERM or SIGHUP; 1 when the log
// cannot be opened or a pseudo-terminal cannot be had; 2, through usageError, for any bad option.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// The name the light's adapter has in the serial-device map, so discovery takes it.
const QString kVirtualDriverName = QStringLiteral(
    "Prolific USB-to-Serial Comm Port (virtual light)");

// Written out byte for byte by --help. The raw string keeps its quotes and line breaks exactly as
// shown.
constexpr std::string_view kHelp = R"(Usage: lumora-light-sim [OPTIONS]

Serves a virtual Lumora light on a pseudo-terminal until interrupted. The first line
printed is "port: PATH", the device to open; then one line per frame received.
While it runs, the light is listed among the serial devices (as a Prolific adapter),
so the editor and lumora-cli find it without --port. SIGUSR1 unplugs it, or plugs it
in again (on a new PATH).

Options:
  --log FILE          also append every frame received to FILE, as hex
  --paced             take the real 9600-baud line time for every byte, both ways
  --silent            never answer
  --refuse            refuse every frame
  --garble            answer with a corrupted reply code
  --split             send every reply in two parts, 60 ms apart
  --double            send every reply twice
  --delay MS          wait MS milliseconds before every reply
  --store-time MS     take MS milliseconds to store a program before answering
  --silent-after N    answer only the first N frames
  --unregistered      do not list the light among the serial devices
  --help              show this help
)";

// Returns kExitUsage so that the option parser can end with a single "return usageError(...)".
int usageError(const std::string &message)
{
    std::fprintf(stderr, "lumora-light-sim: %s\nTry 'lumora-light-sim --help'.\n", message.c_str());
    return kExitUsage;
}

// Accepts only a whole decimal number from 0 to 600000 with nothing after it. For example, "250"
// gives 250, while "", "-1", "12x" and "1e3" are refused and leave value unchanged. --silent-after
// counts frames through the same parser, so its limit is also 600000.
bool parseMilliseconds(const char *text, int &value)
{
    char *end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || parsed < 0 || parsed > 600000)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

// Gives two lowercase digits per byte, with single spaces between bytes: {0x0a, 0xff} becomes "0a
// ff". An empty frame gives an empty string.
std::string hex(const std::vector<std::uint8_t> &bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : bytes) {
        if (!text.empty())
            text += ' ';
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0xF];
    }
    return text;
}

// The switch has no default. A value outside the three listed kinds falls out of it and is
// labelled "frame".
const char *kindName(FrameKind kind)
{
    switch (kind) {
    case FrameKind::Program:
        return "program";
    case FrameKind::StartStop:
        return "start/stop";
    case FrameKind::Probe:
        return "probe";
    }
    return "frame";
}

// Everything the command line sets. The light is listed among the serial devices unless
// --unregistered clears registered, and faults is handed unchanged to the light.
struct Options
{
    std::string logPath;
    bool paced = false;
    bool registered = true;
    sim::Faults faults;
};

// Plugs the light in, and lists it in the serial-device map while it is.
bool plugIn(sim::PtyLight &light, VirtualPortRegistration &registration, const Options &options)
{
    std::string error;
    // On failure the caller ends with kExitFailure, so a replug that fails ends the simulator.
    if (!light.plugIn(&error)) {
        std::fprintf(stderr, "lumora-light-sim: no pseudo-terminal: %s\n", error.c_str());
        return false;
    }
    // Flushed at once, so that a program reading a pipe gets the path before any frame arrives;
    // piped stdout would otherwise stay buffered.
    std::printf("port: %s\n", light.portPath().c_str());
    std::fflush(stdout);
    // A failed registration is only reported. The light stays plugged in, and the function still
    // returns true.
    if (options.registered) {
        QString reason;
        if (!registration.registerPort(kVirtualDriverName,
                                       QString::fromStdString(light.portPath()),
                                       &reason)) {
            std::fprintf(stderr,
                         "lumora-light-sim: not listed among the serial devices: %s\n",
                         qPrintable(reason));
        }
    }
    return true;
}

// Parses the options, opens the log, blocks the handled signals, starts the light, then spends the
// rest of the run waiting for signals.
int run(int argc, char *argv[])
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // Steps i past the value so that the loop does not read it again. It returns false when
        // the value is missing or is not a valid number.
        auto needValue = [&](int &value) {
            return i + 1 < argc && parseMilliseconds(argv[++i], value);
        };
        int value = 0;
        if (argument == "--help" || argument == "-h") {
            std::fwrite(kHelp.data(), 1, kHelp.size(), stdout);
            return kExitOk;
        } else if (argument == "--log" && i + 1 < argc) {
            options.logPath = argv[++i];
        } else if (argument == "--paced") {
            options.paced = true;
        } else if (argument == "--silent") {
            options.faults.silent = true;
        } else if (argument == "--refuse") {
            options.faults.refuseAll = true;
        } else if (argument == "--garble") {
            options.faults.garble = true;
        } else if (argument == "--split") {
            options.faults.splitReply = true;
        } else if (argument == "--double") {
            options.faults.doubleReply = true;
        } else if (argument == "--delay") {
            if (!needValue(value))
                return usageError("--delay needs a number of milliseconds");
            options.faults.replyDelay = std::chrono::milliseconds(value);
        } else if (argument == "--store-time") {
            if (!needValue(value))
                return usageError("--store-time needs a number of milliseconds");
            options.faults.storeTime = std::chrono::milliseconds(value);
        } else if (argument == "--silent-after") {
            if (!needValue(value))
                return usageError("--silent-after needs a number of frames");
            options.faults.silentAfter = value;
        } else if (argument == "--unregistered") {
            options.registered = false;
        } else {
            return usageError("unknown option '" + std::string(argument) + "'");
        }
    }

    // Opened for appending, so frames from earlier runs stay in the file.
    std::ofstream log;
    if (!options.logPath.empty()) {
        log.open(options.logPath, std::ios::app);
        if (!log) {
            std::fprintf(stderr, "lumora-light-sim: cannot write %s\n", options.logPath.c_str());
            return kExitFailure;
        }
    }

    // Signals are taken by this thread alone, so the light's thread is never interrupted.
    sigset_t handledSignals;
    sigemptyset(&handledSignals);
    sigaddset(&handledSignals, SIGINT);
    sigaddset(&handledSignals, SIGTERM);
    sigaddset(&handledSignals, SIGHUP);
    sigaddset(&handledSignals, SIGUSR1);
    // Blocked before the light exists. New threads inherit the mask of the thread that creates
    // them, so only sigwait below ever receives these signals.
    pthread_sigmask(SIG_BLOCK, &handledSignals, nullptr);

    sim::PtyLight light;
    light.setPaced(options.paced);
    light.setFaults(options.faults);
    std::mutex outputMutex;
    // The line is built before the lock is taken, for example "01 02  # probe acknowledged". The
    // mutex keeps these lines from mixing with the "unplugged" line that the signal loop prints.
    light.setFrameObserver([&](const sim::ReceivedFrame &frame) {
        const std::string line = hex(frame.bytes) + "  # " + kindName(frame.kind)
                                 + (frame.accepted ? " acknowledged" : " refused");
        std::lock_guard lock(outputMutex);
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
        if (log.is_open())
            log << line << std::endl;
    });

    VirtualPortRegistration registration;
    if (!plugIn(light, registration, options))
        return kExitFailure;

    // sigwait returns the next pending signal from the blocked set, and a failed wait is simply
    // retried. Any handled signal other than SIGUSR1 leaves the loop for a tidy shutdown. SIGUSR1
    // switches the light between plugged and unplugged.
    for (;;) {
        int received = 0;
        if (sigwait(&handledSignals, &received) != 0)
            continue;
        if (received != SIGUSR1)
            break;
        if (light.pluggedIn()) {
            // The listing is withdrawn before the light is unplugged, so the map stops naming a
            // path just before that path goes away. The shutdown below uses the same order.
            registration.unregister();
            light.unplug();
            std::lock_guard lock(outputMutex);
            std::printf("unplugged\n");
            std::fflush(stdout);
        } else if (!plugIn(light, registration, options)) {
            return kExitFailure;
        }
    }
    registration.unregister();
    light.unplug();
    return kExitOk;
}

} // namespace
} // namespace lumora

int main(int argc, char *argv[])
{
    // A Qt application object exists for the whole run, but its event loop never starts. run()
    // blocks in sigwait instead.
    QCoreApplication application(argc, argv);
    return lumora::run(argc, argv);
}
