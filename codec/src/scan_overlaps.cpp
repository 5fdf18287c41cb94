// resolve_overlaps(): see scan_overlaps.hpp for the order of credibility,
// why the lazy checks keep what checking everything would, and the jumps.
#include "scan_overlaps.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <queue>
#include <tuple>
#include <utility>

#include "scan_walk.hpp"

namespace kolvanelz::scan {

namespace {

// The blocks kept so far, by offset: their ends and runs.
class KeptBlocks {
  public:
    // The end of a kept block that overlaps [offset, end), or 0 for none.
    uint64_t overlapping_end(uint64_t offset, uint64_t end) const {
        const auto next = kept_.lower_bound(offset);
        if (next != kept_.end() && next->first < end) return next->second.end;
        if (next != kept_.begin() && std::prev(next)->second.end > offset) return std::prev(next)->second.end;
        return 0;
    }
    void add(uint64_t offset, uint64_t end, std::size_t run) { kept_.emplace(offset, Kept{end, run}); }

    struct Kept {
        uint64_t end;
        std::size_t run;
    };
    const std::map<uint64_t, Kept>& blocks() const { return kept_; }

  private:
    std::map<uint64_t, Kept> kept_;
};

// The first candidate of `run` at or after `at`, or UINT64_MAX past its last.
uint64_t first_member_from(const CandidateRun& run, uint64_t at) {
    if (at <= run.offset) return run.offset;
    if (run.count == 1) return UINT64_MAX;
    const uint64_t steps = (at - run.offset + run.stride - 1) / run.stride;
    return steps < run.count ? run.offset + steps * run.stride : UINT64_MAX;
}

enum class Pass { exact, inexact };

// One pass over the runs of one packed length, whose candidates take turns
// by offset. The runs come in order of their first offsets, and each first
// candidate takes its turn from that order; only the later members of runs
// of more than one candidate wait in a queue (most runs are one candidate).
void take_length(std::vector<CandidateRun>& runs, const std::vector<std::size_t>& same_length, Pass pass,
                 const ExactCheck& is_exact, KeptBlocks& kept) {
    using Next = std::pair<uint64_t, std::size_t>;  // a candidate's offset, its run
    std::priority_queue<Next, std::vector<Next>, std::greater<>> later;
    std::size_t first = 0;
    for (;;) {
        // Exact runs had their turn in the first pass. Runs never checked
        // there overlapped kept blocks with every candidate: they are
        // walked again all the same, which costs a jump or two.
        while (first < same_length.size() && pass == Pass::inexact && runs[same_length[first]].exact == 1) ++first;
        std::size_t r = 0;
        uint64_t offset = 0;
        // Every candidate lies at an offset of its own: no ties.
        if (first < same_length.size() && (later.empty() || runs[same_length[first]].offset < later.top().first)) {
            r = same_length[first++];
            offset = runs[r].offset;
        } else if (!later.empty()) {
            std::tie(offset, r) = later.top();
            later.pop();
        } else {
            break;
        }
        CandidateRun& run = runs[r];
        const uint64_t end = offset + static_cast<uint64_t>(run.packed_length);
        uint64_t resume = kept.overlapping_end(offset, end);
        if (resume == 0) {
            if (pass == Pass::exact && run.exact < 0) run.exact = static_cast<int8_t>(is_exact(r) == 1 ? 1 : 0);
            // The first pass keeps exact ones only; an inexact run waits for
            // the second.
            if (pass == Pass::exact && run.exact != 1) continue;
            kept.add(offset, end, r);
            resume = end;
        }
        const uint64_t following = first_member_from(run, resume);
        if (following != UINT64_MAX) later.emplace(following, r);
    }
}

// Appends the kept candidates of runs[first, last) to `blocks`, by offset.
void resolve_cluster(std::vector<CandidateRun>& runs, std::size_t first, std::size_t last, const ExactCheck& is_exact,
                     std::vector<kolvanelz_block>* blocks) {
    // The runs by packed length, longest first; within a length, by offset
    // (their index): sorted as keys that hold both, the shortfall of the
    // length from the longest in the high bits and the index below, so that
    // the sort compares numbers rather than reading runs far apart.
    constexpr int index_bits = 64 - 18;
    static_assert(max_token_block_length < (int64_t{1} << (64 - index_bits)));
    std::vector<uint64_t> keys(last - first);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto shortfall = static_cast<uint64_t>(max_token_block_length - runs[first + i].packed_length);
        keys[i] = shortfall << index_bits | (first + i);
    }
    std::sort(keys.begin(), keys.end());
    std::vector<std::size_t> order(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        order[i] = static_cast<std::size_t>(keys[i] & ((uint64_t{1} << index_bits) - 1));
    }
    KeptBlocks kept;
    for (const Pass pass : {Pass::exact, Pass::inexact}) {
        for (std::size_t i = 0; i < order.size();) {
            std::size_t j = i + 1;
            while (j < order.size() && runs[order[j]].packed_length == runs[order[i]].packed_length) ++j;
            take_length(runs,
                        std::vector<std::size_t>(order.begin() + static_cast<std::ptrdiff_t>(i),
                                                 order.begin() + static_cast<std::ptrdiff_t>(j)),
                        pass, is_exact, kept);
            i = j;
        }
    }
    for (const auto& [offset, block] : kept.blocks()) blocks->push_back(runs[block.run].member(offset));
}

}  // namespace

std::vector<kolvanelz_block> resolve_overlaps(std::vector<CandidateRun> runs, const ExactCheck& is_exact) {
    std::vector<kolvanelz_block> kept;
    std::size_t first = 0;
    while (first < runs.size()) {
        std::size_t last = first + 1;
        uint64_t cluster_end = runs[first].end();
        while (last < runs.size() && runs[last].offset < cluster_end) {
            cluster_end = std::max(cluster_end, runs[last].end());
            ++last;
        }
        if (last == first + 1 && runs[first].count == 1) {
            kept.push_back(runs[first].member(runs[first].offset));
        } else {
            resolve_cluster(runs, first, last, is_exact, &kept);
        }
        first = last;
    }
    return kept;
}

}  // namespace kolvanelz::scan
