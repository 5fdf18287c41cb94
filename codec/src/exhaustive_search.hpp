// The exhaustive match search: the definition every faster finder matches.
#pragma once

#include <cstdint>

namespace kolvanelz {

// At `position`, the longest earlier match that the method can encode, cut
// at the method's longest match and at `end`: every candidate within the
// window is compared, and the later (nearer) of equally long ones wins.
// Candidates count while position - candidate is below the greedy window
// (2047 for '1', 65535 otherwise). Sets *match_length to 1 and *match_source
// to 0 first; returns 1 when a match of at least the method's shortest
// length exists, else 0. Needs no memory and no state.
int32_t find_match(const uint8_t* input, int32_t position, int32_t end, uint16_t* match_length, int32_t* match_source,
                   uint8_t method);

}  // namespace kolvanelz
