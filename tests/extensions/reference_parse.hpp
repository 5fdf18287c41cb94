// Slow, plainly exhaustive answers that the shortest-path packer is checked
// against. None of them uses the library's match search.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "block_format.hpp"
#include "match.hpp"

namespace kolvanelz::test {

// The fewest body bytes (header excluded) of a token stream that decodes to
// exactly `input`: a DP that tries every literal run and every
// (distance, length) pair the method can carry, checked byte by byte.
int32_t exhaustive_body_size(std::span<const uint8_t> input, const format::MethodLimits& limits);

// The same minimum by plain recursion over every token sequence, without
// memo: only for inputs of about ten bytes.
int32_t enumerated_body_size(std::span<const uint8_t> input, const format::MethodLimits& limits);

// For every position the longest match within the method's full distance,
// cut at its longest match and at the end of the input, the nearest of
// equally long ones; length 1 where none reaches the shortest match.
std::vector<Match> brute_force_matches(std::span<const uint8_t> input, const format::MethodLimits& limits);

}  // namespace kolvanelz::test
