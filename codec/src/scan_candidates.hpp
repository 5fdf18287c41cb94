// The scan's first pass: every offset of the data where a credible block of
// method '1' or '2' starts (see scan_walk.hpp), before overlaps are
// resolved, and which of them hold the very same bytes.
#pragma once

#include <cstddef>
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

struct Candidates {
    std::vector<kolvanelz_block> blocks;  // sorted by offset, `exact` -1
    // same_bytes_as[i]: the index of an earlier candidate whose packed bytes
    // are those of blocks[i], byte for byte (so its exactness is the same),
    // or i itself. Found for free on periodic data, where it matters: there
    // every period starts a candidate.
    std::vector<std::size_t> same_bytes_as;
};

// Throws std::bad_alloc. Memory: 32 bytes a candidate, and there is at most
// one candidate per offset.
Candidates find_candidates(const uint8_t* data, uint64_t length, const CandidateRules& rules);

}  // namespace kolvanelz::scan
