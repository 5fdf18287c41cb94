// The scan's first pass against the plain walk at every offset: on periodic
// and near-periodic data, where it answers most offsets without walking
// them (the same bytes as a recent walk, a recorded chain of tokens, a walk
// that runs into one), every candidate it gives is what the walk of that
// offset alone gives, and it gives every one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "block_format.hpp"
#include "kolvanelz.h"
#include "scan_candidates.hpp"
#include "scan_walk.hpp"

namespace {

using Bytes = std::vector<uint8_t>;

struct Shape {
    std::string name;
    Bytes pattern;
    std::size_t length;
    std::size_t every;  // periods between edits (0: none)
    Bytes data = {};    // instead of the pattern: these bytes
};

void PrintTo(const Shape& s, std::ostream* os) {
    *os << s.name;
}

// The pattern repeated, a byte (by default the last) of every `every`-th
// period changed (each time by another amount, so that no two edits look
// alike).
Bytes near_periodic(const Bytes& pattern, std::size_t length, std::size_t every, std::size_t changed = SIZE_MAX) {
    Bytes data(length);
    for (std::size_t i = 0; i < length; ++i) data[i] = pattern[i % pattern.size()];
    if (every == 0) return data;
    if (changed == SIZE_MAX) changed = pattern.size() - 1;
    const std::size_t step = every * pattern.size();
    std::size_t n = 0;
    for (std::size_t at = step - pattern.size() + changed; at < length; at += step, ++n) {
        data[at] = static_cast<uint8_t>(data[at] + 1 + n);
    }
    return data;
}

Bytes repeat(const Bytes& part, int times) {
    Bytes out;
    for (int i = 0; i < times; ++i) out.insert(out.end(), part.begin(), part.end());
    return out;
}

Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A long walk at offset 0 that fails (the data ends before its size) and
// is recorded, and a block at 416 whose own two literal runs end on that
// walk's token at 649, a run of 10: its second run and that one fit in one
// run, so it is no packer's block, though the tokens after it (a match that
// reaches back only 100 bytes) would make it one. The walk at 0 came to
// 649 after a run of 128, which does not pair with the 10.
Bytes walk_into_a_chain_after_a_pair() {
    Bytes data(1400, 0xFF);
    const auto put = [&data](std::size_t at, std::initializer_list<uint8_t> bytes) {
        std::copy(bytes.begin(), bytes.end(), data.begin() + static_cast<std::ptrdiff_t>(at));
    };
    put(0, {0x00, 0x32, 0x00, 0x20});  // 8192 bytes, more than the data holds
    for (const std::size_t run :
         {std::size_t{4}, std::size_t{133}, std::size_t{262}, std::size_t{391}, std::size_t{520}})
        put(run, {0x7F});
    put(649, {0x09});              // a run of 10
    put(660, {0xFF, 0x00, 0x63});  // 131 bytes from 100 back
    for (std::size_t run = 663; run + 129 <= data.size(); run += 129) put(run, {0x7F});
    // Inside the runs at 391 and 520: 368 bytes, runs of 127 and 100.
    put(416, {0x00, 0x32, 0x70, 0x01, 0x7E});
    put(548, {0x63});
    return data;
}

// A chain of units (a run of 100 bytes that ends with a block header, a
// run of 100 and a match of 131 from 2 back) after a block header at 0; the
// block of each unit's header starts on the next run and ends, credible,
// 120 units on. The match of units 300 and 350 reaches 30,000 bytes back:
// the blocks of headers less than 91 units before one have not produced
// that much there and fail, though they would be credible, tens of matches
// after they joined the chain of an earlier walk.
Bytes deep_slack_failures() {
    const auto run = [](Bytes& out) {
        out.push_back(99);  // 100 bytes
        out.insert(out.end(), 96, 0x55);
        out.insert(out.end(), {0x00, 0x32, 0x0F, 0x9C});  // 39,951 bytes: 231 + 120 units of 331
    };
    Bytes data = {0x00, 0x32, 0xFF, 0xFF};
    for (int unit = 0; unit < 400; ++unit) {
        run(data);
        run(data);
        const int field = unit == 300 || unit == 350 ? 29999 : 1;
        data.insert(data.end(), {0xFF, static_cast<uint8_t>(field >> 8), static_cast<uint8_t>(field & 0xFF)});
    }
    return data;
}

// Packed blocks of text-like bytes inside near-periodic data whose walks
// use the chains at every offset (of method '2', and of method '1' without
// the zero-byte rule): the blocks' long walks meet no chain, or the chains
// of the walks that ran over them, and must end as plain walks do.
Bytes blocks_among_chained_walks() {
    Bytes data;
    for (int block = 0; block < 4; ++block) {
        const Bytes pattern = block % 2 == 0 ? Bytes{0x00, 0x32, 0x7F, 0x97} : Bytes{0x7F, 0x31};
        data = concat(data, near_periodic(pattern, 48 << 10, block % 2 == 0 ? 221 : 84));
        Bytes input;
        for (int i = 0; input.size() < 3000; ++i) {
            const std::string word = "word" + std::to_string((i * 7 + block) % 53) + (i % 5 == 0 ? ".\n" : " ");
            input.insert(input.end(), word.begin(), word.end());
        }
        Bytes packed(input.size() + 64);
        const int32_t length = kolvanelz_compress(input.data(), packed.data(), static_cast<int32_t>(input.size()));
        packed.resize(static_cast<std::size_t>(length));
        data = concat(data, packed);
    }
    return concat(data, near_periodic({0x00, 0x32, 0x7F, 0x97}, 16 << 10, 221));
}

std::vector<Shape> shapes() {
    const Bytes literal_walks = {0x58, 0x32, 0x00, 0x60, 0x31, 0x0D, 0x7A};  // runs of 50 and 123 in turn
    Bytes run_inside = {0x00, 0x32};
    run_inside.insert(run_inside.end(), 9, 0x7F);
    run_inside.insert(run_inside.end(), {0xA7, 0x88});
    return {
        {"periodic_method_2", {0x00, 0x32, 0x7F, 0xA7}, 96 << 10, 0},
        {"periodic_short_blocks", {0x00, 0x31, 0x80, 0x00}, 64 << 10, 0},
        {"literal_walks_edit_every_255", literal_walks, 128 << 10, 255},
        {"literal_walks_edit_every_7", literal_walks, 96 << 10, 7},
        {"literal_walks_edit_every_period", literal_walks, 64 << 10, 1},
        // Runs of 128 and 50 in turn from every other offset (any zero byte):
        // the walks fail at their windows inside one another's chains.
        {"two_byte_runs_edit_every_84", {0x7F, 0x31}, 96 << 10, 84},
        {"zero_byte_walks_edit_every_255", {0x00, 0x32, 0x00, 0x60, 0x31, 0x0D, 0x7A}, 96 << 10, 255},
        {"nine_bytes_edit_every_88", {0x58, 0x00, 0x00, 0x00, 0x00, 0x00, 0x31, 0x0D, 0x7A}, 128 << 10, 88},
        {"method_2_edit_every_17", {0x00, 0x32, 0x7F, 0xA7}, 96 << 10, 17},
        {"short_blocks_edit_every_3", {0x00, 0x31, 0x80, 0x00}, 64 << 10, 3},
        {"seven_bytes_edit_every_40", {0x00, 0x32, 0x31, 0xFF, 0x69, 0x31, 0xA7}, 96 << 10, 40},
        {"two_patterns_in_turn", concat(repeat({0x00, 0x32, 0x7F, 0xA7}, 37), repeat({0x00, 0x31, 0x80, 0x00}, 11)),
         96 << 10, 5},
        {"literal_walks_in_turn_with_matches", concat(repeat(literal_walks, 13), repeat({0x00, 0x31, 0x80, 0x00}, 5)),
         96 << 10, 3},
        {"run_inside_the_pattern", run_inside, 96 << 10, 31},
        // Walks that fail within a token or two, told alike by the bytes
        // they read.
        {"short_failures_edit_every_20", {0x00, 0x32}, 64 << 10, 20},
        {"short_failures_edit_every_period", {0x00, 0x32, 0x00, 0x31, 0x05}, 64 << 10, 1},
        {"short_failures_in_two_patterns",
         concat(repeat({0x7E, 0x31, 0x01, 0x7F, 0x00}, 21), repeat({0x00, 0x32, 0x31, 0xFF}, 17)), 64 << 10, 0},
        // Every offset a candidate (any zero byte) whose second run pairs
        // with its first, but for the walks over an edit.
        {"one_byte_edit_every_120", {0x31}, 64 << 10, 120},
        // A block of two tokens at every period, credible within the first
        // walk's tokens, among offsets whose walks fail as soon.
        {"two_token_blocks_among_short_failures",
         concat({0x00, 0x31, 0x10, 0x00, 0x00, 0x31, 0xE0, 0x00}, Bytes(12, 0x31)), 64 << 10, 5},
        {"walk_into_a_chain_after_a_pair", {}, 0, 0, walk_into_a_chain_after_a_pair()},
        // A credible block at every period, each with other edits inside:
        // the walks run along one another's tokens to their ends.
        {"credible_at_every_period_edit_inside",
         {},
         0,
         0,
         near_periodic({0x2E, 0x42, 0x73, 0x88, 0x31, 0xA7, 0x88}, 64 << 10, 249, 2)},
        {"walks_fail_deep_in_a_chain", {}, 0, 0, deep_slack_failures()},
        {"blocks_among_chained_walks", {}, 0, 0, blocks_among_chained_walks()},
    };
}

class ScanCandidates : public testing::TestWithParam<Shape> {};

TEST_P(ScanCandidates, AreThePlainWalksOfEveryOffset) {
    const Shape& s = GetParam();
    const Bytes data = s.data.empty() ? near_periodic(s.pattern, s.length, s.every) : s.data;
    for (const bool require_zero_byte : {true, false}) {
        for (const int32_t min_size : {1, 16}) {
            SCOPED_TRACE(std::string(require_zero_byte ? "zero byte" : "any zero byte") + ", min size " +
                         std::to_string(min_size));
            kolvanelz::scan::CandidateRules rules;
            rules.min_size = min_size;
            rules.require_zero_byte = require_zero_byte;
            const std::vector<kolvanelz::scan::CandidateRun> runs =
                kolvanelz::scan::find_candidates(data.data(), data.size(), rules);
            std::vector<int32_t> found(data.size(), 0);
            for (const kolvanelz::scan::CandidateRun& run : runs) {
                for (uint64_t i = 0; i < run.count; ++i) found[run.offset + i * run.stride] = run.packed_length;
            }
            int mismatches = 0;
            for (std::size_t offset = 0; offset < data.size() && mismatches < 5; ++offset) {
                int32_t expected = 0;
                if (!require_zero_byte || data[offset] == 0) {
                    expected = kolvanelz::scan::credible_block_length(
                        data.data() + offset, static_cast<int64_t>(data.size() - offset), min_size);
                }
                if (found[offset] != expected) {
                    ADD_FAILURE() << "offset " << offset << ": " << found[offset] << ", the walk " << expected;
                    ++mismatches;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, ScanCandidates, testing::ValuesIn(shapes()),
                         [](const testing::TestParamInfo<Shape>& param_info) { return param_info.param.name; });

}  // namespace
