// Output buffers for the packers with a guard behind them: filled with a
// known byte, sized for the longest trial pack plus a guard that nothing may
// touch. Two fillings, so that a pad byte taken from the buffer shows.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "bytes.hpp"

namespace kolvanelz::test {

inline constexpr uint8_t fills[] = {0xA5, 0x5A};
inline constexpr size_t guard = 64;

// Room for the longest trial, as the library's header asks; written here
// rather than taken from the library, so that a wrong bound there shows.
inline size_t bound(size_t length) {
    return length + 4 + (length + 127) / 128;
}

// A packer's result and its whole buffer, guard included.
struct GuardedOutput {
    int32_t length;
    Bytes buffer;
};

inline GuardedOutput guarded_output(size_t input_size, uint8_t fill) {
    return {0, Bytes(bound(input_size) + guard, fill)};
}

inline void expect_guard_untouched(const GuardedOutput& out, size_t input_size, uint8_t fill) {
    for (size_t i = bound(input_size); i < out.buffer.size(); ++i) {
        ASSERT_EQ(out.buffer[i], fill) << "byte " << i << " written past the output bound";
    }
}

}  // namespace kolvanelz::test
