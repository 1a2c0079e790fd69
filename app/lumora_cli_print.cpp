// lumora-cli-print: `lumora-cli print`, which lumora-cli hands its command line to, so that only
// printing loads the page output with Qt Gui and Widgets.

#include "app/cli_command_line.h"
#include "device/virtual_port_registry.h"
#include "files/file_access.h"
#include "report/report_texts.h"
#include "report/worksheet_print.h"
#include "widgets/fonts.h"

#include <QApplication>
#include <QFile>

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace lumora {
namespace {

// The report window's field each worksheet option fills, in the order the options are listed.
constexpr std::array<std::pair<QString WorksheetOptions::*, WorksheetField>, 5> kOptionFields = {{
    {&WorksheetOptions::year, WorksheetField::Year},
    {&WorksheetOptions::schoolClass, WorksheetField::SchoolClass},
    {&WorksheetOptions::number, WorksheetField::Number},
    {&WorksheetOptions::name, WorksheetField::Name},
    {&WorksheetOptions::impressions, WorksheetField::Impressions},
}};

constexpr bool listedInTheSameOrder()
{
    for (std::size_t i = 0; i < kOptionFields.size(); ++i) {
        if (kOptionFields[i].first != kWorksheetOptions[i].value)
            return false;
    }
    return kOptionFields.size() == kWorksheetOptions.size();
}
static_assert(listedInTheSameOrder());

// Why an option's text cannot go on the worksheet, under the rule the report window keeps for
// its field; empty when all of them can.
std::string worksheetOptionProblem(const WorksheetOptions &options)
{
    for (std::size_t i = 0; i < kWorksheetOptions.size(); ++i) {
        const WorksheetOption &option = kWorksheetOptions[i];
        const WorksheetField field = kOptionFields[i].second;
        const WorksheetFieldRule rule = worksheetFieldRule(field);
        const std::string name(option.name);
        switch (worksheetFieldFault(field, options.*option.value)) {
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

int printCommand(const CliCommandLine &line)
{
    if (const std::string problem = worksheetOptionProblem(line.worksheet); !problem.empty())
        return usageError(problem);

    const auto program = openProgram(line.file);
    if (!program)
        return kExitFailure;
    WorksheetFields fields;
    fields.year = line.worksheet.year;
    fields.schoolClass = line.worksheet.schoolClass;
    fields.number = line.worksheet.number;
    fields.name = line.worksheet.name;
    fields.impressions = line.worksheet.impressions;
    ReportTexts texts;
    (void) getProgramText(*program, texts);
    (void) getSensorText(*program, texts);
    QString error;
    if (!printWorksheetToPdf(line.pdf, fields, texts, &error)) {
        printError(QStringLiteral("lumora-cli: ") + error);
        return kExitFailure;
    }
    return kExitOk;
}

int run(std::span<char *> arguments)
{
    int status = kExitOk;
    const std::optional<CliCommandLine> line = readCliCommandLine(arguments, status);
    if (!line)
        return status;
    if (line->command != "print")
        return usageError("lumora-cli-print only prints; " + std::string(line->command)
                          + " is lumora-cli's");
    return printCommand(*line);
}

} // namespace
} // namespace lumora

int main(int argc, char *argv[])
{
    lumora::reportFileSizeLimitAsFullDisk();
    // Printing lays the page out with the widgets' fonts and needs a GUI application, which
    // needs no display for a PDF.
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
    return lumora::finishOutput(
        lumora::run(std::span<char *>(argv, static_cast<std::size_t>(argc))));
}
