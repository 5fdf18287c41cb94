#include "match_chains.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "block_format.hpp"
#include "common_prefix.hpp"
#include "greedy_parse.hpp"
#include "pack_block.hpp"

namespace kolvanelz {

namespace {

constexpr int32_t no_position = -1;
// Bits of the hash, and so of the table of chain heads, per stretch length.
// Stretches of 8 bytes and more take a smaller table that stays in the
// nearest cache while a chain is built: they repeat less, so the collisions
// of the smaller table cost little. Stretches of four start every search of
// method '2', whose window spans the whole input: there a wider table keeps
// collisions, each a step to an unrelated place, rare on data that seldom
// repeats.
// Short inputs take a table of two to four entries per byte, so that its
// clearing costs no more than the chain.
constexpr int hash_bits(int gram, int32_t length) {
    const int widest = gram >= 8 ? 14 : gram == 4 ? 18 : 16;
    return std::min(widest, std::max(8, static_cast<int>(std::bit_width(static_cast<uint32_t>(length))) + 2));
}

// Thrown inside the search when the step budget is spent.
struct BudgetSpent {};

// The first `gram` (below 8) bytes at `at` as one little-endian number.
// `whole_word`: eight bytes are readable there, so one load does.
template <int gram>
uint64_t short_key(const uint8_t* at, bool whole_word) {
    if (whole_word && std::endian::native == std::endian::little) {
        uint64_t word;
        std::memcpy(&word, at, 8);
        return word & ((uint64_t{1} << (8 * gram)) - 1);
    }
    uint64_t key = 0;
    for (int k = gram - 1; k >= 0; --k) key = key << 8 | at[k];
    return key;
}

// A hash of the `gram` bytes at `at`; equal stretches always hash alike.
// Longer stretches are read as 8-byte words, the last one overlapping the
// one before where `gram` is no multiple of 8.
template <int gram>
uint32_t gram_hash(const uint8_t* at, bool whole_word, int bits) {
    uint64_t folded = 0;
    if constexpr (gram < 8) {
        folded = short_key<gram>(at, whole_word);
    } else {
        // The words folded into one, each turned by its own amount so that
        // equal words at different places do not cancel; one multiply then
        // spreads the bits.
        constexpr int words = (gram + 7) / 8;
#pragma GCC unroll 4
        for (int k = 0; k < words; ++k) {
            uint64_t word;
            std::memcpy(&word, at + std::min(8 * k, gram - 8), 8);
            folded ^= std::rotl(word, 19 * k);
        }
    }
    return static_cast<uint32_t>((folded * 0x9E3779B97F4A7C15ull) >> (64 - bits));
}

// A hash chain over the `gram`-byte stretches of every position: the nearest
// earlier position whose first `gram` bytes hash as those at a position do
// (the chain holds every true repeat, and some collisions). Positions are
// kept plus one in 16 bits (inputs hold at most 65535 bytes), 0 for none.
class Chain {
  public:
    template <int gram>
    static Chain build(const uint8_t* input, int32_t length) {
        Chain chain;
        chain.links_.reset(new uint16_t[static_cast<size_t>(length)]);  // every entry is written below
        uint16_t* links = chain.links_.get();
        const int bits = hash_bits(gram, length);
        std::vector<uint16_t> newest(size_t{1} << bits, 0);
        const auto link = [&](int32_t i, bool whole_word) {
            uint16_t& head = newest[gram_hash<gram>(input + i, whole_word, bits)];
            links[i] = head;
            head = static_cast<uint16_t>(i + 1);
        };
        // Where eight bytes can be read at once, then the last few.
        const int32_t stretches = std::max(0, length - gram + 1);
        const int32_t word_ends = std::min(stretches, std::max(0, length - 7));
        int32_t i = 0;
        for (; i < word_ends; ++i) link(i, true);
        for (; i < stretches; ++i) link(i, false);
        for (; i < length; ++i) links[i] = 0;
        return chain;
    }

    bool built() const { return links_ != nullptr; }

    // The previous position on the chain, or no_position.
    int32_t previous(int32_t position) const { return int32_t{links_[static_cast<size_t>(position)]} - 1; }
    const uint16_t* links() const { return links_.get(); }

  private:
    std::unique_ptr<uint16_t[]> links_;
};

// Chains of stretches from 3 to 32 bytes long, each built when searches
// need it (see level_within), shared by the searches of both methods. On
// data of few distinct bytes a stretch says little, and a walk on the chain
// of one much shorter than the match it looks for visits many repeats of it:
// there the lengths grow slowly. On other data few long chains do.
class ChainSet {
  public:
    static constexpr int all_grams[] = {3, 4, 6, 8, 12, 16, 24, 32};

    ChainSet(const uint8_t* input, int32_t length) : input_(input), length_(length) {
        bool seen[256] = {};
        int distinct = 0;
        // Every 16th byte tells the kind of data as well as all of them.
        for (int32_t i = 0; i < length && distinct <= most_letters; i += 16) {
            distinct += seen[input[i]] ? 0 : 1;
            seen[input[i]] = true;
        }
        static constexpr int fine_grams[] = {3, 4, 6, 8, 12, 16, 24, 32};
        static constexpr int coarse_grams[] = {3, 4, 8, 32};
        few_letters_ = distinct <= most_letters;
        const std::span<const int> grams =
            few_letters_ ? std::span<const int>(fine_grams) : std::span<const int>(coarse_grams);
        std::copy(grams.begin(), grams.end(), grams_);
        count_ = grams.size();
        std::size_t level = 0;
        for (int32_t within = 0; within <= max_length; ++within) {
            while (level + 1 < count_ && grams_[level + 1] <= within) ++level;
            longest_level_[within] = static_cast<uint8_t>(level);
        }
    }

    bool few_letters() const { return few_letters_; }
    int gram(std::size_t level) const { return grams_[level]; }

    const Chain& chain(std::size_t level) {
        Chain& chain = chains_[level];
        if (!chain.built()) chain = build(grams_[level], std::make_index_sequence<std::size(all_grams)>{});
        return chain;
    }

    // The level of the longest stretches no longer than `length` bytes, its
    // chain built. A longer match lies on the chain of every stretch inside
    // it, so a shorter stretch's chain serves as well, only denser: a chain
    // that few searches ask for is not worth a pass over the whole input, and
    // is built only once `build_after` searches have asked for it; until then
    // the longest built one below serves, down to `lowest`.
    std::size_t level_within(int32_t length, std::size_t lowest) {
        std::size_t level = std::max<std::size_t>(lowest, longest_level_[std::min(length, max_length)]);
        if (level > lowest && !chains_[level].built() && ++requests_[level] < build_after) {
            do {
                --level;
            } while (level > lowest && !chains_[level].built());
        }
        chain(level);
        return level;
    }

  private:
    static constexpr int most_letters = 16;
    static constexpr int build_after = 256;

    template <std::size_t... index>
    Chain build(int gram, std::index_sequence<index...>) const {
        Chain chain;
        ((gram == all_grams[index] ? (void)(chain = Chain::build<all_grams[index]>(input_, length_)) : void()), ...);
        return chain;
    }

    // Matches are no longer than this.
    static constexpr int32_t max_length = format::long_window.max_match;

    const uint8_t* input_;
    int32_t length_;
    int grams_[std::size(all_grams)] = {};
    std::size_t count_ = 0;
    bool few_letters_ = false;
    // The level of the longest stretches no longer than an index.
    uint8_t longest_level_[max_length + 1] = {};
    Chain chains_[std::size(all_grams)];
    int requests_[std::size(all_grams)] = {};
};

// The search of one method over the chains, with the greedy window, for
// data of few distinct bytes or other data.
template <bool few_letters>
class ChainSearch {
  public:
    ChainSearch(ChainSet& chains, const uint8_t* input, int32_t length, const format::MethodLimits& limits,
                int64_t budget)
        : chains_(chains),
          input_(input),
          length_(length),
          limits_(limits),
          window_(format::greedy_window(limits)),
          first_level_(limits.min_match == chains.gram(0) ? 0 : 1),
          budget_(budget) {}

    // The longest match at `position` within the window, the nearest of
    // equally long ones; Match{} when it is shorter than the method allows.
    //
    // The walk follows one chain, of the stretch at position + offset,
    // visiting c = chained position - offset, nearest first. Once a match of
    // `best` bytes is known, a longer one must agree with `position` on every
    // stretch inside those bytes, so it lies on each of their chains; the
    // walk moves to the one whose next entry is farthest back. Candidates are
    // only taken when strictly longer, so the first of a length is kept.
    Match search(int32_t position) {
        const int32_t limit = std::min(limits_.max_match, length_ - position);
        if (position <= 0 || limit < limits_.min_match) return Match{};
        const uint8_t* current = input_ + position;
        // The byte before repeating as far as a match can reach (in a run of
        // one byte) is the nearest candidate at the longest length: no
        // chain needed, none built on data that is one long run.
        if (current[-1] == current[0] && common_prefix(current - 1, current, 1, limit) == limit) {
            return Match{static_cast<uint16_t>(limit), static_cast<uint16_t>(position - 1)};
        }
        // At the start of a run of one byte, a match longer than the run
        // must hold the run's end: only the sparse chain of the stretch that
        // ends one byte past the run can hold it. Without one, no match
        // reaches past the run, and the walk looks no further.
        int32_t reach = limit;
        if (current[-1] != current[0] && current[1] == current[0]) {
            const int32_t run = 1 + common_prefix(current, current + 1, 0, limit - 1);
            if (run >= long_run && run < limit) {
                const std::size_t level = chains_.level_within(run + 1, first_level_);
                const Chain& chain = chains_.chain(level);
                const int32_t offset = run + 1 - chains_.gram(level);
                const Walk past_run =
                    walk(position, limit, Walk{run, 0}, Jump{&chain, offset, chain.previous(position + offset)});
                if (past_run.best > run)
                    return Match{static_cast<uint16_t>(past_run.best), static_cast<uint16_t>(past_run.source)};
                // No match reaches past the run. One that spans the longest
                // stretch inside it beats any that does not; the chain of
                // that stretch (all one byte) finds the nearest at once.
                reach = run;
                const std::size_t inside = chains_.level_within(run, first_level_);
                const Chain& inside_chain = chains_.chain(inside);
                const int32_t gram = chains_.gram(inside);
                const Walk within =
                    walk(position, reach, Walk{gram - 1, 0}, Jump{&inside_chain, 0, inside_chain.previous(position)});
                if (within.best >= gram)
                    return Match{static_cast<uint16_t>(within.best), static_cast<uint16_t>(within.source)};
            }
        }
        // Chain entries that do not start with the method's shortest match
        // (hash collisions) are passed over here, before the walk.
        const Chain& first = first_chain();
        const int32_t nearest_allowed = std::max(0, position - window_);
        int32_t nearest = first.previous(position);
        while (nearest >= nearest_allowed && !starts_alike(input_ + nearest, current)) {
            if (--budget_ < 0) throw BudgetSpent{};
            nearest = first.previous(nearest);
        }
        if (nearest < nearest_allowed) return Match{};
        if constexpr (few_letters) {
            // On data of few distinct bytes the matches are long, much alike
            // in length, and reached in many small steps from the shortest
            // stretch up. Where a match as long as a stretch nearly as long
            // as the last match exists, it is on that stretch's sparse chain
            // and the walk from there finds the longest; where none exists,
            // the matches are shorter than the stretch, and the next shorter
            // stretch is tried once more.
            int32_t probed_length = std::min(last_length_ - probe_margin, reach);
            for (int probe = 0; probe < probes && probed_length > chains_.gram(first_level_); ++probe) {
                const std::size_t level = chains_.level_within(probed_length, first_level_);
                if (level == first_level_) break;
                const Chain& chain = chains_.chain(level);
                const int32_t gram = chains_.gram(level);
                const Walk probed = walk(position, reach, Walk{gram - 1, 0}, Jump{&chain, 0, chain.previous(position)});
                if (probed.best >= gram) {
                    last_length_ = probed.best;
                    return Match{static_cast<uint16_t>(probed.best), static_cast<uint16_t>(probed.source)};
                }
                reach = gram - 1;
                probed_length = gram - 1;
            }
        }
        const Walk found = walk(position, reach, Walk{limits_.min_match - 1, 0}, Jump{&first, 0, nearest});
        last_length_ = found.best;
        if (found.best < limits_.min_match) return Match{};
        return Match{static_cast<uint16_t>(found.best), static_cast<uint16_t>(found.source)};
    }

    // The first position in [from, until) where a match may start: one whose
    // first stretch hashes as an earlier one within the window. Known once
    // the first chain is built; until then every position may.
    int32_t may_match(int32_t from, int32_t until) const {
        if (starts_.empty() || starts_[static_cast<size_t>(from)] != 0) return from;
        // Eight marks a step.
        int32_t p = from + 1;
        for (; p + 8 <= until; p += 8) {
            uint64_t marks;
            std::memcpy(&marks, starts_.data() + p, 8);
            if (marks != 0) return p + first_differing_byte(marks, 0);
        }
        while (p < until && starts_[static_cast<size_t>(p)] == 0) ++p;
        return std::min(p, until);
    }

  private:
    // The chain of the method's shortest stretches, and with it the marks of
    // the positions where a match may start.
    const Chain& first_chain() {
        if (first_ == nullptr) {
            first_ = &chains_.chain(first_level_);
            // Data of few distinct bytes has a candidate nearly everywhere.
            if (few_letters) return *first_;
            starts_.resize(static_cast<size_t>(length_) + 8);  // marks past the end stay 0 and stop a scan
            // Links hold positions plus one, 0 for none: a link above
            // i - window is a position within the window.
            const uint16_t* links = first_->links();
            const int32_t whole_window = std::min(length_, window_);
            for (int32_t i = 0; i < whole_window; ++i) starts_[static_cast<size_t>(i)] = links[i] != 0;
            for (int32_t i = whole_window; i < length_; ++i) {
                starts_[static_cast<size_t>(i)] = int32_t{links[i]} > i - window_;
            }
        }
        return *first_;
    }

    // Where the walk goes on: the chain of the stretch at `offset`, from its
    // entry `next` (the candidate next - offset).
    struct Jump {
        const Chain* chain;
        int32_t offset;
        int32_t next;
    };

    // The longest match found so far and its source.
    struct Walk {
        int32_t best;
        int32_t source;
    };

    static constexpr int32_t long_run = 8;
    static constexpr int32_t weighed_offsets = 8;
    static constexpr int32_t probe_margin = 1;
    static constexpr int probes = 2;

    // The first min_match bytes agree (three or four).
    bool starts_alike(const uint8_t* a, const uint8_t* b) const {
        return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && (limits_.min_match < 4 || a[3] == b[3]);
    }

    // The bytes of `position` up to index `best` that a longer match must
    // agree on: the four ending there (from `best` 3 on), else all of them.
    struct Tail {
        int32_t from;
        uint32_t word;
        uint32_t mask;
        bool agrees(const uint8_t* candidate) const {
            uint32_t other;
            std::memcpy(&other, candidate + from, 4);  // a candidate has these bytes: it lies before `position`
            return (other & mask) == word;
        }
    };
    // `readable`: bytes of `position` that may be read (at least best + 1).
    static Tail tail_of(const uint8_t* current, int32_t best, int32_t readable) {
        uint32_t word;
        if (best >= 3) {
            std::memcpy(&word, current + best - 3, 4);
            return Tail{best - 3, word, ~uint32_t{0}};
        }
        // Below 3, only the bytes up to `best` (the stretch may end there).
        static constexpr uint8_t first_bytes[3][4] = {{0xFF, 0, 0, 0}, {0xFF, 0xFF, 0, 0}, {0xFF, 0xFF, 0xFF, 0}};
        uint32_t mask;
        std::memcpy(&mask, first_bytes[best], 4);
        if (readable >= 4) {
            std::memcpy(&word, current, 4);
            return Tail{0, word & mask, mask};
        }
        uint8_t bytes[4] = {};
        std::memcpy(bytes, current, static_cast<size_t>(best) + 1);
        std::memcpy(&word, bytes, 4);
        return Tail{0, word, mask};
    }

    // Walks from `from` for candidates that agree with `position` on more
    // than `found.best` bytes (comparing at most `limit`), nearest first;
    // candidates are taken only when strictly longer, so the first of a
    // length is kept. Walking entries of the chain of the stretch at
    // `offset`: the candidate is chained - offset, and the walk ends at the
    // window's edge (and at no_position, which lies below it).
    Walk walk(int32_t position, int32_t limit, Walk found, Jump from) {
        const uint8_t* current = input_ + position;
        const int32_t nearest_allowed = std::max(0, position - window_);
        const uint16_t* links = from.chain->links();
        int32_t offset = from.offset;
        int32_t lowest_chained = nearest_allowed + offset;
        // A longer match agrees on the byte after the `best` it must beat and
        // on the three before: one 4-byte test passes over most candidates
        // (a byte alone lets every second one through on data of two letters).
        Tail tail = tail_of(current, found.best, limit);
        int32_t chained = from.next;
        while (chained >= lowest_chained) {
            if (--budget_ < 0) throw BudgetSpent{};
            const int32_t candidate = chained - offset;
            if (tail.agrees(input_ + candidate)) {
                const int32_t common = common_prefix(input_ + candidate, current, 0, limit);
                if (common > found.best) {
                    found = Walk{common, candidate};
                    if (common == limit) break;
                    const Jump jump = farthest_jump(position, candidate, common);
                    links = jump.chain->links();
                    offset = jump.offset;
                    lowest_chained = nearest_allowed + offset;
                    tail = tail_of(current, common, limit);
                    chained = jump.next;
                    continue;
                }
            }
            chained = int32_t{links[chained]} - 1;
        }
        return found;
    }

    // The chain that continues farthest back from `candidate`, which shares
    // `best` bytes with `position`, among chains that every longer match is
    // on. Only the longest stretches are weighed (their chains are the
    // sparsest; any choice finds the same match). Those inside the `best`
    // bytes that start among the first few, on the chains through
    // `candidate`; and the one that ends with the byte after them, which a
    // longer match shares with `position` but `candidate` does not, on the
    // chain through `position`. That one is often far sparser (the bytes
    // inside may be a run, or a common pattern), but its entries nearer than
    // `candidate` are no use, and passing over them costs more than the walks
    // they could save: it is taken only when its first entry lies beyond.
    Jump farthest_jump(int32_t position, int32_t candidate, int32_t best) {
        const std::size_t level = chains_.level_within(best, first_level_);
        const Chain& chain = chains_.chain(level);
        const int32_t gram = chains_.gram(level);
        Jump chosen{&chain, 0, chain.previous(candidate)};
        // Offsets past the first few seldom lead farther back than these do.
        for (int32_t k = 1; k + gram <= best && k <= weighed_offsets; ++k) {
            const int32_t next = chain.previous(candidate + k);
            if (next - k < chosen.next - chosen.offset) chosen = Jump{&chain, k, next};
        }
        const int32_t outer_offset = best + 1 - gram;
        const int32_t next = chain.previous(position + outer_offset);
        if (next < candidate + outer_offset && next - outer_offset < chosen.next - chosen.offset) {
            chosen = Jump{&chain, outer_offset, next};
        }
        return chosen;
    }

    ChainSet& chains_;
    const uint8_t* input_;
    int32_t length_;
    const format::MethodLimits& limits_;
    int32_t window_;
    std::size_t first_level_;
    int64_t budget_;
    const Chain* first_ = nullptr;
    // 1 where a match may start.
    std::vector<uint8_t> starts_;
    // The length found by the last search that found candidates.
    int32_t last_length_ = 0;
};

// Fills the table of one method; returns the length of its greedy block, or
// nothing when the step budget was spent.
template <bool few_letters>
std::optional<int32_t> fill_matches(ChainSet& chain_set, const uint8_t* input, int32_t length,
                                    const format::MethodLimits& limits, Match* matches, int64_t step_budget) {
    ChainSearch<few_letters> chains(chain_set, input, length, limits, step_budget);
    int32_t last_position = no_position;
    TokenStreamSize size(limits);
    try {
        greedy_parse(
            length,
            [&](int32_t position, Match& match) {
                // The look-ahead that stopped at a position asks there again.
                if (position != last_position) {
                    matches[position] = chains.search(position);
                    last_position = position;
                }
                match = matches[position];
                return match.length >= limits.min_match;
            },
            [&](int32_t, int32_t literals) { size.add_literals(literals); },
            [&](int32_t, const Match&) { size.add_match(); },
            [&](int32_t from, int32_t until) {
                if constexpr (few_letters) return from;
                // The packs read the entries passed over here too.
                const int32_t next = chains.may_match(from, until);
                if (next != from) std::fill(matches + from, matches + next, Match{});
                return next;
            });
    } catch (const BudgetSpent&) {
        return std::nullopt;
    }
    return size.bytes();
}

}  // namespace

std::optional<GreedyBlockSizes> find_greedy_matches(const uint8_t* input, int32_t length, Match* short_matches,
                                                    Match* long_matches, int64_t step_budget) {
    ChainSet chains(input, length);
    const auto fill = [&](const format::MethodLimits& limits, Match* matches) {
        return chains.few_letters() ? fill_matches<true>(chains, input, length, limits, matches, step_budget)
                                    : fill_matches<false>(chains, input, length, limits, matches, step_budget);
    };
    const std::optional<int32_t> long_block = fill(format::long_window, long_matches);
    if (!long_block) return std::nullopt;
    const std::optional<int32_t> short_block = fill(format::short_window, short_matches);
    if (!short_block) return std::nullopt;
    return GreedyBlockSizes{*short_block, *long_block};
}

}  // namespace kolvanelz
