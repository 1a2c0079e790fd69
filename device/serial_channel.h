#pragma once

#include "device/device_protocol.h"
#include "device/reply_assembler.h"

#include <QSerialPort>
#include <QString>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace lumora {

// The light's line: 9600 baud, no parity, 8 data bits, 1 stop bit.
inline const QString kPortSettings = QStringLiteral("9600,n,8,1");

struct LineSettings
{
    qint32 baudRate = 9600;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
};

// Reads a mode text "baud,parity,data bits,stop bits" such as "9600,n,8,1"; parity is one of
// n, e, o, m, s (either case), stop bits 1, 1.5 or 2.
std::optional<LineSettings> parseModeText(const QString &text);

// The device a port text names. A COM-style text ("COM3", "COM3\0:", "com12\0") is
// upper-cased, and when longer than five characters stripped of ":" and "COM" and prefixed
// with "\\.\COM"; any other text ("/dev/ttyUSB0\0:") keeps its case and loses a trailing ":".
// Either way the device is named by the text up to its first NUL.
QString devicePathFor(const QString &portText);

// Why a port could not be opened, kept so the editor can tell the pupil what to do.
struct OpenFailure
{
    enum class Reason {
        None,
        NotFound,
        AccessDenied,
        Busy,
        SettingsRefused,
        Unplugged, // the device went away while it was being opened and set up
        NoDescriptors, // this process (or the system) has as many files open as it may
        Other,
    };

    Reason reason = Reason::None;
    QString devicePath;
    QString systemText; // the system's own words for the error
    // For SettingsRefused: the message the editor shows as it stands.
    QString message;
};

// The one serial port of the process. Every device operation runs
// closePort, openPort, writeBytes, at most one readReply, closePort, so the port is never
// held between operations. Blocking; it lives on the device worker's thread.
class SerialChannel
{
public:
    // A read ends this long after the last byte of a whole reply...
    static constexpr std::chrono::milliseconds kReadInterval = ReplyAssembler::kReadInterval;
    // ...or this long after it began, whichever comes first.
    static constexpr std::chrono::milliseconds kReadTotal{256};
    static constexpr std::size_t kMaxReplyBytes = ReplyAssembler::kMaxBytes;
    static constexpr std::size_t kBufferBytes = 256;

    SerialChannel();
    ~SerialChannel();
    SerialChannel(const SerialChannel &) = delete;
    SerialChannel &operator=(const SerialChannel &) = delete;

    // Opens and sets up the port; does not close one opened before. On false the reason is in
    // lastOpenFailure() and the port is closed.
    bool openPort(const QString &portText, const QString &settingsText);
    // Writes the whole frame in one call; the count written, 0 on any failure.
    int writeBytes(std::span<const std::uint8_t> frame);
    // The reply text of what arrives within the timeouts; empty when nothing came or on any
    // error. The read begins once the last frame written has left the wire, so the light's
    // time to answer is not eaten up by our own sending. See ReplyAssembler for when it ends.
    std::string readReply(std::chrono::milliseconds total = kReadTotal);
    // The same for the answer to a frame of `awaited` kind: the read ends two character times
    // after exactly that answer is in, instead of waiting out the read interval. With `owed`,
    // the rest of the answer to the frame before is set aside when it comes first.
    std::string readReply(FrameKind awaited,
                          std::chrono::milliseconds total = kReadTotal,
                          const std::optional<OwedAnswer> &owed = std::nullopt);
    // After readReply() gave less than a whole reply (nothing, or a part), listens for the
    // rest for at most `patience` more and gives the reply with whatever came since.
    std::string finishReply(std::chrono::milliseconds patience);
    // Whether the last reply read holds a whole reply frame's worth of bytes.
    bool lastReplyWhole() const { return m_reply.hasWholeFrame(); }
    // How the last read went, for what it leaves owing (see ReplyAssembler).
    const ReplyAssembler &lastReply() const { return m_reply; }
    // Drops whatever arrived and was not read, so that the next reply read is only what the
    // light sends after the next write.
    void discardInput();
    void closePort();

    bool isOpen() const { return m_portHandle != nullptr; }
    const OpenFailure &lastOpenFailure() const { return m_openFailure; }
    // True when the last write or read found the device gone (unplugged); the port was
    // closed at once.
    bool deviceLost() const { return m_deviceLost; }

    // For tests: runs between opening the device and setting up its line, the moment at
    // which an adapter pulled out shows up as refused settings.
    void setBeforeSetUpHook(std::function<void()> hook) { m_beforeSetUp = std::move(hook); }

private:
    using Clock = std::chrono::steady_clock;

    bool failOpen(OpenFailure::Reason reason, const QString &devicePath, const QString &text);
    bool checkDeviceLost();
    std::string collectReply();

    std::unique_ptr<QSerialPort> m_portHandle;
    std::array<std::uint8_t, kBufferBytes> m_ioBuffer{};
    Clock::time_point m_lineFreeAt{};
    ReplyAssembler m_reply;
    std::function<void()> m_beforeSetUp;
    OpenFailure m_openFailure;
    bool m_deviceLost = false;
};

} // namespace lumora
