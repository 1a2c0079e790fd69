#pragma once

// The transfer progress bar. (being built)

namespace lumora {
} // namespace lumora
