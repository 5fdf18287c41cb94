// resolve_overlaps(): see scan_overlaps.hpp for the order of credibility and
// why the lazy checks keep what checking everything would.
#include "scan_overlaps.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>

#include "scan_walk.hpp"

namespace kolvanelz::scan {

namespace {

uint64_t end_of(const kolvanelz_block& block) {
    return block.offset + static_cast<uint64_t>(block.packed_length);
}

// The blocks kept so far, by offset, with their ends. Candidates of one
// length come in offset order, so the block kept last is where a query
// usually lands: it is tried before the tree is searched.
class KeptRanges {
  public:
    bool overlaps(const kolvanelz_block& block) const {
        const uint64_t offset = block.offset;
        if (last_ != ends_.end() && last_->first < offset &&
            (after_last_ == ends_.end() || after_last_->first >= offset)) {
            return (after_last_ != ends_.end() && after_last_->first < end_of(block)) || last_->second > offset;
        }
        const auto next = ends_.lower_bound(offset);
        if (next != ends_.end() && next->first < end_of(block)) return true;
        return next != ends_.begin() && std::prev(next)->second > offset;
    }
    void add(const kolvanelz_block& block) {
        last_ = ends_.emplace(block.offset, end_of(block)).first;
        after_last_ = std::next(last_);
    }

  private:
    using Map = std::map<uint64_t, uint64_t>;
    Map ends_;
    Map::const_iterator last_ = ends_.end();
    Map::const_iterator after_last_ = ends_.end();
};

// Appends the kept candidates of candidates[first, last) to `kept`, in
// offset order.
void resolve_cluster(const std::vector<kolvanelz_block>& candidates, std::size_t first, std::size_t last,
                     const ExactCheck& is_exact, std::vector<kolvanelz_block>* kept) {
    const std::size_t size = last - first;
    // (longer, then lower offset): offsets are distinct and come in order, so
    // the key is the length, longest first, then the index.
    constexpr int index_bits = 46;
    constexpr uint32_t max_length = 1u << (64 - index_bits);
    static_assert(max_token_block_length < max_length);
    std::vector<uint64_t> order(size);
    bool one_length = true;
    for (std::size_t i = 0; i < size; ++i) {
        const auto length = static_cast<uint32_t>(candidates[first + i].packed_length);
        one_length = one_length && length == static_cast<uint32_t>(candidates[first].packed_length);
        order[i] = (static_cast<uint64_t>(max_length - length) << index_bits) | i;
    }
    if (!one_length) std::sort(order.begin(), order.end());
    constexpr uint64_t index_mask = (uint64_t{1} << index_bits) - 1;
    std::vector<int8_t> exact(size);
    for (std::size_t i = 0; i < size; ++i) exact[i] = candidates[first + i].exact;
    KeptRanges ranges;
    std::vector<bool> taken(size, false);
    for (const uint64_t key : order) {
        const std::size_t i = key & index_mask;
        if (ranges.overlaps(candidates[first + i])) continue;
        if (exact[i] < 0) exact[i] = static_cast<int8_t>(is_exact(first + i) == 1 ? 1 : 0);
        if (exact[i] == 1) {
            ranges.add(candidates[first + i]);
            taken[i] = true;
        }
    }
    for (const uint64_t key : order) {
        const std::size_t i = key & index_mask;
        if (taken[i] || ranges.overlaps(candidates[first + i])) continue;
        ranges.add(candidates[first + i]);
        taken[i] = true;
    }
    for (std::size_t i = 0; i < size; ++i) {
        if (!taken[i]) continue;
        kept->push_back(candidates[first + i]);
        kept->back().exact = exact[i];
    }
}

}  // namespace

std::vector<kolvanelz_block> resolve_overlaps(const std::vector<kolvanelz_block>& candidates,
                                              const ExactCheck& is_exact) {
    std::vector<kolvanelz_block> kept;
    std::size_t first = 0;
    while (first < candidates.size()) {
        std::size_t last = first + 1;
        uint64_t cluster_end = end_of(candidates[first]);
        while (last < candidates.size() && candidates[last].offset < cluster_end) {
            cluster_end = std::max(cluster_end, end_of(candidates[last]));
            ++last;
        }
        if (last == first + 1) {
            kept.push_back(candidates[first]);
        } else {
            resolve_cluster(candidates, first, last, is_exact, &kept);
        }
        first = last;
    }
    return kept;
}

}  // namespace kolvanelz::scan
