// The binary-tree match finder, after the binary trees of LZ77 packers.
//
// Earlier positions are kept in binary search trees ordered by their
// strings (the bytes from a position on), one tree per hash of the first
// three bytes (every match is at least three long), each tree a heap by
// position: the newest position is the root, every child older than its
// parent. Each position is searched and inserted in one descent: inserting
// position p at the root splits the old tree along the search path for p's
// string, and that path passes through the newest position of every group of
// candidates that share a prefix with p of some length. So the longest match
// on the path is the longest match overall, and the first position on the
// path to reach it is the nearest one. The descent stops at the window's
// edge (everything below is older still) and at the nice length: when a
// candidate agrees with p on every byte that can ever be compared (the
// method's longest match, or all bytes up to the end), p replaces it, since
// every later search sees the two as equal and p is nearer.
#include "binary_tree_finder.hpp"

#include <algorithm>
#include <memory>

#include "block_format.hpp"
#include "common_prefix.hpp"
#include "match_hash.hpp"
#include "pack_memory.hpp"

namespace kolvanelz {

namespace {

constexpr int32_t no_position = -1;

// The trees of every hash: their roots and the two children of every
// position, in the tree tables. Positions are kept in 16 bits (inputs hold at most 65535 bytes,
// so no position is 0xFFFF), 0xFFFF for none. Only the roots start out
// cleared: a position's children are written when it is inserted, before
// any later search can reach it.
class MatchTree {
  public:
    MatchTree(int32_t length, TreeTables& tables)
        : bits_(tree_hash_bits(length)), roots_(tables.roots), children_(tables.children) {
        static_assert((size_t{1} << tree_hash_bits(format::max_unpacked_size)) <= TreeTables::max_roots);
        std::fill(roots_, roots_ + (size_t{1} << bits_), none);
    }

    void insert_and_search(const uint8_t* input, int32_t end, int32_t position, SearchWindows windows,
                           Match& short_match, Match& long_match) {
        const int32_t limit = std::min(format::long_window.max_match, end - position);
        if (limit < format::short_window.min_match) return;  // no match can start here, nor later

        const uint8_t* current = input + position;
        uint16_t& root = roots_[three_byte_hash(current, bits_)];
        int32_t candidate = position_in(root);
        root = static_cast<uint16_t>(position);
        const int32_t previous_in_full = previous_in_full_;
        previous_in_full_ = 0;
        // Inside a run: the position before matched its predecessor in full,
        // c bytes, so the data equals itself shifted by one there and this
        // position shares at least c - 1 bytes with the one before it, the
        // root. Where the rest of the comparison (a word) reaches the limit,
        // the root is the answer, as the descent below would find it at its
        // first step (distance 1 lies in every window).
        if (candidate == position - 1 && previous_in_full > 1 &&
            common_prefix(input + candidate, current, std::min(previous_in_full - 1, limit), limit) == limit) {
            left(position) = left(candidate);
            right(position) = right(candidate);
            long_match.source = static_cast<uint16_t>(candidate);
            short_match.source = static_cast<uint16_t>(candidate);
            finish(long_match, limit, format::long_window);
            finish(short_match, std::min(limit, format::short_window.max_match), format::short_window);
            previous_in_full_ = limit;
            return;
        }

        // Where the next candidate smaller (larger) than `current` is hung.
        uint16_t* smaller_slot = &left(position);
        uint16_t* larger_slot = &right(position);
        // Bytes that every candidate between the two bounds shares with `current`.
        int32_t smaller_common = 0;
        int32_t larger_common = 0;
        const int32_t farthest = std::max(windows.short_window, windows.long_window);
        int32_t best_short = 0;
        int32_t best_long = 0;

        while (candidate != no_position) {
            const int32_t distance = position - candidate;
            if (distance > farthest) break;  // everything below is older still
            const uint8_t* earlier = input + candidate;
            const int32_t common = common_prefix(earlier, current, std::min(smaller_common, larger_common), limit);

            // Positions on the path only get older: keep the first of a length.
            if (distance <= windows.long_window && common > best_long) {
                best_long = common;
                long_match.source = static_cast<uint16_t>(candidate);
            }
            const int32_t short_common = std::min(common, format::short_window.max_match);
            if (distance <= windows.short_window && short_common > best_short) {
                best_short = short_common;
                short_match.source = static_cast<uint16_t>(candidate);
            }

            if (common == limit) {
                if (candidate == position - 1) previous_in_full_ = limit;
                *smaller_slot = left(candidate);
                *larger_slot = right(candidate);
                finish(short_match, best_short, format::short_window);
                finish(long_match, best_long, format::long_window);
                return;
            }
            if (earlier[common] < current[common]) {
                *smaller_slot = static_cast<uint16_t>(candidate);
                smaller_slot = &right(candidate);
                candidate = position_in(*smaller_slot);
                smaller_common = common;
            } else {
                *larger_slot = static_cast<uint16_t>(candidate);
                larger_slot = &left(candidate);
                candidate = position_in(*larger_slot);
                larger_common = common;
            }
        }
        *smaller_slot = none;
        *larger_slot = none;
        finish(short_match, best_short, format::short_window);
        finish(long_match, best_long, format::long_window);
    }

  private:
    static constexpr uint16_t none = 0xFFFF;
    static int32_t position_in(uint16_t slot) { return slot == none ? no_position : int32_t{slot}; }

    uint16_t& left(int32_t position) { return children_[2 * static_cast<size_t>(position)]; }
    uint16_t& right(int32_t position) { return children_[2 * static_cast<size_t>(position) + 1]; }

    // A length below the method's shortest match is no match: report it the
    // way the exhaustive scan does.
    static void finish(Match& match, int32_t best, const format::MethodLimits& limits) {
        if (best >= limits.min_match) {
            match.length = static_cast<uint16_t>(best);
        } else {
            match = Match{};
        }
    }

    int bits_;
    uint16_t* roots_;
    uint16_t* children_;
    // The length of the last position's match with the one before it when
    // that match reached its limit, else 0.
    int32_t previous_in_full_ = 0;
};

}  // namespace

void find_all_matches(TreeTables& tables, const uint8_t* input, int32_t length, SearchWindows windows,
                      Match* short_matches, Match* long_matches) {
    MatchTree tree(length, tables);
    for (int32_t position = 0; position < length; ++position) {
        short_matches[position] = Match{};
        long_matches[position] = Match{};
        tree.insert_and_search(input, length, position, windows, short_matches[position], long_matches[position]);
    }
}

void find_all_matches(const uint8_t* input, int32_t length, SearchWindows windows, Match* short_matches,
                      Match* long_matches) {
    const std::unique_ptr<TreeTables> tables(new TreeTables);  // not cleared: see MatchTree
    find_all_matches(*tables, input, length, windows, short_matches, long_matches);
}

}  // namespace kolvanelz
