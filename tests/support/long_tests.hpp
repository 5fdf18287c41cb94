// Whether the heavy sweeps run: -DKOLVANELZ_LONG_TESTS=ON defines
// KOLVANELZ_LONG_TESTS for the test support library and everything that
// links it.
#pragma once

namespace kolvanelz::test {

constexpr bool long_tests() {
#ifdef KOLVANELZ_LONG_TESTS
    return true;
#else
    return false;
#endif
}

}  // namespace kolvanelz::test
