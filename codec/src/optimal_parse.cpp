// The shortest path runs from the end of the input to its start: cost[p] is
// the fewest bytes that encode input[p, length). A literal run of c bytes
// costs 1 + c, so its best choice is the least q + cost[q] over the next 128
// positions, kept by a sliding-window minimum in constant time per position.
// A match costs the same whatever its length, so its best choice is the
// least cost[q] over the ends q it can reach, [p + shortest, p + longest]:
// as p steps back, that range loses its far end where the match at p is
// shorter than the one at p + 1 allowed, and gains p + shortest, so a second
// sliding-window minimum keeps it too, also in constant time per position.
#include "optimal_parse.hpp"

#include <algorithm>
#include <vector>

#include "block_format.hpp"
#include "token_codec.hpp"

namespace kolvanelz {

namespace {

// Positions in a queue of at most `capacity` entries at once, in a ring;
// indices only grow, so a position's slot is its index modulo the ring.
class PositionRing {
  public:
    static constexpr std::size_t capacity = 256;  // a literal run's 128 ends, a match's 128 lengths
    int32_t& operator[](std::size_t index) { return slots_[index % capacity]; }

  private:
    int32_t slots_[capacity];
};
static_assert(PositionRing::capacity > format::max_literal_run);
static_assert(PositionRing::capacity > format::long_window.max_match - format::long_window.min_match);

// The cheapest end of a match from p, over ends [low, high] that move as p
// steps back: `low` down by one, `high` down or staying. Entries run from
// the nearest end (front) to the farthest (back); an end is dropped once a
// nearer one costs less, since every later range that holds it also holds
// the nearer one. The back is the cheapest, the farthest of equally cheap
// ones (the parse keeps the longest of equally cheap matches).
class MatchEnds {
  public:
    explicit MatchEnds(const int32_t* cost) : cost_(cost) {}

    // The cheapest end in [low, high] (low <= high).
    int32_t cheapest(int32_t low, int32_t high) {
        if (front_ == back_ || low != low_ - 1 || high > high_) {
            // Not a step of the range: the match before had another start,
            // or none; take every end afresh.
            front_ = back_ = 1 << 20;  // room to grow toward the front
            for (int32_t q = high; q >= low; --q) enter(q);
        } else {
            enter(low);
            while (ends_[back_ - 1] > high) --back_;
        }
        low_ = low;
        high_ = high;
        return ends_[back_ - 1];
    }

    // No match at this position: the next one starts a range afresh.
    void clear() { front_ = back_; }

  private:
    void enter(int32_t q) {
        while (front_ != back_ && cost_[ends_[front_]] > cost_[q]) ++front_;
        ends_[--front_] = q;
    }

    const int32_t* cost_;
    PositionRing ends_;
    std::size_t front_ = 0;
    std::size_t back_ = 0;
    int32_t low_ = 0;
    int32_t high_ = 0;
};

}  // namespace

int32_t parse_optimal(int32_t length, uint8_t method, const Match* matches, ParseStep* steps) {
    std::vector<int32_t> cost(static_cast<size_t>(length) + 1);
    return parse_optimal(length, method, matches, steps, cost.data());
}

int32_t parse_optimal(int32_t length, uint8_t method, const Match* matches, ParseStep* steps, int32_t* cost) {
    const format::MethodLimits& limits = format::limits_for(method);
    const auto n = static_cast<size_t>(length);
    // Candidate literal ends q in (p, p + 128], as a queue whose keys
    // q + cost[q] rise from head to tail; the head is the cheapest.
    PositionRing window;
    size_t head = 0;
    size_t tail = 0;
    const auto key = [cost](int32_t q) { return q + cost[static_cast<size_t>(q)]; };
    MatchEnds match_ends(cost);

    cost[n] = 0;
    for (int32_t p = length - 1; p >= 0; --p) {
        const int32_t entering = p + 1;
        // A nearer end that costs the same stays behind a farther one: of
        // equal parses the one with the longer run has fewer tokens.
        while (tail > head && key(window[tail - 1]) > key(entering)) --tail;
        window[tail++] = entering;
        while (window[head] > p + format::max_literal_run) ++head;

        const int32_t literal_end = window[head];
        int32_t best = 1 + key(literal_end) - p;
        ParseStep step{false, static_cast<uint8_t>(literal_end - p)};

        const int32_t longest = std::min<int32_t>(matches[p].length, length - p);
        if (longest >= limits.min_match) {
            // Of equally cheap choices the match wins, and the longest match.
            const int32_t end = match_ends.cheapest(p + limits.min_match, p + longest);
            const int32_t through_match = limits.token_size + cost[static_cast<size_t>(end)];
            if (through_match <= best) {
                best = through_match;
                step = ParseStep{true, static_cast<uint8_t>(end - p)};
            }
        } else {
            match_ends.clear();
        }
        cost[static_cast<size_t>(p)] = best;
        steps[p] = step;
    }
    return cost[0];
}

int32_t write_parse(const uint8_t* input, int32_t length, uint8_t method, const Match* matches, const ParseStep* steps,
                    uint8_t* out) {
    uint8_t* const start = out;
    for (int32_t p = 0; p < length;) {
        const ParseStep step = steps[p];
        out = step.is_match ? token::write_match(out, method, step.length, p - matches[p].source)
                            : token::write_literal_run(out, input + p, step.length);
        p += step.length;
    }
    return static_cast<int32_t>(out - start);
}

}  // namespace kolvanelz
