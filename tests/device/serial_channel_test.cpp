#include "device/device_messages.h"
#include "device/device_protocol.h"
#include "device/reply_assembler.h"
#include "device/serial_channel.h"
#include "model/transfer_frame.h"
#include "sim/pty_light.h"

#include "missing_port.h"

#include <gtest/gtest.h>

#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace lumora {
namespace {

using namespace std::chrono_literals;

// Time enough for the virtual light to see what was written; only an upper bound on waiting.
constexpr auto kLightPatience = 5s;

TEST(DevicePathTest, PortTextsNameTheirDevice)
{
    const QChar nul(0);
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("COM3") + nul + u':', QStringLiteral("\\\\.\\COM3")},
        {QStringLiteral("COM3") + nul, QStringLiteral("COM3")},
        {QStringLiteral("COM12") + nul, QStringLiteral("\\\\.\\COM12")},
        {QStringLiteral("COM12") + nul + u':', QStringLiteral("\\\\.\\COM12")},
        {QStringLiteral("com3"), QStringLiteral("COM3")},
        {QStringLiteral("COM3:"), QStringLiteral("COM3:")},
        {QStringLiteral("/dev/ttyUSB0") + nul + u':', QStringLiteral("/dev/ttyUSB0")},
        {QStringLiteral("/dev/ttyUSB0") + nul, QStringLiteral("/dev/ttyUSB0")},
        {QStringLiteral("/dev/pts/4:"), QStringLiteral("/dev/pts/4")},
        {QStringLiteral("/dev/cu.usbserial-A1"), QStringLiteral("/dev/cu.usbserial-A1")},
        {QString(), QString()},
    };
    for (const auto &[text, path] : cases)
        EXPECT_EQ(devicePathFor(text), path) << text.toStdString();
}

// When a read ends, for chunks arriving at given times (ms after the read began, which has a
// 256 ms deadline).
TEST(ReplyAssemblerTest, AReadEndsQuietlyOnlyOnceAWholeReplyIsIn)
{
    struct Chunk
    {
        int atMs;
        std::vector<std::uint8_t> bytes;
    };
    struct Case
    {
        const char *name;
        std::vector<Chunk> chunks;
        int endsAtMs;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"nothing", {}, 256, ""},
        {"whole at once", {{10, {8, 10, 255, 245, 9}}}, 30, "-8-10-255-245-9"},
        {"in two parts", {{10, {8, 10}}, {70, {255, 245, 9}}}, 90, "-8-10-255-245-9"},
        {"part only", {{10, {8, 10}}}, 256, "-8-10"},
        {"doubled",
         {{5, {8, 10, 255, 245, 9, 8, 10, 255, 245, 9}}},
         25,
         "-8-10-255-245-9-8-10-255-245-9"},
        {"whole near the deadline", {{250, {4, 7, 255, 248, 5}}}, 256, "-4-7-255-248-5"},
    };
    const ReplyAssembler::Clock::time_point start{};
    const auto at = [start](int ms) { return start + std::chrono::milliseconds(ms); };
    for (const Case &c : cases) {
        ReplyAssembler reply;
        reply.begin(at(256));
        for (const Chunk &chunk : c.chunks)
            reply.add(chunk.bytes, at(chunk.atMs));
        EXPECT_EQ(reply.endsAt(), at(c.endsAtMs)) << c.name;
        EXPECT_EQ(reply.text(), c.text) << c.name;
    }
}

// A read that awaits the answer to a frame ends right after exactly that answer, and waits
// out the read interval on anything else (chunks at ms after the read began; 256 ms deadline).
TEST(ReplyAssemblerTest, OnlyTheAwaitedAnswerEndsAReadEarly)
{
    using Bytes = std::vector<std::uint8_t>;
    struct Chunk
    {
        int atMs;
        Bytes bytes;
    };
    struct Case
    {
        const char *name;
        FrameKind awaited;
        std::vector<Chunk> chunks;
        int endsAtMs;
        bool answer;
    };
    const Bytes probeAck = {8, 10, 255, 245, 9};
    // One byte a millisecond from `atMs` on, as the paced line delivers them.
    const auto paced = [](int atMs, const Bytes &bytes) {
        std::vector<Chunk> chunks;
        for (std::size_t i = 0; i < bytes.size(); ++i)
            chunks.push_back({atMs + static_cast<int>(i), {bytes[i]}});
        return chunks;
    };
    Bytes doubled = probeAck;
    doubled.insert(doubled.end(), probeAck.begin(), probeAck.end());
    const std::vector<Case> cases = {
        {"nothing", FrameKind::Probe, {}, 256, false},
        {"acknowledged at once", FrameKind::Probe, {{10, probeAck}}, 12, true},
        {"refused at once", FrameKind::Probe, {{10, {8, 23, 255, 232, 9}}}, 12, true},
        {"stop acknowledged", FrameKind::StartStop, {{10, {4, 7, 255, 248, 5}}}, 12, true},
        {"stop refused", FrameKind::StartStop, {{10, {4, 22, 255, 233, 5}}}, 12, true},
        {"program acknowledged", FrameKind::Program, {{90, {2, 6, 255, 249, 3}}}, 92, true},
        {"program refused", FrameKind::Program, {{90, {2, 21, 255, 234, 3}}}, 92, true},
        {"byte by byte", FrameKind::Probe, paced(10, probeAck), 16, true},
        {"in two parts", FrameKind::Probe, {{10, {8, 10}}, {70, {255, 245, 9}}}, 72, true},
        {"part only", FrameKind::Probe, {{10, {8, 10, 255, 245}}}, 256, false},
        {"another kind's answer", FrameKind::StartStop, {{10, probeAck}}, 30, false},
        {"garbled code", FrameKind::Probe, {{10, {8, 80, 255, 245, 9}}}, 30, false},
        {"bad check byte", FrameKind::Probe, {{10, {8, 10, 255, 246, 9}}}, 30, false},
        {"doubled at once", FrameKind::Probe, {{10, doubled}}, 30, false},
        {"doubled byte by byte", FrameKind::Probe, paced(10, doubled), 39, false},
        {"answer and a stray byte", FrameKind::Probe, {{10, probeAck}, {11, {0}}}, 31, false},
        {"answer near the deadline", FrameKind::Probe, {{255, probeAck}}, 256, true},
    };
    const ReplyAssembler::Clock::time_point start{};
    const auto at = [start](int ms) { return start + std::chrono::milliseconds(ms); };
    for (const Case &c : cases) {
        ReplyAssembler reply;
        reply.begin(at(256), c.awaited);
        for (const Chunk &chunk : c.chunks) {
            ASSERT_FALSE(reply.isOver(at(chunk.atMs))) << c.name << ": over before " << chunk.atMs;
            reply.add(chunk.bytes, at(chunk.atMs));
        }
        EXPECT_EQ(reply.endsAt(), at(c.endsAtMs)) << c.name;
        EXPECT_EQ(reply.hasAwaitedAnswer(), c.answer) << c.name;
    }
}

// A stop answered too late for its own read is still owed when the program's read begins:
// what completes it comes first and is set aside; the program's answer is judged alone.
TEST(ReplyAssemblerTest, TheAnswerOwedToTheFrameBeforeIsSetAside)
{
    using Bytes = std::vector<std::uint8_t>;
    struct Case
    {
        const char *name;
        Bytes stopRead;            // what the stop's own read got
        std::vector<Bytes> chunks; // what the program's read gets, chunk by chunk
        std::string reply;         // the program's reply
        bool owedCame;
    };
    const Bytes programAck = {2, 6, 255, 249, 3};
    const std::vector<Case> cases = {
        {"nothing owed came", {}, {programAck}, "-2-6-255-249-3", false},
        {"stop then program", {}, {{4, 7, 255, 248, 5}, programAck}, "-2-6-255-249-3", true},
        {"both in one chunk", {}, {{4, 7, 255, 248, 5, 2, 6, 255, 249, 3}}, "-2-6-255-249-3", true},
        {"refused stop then program", {}, {{4, 22, 255, 233, 5}, programAck}, "-2-6-255-249-3", true},
        {"the rest of a split stop", {4, 7}, {{255, 248, 5}, programAck}, "-2-6-255-249-3", true},
        {"the stop alone", {}, {{4, 7, 255, 248}, {5}}, "", true},
        // Not the stop's answer after all: it is this read's, and judged as it stands.
        {"garbage first", {}, {{4, 9, 1}, programAck}, "-4-9-1-2-6-255-249-3", false},
        {"a second stop answer",
         {},
         {{4, 7, 255, 248, 5, 4, 7, 255, 248, 5}},
         "-4-7-255-248-5",
         true},
    };
    const ReplyAssembler::Clock::time_point start{};
    for (const Case &c : cases) {
        ReplyAssembler stop;
        stop.begin(start + 256ms, FrameKind::StartStop);
        stop.add(c.stopRead, start + 10ms);
        const std::optional<OwedAnswer> owed = stop.stillOwed(FrameKind::StartStop);
        ASSERT_TRUE(owed) << c.name;

        ReplyAssembler program;
        program.begin(start + 2000ms, FrameKind::Program, owed);
        int ms = 900;
        for (const Bytes &chunk : c.chunks)
            program.add(chunk, start + std::chrono::milliseconds(ms += 20));
        EXPECT_EQ(program.text(), c.reply) << c.name;
        EXPECT_EQ(program.owedAnswerCame(), c.owedCame) << c.name;
    }

    // A whole answer, or bytes that cannot begin one, leave nothing owing.
    for (const Bytes &got : {Bytes{4, 7, 255, 248, 5}, Bytes{9}, Bytes{4, 8}}) {
        ReplyAssembler stop;
        stop.begin(start + 256ms, FrameKind::StartStop);
        stop.add(got, start + 10ms);
        EXPECT_FALSE(stop.stillOwed(FrameKind::StartStop)) << got.size();
    }
}

TEST(ReplyAssemblerTest, ExtendingKeepsWhatCameAndTakesNoMoreThanTheBuffer)
{
    const ReplyAssembler::Clock::time_point start{};
    ReplyAssembler reply;
    reply.begin(start + 256ms);
    reply.add(std::vector<std::uint8_t>{4, 7}, start + 200ms);
    reply.extend(start + 800ms);
    EXPECT_EQ(reply.endsAt(), start + 800ms);
    reply.add(std::vector<std::uint8_t>{255, 248, 5}, start + 300ms);
    EXPECT_EQ(reply.endsAt(), start + 320ms);
    EXPECT_EQ(reply.text(), "-4-7-255-248-5");

    const std::vector<std::uint8_t> flood(300, 1);
    EXPECT_EQ(reply.add(flood, start + 310ms), ReplyAssembler::kMaxBytes - 5);
    EXPECT_TRUE(reply.isFull());
    EXPECT_TRUE(reply.isOver(start));
}

// Every cause reads as one Japanese sentence for the pupil, naming the light's cable (or the
// virtual light), never a device path or the system's English; those go on the teacher's line
// under it.
TEST(OpenFailureMessageTest, ThePupilReadsASentenceTheTeacherTheDetail)
{
    using Reason = OpenFailure::Reason;
    struct Row
    {
        const char *situation;
        Reason reason;
        const char *path;
        const char *firstLine;
    };
    const Row rows[] = {
        {"adapter not there",
         Reason::NotFound,
         "/dev/ttyUSB0",
         "ライトのケーブルが見つかりません。ケーブルがつながっているか確かめてください。"},
        {"virtual light unplugged",
         Reason::NotFound,
         "/dev/pts/3",
         "バーチャルライトが見つかりません。バーチャルライトの「USB」を「接続」にしてください。"},
        {"held by another program",
         Reason::Busy,
         "/dev/ttyUSB0",
         "ライトのケーブルは、ほかのプログラムが使っています。"
         "そのプログラムを閉じてから、もう一度ためしてください。"},
        {"not allowed",
         Reason::AccessDenied,
         "/dev/ttyUSB0",
         "ライトのケーブルを使うことが、このパソコンでは許されていません。先生に知らせてください"
         "。"},
        {"pulled out while opening",
         Reason::Unplugged,
         "/dev/ttyUSB0",
         "ライトのケーブルが、つなぐとちゅうで外れました。ケーブルをさし直して、もう一度ためして"
         "ください。"},
        {"settings refused",
         Reason::SettingsRefused,
         "/dev/ttyUSB0",
         "ライトのケーブルと話すための準備ができませんでした。"
         "ケーブルをさし直して、もう一度ためしてください。"},
        {"not a terminal",
         Reason::Other,
         "/tmp/x",
         "ライトのケーブルを使えませんでした。ケーブルをさし直して、もう一度ためしてください。"},
        {"virtual light refusing its settings",
         Reason::Other,
         "/dev/pts/7",
         "バーチャルライトを使えませんでした。バーチャルライトの「USB」を「取り外し」にしてから"
         "「接続」にもどして、もう一度ためしてください。"},
    };
    const QString english = QStringLiteral("Inappropriate ioctl for device");
    for (const Row &row : rows) {
        const QString path = QString::fromUtf8(row.path);
        const QString settings = QStringLiteral(
            "通信設定 9600,n,8,1 を使えません（エラー番号 13）");
        const QString message = openFailureMessage({row.reason, path, english, settings});
        const QStringList lines = message.split(u'\n');
        ASSERT_EQ(lines.size(), 2) << row.situation << ": " << message.toStdString();
        EXPECT_EQ(lines[0], QString::fromUtf8(row.firstLine)) << row.situation;
        EXPECT_TRUE(lines[1].startsWith(QStringLiteral("先生へ: ") + path))
            << row.situation << ": " << lines[1].toStdString();
        // The system's words only where no sentence of ours says more.
        EXPECT_EQ(lines[1].contains(english), row.reason == Reason::Other)
            << row.situation << ": " << lines[1].toStdString();
    }
}

TEST(ModeTextTest, ParsesTheLineSettings)
{
    const auto light = parseModeText(QStringLiteral("9600,n,8,1"));
    ASSERT_TRUE(light);
    EXPECT_EQ(light->baudRate, 9600);
    EXPECT_EQ(light->parity, QSerialPort::NoParity);
    EXPECT_EQ(light->dataBits, QSerialPort::Data8);
    EXPECT_EQ(light->stopBits, QSerialPort::OneStop);

    const auto other = parseModeText(QStringLiteral("19200,E,7,2"));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->parity, QSerialPort::EvenParity);
    EXPECT_EQ(other->dataBits, QSerialPort::Data7);
    EXPECT_EQ(other->stopBits, QSerialPort::TwoStop);

    for (const char *bad : {"",
                            "9600",
                            "9600,n,8",
                            "9600,n,8,1,x",
                            "fast,n,8,1",
                            "9600,x,8,1",
                            "9600,n,9,1",
                            "9600,n,8,3",
                            "-9600,n,8,1",
                            "9600,no,8,1"}) {
        EXPECT_FALSE(parseModeText(QString::fromLatin1(bad))) << bad;
    }
}

class SerialChannelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_light.plugIn(&error)) << error;
        m_port = QString::fromStdString(m_light.portPath());
    }

    bool openLightPort() { return m_channel.openPort(m_port, kPortSettings); }

    sim::PtyLight m_light;
    SerialChannel m_channel;
    QString m_port;
};

TEST_F(SerialChannelTest, ProbeIsAnsweredWithTheAcknowledgement)
{
    ASSERT_TRUE(openLightPort());
    EXPECT_EQ(m_channel.writeBytes(buildProbeFrame()), 5);
    EXPECT_EQ(m_channel.readReply(), "-8-10-255-245-9");
    m_channel.closePort();
    EXPECT_FALSE(m_channel.isOpen());
}

TEST_F(SerialChannelTest, FramesLeaveInOneWrite)
{
    ASSERT_TRUE(openLightPort());
    const TransferFrame program = buildTransferFrame(LightProgram{});
    EXPECT_EQ(m_channel.writeBytes(buildStopFrame()), 5);
    ASSERT_TRUE(m_light.waitForFrames(1, kLightPatience));
    EXPECT_EQ(m_channel.writeBytes(program), 79);
    ASSERT_TRUE(m_light.waitForFrames(2, kLightPatience));
    EXPECT_EQ(m_light.readSizes(), (std::vector<std::size_t>{5, 79}));

    const auto frames = m_light.frames();
    EXPECT_EQ(frames[0].bytes, (std::vector<std::uint8_t>{4, 101, 255, 154, 5}));
    EXPECT_EQ(frames[1].bytes, std::vector<std::uint8_t>(program.begin(), program.end()));
}

TEST_F(SerialChannelTest, WritesThatCannotHappenReturnZero)
{
    EXPECT_EQ(m_channel.writeBytes(buildProbeFrame()), 0) << "no port open";
    EXPECT_EQ(m_channel.readReply(), "") << "no port open";
    ASSERT_TRUE(openLightPort());
    const std::vector<std::uint8_t> tooLong(257, 0);
    EXPECT_EQ(m_channel.writeBytes(tooLong), 0);
    EXPECT_TRUE(m_light.frames().empty());
}

TEST_F(SerialChannelTest, SilenceGivesTheEmptyReply)
{
    m_light.setFaults({.silent = true});
    ASSERT_TRUE(openLightPort());
    m_channel.writeBytes(buildProbeFrame());
    EXPECT_EQ(m_channel.readReply(), "");
    EXPECT_TRUE(m_channel.isOpen());
    EXPECT_FALSE(m_channel.deviceLost());
}

TEST_F(SerialChannelTest, ReplyInTwoPartsIsReadWhole)
{
    // The gap inside the reply is longer than the read interval; a reply short of a whole
    // frame keeps the read going.
    m_light.setFaults({.splitReply = true});
    ASSERT_TRUE(openLightPort());
    m_channel.writeBytes(buildProbeFrame());
    EXPECT_EQ(m_channel.readReply(), "-8-10-255-245-9");
    EXPECT_TRUE(m_channel.lastReplyWhole());
}

TEST_F(SerialChannelTest, ALateReplyCanBeFinished)
{
    m_light.setFaults({.replyDelay = 400ms});
    ASSERT_TRUE(openLightPort());
    m_channel.writeBytes(buildStopFrame());
    EXPECT_EQ(m_channel.readReply(), "");
    EXPECT_FALSE(m_channel.lastReplyWhole());
    EXPECT_EQ(m_channel.finishReply(1000ms), "-4-7-255-248-5");
    EXPECT_TRUE(m_channel.lastReplyWhole());
}

TEST_F(SerialChannelTest, DiscardedInputIsNoReply)
{
    ASSERT_TRUE(openLightPort());
    m_channel.writeBytes(buildProbeFrame());
    ASSERT_TRUE(m_light.waitForFrames(1, kLightPatience));
    std::this_thread::sleep_for(50ms); // the answer is waiting, unread
    m_channel.discardInput();
    m_light.setFaults({.silent = true});
    m_channel.writeBytes(buildStopFrame());
    EXPECT_EQ(m_channel.readReply(), "");
}

TEST_F(SerialChannelTest, AnAdapterPulledOutWhileOpeningIsNotASettingsError)
{
    // Keeps the terminal's number from going to another test's light once it is gone.
    const int keeper = ::open(m_port.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    ASSERT_GE(keeper, 0);
    m_channel.setBeforeSetUpHook([this] { m_light.unplug(); });
    EXPECT_FALSE(openLightPort());
    m_channel.setBeforeSetUpHook({});
    ::close(keeper);
    const OpenFailure &failure = m_channel.lastOpenFailure();
    EXPECT_EQ(failure.reason, OpenFailure::Reason::Unplugged);
    EXPECT_EQ(failure.devicePath, m_port);
    EXPECT_FALSE(m_channel.isOpen());
    const QString message = openFailureMessage(failure);
    EXPECT_TRUE(message.contains(QStringLiteral("外れました"))) << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("通信設定"))) << message.toStdString();
}

TEST_F(SerialChannelTest, ADoubledReplyComesBackWhole)
{
    m_light.setFaults({.doubleReply = true});
    ASSERT_TRUE(openLightPort());
    m_channel.writeBytes(buildProbeFrame());
    EXPECT_EQ(m_channel.readReply(), "-8-10-255-245-9-8-10-255-245-9");
}

TEST_F(SerialChannelTest, ALateReplyIsWaitedForOnlyAsLongAsAsked)
{
    m_light.setFaults({.replyDelay = 600ms});
    ASSERT_TRUE(openLightPort());
    m_channel.writeBytes(buildProbeFrame());
    EXPECT_EQ(m_channel.readReply(), "") << "the usual 256 ms";
    m_channel.closePort();

    ASSERT_TRUE(openLightPort());
    m_channel.writeBytes(buildProbeFrame());
    EXPECT_EQ(m_channel.readReply(3000ms), "-8-10-255-245-9");
}

TEST_F(SerialChannelTest, WhatCameBeforeOpeningIsNotAReply)
{
    // The light answers a probe nobody waits for; the answer must not meet the next frame.
    ASSERT_TRUE(openLightPort());
    m_channel.writeBytes(buildProbeFrame());
    m_channel.closePort();
    ASSERT_TRUE(m_light.waitForFrames(1, kLightPatience));
    std::this_thread::sleep_for(50ms); // let the unread answer reach the terminal

    m_light.setFaults({.silent = true});
    ASSERT_TRUE(openLightPort());
    m_channel.writeBytes(buildStopFrame());
    EXPECT_EQ(m_channel.readReply(), "");
}

TEST_F(SerialChannelTest, PacedLightStillAnswersInTime)
{
    m_light.setPaced(true);
    ASSERT_TRUE(openLightPort());
    m_channel.writeBytes(buildTransferFrame(LightProgram{}));
    EXPECT_EQ(m_channel.readReply(), "-2-6-255-249-3");
}

TEST_F(SerialChannelTest, CloseIsHarmlessWhenNothingIsOpen)
{
    m_channel.closePort();
    m_channel.closePort();
    EXPECT_FALSE(m_channel.isOpen());
    ASSERT_TRUE(openLightPort());
    m_channel.closePort();
    m_channel.closePort();
    EXPECT_FALSE(m_channel.isOpen());
}

TEST_F(SerialChannelTest, OpenFailuresKeepTheirReason)
{
    EXPECT_FALSE(m_channel.openPort(test::missingPortPath(), kPortSettings));
    EXPECT_EQ(m_channel.lastOpenFailure().reason, OpenFailure::Reason::NotFound);
    EXPECT_FALSE(m_channel.lastOpenFailure().systemText.isEmpty());
    EXPECT_FALSE(m_channel.isOpen());

    SerialChannel holder;
    ASSERT_TRUE(holder.openPort(m_port, kPortSettings));
    EXPECT_FALSE(openLightPort());
    // Held by someone else; as root, access() cannot tell "denied", so busy it is.
    EXPECT_EQ(m_channel.lastOpenFailure().reason, OpenFailure::Reason::Busy);
    EXPECT_EQ(m_channel.lastOpenFailure().devicePath, m_port);
    holder.closePort();
    EXPECT_TRUE(openLightPort());
}

TEST_F(SerialChannelTest, UnreadableSettingsCloseThePortWithAMessage)
{
    EXPECT_FALSE(m_channel.openPort(m_port, QStringLiteral("9600,q,8,1")));
    const OpenFailure &failure = m_channel.lastOpenFailure();
    EXPECT_EQ(failure.reason, OpenFailure::Reason::SettingsRefused);
    EXPECT_TRUE(failure.message.contains(QStringLiteral("9600,q,8,1")));
    EXPECT_FALSE(m_channel.isOpen());
    EXPECT_TRUE(openLightPort()) << "the port was released";
}

TEST_F(SerialChannelTest, UnpluggingWhileWaitingLosesTheDeviceAndClosesThePort)
{
    // Holding the terminal keeps its number from going to another test's light once the
    // node is gone.
    const int keeper = ::open(m_port.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    ASSERT_GE(keeper, 0);
    m_light.setFaults({.replyDelay = 2000ms});
    ASSERT_TRUE(openLightPort());
    m_channel.writeBytes(buildProbeFrame());
    std::thread puller([this] {
        m_light.waitForFrames(1, kLightPatience);
        m_light.unplug();
    });
    EXPECT_EQ(m_channel.readReply(3000ms), "");
    puller.join();
    EXPECT_TRUE(m_channel.deviceLost());
    EXPECT_FALSE(m_channel.isOpen());

    EXPECT_FALSE(openLightPort());
    EXPECT_EQ(m_channel.lastOpenFailure().reason, OpenFailure::Reason::NotFound);
    ::close(keeper);
}

} // namespace
} // namespace lumora
