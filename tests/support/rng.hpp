// The one random generator of the tests: xorshift64, small, fast and the
// same on every platform, so that a generated input is the same everywhere.
#pragma once

#include <cstdint>

namespace kolvanelz::test {

class Rng {
  public:
    explicit Rng(uint64_t state) : state_(state == 0 ? 0x9E3779B97F4A7C15ULL : state) {}
    uint64_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return state_;
    }
    // Uniform enough in [0, bound) for test data; bound > 0.
    uint32_t below(uint32_t bound) { return static_cast<uint32_t>(next() % bound); }
    uint8_t byte() { return static_cast<uint8_t>(next() & 0xFF); }

  private:
    uint64_t state_;
};

// The starting state of the generated families.
inline constexpr uint64_t rng_state = 0x6B6F6C76616E65ULL;

}  // namespace kolvanelz::test
