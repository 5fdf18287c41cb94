// resolve_overlaps(): see scan_overlaps.hpp for the order of credibility.
#include "scan_overlaps.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>

namespace kolvanelz::scan {

namespace {

uint64_t end_of(const kolvanelz_block& block) {
    return block.offset + static_cast<uint64_t>(block.packed_length);
}

bool more_credible(const kolvanelz_block& a, const kolvanelz_block& b) {
    if (a.exact != b.exact) return a.exact > b.exact;
    if (a.packed_length != b.packed_length) return a.packed_length > b.packed_length;
    return a.offset < b.offset;
}

// Appends the cluster's kept candidates to `kept`, in offset order.
void resolve_cluster(std::vector<kolvanelz_block> cluster, const ExactCheck& is_exact,
                     std::vector<kolvanelz_block>* kept) {
    for (kolvanelz_block& block : cluster) {
        if (block.exact < 0) block.exact = static_cast<int8_t>(is_exact(block) == 1 ? 1 : 0);
    }
    std::sort(cluster.begin(), cluster.end(), more_credible);
    std::map<uint64_t, kolvanelz_block> taken;  // by offset
    for (const kolvanelz_block& block : cluster) {
        auto next = taken.lower_bound(block.offset);
        if (next != taken.end() && next->first < end_of(block)) continue;
        if (next != taken.begin() && end_of(std::prev(next)->second) > block.offset) continue;
        taken.emplace(block.offset, block);
    }
    for (const auto& entry : taken) kept->push_back(entry.second);
}

}  // namespace

std::vector<kolvanelz_block> resolve_overlaps(std::vector<kolvanelz_block> candidates, const ExactCheck& is_exact) {
    std::vector<kolvanelz_block> kept;
    kept.reserve(candidates.size());
    size_t first = 0;
    while (first < candidates.size()) {
        size_t last = first + 1;
        uint64_t cluster_end = end_of(candidates[first]);
        while (last < candidates.size() && candidates[last].offset < cluster_end) {
            cluster_end = std::max(cluster_end, end_of(candidates[last]));
            ++last;
        }
        if (last == first + 1) {
            kept.push_back(candidates[first]);
        } else {
            resolve_cluster(std::vector<kolvanelz_block>(candidates.begin() + static_cast<std::ptrdiff_t>(first),
                                                         candidates.begin() + static_cast<std::ptrdiff_t>(last)),
                            is_exact, &kept);
        }
        first = last;
    }
    return kept;
}

}  // namespace kolvanelz::scan
