// TokenChains: see scan_chains.hpp. The walks go through the one token walk
// (token_walk.hpp) with the scan's checks (scan_walk.hpp); a recording walk
// only notes each token as the walk passes it.
#include "scan_chains.hpp"

#include <algorithm>

#include "block_format.hpp"
#include "scan_walk.hpp"
#include "token_walk.hpp"

namespace kolvanelz::scan {

// The scan's action (PackerShape) that also appends each token it is given
// to a chain, until the chain is full.
struct TokenChains::Recorder {
    static constexpr bool reads_distance = true;
    Chain* chain;
    const uint8_t* data;
    uint64_t next;          // the next token's control byte
    int32_t tail_size;      // bytes of a match after its control byte
    int32_t walk_previous;  // PackerShape's state for the walk itself

    bool recording() const { return chain != nullptr && chain->positions.size() < max_tokens; }

    void append(uint64_t position, int32_t length) {
        const std::size_t index = chain->positions.size();
        chain->positions.push_back(position);
        chain->before.push_back(chain->before[index] + length);
    }

    int32_t literal(const uint8_t* bytes, int32_t, int32_t count) {
        const uint64_t position = static_cast<uint64_t>(bytes - 1 - data);
        next = position + 1 + static_cast<uint64_t>(count);
        if (recording()) {
            const int32_t last = chain->last_literal;
            if (last != 0 && last + count <= format::max_literal_run) {
                chain->pair_index.push_back(chain->positions.size());
            }
            append(position, count);
            chain->last_literal = count;
            chain->open_end = next;
        }
        const bool pair = walk_previous != 0 && walk_previous + count <= format::max_literal_run;
        walk_previous = count;
        return pair ? not_a_packers_block : 0;
    }

    int32_t match(int32_t, int32_t length, int32_t distance) {
        const uint64_t position = next;
        next = position + 1 + static_cast<uint64_t>(tail_size);
        if (recording()) {
            const std::size_t index = chain->positions.size();
            const int64_t slack = chain->before[index] - distance;
            const std::size_t nth = chain->match_index.size();
            chain->match_index.push_back(index);
            chain->match_slack.push_back(slack);
            if (nth % block_size == 0) {
                chain->slack_block_min.push_back(slack);
            } else {
                chain->slack_block_min.back() = std::min(chain->slack_block_min.back(), slack);
            }
            append(position, length);
            chain->last_literal = 0;
            chain->open_end = next;
        }
        walk_previous = 0;
        return 0;
    }
};

int32_t TokenChains::walk_on(Chain* chain, uint64_t offset, int32_t size, uint64_t window, uint64_t from,
                             int64_t produced, int32_t previous_literal) {
    const uint8_t* block = data_ + offset;
    const uint8_t method = block[format::method_offset];
    const token::BoundedBlock bounds{block + window};
    Recorder recorder{chain, data_, from, token::match_tail_size(method), previous_literal};
    const int32_t start = static_cast<int32_t>(produced);
    const std::size_t recorded = chain != nullptr ? chain->positions.size() : 0;
    const token::WalkEnd end =
        method == format::method_short
            ? token::walk_tokens_from<format::method_short>(data_ + from, start, size, bounds, recorder)
            : token::walk_tokens_from<format::method_long>(data_ + from, start, size, bounds, recorder);
    if (chain != nullptr) spent_tokens_ += chain->positions.size() - recorded;
    return end.error == 0 && end.produced == size ? static_cast<int32_t>(end.next - block) : 0;
}

TokenChains::Chain* TokenChains::chain_at(uint8_t method, uint64_t position, std::size_t* index) {
    for (Chain& chain : chains_) {
        if (chain.positions.empty()) continue;
        // Walks start at ascending offsets: a chain that ends before this
        // one starts is never reached again.
        if (chain.open_end < position) {
            chain.positions.clear();
            chain.last_use = 0;
            continue;
        }
        if (chain.method != method || position < chain.positions.front()) continue;
        if (position == chain.open_end) {
            *index = chain.positions.size();
            return &chain;
        }
        const auto found = std::lower_bound(chain.positions.begin(), chain.positions.end(), position);
        if (found != chain.positions.end() && *found == position) {
            *index = static_cast<std::size_t>(found - chain.positions.begin());
            return &chain;
        }
    }
    return nullptr;
}

TokenChains::Chain& TokenChains::fresh_chain(uint8_t method, uint64_t start) {
    Chain* slot = nullptr;
    if (chains_.size() < max_chains) {
        slot = &chains_.emplace_back();
    } else {
        slot = &*std::min_element(chains_.begin(), chains_.end(),
                                  [](const Chain& a, const Chain& b) { return a.last_use < b.last_use; });
    }
    Chain& chain = *slot;
    chain.method = method;
    chain.positions.clear();
    chain.before.assign(1, 0);
    chain.open_end = start;
    chain.last_literal = 0;
    chain.match_index.clear();
    chain.match_slack.clear();
    chain.slack_block_min.clear();
    chain.pair_index.clear();
    chain.last_use = clock_;
    return chain;
}

// The first match at a token index in [from, until] whose slack is below
// `below`, or the chain's token count; whole blocks of matches whose least
// slack is not below it are stepped over at once.
std::size_t TokenChains::first_slack_below(const Chain& chain, std::size_t from, std::size_t until, int64_t below) {
    const std::size_t count = chain.match_index.size();
    std::size_t nth = static_cast<std::size_t>(
        std::lower_bound(chain.match_index.begin(), chain.match_index.end(), from) - chain.match_index.begin());
    while (nth < count && chain.match_index[nth] <= until) {
        if (nth % block_size == 0 && chain.slack_block_min[nth / block_size] >= below) {
            nth += block_size;
            continue;
        }
        if (chain.match_slack[nth] < below) return chain.match_index[nth];
        ++nth;
    }
    return chain.positions.size();
}

// Drops the chain's first `count` tokens, which no later walk reaches
// (walks start at ascending offsets), to make room for more.
void TokenChains::drop_front(Chain& chain, std::size_t count) {
    const auto cut = static_cast<std::ptrdiff_t>(count);
    chain.positions.erase(chain.positions.begin(), chain.positions.begin() + cut);
    chain.before.erase(chain.before.begin(), chain.before.begin() + cut);
    const auto matches = std::lower_bound(chain.match_index.begin(), chain.match_index.end(), count);
    const std::ptrdiff_t dropped = matches - chain.match_index.begin();
    chain.match_index.erase(chain.match_index.begin(), matches);
    chain.match_slack.erase(chain.match_slack.begin(), chain.match_slack.begin() + dropped);
    for (std::size_t& index : chain.match_index) index -= count;
    chain.slack_block_min.clear();
    for (std::size_t nth = 0; nth < chain.match_slack.size(); ++nth) {
        if (nth % block_size == 0) {
            chain.slack_block_min.push_back(chain.match_slack[nth]);
        } else {
            chain.slack_block_min.back() = std::min(chain.slack_block_min.back(), chain.match_slack[nth]);
        }
    }
    // A pair at the new first token has lost its first run: no walk that
    // starts there checks it.
    const auto pairs = std::lower_bound(chain.pair_index.begin(), chain.pair_index.end(), count);
    chain.pair_index.erase(chain.pair_index.begin(), pairs);
    for (std::size_t& index : chain.pair_index) index -= count;
}

int32_t TokenChains::credible_length(uint64_t offset, int32_t size, uint64_t window) {
    ++clock_;
    const uint8_t* block = data_ + offset;
    const uint8_t method = block[format::method_offset];
    const uint64_t start = offset + format::header_size;
    std::size_t k = 0;
    // Records that cost more tokens than they spare are given up.
    const bool paying = 2 * spent_tokens_ <= spared_tokens_ + trial_tokens;
    Chain* chain = paying ? chain_at(method, start, &k) : nullptr;
    if (chain == nullptr) {
        const token::BoundedBlock bounds{block + window};
        PackerShape shape;
        const token::WalkEnd end = token::walk_block_tokens(block, bounds, shape);
        const bool credible = end.error == 0 && end.produced == size;
        // A long walk that failed is walked again, recording, for the walks
        // after it. (Credible blocks are few in a ROM, and recording their
        // tokens would cost more than it saves.)
        if (paying && !credible && end.next - block >= long_walk && recording_credit_ >= recording_cost) {
            recording_credit_ -= recording_cost;
            walk_on(&fresh_chain(method, start), offset, size, window, start, 0, 0);
        }
        return credible ? static_cast<int32_t>(end.next - block) : 0;
    }
    chain->last_use = clock_;
    recording_credit_ = std::min(recording_credit_ + credit_per_use, max_credit);
    // A chain half full drops what lies before this walk (a quarter of it at
    // least, so that the copying stays linear).
    if (chain->positions.size() >= max_tokens / 2 && k >= chain->positions.size() / 4) {
        drop_front(*chain, k);
        k = 0;
    }
    const std::size_t n = chain->positions.size();
    if (k == n) return walk_on(chain, offset, size, window, chain->open_end, 0, 0);

    const int64_t base = chain->before[k];
    const uint64_t window_end = offset + window;
    const auto end_of = [&](std::size_t j) { return j + 1 < n ? chain->positions[j + 1] : chain->open_end; };
    // The first token past the window: the token ends are the next tokens'
    // positions, ascending.
    std::size_t past_window = n;
    {
        const auto later = std::upper_bound(chain->positions.begin() + static_cast<std::ptrdiff_t>(k) + 1,
                                            chain->positions.end(), window_end);
        const std::size_t i = static_cast<std::size_t>(later - chain->positions.begin());
        if (i < n) {
            past_window = i - 1;
        } else if (chain->open_end > window_end) {
            past_window = n - 1;
        }
    }
    // The first token that brings the output to the size.
    std::size_t at_size = n;
    {
        const auto reached = std::lower_bound(chain->before.begin() + static_cast<std::ptrdiff_t>(k) + 1,
                                              chain->before.end(), base + size);
        at_size = static_cast<std::size_t>(reached - chain->before.begin()) - 1;
    }
    std::size_t first_failure = past_window;
    {
        const auto pair = std::upper_bound(chain->pair_index.begin(), chain->pair_index.end(), k);
        if (pair != chain->pair_index.end()) first_failure = std::min(first_failure, *pair);
    }
    const std::size_t until = std::min({first_failure, at_size, n - 1});
    first_failure = std::min(first_failure, first_slack_below(*chain, k, until, base));
    spared_tokens_ += std::min({first_failure, at_size, n}) - k;
    if (at_size < n && at_size < first_failure) {
        return chain->before[at_size + 1] - base == size ? static_cast<int32_t>(end_of(at_size) - offset) : 0;
    }
    if (first_failure < n) return 0;
    // Every recorded token passes: the walk goes on past the chain's end.
    return walk_on(chain, offset, size, window, chain->open_end, chain->before[n] - base, chain->last_literal);
}

}  // namespace kolvanelz::scan
