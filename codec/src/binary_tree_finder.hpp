// The binary-tree match finder: every position's longest match, for both
// methods at once, in a few steps a position whatever the data.
#pragma once

#include <cstddef>
#include <cstdint>

#include "match.hpp"

namespace kolvanelz {

struct TreeTables;

// Windows of one run of the finder: a candidate at distance d counts for a
// method while d <= the window given here.
struct SearchWindows {
    int32_t short_window;  // method '1'
    int32_t long_window;   // method '2'
};

// For every position of input[0, length), with length at most 65536, the
// longest match of each method within its window, the nearest of equally
// long ones. Results are exactly those of find_match when the windows are
// the greedy windows. `short_matches` and `long_matches` each hold `length`
// entries. Works in `tables` (pack_memory.hpp; 4 bytes per input byte and
// up to 128 KiB of roots touched).
void find_all_matches(TreeTables& tables, const uint8_t* input, int32_t length, SearchWindows windows,
                      Match* short_matches, Match* long_matches);

// The same with tables of its own for the call; throws std::bad_alloc when
// they cannot be had, having written nothing.
void find_all_matches(const uint8_t* input, int32_t length, SearchWindows windows, Match* short_matches,
                      Match* long_matches);

}  // namespace kolvanelz
