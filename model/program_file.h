#pragma once

#include "model/light_program.h"
#include "model/status.h"

#include <array>
#include <cstdint>
#include <span>

namespace lumora {

constexpr std::size_t kFileImageSize = 76;

// A program file: 76 raw bytes, no header, no checksum.
using FileImage = std::array<std::uint8_t, kFileImageSize>;

FileImage buildFileImage(const LightProgram &program);

// Restores `program` from a file's bytes through the model's own operations, in the file's
// order. Stops with an error at the first byte it needs that `bytes` lacks, or at the first
// value the model refuses; what was restored up to there stays. The caller initialises the
// program first. Offset 0 and anything after offset 75 are never looked at.
Status restoreFromFile(LightProgram &program, std::span<const std::uint8_t> bytes);

// What File Open does: decodes into a fresh, unchanged program, so a file that cannot be read
// whole never touches the program in the window.
Expected<LightProgram> readProgramFile(std::span<const std::uint8_t> bytes);

} // namespace lumora
