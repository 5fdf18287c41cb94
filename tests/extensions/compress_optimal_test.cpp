// kolvanelz_compress_optimal() and kolvanelz_compress_bound(): the block is
// the smallest the format can hold (checked against an exhaustive minimum),
// decodes to the input, and the call writes nothing but the block and its pad.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>

#include "block_format.hpp"
#include "decoder_agreement.hpp"
#include "input_families.hpp"
#include "kolvanelz.h"
#include "optimal_block_check.hpp"
#include "reference_parse.hpp"

namespace kolvanelz::test {
namespace {

constexpr uint8_t untouched = 0xEE;

// Packs `input` and checks the block's size and method against the
// exhaustive minimum of each method and the stored block.
void expect_smallest_block(const Bytes& input) {
    SCOPED_TRACE(std::to_string(input.size()) + " bytes");
    const int32_t short_body = exhaustive_body_size(input, format::short_window);
    const int32_t long_body = exhaustive_body_size(input, format::long_window);
    const auto stored_body = static_cast<int32_t>(input.size());
    const int32_t smallest = std::min({short_body, long_body, stored_body});
    const uint8_t method = smallest == short_body  ? format::method_short
                           : smallest == long_body ? format::method_long
                                                   : format::method_stored;

    const Bytes block = pack_optimal_and_check(input);
    ASSERT_GE(block.size(), static_cast<size_t>(format::header_size));
    EXPECT_EQ(compressed_size(block.data()), format::header_size + smallest);
    EXPECT_EQ(block[format::method_offset], method) << "the earlier of equal sizes wins";
}

class CompressOptimalFamily : public ::testing::TestWithParam<InputFamily> {};

TEST_P(CompressOptimalFamily, IsTheExhaustiveMinimum) {
    const InputFamily& family = GetParam();
    Rng rng(0x0B7Au + static_cast<uint32_t>(family.alphabet));
    const int trials = long_tests() ? 1000 : 40;
    for (int trial = 0; trial < trials; ++trial) {
        const int32_t size = sweep_size(trial, rng);
        expect_smallest_block(family.make(rng, size, family.alphabet));
        if (HasFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(Families, CompressOptimalFamily, ::testing::ValuesIn(input_families),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Method '1' carries distances up to 2048, one more than the greedy packer
// uses: runs of 18 bytes that repeat from exactly that far back make method
// '1' the smallest; from one byte farther they cannot be matched by it.
TEST(CompressOptimalWindow, ShortMethodUsesItsFarthestDistance) {
    const int32_t reach = format::short_window.max_distance;
    for (const int32_t distance : {reach - 1, reach, reach + 1}) {
        SCOPED_TRACE("repeats from " + std::to_string(distance) + " back");
        Rng rng(static_cast<uint32_t>(distance));
        Bytes input = random_letters(rng, distance, 256);
        for (int group = 0; group < 10; ++group) {
            for (int i = 0; i < format::short_window.max_match; ++i)
                input.push_back(input[input.size() - static_cast<size_t>(distance)]);
            input.push_back(
                static_cast<uint8_t>(input[input.size() - static_cast<size_t>(distance)] ^ 0xFF));  // ends the repeat
        }
        expect_smallest_block(input);
        const Bytes block = pack_optimal_and_check(input);
        EXPECT_EQ(block[format::method_offset], distance <= reach ? format::method_short : format::method_long);
    }
}

TEST(CompressOptimal, ExactBlocks) {
    const struct {
        const char* name;
        Bytes input;
        const char* block;
    } cases[] = {
        {"empty input: method '1' wins the tie", {}, "00 31 00 00"},
        {"one byte: stored, pad byte 0", {0x41}, "00 33 01 00 | 41 | 00"},
        {"40 equal bytes: one literal and one match", Bytes(40, 0x41), "00 32 28 00 | 00 41 | A3 00 00 | 00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pack_optimal_and_check(c.input), from_hex(c.block));
    }
}

TEST(CompressOptimal, RefusesLengthsTheHeaderCannotHold) {
    const Bytes input(16, 0x41);
    for (const int32_t length : {-1, INT32_MIN, format::max_unpacked_size + 1, INT32_MAX}) {
        SCOPED_TRACE(length);
        Bytes output(64, untouched);
        EXPECT_EQ(kolvanelz_compress_optimal(input.data(), output.data(), length), 0);
        EXPECT_TRUE(std::all_of(output.begin(), output.end(), [](uint8_t b) { return b == untouched; }));
    }
}

TEST(CompressBound, CoversOneControlByteEvery128Bytes) {
    const struct {
        int32_t length;
        int32_t bound;
    } cases[] = {
        {0, 4}, {1, 6}, {128, 133}, {129, 135}, {65535, 66051}, {-1, 0}, {65536, 0}, {INT32_MIN, 0}, {INT32_MAX, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(kolvanelz_compress_bound(c.length), c.bound) << c.length;
}

// Full-size inputs of every kind: the block is valid, no larger than the
// greedy packer's, and the bounded decoder agrees with decompress() on it.
TEST(CompressOptimal, RoundTripsLargeAndRealInputs) {
    Rng rng(99);
    const int32_t full = format::max_unpacked_size;
    Bytes text_twice = real_text(full);
    const Bytes text_once = text_twice;
    while (static_cast<int32_t>(text_twice.size()) < full)
        text_twice.insert(text_twice.end(), text_once.begin(), text_once.end());
    text_twice.resize(static_cast<size_t>(full));
    const struct {
        const char* name;
        Bytes input;
    } cases[] = {
        {"machine code", real_code(full)},
        {"text", text_once},
        {"text repeated", text_twice},
        {"tiles", tiles(rng, full)},
        {"random bytes", random_letters(rng, full, 256)},
        {"one byte repeated", Bytes(static_cast<size_t>(full), 0x00)},
        {"two letters", random_letters(rng, full, 2)},
        {"copies", short_copies(rng, full, 256)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.input.empty());
        expect_bounded_agrees(pack_optimal_and_check(c.input));
    }
}

}  // namespace
}  // namespace kolvanelz::test
