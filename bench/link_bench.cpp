// The serial link against the wire: the device check and the stop + program transfer, run
// against the virtual light on a pseudo-terminal paced at the light's 9600-baud line rate.
// Every iteration is one whole serial phase (open, frames out, replies in, close); the
// counters give the wire floor for the bytes that went both ways (10 bits a byte) and the
// time taken against it. The rows are named link/operation/line for scripts to pick up.
//
//   build-bench/bin/link_bench --benchmark_repetitions=7 --benchmark_report_aggregates_only

#include "device/device_commands.h"
#include "model/light_program.h"
#include "model/transfer_frame.h"
#include "sim/pty_light.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace lumora;
using Clock = std::chrono::steady_clock;

constexpr double kBitsPerByte = 10.0;
constexpr double kLineBaud = 9600.0;

// Every frame the light takes is answered with one reply frame of this many bytes.
constexpr std::size_t kReplyBytes = 5;

double wireFloorMs(std::size_t bytes)
{
    return static_cast<double>(bytes) * kBitsPerByte / kLineBaud * 1000.0;
}

// The bytes of one exchange as the light saw them: its frames in, one reply each out.
std::size_t bytesExchanged(const sim::PtyLight &light)
{
    std::size_t bytes = 0;
    for (const sim::ReceivedFrame &frame : light.frames())
        bytes += frame.bytes.size() + kReplyBytes;
    return bytes;
}

// Three lit steps; the frame is the same 79 bytes whatever the program holds.
LightProgram benchProgram()
{
    LightProgram program;
    int step = 0;
    for (const LedColour colour : {LedColour::Red, LedColour::Green, LedColour::Blue})
        static_cast<void>(program.setColour(step++, colour));
    return program;
}

template<typename Operation>
void runPaced(benchmark::State &state, Operation operation)
{
    sim::PtyLight light;
    std::string error;
    if (!light.plugIn(&error)) {
        state.SkipWithError(("no pseudo-terminal: " + error).c_str());
        return;
    }
    light.setPaced(true);
    const QString port = QString::fromStdString(light.portPath());
    SerialChannel channel;

    Clock::duration spent{};
    std::size_t bytes = 0;
    for (auto _ : state) {
        const Clock::time_point began = Clock::now();
        const bool acknowledged = operation(channel, port);
        spent += Clock::now() - began;
        if (!acknowledged) {
            state.SkipWithError("the light did not acknowledge");
            return;
        }
        bytes = bytesExchanged(light);
        light.clearLog();
    }
    const double floorMs = wireFloorMs(bytes);
    const double meanMs = std::chrono::duration<double, std::milli>(spent).count()
                          / static_cast<double>(state.iterations());
    state.counters["floor_ms"] = floorMs;
    state.counters["ratio"] = meanMs / floorMs;
}

void checkPaced(benchmark::State &state)
{
    runPaced(state, [](SerialChannel &channel, const QString &port) {
        const CheckResult result = checkDevice(channel, port, kPortSettings, false);
        return result.devicePresent && result.probesSent == kProbeCount;
    });
}

void transferPaced(benchmark::State &state)
{
    const TransferFrame frame = buildTransferFrame(benchProgram());
    runPaced(state, [&frame](SerialChannel &channel, const QString &port) {
        return sendProgram(channel, port, kPortSettings, frame).outcome
               == CommandOutcome::Acknowledged;
    });
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    // The link spends nearly all its time waiting on the line, so its CPU time, which picks
    // the iteration count, would take minutes to reach the usual minimum; the run ends on its
    // wall-time cap (five times the minimum) instead, after ten exchanges per repetition.
    std::vector<char *> arguments(argv, argv + argc);
    std::string minTime = "--benchmark_min_time=0.1";
    const bool minTimeGiven = std::any_of(arguments.begin(), arguments.end(), [](const char *a) {
        return std::string_view(a).starts_with("--benchmark_min_time");
    });
    if (!minTimeGiven)
        arguments.insert(arguments.begin() + 1, minTime.data());
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data()))
        return 1;
    benchmark::RegisterBenchmark("link/check/paced9600", checkPaced)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("link/transfer/paced9600", transferPaced)
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
