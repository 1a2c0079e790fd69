#pragma once

// The version window. (being built)

namespace lumora {
} // namespace lumora
