// The checks that hold for every block kolvanelz_compress_optimal() writes.
#pragma once

#include "input_families.hpp"

namespace kolvanelz::test {

// Packs `input` with kolvanelz_compress_optimal() into a buffer of the
// compress bound and more, and checks with gtest expectations: an even result
// within the bound, nothing written past it, header fields, a pad byte of 0,
// compressed_size() measuring the block, decompress() returning exactly the
// input's length and writing the input, and a result no larger than
// compress()'s. Returns the block, pad byte included.
Bytes pack_optimal_and_check(const Bytes& input);

}  // namespace kolvanelz::test
