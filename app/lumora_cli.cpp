// lumora-cli: the editor's command-line companion, for teachers, scripts and tests.

#include "device/connection_diagnosis.h"
#include "device/device_commands.h"
#include "device/device_messages.h"
#include "device/file_access.h"
#include "device/port_discovery.h"
#include "device/virtual_port_registry.h"
#include "model/program_file.h"
#include "model/transfer_frame.h"
#include "report/report_texts.h"
#include "report/report_window.h"
#include "report/worksheet_print.h"
#include "widgets/fonts.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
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

namespace lumora {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kExitLightSaidNo = 3; // refused, silent, or something else came back
constexpr int kExitNoPort = 4;      // no adapter found, or its port could not be opened

constexpr std::string_view kHelp =
    R"(Usage: lumora-cli COMMAND [ARGUMENTS]

Works with Lumora light programs (.dat files) without opening the editor.

Commands:
  frame FILE   Print the 79-byte transfer frame the editor sends to the light for the
               program in FILE, as lower-case hex bytes separated by spaces.
  image FILE   Print the 76-byte file image that Save As would write for the program
               read from FILE, in the same form.
  show FILE    Print the program listing followed by the sensor settings, exactly as
               the report window shows them (UTF-8, CR LF line ends).
  print FILE --pdf OUT [--year Y] [--class C] [--number N] [--name NAME]
               [--impressions TEXT]
               Write the worksheet the report window prints for the program in FILE,
               with the pupil's details, as a PDF file OUT, without any dialog.
  ports        List the serial devices (driver-side name and port) and mark with "*"
               the one the editor takes for the light's adapter.
  check        Probe the light the way the editor does at start-up.
  start        Start the program on the light.
  stop         Stop the program on the light.
  send FILE    Stop the light, send it the program in FILE and wait for its answer.
  doctor       Say why the light can or cannot be reached (in Japanese: the cause for
               the pupil, then the fix for the teacher), then probe the light as check
               does. Exit status 0 when the light answered, 4 otherwise.
  --help       Show this help.
  --version    Print the program's name and version.
  --           End the options: what follows is the command and its FILE, even when a
               name starts with "-".

check, start, stop, send and doctor talk to the light through the adapter that
discovery finds, or through the serial device given with --port PATH.

check, start, stop and send take --all instead: every light's adapter listed at once,
each on its own line in the order the adapters are listed, as
"PORT<TAB>OUTCOME<TAB>REASON" with OUTCOME one of ok, refused, silent, unexpected,
lost (the adapter went away) or no-port (its port could not be opened). Exit status 0
when every light acknowledged, 4 when no adapter was found or none of their ports
could be opened, 3 otherwise.

FILE is read the way File Open reads it. A file that cannot be read, is not a regular
file (a folder, a device, a pipe), is longer than 4096 bytes, is shorter than 76 bytes or
holds a value the editor refuses gives "Open Error : " and the reason on standard error,
nothing on standard output, and exit status 1.

Exit status: 0 done (the light acknowledged); 1 the file could not be read or written, or
standard output could not be written; 2 wrong command line; 3 the light refused, stayed
silent or answered something else; 4 no adapter was found or its port could not be opened
(the reason on standard error).
)";

int usageError(std::string_view message)
{
    std::fprintf(stderr,
                 "lumora-cli: %.*s\nTry 'lumora-cli --help'.\n",
                 static_cast<int>(message.size()),
                 message.data());
    return kExitUsage;
}

// FILE as File Open reads it, named by the very bytes it was given.
Expected<LightProgram> openProgram(std::string_view path)
{
    return openProgramFile(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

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

void printLine(const QString &text)
{
    std::fprintf(stdout, "%s\n", qPrintable(text));
}

void printError(const QString &text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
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
        if (!opened) {
            std::fprintf(stderr, "Open Error : %s\n", opened.message().c_str());
            return kExitFailure;
        }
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
// 32 at once 0.42 s. Beyond 16 a class of 32 gains 0.06 s, while threads and descriptors grow
// with every adapter: 16 it is.
constexpr std::size_t kMaxLightsAtOnce = 16;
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
        if (!opened) {
            std::fprintf(stderr, "Open Error : %s\n", opened.message().c_str());
            return kExitFailure;
        }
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

// The worksheet options of `print`, each filling one of the report window's fields.
struct FieldOption
{
    std::string_view name;
    WorksheetField field;
    QString WorksheetFields::*value;
};

constexpr std::array<FieldOption, 5> kFieldOptions = {{
    {"--year", WorksheetField::Year, &WorksheetFields::year},
    {"--class", WorksheetField::SchoolClass, &WorksheetFields::schoolClass},
    {"--number", WorksheetField::Number, &WorksheetFields::number},
    {"--name", WorksheetField::Name, &WorksheetFields::name},
    {"--impressions", WorksheetField::Impressions, &WorksheetFields::impressions},
}};

struct PrintOptions
{
    QByteArray pdf; // as the system names it
    WorksheetFields fields;
    bool given = false;

    QString *option(std::string_view name)
    {
        for (const FieldOption &option : kFieldOptions) {
            if (option.name == name)
                return &(fields.*option.value);
        }
        return nullptr;
    }
};

// Why an option's text cannot go on the worksheet, under the rule the report window keeps for
// its field; empty when all of them can.
std::string worksheetOptionProblem(const WorksheetFields &fields)
{
    for (const FieldOption &option : kFieldOptions) {
        const WorksheetFieldRule rule = worksheetFieldRule(option.field);
        const std::string name(option.name);
        switch (worksheetFieldFault(option.field, fields.*option.value)) {
        case WorksheetFieldFault::None:
            break;
        case WorksheetFieldFault::TooLong:
            return name + " takes at most " + std::to_string(rule.maxLength) + " characters";
        case WorksheetFieldFault::SeveralLines:
            return name + " takes one line: no line breaks";
        case WorksheetFieldFault::Character:
            if (rule.numbersOnly)
                return name + " takes only the characters 0-9, space and \".\"";
            return name + " takes no control characters"
                   + (rule.severalLines ? " other than line breaks" : "");
        }
    }
    return {};
}

int printCommand(std::string_view file, const PrintOptions &options)
{
    if (options.pdf.isEmpty())
        return usageError("print needs --pdf OUT");
    const WorksheetFields &fields = options.fields;
    if (const std::string problem = worksheetOptionProblem(fields); !problem.empty())
        return usageError(problem);

    const auto program = openProgram(file);
    if (!program) {
        std::fprintf(stderr, "Open Error : %s\n", program.message().c_str());
        return kExitFailure;
    }
    ReportTexts texts;
    (void) getProgramText(*program, texts);
    (void) getSensorText(*program, texts);
    QString error;
    if (!printWorksheetToPdf(options.pdf, fields, texts, &error)) {
        printError(QStringLiteral("lumora-cli: ") + error);
        return kExitFailure;
    }
    return kExitOk;
}

int run(std::span<char *> arguments)
{
    std::vector<std::string_view> positional;
    QString port;
    PrintOptions print;
    bool everyLight = false;
    bool optionsEnded = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (optionsEnded) {
            positional.push_back(argument);
            continue;
        }
        if (argument == "--") {
            // Everything after it is a command or a FILE, even when it starts with "-".
            optionsEnded = true;
            continue;
        }
        if (argument == "--help" || argument == "-h" || argument == "help") {
            std::fwrite(kHelp.data(), 1, kHelp.size(), stdout);
            return kExitOk;
        }
        if (argument == "--version") {
            std::fputs("lumora-cli " LUMORA_VERSION "\n", stdout);
            return kExitOk;
        }
        if (argument == "--port") {
            if (i + 1 >= arguments.size() || std::string_view(arguments[i + 1]).empty())
                return usageError("--port needs a device path");
            port = QString::fromLocal8Bit(arguments[++i]);
        } else if (argument.starts_with("--port=")) {
            port = QString::fromLocal8Bit(argument.substr(7).data());
            if (port.isEmpty())
                return usageError("--port needs a device path");
        } else if (argument == "--all") {
            everyLight = true;
        } else if (argument == "--pdf") {
            if (i + 1 >= arguments.size())
                return usageError("--pdf needs a value");
            print.pdf = QByteArray(arguments[++i]);
            print.given = true;
        } else if (QString *value = print.option(argument)) {
            if (i + 1 >= arguments.size())
                return usageError(std::string(argument) + " needs a value");
            *value = QString::fromLocal8Bit(arguments[++i]);
            print.given = true;
        } else if (argument.starts_with("-") && argument.size() > 1) {
            return usageError("unknown option '" + std::string(argument) + "'");
        } else {
            positional.push_back(argument);
        }
    }
    if (positional.empty())
        return usageError("no command given");
    const std::string_view command = positional[0];

    struct CommandShape
    {
        std::string_view name;
        bool takesFile;
        bool talksToLight;
    };
    static constexpr std::array<CommandShape, 10> kCommands = {{
        {"print", true, false},
        {"frame", true, false},
        {"image", true, false},
        {"show", true, false},
        {"ports", false, false},
        {"check", false, true},
        {"start", false, true},
        {"stop", false, true},
        {"send", true, true},
        {"doctor", false, true},
    }};
    const auto shape = std::find_if(kCommands.begin(),
                                    kCommands.end(),
                                    [command](const CommandShape &c) { return c.name == command; });
    if (shape == kCommands.end())
        return usageError("unknown command '" + std::string(command) + "'");
    if (positional.size() != (shape->takesFile ? 2u : 1u)) {
        return usageError(std::string(command)
                          + (shape->takesFile ? " takes exactly one FILE" : " takes no FILE"));
    }
    if (!port.isEmpty() && !shape->talksToLight)
        return usageError(std::string(command)
                          + " does not talk to the light; --port is not for it");
    // "--port :" is nothing once the colon a port text may end with is gone.
    if (!port.isEmpty() && devicePathFor(port).isEmpty())
        return usageError("--port '" + visibleText(port).toStdString() + "' names no device");

    if (print.given && command != "print")
        return usageError(std::string(command) + " takes no worksheet options");
    if (everyLight) {
        if (!shape->talksToLight || command == "doctor")
            return usageError(std::string(command) + " takes no --all");
        if (!port.isEmpty())
            return usageError("--all and --port exclude each other");
        return runOnAllLights(command, shape->takesFile ? positional[1] : std::string_view());
    }
    if (command == "doctor")
        return doctor(port);
    if (command == "ports")
        return listPorts();
    if (command == "print")
        return printCommand(positional[1], print);
    if (shape->talksToLight)
        return runDeviceCommand(command,
                                port,
                                shape->takesFile ? positional[1] : std::string_view());

    const auto program = openProgram(positional[1]);
    if (!program) {
        std::fprintf(stderr, "Open Error : %s\n", program.message().c_str());
        return kExitFailure;
    }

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

// What the command printed must have reached standard output; a full disk or a closed pipe
// behind it is a failure like any other, and is said where it can still be read.
int finish(int status)
{
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        const int error = errno != 0 ? errno : EIO;
        std::fprintf(stderr,
                     "lumora-cli: could not write to standard output: %s\n",
                     std::strerror(error));
        return kExitFailure;
    }
    return status;
}

} // namespace
} // namespace lumora

int main(int argc, char *argv[])
{
    lumora::reportFileSizeLimitAsFullDisk();
    // Printing lays the page out with the widgets' fonts and needs a GUI application, which
    // needs no display for a PDF; everything else makes do with a core application, which
    // the serial port needs on its thread.
    const bool printing = std::any_of(argv + 1, argv + argc, [](const char *argument) {
        return std::string_view(argument) == "print";
    });
    if (printing) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // Without a session runtime folder Qt warns on standard error, which belongs to our
        // messages; our own private folder serves.
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
            const QString runtime = lumora::privateRuntimeFolder();
            if (!runtime.isEmpty())
                qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        }
        QApplication application(argc, argv);
        lumora::registerFontSubstitutions();
        return lumora::finish(lumora::run(std::span<char *>(argv, static_cast<std::size_t>(argc))));
    }
    QCoreApplication application(argc, argv);
    return lumora::finish(lumora::run(std::span<char *>(argv, static_cast<std::size_t>(argc))));
}
