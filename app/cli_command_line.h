#pragma once

// The command line of lumora-cli, read the same way by lumora-cli and by lumora-cli-print, the
// program it hands `print` to: the page output brings Qt Gui, Widgets and the display libraries,
// which the other commands have no use for. Qt Core only, so that lumora-cli stays without them.

#include "model/light_program.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace lumora {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kExitLightSaidNo = 3; // refused, silent, or something else came back
constexpr int kExitNoPort = 4;      // no adapter found, or its port could not be opened

// What the pupil's details on the worksheet were given as, before the worksheet's own rules
// have looked at them.
struct WorksheetOptions
{
    QString year;
    QString schoolClass;
    QString number;
    QString name;
    QString impressions;
};

struct WorksheetOption
{
    std::string_view name;
    QString WorksheetOptions::*value;
};

constexpr std::array<WorksheetOption, 5> kWorksheetOptions = {{
    {"--year", &WorksheetOptions::year},
    {"--class", &WorksheetOptions::schoolClass},
    {"--number", &WorksheetOptions::number},
    {"--name", &WorksheetOptions::name},
    {"--impressions", &WorksheetOptions::impressions},
}};

// A command line that passed every check that needs no more than the arguments themselves.
struct CliCommandLine
{
    std::string_view command;
    std::string_view file; // empty for the commands that take none
    bool talksToLight = false;
    QString port; // --port, as given
    bool everyLight = false;
    QStringList seats; // --seat, each once, in the order given
    // seats name PLACE NAME: PLACE a USB path or a port; an empty NAME takes the name away.
    bool namingSeat = false;
    QString seatPlace;
    QString seatName;
    QByteArray pdf; // as the system names it
    WorksheetOptions worksheet;
};

// Reads the command line as lumora-cli takes it. Nothing, with `status` set, when it has been
// answered already: --help and --version printed, or a usage error said on standard error.
std::optional<CliCommandLine> readCliCommandLine(std::span<char *> arguments, int &status);

// Says what is wrong with the command line on standard error; the usage error's exit status.
int usageError(std::string_view message);

// FILE as File Open reads it, named by the very bytes it was given; "Open Error : " and the
// reason on standard error when it cannot be.
std::optional<LightProgram> openProgram(std::string_view path);

void printLine(const QString &text);
void printError(const QString &text);

// The exit status once what the command printed has reached standard output; a full disk or a
// closed pipe behind it is a failure like any other, and is said where it can still be read.
int finishOutput(int status);

} // namespace lumora
