#pragma once

// The dialog push button. (being built)

namespace lumora {
} // namespace lumora
