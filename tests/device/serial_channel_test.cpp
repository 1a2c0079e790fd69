/*
 * Tests for the light's serial link: how port text becomes a device path, how an open failure
 * becomes a two-line message, how mode text is parsed, and how SerialChannel behaves against a
 * simulated light on a pseudo-terminal. The fixture plugs in a fresh virtual light before each
 * test and keeps its port path, and each test opens that port with kPortSettings. Faults such as
 * silence, delay, split or doubled replies are set on the light before the port is opened. The
 * light also records what it received, so tests can check both the bytes sent and the reply text
 * read back.
 */
#include "device/device_messages.h"
#include "device/device_protocol.h"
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
    // An embedded NUL character, so the cases can check what devicePathFor does with text that
    // follows it.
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
    // The streamed text names the failing case in the test output.
    for (const auto &[text, path] : cases)
        EXPECT_EQ(devicePathFor(text), path) << text.toStdString();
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
    // NotFound and Other each appear twice: a /dev/pts path switches the sentence from the cable
    // to the virtual light.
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
    // Stands in every row as the system's own wording; only the Other rows may show it.
    const QString english = QStringLiteral("Inappropriate ioctl for device");
    for (const Row &row : rows) {
        const QString path = QString::fromUtf8(row.path);
        // Settings text that is passed in every row but expected in no first line.
        const QString settings = QStringLiteral(
            "通信設定 9600,n,8,1 を使えません（エラー番号 13）");
        const QString message = openFailureMessage({row.reason, path, english, settings});
        const QStringList lines = message.split(u'\n');
        // Exactly two lines: the pupil's sentence, then the teacher's detail.
        ASSERT_EQ(lines.size(), 2) << row.situation << ": " << message.toStdString();
        EXPECT_EQ(lines[0], QString::fromUtf8(row.firstLine)) << row.situation;
        // The teacher's line opens with the fixed address and then the device path.
        EXPECT_TRUE(lines[1].startsWith(QStringLiteral("先生へ: ") + path))
            << row.situation << ": " << lines[1].toStdString();
        // The system's words only where no sentence of ours says more.
        EXPECT_EQ(lines[1].contains(english), row.reason == Reason::Other)
            << row.situation << ": " << lines[1].toStdString();
    }
}

// The mode text is baud, parity letter, data bits and stop bits, split by commas; the parity
// letter is accepted in either case.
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

    // Rejected: wrong field counts, a non-numeric or negative baud, unknown or multi-letter
    // parity, nine data bits and three stop bits.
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
    // A failed plugIn stops the test and shows the light's own error text.
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_light.plugIn(&error)) << error;
        // The port path is read only after plugIn has succeeded.
        m_port = QString::fromStdString(m_light.portPath());
    }

    bool openLightPort() { return m_channel.openPort(m_port, kPortSettings); }

    // Members are destroyed in reverse order, so m_channel goes before the light it talks to.
    sim::PtyLight m_light;
    SerialChannel m_channel;
    QString m_port;
};

// The reply text lists the received bytes in decimal, each after a dash.
TEST_F(SerialChannelTest, ProbeIsAnsweredWithTheAcknowledgement)
{
    ASSERT_TRUE(openLightPort());
    EXPECT_EQ(m_channel.writeBytes(buildProbeFrame()), 5);
    EXPECT_EQ(m_channel.readReply(), "-8-10-255-245-9");
    m_channel.closePort();
    EXPECT_FALSE(m_channel.isOpen());
}

// Waiting for the first frame before sending the second keeps the two from merging into one read,
// so readSizes of {5, 79} shows each frame arrived whole.
TEST_F(SerialChannelTest, FramesLeaveInOneWrite)
{
    ASSERT_TRUE(openLightPort());
    const TransferFrame program = buildTransferFrame(LightProgram{});
    EXPECT_EQ(m_channel.writeBytes(buildStopFrame()), 5);
    ASSERT_TRUE(m_light.waitForFrames(1, kLightPatience));
    // A default LightProgram becomes a 79-byte transfer frame.
    EXPECT_EQ(m_channel.writeBytes(program), 79);
    ASSERT_TRUE(m_light.waitForFrames(2, kLightPatience));
    EXPECT_EQ(m_light.readSizes(), (std::vector<std::size_t>{5, 79}));

    const auto frames = m_light.frames();
    EXPECT_EQ(frames[0].bytes, (std::vector<std::uint8_t>{4, 101, 255, 154, 5}));
    EXPECT_EQ(frames[1].bytes, std::vector<std::uint8_t>(program.begin(), program.end()));
}

TEST_F(SerialChannelTest, WritesThatCannotHappenReturnZero)
{
    // With no port open, a write returns 0 and a read gives the empty text.
    EXPECT_EQ(m_channel.writeBytes(buildProbeFrame()), 0) << "no port open";
    EXPECT_EQ(m_channel.readReply(), "") << "no port open";
    ASSERT_TRUE(openLightPort());
    // A 257-byte buffer is refused as a whole; the empty frame list shows nothing reached the
    // light.
    const std::vector<std::uint8_t> tooLong(257, 0);
    EXPECT_EQ(m_channel.writeBytes(tooLong), 0);
    EXPECT_TRUE(m_light.frames().empty());
}

// Silence is not loss: the reply is empty, yet the port stays open and deviceLost stays false.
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

// A 400 ms delay outlasts the usual 256 ms read, so readReply ends empty and not whole;
// finishReply with 1000 ms more then gathers the answer.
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

// The probe's answer is left unread, then thrown away by discardInput.
TEST_F(SerialChannelTest, DiscardedInputIsNoReply)
{
    ASSERT_TRUE(openLightPort());
    m_channel.writeBytes(buildProbeFrame());
    ASSERT_TRUE(m_light.waitForFrames(1, kLightPatience));
    std::this_thread::sleep_for(50ms); // the answer is waiting, unread
    m_channel.discardInput();
    // Silence is set after the discard, so any text from the stop frame could only be the stale
    // probe answer.
    m_light.setFaults({.silent = true});
    m_channel.writeBytes(buildStopFrame());
    EXPECT_EQ(m_channel.readReply(), "");
}

TEST_F(SerialChannelTest, AnAdapterPulledOutWhileOpeningIsNotASettingsError)
{
    // Keeps the terminal's number from going to another test's light once it is gone.
    const int keeper = ::open(m_port.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    ASSERT_GE(keeper, 0);
    // The hook unplugs the light between opening the terminal and setting it up.
    m_channel.setBeforeSetUpHook([this] { m_light.unplug(); });
    EXPECT_FALSE(openLightPort());
    // Cleared because the hook captures this and would otherwise run on any later open of this
    // channel.
    m_channel.setBeforeSetUpHook({});
    ::close(keeper);
    const OpenFailure &failure = m_channel.lastOpenFailure();
    EXPECT_EQ(failure.reason, OpenFailure::Reason::Unplugged);
    EXPECT_EQ(failure.devicePath, m_port);
    EXPECT_FALSE(m_channel.isOpen());
    const QString message = openFailureMessage(failure);
    EXPECT_TRUE(message.contains(QStringLiteral("外れました"))) << message.toStdString();
    // The settings wording must not appear, since the cause was the cable, not the settings.
    EXPECT_FALSE(message.contains(QStringLiteral("通信設定"))) << message.toStdString();
}

// Both copies of the answer arrive within one read and come back as one text.
TEST_F(SerialChannelTest, ADoubledReplyComesBackWhole)
{
    m_light.setFaults({.doubleReply = true});
    ASSERT_TRUE(openLightPort());
    m_channel.writeBytes(buildProbeFrame());
    EXPECT_EQ(m_channel.readReply(), "-8-10-255-245-9-8-10-255-245-9");
}

// 600 ms is longer than the usual 256 ms read but well inside the 3000 ms asked for later.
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
    // Closed before the answer can be read.
    m_channel.closePort();
    ASSERT_TRUE(m_light.waitForFrames(1, kLightPatience));
    std::this_thread::sleep_for(50ms); // let the unread answer reach the terminal

    // With the light silent, only the old answer could make the next reply non-empty.
    m_light.setFaults({.silent = true});
    ASSERT_TRUE(openLightPort());
    m_channel.writeBytes(buildStopFrame());
    EXPECT_EQ(m_channel.readReply(), "");
}

// Even a paced light returns its answer to a full transfer frame within the usual read.
TEST_F(SerialChannelTest, PacedLightStillAnswersInTime)
{
    m_light.setPaced(true);
    ASSERT_TRUE(openLightPort());
    m_channel.writeBytes(buildTransferFrame(LightProgram{}));
    EXPECT_EQ(m_channel.readReply(), "-2-6-255-249-3");
}

// closePort may be called repeatedly, both before any open and after one.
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
    // A path with nothing behind it gives NotFound, and the system's text is kept.
    EXPECT_FALSE(m_channel.openPort(test::missingPortPath(), kPortSettings));
    EXPECT_EQ(m_channel.lastOpenFailure().reason, OpenFailure::Reason::NotFound);
    EXPECT_FALSE(m_channel.lastOpenFailure().systemText.isEmpty());
    EXPECT_FALSE(m_channel.isOpen());

    // A second channel holds the port, so the fixture's open finds it busy.
    SerialChannel holder;
    ASSERT_TRUE(holder.openPort(m_port, kPortSettings));
    EXPECT_FALSE(openLightPort());
    // Held by someone else; as root, access() cannot tell "denied", so busy it is.
    EXPECT_EQ(m_channel.lastOpenFailure().reason, OpenFailure::Reason::Busy);
    EXPECT_EQ(m_channel.lastOpenFailure().devicePath, m_port);
    // Once the holder closes, the fixture's channel can open the same port.
    holder.closePort();
    EXPECT_TRUE(openLightPort());
}

TEST_F(SerialChannelTest, UnreadableSettingsCloseThePortWithAMessage)
{
    // The parity letter q cannot be parsed, so the open fails as SettingsRefused, and the failure
    // message quotes the mode text.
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
    // The 2000 ms delay keeps any answer from arriving before the unplug.
    m_light.setFaults({.replyDelay = 2000ms});
    ASSERT_TRUE(openLightPort());
    m_channel.writeBytes(buildProbeFrame());
    // Unplugs only after the light has seen the probe, so readReply is already waiting when the
    // device goes.
    std::thread puller([this] {
        m_light.waitForFrames(1, kLightPatience);
        m_light.unplug();
    });
    EXPECT_EQ(m_channel.readReply(3000ms), "");
    puller.join();
    EXPECT_TRUE(m_channel.deviceLost());
    EXPECT_FALSE(m_channel.isOpen());

    // Even with keeper still holding its descriptor, reopening fails as NotFound because the
    // light's node is gone.
    EXPECT_FALSE(openLightPort());
    EXPECT_EQ(m_channel.lastOpenFailure().reason, OpenFailure::Reason::NotFound);
    ::close(keeper);
}

} // namespace
} // namespace lumora
