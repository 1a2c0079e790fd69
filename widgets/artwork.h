#pragma once

// The pictures of the windows, rendered from SVG. (being built)

namespace lumora {
} // namespace lumora
