/*
 * Runs lumora-cli as a separate process and checks its exit status, standard output and standard
 * error for each command: frame, image, show, print, the device commands, doctor, ports and seats.
 * runCli and runShell start the binary and return a CliResult; runShell is for what needs a shell,
 * such as redirections, ulimit or file names that are not UTF-8. The fixtures build on one
 * another: LumoraCliTest gives each test a temporary folder for program files, LumoraCliDeviceTest
 * adds one virtual light on a pseudo-terminal with a private runtime folder,
 * LumoraCliClassroomTest registers four lights for discovery, and LumoraCliSeatsTest adds
 * configuration folders for seat names. Across the tests, exit status 0 means done, 1 an
 * unreadable file or output, 2 a usage error, 3 lights that opened but were silent or answered
 * wrongly, and 4 no port to open.
 */
#include "device/serial_channel.h"
#include "device/virtual_port_registry.h"
#include "example_programs.h"
#include "model/program_file.h"
#include "model/transfer_frame.h"
#include "sim/pty_light.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "missing_port.h"
#include "pdf_words.h"
#include "private_runtime.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

namespace lumora {
namespace {

// What one run of the command left behind: its exit status and everything it wrote on standard
// output and standard error.
struct CliResult
{
    // Stays -1 only while a CliResult is default-constructed and not yet assigned, as in the
    // read-only test before either branch runs.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Starts the built lumora-cli at LUMORA_CLI_PATH with the given environment and waits for it.
// `inChild` runs in the child after the fork and before the exec, so limits set there apply to
// lumora-cli alone and not to the test process.
CliResult runCli(const QStringList &arguments,
                 const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
                 const std::function<void()> &inChild = {})
{
    QProcess process;
    process.setProcessEnvironment(environment);
    // Only set when given, so the default empty function leaves the child's start as Qt does it.
    if (inChild)
        process.setChildProcessModifier(inChild);
    process.start(QStringLiteral(LUMORA_CLI_PATH), arguments);
    // EXPECT rather than ASSERT, so a hung or crashed run is reported and the caller still gets
    // whatever was captured to print in its own messages.
    EXPECT_TRUE(process.waitForFinished(30000)) << "lumora-cli did not finish";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

// Runs a shell script with $CLI naming lumora-cli, for what QProcess cannot express: file
// names that are not UTF-8 (written with printf escapes) and redirections.
CliResult runShell(const QString &script, const QString &workingFolder = QString())
{
    // Unlike runCli, this does not check that the shell exited normally; callers judge only the
    // exit code and the output.
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("CLI"), QStringLiteral(LUMORA_CLI_PATH));
    process.setProcessEnvironment(environment);
    // With no folder given, the script runs in the test's own current folder, so relative names in
    // the script refer to that.
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    // Extra words after the script in the script text itself become $0, $1 and so on inside nested
    // `sh -c` and `bash -c` calls, which keeps paths out of the quoting.
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
    EXPECT_TRUE(process.waitForFinished(30000)) << "the script did not finish";
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

// In the child: writes beyond `bytes` fail as on a full disk, for root too.
std::function<void()> diskFullAfter(rlim_t bytes)
{
    // The lambda captures the byte count by value, because it runs later, in the child, after this
    // function has returned.
    return [bytes] {
        // Without this, exceeding RLIMIT_FSIZE sends SIGXFSZ and kills the process; ignored, the
        // write fails with EFBIG instead, which the CLI must report like a full disk.
        std::signal(SIGXFSZ, SIG_IGN);
        // Reads the current limits so that only the soft limit is lowered and the hard limit stays
        // as it was.
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        // With 4096, as the failed-PDF test uses, a worksheet of some 13 kB cannot be written
        // whole.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    };
}

// Each test gets a fresh temporary folder, removed with its contents when the fixture is
// destroyed.
class LumoraCliTest : public testing::Test
{
protected:
    // Returns the path even if opening or writing failed; the failure is recorded as a non-fatal
    // expectation, and the caller's own checks then fail on the missing file.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(file.write(bytes), bytes.size());
        return path;
    }

    // Writes the program as the editor's file image, so the CLI reads exactly the bytes a saved
    // program has.
    QString writeProgram(const QString &name, const LightProgram &program)
    {
        const FileImage image = buildFileImage(program);
        return writeFile(name,
                         QByteArray(reinterpret_cast<const char *>(image.data()),
                                    static_cast<qsizetype>(image.size())));
    }

    // Every file a test writes, and every PDF path from LumoraCliPrintTest, lives here.
    QTemporaryDir m_dir;
};

// Formats the bytes as lowercase two-digit hex separated by single spaces, with one trailing
// newline, the form frame and image print; {2, 255} gives "02 ff\n". The four-character buffer
// holds " ff" and its terminating NUL, so each value must be within 0 to 255.
std::string hexLine(const std::vector<int> &bytes)
{
    std::string line;
    char buffer[4];
    for (const int byte : bytes) {
        std::snprintf(buffer, sizeof buffer, line.empty() ? "%02x" : " %02x", byte);
        line += buffer;
    }
    return line + "\n";
}

// frame prints the transfer frame built from the program file as one hex line.
TEST_F(LumoraCliTest, FramePrintsTheTransferFrame)
{
    const QString path = writeProgram("example.dat", test::threeStepExample());
    const CliResult result = runCli({"frame", path});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.err.isEmpty());

    // Assembled piece by piece: 4 + 21 + 3 + 21 + 3 + 21 + 6 = 79 bytes, the same length the
    // simulator's log test compares.
    std::vector<int> expected = {0x02, 0x01, 0x02, 0x00};
    expected.insert(expected.end(), 21, 0xff);
    expected.insert(expected.end(), {0x01, 0x02, 0x13});
    expected.insert(expected.end(), 21, 0x00);
    expected.insert(expected.end(), {0x40, 0xc3, 0x00});
    expected.insert(expected.end(), 21, 0x00);
    expected.insert(expected.end(), {0x84, 0x86, 0x00, 0xff, 0x92, 0x03});
    EXPECT_EQ(result.out.toStdString(), hexLine(expected));
}

TEST_F(LumoraCliTest, ImageIsWhatSaveWouldWriteForTheRestoredProgram)
{
    // A longer file with a stray start byte and a hidden, switched-off sensor: the image is
    // the one of the program as File Open restores it, always 76 bytes.
    QByteArray bytes(80, '\0');
    // The stray start byte at the front; the expected image shows a different first byte.
    bytes[0] = 9;
    // Positions 1 to 24 are filled with 0xff, then position 1 is overwritten with 4, which leaves
    // positions 2 to 24, 23 bytes, at 0xff, as the expected image has them.
    for (int i = 1; i <= 24; ++i)
        bytes[i] = static_cast<char>(0xff);
    bytes[1] = 4;
    // Positions 25 and 75 are changed from zero, and the file is 80 bytes long, four more than an
    // image; in the expected image position 25 reads 0x15 and the last byte reads 0x80.
    bytes[25] = static_cast<char>(200);
    bytes[75] = 1;
    const CliResult result = runCli({"image", writeFile("odd.dat", bytes)});
    EXPECT_EQ(result.exitCode, 0);

    // 2 + 23 + 1 + 49 + 1 = 76 bytes, the image length whatever length the input had.
    std::vector<int> expected = {0x02, 0x04};
    expected.insert(expected.end(), 23, 0xff);
    expected.push_back(0x15);
    expected.insert(expected.end(), 47 + 2, 0x00);
    expected.push_back(0x80);
    EXPECT_EQ(result.out.toStdString(), hexLine(expected));
}

TEST_F(LumoraCliTest, ShowPrintsTheListingAndTheSensorText)
{
    const CliResult result = runCli({"show", writeProgram("five.dat", test::fiveStepExample())});
    EXPECT_EQ(result.exitCode, 0);
    const std::string out = result.out.toStdString();
    // rfind(text, 0) == 0 is a starts-with check: the listing opens with CRLF, 30 spaces and the
    // LED heading, and every line ends in CRLF.
    EXPECT_EQ(out.rfind("\r\n" + std::string(30, ' ') + "LED\r\n", 0), 0u);
    // The step columns have fixed widths: step number, 7 spaces, the light text, 12 spaces, the
    // next column.
    EXPECT_NE(out.find("  04" + std::string(7, ' ') + "連続点灯" + std::string(12, ' ') + "消灯"),
              std::string::npos);
    // The sensor text follows the last step line directly.
    EXPECT_NE(out.find("  24" + std::string(51, ' ') + "\r\n\r\n\r\n\r\n 光センサー制御\r\n"),
              std::string::npos);
    EXPECT_TRUE(out.ends_with(" 赤外線センサー\r\n" + std::string(61, '_') + "\r\n ・オフ\r\n"));
}

// Every reason the file cannot be opened is tried with each of the three reading commands.
TEST_F(LumoraCliTest, UnreadableFilesGiveOpenErrorAndNoOutput)
{
    // A full-length 76-byte file that is rejected only for the value at position 74, as the
    // expected reason names the sound sensor's sensitivity.
    QByteArray badSound(76, '\0');
    badSound[74] = static_cast<char>(140);
    const std::vector<std::pair<QString, std::string>> cases = {
        {m_dir.filePath("missing.dat"), "ファイルが見つかりません"},
        {m_dir.path(), "フォルダーです"},
        {writeFile("empty.dat", {}), "0 バイト"},
        {writeFile("short.dat", QByteArray(75, '\0')), "75 バイト"},
        {writeFile("sound.dat", badSound), "音センサーの感度"},
    };
    // Five cases times three commands, 15 runs: each must fail with 1, print nothing on standard
    // output, and begin its error with "Open Error : " followed by the reason.
    for (const auto &[path, reason] : cases) {
        for (const char *command : {"frame", "image", "show"}) {
            const CliResult result = runCli({command, path});
            EXPECT_EQ(result.exitCode, 1) << command << " " << path.toStdString();
            EXPECT_TRUE(result.out.isEmpty()) << command;
            const std::string err = result.err.toStdString();
            // A starts-with check again: the prefix must be at position 0, not just somewhere in
            // the text.
            EXPECT_EQ(err.rfind("Open Error : ", 0), 0u) << err;
            EXPECT_NE(err.find(reason), std::string::npos) << err;
        }
    }
}

// Whatever a FILE argument names, the command answers at once and within a few KiB of
// memory: endless devices, pipes nobody writes to and huge files are refused unread.
TEST_F(LumoraCliTest, OnlySmallRegularFilesAreRead)
{
    // A link with a .dat name that leads to /dev/zero, so reading it would never end.
    const QString zero = m_dir.filePath("zero.dat");
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    const QString fifo = m_dir.filePath("fifo.dat");
    // A FIFO with no writer: opening it for reading would block for ever.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString sparse = m_dir.filePath("sparse.dat");
    {
        QFile file(sparse);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // qint64(2) << 30 is 2147483648 bytes; resizing a fresh file only sets its length, so the
        // file is large but holds no data blocks.
        ASSERT_TRUE(file.resize(qint64(2) << 30)) << "a 2 GiB file that takes no disk";
    }
    const QByteArray image = QByteArray(76, '\0');
    // 76 + 4021 = 4097 bytes, one past the 4096-byte limit.
    const QString overLimit = writeFile("over.dat", image + QByteArray(4096 - 76 + 1, 'x'));

    // Six paths times four commands, 24 runs.
    const std::vector<std::pair<QString, std::string>> refused = {
        {zero, "ふつうのファイルではない"},
        {QStringLiteral("/dev/urandom"), "ふつうのファイルではない"},
        {QStringLiteral("/dev/ptmx"), "ふつうのファイルではない"},
        {fifo, "ふつうのファイルではない"},
        {sparse, "長すぎます"},
        {overLimit, "長すぎます"},
    };
    for (const auto &[path, reason] : refused) {
        for (const char *command : {"frame", "image", "show", "send"}) {
            QStringList arguments = {command, path};
            // send needs a port; a missing one gives 4 only once the file has been read, so exit 1
            // here proves the file was refused before any port was looked for.
            if (std::string_view(command) == "send")
                arguments << "--port" << test::missingPortPath();
            const CliResult result = runCli(arguments);
            EXPECT_EQ(result.exitCode, 1) << command << " " << path.toStdString();
            EXPECT_TRUE(result.out.isEmpty()) << command;
            const std::string err = result.err.toStdString();
            EXPECT_EQ(err.rfind("Open Error : ", 0), 0u) << err;
            EXPECT_NE(err.find(reason), std::string::npos) << err;
        }
    }

    // Up to the limit, the first 76 bytes are the program and the rest is ignored.
    const QString atLimit = writeFile("limit.dat", image + QByteArray(4096 - 76, 'x'));
    // Exactly 4096 bytes, the largest length still read.
    const CliResult accepted = runCli({"image", atLimit});
    EXPECT_EQ(accepted.exitCode, 0) << accepted.err.toStdString();
    // The image of the 4096-byte file must equal that of the bare 76-byte image, so everything
    // after byte 76 had no effect.
    EXPECT_EQ(accepted.out, runCli({"image", writeFile("plain.dat", image)}).out);
}

// A command whose output went nowhere has not done its job, and says so where it can.
TEST_F(LumoraCliTest, AnOutputThatCannotBeWrittenIsAFailure)
{
    const QString path = writeProgram("p.dat", test::threeStepExample());
    for (const QString &command : {QStringLiteral("frame"),
                                   QStringLiteral("image"),
                                   QStringLiteral("show"),
                                   QStringLiteral("--help"),
                                   QStringLiteral("--version")}) {
        // Options run bare; file commands get the path in single quotes, which keeps the temporary
        // folder's path one shell word.
        const QString arguments = command.startsWith(u'-')
                                      ? command
                                      : command + QStringLiteral(" '") + path + u'\'';
        // On Linux every write to /dev/full fails with ENOSPC, so each command must notice the
        // failed write of its own output and exit 1.
        const CliResult full = runShell(QStringLiteral("\"$CLI\" %1 >/dev/full").arg(arguments));
        EXPECT_EQ(full.exitCode, 1) << command.toStdString();
        EXPECT_TRUE(full.err.contains("standard output")) << full.err.toStdString();

        // /dev/null accepts everything; exit 0 there shows the failure above came from the output
        // alone.
        const CliResult fine = runShell(QStringLiteral("\"$CLI\" %1 >/dev/null").arg(arguments));
        EXPECT_EQ(fine.exitCode, 0) << command.toStdString() << fine.err.toStdString();
    }
}

TEST_F(LumoraCliTest, DoubleDashEndsTheOptions)
{
    const LightProgram program = test::threeStepExample();
    // A program file whose name begins with a dash, written in m_dir; both runs below use the
    // relative name from inside that folder.
    writeProgram("-dash.dat", program);
    const CliResult dashed = runShell(QStringLiteral("\"$CLI\" frame -- -dash.dat"), m_dir.path());
    EXPECT_EQ(dashed.exitCode, 0) << dashed.err.toStdString();
    // After --, the name is taken as a file, so the output must match that of the same program
    // under a plain name.
    EXPECT_EQ(dashed.out, runCli({"frame", writeProgram("plain.dat", program)}).out);

    const CliResult unknown = runShell(QStringLiteral("\"$CLI\" frame -dash.dat"), m_dir.path());
    // Usage errors exit 2.
    EXPECT_EQ(unknown.exitCode, 2) << "without --, it is an option";
}

// File names are bytes to the system; a name that is not UTF-8 must reach it unchanged.
TEST_F(LumoraCliTest, FileNamesThatAreNotUtf8AreKept)
{
    writeProgram("source.dat", test::threeStepExample());
    // The doubled backslash leaves \377 in the shell text, so printf writes byte 0xff into the
    // name, which is not valid UTF-8.
    const CliResult made = runShell(QStringLiteral("cp source.dat \"$(printf 'p\\377.dat')\""),
                                    m_dir.path());
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();

    const CliResult frame = runShell(QStringLiteral("\"$CLI\" frame \"$(printf 'p\\377.dat')\""),
                                     m_dir.path());
    EXPECT_EQ(frame.exitCode, 0) << frame.err.toStdString();
    // Same bytes read, same frame printed as for the UTF-8 named copy.
    EXPECT_EQ(frame.out, runCli({"frame", m_dir.filePath("source.dat")}).out);

    // Port errors give 4; file errors would give 1.
    const CliResult send = runShell(QStringLiteral(
                                        "\"$CLI\" send \"$(printf 'p\\377.dat')\" --port %1")
                                        .arg(test::missingPortPath()),
                                    m_dir.path());
    EXPECT_EQ(send.exitCode, 4) << "the file was read; only the port is missing: "
                                << send.err.toStdString();

    // The output PDF's name has the same non-UTF-8 byte.
    const CliResult print = runShell(QStringLiteral("\"$CLI\" print \"$(printf 'p\\377.dat')\" "
                                                    "--pdf \"$(printf 'sheet\\377.pdf')\""),
                                     m_dir.path());
    EXPECT_EQ(print.exitCode, 0) << print.err.toStdString();
    // The name is built from raw bytes and checked with stat(), so no decoding by Qt can hide a
    // changed name.
    const QByteArray pdfName = QFile::encodeName(m_dir.path()) + "/sheet\xff.pdf";
    struct stat info
    {};
    // stat() returning 0 means a file exists under exactly those bytes; a size above zero means
    // something was written into it.
    EXPECT_EQ(::stat(pdfName.constData(), &info), 0) << "written under its own name";
    EXPECT_GT(info.st_size, 0);
}

TEST_F(LumoraCliTest, UsageErrorsExitWithTwo)
{
    // An empty program is enough: each argument list fails before the file's contents matter.
    const QString path = writeProgram("ok.dat", LightProgram{});
    // No arguments, a command without its file, one file too many, an unknown command, and a
    // command spelled as an option.
    for (const QStringList &arguments : std::vector<QStringList>{{},
                                                                 {"frame"},
                                                                 {"frame", path, path},
                                                                 {"paint", path},
                                                                 {"--frame", path}}) {
        const CliResult result = runCli(arguments);
        EXPECT_EQ(result.exitCode, 2) << arguments.join(' ').toStdString();
        // A usage error writes only to standard error.
        EXPECT_TRUE(result.out.isEmpty());
        EXPECT_FALSE(result.err.isEmpty());
    }
}

TEST_F(LumoraCliTest, HelpNamesEveryCommand)
{
    const CliResult result = runCli({"--help"});
    EXPECT_EQ(result.exitCode, 0);
    // Every command, option and error label named in the help must appear in --help's standard
    // output.
    for (const char *word : {"frame FILE",
                             "image FILE",
                             "show FILE",
                             "ports",
                             "check",
                             "start",
                             "stop",
                             "send FILE",
                             "--port PATH",
                             "seats name PLACE NAME",
                             "--seat NAME",
                             "classroom/seatsFile",
                             "--version",
                             "Open Error"})
        EXPECT_TRUE(result.out.contains(word)) << word;
}

// What a teacher or a bug report quotes: the name and the version the build was made from.
TEST_F(LumoraCliTest, VersionIsTheProjectVersion)
{
    const CliResult result = runCli({"--version"});
    EXPECT_EQ(result.exitCode, 0);
    // LUMORA_VERSION is a string macro joined with the literals around it, so the line must be
    // "lumora-cli", one space, the version and a newline.
    EXPECT_EQ(result.out, QByteArray("lumora-cli " LUMORA_VERSION "\n"));
    EXPECT_TRUE(result.err.isEmpty()) << result.err.toStdString();
}

// The worksheet as lumora-cli prints it: the same page the report window prints.
class LumoraCliPrintTest : public LumoraCliTest
{
protected:
    // Only a path in the test's folder; no file is made.
    QString pdf(const QString &name) { return m_dir.filePath(name); }
};

// Within a millimetre or two of where the worksheet puts it.
void expectNear(const test::PdfWord *word, double left, double top, const char *what)
{
    // ASSERT inside a void helper returns from the helper only, so a missing word fails its check
    // and the test goes on to the next word.
    ASSERT_NE(word, nullptr) << what;
    EXPECT_NEAR(word->left, left, 0.15) << what;
    EXPECT_NEAR(word->top, top, 0.35) << what;
}

TEST_F(LumoraCliPrintTest, DetailsListingAndSensorsSitWhereTheWorksheetPutsThem)
{
    const QString out = pdf(QStringLiteral("sheet.pdf"));
    // Every worksheet field is filled, so each can be found at its place on the page.
    const CliResult result = runCli({"print",
                                     writeProgram("three.dat", test::threeStepExample()),
                                     "--pdf",
                                     out,
                                     "--year",
                                     "5",
                                     "--class",
                                     "2",
                                     "--number",
                                     "17",
                                     "--name",
                                     "やまだはなこ",
                                     "--impressions",
                                     "赤と緑がきれいに光りました。"});
    // ASSERT, because without a PDF there is nothing to inspect below.
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(test::pdfPageCount(out), 1);
    const auto words = test::pdfWords(out);
    ASSERT_FALSE(words.empty());

    // Coordinates are as pdfWords reports them: left from the page's left edge, top from its top,
    // in the same unit as the 21.0 page width used in the wrapping test.
    expectNear(test::findWord(words, "5"), 2, 3.0, "year");
    expectNear(test::findWord(words, "年"), 3, 3.0, "年");
    expectNear(test::findWord(words, "2"), 4, 3.0, "class");
    expectNear(test::findWord(words, "組"), 5, 3.0, "組");
    expectNear(test::findWord(words, "17"), 6, 3.0, "number");
    expectNear(test::findWord(words, "番"), 7, 3.0, "番");
    expectNear(test::findWord(words, "名前"), 8.5, 3.0, "名前");
    expectNear(test::findWord(words, "やまだはなこ"), 9.8, 3.0, "name");
    expectNear(test::findWord(words, "制御プログラム"), 2, 5.5, "制御プログラム");
    expectNear(test::findWord(words, "センサー制御"), 11.2, 5.5, "センサー制御");
    expectNear(test::findWord(words, "順序"), 2, 7.0, "heading");
    expectNear(test::findWord(words, "光センサー制御"), 11.2, 7.0, "light section");
    expectNear(test::findWord(words, "音センサー"), 11.2, 9.4, "sound section");
    expectNear(test::findWord(words, "赤外線センサー"), 11.2, 11.2, "infrared section");
    expectNear(test::findWord(words, "感想"), 2, 22, "感想");

    // The 24 step lines, one under the other from 7.5 cm, each starting with its number.
    double previousTop = 7.0;
    for (int step = 1; step <= 24; ++step) {
        // Pads to two digits with zeros: step 1 gives "01", step 24 gives "24".
        const QString number = QStringLiteral("%1").arg(step, 2, 10, QChar(u'0'));
        const auto line = std::find_if(words.begin(), words.end(), [&](const test::PdfWord &w) {
            // Only words below 7.2 count; this skips words higher up with the same text, such as
            // "17", which is also the pupil's number at top 3.0.
            return w.text == number && w.top > 7.2;
        });
        ASSERT_NE(line, words.end()) << number.toStdString();
        // Each step line must be strictly lower than the one before, so the 24 lines are in order
        // and none overlap.
        EXPECT_GT(line->top, previousTop) << number.toStdString();
        EXPECT_LT(line->top, 22.0) << number.toStdString();
        previousTop = line->top;
    }
    // The last of them ends clearly above "感想".
    double lastBottom = 0.0;
    // Gathers the bottom edge of every word on the last step line within the left column; left <
    // 10.5 keeps out the sensor column at 11.2.
    for (const test::PdfWord &word : words) {
        if (std::abs(word.top - previousTop) < 0.05 && word.left < 10.5)
            lastBottom = std::max(lastBottom, word.bottom);
    }
    // The last step line must end at least 0.3 above the top of the impressions heading.
    EXPECT_GE(test::findWord(words, "感想")->top - lastBottom, 0.3);
    EXPECT_NE(test::findWord(words, "リピート開始"), nullptr);
    EXPECT_NE(test::findWord(words, "リピート03回"), nullptr);
    EXPECT_NE(test::findWord(words, "明るい＋点灯"), nullptr);

    // The impressions text is looked up by its opening words.
    const test::PdfWord *impressions = test::findWord(words, "赤と緑", true);
    ASSERT_NE(impressions, nullptr);
    // Below 22.3, under the impressions heading at 22, and starting at the left margin of 2.0.
    EXPECT_GT(impressions->top, 22.3);
    EXPECT_NEAR(impressions->left, 2.0, 0.15);
}

TEST_F(LumoraCliPrintTest, HiddenSoundSensorPrintsOff)
{
    const QString out = pdf(QStringLiteral("empty.pdf"));
    // An empty program, with no worksheet options at all.
    ASSERT_EQ(runCli({"print", writeProgram("empty.dat", LightProgram{}), "--pdf", out}).exitCode,
              0);
    const auto words = test::pdfWords(out);
    const test::PdfWord *sound = test::findWord(words, "音センサー");
    ASSERT_NE(sound, nullptr);
    bool offUnderSound = false;
    // The sound section's heading sits at 9.4, so an "オフ" within 0.35 of 10.0 is the line just
    // under it.
    for (const test::PdfWord &word : words) {
        if (word.text == QStringLiteral("オフ") && std::abs(word.top - 10.0) < 0.35)
            offUnderSound = true;
    }
    EXPECT_TRUE(offUnderSound);
    // Empty fields print nothing, the labels regardless.
    EXPECT_NE(test::findWord(words, "年"), nullptr);
    // No --year was given, so no "5" may appear.
    EXPECT_EQ(test::findWord(words, "5"), nullptr);
}

TEST_F(LumoraCliPrintTest, LongImpressionsWrapBetweenTheMargins)
{
    const QString out = pdf(QStringLiteral("long.pdf"));
    QString impressions;
    // Repeats the sentence until there are at least 270 characters, then cuts to 280, the longest
    // text --impressions accepts; 281 is refused in the options test.
    while (impressions.size() < 270)
        impressions += QStringLiteral("ライトがとてもきれいに光って、みんなでおどろきました。");
    impressions = impressions.left(280);
    ASSERT_EQ(runCli({"print",
                      writeProgram("five.dat", test::fiveStepExample()),
                      "--pdf",
                      out,
                      "--impressions",
                      impressions})
                  .exitCode,
              0);
    const auto words = test::pdfWords(out);
    int linesBelow = 0;
    for (const test::PdfWord &word : words) {
        // Every word below 22.3 on the first page belongs to the impressions, and each must keep
        // within 2.0 of each side of the 21.0-wide page, with small tolerances.
        if (word.top > 22.3 && word.page == 1) {
            ++linesBelow;
            EXPECT_GE(word.left, 2.0 - 0.1) << word.text.toStdString();
            EXPECT_LE(word.right, 21.0 - 2.0 + 0.15) << word.text.toStdString();
        }
    }
    // Counts words, not lines; three or more words below the heading is taken as the lower bound.
    EXPECT_GE(linesBelow, 3) << "280 characters take several lines";
}

// A PDF is written whole or not at all: whatever stops it, an existing file of that name
// keeps every byte, nothing half-written is left behind, and the exit status says it failed.
TEST_F(LumoraCliPrintTest, AFailedPdfNeverReplacesAGoodOne)
{
    const QString file = writeProgram("p.dat", test::threeStepExample());
    // Not a valid PDF, only marker bytes, compared byte for byte after each failure.
    const QByteArray before = "%PDF-1.4 the pupil's earlier worksheet";
    const QString target = writeFile("sheet.pdf", before);

    // The child may write at most 4096 bytes per file, far less than the worksheet needs.
    const CliResult full = runCli({"print", file, "--pdf", target},
                                  QProcessEnvironment::systemEnvironment(),
                                  diskFullAfter(4096));
    EXPECT_EQ(full.exitCode, 1);
    EXPECT_FALSE(full.err.isEmpty());
    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), before);
    // Exactly two files, p.dat and sheet.pdf; a scratch file left behind, hidden ones included,
    // would make three.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2)
        << QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString();

    // A folder that does not exist: exit 1 and an error naming the path given.
    const CliResult noFolder = runCli({"print", file, "--pdf", pdf("gone/sheet.pdf")});
    EXPECT_EQ(noFolder.exitCode, 1);
    EXPECT_TRUE(noFolder.err.contains("gone/sheet.pdf")) << noFolder.err.toStdString();

    // A normal run afterwards must replace the file, showing the failures above were not caused by
    // the target itself.
    const CliResult written = runCli({"print", file, "--pdf", target});
    EXPECT_EQ(written.exitCode, 0) << written.err.toStdString();
    // Closed and reopened, so the new contents are read from the start of the replaced file.
    kept.close();
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    const QByteArray after = kept.readAll();
    EXPECT_TRUE(after.startsWith("%PDF-"));
    // trimmed() drops the line end that may follow %%EOF.
    EXPECT_TRUE(after.trimmed().endsWith("%%EOF"));
}

// Into a folder nobody may write to, with an older worksheet in it. Root writes anywhere, so
// for root the folder is made read-only by a private read-only mount.
TEST_F(LumoraCliPrintTest, AReadOnlyPlaceIsAFailure)
{
    const QString file = writeProgram("p.dat", test::threeStepExample());
    QTemporaryDir place;
    ASSERT_TRUE(place.isValid());
    const QByteArray before = "%PDF-1.4 kept";
    const QString target = place.filePath("sheet.pdf");
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(before);
    }

    CliResult result;
    // Without write permission on the folder nothing can be created in it or renamed into it.
    if (::geteuid() != 0) {
        ASSERT_EQ(::chmod(QFile::encodeName(place.path()).constData(), 0555), 0);
        // Permission is given back before any check, so QTemporaryDir can still remove the folder
        // and the old file whatever the result.
        result = runCli({"print", file, "--pdf", target});
        ::chmod(QFile::encodeName(place.path()).constData(), 0755);
    } else {
        // unshare --mount needs privileges the environment may not give; if the probe fails there
        // is no way to make a read-only place for root.
        const CliResult probe = runShell(QStringLiteral("unshare --mount true"));
        if (probe.exitCode != 0)
            GTEST_SKIP() << "running as root without mount namespaces: no read-only place";
        // In a private mount namespace the folder is bind-mounted on itself and remounted
        // read-only, visible only to that shell and its children; $0 is the folder and $1 the
        // program file; exec makes the CLI's exit status the shell's.
        result = runShell(QStringLiteral("unshare --mount sh -c 'mount --bind \"$0\" \"$0\" && "
                                         "mount -o remount,bind,ro \"$0\" && "
                                         "exec \"$CLI\" print \"$1\" --pdf \"$0/sheet.pdf\"' "
                                         "'%1' '%2'")
                              .arg(place.path(), file));
    }
    EXPECT_EQ(result.exitCode, 1) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains("sheet.pdf")) << result.err.toStdString();
    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The old worksheet must be untouched.
    EXPECT_EQ(kept.readAll(), before);
}

// A folder anyone may write to (/tmp, a shared class folder) with a link in it: one another
// user planted is never written through, not even by root; the user's own link still is.
TEST_F(LumoraCliPrintTest, APlantedLinkInASharedFolderIsNeverWrittenThrough)
{
    // lchown() to another owner needs root, and the test needs a link owned by someone else.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a link to another user";
    const QString file = writeProgram("p.dat", test::threeStepExample());
    const QByteArray before = "root's own file";
    const QString precious = writeFile("precious", before);
    const QString shared = m_dir.filePath("shared");
    ASSERT_TRUE(QDir().mkdir(shared));
    // 01777 is world-writable with the sticky bit, as /tmp is.
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);

    struct Row
    {
        const char *name;
        uid_t linkOwner;
        int exitCode;
    };
    // The planted row runs first: precious must still hold its original bytes for that row, and
    // the mine row then overwrites them with a PDF.
    for (const Row &row : {Row{"planted.pdf", 65534, 1}, Row{"mine.pdf", 0, 0}}) {
        SCOPED_TRACE(row.name);
        const QByteArray sheet = QFile::encodeName(shared + u'/' + QLatin1String(row.name));
        // The link points at a file of root's in the test folder.
        ASSERT_EQ(::symlink(QFile::encodeName(precious).constData(), sheet.constData()), 0);
        // lchown changes the link itself, not the file it points to; 65534 is only another uid,
        // different from root's.
        ASSERT_EQ(::lchown(sheet.constData(), row.linkOwner, row.linkOwner), 0);

        // The byte name is turned back into a QString to pass as an argument.
        const CliResult result = runCli({"print", file, "--pdf", QFile::decodeName(sheet)});

        EXPECT_EQ(result.exitCode, row.exitCode) << result.err.toStdString();
        QFile kept(precious);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        const QByteArray after = kept.readAll();
        struct stat info
        {};
        ASSERT_EQ(::lstat(sheet.constData(), &info), 0);
        // In both rows the link must still be a link, not replaced by a regular file; for the own
        // link the PDF goes to where it points.
        EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link stays a link";
        if (row.exitCode == 0) {
            EXPECT_TRUE(after.startsWith("%PDF-"));
            EXPECT_TRUE(result.err.isEmpty()) << result.err.toStdString();
        } else {
            // Refused: precious keeps every byte, and the error names the link and calls it a
            // link.
            EXPECT_EQ(after, before);
            EXPECT_TRUE(result.err.contains(row.name)) << result.err.toStdString();
            EXPECT_TRUE(result.err.contains("リンク")) << result.err.toStdString();
        }
    }
    // Only the two links remain in the shared folder: no scratch file was left there.
    EXPECT_EQ(QDir(shared).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                     | QDir::NoDotAndDotDot),
              (QStringList{"mine.pdf", "planted.pdf"}));
}

// Under a file size limit (`ulimit -f`) a write fails as on a full disk: said so, with the
// failure status, no signal; an older worksheet kept; no scratch file left in TMPDIR.
TEST_F(LumoraCliPrintTest, AFileSizeLimitIsAFullDisk)
{
    const QString file = writeProgram("p.dat", test::threeStepExample());
    const QByteArray before = "%PDF-1.4 the pupil's earlier worksheet";
    const QString target = writeFile("sheet.pdf", before);
    // Used as TMPDIR, so any scratch file printing makes there is seen afterwards.
    QTemporaryDir scratch;
    QTemporaryDir runtime; // private, so TMPDIR holds nothing but what printing leaves there
    ASSERT_TRUE(scratch.isValid());
    ASSERT_TRUE(runtime.isValid());
    // Owner-only, as a runtime folder is.
    ASSERT_EQ(::chmod(QFile::encodeName(runtime.path()).constData(), 0700), 0);
    // In 1024-byte blocks; the worksheet takes some 13 kB.
    for (const char *blocks : {"0", "4", "8"}) {
        SCOPED_TRACE(blocks);
        // bash runs ulimit in the shell and then exec's the CLI, so the limit applies to
        // lumora-cli itself; $0 is the program file and $1 the target.
        const CliResult result = runShell(
            QStringLiteral("TMPDIR='%1' XDG_RUNTIME_DIR='%2' bash -c "
                           "'ulimit -f %3; exec \"$CLI\" print \"$0\" --pdf \"$1\"' '%4' '%5'")
                .arg(scratch.path(), runtime.path(), QLatin1String(blocks), file, target));
        EXPECT_EQ(result.exitCode, 1) << result.err.toStdString();
        // Reported in the same words as a full disk, exit 1, and no death by SIGXFSZ.
        EXPECT_TRUE(result.err.contains("ディスクがいっぱい")) << result.err.toStdString();
        QFile kept(target);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), before);
        // TMPDIR must be left empty.
        EXPECT_EQ(QDir(scratch.path())
                      .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList());
        // The test folder holds only the program and the untouched old worksheet.
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
                  (QStringList{"p.dat", "sheet.pdf"}));
    }
}

// Each worksheet option keeps to the rule of its field in the report window: its length, one
// line, its characters. A name that broke the line would be drawn over the headings below it.
TEST_F(LumoraCliPrintTest, WorksheetOptionsFollowTheWindowsRules)
{
    const QString file = writeProgram("p.dat", LightProgram{});
    struct Row
    {
        QStringList arguments; // after "print FILE --pdf x.pdf"
        const char *reason;    // on standard error, with exit status 2
    };
    // The lengths are counted in characters: 21 of 'あ' is 63 bytes in UTF-8 and is refused for
    // being 21 characters. CR and U+2028 count as line breaks; ESC, tab and BEL are control
    // characters.
    const std::vector<Row> refused = {
        {{"--year", "a"}, "--year takes only the characters 0-9"},
        {{"--class", "123"}, "--class takes at most 2 characters"},
        {{"--number", "1\n"}, "--number takes one line"},
        {{"--name", QString(21, u'あ')}, "--name takes at most 20 characters"},
        {{"--name", "はなこ\nb\nc\nd\ne\nf\ng\nh\ni\nj"}, "--name takes one line"},
        {{"--name", "はなこ\r"}, "--name takes one line"},
        {{"--name", QStringLiteral("はな\u2028こ")}, "--name takes one line"},
        {{"--name", "\x1b[2Jはなこ"}, "--name takes no control characters"},
        {{"--name", "はな\tこ"}, "--name takes no control characters"},
        {{"--impressions", QString(281, u'x')}, "--impressions takes at most 280 characters"},
        {{"--impressions", "たのしかった\x07"}, "--impressions takes no control characters"},
    };
    // Each refusal must exit 2 and name the rule on standard error.
    for (const Row &row : refused) {
        const CliResult result = runCli(QStringList{"print", file, "--pdf", pdf("x.pdf")}
                                        + row.arguments);
        EXPECT_EQ(result.exitCode, 2) << row.arguments.join(' ').toStdString();
        EXPECT_TRUE(result.err.contains(row.reason)) << result.err.toStdString();
    }
    // print without --pdf, and a worksheet option on a command that does not print, are usage
    // errors too.
    for (const QStringList &arguments :
         std::vector<QStringList>{{"print", file}, {"show", file, "--name", "x"}}) {
        EXPECT_EQ(runCli(arguments).exitCode, 2) << arguments.join(' ').toStdString();
    }
    // None of the refused runs may leave an x.pdf behind.
    EXPECT_FALSE(QFile::exists(pdf("x.pdf")));

    // The impressions are the one field of several lines.
    const CliResult lines = runCli({"print",
                                    file,
                                    "--pdf",
                                    pdf("lines.pdf"),
                                    "--name",
                                    "やまだ はなこ",
                                    "--impressions",
                                    "赤が光りました。\n青も光りました。"});
    EXPECT_EQ(lines.exitCode, 0) << lines.err.toStdString();

    // An unreadable program file is exit 1 with the "Open Error : " prefix even for print.
    const CliResult missing = runCli({"print", m_dir.filePath("none.dat"), "--pdf", pdf("y.pdf")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.startsWith("Open Error : "));
}

// Only `print` lays out a page; every other command starts without Qt Gui, Widgets, Print Support
// or the display and session-bus libraries. The dynamic loader names each library it maps on
// standard error under LD_DEBUG=libs, the ones print's own program maps included.
TEST_F(LumoraCliPrintTest, OnlyPrintLoadsTheGuiLibraries)
{
    const QString file = writeProgram("p.dat", test::threeStepExample());
    const QString missing = test::missingPortPath();
    struct Row
    {
        QStringList arguments;
        int exitCode;
        bool loadsGui;
    };
    // The device commands against a missing port still exit 4 without the GUI libraries; print
    // without --pdf exits 2 before any of them are loaded.
    const std::vector<Row> rows = {
        {{"frame", file}, 0, false},
        {{"image", file}, 0, false},
        {{"show", file}, 0, false},
        {{"--help"}, 0, false},
        {{"--version"}, 0, false},
        {{"ports"}, 0, false},
        {{"check", "--port", missing}, 4, false},
        {{"send", file, "--port", missing}, 4, false},
        {{"doctor", "--port", missing}, 4, false},
        {{"print", file}, 2, false},
        {{"print", file, "--pdf", pdf("sheet.pdf")}, 0, true},
    };
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // glibc's dynamic loader prints every library it maps to standard error when LD_DEBUG=libs is
    // set.
    environment.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("libs"));
    for (const Row &row : rows) {
        SCOPED_TRACE(row.arguments.join(' ').toStdString());
        const CliResult result = runCli(row.arguments, environment);
        EXPECT_EQ(result.exitCode, row.exitCode);
        // If Qt Core is not named, the loader printed nothing, and the checks for absent libraries
        // would pass for the wrong reason.
        ASSERT_TRUE(result.err.contains("libQt6Core.so")) << "the loader said nothing";
        if (row.loadsGui) {
            EXPECT_TRUE(result.err.contains("libQt6Gui.so"));
            // For the real print the GUI library must be present; the absence list does not apply.
            continue;
        }
        for (const char *library : {"libQt6Gui.so",
                                    "libQt6Widgets.so",
                                    "libQt6PrintSupport.so",
                                    "libQt6DBus.so",
                                    "libX11.so",
                                    "libxcb.so",
                                    "libGLX.so",
                                    "libEGL.so",
                                    "libdbus-1.so"})
            EXPECT_FALSE(result.err.contains(library)) << library;
    }
    // The print row really made a PDF.
    EXPECT_GT(test::pdfPageCount(pdf("sheet.pdf")), 0);
}

// lumora-cli runs the program that prints from its own folder, whatever name or folder it was
// started by, and never one found along PATH: without its own, it says so and prints nothing.
TEST_F(LumoraCliPrintTest, PrintIsRunFromBesideLumoraCliOnly)
{
    const QString file = writeProgram("p.dat", test::threeStepExample());
    const QString sheet = pdf("sheet.pdf");
    const QString cli = QStringLiteral(LUMORA_CLI_PATH);

    // Found along PATH and started from another folder: the folder it lives in is its own.
    const CliResult onPath = runShell(
        QStringLiteral("PATH=\"$(dirname \"$CLI\")\":\"$PATH\" && cd / && "
                       "exec lumora-cli print '%1' --pdf '%2'")
            .arg(file, sheet));
    EXPECT_EQ(onPath.exitCode, 0) << onPath.err.toStdString();
    EXPECT_GT(test::pdfPageCount(sheet), 0);
    // Removed so that the later check that no sheet exists means something.
    ASSERT_TRUE(QFile::remove(sheet));

    // A copy of lumora-cli alone in a folder, with a program of the printer's name on PATH.
    QTemporaryDir alone;
    QTemporaryDir elsewhere;
    ASSERT_TRUE(alone.isValid() && elsewhere.isValid());
    // A copy alone in a new folder: there is no printing program beside it.
    const QString copy = alone.filePath(QStringLiteral("lumora-cli"));
    ASSERT_TRUE(QFile::copy(cli, copy));
    // Copies the permissions so the copy can be executed.
    ASSERT_TRUE(QFile::setPermissions(copy, QFile::permissions(cli)));
    const QString marker = elsewhere.filePath(QStringLiteral("ran"));
    // A script with the printing program's name, in a folder put first on PATH, which makes the
    // marker file if it is ever run.
    const QString impostor = elsewhere.filePath(QStringLiteral("lumora-cli-print"));
    {
        QFile script(impostor);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(marker).toUtf8());
    }
    ASSERT_TRUE(QFile::setPermissions(impostor, QFile::permissions(cli)));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"),
                       elsewhere.path() + u':' + environment.value(QStringLiteral("PATH")));

    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(copy, {QStringLiteral("print"), file, QStringLiteral("--pdf"), sheet});
    ASSERT_TRUE(process.waitForFinished(30000));
    const QByteArray err = process.readAllStandardError();
    EXPECT_EQ(process.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
    // Exactly one error line, starting with the program's name and naming the path it looked for
    // beside the copy.
    EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
    EXPECT_TRUE(err.startsWith("lumora-cli: ")) << err.toStdString();
    EXPECT_TRUE(err.contains(QFile::encodeName(alone.filePath("lumora-cli-print"))))
        << err.toStdString();
    // No marker: the program on PATH was never run; no sheet: nothing printed.
    EXPECT_FALSE(QFile::exists(marker)) << "the program on PATH was run";
    EXPECT_FALSE(QFile::exists(sheet));

    // The command line is still read whole before printing is looked for.
    process.start(copy, {QStringLiteral("print"), file});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 2);
    EXPECT_TRUE(process.readAllStandardError().contains("print needs --pdf OUT"));
}

// The device commands against a virtual light on a pseudo-terminal. Each test has a private
// runtime folder, so the lights other tests list never reach this one's discovery.
class LumoraCliDeviceTest : public LumoraCliTest
{
protected:
    void SetUp() override
    {
        // Owner-only, as a runtime folder is.
        ASSERT_TRUE(m_runtime.isValid());
        QFile::setPermissions(m_runtime.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Only the children's environment gets the private folder; tests that register from this
        // process set it with qputenv too.
        m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        std::string error;
        // A failure to make a pseudo-terminal stops the test with the system's reason.
        ASSERT_TRUE(m_light.plugIn(&error)) << error;
        m_port = QString::fromStdString(m_light.portPath());
    }

    // Every CLI run of these tests sees the private runtime folder.
    CliResult run(const QStringList &arguments) { return runCli(arguments, m_environment); }

    QTemporaryDir m_runtime;
    QProcessEnvironment m_environment = QProcessEnvironment::systemEnvironment();
    // Declared after m_runtime, so the light is destroyed, and its terminal gone, before the
    // runtime folder is removed.
    sim::PtyLight m_light;
    QString m_port;
};

TEST_F(LumoraCliDeviceTest, SendLeavesTheProgramOnTheLight)
{
    const LightProgram program = test::threeStepExample();
    // The light's program must equal the transfer frame built from the same program in this
    // process.
    const CliResult result = run({"send", writeProgram("three.dat", program), "--port", m_port});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    ASSERT_TRUE(m_light.program());
    EXPECT_EQ(*m_light.program(), buildTransferFrame(program));
    const auto frames = m_light.frames();
    // send writes two frames: a five-byte one first, then the program; the Faults cases elsewhere
    // call the first the stop.
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].bytes, (std::vector<std::uint8_t>{4, 101, 255, 154, 5}));
}

TEST_F(LumoraCliDeviceTest, ExitStatusFollowsTheLight)
{
    // A light with no program answers check but refuses start, which is exit 3.
    EXPECT_EQ(run({"check", "--port", m_port}).exitCode, 0);
    EXPECT_EQ(run({"start", "--port", m_port}).exitCode, 3) << "nothing to start yet";
    // --port=PATH is accepted as well as --port PATH.
    EXPECT_EQ(run({"send", writeProgram("empty.dat", LightProgram{}), "--port=" + m_port}).exitCode,
              0);
    EXPECT_EQ(run({"start", "--port", m_port}).exitCode, 0);
    // running() is read right after the CLI exits, so start must wait for the light's answer
    // before returning.
    EXPECT_TRUE(m_light.running());
    EXPECT_EQ(run({"stop", "--port", m_port}).exitCode, 0);
    EXPECT_FALSE(m_light.running());

    // A silent light: each command fails with 3 and gives a reason.
    m_light.setFaults({.silent = true});
    for (const char *command : {"check", "start", "stop"}) {
        const CliResult result = run({command, "--port", m_port});
        EXPECT_EQ(result.exitCode, 3) << command;
        EXPECT_FALSE(result.err.isEmpty()) << command;
    }
    // A light that refuses every frame keeps send at 3.
    m_light.setFaults({.refuseAll = true});
    EXPECT_EQ(run({"send", writeProgram("again.dat", LightProgram{}), "--port", m_port}).exitCode,
              3);
}

// A light that answers late or in two parts still takes the program, and send says so.
TEST_F(LumoraCliDeviceTest, SendSucceedsWithALateOrSplitAnswer)
{
    using namespace std::chrono_literals;
    const std::vector<std::pair<sim::Faults, LightProgram>> cases = {
        {{.replyDelay = 300ms}, test::fiveStepExample()},
        {{.splitReply = true}, test::threeStepExample()},
        {{.splitReply = true, .replyDelay = 300ms}, test::fiveStepExample()},
        // The stop's answer comes while the program's is awaited.
        {{.replyDelay = 900ms}, test::threeStepExample()},
        {{.stopReplyDelay = 1200ms}, test::fiveStepExample()},
    };
    int index = 0;
    for (const auto &[faults, program] : cases) {
        // Before each case the light answers normally and stores an empty program, so finding this
        // case's program afterwards proves this send stored it.
        m_light.setFaults({});
        ASSERT_EQ(run({"send", writeProgram("empty.dat", LightProgram{}), "--port", m_port}).exitCode,
                  0);
        m_light.setFaults(faults);
        // A new file name per case: p0.dat, p1.dat and so on.
        const CliResult result = run({"send",
                                      writeProgram(QStringLiteral("p%1.dat").arg(index++), program),
                                      "--port",
                                      m_port});
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        ASSERT_TRUE(m_light.program());
        EXPECT_EQ(*m_light.program(), buildTransferFrame(program));
    }
}

// "Not answering" is for silence; a light that answered wrongly is told apart.
TEST_F(LumoraCliDeviceTest, CheckTellsAWrongAnswerFromSilence)
{
    // A refusal, a corrupted reply code and a doubled reply are all wrong answers: exit 3 with the
    // wrong-answer message and never the no-answer one.
    for (const sim::Faults &faults : {sim::Faults{.refuseAll = true},
                                      sim::Faults{.garble = true},
                                      sim::Faults{.doubleReply = true}}) {
        m_light.setFaults(faults);
        const CliResult result = run({"check", "--port", m_port});
        EXPECT_EQ(result.exitCode, 3);
        EXPECT_TRUE(result.err.contains("いつもとちがう返事")) << result.err.toStdString();
        EXPECT_FALSE(result.err.contains("返事がありません")) << result.err.toStdString();
    }
    // Only real silence gives the no-answer message.
    m_light.setFaults({.silent = true});
    const CliResult silent = run({"check", "--port", m_port});
    EXPECT_EQ(silent.exitCode, 3);
    EXPECT_TRUE(silent.err.contains("返事がありません")) << silent.err.toStdString();
}

TEST_F(LumoraCliDeviceTest, NoPortMeansExitFourWithTheReason)
{
    const CliResult missing = run({"check", "--port", test::missingPortPath()});
    EXPECT_EQ(missing.exitCode, 4);
    // The missing path is named in the error.
    EXPECT_TRUE(missing.err.contains(test::missingPortPath().toUtf8()));

    // Held by another program.
    SerialChannel holder;
    // This process holds the port open through its own serial channel, as another program would.
    ASSERT_TRUE(holder.openPort(m_port, kPortSettings));
    const CliResult busy = run({"stop", "--port", m_port});
    EXPECT_EQ(busy.exitCode, 4);
    EXPECT_TRUE(busy.err.contains(m_port.toUtf8())) << busy.err.toStdString();
    // Closed so the light is free for the checks below.
    holder.closePort();

    // Nothing listed and no --port: nothing to talk to.
    const CliResult none = run({"check"});
    EXPECT_EQ(none.exitCode, 4);
    EXPECT_FALSE(none.err.isEmpty());
    EXPECT_TRUE(m_light.frames().empty());

    // A file that cannot be read is reported before any port is looked for.
    EXPECT_EQ(run({"send", m_dir.filePath("missing.dat"), "--port", m_port}).exitCode, 1);
}

TEST_F(LumoraCliDeviceTest, DiscoveryFindsARegisteredLight)
{
    // VirtualPortRegistration in this process uses XDG_RUNTIME_DIR, so it is set to the same
    // private folder the CLI's environment names.
    qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
    VirtualPortRegistration registration;
    ASSERT_TRUE(
        registration.registerPort(QStringLiteral("Prolific USB-to-Serial (virtual)"), m_port));

    const CliResult ports = run({"ports"});
    EXPECT_EQ(ports.exitCode, 0);
    // The port's line starts with "* ", then the path, a tab and the adapter's name; the literal
    // holds a real tab character.
    EXPECT_TRUE(ports.out.contains("* " + m_port.toUtf8() + "	Prolific"))
        << ports.out.toStdString();

    const LightProgram program = test::fiveStepExample();
    // No --port: discovery must find the registered light.
    EXPECT_EQ(run({"send", writeProgram("five.dat", program)}).exitCode, 0);
    ASSERT_TRUE(m_light.program());
    EXPECT_EQ(*m_light.program(), buildTransferFrame(program));

    registration.unregister();
    // Unregistered, the light cannot be found even though its terminal still exists.
    EXPECT_EQ(run({"check"}).exitCode, 4);
}

TEST_F(LumoraCliDeviceTest, UsageOfTheDeviceCommands)
{
    // send without a file, check with one, --port without a value, --port on a command that takes
    // none, and an unknown option.
    for (const QStringList &arguments : std::vector<QStringList>{{"send"},
                                                                 {"check", "x.dat"},
                                                                 {"check", "--port"},
                                                                 {"frame", "x.dat", "--port", "y"},
                                                                 {"stop", "--speed", "1"}}) {
        EXPECT_EQ(run(arguments).exitCode, 2) << arguments.join(' ').toStdString();
    }
    // Usage errors are found before any port is opened.
    EXPECT_TRUE(m_light.frames().empty());
}

// The light simulator as a program of its own: it names its port, answers there, logs every
// frame and lists itself for discovery.
TEST_F(LumoraCliDeviceTest, LightSimulatorServesTheEditorsTools)
{
    const QString log = m_dir.filePath("frames.log");
    QProcess simulator;
    simulator.setProcessEnvironment(m_environment);
    // The simulator is its own program, started with the test's private runtime folder.
    simulator.start(QStringLiteral(LUMORA_LIGHT_SIM_PATH), {"--log", log});
    // The first line it writes is "port: " followed by the path, read without waiting for more.
    ASSERT_TRUE(simulator.waitForReadyRead(30000));
    const QByteArray first = simulator.readLine().trimmed();
    ASSERT_TRUE(first.startsWith("port: ")) << first.toStdString();
    // mid(6) drops "port: ", six characters.
    const QString port = QString::fromUtf8(first.mid(6));

    const LightProgram program = test::threeStepExample();
    EXPECT_EQ(run({"send", writeProgram("sim.dat", program), "--port", port}).exitCode, 0);
    // check without --port finds the simulator through the listing it made in the runtime folder.
    EXPECT_EQ(run({"check"}).exitCode, 0) << "found through discovery";

    // terminate() sends SIGTERM; exit code 0 means the simulator ended cleanly.
    simulator.terminate();
    ASSERT_TRUE(simulator.waitForFinished(30000));
    EXPECT_EQ(simulator.exitCode(), 0);

    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // At least 7 lines: send's stop and program, then check's five probes, as the doctor test
    // counts them.
    ASSERT_GE(lines.size(), 7);
    EXPECT_EQ(lines[0], "04 65 ff 9a 05  # start/stop acknowledged");
    const TransferFrame frame = buildTransferFrame(program);
    // The program line starts with the transfer frame's 79 bytes as space-separated hex and ends
    // with the acknowledgement note.
    EXPECT_TRUE(lines[1].startsWith(
        QByteArray(reinterpret_cast<const char *>(frame.data()), 79).toHex(' ')));
    EXPECT_TRUE(lines[1].endsWith("# program acknowledged"));
    EXPECT_EQ(lines[2], "08 41 ff be 09  # probe acknowledged");

    // Once the simulator ends, its listing is gone too.
    EXPECT_EQ(run({"check"}).exitCode, 4) << "unlisted once it ends";
}

// The doctor against a real virtual light: the cause, the fix, then the light's own answer.
TEST_F(LumoraCliDeviceTest, DoctorSaysWhyAndChecksTheLight)
{
    const CliResult fine = run({"doctor", "--port", m_port});
    EXPECT_EQ(fine.exitCode, 0) << fine.out.toStdString() << fine.err.toStdString();
    EXPECT_TRUE(fine.out.contains(m_port.toUtf8())) << fine.out.toStdString();
    EXPECT_TRUE(fine.out.contains("先生へ: ")) << fine.out.toStdString();
    EXPECT_TRUE(fine.out.contains("答えました")) << fine.out.toStdString();
    // doctor's check sends five probes, and the light logged each of them.
    EXPECT_EQ(m_light.frames().size(), 5u) << "the check's five probes";

    struct Case
    {
        const char *name;
        sim::Faults faults;
        std::vector<const char *> words;
    };
    const std::vector<Case> cases = {
        {"silent", {.silent = true}, {"につながっています", "返事がありません"}},
        {"refusing", {.refuseAll = true}, {"いつもとちがう返事"}},
    };
    for (const Case &row : cases) {
        m_light.setFaults(row.faults);
        const CliResult result = run({"doctor", "--port", m_port});
        // doctor exits 4 for a silent or refusing light, where check gives 3.
        EXPECT_EQ(result.exitCode, 4) << row.name;
        for (const char *word : row.words)
            EXPECT_TRUE(result.out.contains(word)) << row.name << ": " << result.out.toStdString();
    }
    m_light.setFaults({});

    // A port that no list ever held was not pulled out: it is not there.
    const CliResult gone = run({"doctor", "--port", test::missingPortPath()});
    EXPECT_EQ(gone.exitCode, 4);
    EXPECT_TRUE(gone.out.contains("見つかりません")) << gone.out.toStdString();
    EXPECT_FALSE(gone.out.contains("一覧にありました")) << gone.out.toStdString();
    EXPECT_TRUE(gone.out.contains(test::missingPortPath().toUtf8())) << gone.out.toStdString();

    // A port text that names no device at all is a mistake on the command line, said plainly
    // instead of printing an empty name.
    m_light.clearLog();
    for (const char *command : {"doctor", "check", "send"}) {
        // ":" names no device; all three commands must call it a usage error, 2, without printing
        // an empty port name.
        QStringList arguments = {command, "--port", ":"};
        if (std::string_view(command) == "send")
            arguments.insert(1, writeProgram("named.dat", LightProgram{}));
        const CliResult nameless = run(arguments);
        EXPECT_EQ(nameless.exitCode, 2) << command;
        EXPECT_TRUE(nameless.err.contains("names no device")) << nameless.err.toStdString();
        EXPECT_FALSE(nameless.out.contains(" はありません")) << nameless.out.toStdString();
    }
    EXPECT_TRUE(m_light.frames().empty());
}

// Another program has the port: the doctor names it, as /proc shows it.
TEST_F(LumoraCliDeviceTest, DoctorNamesTheProgramHoldingThePort)
{
    SerialChannel holder;
    // The holder is this test process, so doctor must name lumora_cli_test and this process's id.
    ASSERT_TRUE(holder.openPort(m_port, kPortSettings));
    const CliResult busy = run({"doctor", "--port", m_port});
    EXPECT_EQ(busy.exitCode, 4);
    EXPECT_TRUE(busy.out.contains("lumora_cli_test")) << busy.out.toStdString();
    EXPECT_TRUE(busy.out.contains(
        QByteArray::number(QCoreApplication::applicationPid()).prepend("プロセス番号 ")))
        << busy.out.toStdString();
    // Nothing may be written to a port another program holds.
    EXPECT_TRUE(m_light.frames().empty()) << "nothing reached the light";
}

// A program that opens the port without taking the lock (cat, a terminal program) would eat
// the light's answers: the doctor names it, with whatever it calls itself made harmless, and
// sends the light nothing.
TEST_F(LumoraCliDeviceTest, DoctorNamesAProgramReadingThePortWithoutALock)
{
    struct Case
    {
        const char *calledItself; // printf format, for argv[0]
        QByteArray shown;
    };
    // The first case names itself plainly; the second hides a newline, an ESC colour code and
    // U+202E in its argv[0], each of which must be shown escaped.
    const std::vector<Case> cases = {
        {"cat", "cat"},
        // A new line, a colour change and a right-to-left override in its name.
        {"evil\\nfake\\033[31m\\342\\200\\256txt", "evil\\nfake\\x1b[31m\\u{202e}txt"},
    };
    for (const Case &row : cases) {
        QProcess reader;
        // exec -a sets cat's argv[0] to printf's output; cat reads the port with output thrown
        // away; $0 is the port's path.
        reader.start(QStringLiteral("/bin/bash"),
                     {QStringLiteral("-c"),
                      QStringLiteral("exec -a \"$(printf '%1')\" cat \"$0\" >/dev/null")
                          .arg(QString::fromLatin1(row.calledItself)),
                      m_port});
        ASSERT_TRUE(reader.waitForStarted());
        // Until cat has the port open, there is nothing to find.
        const QString descriptors = QStringLiteral("/proc/%1/fd").arg(reader.processId());
        // True once any of the reader's open descriptors, the links in /proc/PID/fd, leads to the
        // port.
        const auto holds = [&] {
            const QDir folder(descriptors);
            for (const QString &entry : folder.entryList(QDir::System | QDir::NoDotAndDotDot)) {
                if (QFile::symLinkTarget(folder.filePath(entry)) == m_port)
                    return true;
            }
            return false;
        };
        // Polls every 10 ms for at most 3000 rounds, 30 seconds.
        for (int i = 0; i < 3000 && !holds(); ++i)
            QThread::msleep(10);
        ASSERT_TRUE(holds()) << "cat never opened " << m_port.toStdString();

        const CliResult doctor = run({"doctor", "--port", m_port});
        // The process id is taken before kill(), while the process still exists.
        const qint64 pid = reader.processId();
        reader.kill();
        reader.waitForFinished();
        const std::string out = doctor.out.toStdString();
        EXPECT_EQ(doctor.exitCode, 4) << out;
        EXPECT_TRUE(doctor.out.contains(row.shown)) << out;
        EXPECT_TRUE(doctor.out.contains(QByteArray::number(pid).prepend("プロセス番号 "))) << out;
        // None of the raw bytes may appear: ESC, a real newline after "evil", or U+202E's UTF-8
        // form.
        for (const char *raw : {"\x1b", "evil\n", "\xe2\x80\xae"})
            EXPECT_FALSE(doctor.out.contains(raw)) << out;
        // A port someone else reads is never reported as free of problems.
        EXPECT_FALSE(doctor.out.contains("問題はありません")) << out;
        EXPECT_TRUE(m_light.frames().empty()) << "nothing went to the light";
    }
}

// A device node this user may not open: the group that owns it and the command to join it.
// Root opens anything, so for root the node is closed and root gives up overriding that.
TEST_F(LumoraCliDeviceTest, DoctorTellsTheTeacherWhichGroupToJoin)
{
    const QByteArray node = QFile::encodeName(m_port);
    struct stat info
    {};
    // The node's mode is saved for restoring.
    ASSERT_EQ(::stat(node.constData(), &info), 0);
    // Mode 0 denies everyone but processes allowed to override file permissions.
    ASSERT_EQ(::chmod(node.constData(), 0), 0);
    const QString group = QFileInfo(m_port).group();
    const QString user = QString::fromLocal8Bit(qgetenv("USER"));
    CliResult denied;
    if (::geteuid() == 0) {
        // setpriv removes the two capabilities that let root ignore permissions from the bounding
        // set before exec, so root's open of the node is refused as a normal user's is.
        denied = runShell(QStringLiteral("setpriv --bounding-set=-dac_override,-dac_read_search "
                                         "\"$CLI\" doctor --port %1")
                              .arg(m_port));
    } else {
        denied = run({"doctor", "--port", m_port});
    }
    ::chmod(node.constData(), info.st_mode & 07777);
    EXPECT_EQ(denied.exitCode, 4) << denied.err.toStdString();
    const std::string out = denied.out.toStdString();
    // The advice names the group that owns the node, then a space, then the user.
    EXPECT_TRUE(denied.out.contains(("sudo usermod -aG " + group + u' ').toUtf8())) << out;
    EXPECT_TRUE(denied.out.contains("ログアウト")) << out;
    EXPECT_TRUE(denied.out.contains(("グループ「" + group + "」").toUtf8())) << out;
    EXPECT_TRUE(m_light.frames().empty());
}

TEST_F(LumoraCliDeviceTest, DoctorFindsARegisteredLight)
{
    // Registration in this process must use the same runtime folder as the CLI.
    qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
    VirtualPortRegistration registration;
    ASSERT_TRUE(
        registration.registerPort(QStringLiteral("Prolific USB-to-Serial (virtual)"), m_port));
    const CliResult found = run({"doctor"});
    EXPECT_EQ(found.exitCode, 0) << found.out.toStdString();
    // Output starts with the summary line, then the teacher's line naming the port.
    EXPECT_TRUE(found.out.startsWith(QStringLiteral("バーチャルライトはつながっています。\n先生へ: "
                                                    "%1 につながっています。")
                                         .arg(m_port)
                                         .toUtf8()))
        << found.out.toStdString();
}

TEST_F(LumoraCliDeviceTest, UsageOfDoctorAndAll)
{
    // --all is accepted only by the commands that work on lights; doctor with a file, --all beside
    // --port, and --all on frame or ports are usage errors.
    for (const QStringList &arguments :
         std::vector<QStringList>{{"doctor", "x.dat"},
                                  {"doctor", "--all"},
                                  {"check", "--all", "--port", m_port},
                                  {"frame", "x.dat", "--all"},
                                  {"ports", "--all"}}) {
        EXPECT_EQ(run(arguments).exitCode, 2) << arguments.join(' ').toStdString();
    }
    EXPECT_TRUE(m_light.frames().empty());
    const CliResult help = run({"--help"});
    // The help describes doctor, --all and the no-port outcome.
    for (const char *word : {"doctor", "--all", "no-port"})
        EXPECT_TRUE(help.out.contains(word)) << word;
}

// A classroom: four lights listed as adapters, in this order.
class LumoraCliClassroomTest : public LumoraCliTest
{
protected:
    // Four lights, ports 0 to 3, are listed in that order, and the expected lines follow it.
    static constexpr std::size_t kLights = 4;

    void SetUp() override
    {
        ASSERT_TRUE(m_runtime.isValid());
        // Taken only after m_runtime, declared earlier, is constructed.
        m_environment = QProcessEnvironment::systemEnvironment();
        for (std::size_t i = 0; i < kLights; ++i) {
            std::string error;
            // Each light gets its own pseudo-terminal; its path goes into m_ports at the same
            // index.
            ASSERT_TRUE(m_lights[i].plugIn(&error)) << error;
            m_ports.append(QString::fromStdString(m_lights[i].portPath()));
            // Each adapter name carries its index, so no two registrations are alike.
            ASSERT_TRUE(m_registrations[i].registerPort(
                QStringLiteral("Prolific USB-to-Serial Comm Port (virtual light %1)").arg(i),
                m_ports.last()));
        }
    }

    ~LumoraCliClassroomTest() override
    {
        // Descriptors kept by keepNumberOf are closed only when the test ends.
        for (const int keeper : m_keepers)
            ::close(keeper);
    }

    CliResult run(const QStringList &arguments) { return runCli(arguments, m_environment); }

    // Light `i` is to be pulled out while its registration still names the terminal. Until the
    // test ends a descriptor keeps the terminal's number, or a light that a test beside this one
    // plugs in would get it and answer in this light's place.
    void keepNumberOf(std::size_t i)
    {
        const QString &port = m_ports.at(static_cast<qsizetype>(i));
        // Opens the terminal's device read-write and O_NOCTTY, so it does not become the test
        // process's controlling terminal.
        const int keeper = ::open(QFile::encodeName(port).constData(), O_RDWR | O_NOCTTY);
        ASSERT_GE(keeper, 0) << port.toStdString();
        m_keepers.push_back(keeper);
    }

    void unplug(std::size_t i)
    {
        // The number is kept before the light is unplugged, while the device can still be opened.
        ASSERT_NO_FATAL_FAILURE(keepNumberOf(i));
        m_lights[i].unplug();
    }

    // The lines --all prints: port, outcome word.
    std::vector<std::string> outcomes(const QByteArray &out) const
    {
        // Keeps the first two tab-separated fields of every non-empty line, joined by a space:
        // "/dev/pts/4\tok\treason" gives "/dev/pts/4 ok". A missing field gives an empty value.
        std::vector<std::string> lines;
        for (const QByteArray &line : out.split('\n')) {
            if (line.isEmpty())
                continue;
            const QList<QByteArray> fields = line.split('\t');
            lines.push_back((fields.value(0) + ' ' + fields.value(1)).toStdString());
        }
        return lines;
    }

    // The lines expected for `words`, one per light, in listing order.
    std::vector<std::string> expected(const std::array<const char *, kLights> &words) const
    {
        std::vector<std::string> lines;
        for (std::size_t i = 0; i < kLights; ++i)
            lines.push_back(m_ports.at(static_cast<qsizetype>(i)).toStdString() + ' ' + words[i]);
        return lines;
    }

    test::PrivateRuntime m_runtime;
    QProcessEnvironment m_environment;
    std::array<sim::PtyLight, kLights> m_lights;
    std::array<VirtualPortRegistration, kLights> m_registrations;
    QStringList m_ports;
    std::vector<int> m_keepers;
};

TEST_F(LumoraCliClassroomTest, EveryLightGetsItsOwnLineInTheListedOrder)
{
    const LightProgram program = test::threeStepExample();
    const QString file = writeProgram("class.dat", program);
    // Light 1 never answers and light 2 refuses everything; lights 0 and 3 behave.
    m_lights[1].setFaults({.silent = true});
    m_lights[2].setFaults({.refuseAll = true});

    struct Case
    {
        QStringList arguments;
        std::array<const char *, kLights> words;
    };
    const std::vector<Case> cases = {
        {{"send", file, "--all"}, {"ok", "silent", "refused", "ok"}},
        {{"start", "--all"}, {"ok", "silent", "refused", "ok"}},
        {{"stop", "--all"}, {"ok", "silent", "refused", "ok"}},
        // A refused probe is called what start and stop call their refusals.
        {{"check", "--all"}, {"ok", "silent", "refused", "ok"}},
    };
    for (const Case &row : cases) {
        const CliResult result = run(row.arguments);
        // Any light that fails makes the whole command exit 3, while the rest still get their
        // turn.
        EXPECT_EQ(result.exitCode, 3) << row.arguments.join(' ').toStdString();
        EXPECT_EQ(outcomes(result.out), expected(row.words))
            << row.arguments.join(' ').toStdString();
        // The silent light's line carries the no-answer reason on standard output.
        EXPECT_TRUE(result.out.contains("返事がありません")) << "the silent light's reason";
    }
    for (const std::size_t i : {0u, 3u}) {
        ASSERT_TRUE(m_lights[i].program()) << i;
        EXPECT_EQ(*m_lights[i].program(), buildTransferFrame(program)) << i;
    }
    // Light 2 refused the program, so it stored none.
    EXPECT_FALSE(m_lights[2].program()) << "the refusing light kept none";

    // Faults cleared, the same send to all four exits 0 with four ok lines, and every light holds
    // the program.
    for (sim::PtyLight &light : m_lights)
        light.setFaults({});
    const CliResult all = run({"send", file, "--all"});
    EXPECT_EQ(all.exitCode, 0) << all.out.toStdString();
    EXPECT_EQ(outcomes(all.out), expected({"ok", "ok", "ok", "ok"}));
    for (const sim::PtyLight &light : m_lights) {
        ASSERT_TRUE(light.program());
        EXPECT_EQ(*light.program(), buildTransferFrame(program));
    }
}

// How the whole class's line ends, light by light and in the exit status: a class that opened
// (even when no light answered) is 3, not the 4 of a class with no port to open.
TEST_F(LumoraCliClassroomTest, OutcomeWordsAndExitStatusOfAWholeClass)
{
    const QString file = writeProgram("class.dat", test::threeStepExample());
    const sim::Faults answers{};
    const sim::Faults silent{.silent = true};
    // Answers the stop, then stays quiet over the program until it is pulled out.
    const sim::Faults quietOverTheProgram{.silentAfter = 1};
    // Marks a row with no light to unplug.
    constexpr int kNone = -1;

    struct Case
    {
        const char *name;
        QStringList arguments;
        std::array<sim::Faults, kLights> faults;
        int unplugFirst;       // pulled out before the command, for this row and the rest
        int unplugWhenTwoCame; // pulled out once its stop and program have come
        std::array<const char *, kLights> words;
        int exitCode;
    };
    // Rows run in order and unplugging lasts: light 0, pulled out in the third row, is still out
    // in the fourth, which is why that row expects no-port for it.
    const std::vector<Case> cases = {
        {"every light silent, check",
         {"check", "--all"},
         {{silent, silent, silent, silent}},
         kNone,
         kNone,
         {"silent", "silent", "silent", "silent"},
         3},
        {"every light silent, send",
         {"send", file, "--all"},
         {{silent, silent, silent, silent}},
         kNone,
         kNone,
         {"silent", "silent", "silent", "silent"},
         3},
        {"one without a port, the rest opened but silent",
         {"send", file, "--all"},
         {{silent, silent, silent, silent}},
         0,
         kNone,
         {"no-port", "silent", "silent", "silent"},
         3},
        {"one pulled out while it stores the program",
         {"send", file, "--all"},
         {{answers, answers, quietOverTheProgram, answers}},
         kNone,
         2,
         {"no-port", "ok", "lost", "ok"},
         3},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        // Only plugged-in lights get the row's faults and a cleared log.
        for (std::size_t i = 0; i < kLights; ++i) {
            if (m_lights[i].pluggedIn()) {
                m_lights[i].setFaults(row.faults[i]);
                m_lights[i].clearLog();
            }
        }
        if (row.unplugFirst != kNone) {
            ASSERT_NO_FATAL_FAILURE(unplug(static_cast<std::size_t>(row.unplugFirst)));
        }
        std::thread puller;
        // Its number is kept first; then a thread waits for the stop and the program to arrive and
        // pulls the light out while the CLI awaits the program's answer.
        if (row.unplugWhenTwoCame != kNone) {
            const auto i = static_cast<std::size_t>(row.unplugWhenTwoCame);
            ASSERT_NO_FATAL_FAILURE(keepNumberOf(i));
            puller = std::thread([this, i] {
                // At most 30 seconds; the light is unplugged even if two frames never came.
                m_lights[i].waitForFrames(2, std::chrono::seconds(30));
                m_lights[i].unplug();
            });
        }
        const CliResult result = run(row.arguments);
        // Joined before the checks, so the light is surely unplugged.
        if (puller.joinable())
            puller.join();
        EXPECT_EQ(result.exitCode, row.exitCode) << result.out.toStdString();
        // The light pulled out mid-send is lost; the light out from before has no port.
        EXPECT_EQ(outcomes(result.out), expected(row.words));
    }
}

// A class of 32 lights under a low limit on open files (ulimit -n): the command neither dies
// nor blames another program; the lights are worked on fewer at a time, every one of them.
TEST(LumoraCliCrowdedClassroomTest, ALowLimitOnOpenFilesLeavesNoLightOut)
{
    constexpr std::size_t kLights = 32;
    test::PrivateRuntime runtime;
    ASSERT_TRUE(runtime.isValid());
    std::array<sim::PtyLight, kLights> lights;
    std::array<VirtualPortRegistration, kLights> registrations;
    for (std::size_t i = 0; i < kLights; ++i) {
        std::string error;
        ASSERT_TRUE(lights[i].plugIn(&error)) << error;
        ASSERT_TRUE(registrations[i].registerPort(
            QStringLiteral("Prolific USB-to-Serial Comm Port (virtual light %1)").arg(i),
            QString::fromStdString(lights[i].portPath())));
    }
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("class.dat"));
    {
        const FileImage image = buildFileImage(test::threeStepExample());
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(reinterpret_cast<const char *>(image.data()),
                  static_cast<qsizetype>(image.size()));
    }

    // 24 allows fewer descriptors than the 32 ports alone would need; the CLI must still reach
    // every light.
    for (const rlim_t limit : {rlim_t(24), rlim_t(40)}) {
        for (const char *command : {"send", "check"}) {
            QStringList arguments = {command, "--all"};
            if (std::string_view(command) == "send")
                arguments.insert(1, file);
            const CliResult result = runCli(arguments,
                                            QProcessEnvironment::systemEnvironment(),
                                            [limit] {
                                                const rlimit low{limit, limit};
                                                ::setrlimit(RLIMIT_NOFILE, &low);
                                            });
            const std::string said = result.out.toStdString() + result.err.toStdString();
            EXPECT_EQ(result.exitCode, 0) << limit << ' ' << command << '\n' << said;
            // Exactly 32 lines ending in a tab and "ok".
            EXPECT_EQ(result.out.count("\tok\n"), qsizetype(kLights)) << limit << '\n' << said;
            // A failed open for lack of descriptors must not be blamed on another program holding
            // a port.
            EXPECT_FALSE(said.find("ほかのプログラム") != std::string::npos) << said;
        }
        // Every light holds the program after each limit.
        for (const sim::PtyLight &light : lights) {
            ASSERT_TRUE(light.program()) << limit;
            EXPECT_EQ(*light.program(), buildTransferFrame(test::threeStepExample()));
        }
    }
}

TEST_F(LumoraCliClassroomTest, NoLightFoundIsExitFour)
{
    // A light unplugged since it was listed: no port to open anywhere.
    m_registrations[0].unregister();
    m_registrations[1].unregister();
    m_registrations[2].unregister();
    unplug(3);
    const CliResult unplugged = run({"check", "--all"});
    EXPECT_EQ(unplugged.exitCode, 4);
    ASSERT_EQ(outcomes(unplugged.out).size(), 1u);
    // Only the listed light gets a line, and its outcome is no-port.
    EXPECT_EQ(outcomes(unplugged.out)[0], m_ports.at(3).toStdString() + " no-port");

    // With nothing listed at all, every command exits 4 and writes its reason only to standard
    // error.
    m_registrations[3].unregister();
    const QString file = writeProgram("class.dat", test::threeStepExample());
    for (const QStringList &arguments : std::vector<QStringList>{{"send", file, "--all"},
                                                                 {"check", "--all"},
                                                                 {"start", "--all"},
                                                                 {"stop", "--all"}}) {
        const CliResult none = run(arguments);
        EXPECT_EQ(none.exitCode, 4) << arguments.join(' ').toStdString();
        EXPECT_TRUE(none.out.isEmpty());
        EXPECT_FALSE(none.err.isEmpty());
    }
    EXPECT_EQ(run({"send", m_dir.filePath("missing.dat"), "--all"}).exitCode, 1)
        << "the file is read before any light is looked for";
}

// A classroom with seat names, from seats files in configuration folders of the test's own:
// the room's through XDG_CONFIG_DIRS, the user's through XDG_CONFIG_HOME. Virtual lights have
// no USB path, so their seats are kept under their ports.
class LumoraCliSeatsTest : public LumoraCliClassroomTest
{
protected:
    void SetUp() override
    {
        LumoraCliClassroomTest::SetUp();
        ASSERT_TRUE(m_config.isValid());
        // The folders do not exist yet; writeText creates them as needed.
        m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config.filePath("home"));
        m_environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), m_config.filePath("room"));
    }

    // The seats file under the user's configuration folder.
    QString userFile() const { return m_config.filePath("home/Lumora/seats.conf"); }
    QString roomFile() const { return m_config.filePath("room/Lumora/seats.conf"); }
    QString port(std::size_t i) const { return m_ports.at(static_cast<qsizetype>(i)); }

    void writeText(const QString &path, const QByteArray &text)
    {
        // Creates the folders along the path first.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(text), text.size());
    }

    // "PORT=NAME" lines for the lights given by number.
    void writeSeats(const QString &path, const std::vector<std::pair<std::size_t, QString>> &seats)
    {
        // One PORT=NAME line per entry, in the order given, in UTF-8.
        QByteArray text;
        for (const auto &[light, name] : seats)
            text += (port(light) + u'=' + name + u'\n').toUtf8();
        writeText(path, text);
    }

    static QByteArray contentsOf(const QString &path)
    {
        QFile file(path);
        // Empty when the file cannot be opened, so a missing file reads as empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Which lights heard anything since the log was cleared.
    std::array<bool, kLights> heard() const
    {
        std::array<bool, kLights> lights{};
        // A light counts as heard if it logged any frame.
        for (std::size_t i = 0; i < kLights; ++i)
            lights[i] = !m_lights[i].frames().empty();
        return lights;
    }

    void clearLogs()
    {
        for (sim::PtyLight &light : m_lights)
            light.clearLog();
    }

    QTemporaryDir m_config;
};

// No seats file, or one without a name in it: every line exactly as it was before seats.
TEST_F(LumoraCliSeatsTest, WithoutSeatNamesTheLinesAreAsTheyWere)
{
    // The lines without seats: the port, a tab and "ok".
    QByteArray before;
    for (const QString &light : std::as_const(m_ports))
        before += (light + "\tok\n").toUtf8();
    EXPECT_EQ(run({"check", "--all"}).out, before);
    // A file holding only a comment names no seat.
    writeText(userFile(), "# 名前はまだない\n");
    const CliResult result = run({"check", "--all"});
    EXPECT_EQ(result.out, before);
    EXPECT_TRUE(result.err.isEmpty()) << result.err.toStdString();
}

TEST_F(LumoraCliSeatsTest, EveryLineStartsWithTheSeat)
{
    writeSeats(roomFile(), {{0, "1班"}, {2, "3班"}});
    m_lights[1].setFaults({.silent = true});
    const CliResult result = run({"check", "--all"});
    EXPECT_EQ(result.exitCode, 3);
    const QList<QByteArray> lines = result.out.split('\n');
    // Four lines and the empty piece after the last newline.
    ASSERT_EQ(lines.size(), 5) << result.out.toStdString();
    EXPECT_EQ(lines[0], ("1班\t" + port(0) + "\tok").toUtf8());
    // A light without a seat starts with an empty field; the silent one's line carries a reason
    // after its outcome.
    EXPECT_TRUE(lines[1].startsWith(("\t" + port(1) + "\tsilent\t").toUtf8()))
        << lines[1].toStdString();
    EXPECT_EQ(lines[2], ("3班\t" + port(2) + "\tok").toUtf8());
    EXPECT_EQ(lines[3], ("\t" + port(3) + "\tok").toUtf8());
}

// --seat takes the lights of the seats named, with or without --all; a name two lights share
// (the user's, here, beside the room's) takes both.
TEST_F(LumoraCliSeatsTest, SeatSendsToThoseLightsOnly)
{
    writeSeats(roomFile(), {{0, "1班"}, {2, "3班"}});
    // The user's file names lights 1 and 3 alike.
    writeSeats(userFile(), {{1, "窓側"}, {3, "窓側"}});
    const QString file = writeProgram("class.dat", test::threeStepExample());

    struct Case
    {
        QStringList arguments;
        std::array<bool, kLights> heard;
        std::vector<QString> lines; // seat and port
    };
    // --seat=NAME works like --seat NAME; the room's and the user's names are used side by side.
    const std::vector<Case> cases = {
        {{"send", file, "--seat", "1班", "--seat=3班"},
         {true, false, true, false},
         {"1班\t" + port(0), "3班\t" + port(2)}},
        {{"stop", "--all", "--seat", "窓側"},
         {false, true, false, true},
         {"窓側\t" + port(1), "窓側\t" + port(3)}},
        // Named twice, sent to once.
        {{"check", "--seat", "3班", "--seat", "3班"},
         {false, false, true, false},
         {"3班\t" + port(2)}},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.arguments.join(' ').toStdString());
        clearLogs();
        const CliResult result = run(row.arguments);
        EXPECT_EQ(result.exitCode, 0) << result.out.toStdString() << result.err.toStdString();
        // Only the lights of the named seats heard anything.
        EXPECT_EQ(heard(), row.heard);
        QByteArray expected;
        for (const QString &line : row.lines)
            expected += (line + "\tok\n").toUtf8();
        EXPECT_EQ(result.out, expected);
    }
    // Only the first case sent a program; light 1 got only a stop.
    ASSERT_TRUE(m_lights[0].program());
    EXPECT_FALSE(m_lights[1].program());
}

TEST_F(LumoraCliSeatsTest, AnUnknownSeatIsAUsageError)
{
    writeSeats(roomFile(), {{0, "1班"}, {2, "3班"}});
    // An unknown seat, --seat beside --port, --seat on doctor, ports or seats, and --seat without
    // a name are all usage errors.
    for (const QStringList &arguments :
         std::vector<QStringList>{{"check", "--seat", "9班"},
                                  {"check", "--seat", "1班", "--seat", "9班"},
                                  {"check", "--seat", "1班", "--port", port(0)},
                                  {"doctor", "--seat", "1班"},
                                  {"ports", "--seat", "1班"},
                                  {"seats", "--seat", "1班"},
                                  {"check", "--seat"},
                                  {"check", "--seat="}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const CliResult result = run(arguments);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_TRUE(result.out.isEmpty());
        // For an unknown seat, the error also lists the known ones.
        if (arguments.contains("9班")) {
            for (const char *said : {"9班", "1班", "3班"})
                EXPECT_TRUE(result.err.contains(said)) << result.err.toStdString();
        }
    }
    // No light heard anything.
    EXPECT_EQ(heard(), (std::array<bool, kLights>{}));
}

// The seat of a light that is not plugged in gets its line all the same, without a port.
TEST_F(LumoraCliSeatsTest, ASeatWhoseLightIsNotPluggedIn)
{
    writeSeats(roomFile(), {{0, "1班"}, {2, "3班"}});
    // Light 2 is no longer listed and is pulled out, but its seat stays in the room's file.
    m_registrations[2].unregister();
    ASSERT_NO_FATAL_FAILURE(unplug(2));

    // The lines come out with 1班 first although 3班 is named first.
    const CliResult some = run({"check", "--seat", "3班", "--seat", "1班"});
    EXPECT_EQ(some.exitCode, 3);
    const QList<QByteArray> lines = some.out.split('\n');
    ASSERT_EQ(lines.size(), 3) << some.out.toStdString();
    EXPECT_EQ(lines[0], ("1班\t" + port(0) + "\tok").toUtf8());
    // The port field is empty, the outcome is no-port, and the reason mentions the cable.
    EXPECT_TRUE(lines[1].startsWith("3班\t\tno-port\t")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains("ケーブル"));

    const CliResult none = run({"check", "--seat", "3班"});
    // With only the missing light chosen, the command exits 4.
    EXPECT_EQ(none.exitCode, 4);
    EXPECT_TRUE(none.out.startsWith("3班\t\tno-port\t")) << none.out.toStdString();
}

// seats: where each light is plugged in, its seat and whether it answers; a light pulled out
// takes its line with it. seats name gives a name, changes it, takes it away.
TEST_F(LumoraCliSeatsTest, SeatsListsAndNamesTheLights)
{
    // seats must never write to standard error in these runs.
    const auto listed = [this] {
        const CliResult result = run({"seats"});
        EXPECT_TRUE(result.err.isEmpty()) << result.err.toStdString();
        return result;
    };
    // A seats line: an empty first field for a virtual light, then the seat, the port and the
    // outcome.
    const auto line = [this](std::size_t light, const QString &seat) {
        return (u'\t' + seat + u'\t' + port(light) + QStringLiteral("\tok")).toUtf8();
    };
    CliResult result = listed();
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out.split('\n').mid(0, 4),
              (QList<QByteArray>{line(0, {}), line(1, {}), line(2, {}), line(3, {})}));

    result = run({"seats", "name", port(1), "窓側"});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(result.out.contains("「窓側」と名づけました")) << result.out.toStdString();
    EXPECT_TRUE(result.out.contains(userFile().toUtf8()));
    // Renaming replaces the line: the new name appears once, at the end of the user's file.
    result = run({"seats", "name", port(1), "前の机"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(contentsOf(userFile()).endsWith(("\n" + port(1) + "=前の机\n").toUtf8()));
    EXPECT_EQ(contentsOf(userFile()).count("前の机"), 1);
    EXPECT_EQ(listed().out.split('\n').value(1), line(1, "前の机"));

    // The room's name, put aside for this user and back again.
    writeSeats(roomFile(), {{2, "3班"}});
    // A user name over a room name: the output says the room's name is set aside for this user.
    result = run({"seats", "name", port(2), "窓のそば"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.out.contains("部屋全体のファイルにある名前「3班」"))
        << result.out.toStdString();
    EXPECT_EQ(listed().out.split('\n').value(2), line(2, "窓のそば"));
    // An empty name removes the user's name, and the room's name applies again.
    result = run({"seats", "name", port(2), ""});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.out.contains("「窓のそば」を消しました")) << result.out.toStdString();
    EXPECT_TRUE(result.out.contains("部屋全体の名前「3班」が使われます"))
        << result.out.toStdString();
    // Removing again fails with 1: the remaining name is in the room's file, which seats does not
    // change.
    result = run({"seats", "name", port(2), ""});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.contains("ここでは消せません")) << result.err.toStdString();
    // Removing a name that is not there is exit 0, with a message saying so.
    result = run({"seats", "name", port(3), ""});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.out.contains("名前がついていません")) << result.out.toStdString();

    // A USB path is taken as it is, plugged in or not.
    EXPECT_EQ(run({"seats", "name", "1-1.4.2", "2班"}).exitCode, 0);
    EXPECT_TRUE(contentsOf(userFile()).contains("\n1-1.4.2=2班\n"));

    // Neither a USB path nor a light's port: nothing written.
    const QByteArray before = contentsOf(userFile());
    // A path that is neither a USB path nor a light's port is exit 4, and the error mentions
    // lumora-cli seats.
    for (const QStringList &arguments :
         std::vector<QStringList>{{"seats", "name", "/dev/lumora-no-such-port", "1班"},
                                  {"seats", "name", "usb1", "1班"}}) {
        result = run(arguments);
        EXPECT_EQ(result.exitCode, 4) << arguments.join(' ').toStdString();
        EXPECT_TRUE(result.err.contains("lumora-cli seats")) << result.err.toStdString();
    }
    // A missing name, an extra word, a name with a newline, a name of 33 characters, an empty
    // port, and unknown subcommands or options are usage errors.
    for (const QStringList &arguments :
         std::vector<QStringList>{{"seats", "name", port(0)},
                                  {"seats", "name", port(0), "1班", "2班"},
                                  {"seats", "name", port(0), "1\n班"},
                                  {"seats", "name", port(0), QString(33, u'班')},
                                  {"seats", "name", "", "1班"},
                                  {"seats", "list"},
                                  {"seats", "--all"},
                                  {"seats", "--port", port(0)}}) {
        EXPECT_EQ(run(arguments).exitCode, 2) << arguments.join(' ').toStdString();
    }
    // None of the refused runs changed the user's file.
    EXPECT_EQ(contentsOf(userFile()), before);

    // Pulled out: its line goes.
    m_registrations[3].unregister();
    // Unregistered and pulled out, light 3 loses its line: three lines remain.
    m_lights[3].unplug();
    result = listed();
    EXPECT_EQ(result.out.count('\n'), 3);
    EXPECT_FALSE(result.out.contains(port(3).toUtf8()));
}

// A damaged seats file is said, in Japanese, and its names are left out; the lights still get
// what was sent, under the names of the file that could be read.
TEST_F(LumoraCliSeatsTest, ADamagedSeatsFileIsSaidAndTheClassGoesOn)
{
    writeSeats(roomFile(), {{0, "1班"}});
    // The user's file holds byte 0xff inside a name, which is not valid UTF-8.
    writeText(userFile(), port(1).toUtf8() + QByteArray("=2\xff班\n"));
    const QByteArray damaged = contentsOf(userFile());
    const QString file = writeProgram("class.dat", test::threeStepExample());

    const CliResult sent = run({"send", file, "--all"});
    EXPECT_EQ(sent.exitCode, 0) << sent.err.toStdString();
    EXPECT_TRUE(sent.err.contains(userFile().toUtf8())) << sent.err.toStdString();
    EXPECT_TRUE(sent.err.contains("UTF-8 で書かれていない")) << sent.err.toStdString();
    // The room's name still applies to light 0; light 1's name from the damaged file is left out,
    // and its line starts with an empty seat.
    EXPECT_TRUE(sent.out.startsWith(("1班\t" + port(0) + "\tok\n\t" + port(1)).toUtf8()))
        << sent.out.toStdString();
    for (const sim::PtyLight &light : m_lights)
        EXPECT_TRUE(light.program());

    // Naming refuses to write into the damaged file, exit 1, and leaves it byte for byte as it
    // was.
    const CliResult named = run({"seats", "name", port(2), "3班"});
    EXPECT_EQ(named.exitCode, 1);
    EXPECT_TRUE(named.err.contains("直すか消してから")) << named.err.toStdString();
    EXPECT_EQ(contentsOf(userFile()), damaged);
}

// A room's settings may keep the seats file elsewhere, on a shared folder say.
TEST_F(LumoraCliSeatsTest, TheRoomsSettingsNameTheSeatsFile)
{
    const QString shared = m_config.filePath("shared/理科室の席.conf");
    writeSeats(shared, {{0, "共有の1班"}});
    writeSeats(roomFile(), {{0, "そばの1班"}});
    // Lumora.conf in the room's folder sets classroom/seatsFile to the shared file.
    writeText(m_config.filePath("room/Lumora/Lumora.conf"),
              "[classroom]\nseatsFile=" + shared.toUtf8() + "\n");
    // The named file wins over the room's own seats.conf.
    EXPECT_TRUE(run({"check", "--all"}).out.startsWith(("共有の1班\t" + port(0)).toUtf8()));

    // A relative path to a file that does not exist.
    writeText(m_config.filePath("room/Lumora/Lumora.conf"),
              "[classroom]\nseatsFile=../../missing.conf\n");
    const CliResult missing = run({"check", "--all"});
    EXPECT_EQ(missing.exitCode, 0);
    // The lines come without seats at all: the room's seats.conf is not used in the missing file's
    // place, and the error names the file and the setting.
    EXPECT_TRUE(missing.out.startsWith((port(0) + "\tok\n").toUtf8())) << missing.out.toStdString();
    EXPECT_TRUE(missing.err.contains("missing.conf")) << missing.err.toStdString();
    EXPECT_TRUE(missing.err.contains("classroom/seatsFile")) << missing.err.toStdString();
}

// doctor tells the teacher which desk: the seat goes before the port in every sentence.
TEST_F(LumoraCliSeatsTest, DoctorPutsTheSeatBeforeThePort)
{
    writeSeats(userFile(), {{0, "1班"}, {3, "先生の机"}});
    const CliResult result = run({"doctor"});
    EXPECT_EQ(result.exitCode, 0) << result.out.toStdString();
    const QString out = QString::fromUtf8(result.out);
    // The seat comes before the port in each sentence, and ports without a seat are listed after
    // one that has one.
    EXPECT_TRUE(out.contains(QStringLiteral("最後に見つかった 先生の机の %1 を").arg(port(3))))
        << result.out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("（1班の %1、%2、%3）").arg(port(0), port(1), port(2))))
        << result.out.toStdString();
    EXPECT_TRUE(out.endsWith(QStringLiteral("ライトが 先生の机の %1 で答えました。\n").arg(port(3))))
        << result.out.toStdString();
}

} // namespace
} // namespace lumora
