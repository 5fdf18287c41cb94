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
// block's exactness is known.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "kolvanelz.h"

namespace kolvanelz::scan {

// Gives candidate `index`'s exactness (0 or 1, or a negative error, read as
// 0) when its `exact` is still -1.
using ExactCheck = std::function<int32_t(std::size_t index)>;

// candidates: sorted by offset. Returns the kept ones, sorted by offset.
// Throws std::bad_alloc when memory runs out.
std::vector<kolvanelz_block> resolve_overlaps(const std::vector<kolvanelz_block>& candidates,
                                              const ExactCheck& is_exact);

}  // namespace kolvanelz::scan
