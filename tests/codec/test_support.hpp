// Helpers of the codec tests: byte strings, a deterministic generator and the
// families of generated inputs that the library is compared on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "../long_tests.hpp"

namespace codec_test {

using Bytes = std::vector<uint8_t>;

using kolvanelz_tests::long_tests;

inline Bytes bytes(std::initializer_list<int> values) {
    Bytes out;
    for (int v : values) out.push_back(static_cast<uint8_t>(v));
    return out;
}

inline Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline Bytes slice(const Bytes& data, size_t from, size_t count) {
    return Bytes(data.begin() + static_cast<std::ptrdiff_t>(from),
                 data.begin() + static_cast<std::ptrdiff_t>(from + count));
}

inline Bytes repeat(uint8_t value, int32_t count) {
    return Bytes(static_cast<size_t>(count), value);
}

// 00, 01, ..., count - 1 (mod 256).
inline Bytes counting(int32_t count) {
    Bytes out;
    for (int32_t i = 0; i < count; ++i) out.push_back(static_cast<uint8_t>(i & 0xFF));
    return out;
}

inline std::string hex(const uint8_t* data, size_t size) {
    std::string out;
    char buf[4];
    for (size_t i = 0; i < size; ++i) {
        std::snprintf(buf, sizeof buf, i == 0 ? "%02X" : " %02X", data[i]);
        out += buf;
    }
    return out;
}
inline std::string hex(const Bytes& b) {
    return hex(b.data(), b.size());
}

// The index of the first byte where a and b differ within [0, size), or -1.
inline int64_t first_difference(const uint8_t* a, const uint8_t* b, size_t size) {
    for (size_t i = 0; i < size; ++i)
        if (a[i] != b[i]) return static_cast<int64_t>(i);
    return -1;
}

// xorshift64: small, fast and the same on every platform.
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
    int32_t between(int32_t lo, int32_t hi) {  // [lo, hi]
        return lo + static_cast<int32_t>(below(static_cast<uint32_t>(hi - lo + 1)));
    }

  private:
    uint64_t state_;
};

inline constexpr uint64_t rng_state = 0x6B6F6C76616E65ULL;

// `size` letters drawn from the first `alphabet` of 'a', 'b', ... (all 256
// byte values for alphabet 256).
inline Bytes random_letters(Rng& rng, int32_t size, int alphabet) {
    Bytes out;
    out.reserve(static_cast<size_t>(size));
    for (int32_t i = 0; i < size; ++i) {
        const uint32_t letter = rng.below(static_cast<uint32_t>(alphabet));
        out.push_back(static_cast<uint8_t>(alphabet == 256 ? letter : 'a' + letter));
    }
    return out;
}

// Random bytes in which stretches of `copy_length` bytes repeat at exactly
// `distance` back, every `spacing` bytes or so; the byte after each copy is
// changed so that the repeat ends there.
inline Bytes repeats_at_distance(Rng& rng, int32_t size, int32_t distance, int32_t copy_length, int32_t spacing) {
    Bytes out = random_letters(rng, size, 256);
    for (int32_t at = distance; at + copy_length < size; at += spacing) {
        for (int32_t k = 0; k < copy_length; ++k)
            out[static_cast<size_t>(at + k)] = out[static_cast<size_t>(at + k - distance)];
        const size_t after = static_cast<size_t>(at + copy_length);
        out[after] = static_cast<uint8_t>(out[after - static_cast<size_t>(distance)] ^ 0x5A);
        spacing += static_cast<int32_t>(rng.below(7));
    }
    return out;
}

// Runs of one byte whose lengths lie around the longest matches (18, 131),
// separated by short random stretches.
inline Bytes runs_around_caps(Rng& rng, int32_t size, int alphabet) {
    static constexpr int32_t lengths[] = {1,  2,  3,  4,   5,   17,  18,  19,  20,  21,  35,  36,  37,
                                          38, 54, 55, 130, 131, 132, 133, 134, 135, 262, 263, 264, 300};
    Bytes out;
    while (static_cast<int32_t>(out.size()) < size) {
        const int32_t run = lengths[rng.below(sizeof lengths / sizeof lengths[0])];
        const uint8_t value = random_letters(rng, 1, alphabet)[0];
        out.insert(out.end(), static_cast<size_t>(run), value);
        const Bytes gap = random_letters(rng, static_cast<int32_t>(rng.below(6)), alphabet);
        out.insert(out.end(), gap.begin(), gap.end());
    }
    out.resize(static_cast<size_t>(size));
    return out;
}

// Copies of earlier stretches, at random distances (some of them beyond the
// short window) and with lengths around both longest matches, some of them
// overlapping themselves; a few bytes changed in between.
inline Bytes self_copies(Rng& rng, int32_t size, int alphabet) {
    Bytes out = random_letters(rng, size < 8 ? size : 8, alphabet);
    static constexpr int32_t lengths[] = {2, 3, 4, 5, 17, 18, 19, 36, 37, 130, 131, 132, 200};
    while (static_cast<int32_t>(out.size()) < size) {
        const int32_t have = static_cast<int32_t>(out.size());
        const int32_t distance = 1 + static_cast<int32_t>(rng.below(static_cast<uint32_t>(have < 3000 ? have : 3000)));
        const int32_t length = lengths[rng.below(sizeof lengths / sizeof lengths[0])];
        for (int32_t k = 0; k < length; ++k) out.push_back(out[static_cast<size_t>(have + k - distance)]);
        const Bytes noise = random_letters(rng, static_cast<int32_t>(rng.below(4)), alphabet);
        out.insert(out.end(), noise.begin(), noise.end());
    }
    out.resize(static_cast<size_t>(size));
    return out;
}

// The test name of a parameter that carries a `name`.
struct ParamName {
    template <typename Info>
    std::string operator()(const Info& param_info) const {
        return param_info.param.name;
    }
};

// A named input of the generated comparisons.
struct Input {
    std::string name;
    Bytes data;
};

// What gtest shows of a parameter: its name and size, not its bytes.
inline void PrintTo(const Input& input, std::ostream* os) {
    *os << input.name << " (" << input.data.size() << " bytes)";
}

// A group of generated inputs that one test goes through, input by input.
struct Family {
    std::string name;
    std::vector<Input> inputs;
};
inline void PrintTo(const Family& family, std::ostream* os) {
    *os << family.name << " (" << family.inputs.size() << " inputs)";
}

// The inputs compared with the reference in the default run: sizes from 0 to a
// few thousand, alphabets of 1, 2, 3, 4 and 256 letters, repeats placed around
// the short window's edge, runs around the longest matches, literal stretches
// around the longest literal run.
inline const std::vector<Family>& generated_families() {
    static const std::vector<Family> cached = [] {
        std::vector<Family> families;
        Rng rng(rng_state);
        auto add = [&](const std::string& family, std::string name, Bytes data) {
            if (families.empty() || families.back().name != family) families.push_back({family, {}});
            name += "_n" + std::to_string(data.size());
            families.back().inputs.push_back({std::move(name), std::move(data)});
        };
        static constexpr int32_t small_sizes[] = {0,  1,  2,  3,   4,   5,   6,   7,   8,   9,   17,  18,  19,
                                                  20, 33, 64, 127, 128, 129, 130, 131, 132, 255, 256, 257, 300};
        for (int32_t size : small_sizes) add("letters1", "letters1", random_letters(rng, size, 1));
        add("letters1", "letters1", random_letters(rng, 2049, 1));  // one run of one byte: more says nothing new
        for (int alphabet : {2, 3, 4, 256}) {
            const std::string name = "letters" + std::to_string(alphabet);
            for (int32_t size : small_sizes) add(name, name, random_letters(rng, size, alphabet));
            for (int32_t size : {1000, 2047, 2048, 2049, 2600}) add(name, name, random_letters(rng, size, alphabet));
        }
        for (int alphabet : {2, 3, 4, 256})
            add("runs", "runs" + std::to_string(alphabet), runs_around_caps(rng, 1500, alphabet));
        for (int alphabet : {2, 3, 4, 256})
            add("copies", "copies" + std::to_string(alphabet), self_copies(rng, 3000, alphabet));
        for (int32_t distance = 2045; distance <= 2051; ++distance)
            for (int32_t copy_length : {3, 4, 18, 19, 40})
                add("distance" + std::to_string(distance), "copy" + std::to_string(copy_length),
                    repeats_at_distance(rng, 2400 + distance % 7 * 150, distance, copy_length, 37));
        for (int32_t size : {129, 255, 256, 257, 385, 1024}) add("counting", "counting", counting(size));
        add("counting", "counting_twice", concat({counting(150), counting(150)}));
        add("counting", "text", [] {
            Bytes t;
            const std::string line = "the packed block holds its unpacked size in sixteen bits; ";
            for (int i = 0; i < 30; ++i) t.insert(t.end(), line.begin(), line.end());
            return t;
        }());
        return families;
    }();
    return cached;
}

// The same inputs in one list, each named after its family and itself.
inline const std::vector<Input>& generated_inputs() {
    static const std::vector<Input> cached = [] {
        std::vector<Input> inputs;
        for (const Family& family : generated_families()) {
            for (const Input& input : family.inputs) {
                const bool named = input.name.compare(0, family.name.size(), family.name) == 0;
                inputs.push_back({named ? input.name : family.name + "_" + input.name, input.data});
            }
        }
        return inputs;
    }();
    return cached;
}

// 65535 bytes that repeat a random stretch of `period` bytes (below the short
// window), with a byte changed every `change_every` bytes: long matches in
// both methods and few candidates whose first byte agrees, so that even the
// reference packs it in a fraction of a second.
inline Bytes periodic_with_changes(Rng& rng, int32_t period, int32_t change_every) {
    const Bytes stretch = random_letters(rng, period, 256);
    Bytes out;
    for (int32_t i = 0; i < 65535; ++i) out.push_back(stretch[static_cast<size_t>(i % period)]);
    for (int32_t i = change_every; i < 65535; i += change_every) out[static_cast<size_t>(i)] ^= 0x3C;
    return out;
}

// 64 KiB inputs (65535 bytes, the largest that a block describes): cheap for
// the library, seconds to minutes each for the reference.
inline const std::vector<Input>& large_inputs() {
    static const std::vector<Input> cached = [] {
        std::vector<Input> inputs;
        Rng rng(rng_state ^ 0xFFFF);
        inputs.push_back({"one_byte", repeat(0x00, 65535)});
        inputs.push_back({"letters2", random_letters(rng, 65535, 2)});
        inputs.push_back({"letters4", random_letters(rng, 65535, 4)});
        inputs.push_back({"letters256", random_letters(rng, 65535, 256)});
        inputs.push_back({"runs4", runs_around_caps(rng, 65535, 4)});
        inputs.push_back({"copies4", self_copies(rng, 65535, 4)});
        inputs.push_back({"copies256", self_copies(rng, 65535, 256)});
        inputs.push_back({"distance2047", repeats_at_distance(rng, 65535, 2047, 19, 500)});
        inputs.push_back({"distance2048", repeats_at_distance(rng, 65535, 2048, 19, 500)});
        inputs.push_back({"counting", counting(65535)});
        inputs.push_back({"period7", periodic_with_changes(rng, 7, 65535)});
        inputs.push_back({"period1000", periodic_with_changes(rng, 1000, 2999)});
        return inputs;
    }();
    return cached;
}

// The large inputs for the suites that run only with KOLVANELZ_LONG_TESTS;
// none in the default run.
inline std::vector<Input> long_run_inputs() {
    return long_tests() ? large_inputs() : std::vector<Input>{};
}

}  // namespace codec_test
