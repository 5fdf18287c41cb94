// kolvanelz_block_stats() on small hand-made blocks (token counts, the
// overshoot of a last token, stored blocks, the decoder's errors) and
// kolvanelz_block_is_exact() on the bundled sample's block.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "input_families.hpp"
#include "kolvanelz.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct StatsCase {
    std::string name;
    Bytes block;
    int32_t result;
    kolvanelz_token_stats expected;  // compared when result is 0
};

std::vector<StatsCase> stats_cases() {
    // Literal "ABCD", match 8 from 4 back, literal "E", match 3 from 2 back.
    const Bytes method_1 = {0x00, 0x31, 16, 0, 0x03, 'A', 'B', 'C', 'D', 0x80 | 5 << 3, 0x03, 0x00, 'E', 0x80, 0x01};
    // Literal "WXYZ", match 131 from 3 back.
    const Bytes method_2 = {0x07, 0x32, 135, 0, 0x03, 'W', 'X', 'Y', 'Z', 0xFF, 0x00, 0x02};
    Bytes overshoot = method_1;
    overshoot[2] = 14;  // the last match runs 2 bytes past the size
    const Bytes stored = {0x00, 0x33, 3, 0, 'a', 'b', 'c'};
    const Bytes truncated = {0x00, 0x31, 16, 0, 0x03, 'A', 'B'};
    const Bytes before_start = {0x00, 0x31, 16, 0, 0x00, 'A', 0x80, 0x01};
    return {
        {"method_1", method_1, 0, {15, 16, 16, 2, 5, 2, 8, 4, 0x31, 0, 0}},
        {"method_2", method_2, 0, {12, 135, 135, 1, 4, 1, 131, 3, 0x32, 7, 0}},
        {"last_token_past_size", overshoot, 0, {15, 14, 16, 2, 5, 2, 8, 4, 0x31, 0, 0}},
        {"stored", stored, 0, {7, 3, 3, 0, 0, 0, 0, 0, 0x33, 0, 1}},
        {"truncated", truncated, KOLVANELZ_ERROR_TRUNCATED_BODY, {}},
        {"match_before_start", before_start, KOLVANELZ_ERROR_MATCH_BEFORE_START, {}},
        {"header_only_part", {0x00, 0x31}, KOLVANELZ_ERROR_TRUNCATED_HEADER, {}},
    };
}

// GoogleTest names a case by its name instead of its raw bytes.
void PrintTo(const StatsCase& c, std::ostream* os) {
    *os << c.name;
}

class BlockStats : public testing::TestWithParam<StatsCase> {};

TEST_P(BlockStats, CountsTokens) {
    const StatsCase& c = GetParam();
    kolvanelz_token_stats stats{};
    ASSERT_EQ(kolvanelz_block_stats(c.block.data(), static_cast<int64_t>(c.block.size()), &stats), c.result);
    if (c.result != 0) return;
    const kolvanelz_token_stats& e = c.expected;
    EXPECT_EQ(stats.packed_length, e.packed_length);
    EXPECT_EQ(stats.unpacked_length, e.unpacked_length);
    EXPECT_EQ(stats.produced_length, e.produced_length);
    EXPECT_EQ(stats.literal_runs, e.literal_runs);
    EXPECT_EQ(stats.literal_bytes, e.literal_bytes);
    EXPECT_EQ(stats.matches, e.matches);
    EXPECT_EQ(stats.longest_match, e.longest_match);
    EXPECT_EQ(stats.farthest_distance, e.farthest_distance);
    EXPECT_EQ(stats.method, e.method);
    EXPECT_EQ(stats.zero_byte, e.zero_byte);
    EXPECT_EQ(stats.stored, e.stored);
    // Trailing bytes after the block change nothing.
    Bytes longer = c.block;
    longer.insert(longer.end(), 64, 0xEE);
    kolvanelz_token_stats again{};
    ASSERT_EQ(kolvanelz_block_stats(longer.data(), static_cast<int64_t>(longer.size()), &again), 0);
    EXPECT_EQ(again.packed_length, e.packed_length);
}

INSTANTIATE_TEST_SUITE_P(Cases, BlockStats, testing::ValuesIn(stats_cases()),
                         [](const testing::TestParamInfo<StatsCase>& param_info) { return param_info.param.name; });

TEST(BlockStats, RefusesBadArguments) {
    const uint8_t block[8] = {};
    kolvanelz_token_stats stats;
    EXPECT_EQ(kolvanelz_block_stats(nullptr, 8, &stats), KOLVANELZ_ERROR_BAD_ARGUMENT);
    EXPECT_EQ(kolvanelz_block_stats(block, 8, nullptr), KOLVANELZ_ERROR_BAD_ARGUMENT);
    EXPECT_EQ(kolvanelz_block_stats(block, -1, &stats), KOLVANELZ_ERROR_BAD_ARGUMENT);
}

Bytes sample_rom() {
    std::ifstream in(KOLVANELZ_SAMPLES_DIR "/kolvane_sample.bin", std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

TEST(BlockIsExact, TellsThePackersOwnBlockFromOthers) {
    const Bytes rom = sample_rom();
    ASSERT_EQ(rom.size(), 8192u);
    const uint8_t* block = rom.data() + 0x1000;
    EXPECT_EQ(kolvanelz_block_is_exact(block, 522), 1);
    EXPECT_EQ(kolvanelz_block_is_exact(block, 4096), 1);
    EXPECT_EQ(kolvanelz_block_is_exact(block, 521), KOLVANELZ_ERROR_TRUNCATED_BODY);

    Bytes other_zero_byte(block, block + 522);
    other_zero_byte[0] = 0x11;
    EXPECT_EQ(kolvanelz_block_is_exact(other_zero_byte.data(), 522), 0);

    // The smallest block of the same bytes decodes alike but is not the
    // packer's.
    Bytes unpacked(919 + KOLVANELZ_MAX_OVERSHOOT);
    ASSERT_EQ(kolvanelz_decompress_bounded(block, 522, unpacked.data(), static_cast<int32_t>(unpacked.size())), 919);
    Bytes optimal(static_cast<size_t>(kolvanelz_compress_bound(919)));
    const int32_t optimal_length = kolvanelz_compress_optimal(unpacked.data(), optimal.data(), 919);
    ASSERT_GT(optimal_length, 0);
    ASSERT_LT(optimal_length, 522);
    EXPECT_EQ(kolvanelz_block_is_exact(optimal.data(), optimal_length), 0);
}

// Every block compress() writes is its own packer's: the exactness check,
// which tells some blocks apart by their tokens alone (a literal run short of
// 128 bytes followed by another run), says so on every generated input,
// where the packer's literal runs end at every length.
TEST(BlockIsExact, EveryBlockThePackerWritesIsExact) {
    for (const kolvanelz::test::Input& input : kolvanelz::test::generated_inputs()) {
        if (input.data.empty()) continue;
        const auto length = static_cast<int32_t>(input.data.size());
        Bytes packed(static_cast<size_t>(kolvanelz_compress_bound(length)));
        const int32_t packed_length = kolvanelz_compress(input.data.data(), packed.data(), length);
        ASSERT_GT(packed_length, 0) << input.name;
        EXPECT_EQ(kolvanelz_block_is_exact(packed.data(), packed_length), 1) << input.name;
    }
}

}  // namespace
