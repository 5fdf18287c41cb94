// Overlap resolution of the scan: of candidates whose bytes overlap, keep
// the more credible.
//
// Candidates are grouped into clusters of transitively overlapping byte
// ranges. A lone candidate is kept as it is. In a cluster, each candidate's
// exactness is established (the caller's check, run only there), then the
// candidates are taken in order of credibility (exact before not exact, then
// the longer packed length, then the lower offset), each kept when it
// overlaps none kept before it.
#pragma once

#include <functional>
#include <vector>

#include "kolvanelz.h"

namespace kolvanelz::scan {

// Gives a candidate's `exact` (0 or 1, or a negative error, read as 0) when
// it is still -1.
using ExactCheck = std::function<int32_t(const kolvanelz_block&)>;

// candidates: sorted by offset. Returns the kept ones, sorted by offset.
// Throws std::bad_alloc when memory runs out.
std::vector<kolvanelz_block> resolve_overlaps(std::vector<kolvanelz_block> candidates, const ExactCheck& is_exact);

}  // namespace kolvanelz::scan
