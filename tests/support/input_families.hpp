// The named sets of generated inputs that the tests sweep: the families the
// library is compared with the reference on (sizes up to a few thousand in
// the default run, 64 KiB ones with KOLVANELZ_LONG_TESTS), and the families
// and sizes of the shortest-block sweeps.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "bytes.hpp"
#include "generators.hpp"
#include "long_tests.hpp"
#include "rng.hpp"

namespace kolvanelz::test {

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
const std::vector<Family>& generated_families();

// The same inputs in one list, each named after its family and itself.
const std::vector<Input>& generated_inputs();

// 64 KiB inputs (65535 bytes, the largest that a block describes): cheap for
// the library, seconds to minutes each for the reference.
const std::vector<Input>& large_inputs();

// A generator that the shortest-block sweeps draw inputs of every size from.
struct InputFamily {
    const char* name;
    Bytes (*make)(Rng& rng, int32_t size, int alphabet);
    int alphabet;
};
inline constexpr InputFamily input_families[] = {
    {"one_letter", random_letters, 1},    {"two_letters", random_letters, 2},    {"three_letters", random_letters, 3},
    {"all_bytes", random_letters, 256},   {"copies_of_two", short_copies, 2},    {"copies_of_three", short_copies, 3},
    {"copies_of_all", short_copies, 256}, {"repeated_half", repeated_half, 256},
};

inline void PrintTo(const InputFamily& family, std::ostream* os) {
    *os << family.name;
}

// Sizes at which a wrong literal-run limit changes the smallest block.
inline constexpr int32_t literal_edge_sizes[] = {127, 128, 129, 255, 256, 257, 258, 512};

// The input size of one trial of a sweep: 0 to 11 first, then the literal
// edge sizes, then random sizes up to 400.
int32_t sweep_size(int trial, Rng& rng);

}  // namespace kolvanelz::test
