#pragma once

// The repeat marker panel above each step. (being built)

namespace lumora {
} // namespace lumora
