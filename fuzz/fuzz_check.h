#pragma once

#include <cstdio>
#include <cstdlib>

// An invariant of a fuzz target. A broken one is named on stderr before the abort, so that the
// crash report says which rule the input broke.
#define LUMORA_FUZZ_CHECK(condition) \
    ((condition) ? void() : ::lumora::fuzz::broken(#condition, __FILE__, __LINE__))

namespace lumora::fuzz {

[[noreturn]] inline void broken(const char *condition, const char *file, int line)
{
    std::fprintf(stderr, "%s:%d: broken: %s\n", file, line, condition);
    std::abort();
}

} // namespace lumora::fuzz
