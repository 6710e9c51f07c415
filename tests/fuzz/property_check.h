#pragma once

// How a fuzz target reports a property that does not hold: by name, then as a crash, so that
// libFuzzer keeps the input.

#include <cstdio>
#include <cstdlib>

inline void Check(bool holds, const char* property) {
    if (!holds) {
        std::fprintf(stderr, "property does not hold: %s\n", property);
        std::abort();
    }
}
