// lumora-cli: the editor's command-line companion, for teachers, scripts and tests.

#include "model/program_file.h"
#include "model/transfer_frame.h"
#include "report/report_texts.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumora {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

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
  --help       Show this help.

FILE is read the way File Open reads it. A file that cannot be read, is shorter than
76 bytes or holds a value the editor refuses gives "Open Error : " and the reason on
standard error, nothing on standard output, and exit status 1. A wrong command line
gives exit status 2.
)";

int usageError(std::string_view message)
{
    std::fprintf(stderr,
                 "lumora-cli: %.*s\nTry 'lumora-cli --help'.\n",
                 static_cast<int>(message.size()),
                 message.data());
    return kExitUsage;
}

// Reads the whole file, or says why not in the system's words.
Expected<std::vector<std::uint8_t>> readWholeFile(const std::string &path)
{
    struct Closer
    {
        void operator()(std::FILE *file) const { std::fclose(file); }
    };
    errno = 0;
    std::unique_ptr<std::FILE, Closer> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return Status::failure(std::strerror(errno));

    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[4096];
    for (;;) {
        const std::size_t count = std::fread(chunk, 1, sizeof chunk, file.get());
        bytes.insert(bytes.end(), chunk, chunk + count);
        if (count < sizeof chunk)
            break;
    }
    if (std::ferror(file.get()))
        return Status::failure(std::strerror(errno ? errno : EIO));
    return bytes;
}

Expected<LightProgram> openProgram(const std::string &path)
{
    const auto bytes = readWholeFile(path);
    if (!bytes)
        return Status::failure(bytes.message());
    return readProgramFile(*bytes);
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

int run(std::span<char *> arguments)
{
    if (arguments.size() < 2)
        return usageError("no command given");
    const std::string_view command = arguments[1];
    if (command == "--help" || command == "-h" || command == "help") {
        std::fwrite(kHelp.data(), 1, kHelp.size(), stdout);
        return kExitOk;
    }
    if (command != "frame" && command != "image" && command != "show")
        return usageError("unknown command '" + std::string(command) + "'");
    if (arguments.size() != 3)
        return usageError(std::string(command) + " takes exactly one FILE");

    const auto program = openProgram(arguments[2]);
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
    return std::fflush(stdout) == 0 ? kExitOk : kExitFailure;
}

} // namespace
} // namespace lumora

int main(int argc, char *argv[])
{
    return lumora::run(std::span<char *>(argv, static_cast<std::size_t>(argc)));
}
