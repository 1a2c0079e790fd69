// lumora-cli: the editor's command-line companion, for teachers, scripts and tests.

#include "app/cli_command_line.h"
#include "device/connection_diagnosis.h"
#include "device/device_commands.h"
#include "device/device_messages.h"
#include "device/port_discovery.h"
#include "device/seats.h"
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

// What kept a seats file from being read; the commands go on without its names.
void printSeatProblems(const Seats &seats)
{
    for (const QString &problem : seats.problems())
        printError(QStringLiteral("lumora-cli: ") + problem);
}

// doctor: why the light can or cannot be reached, then the probe on the light's adapter.
int doctor(const QString &requestedPort)
{
    const Seats seats = Seats::load();
    printSeatProblems(seats);
    ConnectionSources sources;
    sources.requestedPort = requestedPort;
    if (!seats.isEmpty())
        sources.seats = &seats;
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
    const QString port = diagnosis.seat.isEmpty()
                             ? visibleText(diagnosis.port)
                             : QStringLiteral("%1の %2").arg(visibleText(diagnosis.seat),
                                                             visibleText(diagnosis.port));
    printLine(QStringLiteral("ライトが %1 で答えました。").arg(port));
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

// The lights on `ports` worked on at once: the main thread and up to kMaxLightsAtOnce - 1
// workers take them one after another, each with its own channel. A low limit on open files
// means fewer workers, down to the main thread alone, never a crash: a thread's event
// dispatcher that cannot get its descriptor ends the process.
std::vector<LightOutcome> talkToLights(std::string_view command,
                                       const QStringList &ports,
                                       const std::optional<TransferFrame> &frame)
{
    std::vector<LightOutcome> outcomes(static_cast<std::size_t>(ports.size()));
    if (outcomes.empty())
        return outcomes;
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
    return outcomes;
}

QString outcomeFields(const LightOutcome &outcome)
{
    QString fields = QString::fromLatin1(outcome.word.data(),
                                         static_cast<qsizetype>(outcome.word.size()));
    if (!outcome.reason.isEmpty())
        fields += u'\t' + QString(outcome.reason).replace(u'\n', u' ');
    return fields;
}

// The exit status of a command sent to several lights: 0 when every light acknowledged, 4
// when no port could be opened at all, 3 otherwise.
int exitForLights(const std::vector<LightOutcome> &outcomes)
{
    bool allAcknowledged = true;
    bool anyOpened = false;
    for (const LightOutcome &outcome : outcomes) {
        allAcknowledged = allAcknowledged && outcome.word == "ok";
        anyOpened = anyOpened || outcome.word != "no-port";
    }
    if (allAcknowledged)
        return kExitOk;
    return anyOpened ? kExitLightSaidNo : kExitNoPort;
}

// A seat asked for with --seat whose light is not among the adapters listed now.
const QString kSeatNotPluggedIn = QStringLiteral("この席のライトのケーブルが見つかりません。"
                                                 "ケーブルがつながっているか確かめてください。");

// check, start, stop or send with --all, or with --seat for some seats only. With seat names
// in effect every line starts with the port's seat, so that the teacher can go to the desk.
int runOnAllLights(std::string_view command, std::string_view file, const QStringList &wanted)
{
    const Seats seats = Seats::load();
    printSeatProblems(seats);
    if (!wanted.isEmpty()) {
        const QStringList known = seats.names();
        for (const QString &seat : wanted) {
            if (known.contains(seat))
                continue;
            QStringList shown;
            for (const QString &name : known)
                shown.append(visibleText(name));
            const QString said = known.isEmpty()
                                     ? QStringLiteral("no seat '%1': no seats file names any "
                                                      "seat (see lumora-cli seats name)")
                                           .arg(visibleText(seat))
                                     : QStringLiteral("no seat '%1'; the seats are: %2")
                                           .arg(visibleText(seat), shown.join(QStringLiteral(", ")));
            return usageError(said.toStdString());
        }
    }

    std::optional<TransferFrame> frame;
    if (command == "send") {
        const auto opened = openProgram(file);
        if (!opened)
            return kExitFailure;
        frame = buildTransferFrame(*opened);
    }

    const QStringList adapters = devicePortsAmong(createSystemSerialDeviceMap()->entries());
    if (adapters.isEmpty()) {
        printError(noAdapterMessage());
        if (wanted.isEmpty())
            return kExitNoPort;
    }

    const QHash<QString, QString> usbPaths = seats.isEmpty() ? QHash<QString, QString>()
                                                             : systemUsbPaths();
    QStringList ports;
    QStringList portSeats;
    for (const QString &port : adapters) {
        const QString seat = seats.nameFor(seatKey(port, usbPaths));
        if (wanted.isEmpty() || wanted.contains(seat)) {
            ports.append(port);
            portSeats.append(seat);
        }
    }
    std::vector<LightOutcome> outcomes = talkToLights(command, ports, frame);

    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        const auto at = static_cast<qsizetype>(i);
        QString line = printablePort(ports.at(at)) + u'\t' + outcomeFields(outcomes[i]);
        if (!seats.isEmpty())
            line.prepend(visibleText(portSeats.at(at)) + u'\t');
        printLine(line);
    }
    for (const QString &seat : wanted) {
        if (portSeats.contains(seat))
            continue;
        const LightOutcome missing{"no-port", kSeatNotPluggedIn};
        printLine(visibleText(seat) + QStringLiteral("\t\t") + outcomeFields(missing));
        outcomes.push_back(missing);
    }
    return exitForLights(outcomes);
}

// seats: every adapter with where it is plugged in, its seat and whether a light answers.
int listSeats()
{
    const Seats seats = Seats::load();
    printSeatProblems(seats);
    const QStringList ports = devicePortsAmong(createSystemSerialDeviceMap()->entries());
    if (ports.isEmpty()) {
        printError(noAdapterMessage());
        return kExitNoPort;
    }
    const QHash<QString, QString> usbPaths = systemUsbPaths();
    const std::vector<LightOutcome> outcomes = talkToLights("check", ports, std::nullopt);
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        const QString &port = ports.at(static_cast<qsizetype>(i));
        printLine(QStringList{usbPaths.value(devicePathFor(port)),
                              visibleText(seats.nameFor(seatKey(port, usbPaths))),
                              printablePort(port),
                              outcomeFields(outcomes[i])}
                      .join(u'\t'));
    }
    return exitForLights(outcomes);
}

// seats name PLACE NAME: the user's own seats file gets the name, or loses it.
int nameSeat(const QString &place, const QString &name)
{
    const Seats seats = Seats::load();
    QString key = place;
    QString shownPlace = visibleText(place);
    if (!isUsbPath(place)) {
        const QString path = devicePathFor(place);
        const QStringList adapters = devicePortsAmong(createSystemSerialDeviceMap()->entries());
        const bool listed = std::any_of(adapters.begin(), adapters.end(), [&path](const auto &a) {
            return devicePathFor(a) == path;
        });
        if (path.isEmpty() || !listed) {
            printError(QStringLiteral("%1 にはライトのケーブルがありません。USBの場所"
                                      "（1-1.4.2 のような名前）か、いまつながっているポートを"
                                      "書いてください。lumora-cli seats で分かります。")
                           .arg(visibleText(place)));
            return kExitNoPort;
        }
        key = seatKey(path, systemUsbPaths());
        shownPlace = key == path ? visibleText(path)
                                 : QStringLiteral("%1（USBの場所 %2）").arg(visibleText(path), key);
    }

    SeatsFile own = seats.user();
    if (!own.problem.isEmpty()) {
        printError(QStringLiteral("lumora-cli: ") + own.problem);
        printError(QStringLiteral("そのファイルを直すか消してから、もう一度ためしてください。"));
        return kExitFailure;
    }
    const QString before = own.nameFor(key);
    const QString room = seats.room().nameFor(key);
    if (name.isEmpty() && before.isEmpty()) {
        if (!room.isEmpty()) {
            printError(QStringLiteral("%1 の席の名前「%2」は、部屋全体のファイル %3 に"
                                      "書かれているので、ここでは消せません。")
                           .arg(shownPlace, visibleText(room), visibleText(seats.room().path)));
            return kExitFailure;
        }
        printLine(QStringLiteral("%1 の席には、名前がついていません。").arg(shownPlace));
        return kExitOk;
    }

    setSeatName(own, key, name);
    QString problem;
    if (!writeSeatsFile(own, &problem)) {
        printError(QStringLiteral("lumora-cli: ") + problem);
        return kExitFailure;
    }
    if (name.isEmpty()) {
        printLine(QStringLiteral("%1 の席の名前「%2」を消しました（%3）。")
                      .arg(shownPlace, visibleText(before), visibleText(own.path)));
        if (!room.isEmpty()) {
            printLine(QStringLiteral("これからは、部屋全体の名前「%1」が使われます。")
                          .arg(visibleText(room)));
        }
        return kExitOk;
    }
    printLine(QStringLiteral("%1 の席を「%2」と名づけました（%3）。")
                  .arg(shownPlace, visibleText(name), visibleText(own.path)));
    if (!room.isEmpty() && room != name) {
        printLine(QStringLiteral("部屋全体のファイルにある名前「%1」のかわりに、この名前が"
                                 "使われます。")
                      .arg(visibleText(room)));
    }
    return kExitOk;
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
    if (line->everyLight || !line->seats.isEmpty())
        return runOnAllLights(command, line->file, line->seats);
    if (line->namingSeat)
        return nameSeat(line->seatPlace, line->seatName);
    if (command == "seats")
        return listSeats();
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
