// The chain search: the longest match at a position within the method's
// window (the nearest of equally long ones), by walking hash chains.
//
// A walk follows one chain nearest first and compares each candidate with
// the string at the position. Once it holds a match of `best` bytes, any
// longer match agrees with the position on every key inside those bytes, so
// it lies on each of their chains: the walk jumps to the one whose next
// entry is farthest back, the sparsest there. Candidates are only taken when strictly longer, so the first
// (nearest) of a length is kept. A walk ends at the window's edge, or when
// it reaches its nice length: the longest match that can exist there, the
// method's longest match cut at the end of the input, or less where a run
// of one byte shows that no longer match exists.
//
// A search runs in phases, each a function below, each either answering or
// handing on to the next:
// 1. inside a run of one byte, the byte before is the answer, no chain used;
// 2. at the start of a run, only the chain of the key that ends one byte
//    past the run can hold a longer match; without one, the nice length
//    drops to the run;
// 3. the first chain (of the method's shortest match) gives the nearest
//    candidate, or none within the window, which answers "no match";
// 4. on data of a small alphabet, the chain of a key one byte shorter than
//    the last match is probed, before phase 3, whose answer is then seldom
//    needed: matches there are long and alike; on data of few strings, the
//    chain of the longest key past the run at the position's start;
// 5. the walk from the nearest candidate on the first chain.
//
// Every chain entry visited is a step; the steps of a method's searches are
// counted against a budget. A walk that runs out of steps stops at once, and
// so does every later one: the search then returns false and the whole fill
// gives up, leaving the input to the binary-tree finder.
#include "chain_search.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <optional>

#include "block_format.hpp"
#include "common_prefix.hpp"
#include "greedy_parse.hpp"
#include "hash_chains.hpp"
#include "letter_search.hpp"
#include "pack_block.hpp"
#include "pack_memory.hpp"
#include "token_codec.hpp"

namespace kolvanelz {

namespace {

// What a search is tuned to, told once an input by the chains
// (hash_chains.hpp): data of a small alphabet; data of a wider one whose
// 4-byte strings are few, each repeated in many places (a map of tile
// indices: few distinct tiles, laid out in many orders); other data.
enum class DataKind { small_alphabet, few_strings, varied };

// The search of one method over the chains, with the greedy window, for
// one kind of data.
template <DataKind kind>
class ChainSearch {
    static constexpr bool small_alphabet = kind == DataKind::small_alphabet;

  public:
    ChainSearch(ChainSet& chains, const uint8_t* input, int32_t length, const format::MethodLimits& limits,
                int64_t step_budget)
        : chains_(chains),
          input_(input),
          length_(length),
          limits_(limits),
          window_(format::greedy_window(limits)),
          first_index_(limits.min_match == chains.key_length(0) ? 0 : 1),
          probed_from_(chains.key_length(first_index_) + probe_margin),
          steps_left_(step_budget),
          scans_left_(small_alphabet && first_index_ == 0 ? length / scanned_share : 0) {}

    // Writes to `result` the longest match at `position` within the window,
    // the nearest of equally long ones; Match{} when it is shorter than the
    // method allows. False when the step budget ran out (`result` is then
    // of no use). Aligned to a cache line, so that its loops keep their
    // place in the instruction cache lines whatever code comes before them.
    [[gnu::aligned(64)]] bool search(int32_t position, Match& result) {
        Match answer{};
        const int32_t limit = std::min(limits_.max_match, length_ - position);
        if (position <= 0 || limit < limits_.min_match) {
            result = answer;
            return true;
        }
        int32_t nice_length = limit;
        int32_t nearest = 0;
        if constexpr (kind == DataKind::few_strings) {
            leading_run_ = periodic_run(input_ + position, limit);
            if (leading_run_ > 0) run_period_ = period_of(input_ + position);
        }
        // Each phase returns true once it has answered.
        if (!inside_run(position, limit, answer) && !across_run(position, limit, nice_length, answer) &&
            !(small_alphabet && last_length_ > probed_from_ && probe_long_keys(position, nice_length, answer)) &&
            !(small_alphabet && scan_window(position, nice_length, answer)) &&
            !nearest_candidate(position, nearest, answer) &&
            !(kind == DataKind::few_strings && probe_long_keys(position, nice_length, answer))) {
            walk_first_chain(position, nice_length, nearest, answer);
        }
        result = answer;
        return steps_left_ >= 0;
    }

    // The first position in [from, until) where a match may start: one whose
    // first key hashes as an earlier one within the window. Known once the
    // first chain is built; until then every position may. Read from the
    // first chain's links, which hold positions plus one (0 for none): p -
    // link is the distance less one, below the window for a position within
    // it. Four positions are tested at once, in the four 16-bit lanes of a
    // word: a test a position, taken or not as the data falls, would be
    // mispredicted at every other stretch of literals.
    int32_t may_match(int32_t from, int32_t until) const {
        if (first_ == nullptr) return from;
        // A window that holds the whole input holds every link: so does the
        // long one, whatever the input. The short one is narrower than 1 << 15.
        static_assert(format::greedy_window(format::long_window) >= format::max_unpacked_size - 1 &&
                      format::greedy_window(format::short_window) < 0x8000);
        if (window_ >= length_ - 1) return first_marked(from, until, [](uint64_t) { return ~uint64_t{0}; });
        // Added to a lane's low 15 bits, sets its high bit where they reach
        // the window.
        const uint64_t to_window = static_cast<uint64_t>(0x8000 - window_) * lanes;
        return first_marked(from, until, [to_window](uint64_t distances) {
            return ~(((distances & low_bits) + to_window) | distances);
        });
    }

  private:
    // Where a walk goes on: the chain of the key at `offset` from the
    // position, from its entry `next` (the candidate next - offset).
    struct Jump {
        const HashChain* chain;
        int32_t offset;
        int32_t next;
    };

    // The longest match a walk found and its source.
    struct Walk {
        int32_t best;
        int32_t source;
    };

    // A run of one byte at least this long is worth phase 2.
    static constexpr int32_t long_run = 8;
    // A jump weighs the keys at this many offsets inside the match (none on
    // varied data: farthest_jump). On tilemaps, words of 16 bits in runs, the
    // sparsest chain often starts past the eighth byte; past the sixteenth it
    // seldom does.
    static constexpr int32_t weighed_offsets = kind == DataKind::varied ? 0 : 16;
    static constexpr int32_t weighed_group = 8;
    // Phase 4 probes keys this much shorter than the last match, and at
    // most this many keys.
    static constexpr int32_t probe_margin = 1;
    static constexpr int probes = small_alphabet ? 2 : 1;
    // scan_window compares at most one candidate per this many input bytes.
    static constexpr int32_t scanned_share = 16;

    static Match match_of(const Walk& walk) {
        return Match{static_cast<uint16_t>(walk.best), static_cast<uint16_t>(walk.source)};
    }

    // Phase 1: where the byte before repeats as far as a match can reach (in
    // a run of one byte), it is the nearest candidate at the longest length:
    // no chain needed, none built on data that is one long run.
    bool inside_run(int32_t position, int32_t limit, Match& answer) const {
        const uint8_t* current = input_ + position;
        if (current[-1] == current[0] && common_prefix(current - 1, current, 1, limit) == limit) {
            answer = Match{static_cast<uint16_t>(limit), static_cast<uint16_t>(position - 1)};
            return true;
        }
        return false;
    }

    // Phase 2: at the start of a run of one byte, a match longer than the
    // run must hold the run's end: only the sparse chain of the key that
    // ends one byte past the run can hold it. Without one, no match reaches
    // past the run: the nice length becomes the run, and a match that spans
    // the longest key inside the run beats any that does not; the chain of
    // that key (all one byte) finds the nearest at once.
    bool across_run(int32_t position, int32_t limit, int32_t& nice_length, Match& answer) {
        const uint8_t* current = input_ + position;
        if (current[-1] == current[0] || current[1] != current[0]) return false;
        const int32_t run = 1 + common_prefix(current, current + 1, 0, limit - 1);
        if (run < long_run || run >= limit) return false;

        const std::size_t past_index = chains_.index_within(run + 1, first_index_);
        const HashChain& past_chain = chains_.chain(past_index);
        const int32_t offset = run + 1 - chains_.key_length(past_index);
        const Walk past_run =
            walk(position, limit, Walk{run, 0}, Jump{&past_chain, offset, past_chain.previous(position + offset)});
        if (past_run.best > run) {
            answer = match_of(past_run);
            return true;
        }
        nice_length = run;
        const std::size_t inside_index = chains_.index_within(run, first_index_);
        const HashChain& inside_chain = chains_.chain(inside_index);
        const int32_t key_length = chains_.key_length(inside_index);
        const Walk within = walk(position, nice_length, Walk{key_length - 1, 0},
                                 Jump{&inside_chain, 0, inside_chain.previous(position)});
        if (within.best >= key_length) {
            answer = match_of(within);
            return true;
        }
        return false;
    }

    // Phase 3: the nearest entry of the first chain within the window that
    // starts with the method's shortest match (hash collisions are passed
    // over here, before any walk). None answers "no match".
    bool nearest_candidate(int32_t position, int32_t& nearest, Match& answer) {
        const HashChain& first = first_chain();
        const uint8_t* current = input_ + position;
        const int32_t nearest_allowed = std::max(0, position - window_);
        nearest = first.previous(position);
        while (nearest >= nearest_allowed && !starts_alike(input_ + nearest, current)) {
            if (--steps_left_ < 0) break;
            nearest = first.previous(nearest);
        }
        if (nearest >= nearest_allowed) return false;
        answer = Match{};
        return true;
    }

    // Phase 4, on data of a small alphabet: the matches are long, much alike
    // in length, and reached in many small steps from the shortest key up.
    // Where a match as long as a key nearly as long as the last match
    // exists, it is on that key's sparse chain and the walk from there finds
    // the longest; where none exists, the matches are shorter than the key,
    // and the next shorter key is tried once more. On data of few strings
    // the one probe is of the longest key within reach (the key ladder has
    // one long key), at the first offset where it reaches past the run at
    // the position's start: it finds every match longer than the run, and
    // the first chain is left the shorter ones.
    bool probe_long_keys(int32_t position, int32_t& nice_length, Match& answer) {
        int32_t probed_length = small_alphabet ? std::min(last_length_ - probe_margin, nice_length) : nice_length;
        for (int probe = 0; probe < probes && probed_length > chains_.key_length(first_index_); ++probe) {
            const std::size_t index = chains_.index_within(probed_length, first_index_);
            if (index == first_index_) break;
            const HashChain& chain = chains_.chain(index);
            const int32_t key_length = chains_.key_length(index);
            const int32_t offset = kind == DataKind::few_strings && probe == 0
                                       ? std::clamp(leading_run_ + 1 - key_length, 0, nice_length - key_length)
                                       : 0;
            const int32_t shortest = offset + key_length;
            const Walk probed = walk(position, nice_length, Walk{shortest - 1, 0},
                                     Jump{&chain, offset, chain.previous(position + offset)});
            if (probed.best >= shortest) {
                last_length_ = probed.best;
                answer = match_of(probed);
                return true;
            }
            nice_length = shortest - 1;
            probed_length = offset > 0 ? nice_length : key_length - 1;
        }
        return false;
    }

    // Phases 3 and 5 at once, on data of a small alphabet, while the chain
    // of 3-byte keys is not built (method '1' alone asks for it): where the
    // probes answer nearly every search, the few they leave (most near the
    // input's start, where the window is short) cost less compared with
    // every candidate in the window than that chain's pass over the input.
    // The candidates compared in all are held to a share of the input;
    // past it the chain is built.
    bool scan_window(int32_t position, int32_t nice_length, Match& answer) {
        const int32_t nearest_allowed = std::max(0, position - window_);
        if (first_ != nullptr || position - nearest_allowed > scans_left_) return false;
        scans_left_ -= position - nearest_allowed;
        const uint8_t* current = input_ + position;
        Walk found{limits_.min_match - 1, 0};
        Tail tail = tail_of(current, found.best, nice_length);
        for (int32_t candidate = position - 1; candidate >= nearest_allowed; --candidate) {
            if (!tail.agrees(input_ + candidate)) continue;
            const int32_t common = common_prefix(input_ + candidate, current, 0, nice_length);
            if (common > found.best) {
                found = Walk{common, candidate};
                if (common == nice_length) break;
                tail = tail_of(current, common, nice_length);
            }
        }
        last_length_ = found.best;
        answer = found.best < limits_.min_match ? Match{} : match_of(found);
        return true;
    }

    // Phase 5: the walk from the nearest candidate on the first chain.
    // On varied data the nearest candidate, which starts alike (phase 3),
    // is taken as the first match without the walk's tests, and the walk
    // goes on from its jump unless it reaches the nice length. On the other
    // kinds, where walks are long and jump often, that shortcut cost more
    // than it saved: the walk starts at the nearest candidate itself.
    void walk_first_chain(int32_t position, int32_t nice_length, int32_t nearest, Match& answer) {
        Walk found{limits_.min_match - 1, 0};
        if constexpr (kind != DataKind::varied) {
            found = walk(position, nice_length, found, Jump{first_, 0, nearest});
        } else if (--steps_left_ >= 0) {
            const int32_t common = common_prefix(input_ + nearest, input_ + position, limits_.min_match, nice_length);
            found = Walk{common, nearest};
            if (common < nice_length)
                found = walk(position, nice_length, found, farthest_jump(position, nearest, common));
        }
        last_length_ = found.best;
        answer = found.best < limits_.min_match ? Match{} : match_of(found);
    }

    // How many of the `limit` bytes at `current` each repeat the byte four
    // before, the first four counted (a run of one byte, of 16-bit words or
    // of 32-bit ones); 0 for fewer than long_run.
    static int32_t periodic_run(const uint8_t* current, int32_t limit) {
        constexpr int32_t period = 4;
        if (limit < long_run) return 0;
        const int32_t run = period + common_prefix(current, current + period, 0, limit - period);
        return run < long_run ? 0 : run;
    }

    // The four 16-bit lanes of a word, their high bits and their low bits.
    static constexpr uint64_t lanes = 0x0001000100010001ull;
    static constexpr uint64_t high_bits = 0x8000 * lanes;
    static constexpr uint64_t low_bits = 0x7FFF * lanes;

    // may_match four positions a step where the words are little-endian (the
    // lanes then follow the positions), the last few one at a time:
    // `near(distances)` sets the high bit of each lane whose distance is
    // within the window; a lane is marked where it does and its link is
    // not 0.
    template <typename Near>
    int32_t first_marked(int32_t from, int32_t until, Near&& near) const {
        const uint16_t* const links = first_->links();
        int32_t p = from;
        if constexpr (std::endian::native == std::endian::little) {
            for (; p + 4 <= until; p += 4) {
                uint64_t linked;
                std::memcpy(&linked, links + p, 8);
                // No lane borrows: a link is at most its position.
                const uint64_t distances = (static_cast<uint64_t>(p) * lanes + 0x0003000200010000ull) - linked;
                const uint64_t nonzero = ((linked & low_bits) + low_bits) | linked;
                const uint64_t marked = nonzero & near(distances) & high_bits;
                if (marked != 0) return p + std::countr_zero(marked) / 16;
            }
        }
        for (; p < until; ++p) {
            const int32_t link = links[p];
            if (link != 0 && p - link < window_) return p;
        }
        return until;
    }

    // The chain of the method's shortest keys.
    const HashChain& first_chain() {
        if (first_ == nullptr) first_ = &chains_.chain(first_index_);
        return *first_;
    }

    // The first min_match bytes agree (three or four).
    bool starts_alike(const uint8_t* a, const uint8_t* b) const {
        return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && (limits_.min_match < 4 || a[3] == b[3]);
    }

    // The bytes of the position up to index `best` that a longer match must
    // agree on: the four ending there (from `best` 3 on), else all of them.
    struct Tail {
        int32_t from;
        uint32_t word;
        uint32_t mask;
        bool agrees(const uint8_t* candidate) const {
            uint32_t other;
            std::memcpy(&other, candidate + from, 4);  // a candidate has these bytes: it lies before the position
            return (other & mask) == word;
        }
    };
    // `readable`: bytes of the position that may be read (at least best + 1).
    static Tail tail_of(const uint8_t* current, int32_t best, int32_t readable) {
        uint32_t word;
        if (best >= 3) {
            std::memcpy(&word, current + best - 3, 4);
            return Tail{best - 3, word, ~uint32_t{0}};
        }
        // Below 3, only the bytes up to `best` (the key may end there).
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
    // than `found.best` bytes, up to the nice length, nearest first;
    // candidates are taken only when strictly longer, so the first of a
    // length is kept. Walking entries of the chain of the key at `offset`:
    // the candidate is chained - offset, and the walk ends at the window's
    // edge (and at -1, which lies below it). A walk that runs out of steps
    // stops where it is, and so does every later one: the search then
    // reports it.
    //
    // Parameters:
    //   position     the input position the match is sought for (above 0;
    //                candidates lie in [position - window, position)).
    //   nice_length  the length that ends the walk at once when a candidate
    //                reaches it: at most the method's longest match and the
    //                bytes left; a phase lowers it where no longer match can
    //                exist (inside a run).
    //   found        the best match known before the walk: `best` is the
    //                length a candidate must beat (the method's shortest
    //                match less one when there is none yet), `source` its
    //                position; returned unchanged when no candidate beats it.
    //   from         where to start: the chain (`chain`) of the key at
    //                `offset` bytes past the position, and its entry `next`,
    //                whose candidate is next - offset (-1: none).
    // Returns the longest match found and its source, the nearest of equally
    // long ones. Spends one step of the budget per chain entry visited.
    Walk walk(int32_t position, int32_t nice_length, Walk found, Jump from) {
        const uint8_t* current = input_ + position;
        const int32_t nearest_allowed = std::max(0, position - window_);
        const uint16_t* links = from.chain->links();
        int32_t offset = from.offset;
        int32_t lowest_chained = nearest_allowed + offset;
        // A longer match agrees on the byte after the `best` it must beat and
        // on the three before: one 4-byte test passes over most candidates
        // (a byte alone lets every second one through on data of two letters).
        Tail tail = tail_of(current, found.best, nice_length);
        int32_t chained = from.next;
        while (chained >= lowest_chained) {
            if (--steps_left_ < 0) break;
            const int32_t candidate = chained - offset;
            if constexpr (kind == DataKind::few_strings) {
                // The entry before is one period back: the walk is in a
                // stretch that repeats as the position's leading run does.
                if (int32_t{links[chained]} == chained + 1 - run_period_ && leading_run_ >= offset + 4 &&
                    found.best >= std::max(offset, 0) + 3 && in_phase(chained, current + offset)) {
                    if (const std::optional<Stretch> stretch =
                            across_stretch(position, chained, offset, nearest_allowed, nice_length, links)) {
                        if (stretch->common <= found.best) {
                            chained = stretch->below;
                            continue;
                        }
                        found = Walk{stretch->common, stretch->source};
                        if (stretch->common == nice_length) break;
                        const Jump jump = farthest_jump(position, stretch->source, stretch->common);
                        links = jump.chain->links();
                        offset = jump.offset;
                        lowest_chained = nearest_allowed + offset;
                        tail = tail_of(current, stretch->common, nice_length);
                        chained = jump.next;
                        continue;
                    }
                }
            }
            if (tail.agrees(input_ + candidate)) {
                const int32_t common = common_prefix(input_ + candidate, current, 0, nice_length);
                if (common > found.best) {
                    found = Walk{common, candidate};
                    if (common == nice_length) break;
                    const Jump jump = farthest_jump(position, candidate, common);
                    links = jump.chain->links();
                    offset = jump.offset;
                    lowest_chained = nearest_allowed + offset;
                    tail = tail_of(current, common, nice_length);
                    chained = jump.next;
                    continue;
                }
            }
            chained = int32_t{links[chained]} - 1;
        }
        return found;
    }

    // The position's leading run repeats its first four bytes; their least
    // period.
    static int32_t period_of(const uint8_t* current) {
        if (current[0] == current[1] && current[1] == current[2] && current[2] == current[3]) return 1;
        return current[0] == current[2] && current[1] == current[3] ? 2 : 4;
    }

    // The best candidate of a stretch of the input and the chain entry the
    // walk goes on from below it.
    struct Stretch {
        int32_t common;
        int32_t source;
        int32_t below;
    };
    // Every key of data of few strings is at most this long (hash_chains.hpp).
    static constexpr int32_t few_strings_key = 16;

    // The four bytes at `at` are the four at `key`.
    bool in_phase(int32_t at, const uint8_t* key) const {
        uint32_t x;
        uint32_t y;
        std::memcpy(&x, input_ + at, 4);
        std::memcpy(&y, key, 4);
        return x == y;
    }

    // On data of few strings, a walk on the dense chain of a run (of one
    // byte, of words) visits every period of it, one entry a period. Where
    // the entry `chained` of the walk's key at `offset` lies in a stretch of
    // the input in which each byte repeats the one four before, in phase
    // with the position's leading run (its first four bytes are the
    // position's at `offset`), the stretch is passed at once:
    // - a candidate of the stretch whole periods of the run before the
    //   entry's shares the bytes up to the stretch's end, or the whole run
    //   where the stretch reaches past it: the nearest one at least a run's
    //   length before the end (or, where the stretch is shorter, its first)
    //   beats every other;
    // - a candidate of another phase shares fewer than four bytes, and one
    //   before the stretch fewer than offset + 4 (the stretch's first byte
    //   breaks the period, which the run keeps): neither beats a walk that
    //   holds offset + 3 bytes.
    // The entries of the stretch's phase on to its start all hold the key of
    // the entry's where the stretch holds the longest key past the entry;
    // the walk goes on below the first of them. Nothing where the stretch
    // does not.
    std::optional<Stretch> across_stretch(int32_t position, int32_t chained, int32_t offset, int32_t nearest_allowed,
                                          int32_t nice_length, const uint16_t* links) const {
        int32_t end = chained + 4;
        while (end + 8 <= length_) {
            uint64_t at;
            uint64_t before;
            std::memcpy(&at, input_ + end, 8);
            std::memcpy(&before, input_ + end - 4, 8);
            if (at != before) break;
            end += 8;
        }
        while (end < length_ && input_[end] == input_[end - 4]) ++end;
        if (end < chained + few_strings_key) return std::nullopt;
        const int32_t candidate = chained - offset;
        const int32_t lowest = std::max(nearest_allowed, 0);
        int32_t start = chained;
        while (start - 8 >= lowest) {
            uint64_t before;
            uint64_t after;
            std::memcpy(&before, input_ + start - 8, 8);
            std::memcpy(&after, input_ + start - 4, 8);
            if (before != after) break;
            start -= 8;
        }
        while (start > lowest && input_[start - 1] == input_[start + 3]) --start;
        const int32_t period = run_period_;
        const int32_t lowest_entry = chained - (chained - start) / period * period;
        const int32_t below = int32_t{links[lowest_entry]} - 1;
        if (candidate < start) return Stretch{0, 0, below};
        const int32_t first = candidate - (candidate - start) / period * period;
        // Where the nice length is shorter than the run, a candidate that
        // reaches it is as good as one that holds the whole run.
        const int32_t short_by = std::max(0, candidate - (end - std::min(leading_run_, nice_length)));
        const int32_t reaching = candidate - (short_by + period - 1) / period * period;
        const int32_t best = std::max(reaching, first);
        return Stretch{common_prefix(input_ + best, input_ + position, 0, nice_length), best, below};
    }

    // The chain that continues farthest back from `candidate`, which shares
    // `best` bytes with `position`, among chains that every longer match is
    // on. Only the longest keys are weighed (their chains are the sparsest;
    // any choice finds the same match). Those inside the `best` bytes that
    // start among the first few, on the chains through `candidate` (on
    // varied data only the candidate's own: there the chain of any one key
    // is short, the others seldom lead farther back, and weighing them costs
    // more than the steps it saves, on the walk's code too: a loop there
    // leaves the walk's own loop fewer registers); and the one that ends
    // with the byte after them, which a longer match shares with `position`
    // but `candidate` does not, on the chain through `position`. That one is
    // often far sparser (the bytes inside may be a run, or a common
    // pattern), but its entries nearer than `candidate` are no use, and
    // passing over them costs more than the walks they could save: it is
    // taken only when its first entry lies farther back than the chosen
    // one's, so beyond `candidate` too.
    Jump farthest_jump(int32_t position, int32_t candidate, int32_t best) {
        const std::size_t index = chains_.index_within(best, first_index_);
        const HashChain& chain = chains_.chain(index);
        const int32_t key_length = chains_.key_length(index);
        // On data of few strings, the keys inside a long run at the start of
        // the position (of one byte, of words) recur at every period of each
        // such run in the input: their chains are dense. The weighed offsets
        // begin where the keys reach past the run.
        const int32_t first =
            kind == DataKind::few_strings ? std::clamp(leading_run_ + 1 - key_length, 0, best - key_length) : 0;
        // Offsets past the first few seldom lead farther back than these do.
        const int32_t last = std::min(best - key_length, first + weighed_offsets);
        const uint16_t* const links = chain.links();
        // The first offset whose chain goes on farthest back (its next entry
        // less the offset; where the chain ends, -1 less it), picked by
        // selects, not branches: which one wins is random on these kinds of
        // data. The offsets are weighed eight at a time, those past `last`
        // taken as `last` again, which changes nothing.
        int32_t chosen_offset = first;
        int32_t chosen_reach = int32_t{links[candidate + first]} - 1 - first;
        if constexpr (weighed_offsets > 0) {
            for (int32_t from = first + 1; from <= last; from += weighed_group) {
#pragma GCC unroll 8
                for (int32_t i = 0; i < weighed_group; ++i) {
                    const int32_t k = std::min(from + i, last);
                    const int32_t reach = int32_t{links[candidate + k]} - 1 - k;
                    const bool farther = reach < chosen_reach;
                    chosen_offset = farther ? k : chosen_offset;
                    chosen_reach = farther ? reach : chosen_reach;
                }
            }
        }
        Jump chosen{&chain, chosen_offset, chosen_reach + chosen_offset};
        const int32_t outer_offset = best + 1 - key_length;
        const int32_t next = chain.previous(position + outer_offset);
        // Which one leads farther is as good as random on varied data: a
        // select, as a branch there is mispredicted every third walk.
        const bool outer = next - outer_offset < chosen_reach;
        chosen.offset = outer ? outer_offset : chosen.offset;
        chosen.next = outer ? next : chosen.next;
        return chosen;
    }

    ChainSet& chains_;
    const uint8_t* input_;
    int32_t length_;
    const format::MethodLimits& limits_;
    int32_t window_;
    std::size_t first_index_;
    // Below this last length, no key longer than the first is probed.
    int32_t probed_from_;
    int64_t steps_left_;
    const HashChain* first_ = nullptr;
    // The length found by the last search that found candidates.
    int32_t last_length_ = 0;
    // On data of few strings, the length of the run at the start of the
    // searched position (periodic_run).
    int32_t leading_run_ = 0;
    // Its least period (1, 2 or 4), where there is one.
    int32_t run_period_ = 4;
    // Candidates that scan_window may still compare.
    int32_t scans_left_;
};

// The long method's answers, which the short method's searches take where
// they are its own: a match of 4 to 18 bytes within the short window. No
// longer match lies within the short window (it would be the long method's),
// none as long is nearer (the long method takes the nearest), and the short
// method's matches of three are shorter. Kept on varied data only, where
// such matches are many; `keeping` in the long method's parse, `using_them`
// in the short one's after it.
class LongAnswers {
  public:
    enum class Role { none, keeping, using_them };
    LongAnswers(ChainTables& tables, Role role) : tables_(tables), role_(role) {}

    // Clears the marks of [0, length) for a parse that keeps its answers.
    void start(int32_t length) {
        if (role_ != Role::keeping) return;
        std::fill(tables_.long_kept, tables_.long_kept + length / 64 + 1, uint64_t{0});
    }
    // Keeps the long method's answer at `position` where it is the short
    // method's too, marked.
    void keep(int32_t position, const Match& match) {
        if (role_ != Role::keeping) return;
        if (match.length < format::long_window.min_match || match.length > format::short_window.max_match ||
            position - match.source > format::greedy_window(format::short_window)) {
            return;
        }
        tables_.long_answers[position] = match;
        tables_.long_kept[position / 64] |= uint64_t{1} << (position % 64);
    }
    // Writes the short method's answer at `position` to `match` where the
    // long method kept it.
    bool short_answer(int32_t position, Match& match) const {
        if (role_ != Role::using_them || (tables_.long_kept[position / 64] >> (position % 64) & 1) == 0) {
            return false;
        }
        match = tables_.long_answers[position];
        return true;
    }

  private:
    ChainTables& tables_;
    Role role_;
};

// Follows the greedy parse of one method with `chains` (a ChainSearch or a
// LetterSearch) and tells `record` what it finds: `found(position, match)`
// for every search's answer (each position once), `passed(from, until)` for
// each stretch the first chain shows to hold no match (not searched; only
// where `passes`), and each token as the pack writes it, `literals(n, count)`
// and `match(n, match)`; the long method's answers kept or used where
// `keeps`. False when the step budget ran out.
template <bool passes, bool keeps, typename Search, typename Record>
bool parse_with_search(Search& chains, int32_t length, const format::MethodLimits& limits, Record& record,
                       LongAnswers& long_answers) {
    if constexpr (keeps) long_answers.start(length);
    return greedy_parse(
        length,
        [&](int32_t position, Match& match) {
            if (record.gives_up(position)) return SearchAnswer::stop;
            if constexpr (keeps) {
                if (!long_answers.short_answer(position, match)) {
                    if (!chains.search(position, match)) return SearchAnswer::stop;
                    long_answers.keep(position, match);
                }
            } else if (!chains.search(position, match)) {
                return SearchAnswer::stop;
            }
            record.found(position, match);
            return answer_for(match.length, limits.min_match);
        },
        [&](int32_t n, int32_t literals) { record.literals(n, literals); },
        [&](int32_t n, const Match& match) { record.match(n, match); },
        [&](int32_t from, int32_t until) {
            if constexpr (!passes) return from;
            const int32_t next = chains.may_match(from, until);
            if (next != from) record.passed(from, next);
            return next;
        });
}

template <DataKind kind, typename Record>
bool parse_with_chains(ChainSet& chain_set, const uint8_t* input, int32_t length, const format::MethodLimits& limits,
                       int64_t step_budget, Record& record, LongAnswers& long_answers) {
    ChainSearch<kind> chains(chain_set, input, length, limits, step_budget);
    return parse_with_search<kind != DataKind::small_alphabet, kind == DataKind::varied>(chains, length, limits, record,
                                                                                         long_answers);
}

// A table of every searched position's match, and the block's size.
struct TableRecord {
    Match* matches;
    TokenStreamSize size;
    void found(int32_t position, const Match& match) { matches[position] = match; }
    static constexpr bool gives_up(int32_t) { return false; }
    // The packs read the entries passed over too.
    void passed(int32_t from, int32_t until) { std::fill(matches + from, matches + until, Match{}); }
    void literals(int32_t, int32_t count) { size.add_literals(count); }
    void match(int32_t, const Match&) { size.add_match(); }
};

// The block itself, token by token, as pack_block writes it, until it is
// sure to be longer than `give_up_above` bytes.
struct BlockRecord {
    const uint8_t* input;
    int32_t length;
    uint8_t method;
    const uint8_t* block;
    uint8_t* out;
    int32_t give_up_above;
    // The fewest bytes the whole block can take, as last reckoned.
    int32_t least_length = 0;
    // The next search position where the block's least length is reckoned:
    // every few hundred positions, so that the tokens and the searches between
    // pay nothing for it.
    int32_t next_check = 0;
    static constexpr int32_t check_every = 256;

    void found(int32_t, const Match&) {}
    void passed(int32_t, int32_t) {}
    void literals(int32_t n, int32_t count) { out = token::write_literal_run(out, input + n, count); }
    void match(int32_t n, const Match& match) { out = token::write_match(out, method, match.length, n - match.source); }
    // Before a search at `position`: the tokens written cover the input up to
    // it at most, and the rest takes at least what the least for the bytes
    // from `position` on says.
    bool gives_up(int32_t position) {
        if (position < next_check) return false;
        least_length = static_cast<int32_t>(out - block) +
                       format::least_token_bytes(format::limits_for(method), length - position);
        next_check = position + check_every;
        return least_length > give_up_above;
    }
};

// The parse on data of two letters, out of line: the other kinds' parses
// keep their registers.
template <typename Record>
[[gnu::noinline]] bool parse_with_letters(ChainSet& chain_set, int32_t length, const format::MethodLimits& limits,
                                          int64_t step_budget, Record& record, LongAnswers& long_answers) {
    LetterSearch letters(chain_set.letter_chains(), chain_set.letter_bits(), length, limits, step_budget);
    return parse_with_search<false, false>(letters, length, limits, record, long_answers);
}

template <typename Record>
bool parse_with_chains(ChainSet& chain_set, const uint8_t* input, int32_t length, const format::MethodLimits& limits,
                       int64_t step_budget, Record& record, LongAnswers& long_answers) {
    if (chain_set.letter_bits() != nullptr) {
        return parse_with_letters(chain_set, length, limits, step_budget, record, long_answers);
    }
    if (chain_set.small_alphabet()) {
        return parse_with_chains<DataKind::small_alphabet>(chain_set, input, length, limits, step_budget, record,
                                                           long_answers);
    }
    if (chain_set.few_strings()) {
        return parse_with_chains<DataKind::few_strings>(chain_set, input, length, limits, step_budget, record,
                                                        long_answers);
    }
    return parse_with_chains<DataKind::varied>(chain_set, input, length, limits, step_budget, record, long_answers);
}

// The long method's parse keeps its answers; a short method's after it
// uses them.
LongAnswers long_answers_for(ChainTables& tables, bool& kept, const format::MethodLimits& limits) {
    if (format::greedy_window(limits) == format::greedy_window(format::long_window)) {
        kept = true;
        return LongAnswers(tables, LongAnswers::Role::keeping);
    }
    return LongAnswers(tables, kept ? LongAnswers::Role::using_them : LongAnswers::Role::none);
}

}  // namespace

GreedyMatchFinder::GreedyMatchFinder(ChainTables& tables, const uint8_t* input, int32_t length, int64_t step_budget)
    : tables_(tables), input_(input), length_(length), step_budget_(step_budget), chains_(input, length, tables) {}

std::optional<int32_t> GreedyMatchFinder::fill(const format::MethodLimits& limits, Match* matches) {
    TableRecord record{matches, TokenStreamSize(limits)};
    LongAnswers long_answers = long_answers_for(tables_, long_answers_kept_, limits);
    if (!parse_with_chains(chains_, input_, length_, limits, step_budget_, record, long_answers)) return std::nullopt;
    return record.size.bytes();
}

std::optional<GreedyMatchFinder::Written> GreedyMatchFinder::write(uint8_t method, uint8_t* output,
                                                                   int32_t give_up_above) {
    BlockRecord record{input_,       length_, method, output, output + token::write_header(output, method, length_),
                       give_up_above};
    const format::MethodLimits& limits = format::limits_for(method);
    LongAnswers long_answers = long_answers_for(tables_, long_answers_kept_, limits);
    if (!parse_with_chains(chains_, input_, length_, limits, step_budget_, record, long_answers)) {
        if (record.least_length > give_up_above) return Written{record.least_length, false};
        return std::nullopt;
    }
    return Written{static_cast<int32_t>(record.out - output), true};
}

}  // namespace kolvanelz
