#pragma once

// The picture slider with its value tip. (being built)

namespace lumora {
} // namespace lumora
