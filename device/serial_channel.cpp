/*
 * Opens a serial port by the name a user types, sets its line from a 'baud,parity,data,stop' text,
 * writes frames, and collects replies through a ReplyAssembler. writeBytes and the reads do
 * nothing until openPort has succeeded. Each readReply starts a read no earlier than the time the
 * last write's frame needs on the wire, and finishReply extends that same read. Open failures are
 * sorted into reasons the caller can explain. An error meaning the adapter is gone closes the port
 * and sets m_deviceLost.
 */
#include "device/serial_channel.h"

#include "device/device_protocol.h"

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstring>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

namespace lumora {

namespace {

// A write of n bytes may take 10 ms plus 1 ms a byte before we call it failed.
constexpr int kWriteTimeoutBaseMs = 10;

struct ParityLetter
{
    QChar letter;
    QSerialPort::Parity parity;
};

// The table maps the single parity letter of the mode text to Qt's parity; the match ignores case
// because parseModeText lowers the field first.
constexpr std::array<ParityLetter, 5> kParityLetters = {{
    {u'n', QSerialPort::NoParity},
    {u'e', QSerialPort::EvenParity},
    {u'o', QSerialPort::OddParity},
    {u'm', QSerialPort::MarkParity},
    {u's', QSerialPort::SpaceParity},
}};

// errorNumber is EINVAL when the text did not parse, and Qt's error code when the port refused the
// settings.
QString settingsMessage(const QString &settingsText, int errorNumber)
{
    return QStringLiteral("通信設定 %1 を使えません（エラー番号 %2）")
        .arg(settingsText)
        .arg(errorNumber);
}

#if defined(Q_OS_UNIX)
// Tells "you may not open this device" apart from "someone else has it open".
bool mayOpen(const QString &devicePath)
{
    // A bare name such as 'ttyUSB0' is looked up under /dev. If access() succeeds, or fails for a
    // reason other than EACCES, permission was not the obstacle, so the caller keeps the 'busy'
    // reading.
    const QString location = devicePath.startsWith(u'/') ? devicePath
                                                         : QStringLiteral("/dev/") + devicePath;
    return ::access(QFile::encodeName(location).constData(), R_OK | W_OK) == 0 || errno != EACCES;
}
#endif

// Errors that mean the device itself failed rather than refused our settings: an adapter
// pulled out while it was being set up answers every request with an I/O error.
bool deviceWentAway(QSerialPort::SerialPortError error, const QString &devicePath)
{
    switch (error) {
    case QSerialPort::ResourceError:
    case QSerialPort::DeviceNotFoundError:
    case QSerialPort::ReadError:
    case QSerialPort::WriteError:
        return true;
    default:
        break;
    }
#if defined(Q_OS_UNIX)
    // Besides Qt's error, a device node that no longer exists also counts as unplugged.
    const QString location = devicePath.startsWith(u'/') ? devicePath
                                                         : QStringLiteral("/dev/") + devicePath;
    return !QFile::exists(location);
#else
    Q_UNUSED(devicePath);
    return false;
#endif
}

#if defined(Q_OS_UNIX)
// Whether the process is out of file descriptors. Qt reports a lock file it could not create
// for want of one as a port held by another program, and a device it could not open as an
// unknown error; opening a port takes two (its lock and the device), so two are asked for.
bool descriptorsRunOut(QString *systemText)
{
    // The probe creates a pipe, which takes two descriptors; when that works, both are closed at
    // once, so the probe itself uses none.
    int pair[2] = {-1, -1};
    if (::pipe(pair) == 0) {
        ::close(pair[0]);
        ::close(pair[1]);
        return false;
    }
    const int error = errno;
    // Only EMFILE (the process limit) and ENFILE (the system limit) count; any other pipe failure
    // leaves the open error to Qt's own report.
    if (error != EMFILE && error != ENFILE)
        return false;
    *systemText = QString::fromLocal8Bit(std::strerror(error));
    return true;
}
#endif

bool isComStyle(const QString &upper)
{
    return upper.startsWith(QLatin1String("COM"));
}

} // namespace

// The text must have exactly four comma-separated fields, with spaces allowed around each. For
// example, '9600, n, 8, 1' gives 9600 baud, no parity, 8 data bits and one stop bit, while
// '9600,n,8' or a two-letter parity returns nothing.
std::optional<LineSettings> parseModeText(const QString &text)
{
    const QStringList fields = text.split(u',');
    if (fields.size() != 4)
        return std::nullopt;

    LineSettings settings;
    bool ok = false;
    settings.baudRate = fields[0].trimmed().toInt(&ok);
    if (!ok || settings.baudRate <= 0)
        return std::nullopt;

    const QString parity = fields[1].trimmed().toLower();
    const auto letter = std::find_if(kParityLetters.begin(),
                                     kParityLetters.end(),
                                     [&parity](const ParityLetter &entry) {
                                         return parity.size() == 1 && parity[0] == entry.letter;
                                     });
    if (letter == kParityLetters.end())
        return std::nullopt;
    settings.parity = letter->parity;

    const int dataBits = fields[2].trimmed().toInt(&ok);
    // The range 5 to 8 matches the values of QSerialPort::DataBits, which makes the cast below
    // valid.
    if (!ok || dataBits < 5 || dataBits > 8)
        return std::nullopt;
    settings.dataBits = static_cast<QSerialPort::DataBits>(dataBits);

    const QString stopBits = fields[3].trimmed();
    if (stopBits == QLatin1String("1"))
        settings.stopBits = QSerialPort::OneStop;
    else if (stopBits == QLatin1String("1.5"))
        settings.stopBits = QSerialPort::OneAndHalfStop;
    else if (stopBits == QLatin1String("2"))
        settings.stopBits = QSerialPort::TwoStop;
    else
        return std::nullopt;
    return settings;
}

// COM names are uppercased. One longer than five characters loses its colons and every 'COM', then
// gets the device-namespace prefix, so 'com10:' becomes 'COM10:', then 'COM10', then '10', and
// finally '\\.\COM10'. Other names keep their case.
QString devicePathFor(const QString &portText)
{
    QString path;
    const QString upper = portText.toUpper();
    if (isComStyle(upper)) {
        path = upper;
        if (path.size() > 5) {
            path.remove(u':');
            path.remove(QLatin1String("COM"));
            path.prepend(QLatin1String("\\\\.\\COM"));
        }
    } else {
        path = portText;
    }
    // Everything from an embedded NUL character onward is cut off.
    const qsizetype nul = path.indexOf(QChar(0));
    if (nul >= 0)
        path.truncate(nul);
    // A trailing colon is dropped from non-COM names, so '/dev/ttyUSB0:' becomes '/dev/ttyUSB0'.
    if (!isComStyle(upper) && path.endsWith(u':'))
        path.chop(1);
    return path;
}

SerialChannel::SerialChannel() = default;

SerialChannel::~SerialChannel()
{
    closePort();
}

// The reason is recorded and the port closed, so a failure after the port opened leaves nothing
// held. For refused settings, the text becomes the message and the system text is cleared.
bool SerialChannel::failOpen(OpenFailure::Reason reason,
                             const QString &devicePath,
                             const QString &text)
{
    m_openFailure = {reason, devicePath, text, {}};
    if (reason == OpenFailure::Reason::SettingsRefused) {
        m_openFailure.message = text;
        m_openFailure.systemText.clear();
    }
    closePort();
    return false;
}

bool SerialChannel::openPort(const QString &portText, const QString &settingsText)
{
    // Both are cleared so that they describe only this attempt.
    m_deviceLost = false;
    m_openFailure = {};
    if (m_portHandle)
        return failOpen(OpenFailure::Reason::Other,
                        devicePathFor(portText),
                        QStringLiteral("port already open"));

    const QString devicePath = devicePathFor(portText);
    if (devicePath.isEmpty())
        return failOpen(OpenFailure::Reason::NotFound, devicePath, QString());

    auto port = std::make_unique<QSerialPort>();
    port->setPortName(devicePath);
    // When the open fails, the descriptor check runs first because Qt misreports a shortage. After
    // that, Qt's error picks NotFound or Busy; Busy turns into AccessDenied when access() shows
    // missing permission, and everything else is Other.
    if (!port->open(QIODevice::ReadWrite)) {
#if defined(Q_OS_UNIX)
        QString shortage;
        if (descriptorsRunOut(&shortage))
            return failOpen(OpenFailure::Reason::NoDescriptors, devicePath, shortage);
#endif
        OpenFailure::Reason reason = OpenFailure::Reason::Other;
        switch (port->error()) {
        case QSerialPort::DeviceNotFoundError:
            reason = OpenFailure::Reason::NotFound;
            break;
        case QSerialPort::PermissionError:
            // Qt reports a port held by another program the same way as one we may not open.
            reason = OpenFailure::Reason::Busy;
#if defined(Q_OS_UNIX)
            if (!mayOpen(devicePath))
                reason = OpenFailure::Reason::AccessDenied;
#endif
            break;
        default:
            break;
        }
        return failOpen(reason, devicePath, port->errorString());
    }
    // From here the channel holds the port, so each later failure goes through failOpen, which
    // closes it again.
    m_portHandle = std::move(port);

    const std::optional<LineSettings> settings = parseModeText(settingsText);
    if (!settings)
        return failOpen(OpenFailure::Reason::SettingsRefused,
                        devicePath,
                        settingsMessage(settingsText, EINVAL));

    // The hook, when one is set, runs after the open and before any setting is applied.
    if (m_beforeSetUp)
        m_beforeSetUp();
    QSerialPort &handle = *m_portHandle;
    // The && chain stops at the first setting Qt refuses, leaving that error in handle.error().
    const bool applied = handle.setBaudRate(settings->baudRate)
                         && handle.setParity(settings->parity)
                         && handle.setDataBits(settings->dataBits)
                         && handle.setStopBits(settings->stopBits)
                         && handle.setFlowControl(QSerialPort::NoFlowControl);
    if (!applied) {
        if (deviceWentAway(handle.error(), devicePath))
            return failOpen(OpenFailure::Reason::Unplugged, devicePath, handle.errorString());
        return failOpen(OpenFailure::Reason::SettingsRefused,
                        devicePath,
                        settingsMessage(settingsText, static_cast<int>(handle.error())));
    }

    // Whatever the light sent after the last operation closed the port is not an answer to
    // the next frame; Qt does not discard it on open.
    handle.clear(QSerialPort::AllDirections);
    // Nothing has been written yet, so the line is free from now on.
    m_lineFreeAt = Clock::now();
    return true;
}

// The four errors meaning the adapter is gone close the port, and the loss is reported until the
// next openPort clears it. Any other error is cleared so that it is not counted again. With no
// port, the loss recorded earlier is returned.
bool SerialChannel::checkDeviceLost()
{
    if (!m_portHandle)
        return m_deviceLost;
    switch (m_portHandle->error()) {
    case QSerialPort::ReadError:
    case QSerialPort::ResourceError:
    case QSerialPort::WriteError:
    case QSerialPort::DeviceNotFoundError:
        // An unplugged adapter shows up as a flood of read errors; nothing more will come.
        m_deviceLost = true;
        closePort();
        return true;
    default:
        m_portHandle->clearError();
        return false;
    }
}

// Returns the number of bytes written, or 0 when there is no port, the frame is empty or larger
// than the I/O buffer, or the write fails or times out.
int SerialChannel::writeBytes(std::span<const std::uint8_t> frame)
{
    if (!m_portHandle || frame.size() > m_ioBuffer.size() || frame.empty())
        return 0;
    std::copy(frame.begin(), frame.end(), m_ioBuffer.begin());
    const auto size = static_cast<qint64>(frame.size());
    const qint64 written = m_portHandle->write(reinterpret_cast<const char *>(m_ioBuffer.data()),
                                               size);
    if (written != size) {
        checkDeviceLost();
        return 0;
    }
    // Hands the whole frame to the system in one write.
    const int timeoutMs = kWriteTimeoutBaseMs + static_cast<int>(frame.size());
    // The loop waits in rounds until Qt's buffer is empty; each round may take 10 ms plus 1 ms a
    // byte, so 15 ms for a five-byte frame.
    while (m_portHandle->bytesToWrite() > 0) {
        if (!m_portHandle->waitForBytesWritten(timeoutMs)) {
            checkDeviceLost();
            return 0;
        }
    }
    // The reply cannot begin before the frame has crossed the wire, so reads count their deadline
    // from this moment.
    m_lineFreeAt = Clock::now() + std::chrono::microseconds(wireTimeMicroseconds(frame.size()));
    return static_cast<int>(written);
}

std::string SerialChannel::readReply(std::chrono::milliseconds total)
{
    // The deadline counts from the later of now and the line's free time, so the reply's patience
    // is not spent while the frame is still going out.
    m_reply.begin(std::max(Clock::now(), m_lineFreeAt) + total);
    return collectReply();
}

std::string SerialChannel::readReply(FrameKind awaited,
                                     std::chrono::milliseconds total,
                                     const std::optional<OwedAnswer> &owed)
{
    m_reply.begin(std::max(Clock::now(), m_lineFreeAt) + total, awaited, owed);
    return collectReply();
}

// The read keeps the bytes it has and goes on until now plus patience; extend never moves the
// deadline earlier.
std::string SerialChannel::finishReply(std::chrono::milliseconds patience)
{
    m_reply.extend(Clock::now() + patience);
    return collectReply();
}

// The loop runs until the assembler is full or its end time passes with nothing waiting. Each wait
// asks Qt for the remaining time rounded up to whole milliseconds, so a wait never ends just short
// of the deadline. A timed-out wait on a device that is still there goes round to check the time
// again.
std::string SerialChannel::collectReply()
{
    using namespace std::chrono;
    if (!m_portHandle)
        return {};

    while (!m_reply.isFull()) {
        if (m_portHandle->bytesAvailable() == 0) {
            const Clock::time_point until = m_reply.endsAt();
            const Clock::time_point now = Clock::now();
            if (now >= until)
                break;
            // Qt returns after the first chunk, so the reply is collected in rounds.
            const auto waitMs = duration_cast<milliseconds>(until - now + microseconds(999));
            if (!m_portHandle->waitForReadyRead(static_cast<int>(waitMs.count()))) {
                if (checkDeviceLost())
                    return {};
                continue;
            }
        }
        // At most the room left in the reply is read.
        const qint64 got = m_portHandle->read(reinterpret_cast<char *>(m_ioBuffer.data()),
                                              static_cast<qint64>(kMaxReplyBytes - m_reply.size()));
        if (got < 0) {
            checkDeviceLost();
            return {};
        }
        if (got > 0)
            m_reply.add(std::span<const std::uint8_t>(m_ioBuffer.data(),
                                                      static_cast<std::size_t>(got)),
                        Clock::now());
    }

    // With nothing received, any pending output is pushed out before the empty text returns.
    if (m_reply.size() == 0)
        m_portHandle->flush();
    return m_reply.text();
}

// Unread bytes that came in from the light are dropped.
void SerialChannel::discardInput()
{
    if (m_portHandle)
        m_portHandle->clear(QSerialPort::Input);
}

void SerialChannel::closePort()
{
    // Returning early without a port lets failOpen and the destructor call this in any state.
    if (!m_portHandle)
        return;
    m_portHandle->close();
    m_portHandle.reset();
}

} // namespace lumora
