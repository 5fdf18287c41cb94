// Overlap resolution of the scan: which of overlapping candidates are kept,
// and that exactness is checked only where candidates overlap and only
// while a candidate could still be kept.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "scan_overlaps.hpp"

namespace {

struct Candidate {
    uint64_t offset;
    int32_t packed_length;
    int8_t exact_when_checked;  // what the check answers
    int8_t exact = -1;          // what the scan already knows
};

struct OverlapCase {
    std::string name;
    std::vector<Candidate> candidates;  // by offset
    std::vector<uint64_t> kept;
    std::set<uint64_t> checked;
};

std::vector<OverlapCase> overlap_cases() {
    return {
        {"lone_blocks_are_not_checked", {{0, 100, 1}, {200, 50, 0}}, {0, 200}, {}},
        {"touching_blocks_do_not_overlap", {{0, 100, 0}, {100, 100, 0}}, {0, 100}, {}},
        {"exact_beats_longer", {{0, 300, 0}, {10, 100, 1}}, {10}, {0, 10}},
        {"longer_wins_between_inexact", {{0, 100, 0}, {50, 200, 0}}, {50}, {0, 50}},
        {"lower_offset_wins_a_tie", {{0, 100, 0}, {50, 100, 0}}, {0}, {0, 50}},
        {"a_long_middle_one_takes_both_sides", {{0, 100, 0}, {90, 200, 0}, {280, 60, 0}}, {90}, {0, 90, 280}},
        {"two_exact_ends_beat_a_long_middle", {{0, 100, 1}, {90, 200, 0}, {280, 60, 1}}, {0, 280}, {0, 90, 280}},
        // Checks run in order of credibility and skip what overlaps a kept
        // exact block: the inner ones are never checked.
        {"an_inner_candidate_loses_to_its_block", {{1000, 500, 1}, {1200, 20, 0}, {1300, 30, 0}}, {1000}, {1000}},
        {"an_inexact_inner_candidate_is_checked",
         {{1000, 500, 0}, {1200, 20, 1}, {1300, 30, 0}},
         {1200, 1300},
         {1000, 1200, 1300}},
        {"an_exact_short_one_beats_two_longer", {{0, 100, 0}, {50, 300, 0}, {60, 40, 1}}, {60}, {0, 50, 60}},
        {"known_exactness_is_not_checked_again", {{0, 100, 0, 1}, {50, 200, 0, 0}}, {0}, {}},
        {"a_check_error_counts_as_inexact", {{0, 100, -3}, {50, 90, 0}}, {0}, {0, 50}},
    };
}

class ResolveOverlaps : public testing::TestWithParam<OverlapCase> {};

TEST_P(ResolveOverlaps, KeepsTheMoreCredible) {
    const OverlapCase& c = GetParam();
    std::vector<kolvanelz_block> blocks;
    std::map<uint64_t, int8_t> answers;
    for (const Candidate& candidate : c.candidates) {
        kolvanelz_block block{};
        block.offset = candidate.offset;
        block.packed_length = candidate.packed_length;
        block.unpacked_length = candidate.packed_length * 2;
        block.method = 0x31;
        block.exact = candidate.exact;
        blocks.push_back(block);
        answers[candidate.offset] = candidate.exact_when_checked;
    }
    std::set<uint64_t> checked;
    const std::vector<kolvanelz_block> kept = kolvanelz::scan::resolve_overlaps(blocks, [&](std::size_t index) {
        const uint64_t offset = blocks.at(index).offset;
        EXPECT_TRUE(checked.insert(offset).second) << "checked twice: " << offset;
        return answers[offset];
    });
    std::vector<uint64_t> kept_offsets;
    for (const kolvanelz_block& block : kept) kept_offsets.push_back(block.offset);
    EXPECT_EQ(kept_offsets, c.kept);
    EXPECT_EQ(checked, c.checked);
    for (const kolvanelz_block& block : kept) {
        // The exactness learnt on the way is reported.
        if (checked.count(block.offset) != 0) {
            EXPECT_EQ(block.exact, answers[block.offset] == 1 ? 1 : 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ResolveOverlaps, testing::ValuesIn(overlap_cases()),
                         [](const testing::TestParamInfo<OverlapCase>& param_info) { return param_info.param.name; });

}  // namespace
