#pragma once

namespace lumora {
} // namespace lumora
