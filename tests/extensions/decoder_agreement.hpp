// The check that the bounded functions agree with decompress() and
// compressed_size() on a well-formed block, and refuse it one byte short.
#pragma once

#include "input_families.hpp"

namespace kolvanelz::test {

// `block` holds a well-formed block (it may be followed by other bytes, such
// as a pad byte). Checks, with gtest expectations:
// - with exactly its length and exactly decompress()'s result as capacity,
//   and again with room to spare, the bounded decoder returns and writes
//   what decompress() does, and writes nothing past its result;
// - one block byte or one output byte fewer gives the matching error;
// - kolvanelz_compressed_size_bounded() agrees with compressed_size().
void expect_bounded_agrees(const Bytes& block);

}  // namespace kolvanelz::test
