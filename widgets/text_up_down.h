#pragma once

// The time and repeat-count selectors with their spin control. (being built)

namespace lumora {
} // namespace lumora
