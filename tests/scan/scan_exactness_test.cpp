// The scan's exactness memo against the check itself: candidates that open
// with the same bytes are told apart wherever their opening tokens' reach
// differs, whichever of them is asked first.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "kolvanelz.h"
#include "scan_candidates.hpp"
#include "scan_exactness.hpp"

namespace {

using Bytes = std::vector<uint8_t>;

struct OpeningCase {
    std::string name;
    std::size_t changed_at;  // output position of the 4 bytes made a copy of the first 4
};

void PrintTo(const OpeningCase& c, std::ostream* os) {
    *os << c.name;
}

class ExactnessMemoOpening : public testing::TestWithParam<OpeningCase> {};

// 200 bytes without a match, then a copy of them: the packer writes runs of
// 128 and 72 and then matches. The other block is the packer's with four
// bytes of a run changed to the input's first four, so that it decodes to
// data whose greedy parse finds a match there: its first bytes are the
// packer's block's, its opening tokens are not the greedy parse's when the
// change lies within the first run's look-ahead (it is inexact either way).
TEST_P(ExactnessMemoOpening, AnswersAsTheCheck) {
    const OpeningCase& c = GetParam();
    std::mt19937 rng_state(7);
    Bytes input(400);
    for (std::size_t i = 0; i < 200; ++i) input[i] = static_cast<uint8_t>(rng_state());
    std::copy(input.begin(), input.begin() + 200, input.begin() + 200);
    Bytes packed(2 * input.size() + 64);
    const int32_t length = kolvanelz_compress(input.data(), packed.data(), static_cast<int32_t>(input.size()));
    ASSERT_GT(length, 0);
    packed.resize(static_cast<std::size_t>(length));
    // Runs of 128 and 72 at the start (header, control, bytes, control, bytes).
    ASSERT_EQ(packed[4], 0x7F);
    ASSERT_EQ(packed[4 + 1 + 128], 71);
    const auto byte_of = [](std::size_t output) { return output < 128 ? 5 + output : 5 + 128 + 1 + (output - 128); };
    Bytes changed = packed;
    for (std::size_t i = 0; i < 4; ++i) changed[byte_of(c.changed_at + i)] = input[i];

    Bytes data = packed;
    data.insert(data.end(), changed.begin(), changed.end());
    std::vector<kolvanelz::scan::CandidateRun> runs(2);
    for (std::size_t r = 0; r < runs.size(); ++r) {
        runs[r].offset = r * packed.size();
        runs[r].packed_length = length;
        runs[r].unpacked_length = static_cast<int32_t>(input.size());
        runs[r].method = packed[1];
        runs[r].same_bytes_as = r;
    }
    std::vector<int32_t> expected;
    for (const kolvanelz::scan::CandidateRun& run : runs) {
        expected.push_back(kolvanelz_block_is_exact(data.data() + run.offset, length));
    }
    ASSERT_EQ(expected, (std::vector<int32_t>{1, 0}));
    for (const std::vector<std::size_t>& order : {std::vector<std::size_t>{0, 1}, std::vector<std::size_t>{1, 0}}) {
        kolvanelz::scan::ExactnessMemo memo(data.data(), data.size(), runs);
        for (const std::size_t r : order) {
            EXPECT_EQ(memo.exactness(r), expected[r]) << "run " << r << (order[0] == 0 ? ", in order" : ", reversed");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ExactnessMemoOpening,
                         testing::ValuesIn(std::vector<OpeningCase>{
                             {"match_at_the_opening", 10},
                             {"match_in_the_first_run", 100},
                             {"match_in_the_second_run", 150},
                         }),
                         [](const testing::TestParamInfo<OpeningCase>& param_info) { return param_info.param.name; });

}  // namespace
