// Overlap resolution of the scan: of candidates whose bytes overlap, keep
// the more credible.
//
// Candidates are grouped into clusters of transitively overlapping byte
// ranges. A lone candidate is kept as it is. In a cluster, the candidates
// are taken in order of credibility (exact before not exact, then the longer
// packed length, then the lower offset), each kept when it overlaps none
// kept before it.
//
// Exactness is asked for lazily, in that order: a first pass goes through
// the cluster by packed length and offset, checks each candidate that
// overlaps no block kept so far and keeps it when it is exact; a second pass
// keeps the inexact ones that still overlap nothing. This keeps exactly the
// blocks that checking every candidate first and sorting would keep: the
// first pass meets the exact candidates in their order, and a candidate
// passed over there overlaps a kept block, which stays kept. Every kept
// block's exactness is known, and a run of candidates with the same bytes
// (scan_candidates.hpp) is checked once.
//
// A run is walked by jumps, never candidate by candidate: from a candidate
// that overlaps a kept block, the next one that may not is the first past
// that block's end; from a kept one, the first past its own end. Runs of one
// length take turns by offset, so the order is that of the candidates.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "kolvanelz.h"
#include "scan_candidates.hpp"

namespace kolvanelz::scan {

// Gives run `index`'s exactness (0 or 1, or a negative error, read as 0)
// when its `exact` is still -1.
using ExactCheck = std::function<int32_t(std::size_t index)>;

// runs: as find_candidates() gives them. Returns the kept blocks, sorted by
// offset. Throws std::bad_alloc when memory runs out.
std::vector<kolvanelz_block> resolve_overlaps(std::vector<CandidateRun> runs, const ExactCheck& is_exact);

}  // namespace kolvanelz::scan
