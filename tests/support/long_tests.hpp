// Whether the heavy sweeps run: built in with -DKOLVANELZ_LONG_TESTS=ON
// (which defines KOLVANELZ_LONG_TESTS for the test support library and
// everything that links it), or asked for when the tests run with the
// environment variable KOLVANELZ_LONG_TESTS=1, so that one build serves the
// quick run and the long one (CI runs both from build/ci).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace kolvanelz::test {

inline bool long_tests() {
#ifdef KOLVANELZ_LONG_TESTS
    return true;
#else
    static const bool asked = [] {
        const char* value = std::getenv("KOLVANELZ_LONG_TESTS");
        return value != nullptr && std::string_view(value) == "1";
    }();
    return asked;
#endif
}

// A parameterized suite that runs only in the long run: its tests are always
// listed, so the long run finds them in the same build, and skipped
// otherwise.
template <typename Param>
class LongTestWithParam : public ::testing::TestWithParam<Param> {
  protected:
    void SetUp() override {
        if (!long_tests()) GTEST_SKIP() << "a long test: KOLVANELZ_LONG_TESTS=1 runs it";
    }
};

}  // namespace kolvanelz::test
