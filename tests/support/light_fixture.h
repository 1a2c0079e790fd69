#pragma once

#include "device/serial_channel.h"
#include "sim/pty_light.h"

#include <cstdint>
#include <vector>

namespace lumora::test {

// The bytes of every frame the virtual light received, in order.
inline std::vector<std::vector<std::uint8_t>> framesSeen(const sim::PtyLight &light)
{
    std::vector<std::vector<std::uint8_t>> frames;
    for (const sim::ReceivedFrame &frame : light.frames())
        frames.push_back(frame.bytes);
    return frames;
}

// Another program can open the port: nothing is left holding it.
inline bool portIsFree(const QString &port)
{
    SerialChannel other;
    const bool opened = other.openPort(port, kPortSettings);
    other.closePort();
    return opened;
}

} // namespace lumora::test
