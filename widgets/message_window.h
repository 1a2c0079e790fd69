#pragma once

// The self-closing confirmation window. (being built)

namespace lumora {
} // namespace lumora
