#pragma once

// Font substitutions for the Japanese faces the windows name. (being built)

namespace lumora {
} // namespace lumora
