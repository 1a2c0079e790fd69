#include "device/serial_device_map.h"

#include <windows.h>

#include <vector>

namespace lumora {
namespace {

// Windows lists every serial port that a driver has started under this key: the value name is
// the driver's device object ("\Device\ProlificSerial0", "\Device\Serial0"), the data the port
// name ("COM3"). QSettings cannot read it, as it takes the backslashes in the value names for
// key separators, so it is read with the registry API itself.
constexpr wchar_t kSerialCommKey[] = L"HARDWARE\\DEVICEMAP\\SERIALCOMM";

// Room for the longest value name we accept, 255 characters, and its NUL.
constexpr DWORD kValueNameChars = 256;

class RegistrySerialDeviceMap : public SerialDeviceMap
{
public:
    QList<SerialDeviceEntry> entries() const override;
};

QList<SerialDeviceEntry> RegistrySerialDeviceMap::entries() const
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSerialCommKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return {};

    QList<SerialDeviceEntry> result;
    for (DWORD index = 0;; ++index) {
        wchar_t valueName[kValueNameChars];
        DWORD valueNameChars = kValueNameChars; // in: room including the NUL; out: without it
        // ERROR_NO_MORE_ITEMS ends the list; any other error leaves the index unreliable, so
        // it ends the list as well.
        if (RegEnumValueW(key, index, valueName, &valueNameChars, nullptr, nullptr, nullptr, nullptr)
            != ERROR_SUCCESS) {
            break;
        }

        DWORD dataBytes = 0;
        if (RegQueryValueExW(key, valueName, nullptr, nullptr, nullptr, &dataBytes)
            != ERROR_SUCCESS) {
            continue;
        }

        // The stored text ends in its NUL, and the port name keeps it: the rest of the program
        // sees the port name exactly as the registry holds it. Whole wide characters only;
        // a stray odd byte is dropped.
        QString portName;
        if (dataBytes > 0) {
            std::vector<wchar_t> data((dataBytes + sizeof(wchar_t) - 1) / sizeof(wchar_t));
            DWORD readBytes = dataBytes;
            if (RegQueryValueExW(key,
                                 valueName,
                                 nullptr,
                                 nullptr,
                                 reinterpret_cast<LPBYTE>(data.data()),
                                 &readBytes)
                != ERROR_SUCCESS) {
                // The value changed or vanished between the two reads (a port unplugged).
                continue;
            }
            portName = QString::fromWCharArray(data.data(),
                                               static_cast<qsizetype>(readBytes / sizeof(wchar_t)));
        }

        result.append(
            {QString::fromWCharArray(valueName, static_cast<qsizetype>(valueNameChars)), portName});
    }
    RegCloseKey(key);
    return result;
}

} // namespace

std::unique_ptr<SerialDeviceMap> createPlatformSerialDeviceMap()
{
    return std::make_unique<RegistrySerialDeviceMap>();
}

} // namespace lumora
