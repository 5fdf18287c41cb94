// The scan's first pass: every offset of the data where a credible block of
// method '1' or '2' starts (see scan_walk.hpp), before overlaps are
// resolved.
#pragma once

#include <cstdint>
#include <vector>

#include "kolvanelz.h"

namespace kolvanelz::scan {

struct CandidateRules {
    int32_t min_size = KOLVANELZ_SCAN_DEFAULT_MIN_SIZE;
    // The packer writes 0 before the method byte and no decoder reads it:
    // requiring it rejects most false candidates of code and graphics.
    bool require_zero_byte = true;
};

// Candidates sorted by offset, `exact` -1. Throws std::bad_alloc.
std::vector<kolvanelz_block> find_candidates(const uint8_t* data, uint64_t length, const CandidateRules& rules);

}  // namespace kolvanelz::scan
