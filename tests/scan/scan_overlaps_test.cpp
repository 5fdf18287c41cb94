// Overlap resolution of the scan: which of overlapping candidates are kept,
// and that exactness is checked only where candidates overlap and only
// while a candidate could still be kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "scan_overlaps.hpp"

namespace {

struct Candidate {
    uint64_t offset;
    int32_t packed_length;
    int8_t exact_when_checked;  // what the check answers
    // Copied into the run before the scan starts. At -1 the callback may be asked; 0 or 1 is taken
    // as it stands.
    int8_t exact = -1;          // what the scan already knows
};

struct OverlapCase {
    std::string name;
    std::vector<Candidate> candidates;  // by offset
    std::vector<uint64_t> kept;
    // Compared as a whole set, so a check that was skipped fails the case just as an extra one
    // does.
    std::set<uint64_t> checked;
};

// Each row lists the candidates, then the offsets kept, then the offsets checked. In
// two_exact_ends_beat_a_long_middle the candidates span 0 to 100, 90 to 290 and 280 to 340: the
// middle one is longest but inexact, so the exact ends, which do not overlap each other, both
// stay.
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

// GoogleTest names a case by its name instead of its raw bytes.
void PrintTo(const OverlapCase& c, std::ostream* os) {
    *os << c.name;
}

class ResolveOverlaps : public testing::TestWithParam<OverlapCase> {};

TEST_P(ResolveOverlaps, KeepsTheMoreCredible) {
    const OverlapCase& c = GetParam();
    std::vector<kolvanelz::scan::CandidateRun> runs;
    std::map<uint64_t, int8_t> answers;
    for (const Candidate& candidate : c.candidates) {
        kolvanelz::scan::CandidateRun run;
        run.offset = candidate.offset;
        run.packed_length = candidate.packed_length;
        run.unpacked_length = candidate.packed_length * 2;
        run.method = 0x31;
        run.exact = candidate.exact;
        // Taken before the push, so this is the run's own index and no run claims to share its
        // bytes with another.
        run.same_bytes_as = runs.size();
        runs.push_back(run);
        // Keyed by offset, so the candidates of one case need distinct offsets.
        answers[candidate.offset] = candidate.exact_when_checked;
    }
    std::set<uint64_t> checked;
    const std::vector<kolvanelz_block> kept = kolvanelz::scan::resolve_overlaps(runs, [&](std::size_t index) {
        const uint64_t offset = runs.at(index).offset;
        // The insert reports false for an offset already in the set, which is how a second check
        // of the same candidate shows up.
        EXPECT_TRUE(checked.insert(offset).second) << "checked twice: " << offset;
        return answers[offset];
    });
    std::vector<uint64_t> kept_offsets;
    for (const kolvanelz_block& block : kept) kept_offsets.push_back(block.offset);
    // Both sides are vectors, so the blocks must also come back in ascending offset order.
    EXPECT_EQ(kept_offsets, c.kept);
    EXPECT_EQ(checked, c.checked);
    for (const kolvanelz_block& block : kept) {
        // The exactness learnt on the way is reported.
        if (checked.count(block.offset) != 0) {
            // Only an answer of 1 counts as exact: the -3 of the error case must be reported as 0,
            // not passed through.
            EXPECT_EQ(block.exact, answers[block.offset] == 1 ? 1 : 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ResolveOverlaps, testing::ValuesIn(overlap_cases()),
                         [](const testing::TestParamInfo<OverlapCase>& param_info) { return param_info.param.name; });

// The rule as it reads, on every candidate one by one: check every
// candidate of a cluster, sort by credibility, keep what overlaps nothing
// kept. Lone candidates stay unchecked.
std::vector<kolvanelz_block> resolve_plainly(std::vector<kolvanelz_block> candidates,
                                             const std::map<uint64_t, int8_t>& exact_at) {
    // Offset order lets one forward pass split the candidates into clusters.
    std::sort(candidates.begin(), candidates.end(),
              [](const kolvanelz_block& a, const kolvanelz_block& b) { return a.offset < b.offset; });
    const auto end_of = [](const kolvanelz_block& b) { return b.offset + static_cast<uint64_t>(b.packed_length); };
    std::vector<kolvanelz_block> kept;
    for (size_t first = 0; first < candidates.size();) {
        size_t last = first + 1;
        // The farthest end seen so far, not the end of the last candidate. With spans 0 to 100, 10
        // to 20 and 50 to 60, the third starts after the second ends but still joins, because the
        // first reaches 100. The strict comparison below leaves a candidate that starts right at
        // the end to the next cluster.
        uint64_t cluster_end = end_of(candidates[first]);
        while (last < candidates.size() && candidates[last].offset < cluster_end) {
            cluster_end = std::max(cluster_end, end_of(candidates[last++]));
        }
        // A cluster of one is kept with the exactness it came with, since nothing competes with
        // it.
        if (last == first + 1) {
            kept.push_back(candidates[first]);
        } else {
            std::vector<kolvanelz_block> cluster(candidates.begin() + static_cast<std::ptrdiff_t>(first),
                                                 candidates.begin() + static_cast<std::ptrdiff_t>(last));
            for (kolvanelz_block& b : cluster) b.exact = exact_at.at(b.offset);
            // Exact before inexact, then longer before shorter, then lower offset first. Offsets
            // are distinct in the test that calls this, so no two candidates compare equal and the
            // order is fully determined.
            std::sort(cluster.begin(), cluster.end(), [](const kolvanelz_block& a, const kolvanelz_block& b) {
                if (a.exact != b.exact) return a.exact > b.exact;
                if (a.packed_length != b.packed_length) return a.packed_length > b.packed_length;
                return a.offset < b.offset;
            });
            std::vector<kolvanelz_block> taken;
            for (const kolvanelz_block& b : cluster) {
                // Spans are half-open, so both comparisons must hold: 0 to 100 and 100 to 200 only
                // touch, because 100 < 100 is false.
                const bool overlaps = std::any_of(taken.begin(), taken.end(), [&](const kolvanelz_block& t) {
                    return t.offset < end_of(b) && b.offset < end_of(t);
                });
                if (!overlaps) taken.push_back(b);
            }
            // Blocks were taken in order of credibility. Sorting them back by offset keeps the
            // whole result ascending, as the clusters themselves follow each other by offset.
            std::sort(taken.begin(), taken.end(),
                      [](const kolvanelz_block& a, const kolvanelz_block& b) { return a.offset < b.offset; });
            kept.insert(kept.end(), taken.begin(), taken.end());
        }
        first = last;
    }
    return kept;
}

// Runs of candidates with the same bytes (periodic data), interleaved with
// other runs and lone candidates, keep exactly what the rule keeps when it
// is applied to each candidate on its own, and each run is checked once.
TEST(ResolveOverlaps, RunsKeepWhatTheirCandidatesOneByOneWould) {
    // A fixed seed, and plain remainders instead of library distributions, make the trials the
    // same on each run.
    std::mt19937 rng(19);
    for (int trial = 0; trial < 400; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        std::vector<kolvanelz::scan::CandidateRun> runs;
        std::set<uint64_t> used;
        const int run_count = 1 + static_cast<int>(rng() % 6);
        for (int r = 0; r < run_count; ++r) {
            kolvanelz::scan::CandidateRun run;
            // Starts lie below 400 while lengths reach 199, so runs often overlap and interleave.
            run.offset = rng() % 400;
            // Even trials draw lengths from 4 to 199, odd trials from 4 to 39, in steps of 5.
            run.packed_length = 4 + static_cast<int32_t>(rng() % (trial % 2 == 0 ? 40 : 8)) * 5;
            run.count = rng() % 3 == 0 ? 1 : 1 + rng() % 30;
            // From 1 to the packed length minus 1, so neighbours within a run overlap. The
            // shortest length, 4, still leaves a divisor of 3.
            run.stride = run.count == 1 ? 0 : 1 + rng() % static_cast<uint64_t>(run.packed_length - 1);
            bool clash = false;
            // Two candidates at one offset would share an entry in exact_at and leave the order
            // undecided. A run that hits a used offset is dropped whole, so a trial can hold fewer
            // runs than run_count, but at least the first.
            for (uint64_t i = 0; i < run.count; ++i) clash = clash || used.count(run.offset + i * run.stride) != 0;
            if (clash) continue;
            for (uint64_t i = 0; i < run.count; ++i) used.insert(run.offset + i * run.stride);
            run.method = 0x32;
            runs.push_back(run);
        }
        // Sorted before same_bytes_as and the answers are filled in, because both go by the index
        // in this order.
        std::sort(runs.begin(), runs.end(), [](const auto& a, const auto& b) { return a.offset < b.offset; });
        std::vector<int32_t> answers;
        std::vector<kolvanelz_block> candidates;
        std::map<uint64_t, int8_t> exact_at;
        for (size_t r = 0; r < runs.size(); ++r) {
            runs[r].same_bytes_as = r;
            // One answer serves the whole run, as its members stand for the same bytes.
            answers.push_back(static_cast<int32_t>(rng() % 2));
            for (uint64_t i = 0; i < runs[r].count; ++i) {
                candidates.push_back(runs[r].member(runs[r].offset + i * runs[r].stride));
                exact_at[candidates.back().offset] = static_cast<int8_t>(answers[r]);
            }
        }
        std::vector<int> checks(runs.size(), 0);
        const std::vector<kolvanelz_block> kept = kolvanelz::scan::resolve_overlaps(runs, [&](std::size_t index) {
            ++checks.at(index);
            return answers.at(index);
        });
        const std::vector<kolvanelz_block> expected = resolve_plainly(candidates, exact_at);
        // Stops the test on a mismatch, since the loop below indexes both vectors by the same
        // position.
        ASSERT_EQ(kept.size(), expected.size());
        for (size_t i = 0; i < kept.size(); ++i) {
            EXPECT_EQ(kept[i].offset, expected[i].offset);
            EXPECT_EQ(kept[i].packed_length, expected[i].packed_length);
            EXPECT_EQ(kept[i].exact, expected[i].exact);
        }
        // At most one rather than exactly one: a lone candidate needs no check, and a run may lose
        // to an exact block before its turn.
        for (const int count : checks) EXPECT_LE(count, 1);
    }
}

}  // namespace
