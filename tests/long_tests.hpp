// Whether the heavy sweeps run: -DKOLVANELZ_LONG_TESTS=ON defines
// KOLVANELZ_LONG_TESTS for the test programs.
#pragma once

namespace kolvanelz_tests {

constexpr bool long_tests() {
#ifdef KOLVANELZ_LONG_TESTS
    return true;
#else
    return false;
#endif
}

}  // namespace kolvanelz_tests
