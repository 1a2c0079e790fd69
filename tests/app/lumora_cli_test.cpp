#include "example_programs.h"
#include "model/program_file.h"
#include "model/transfer_frame.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumora {
namespace {

struct CliResult
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

CliResult runCli(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(LUMORA_CLI_PATH), arguments);
    EXPECT_TRUE(process.waitForFinished(30000)) << "lumora-cli did not finish";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

class LumoraCliTest : public testing::Test
{
protected:
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(file.write(bytes), bytes.size());
        return path;
    }

    QString writeProgram(const QString &name, const LightProgram &program)
    {
        const FileImage image = buildFileImage(program);
        return writeFile(name,
                         QByteArray(reinterpret_cast<const char *>(image.data()),
                                    static_cast<qsizetype>(image.size())));
    }

    QTemporaryDir m_dir;
};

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

TEST_F(LumoraCliTest, FramePrintsTheTransferFrame)
{
    const QString path = writeProgram("example.dat", test::threeStepExample());
    const CliResult result = runCli({"frame", path});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.err.isEmpty());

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
    bytes[0] = 9;
    for (int i = 1; i <= 24; ++i)
        bytes[i] = static_cast<char>(0xff);
    bytes[1] = 4;
    bytes[25] = static_cast<char>(200);
    bytes[75] = 1;
    const CliResult result = runCli({"image", writeFile("odd.dat", bytes)});
    EXPECT_EQ(result.exitCode, 0);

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
    EXPECT_EQ(out.rfind("\r\n" + std::string(30, ' ') + "LED\r\n", 0), 0u);
    EXPECT_NE(out.find("  04" + std::string(7, ' ') + "連続点灯" + std::string(12, ' ') + "消灯"),
              std::string::npos);
    // The sensor text follows the last step line directly.
    EXPECT_NE(out.find("  24" + std::string(51, ' ') + "\r\n\r\n\r\n\r\n 光センサー制御\r\n"),
              std::string::npos);
    EXPECT_TRUE(out.ends_with(" 赤外線センサー\r\n" + std::string(61, '_') + "\r\n ・オフ\r\n"));
}

TEST_F(LumoraCliTest, UnreadableFilesGiveOpenErrorAndNoOutput)
{
    QByteArray badSound(76, '\0');
    badSound[74] = static_cast<char>(140);
    const std::vector<std::pair<QString, std::string>> cases = {
        {m_dir.filePath("missing.dat"), "No such file or directory"},
        {m_dir.path(), "Is a directory"},
        {writeFile("empty.dat", {}), "0 バイト"},
        {writeFile("short.dat", QByteArray(75, '\0')), "75 バイト"},
        {writeFile("sound.dat", badSound), "音センサーの感度"},
    };
    for (const auto &[path, reason] : cases) {
        for (const char *command : {"frame", "image", "show"}) {
            const CliResult result = runCli({command, path});
            EXPECT_EQ(result.exitCode, 1) << command << " " << path.toStdString();
            EXPECT_TRUE(result.out.isEmpty()) << command;
            const std::string err = result.err.toStdString();
            EXPECT_EQ(err.rfind("Open Error : ", 0), 0u) << err;
            EXPECT_NE(err.find(reason), std::string::npos) << err;
        }
    }
}

TEST_F(LumoraCliTest, UsageErrorsExitWithTwo)
{
    const QString path = writeProgram("ok.dat", LightProgram{});
    for (const QStringList &arguments : std::vector<QStringList>{{},
                                                                 {"frame"},
                                                                 {"frame", path, path},
                                                                 {"paint", path},
                                                                 {"--frame", path}}) {
        const CliResult result = runCli(arguments);
        EXPECT_EQ(result.exitCode, 2) << arguments.join(' ').toStdString();
        EXPECT_TRUE(result.out.isEmpty());
        EXPECT_FALSE(result.err.isEmpty());
    }
}

TEST_F(LumoraCliTest, HelpNamesEveryCommand)
{
    const CliResult result = runCli({"--help"});
    EXPECT_EQ(result.exitCode, 0);
    for (const char *word : {"frame FILE", "image FILE", "show FILE", "Open Error"})
        EXPECT_TRUE(result.out.contains(word)) << word;
}

} // namespace
} // namespace lumora
