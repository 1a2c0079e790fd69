/*
 * Reads and checks lumora-cli's command line, and gives the commands their shared ways to report
 * on the standard streams. readCliCommandLine walks the arguments once. It puts options into a
 * CliCommandLine and keeps the other words in order. It then looks the first of those words up in
 * kCommands to check how many FILEs are given and which options fit that command. Every refusal
 * goes through usageError and returns nothing with the status set. finishOutput is meant to run
 * last: it turns a standard output that could not be flushed into exit status 1.
 */
#include "app/cli_command_line.h"

#include "device/connection_diagnosis.h"
#include "device/seats.h"
#include "files/file_access.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace lumora {
namespace {

// Written out by --help with fwrite, so its size, not a terminating NUL, decides how much is
// printed.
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
  seats        List the lights' adapters, one line each in the order they are listed, as
               "USB-PATH<TAB>SEAT<TAB>PORT<TAB>OUTCOME<TAB>REASON": where the cable is
               plugged in, the seat name given to that place (empty when none), the port,
               and whether a light answers there, in the words and exit status of
               check --all. Unplug a light and list again to see which line it was.
  seats name PLACE NAME
               Give the place PLACE the seat name NAME in your own seats file. PLACE is a
               USB path as seats lists it (1-1.4.2), or a port (/dev/ttyUSB0), which
               stands for the USB path it is plugged in at now. An empty NAME ("") takes
               your name for PLACE away.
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

A light's seat is where its cable is plugged in: its USB path, which stays the
same when the cable goes back into the same socket, while port names follow the
order the cables were plugged in. A port without a USB path (a built-in port, the
virtual light) is named by the port itself. Seat names are read from your
$XDG_CONFIG_HOME/Lumora/seats.conf and from the room's file: Lumora/seats.conf in
the first folder of $XDG_CONFIG_DIRS (/etc/xdg) that has one, or the file named by
the key classroom/seatsFile in Lumora/Lumora.conf there. Your names go before the
room's. Each line is "PLACE=NAME". Once there are seat names, every line of --all
starts with the port's seat name, empty for a port without one:
"SEAT<TAB>PORT<TAB>OUTCOME<TAB>REASON"; doctor puts the seat before the port too.

check, start, stop and send take --seat NAME, as often as needed, in place of --all:
the lights of those seats only, one line each as with --all (--all may be given too,
and changes nothing). A seat whose light is not plugged in gets a line with an empty
port and the outcome no-port. A seat name that no seats file gives is a wrong
command line, and the known seat names are listed.

FILE is read the way File Open reads it. A file that cannot be read, is not a regular
file (a folder, a device, a pipe), is longer than 4096 bytes, is shorter than 76 bytes or
holds a value the editor refuses gives "Open Error : " and the reason on standard error,
nothing on standard output, and exit status 1.

Exit status: 0 done (the light acknowledged); 1 the file could not be read or written, or
standard output could not be written; 2 wrong command line; 3 the light refused, stayed
silent or answered something else; 4 no adapter was found or its port could not be opened
(the reason on standard error).
)";

// What each command takes, and which of them need the light.
struct CommandShape
{
    // Compared exactly with the first word that is not an option.
    std::string_view name;
    // True asks for exactly two such words (command and FILE), false for exactly one; seats name
    // is checked on its own.
    bool takesFile;
    // Only these commands accept --port, and all of them but doctor accept --all and --seat.
    bool talksToLight;
};

// Searched by name, so the order of the rows does not matter; a word missing from here is an
// unknown command.
constexpr std::array<CommandShape, 11> kCommands = {{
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
    {"seats", false, false},
}};

// seats name PLACE NAME
constexpr std::string_view kSeatsName = "name";

// Finds the WorksheetOptions field for an option name through the member pointer in
// kWorksheetOptions. Only the bare name matches, so "--year=3" is not taken here and later counts
// as an unknown option. Returns nullptr for any other argument.
QString *worksheetOption(WorksheetOptions &options, std::string_view name)
{
    for (const WorksheetOption &option : kWorksheetOptions) {
        if (option.name == name)
            return &(options.*option.value);
    }
    return nullptr;
}

} // namespace

// Uses %.*s because a string_view need not end in NUL. It returns kExitUsage so that callers can
// return its result directly.
int usageError(std::string_view message)
{
    std::fprintf(stderr,
                 "lumora-cli: %.*s\nTry 'lumora-cli --help'.\n",
                 static_cast<int>(message.size()),
                 message.data());
    return kExitUsage;
}

// Options may come before or after the command; arguments[0], the program's own name, is skipped.
// The first error found in argument order is the one reported.
std::optional<CliCommandLine> readCliCommandLine(std::span<char *> arguments, int &status)
{
    // Sets the caller's status and yields the empty result in one step, so each refusal is a
    // single return.
    const auto answered = [&status](int exitStatus) {
        status = exitStatus;
        return std::nullopt;
    };
    std::vector<std::string_view> positional;
    CliCommandLine line;
    // Remembers --pdf or any worksheet option, so that every command other than print can be
    // refused once the command is known.
    bool worksheetGiven = false;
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
        // Before "--", even the bare word help shows the help wherever it stands, so a FILE named
        // help must come after "--".
        if (argument == "--help" || argument == "-h" || argument == "help") {
            std::fwrite(kHelp.data(), 1, kHelp.size(), stdout);
            return answered(kExitOk);
        }
        if (argument == "--version") {
            std::fputs("lumora-cli " LUMORA_VERSION "\n", stdout);
            return answered(kExitOk);
        }
        // The next argument is taken as it stands, even when it starts with "-"; only a missing or
        // empty one is refused.
        if (argument == "--port") {
            if (i + 1 >= arguments.size() || std::string_view(arguments[i + 1]).empty())
                return answered(usageError("--port needs a device path"));
            line.port = QString::fromLocal8Bit(arguments[++i]);
        } else if (argument.starts_with("--port=")) {
            // substr(7) skips "--port=". The rest is the tail of a NUL-terminated argument, so
            // data() can be read as a C string.
            line.port = QString::fromLocal8Bit(argument.substr(7).data());
            if (line.port.isEmpty())
                return answered(usageError("--port needs a device path"));
        } else if (argument == "--all") {
            line.everyLight = true;
        } else if (argument == "--seat" || argument.starts_with("--seat=")) {
            QString seat;
            if (argument == "--seat") {
                if (i + 1 >= arguments.size())
                    return answered(usageError("--seat needs a seat name"));
                seat = QString::fromLocal8Bit(arguments[++i]);
            } else {
                seat = QString::fromLocal8Bit(argument.substr(7).data());
            }
            seat = seat.trimmed();
            if (seat.isEmpty())
                return answered(usageError("--seat needs a seat name"));
            if (!line.seats.contains(seat))
                line.seats.append(seat);
        } else if (argument == "--pdf") {
            if (i + 1 >= arguments.size())
                return answered(usageError("--pdf needs a value"));
            // Kept as raw bytes, not decoded, because it names the output file as the system names
            // it.
            line.pdf = QByteArray(arguments[++i]);
            worksheetGiven = true;
        } else if (QString *value = worksheetOption(line.worksheet, argument)) {
            if (i + 1 >= arguments.size())
                return answered(usageError(std::string(argument) + " needs a value"));
            *value = QString::fromLocal8Bit(arguments[++i]);
            worksheetGiven = true;
        } else if (argument.starts_with("-") && argument.size() > 1) {
            return answered(usageError("unknown option '" + std::string(argument) + "'"));
        } else {
            positional.push_back(argument);
        }
    }
    if (positional.empty())
        return answered(usageError("no command given"));
    // Example: "lumora-cli --port /dev/ttyUSB0 check" leaves positional = {"check"}, so the
    // command is check.
    const std::string_view command = positional[0];

    const auto shape = std::find_if(kCommands.begin(),
                                    kCommands.end(),
                                    [command](const CommandShape &c) { return c.name == command; });
    if (shape == kCommands.end())
        return answered(usageError("unknown command '" + std::string(command) + "'"));
    // "seats name 1-1.4.2 Desk3" gives four words and names a seat. Plain "seats" needs exactly
    // one word, like any command that takes no FILE.
    const bool namingSeat = command == "seats" && positional.size() > 1
                            && positional[1] == kSeatsName;
    if (namingSeat) {
        if (positional.size() != 4)
            return answered(usageError("seats name takes a PLACE and a NAME"));
        line.namingSeat = true;
        line.seatPlace = QString::fromLocal8Bit(positional[2].data()).trimmed();
        line.seatName = QString::fromLocal8Bit(positional[3].data()).trimmed();
        if (line.seatPlace.isEmpty())
            return answered(usageError("seats name needs a PLACE"));
        // An empty NAME is let through because it removes a name; any other must pass
        // seatNameProblem.
        if (!line.seatName.isEmpty() && !seatNameProblem(line.seatName).isEmpty()) {
            return answered(usageError("'" + visibleText(line.seatName).toStdString()
                                       + "' cannot be a seat name: at most "
                                       + std::to_string(kMaxSeatNameLength)
                                       + " characters, without line breaks or other invisible "
                                         "ones"));
        }
    } else if (positional.size() != (shape->takesFile ? 2u : 1u)) {
        return answered(
            usageError(std::string(command)
                       + (shape->takesFile ? " takes exactly one FILE" : " takes no FILE")));
    }
    // Checked after the command is known, because the loop cannot tell yet which command --port
    // goes with.
    if (!line.port.isEmpty() && !shape->talksToLight)
        return answered(
            usageError(std::string(command) + " does not talk to the light; --port is not for it"));
    // "--port :" is nothing once the colon a port text may end with is gone.
    if (!line.port.isEmpty() && devicePathFor(line.port).isEmpty())
        return answered(
            usageError("--port '" + visibleText(line.port).toStdString() + "' names no device"));

    if (worksheetGiven && command != "print")
        return answered(usageError(std::string(command) + " takes no worksheet options"));
    if (line.everyLight) {
        // doctor talks to the light, but only ever through one port, so it alone among those
        // commands refuses --all and --seat.
        if (!shape->talksToLight || command == "doctor")
            return answered(usageError(std::string(command) + " takes no --all"));
        if (!line.port.isEmpty())
            return answered(usageError("--all and --port exclude each other"));
    }
    if (!line.seats.isEmpty()) {
        if (!shape->talksToLight || command == "doctor")
            return answered(usageError(std::string(command) + " takes no --seat"));
        if (!line.port.isEmpty())
            return answered(usageError("--seat and --port exclude each other"));
    }
    // Only print needs --pdf; the other worksheet options may be left out.
    if (command == "print" && line.pdf.isEmpty())
        return answered(usageError("print needs --pdf OUT"));

    // command and file are views into the argument strings, so they stay valid only while those
    // strings do.
    line.command = command;
    line.file = shape->takesFile ? positional[1] : std::string_view();
    line.talksToLight = shape->talksToLight;
    return line;
}

std::optional<LightProgram> openProgram(std::string_view path)
{
    // The path's bytes are passed on unchanged, so a file name that is not valid text still opens.
    auto program = openProgramFile(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
    if (!program) {
        std::fprintf(stderr, "Open Error : %s\n", program.message().c_str());
        return std::nullopt;
    }
    return *program;
}

void printLine(const QString &text)
{
    // qPrintable converts to the local 8-bit encoding; a newline is added after each line.
    std::fprintf(stdout, "%s\n", qPrintable(text));
}

void printError(const QString &text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
}

int finishOutput(int status)
{
    // ferror also catches a write that failed before this point, even when the flush itself
    // succeeds.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        // errno may already be 0 by then; EIO gives the message a reason in that case.
        const int error = errno != 0 ? errno : EIO;
        std::fprintf(stderr,
                     "lumora-cli: could not write to standard output: %s\n",
                     std::strerror(error));
        // Replaces whatever status the command returned, so output lost to a full disk or a closed
        // pipe is never reported as success.
        return kExitFailure;
    }
    return status;
}

} // namespace lumora
