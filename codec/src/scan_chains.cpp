// TokenChains: see scan_chains.hpp. The walks go through the one token walk
// (token_walk.hpp) with the scan's checks (scan_walk.hpp); a walk that
// looks for chains stops every so many tokens to look, and a recording walk
// notes each token as the walk passes it.
#include "scan_chains.hpp"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>

#include "block_format.hpp"
#include "scan_walk.hpp"
#include "token_codec.hpp"
#include "token_walk.hpp"

namespace kolvanelz::scan {

namespace {

// What the recording returns to stop the walk, beside PackerShape's
// not_a_packers_block and PackerShapeFor's paused.
constexpr int32_t joined_chain = 3;  // a recording walk ran into another chain
constexpr int32_t record_full = 4;   // a record made ahead of the walks: no room left
static_assert(joined_chain != paused && record_full != paused);

template <class Action>
token::WalkEnd walk_from(uint8_t method, const uint8_t* in, int64_t produced, int32_t size,
                         const token::BoundedBlock& bounds, Action& action) {
    const auto start = static_cast<int32_t>(produced);
    return method == format::method_short
               ? token::walk_tokens_from<format::method_short>(in, start, size, bounds, action)
               : token::walk_tokens_from<format::method_long>(in, start, size, bounds, action);
}

}  // namespace

// Where a step of the walk left it: done (with credible_block_length()'s
// answer), at a recorded token, or just past the end of `chain`. Each step
// reads where the last one left the walk and writes where it leaves it, in
// place and field by field: a whole outcome returned and copied is written
// and read back in pieces of other sizes, which the processor cannot
// forward from its stores (a stall at every step).
struct TokenChains::Outcome {
    enum class Kind { done, on_chain, past_end } kind = Kind::done;
    int32_t length = 0;
    Chain* chain = nullptr;
    std::size_t index = 0;
    Reached reached{};

    void answer(int32_t answer_length) {
        kind = Kind::done;
        length = answer_length;
    }
    void reach(Kind where, Chain* on, std::size_t token, uint64_t at, int64_t produced, int32_t previous_literal) {
        kind = where;
        chain = on;
        index = token;
        reached.at = at;
        reached.produced = produced;
        reached.previous_literal = previous_literal;
    }
};

// The scan's action (PackerShape) that also appends each token it is given
// to a chain, until the chain or the memory is full, and stops where the
// token is another chain's.
struct TokenChains::Recorder {
    static constexpr bool reads_distance = true;
    TokenChains* owner;
    Chain* chain;
    uint64_t next;          // the next token's control byte
    int32_t tail_size;      // bytes of a match after its control byte
    int32_t walk_previous;  // PackerShape's state for the walk itself
    Found joined{};
    // Recording ahead of the walks, for the chain alone: no walk's rules
    // stop it, only the memory's room.
    bool ahead = false;

    // Tokens the chain and the memory have room for, and how far the
    // matches recorded reach, both kept here and handed over by finish():
    // the owner's counts, read back after every store, cost more per token.
    std::size_t room = 0;
    std::size_t recorded = 0;
    uint64_t farthest = 0;
    // The chain's open end, the output there, its last run and its counts
    // of matches and tokens, kept here too while the walk records: the
    // chain's own, read back after every store to its tables, cost several
    // loads a token.
    uint64_t open_end = 0;
    int64_t open_output = 0;
    int32_t last_literal = 0;
    uint32_t matches = 0;
    std::size_t held = 0;

    void start() {
        const std::size_t in_chain = chain->count();
        held = in_chain;
        const std::size_t in_all = owner->total_tokens_;
        room = std::min(in_chain < max_tokens ? max_tokens - in_chain : 0,
                        in_all < max_total_tokens ? max_total_tokens - in_all : 0);
        open_end = chain->open_end;
        open_output = chain->open_output;
        last_literal = chain->last_literal;
        matches = static_cast<uint32_t>(chain->match_index.size());
    }
    void finish() {
        // A literal run's end is the next token's position, so the runs
        // recorded reach the open end at most; a match reaches past its end.
        if (recorded != 0) {
            uint64_t& reach = owner->reach(chain->method);
            reach = std::max({reach, open_end, farthest});
        }
        owner->total_tokens_ += recorded;
        recorded = 0;
        chain->open_end = open_end;
        chain->open_output = open_output;
        chain->last_literal = static_cast<uint8_t>(last_literal);
    }

    bool recording() const { return room != 0; }

    bool joins(uint64_t position) {
        const Found found = owner->find(chain->method, position);
        if (found.chain == nullptr || found.chain == chain) return false;
        joined = found;
        return true;
    }

    // Inlined in both actions: a call per token, with its registers saved
    // and restored, cost about as much as the appending.
    // The token at `position`, the chain's open end, which ends at `end`.
    [[gnu::always_inline]] void append(uint64_t position, int32_t length, uint64_t end) {
        owner->note(*chain, position, chain->first_token + held);
        ++held;
        open_output += length;
        chain->tokens.push_back(Token{end, open_output});
        chain->match_rank.push_back(matches);
        open_end = end;
        --room;
        ++recorded;
    }

    // Both inlined in the walk, which calls one of them at every token.
    [[gnu::always_inline]] int32_t literal(const uint8_t* bytes, int32_t, int32_t count) {
        const uint64_t position = static_cast<uint64_t>(bytes - 1 - owner->data_);
        if (joins(position)) return joined_chain;
        next = position + 1 + static_cast<uint64_t>(count);
        const bool has_room = recording();
        if (ahead && !has_room) return record_full;
        if (has_room) {
            if (last_literal != 0 && last_literal + count <= format::max_literal_run) {
                chain->pair_index.push_back(held);
            }
            append(position, count, next);
            last_literal = count;
        }
        const bool pair = walk_previous != 0 && walk_previous + count <= format::max_literal_run;
        walk_previous = count;
        return pair && !ahead ? not_a_packers_block : 0;
    }

    [[gnu::always_inline]] int32_t match(int32_t, int32_t length, int32_t distance) {
        const uint64_t position = next;
        if (joins(position)) return joined_chain;
        next = position + 1 + static_cast<uint64_t>(tail_size);
        const bool has_room = recording();
        if (ahead && !has_room) return record_full;
        if (has_room) {
            const int64_t slack = open_output - distance;
            chain->match_index.push_back(held);
            chain->match_slack.push_back(slack);
            add_slack(*chain, matches, slack);
            ++matches;
            // A match token is shorter than its length: this errs on the far side.
            farthest = std::max(farthest, position + 1 + static_cast<uint64_t>(length));
            append(position, length, next);
            last_literal = 0;
        }
        walk_previous = 0;
        return 0;
    }
};

TokenChains::TokenChains(const uint8_t* data, uint64_t length) : data_(data), length_(length) {
    // Chains are held by pointer while a walk goes from one to the next.
    chains_.reserve(max_chains);
}

void TokenChains::FreeEntries::operator()(Entry* entries) const {
    std::free(entries);
}

namespace {

// The index of the first of tokens[from, to) whose output before it is not
// below `value` (the outputs ascend), or `to`: a search whose steps choose
// without a branch, which no predictor could guess.
template <class Token>
std::size_t first_output_not_below(const std::vector<Token>& tokens, std::size_t from, std::size_t to, int64_t value) {
    std::size_t count = to - from;
    if (count == 0) return from;
    const Token* at = tokens.data() + from;
    while (count > 1) {
        const std::size_t half = count / 2;
        at = at[half].before < value ? at + half : at;
        count -= half;
    }
    return static_cast<std::size_t>(at - tokens.data()) + (at->before < value ? 1 : 0);
}

// The same from `from` to the end, starting at `hint` (the answer of the
// last walk on the chain, whose size ended a little before this one's) when
// every output before it is below `value`: steps of growing length from
// there, then the search, which then reads only nearby tokens.
template <class Token>
std::size_t first_output_not_below_near(const std::vector<Token>& tokens, std::size_t from, std::size_t hint,
                                        int64_t value) {
    const std::size_t size = tokens.size();
    std::size_t low = from;
    if (hint > from && hint <= size && tokens[hint - 1].before < value) low = hint;
    // The answer mostly lies a token or two past the hint: a few single
    // steps first, which the predictor follows.
    for (int i = 0; i < 4; ++i, ++low) {
        if (low == size || !(tokens[low].before < value)) return low;
    }
    std::size_t high = low;
    for (std::size_t step = 1; high < size && tokens[high].before < value; step *= 2) {
        low = high + 1;
        high = std::min(size, high + step);
    }
    return first_output_not_below(tokens, low, high, value);
}

// One table a method, so that the slots of nearby positions, which a walk
// looks up in turn, share cache lines.
std::size_t slot_of(uint8_t method, uint64_t position, uint64_t span) {
    return static_cast<std::size_t>(position % span + (method == format::method_long ? span : 0));
}

// Tells apart most positions that share a slot (the chain's own record
// tells them all); never 0.
uint8_t tag_of(uint64_t position, uint64_t span) {
    return static_cast<uint8_t>((position / span) | 0x80u);
}

}  // namespace

inline TokenChains::Found TokenChains::find(uint8_t method, uint64_t position) {
    if (index_ == nullptr || position > reach(method)) return {};
    const Entry& entry = index_[slot_of(method, position, index_span)];
    if (entry.tag != tag_of(position, index_span)) return {};
    Chain& chain = chains_[entry.chain];
    if (chain.method != method) return {};
    // The chain's token numbers, in the entry's bits: the index is their
    // difference in those bits (a token dropped, or another chain's, may
    // give any; the position tells).
    const auto index = static_cast<uint16_t>(entry.token - static_cast<uint16_t>(chain.first_token));
    // (The entry after the last token is the open end.)
    if (index <= chain.count() && chain.tokens[index].position == position) return {&chain, index};
    return {};
}

void TokenChains::note(const Chain& chain, uint64_t position, uint64_t token) {
    if (index_ == nullptr) {
        // calloc: the system's zero pages, touched only where tokens lie.
        index_.reset(static_cast<Entry*>(std::calloc(2 * index_span, sizeof(Entry))));
        if (index_ == nullptr) throw std::bad_alloc();
    }
    index_[slot_of(chain.method, position, index_span)] = Entry{
        static_cast<uint16_t>(token), static_cast<uint8_t>(&chain - chains_.data()), tag_of(position, index_span)};
}

TokenChains::Chain& TokenChains::fresh_chain(uint8_t method, uint64_t start) {
    const auto reset = [this](Chain& chain) {
        total_tokens_ -= chain.count();
        chain.first_token = 0;
        // A chain that grew large gives its memory back.
        if (chain.tokens.capacity() > 4096) {
            chain.each_table([](auto& table) { table = {}; });
        }
        chain.each_table([](auto& table) { table.clear(); });
        chain.tokens.assign(1, Token{0, 0});
        chain.open_output = 0;
        chain.match_rank.assign(1, 0);
        chain.last_literal = 0;
        chain.last_use = 0;
        chain.size_hint = 0;
        chain.way = Chain::Way::none;
    };
    // Walks start at ascending offsets: a chain that ends before this one
    // starts is never reached again. Such chains are freed when no slot is
    // free (or the tokens held grow many): near-periodic data may start a
    // chain every few periods, and a look at every chain each time cost a
    // fifth of the scan.
    if ((free_slots_[0] | free_slots_[1]) == 0 || total_tokens_ > max_total_tokens / 2) {
        for (Chain& chain : chains_) {
            if (chain.open_end < start && (chain.last_use != 0 || chain.count() != 0)) {
                reset(chain);
                chain.open_end = 0;
                const auto number = static_cast<std::size_t>(&chain - chains_.data());
                free_slots_[number / 64] |= uint64_t{1} << (number % 64);
            }
        }
    }
    Chain* slot = nullptr;
    for (std::size_t word = 0; word < 2 && slot == nullptr; ++word) {
        if (free_slots_[word] != 0) {
            slot = &chains_[word * 64 + static_cast<std::size_t>(std::countr_zero(free_slots_[word]))];
            free_slots_[word] &= free_slots_[word] - 1;
        }
    }
    if (slot == nullptr) {
        if (chains_.size() < max_chains) {
            slot = &chains_.emplace_back();
        } else {
            slot = &*std::min_element(chains_.begin(), chains_.end(),
                                      [](const Chain& a, const Chain& b) { return a.last_use < b.last_use; });
        }
    }
    Chain& chain = *slot;
    reset(chain);
    chain.method = method;
    chain.open_end = start;
    chain.tokens[0].position = start;
    chain.last_use = clock_;
    return chain;
}

// Keeps the minima of the chain's nth match's block, of its part up to the
// match and, once the block is complete, of its part from each match and of
// the spans of blocks that end with it.
void TokenChains::add_slack(Chain& chain, std::size_t nth, int64_t slack) {
    if (nth % block_size == 0) {
        chain.slack_block_min.push_back(slack);
        chain.slack_prefix_min.push_back(slack);
    } else {
        chain.slack_block_min.back() = std::min(chain.slack_block_min.back(), slack);
        chain.slack_prefix_min.push_back(std::min(chain.slack_prefix_min.back(), slack));
    }
    if (nth % block_size != block_size - 1) return;
    chain.slack_suffix_min.resize(nth + 1);
    int64_t least = slack;
    for (std::size_t i = nth + 1; i-- > nth + 1 - block_size;) {
        least = std::min(least, chain.match_slack[i]);
        chain.slack_suffix_min[i] = least;
    }
    const std::size_t complete = nth / block_size + 1;
    for (std::size_t j = 1; (std::size_t{1} << j) <= complete; ++j) {
        if (chain.slack_span_min.size() < j) chain.slack_span_min.emplace_back();
        const std::vector<int64_t>& lower = j == 1 ? chain.slack_block_min : chain.slack_span_min[j - 2];
        const std::size_t b = complete - (std::size_t{1} << j);
        chain.slack_span_min[j - 1].push_back(std::min(lower[b], lower[b + (std::size_t{1} << (j - 1))]));
    }
}

// The least slack of the chain's matches first..last (first <= last).
int64_t TokenChains::least_slack(const Chain& chain, std::size_t first, std::size_t last) {
    const std::size_t first_block = first / block_size;
    const std::size_t last_block = last / block_size;
    if (first_block == last_block) {
        if (first % block_size == 0) return chain.slack_prefix_min[last];
        int64_t least = chain.match_slack[first];
        for (std::size_t i = first + 1; i <= last; ++i) least = std::min(least, chain.match_slack[i]);
        return least;
    }
    int64_t least = std::min(chain.slack_suffix_min[first], chain.slack_prefix_min[last]);
    if (last_block > first_block + 1) {
        const std::size_t lo = first_block + 1;
        const std::size_t count = last_block - lo;
        const auto j = static_cast<std::size_t>(std::bit_width(count) - 1);
        const std::vector<int64_t>& span = j == 0 ? chain.slack_block_min : chain.slack_span_min[j - 1];
        least = std::min({least, span[lo], span[last_block - (std::size_t{1} << j)]});
    }
    return least;
}

// The first match at a token index in [from, until] whose slack is below
// `below`, or the chain's token count: none when the least slack there is
// not below it, the common case; else blocks of matches whose least slack
// is not below it are stepped over at once.
std::size_t TokenChains::first_slack_below(const Chain& chain, std::size_t from, std::size_t until, int64_t below) {
    std::size_t nth = chain.match_rank[from];
    const std::size_t end = chain.match_rank[until + 1];
    if (nth == end) return chain.count();
    if (least_slack(chain, nth, end - 1) >= below) return chain.count();
    while (nth < end) {
        // The rest of a block whose least slack is not below it: from
        // anywhere in the block.
        if (chain.slack_block_min[nth / block_size] >= below) {
            nth = (nth / block_size + 1) * block_size;
            continue;
        }
        if (chain.match_slack[nth] < below) return chain.match_index[nth];
        ++nth;
    }
    return chain.count();
}

// Drops the chain's first `count` tokens, which no later walk reaches
// (walks start at ascending offsets), to make room for more.
void TokenChains::drop_front(Chain& chain, std::size_t count) {
    const auto cut = static_cast<std::ptrdiff_t>(count);
    chain.tokens.erase(chain.tokens.begin(), chain.tokens.begin() + cut);
    chain.first_token += count;
    chain.size_hint = 0;
    total_tokens_ -= count;
    const auto matches = std::lower_bound(chain.match_index.begin(), chain.match_index.end(), count);
    const std::ptrdiff_t dropped = matches - chain.match_index.begin();
    chain.match_index.erase(chain.match_index.begin(), matches);
    chain.match_rank.erase(chain.match_rank.begin(), chain.match_rank.begin() + cut);
    for (uint32_t& rank : chain.match_rank) rank -= static_cast<uint32_t>(dropped);
    chain.match_slack.erase(chain.match_slack.begin(), chain.match_slack.begin() + dropped);
    for (std::size_t& index : chain.match_index) index -= count;
    chain.slack_block_min.clear();
    chain.slack_prefix_min.clear();
    chain.slack_suffix_min.clear();
    chain.slack_span_min.clear();
    for (std::size_t nth = 0; nth < chain.match_slack.size(); ++nth) add_slack(chain, nth, chain.match_slack[nth]);
    // A pair at the new first token has lost its first run: walks that
    // reach that token check it themselves.
    const auto pairs = std::lower_bound(chain.pair_index.begin(), chain.pair_index.end(), count);
    chain.pair_index.erase(chain.pair_index.begin(), pairs);
    for (std::size_t& index : chain.pair_index) index -= count;
    if (chain.tokens.capacity() > 2 * chain.tokens.size() + 1024) {
        chain.each_table([](auto& table) { table.shrink_to_fit(); });
    }
}

// The walk of the block at `offset` from token k of `chain`, which it has
// reached as `step` says.
inline void TokenChains::follow(Chain& chain, std::size_t k, uint64_t offset, int32_t size, uint64_t window,
                                Outcome& step) {
    const Reached& reached = step.reached;
    chain.last_use = clock_;
    recording_credit_ = std::min(recording_credit_ + credit_per_use, max_credit);
    if (chain.way == Chain::Way::unused) {
        chain.way = Chain::Way::used;
        way_score_ = std::min(way_score_ + way_use_score, max_way_score);
    }
    // The tokens before this walk's first are behind every later walk; a
    // chain of drop_from tokens or more drops them once they are two thirds
    // of it, so that each token dropped costs at most half a token's copy
    // (and the slack tables' rebuilding) whatever the walks' length.
    const uint64_t start = offset + format::header_size;
    if (chain.count() >= drop_from && chain.tokens[chain.count() / 3 * 2].position < start) {
        const auto first = std::partition_point(chain.tokens.begin(), chain.tokens.end() - 1,
                                                [start](const Token& token) { return token.position < start; });
        const auto behind = static_cast<std::size_t>(first - chain.tokens.begin());
        if (behind >= chain.count() / 3 * 2) {
            drop_front(chain, behind);
            k -= behind;
        }
    }
    const std::size_t n = chain.count();
    if (k == n) {
        step.kind = Outcome::Kind::past_end;
        step.chain = &chain;
        return;
    }
    // The walk's own pair of runs at token k: the chain's token before it
    // may be another.
    const uint8_t control = data_[chain.tokens[k].position];
    if (!token::is_match(control) && reached.previous_literal != 0 &&
        reached.previous_literal + token::literal_count(control) <= format::max_literal_run) {
        return step.answer(0);
    }

    const int64_t base = chain.tokens[k].before - reached.produced;
    const uint64_t window_end = offset + window;
    const auto end_of = [&](std::size_t j) { return chain.tokens[j + 1].position; };
    // A credible walk ends at the token that brings its output to its size,
    // exactly, and that token ends inside its window; as the tokens' ends
    // ascend, so do all before it. So only that token is looked for: where
    // it misses either, or where the window ends in the chain before the
    // size, the walk fails, whichever rule stops it first, without a search
    // of the window's end, the pairs of runs or the slack (on near-periodic
    // data most walks fail so, at their window).
    // The tokens a walk would have walked up to `position`, about: the
    // chain's tokens are spread alike (the count weighs the records).
    const auto tokens_to = [&](uint64_t position) {
        const uint64_t from = chain.tokens[k].position;
        return static_cast<std::size_t>((position - from) * (n - k) / (chain.open_end - from));
    };
    std::size_t at_size = n;
    std::size_t first_failure = n;
    if (chain.open_output >= base + size) {
        const std::size_t i = first_output_not_below_near(chain.tokens, k + 1, chain.size_hint, base + size);
        chain.size_hint = static_cast<uint32_t>(i);
        at_size = i - 1;
        if (end_of(at_size) > window_end) {
            spared_tokens_ += std::min(tokens_to(window_end), at_size - k);
            return step.answer(0);
        }
        if (chain.tokens[at_size + 1].before - base != size) {
            spared_tokens_ += at_size - k;
            return step.answer(0);
        }
    } else if (chain.open_end > window_end) {
        spared_tokens_ += tokens_to(window_end);
        return step.answer(0);
    }
    {
        const auto pair = std::upper_bound(chain.pair_index.begin(), chain.pair_index.end(), k);
        if (pair != chain.pair_index.end()) first_failure = *pair;
    }
    const std::size_t until = std::min({first_failure, at_size, n - 1});
    first_failure = std::min(first_failure, first_slack_below(chain, k, until, base));
    spared_tokens_ += std::min({first_failure, at_size, n}) - k;
    if (at_size < n) {
        return step.answer(at_size < first_failure ? static_cast<int32_t>(end_of(at_size) - offset) : 0);
    }
    if (first_failure < n) return step.answer(0);
    // Every recorded token passes: the walk goes on past the chain's end.
    step.reach(Outcome::Kind::past_end, &chain, 0, chain.open_end, chain.open_output - base, chain.last_literal);
}

// The walk on from the end of `chain` (where `step` left it), recording.
void TokenChains::walk_on(Chain& chain, uint64_t offset, int32_t size, uint64_t window, Outcome& step) {
    const Reached& reached = step.reached;
    const uint8_t* block = data_ + offset;
    const token::BoundedBlock bounds{block + window};
    Recorder recorder{this, &chain, reached.at, token::match_tail_size(chain.method), reached.previous_literal};
    const std::size_t recorded = chain.count();
    recorder.start();
    const token::WalkEnd end = walk_from(chain.method, data_ + reached.at, reached.produced, size, bounds, recorder);
    recorder.finish();
    if (end.error != joined_chain && recorder.recording()) record_ahead(chain);
    spent_tokens_ += chain.count() - recorded;
    // A walk may start where the chain ends (unless another chain goes on
    // from there).
    if (find(chain.method, chain.open_end).chain == nullptr) {
        note(chain, chain.open_end, chain.first_token + chain.count());
    }
    if (end.error == joined_chain) {
        return step.reach(Outcome::Kind::on_chain, recorder.joined.chain, recorder.joined.index,
                          static_cast<uint64_t>(end.next - data_), end.produced, recorder.walk_previous);
    }
    step.answer(end.error == 0 && end.produced == size ? static_cast<int32_t>(end.next - block) : 0);
}

// Goes on recording `chain` past where a walk stopped, record_ahead bytes
// of the data or up to another chain: the walks of the next offsets that
// follow the chain then find their ends in it, without a walk of their own
// (on near-periodic data each goes a period or two past the last one's).
// The record's output is the chain's own, so that no match's source lies
// before it, and whatever a walk's rules refuse is recorded as for any
// token: walks tell from the record where they stop.
void TokenChains::record_ahead(Chain& chain) {
    const uint64_t from = chain.open_end;
    if (from >= length_) return;
    const token::BoundedBlock bounds{data_ + std::min(length_, from + record_ahead_bytes)};
    Recorder recorder{this, &chain, from, token::match_tail_size(chain.method), chain.last_literal};
    recorder.ahead = true;
    constexpr int32_t far_output = int32_t{1} << 30;  // past any distance, far below the largest int32_t
    recorder.start();
    walk_from(chain.method, data_ + from, far_output, INT32_MAX, bounds, recorder);
    recorder.finish();
}

// The walk of the block at `offset`, which starts on no chain: it looks
// for one every so many tokens, and a long walk that failed is recorded.
void TokenChains::walk_looking(uint64_t offset, int32_t size, uint64_t window, Outcome& step, bool first_looked) {
    const uint8_t* block = data_ + offset;
    const uint8_t method = block[format::method_offset];
    const token::BoundedBlock bounds{block + window};
    // (Where the first look is made, the walk goes on to the second.)
    int32_t look = first_looked ? 2 * first_look : first_look;
    const int32_t left = first_looked ? first_look + look : look;
    PackerShapeFor shape{PackerShape{}, offset + format::header_size <= reach(method) ? left : INT32_MAX};
    token::WalkEnd end{0, block + format::header_size, 0};
    for (;;) {
        end = walk_from(method, end.next, end.produced, size, bounds, shape);
        if (end.error != paused) break;
        const uint64_t at = static_cast<uint64_t>(end.next - data_);
        const Found found = find(method, at);
        if (found.chain != nullptr) {
            // A long way to the join: the way is recorded too, up to the
            // chain it joins, for the walks that start on it a period or
            // more later (the chain joined is kept from the recording's
            // choice of a slot).
            const uint64_t start = offset + format::header_size;
            if (at - start >= static_cast<uint64_t>(long_walk) && recording_credit_ >= recording_cost &&
                way_worth_recording()) {
                recording_credit_ -= recording_cost;
                found.chain->last_use = clock_;
                Outcome recording;
                recording.reached = {start, 0, 0};
                Chain& way = fresh_chain(method, start);
                way.way = Chain::Way::unused;
                walk_on(way, offset, size, window, recording);
            }
            return step.reach(Outcome::Kind::on_chain, found.chain, found.index, at, end.produced,
                              shape.shape.previous_literal);
        }
        // A long walk that has met no chain, where the walks have been
        // using the chains much: it would most likely fail and be walked
        // again to be recorded (walked()), so it is recorded from its start
        // now, in the one walk. (Credible blocks of a ROM, whose walks use
        // no chain, keep the plain walk.)
        const uint64_t start = offset + format::header_size;
        if (at - start >= static_cast<uint64_t>(long_walk) && recording_credit_ >= eager_recording_credit) {
            recording_credit_ -= recording_cost;
            step.reached = {start, 0, 0};
            return walk_on(fresh_chain(method, start), offset, size, window, step);
        }
        look = std::min(2 * look, last_look);
        shape.left = look;
    }
    step.answer(walked(offset, size, window, end));
}

bool TokenChains::way_worth_recording() {
    if (way_score_ > 0) {
        --way_score_;
        return true;
    }
    return ++ways_skipped_ % way_probe_every == 0;
}

// walk_looking()'s first look, where the first token is a literal run
// that leaves the walk short of its size and the next token's control
// byte lies in the window (else the walk is walk_looking()'s): where a
// chain holds that token, `step` is set on it. (Where every start lies off
// the chains, as where each period holds one block header and no token of
// a walk after its first lands on a header, each walk joins a chain there.)
TokenChains::FirstLook TokenChains::join_after_first_run(uint64_t offset, int32_t size, uint64_t window,
                                                         Outcome& step) {
    const uint64_t start = offset + format::header_size;
    // (A window of the header alone ends the data there: no token to read.)
    if (window <= static_cast<uint64_t>(format::header_size)) return FirstLook::not_made;
    const uint8_t control = data_[start];
    if (token::is_match(control)) return FirstLook::not_made;
    const int32_t count = token::literal_count(control);
    const uint64_t next = start + 1 + static_cast<uint64_t>(count);
    if (count >= size || next >= offset + window) return FirstLook::not_made;
    const Found found = find(data_[offset + format::method_offset], next);
    if (found.chain == nullptr) return FirstLook::found_none;
    step.reach(Outcome::Kind::on_chain, found.chain, found.index, next, count, count);
    return FirstLook::joined;
}

// The answer of a walk of the block at `offset` that started on no chain
// and ended at `end`. A long walk that failed is walked again, recording,
// for the walks after it; so is a credible one that starts inside the last
// credible block and has its header. (Credible blocks of a ROM lie apart,
// and recording their tokens would cost more than it saves; near-periodic
// data starts one at every period, each a little different from the last,
// while edits that make headers of other sizes make blocks that the next
// ones do not follow.) The answer is known: where the recording runs into
// another chain, it stops.
int32_t TokenChains::walked(uint64_t offset, int32_t size, uint64_t window, const token::WalkEnd& end) {
    const uint8_t* block = data_ + offset;
    const bool credible = end.error == 0 && end.produced == size;
    const bool like_the_last = offset < credible_end_ && std::memcmp(block, credible_header_, format::header_size) == 0;
    if ((!credible || like_the_last) && end.next - block >= long_walk && recording_credit_ >= recording_cost) {
        recording_credit_ -= recording_cost;
        const uint64_t start = offset + format::header_size;
        Outcome recording;
        recording.reached = {start, 0, 0};
        walk_on(fresh_chain(block[format::method_offset], start), offset, size, window, recording);
    }
    return credible ? static_cast<int32_t>(end.next - block) : 0;
}

int32_t TokenChains::credible_length(uint64_t offset, int32_t size, uint64_t window, uint64_t* read) {
    const int32_t length = length_of(offset, size, window, read);
    if (length > 0) {
        credible_end_ = std::max(credible_end_, offset + static_cast<uint64_t>(length));
        std::memcpy(credible_header_, data_ + offset, format::header_size);
    }
    return length;
}

inline int32_t TokenChains::length_of(uint64_t offset, int32_t size, uint64_t window, uint64_t* read) {
    ++clock_;
    *read = window;
    const uint8_t* block = data_ + offset;
    const uint8_t method = block[format::method_offset];
    const uint64_t start = offset + format::header_size;
    // Records that cost more tokens than they spare are given up; a walk
    // that starts past every chain's end meets none.
    const bool paying = 2 * spent_tokens_ <= spared_tokens_ + trial_tokens;
    if (!paying || start > reach(method)) {
        const token::BoundedBlock bounds{block + window};
        PackerShape shape;
        const token::WalkEnd end = token::walk_block_tokens(block, bounds, shape);
        // The walk read the header, control bytes and match distances only,
        // none past the token it stopped at.
        if (end.error != 0) {
            *read =
                std::min<uint64_t>(window, static_cast<uint64_t>(end.next - block) + format::long_window.token_size);
        }
        if (!paying) return end.error == 0 && end.produced == size ? static_cast<int32_t>(end.next - block) : 0;
        return walked(offset, size, window, end);
    }
    const Found found = find(method, start);
    Outcome step;
    if (found.chain != nullptr) {
        step.reach(Outcome::Kind::on_chain, found.chain, found.index, start, 0, 0);
    } else if (const FirstLook first = join_after_first_run(offset, size, window, step); first != FirstLook::joined) {
        walk_looking(offset, size, window, step, first == FirstLook::found_none);
    }
    // Each step goes on at a later position of the data, so this ends.
    for (;;) {
        switch (step.kind) {
            case Outcome::Kind::done:
                return step.length;
            case Outcome::Kind::on_chain:
                follow(*step.chain, step.index, offset, size, window, step);
                break;
            case Outcome::Kind::past_end: {
                const Found next = find(method, step.reached.at);
                if (next.chain != nullptr && next.chain != step.chain) {
                    // On to the chain there (one call of follow(), inlined).
                    step.kind = Outcome::Kind::on_chain;
                    step.chain = next.chain;
                    step.index = next.index;
                } else {
                    walk_on(*step.chain, offset, size, window, step);
                }
                break;
            }
        }
    }
}

}  // namespace kolvanelz::scan
