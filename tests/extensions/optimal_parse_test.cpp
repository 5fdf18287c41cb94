// The shortest-path parse on its own, fed with brute-force longest matches:
// its size must equal the exhaustive minimum, and the stream it writes must
// decode to the input.
#include <gtest/gtest.h>

#include <string>

#include "block_format.hpp"
#include "input_families.hpp"
#include "kolvanelz.h"
#include "optimal_parse.hpp"
#include "reference_parse.hpp"

namespace kolvanelz::test {
namespace {

struct Method {
    const char* name;
    uint8_t byte;
};
constexpr Method methods[] = {{"short", format::method_short}, {"long", format::method_long}};

// Parses `input` with `method`, checks the size against the exhaustive
// minimum and the written stream against decompress().
void expect_minimal_parse(const Bytes& input, Method method) {
    SCOPED_TRACE(std::string("method ") + method.name + ", " + std::to_string(input.size()) + " bytes");
    const format::MethodLimits& limits = format::limits_for(method.byte);
    const auto n = static_cast<int32_t>(input.size());
    const std::vector<Match> matches = brute_force_matches(input, limits);
    std::vector<ParseStep> steps(input.size());
    const int32_t body = parse_optimal(n, method.byte, matches.data(), steps.data());
    EXPECT_EQ(body, exhaustive_body_size(input, limits));

    Bytes block(static_cast<size_t>(format::compress_bound(n)) + 1, 0xEE);
    block[format::method_offset] = method.byte;
    block[format::size_low_offset] = static_cast<uint8_t>(n & 0xFF);
    block[format::size_high_offset] = static_cast<uint8_t>(n >> 8);
    ASSERT_EQ(
        write_parse(input.data(), n, method.byte, matches.data(), steps.data(), block.data() + format::header_size),
        body);
    EXPECT_EQ(block[static_cast<size_t>(format::header_size + body)], 0xEE) << "wrote past its count";

    Bytes output(input.size() + format::max_overshoot_long, 0);
    EXPECT_EQ(decompress(block.data(), output.data()), n) << "the last token must end at the size";
    output.resize(input.size());
    EXPECT_EQ(output, input);
    EXPECT_EQ(compressed_size(block.data()), format::header_size + body);
}

class OptimalParseFamily : public ::testing::TestWithParam<InputFamily> {};

TEST_P(OptimalParseFamily, MatchesExhaustiveMinimumAndDecodes) {
    const InputFamily& family = GetParam();
    Rng rng(0x1000u + static_cast<uint32_t>(family.alphabet));
    const int trials = long_tests() ? 400 : 30;
    for (int trial = 0; trial < trials; ++trial) {
        const int32_t size = sweep_size(trial, rng);
        const Bytes input = family.make(rng, size, family.alphabet);
        for (const Method& method : methods) expect_minimal_parse(input, method);
        if (HasFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(Families, OptimalParseFamily, ::testing::ValuesIn(input_families),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// On inputs of up to ten bytes a plain recursion over every token sequence
// checks the exhaustive DP itself, and the parse against both: every input
// over one, two and three letters up to a size.
TEST(OptimalParseTiny, EveryInputAgreesWithRecursion) {
    const struct {
        int alphabet;
        int32_t longest;
    } sweeps[] = {{1, 12}, {2, long_tests() ? 12 : 10}, {3, long_tests() ? 8 : 6}};
    for (const auto& sweep : sweeps) {
        for (int32_t size = 0; size <= sweep.longest; ++size) {
            Bytes input(static_cast<size_t>(size), 'a');
            bool more = true;
            while (more) {
                for (const Method& method : methods) {
                    const format::MethodLimits& limits = format::limits_for(method.byte);
                    ASSERT_EQ(exhaustive_body_size(input, limits), enumerated_body_size(input, limits))
                        << method.name << " " << std::string(input.begin(), input.end());
                    expect_minimal_parse(input, method);
                }
                if (HasFailure()) return;
                // The next input in counting order over the alphabet.
                more = false;
                for (auto& letter : input) {
                    if (letter + 1 < 'a' + sweep.alphabet) {
                        ++letter;
                        more = true;
                        break;
                    }
                    letter = 'a';
                }
            }
        }
    }
}

}  // namespace
}  // namespace kolvanelz::test
