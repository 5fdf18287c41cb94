// The rules a candidate must meet to be reported by kolvanelz_scan(), one
// small hand-made block per rule, placed at an even and an odd offset of
// filler that holds no block; and the scan's argument and capacity contract.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "kolvanelz.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct RuleCase {
    std::string name;
    Bytes block;
    int32_t min_size;
    uint32_t flags;
    bool reported;
};

// A method '1' block: literal run "ABCD", then a match of 8 from 4 back.
Bytes short_block(uint8_t zero_byte = 0) {
    // match control: 1LLLLDDD, length 8 -> field 5, distance 4 -> field 3.
    return {zero_byte, 0x31, 12, 0, 0x03, 'A', 'B', 'C', 'D', static_cast<uint8_t>(0x80 | 5 << 3), 0x03};
}

// A method '2' block: literal run "WXYZ", then a match of 20 from 4 back.
Bytes long_block() {
    return {0x00, 0x32, 24, 0, 0x03, 'W', 'X', 'Y', 'Z', static_cast<uint8_t>(0x80 | (20 - 4)), 0x00, 0x03};
}

// GoogleTest names a case by its name instead of its raw bytes.
void PrintTo(const RuleCase& c, std::ostream* os) {
    *os << c.name;
}

// A method '1' block of two literal runs in a row, of `first` and `second`
// bytes, after a literal byte and eight matches of 18 that keep the block
// shorter than a stored one: whether the scan takes the pair as a packer's
// turns on their sum alone.
Bytes runs_in_a_row(int first, int second) {
    const int size = 1 + 8 * 18 + first + second;
    Bytes block = {0x00, 0x31, static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8), 0x00, 'x'};
    for (int i = 0; i < 8; ++i) block.insert(block.end(), {0xF8, 0x00});  // 18 bytes from 1 back
    for (const int count : {first, second}) {
        block.push_back(static_cast<uint8_t>(count - 1));
        block.insert(block.end(), static_cast<size_t>(count), 'x');
    }
    return block;
}

Bytes with_size(Bytes block, uint16_t size) {
    block[2] = static_cast<uint8_t>(size);
    block[3] = static_cast<uint8_t>(size >> 8);
    return block;
}

std::vector<RuleCase> rule_cases() {
    Bytes two_short_runs = {0x00, 0x31, 6, 0, 0x02, 'A', 'B', 'C', 0x02, 'D', 'E', 'F'};
    // A full run of 128, a run of 1 and a match of 18: the two runs cannot
    // be one.
    Bytes full_run_then_run = {0x00, 0x31, 147, 0, 0x7F};
    full_run_then_run.insert(full_run_then_run.end(), 128, 'x');
    for (int byte : {0x00, 0x79, 0xF8, 0x00}) full_run_then_run.push_back(static_cast<uint8_t>(byte));
    // 128 + 1 literal bytes: 135 block bytes where a stored block takes 133.
    Bytes longer_than_stored = {0x00, 0x31, 129, 0, 0x7F};
    longer_than_stored.insert(longer_than_stored.end(), 128, 'x');
    longer_than_stored.push_back(0x00);
    longer_than_stored.push_back('y');
    Bytes match_first = {0x00, 0x31, 12, 0, 0x80 | 5 << 3, 0x00, 0x03, 'A', 'B', 'C', 'D'};
    Bytes stored = {0x00, 0x33, 4, 0, 'A', 'B', 'C', 'D'};
    return {
        {"method_1", short_block(), 1, 0, true},
        {"method_2", long_block(), 1, 0, true},
        {"size_at_min", short_block(), 12, 0, true},
        {"size_below_min", short_block(), 13, 0, false},
        {"last_token_past_size", with_size(short_block(), 11), 1, 0, false},
        {"last_token_short_of_size", with_size(short_block(), 13), 1, 0, false},
        {"match_before_start", match_first, 1, 0, false},
        {"stored_block", stored, 1, 0, false},
        {"first_byte_not_zero", short_block(0x4E), 1, 0, false},
        {"first_byte_not_zero_allowed", short_block(0x4E), 1, KOLVANELZ_SCAN_ANY_ZERO_BYTE, true},
        {"two_runs_one_would_carry", two_short_runs, 1, 0, false},
        {"full_run_then_run", full_run_then_run, 1, 0, true},
        // One run carries up to 128 bytes: a pair of exactly 128 is not a
        // packer's, one byte more is.
        {"runs_of_100_and_28_fit_one", runs_in_a_row(100, 28), 1, 0, false},
        {"runs_of_1_and_127_fit_one", runs_in_a_row(1, 127), 1, 0, false},
        {"runs_of_100_and_29_do_not", runs_in_a_row(100, 29), 1, 0, true},
        {"runs_of_127_and_2_do_not", runs_in_a_row(127, 2), 1, 0, true},
        {"longer_than_stored", longer_than_stored, 1, 0, false},
    };
}

// 0xFF filler: no method byte, so no candidate.
Bytes embed(const Bytes& block, size_t offset, size_t total) {
    Bytes data(total, 0xFF);
    std::copy(block.begin(), block.end(), data.begin() + static_cast<std::ptrdiff_t>(offset));
    return data;
}

class ScanRules : public testing::TestWithParam<RuleCase> {};

TEST_P(ScanRules, ReportsOnlyCredibleBlocks) {
    const RuleCase& c = GetParam();
    for (size_t offset : {size_t{64}, size_t{97}}) {
        const Bytes data = embed(c.block, offset, 512);
        kolvanelz_block found[4]{};
        const int64_t count = kolvanelz_scan(data.data(), data.size(), c.min_size, c.flags, found, 4);
        SCOPED_TRACE("offset " + std::to_string(offset));
        if (!c.reported) {
            EXPECT_EQ(count, 0);
            continue;
        }
        ASSERT_EQ(count, 1);
        EXPECT_EQ(found[0].offset, offset);
        EXPECT_EQ(found[0].packed_length, static_cast<int32_t>(c.block.size()));
        EXPECT_EQ(found[0].unpacked_length, c.block[2] | c.block[3] << 8);
        EXPECT_EQ(found[0].method, c.block[1]);
        EXPECT_EQ(found[0].exact, -1);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ScanRules, testing::ValuesIn(rule_cases()),
                         [](const testing::TestParamInfo<RuleCase>& param_info) { return param_info.param.name; });

TEST(ScanRules, BlockEndingAtTheDataEndIsFoundOneByteShortIsNot) {
    const Bytes block = short_block();
    Bytes data = embed(block, 40, 40 + block.size());
    EXPECT_EQ(kolvanelz_scan(data.data(), data.size(), 1, 0, nullptr, 0), 1);
    data.pop_back();
    EXPECT_EQ(kolvanelz_scan(data.data(), data.size(), 1, 0, nullptr, 0), 0);
}

// Three packed copies of the sample text: the count comes back whatever the
// capacity, and only `capacity` entries are written.
TEST(ScanContract, CountsBeyondCapacityAndWritesOnlyCapacity) {
    const std::string text(300, 'a');
    std::vector<uint8_t> packed(static_cast<size_t>(kolvanelz_compress_bound(300)));
    const int32_t length = kolvanelz_compress(reinterpret_cast<const uint8_t*>(text.data()), packed.data(), 300);
    ASSERT_GT(length, 0);
    Bytes data(100, 0xFF);
    for (int i = 0; i < 3; ++i) {
        data.insert(data.end(), packed.begin(), packed.begin() + length);
        data.insert(data.end(), 51, 0xFF);
    }
    kolvanelz_block found[3];
    found[1].offset = 12345;
    EXPECT_EQ(kolvanelz_scan(data.data(), data.size(), 16, 0, nullptr, 0), 3);
    EXPECT_EQ(kolvanelz_scan(data.data(), data.size(), 16, 0, found, 1), 3);
    EXPECT_EQ(found[0].offset, 100u);
    EXPECT_EQ(found[1].offset, 12345u);
    ASSERT_EQ(kolvanelz_scan(data.data(), data.size(), 16, KOLVANELZ_SCAN_CHECK_EXACT, found, 3), 3);
    for (const kolvanelz_block& block : found) EXPECT_EQ(block.exact, 1);
    EXPECT_EQ(found[2].offset, 100u + 2 * static_cast<uint64_t>(length + 51));
}

TEST(ScanContract, RefusesBadArguments) {
    const uint8_t data[8] = {};
    kolvanelz_block one;
    EXPECT_EQ(kolvanelz_scan(nullptr, 8, 16, 0, nullptr, 0), KOLVANELZ_ERROR_BAD_ARGUMENT);
    EXPECT_EQ(kolvanelz_scan(data, 8, 16, 0, nullptr, 1), KOLVANELZ_ERROR_BAD_ARGUMENT);
    EXPECT_EQ(kolvanelz_scan(data, 8, 16, 0, &one, -1), KOLVANELZ_ERROR_BAD_ARGUMENT);
    EXPECT_EQ(kolvanelz_scan(data, 8, -1, 0, nullptr, 0), KOLVANELZ_ERROR_BAD_ARGUMENT);
    EXPECT_EQ(kolvanelz_scan(data, 8, 65536, 0, nullptr, 0), KOLVANELZ_ERROR_BAD_ARGUMENT);
    EXPECT_EQ(kolvanelz_scan(nullptr, 0, 16, 0, nullptr, 0), 0);
    EXPECT_EQ(kolvanelz_scan(data, 3, 1, 0, nullptr, 0), 0);
    kolvanelz_block* blocks = &one;
    EXPECT_EQ(kolvanelz_scan_blocks(data, 8, 16, 0, 0, &blocks, nullptr), KOLVANELZ_ERROR_BAD_ARGUMENT);
    EXPECT_EQ(blocks, nullptr);
    EXPECT_EQ(kolvanelz_scan_blocks(data, 8, 16, 0, 1, nullptr, nullptr), KOLVANELZ_ERROR_BAD_ARGUMENT);
    EXPECT_EQ(kolvanelz_scan_blocks(nullptr, 8, 16, 0, 1, &blocks, nullptr), KOLVANELZ_ERROR_BAD_ARGUMENT);
    EXPECT_EQ(kolvanelz_scan_blocks(data, 8, 16, 0, 1, &blocks, nullptr), 0);
    EXPECT_EQ(blocks, nullptr);
    kolvanelz_free_blocks(nullptr);
}

// The scan with its own result memory and threads reports what the scan
// into a caller's array does, exactness included, on every thread count:
// blocks that overlap (periodic data, which the scan groups into runs),
// planted blocks among filler, and a run of the same block written twice.
TEST(ScanContract, ScanBlocksGivesWhatScanGives) {
    std::vector<Bytes> inputs;
    Bytes periodic;
    for (int i = 0; i < 20000; ++i) periodic.insert(periodic.end(), {0x00, 0x31, 0x80, 0x00});
    inputs.push_back(periodic);
    Bytes planted(64, 0xFF);
    for (int copy = 0; copy < 40; ++copy) {
        const std::string text =
            "copy " + std::to_string(copy % 7) + std::string(static_cast<size_t>(200 + copy % 7), 'x');
        std::vector<uint8_t> packed(static_cast<size_t>(kolvanelz_compress_bound(static_cast<int32_t>(text.size()))));
        const int32_t length = kolvanelz_compress(reinterpret_cast<const uint8_t*>(text.data()), packed.data(),
                                                  static_cast<int32_t>(text.size()));
        planted.insert(planted.end(), packed.begin(), packed.begin() + length);
        if (copy % 3 == 0) planted.back() ^= 0x01;  // the pad byte, or a literal: inexact or another block
        planted.insert(planted.end(), 13, 0xFF);
    }
    inputs.push_back(planted);
    for (const Bytes& data : inputs) {
        for (const uint32_t flags : {0u, unsigned{KOLVANELZ_SCAN_CHECK_EXACT}}) {
            const int64_t count = kolvanelz_scan(data.data(), data.size(), 16, flags, nullptr, 0);
            ASSERT_GT(count, 0);
            std::vector<kolvanelz_block> expected(static_cast<size_t>(count));
            ASSERT_EQ(kolvanelz_scan(data.data(), data.size(), 16, flags, expected.data(), count), count);
            for (const int32_t threads : {1, 3, 8}) {
                SCOPED_TRACE("threads " + std::to_string(threads) + " flags " + std::to_string(flags));
                kolvanelz_block* blocks = nullptr;
                ASSERT_EQ(kolvanelz_scan_blocks(data.data(), data.size(), 16, flags, threads, &blocks, nullptr), count);
                for (int64_t i = 0; i < count; ++i) {
                    EXPECT_EQ(blocks[i].offset, expected[static_cast<size_t>(i)].offset);
                    EXPECT_EQ(blocks[i].packed_length, expected[static_cast<size_t>(i)].packed_length);
                    EXPECT_EQ(blocks[i].exact, expected[static_cast<size_t>(i)].exact);
                    if (flags != 0) {
                        EXPECT_GE(blocks[i].exact, 0);
                    }
                }
                kolvanelz_free_blocks(blocks);
            }
        }
    }
}

}  // namespace
