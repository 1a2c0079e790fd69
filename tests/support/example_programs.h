#pragma once

#include "model/light_program.h"

namespace lumora::test {

// Step 1 red 0.5 s opening a block, step 2 green 1.0 s closing it after 3 rounds, step 3 off
// for 9.5 s; light sensor "bright → lit" at sensitivity 0, sound on at 0, infrared off.
// The light's documentation works this program through byte by byte.
LightProgram threeStepExample();

// (red, 0.5, start), (green, 1.0, end 3), (white, fixed), (off, 9.5, continuous end), empty.
LightProgram fiveStepExample();

} // namespace lumora::test
