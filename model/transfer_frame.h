#pragma once

#include "model/light_program.h"

#include <array>
#include <cstdint>

namespace lumora {

constexpr std::size_t kTransferFrameSize = 79;

// The whole program as the light receives it in one write.
using TransferFrame = std::array<std::uint8_t, kTransferFrameSize>;

// Encodes the switches as it finds them: hiding a sensor control's panel does not switch it
// off here, the transfer command does that first.
TransferFrame buildTransferFrame(const LightProgram &program);

} // namespace lumora
