// Match search: at a position of the input, the longest earlier repeat that a
// method can encode, and the nearest of equally long ones.
#pragma once

#include <cstdint>

namespace kolvanelz {

// The exhaustive scan: visits every earlier index from 0, keeps the longest
// match (cut at the method's longest match and at `end`), the later of equal
// ones. Candidates count while position - candidate is below the greedy
// window (2047 for '1', 65535 otherwise). Sets *match_length to 1 and
// *match_source to 0 first; returns 1 when a match of at least the method's
// shortest length exists, else 0. Needs no memory and no state.
int32_t find_match(const uint8_t* input, int32_t position, int32_t end, uint16_t* match_length, int32_t* match_source,
                   uint8_t method);

// What a search at one position found. length < the method's shortest match
// means none; Match{} is none. Positions fit 16 bits (inputs hold at most
// 65536 bytes), and the type stays trivial, so that a table of a match per
// input byte is small and needs no filling before the finders write it.
struct Match {
    uint16_t length;
    uint16_t source;
};

// Windows of one run of the match finder: a candidate at distance d counts
// for a method while d <= the window given here.
struct SearchWindows {
    int32_t short_window;  // method '1'
    int32_t long_window;   // method '2'
};

// The fast match finder: for every position of input[0, length), with
// length at most 65536, the longest match of each method within its window,
// the nearest of equally long ones. Results are exactly those of find_match
// when the windows are the greedy windows. `short_matches` and
// `long_matches` each hold `length` entries. Allocates its workspace (about
// 12 bytes per input byte) and releases it before returning; throws
// std::bad_alloc when that fails, having written nothing.
void find_all_matches(const uint8_t* input, int32_t length, SearchWindows windows, Match* short_matches,
                      Match* long_matches);

}  // namespace kolvanelz
