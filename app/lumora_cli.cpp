// lumora-cli: the editor's command-line companion, for teachers, scripts and tests.

#include "app/cli_command_line.h"
#include "device/connection_diagnosis.h"
#include "device/device_commands.h"
#include "device/device_messages.h"
#include "device/port_discovery.h"
#include "device/virtual_port_registry.h"
#include "files/file_access.h"
#include "model/program_file.h"
#include "model/transfer_frame.h"
#include "report/report_texts.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

namespace lumora {
namespace {

void printHex(std::span<const std::uint8_t> bytes)
{
    std::string line;
    line.reserve(bytes.size() * 3);
    constexpr char kDigits[] = "0123456789abcdef";
    for (const std::uint8_t byte : bytes) {
        if (!line.empty())
            line += ' ';
        line += kDigits[byte >> 4];
        line += kDigits[byte & 0xF];
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
}

// The port text without the NUL a Windows registry value ends with.
QString printablePort(const QString &port)
{
    return devicePathFor(port);
}

int listPorts()
{
    const auto map = createSystemSerialDeviceMap();
    const QList<SerialDeviceEntry> entries = map->entries();
    const QString chosen = devicePortAmong(entries);
    for (const SerialDeviceEntry &entry : entries) {
        const bool isChosen = !chosen.isEmpty() && entry.portName.trimmed() == chosen;
        printLine(QStringLiteral("%1 %2\t%3")
                      .arg(QChar(isChosen ? u'*' : u' '))
                      .arg(printablePort(entry.portName), entry.driverName));
    }
    if (chosen.isEmpty())
        printError(noAdapterMessage());
    return kExitOk;
}

// --port, or the adapter discovery finds; empty (with the message printed) when neither.
QString lightPort(const QString &requested)
{
    if (!requested.isEmpty())
        return requested;
    const auto map = createSystemSerialDeviceMap();
    PortDiscovery discovery(*map);
    discovery.findDevicePort();
    if (discovery.discoveredPort().isEmpty())
        printError(noAdapterMessage());
    return discovery.discoveredPort();
}

int exitFor(FrameKind kind, const CommandResult &result)
{
    if (result.outcome == CommandOutcome::Acknowledged)
        return kExitOk;
    printError(commandFailureMessage(kind, result));
    return result.outcome == CommandOutcome::PortNotOpened ? kExitNoPort : kExitLightSaidNo;
}

int runDeviceCommand(std::string_view command, const QString &requestedPort, std::string_view file)
{
    LightProgram program;
    if (command == "send") {
        const auto opened = openProgram(file);
        if (!opened)
            return kExitFailure;
        program = *opened;
    }

    const QString port = lightPort(requestedPort);
    if (port.isEmpty())
        return kExitNoPort;

    SerialChannel channel;
    if (command == "check") {
        const CheckResult result = checkDevice(channel, port, kPortSettings, false);
        if (!result.devicePresent) {
            printError(checkFailureMessage(result));
            return result.opened ? kExitLightSaidNo : kExitNoPort;
        }
        printLine(QStringLiteral("light answered on %1").arg(printablePort(port)));
        return kExitOk;
    }
    if (command == "start")
        return exitFor(FrameKind::StartStop, sendStart(channel, port, kPortSettings));
    if (command == "stop")
        return exitFor(FrameKind::StartStop, sendStop(channel, port, kPortSettings));
    return exitFor(FrameKind::Program,
                   sendProgram(channel, port, kPortSettings, buildTransferFrame(program)));
}

// doctor: why the light can or cannot be reached, then the probe on the light's adapter.
int doctor(const QString &requestedPort)
{
    ConnectionSources sources;
    sources.requestedPort = requestedPort;
    const ConnectionDiagnosis diagnosis = runConnectionDiagnosis(sources);
    printLine(diagnosis.message);
    printLine(QStringLiteral("先生へ: ") + diagnosis.fix);

    // Only a port that opened is probed: the diagnosis has said why the others did not, and
    // another maker's adapter may lead to anything, so it is probed only when named with --port.
    if (diagnosis.cause != ConnectionCause::Ready
        && diagnosis.cause != ConnectionCause::SeveralAdapters)
        return kExitNoPort;
    SerialChannel channel;
    const CheckResult result = checkDevice(channel, diagnosis.port, kPortSettings, false);
    if (!result.devicePresent) {
        printLine(checkFailureMessage(result));
        return kExitNoPort;
    }
    printLine(QStringLiteral("ライトが %1 で答えました。").arg(visibleText(diagnosis.port)));
    return kExitOk;
}

// One light's part in a command sent to every light.
struct LightOutcome
{
    std::string_view word; // ok, refused, silent, unexpected, lost, no-port
    QString reason;        // empty when the light acknowledged
};

constexpr std::array<std::pair<CommandOutcome, std::string_view>, 6> kOutcomeWords = {{
    {CommandOutcome::Acknowledged, "ok"},
    {CommandOutcome::Refused, "refused"},
    {CommandOutcome::Unexpected, "unexpected"},
    {CommandOutcome::NoReply, "silent"},
    {CommandOutcome::PortNotOpened, "no-port"},
    {CommandOutcome::DeviceLost, "lost"},
}};

LightOutcome talkToLight(std::string_view command,
                         const QString &port,
                         const std::optional<TransferFrame> &frame)
{
    SerialChannel channel;
    if (command == "check") {
        const CheckResult result = checkDevice(channel, port, kPortSettings, false);
        if (result.devicePresent)
            return {"ok", {}};
        // Worded as start and stop word theirs: a refused probe is "refused".
        std::string_view word = "unexpected";
        if (result.lastReply.empty())
            word = "silent";
        else if (judgeReply(FrameKind::Probe, result.lastReply) == ReplyVerdict::Refused)
            word = "refused";
        if (!result.opened)
            word = "no-port";
        else if (result.deviceLost)
            word = "lost";
        return {word, checkFailureMessage(result)};
    }
    FrameKind kind = FrameKind::StartStop;
    CommandResult result;
    if (command == "start") {
        result = sendStart(channel, port, kPortSettings);
    } else if (command == "stop") {
        result = sendStop(channel, port, kPortSettings);
    } else {
        kind = FrameKind::Program;
        result = sendProgram(channel, port, kPortSettings, *frame);
    }
    const auto word = std::find_if(kOutcomeWords.begin(),
                                   kOutcomeWords.end(),
                                   [&result](const auto &row) {
                                       return row.first == result.outcome;
                                   });
    return {word->second, commandFailureMessage(kind, result)};
}

// Lights talked to at once with --all. A light's exchange is mostly its own wire at 9600 baud
// (a stop and a program take about 0.11 s of it) and its thread sleeps meanwhile, so the CPU
// sets no limit; every round of lights costs about one exchange's wire time. Measured with 32
// paced virtual lights on 2 cores (Debug build with sanitizers, send --all from start to exit,
// 0.25 s of it starting up): 1 at a time 3.7 s, 4 at a time 1.02 s, 8 0.72 s, 16 0.48 s, all
// 32 at once 0.42 s; in the Release build 16 at once took a class of 32 in two rounds, 1.65×
// the time of one light. A whole class (up to 40 desks) therefore goes in one round; the
// descriptors each light needs are counted against the process's limit below, so a low limit
// still means fewer at once, never a crash.
constexpr std::size_t kMaxLightsAtOnce = 40;
// Descriptors each light worked on beside the main thread's takes: its thread's event
// dispatcher, the port's lock file and the port, and one for the system's own use.
constexpr long kDescriptorsPerLight = 4;
// Kept for the main thread, which talks to lights too, and for standard output.
constexpr long kDescriptorsKept = 4;

// How many more files this process may open now; 0 when that cannot be told.
long freeDescriptors()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 0;
    if (limit.rlim_cur == RLIM_INFINITY)
        return std::numeric_limits<long>::max();
    long open = 0;
    // The listing takes a descriptor of its own while it runs, which is one too many: ignored.
    DIR *descriptors = ::opendir("/proc/self/fd");
    if (!descriptors)
        return 0;
    while (const dirent *entry = ::readdir(descriptors)) {
        if (entry->d_name[0] != '.')
            ++open;
    }
    ::closedir(descriptors);
    return static_cast<long>(limit.rlim_cur) - open;
}

// check, start, stop or send with --all: the main thread and up to kMaxLightsAtOnce - 1
// workers take the lights one after another, each with its own channel. A low limit on open
// files means fewer workers, down to the main thread alone, never a crash: a thread's event
// dispatcher that cannot get its descriptor ends the process.
int runOnAllLights(std::string_view command, std::string_view file)
{
    std::optional<TransferFrame> frame;
    if (command == "send") {
        const auto opened = openProgram(file);
        if (!opened)
            return kExitFailure;
        frame = buildTransferFrame(*opened);
    }

    const QStringList ports = devicePortsAmong(createSystemSerialDeviceMap()->entries());
    if (ports.isEmpty()) {
        printError(noAdapterMessage());
        return kExitNoPort;
    }

    std::vector<LightOutcome> outcomes(static_cast<std::size_t>(ports.size()));
    std::atomic<std::size_t> next{0};
    const auto work = [&outcomes, &ports, &frame, &next, command] {
        for (std::size_t i = next++; i < outcomes.size(); i = next++)
            outcomes[i] = talkToLight(command, ports.at(static_cast<qsizetype>(i)), frame);
    };
    const long affordable = std::max(0L,
                                     (freeDescriptors() - kDescriptorsKept) / kDescriptorsPerLight);
    const std::size_t helpers = std::min(
        {kMaxLightsAtOnce - 1, outcomes.size() - 1, static_cast<std::size_t>(affordable)});
    std::vector<std::unique_ptr<QThread>> workers;
    for (std::size_t i = 0; i < helpers; ++i) {
        // A QThread, not a bare thread: the serial port wants an event dispatcher where it
        // lives, even when nothing runs its loop. One that fails to start leaves its lights to
        // the others.
        workers.emplace_back(QThread::create(work));
        workers.back()->start();
    }
    work();
    for (const std::unique_ptr<QThread> &worker : workers)
        worker->wait();

    bool allAcknowledged = true;
    bool anyOpened = false;
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        const LightOutcome &outcome = outcomes[i];
        allAcknowledged = allAcknowledged && outcome.word == "ok";
        anyOpened = anyOpened || outcome.word != "no-port";
        QString line = printablePort(ports.at(static_cast<qsizetype>(i))) + u'\t'
                       + QString::fromLatin1(outcome.word.data(),
                                             static_cast<qsizetype>(outcome.word.size()));
        if (!outcome.reason.isEmpty())
            line += u'\t' + QString(outcome.reason).replace(u'\n', u' ');
        printLine(line);
    }
    if (allAcknowledged)
        return kExitOk;
    return anyOpened ? kExitLightSaidNo : kExitNoPort;
}

// The program beside this one that `print` is handed to, named as the system names it, found
// from the running program itself: neither PATH nor the name it was started by can lead to
// another program of that name. Empty when the system cannot tell where this program is.
QByteArray printProgram()
{
    std::array<char, PATH_MAX> self{};
    const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= self.size())
        return {};
    const QByteArray path(self.data(), length);
    return path.left(path.lastIndexOf('/') + 1) + "lumora-cli-print";
}

// `print` is the one command that lays out a page, and the page output loads Qt Gui, Widgets,
// Print Support and the display libraries, which would slow down and swell every other command:
// it is lumora-cli-print's, installed beside this program, which gets the same command line.
int handOverToPrint(std::span<char *> arguments)
{
    const QByteArray program = printProgram();
    int error = ENOENT;
    if (!program.isEmpty()) {
        std::fflush(stdout);
        ::execv(program.constData(), arguments.data());
        error = errno;
    }
    const QString name = program.isEmpty() ? QStringLiteral("lumora-cli-print")
                                           : QFile::decodeName(program);
    if (error == ENOENT) {
        printError(QStringLiteral("lumora-cli: レポートを印刷するプログラム %1 がありません。"
                                  "Lumora を入れなおしてください。")
                       .arg(name));
    } else {
        printError(QStringLiteral("lumora-cli: レポートを印刷するプログラム %1 を動かせません: %2")
                       .arg(name, QString::fromLocal8Bit(std::strerror(error))));
    }
    return kExitFailure;
}

int run(std::span<char *> arguments)
{
    int status = kExitOk;
    const std::optional<CliCommandLine> line = readCliCommandLine(arguments, status);
    if (!line)
        return status;
    const std::string_view command = line->command;
    if (line->everyLight)
        return runOnAllLights(command, line->file);
    if (command == "doctor")
        return doctor(line->port);
    if (command == "ports")
        return listPorts();
    if (command == "print")
        return handOverToPrint(arguments);
    if (line->talksToLight)
        return runDeviceCommand(command, line->port, line->file);

    const auto program = openProgram(line->file);
    if (!program)
        return kExitFailure;

    if (command == "frame") {
        printHex(buildTransferFrame(*program));
    } else if (command == "image") {
        printHex(buildFileImage(*program));
    } else {
        ReportTexts texts;
        const std::string report = getProgramText(*program, texts) + getSensorText(*program, texts);
        std::fwrite(report.data(), 1, report.size(), stdout);
    }
    return kExitOk;
}

} // namespace
} // namespace lumora

int main(int argc, char *argv[])
{
    lumora::reportFileSizeLimitAsFullDisk();
    // The serial port needs a core application on its thread; the others make do with one too.
    QCoreApplication application(argc, argv);
    return lumora::finishOutput(
        lumora::run(std::span<char *>(argv, static_cast<std::size_t>(argc))));
}
