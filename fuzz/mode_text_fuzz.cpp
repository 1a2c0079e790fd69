// Feeds arbitrary text to the two readers of user-given port texts: the line settings
// ("9600,n,8,1") and the device a port text names. The first input byte says how the rest
// becomes text (UTF-8, Latin-1 or raw UTF-16 with unpaired surrogates), so every QString can
// be reached. Besides crashes and sanitizer reports it checks that whatever settings are
// accepted lie in their ranges and read back the same when written out again, and that a
// device path follows the rules its header gives.

#include "device/serial_channel.h"
#include "fuzz/fuzz_check.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace lumora;

namespace {

QString textFrom(std::uint8_t how, const std::uint8_t *data, std::size_t size)
{
    const auto *chars = reinterpret_cast<const char *>(data);
    const auto length = static_cast<qsizetype>(size);
    switch (how % 3) {
    case 0:
        return QString::fromUtf8(chars, length);
    case 1:
        return QString::fromLatin1(chars, length);
    default: {
        QString text(length / 2, Qt::Uninitialized);
        std::memcpy(text.data(), data, static_cast<std::size_t>(length / 2) * sizeof(char16_t));
        return text;
    }
    }
}

struct ParityName
{
    QSerialPort::Parity parity;
    char letter;
};

constexpr std::array<ParityName, 5> kParityNames{{
    {QSerialPort::NoParity, 'n'},
    {QSerialPort::EvenParity, 'e'},
    {QSerialPort::OddParity, 'o'},
    {QSerialPort::MarkParity, 'm'},
    {QSerialPort::SpaceParity, 's'},
}};

QString stopBitsText(QSerialPort::StopBits stopBits)
{
    switch (stopBits) {
    case QSerialPort::OneStop:
        return QStringLiteral("1");
    case QSerialPort::OneAndHalfStop:
        return QStringLiteral("1.5");
    case QSerialPort::TwoStop:
        return QStringLiteral("2");
    }
    std::abort();
}

void checkModeText(const QString &text)
{
    const std::optional<LineSettings> settings = parseModeText(text);
    if (!settings)
        return;
    LUMORA_FUZZ_CHECK(text.count(u',') == 3 && settings->baudRate > 0);
    LUMORA_FUZZ_CHECK(settings->dataBits >= QSerialPort::Data5
                      && settings->dataBits <= QSerialPort::Data8);
    const auto parity = std::find_if(kParityNames.begin(),
                                     kParityNames.end(),
                                     [&](const ParityName &name) {
                                         return name.parity == settings->parity;
                                     });
    LUMORA_FUZZ_CHECK(parity != kParityNames.end());

    // What was accepted, written out plainly, reads back to the very same settings; so it does
    // with spaces around the fields and the parity letter in capitals.
    const QString baud = QString::number(settings->baudRate);
    const QString dataBits = QString::number(static_cast<int>(settings->dataBits));
    const QString stopBits = stopBitsText(settings->stopBits);
    const QString plain = QStringLiteral("%1,%2,%3,%4")
                              .arg(baud, QString(QLatin1Char(parity->letter)), dataBits, stopBits);
    const QString spaced = QStringLiteral(" %1 ,\t%2 , %3,%4 ")
                               .arg(baud,
                                    QString(QLatin1Char(parity->letter)).toUpper(),
                                    dataBits,
                                    stopBits);
    for (const QString &written : {plain, spaced}) {
        const std::optional<LineSettings> reread = parseModeText(written);
        LUMORA_FUZZ_CHECK(
            reread && reread->baudRate == settings->baudRate && reread->parity == settings->parity
            && reread->dataBits == settings->dataBits && reread->stopBits == settings->stopBits);
    }
}

void checkDevicePath(const QString &text)
{
    const QString path = devicePathFor(text);
    LUMORA_FUZZ_CHECK(!path.contains(QChar(0)));

    if (text.toUpper().startsWith(QLatin1String("COM"))) {
        // Long COM texts name the device by its Windows path, which has no ":" left in it.
        const bool windowsPath = path.startsWith(QLatin1String("\\\\.\\COM"));
        LUMORA_FUZZ_CHECK(!windowsPath || !path.contains(u':'));
        LUMORA_FUZZ_CHECK(windowsPath || path.startsWith(QLatin1String("COM")));
        return;
    }

    // Any other text is kept as it is, up to its first NUL and without a trailing ":".
    QString expected = text;
    const qsizetype nul = expected.indexOf(QChar(0));
    if (nul >= 0)
        expected.truncate(nul);
    if (expected.endsWith(u':'))
        expected.chop(1);
    LUMORA_FUZZ_CHECK(path == expected);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QString text = textFrom(data[0], data + 1, size - 1);
    checkModeText(text);
    checkDevicePath(text);
    return 0;
}
