// zlib, the yardstick the codec is measured against. Kept in a file of its
// own: zlib also exports a C function named compress.
#pragma once

#include <cstdint>
#include <vector>

namespace bench {

// Deflates `input` at `level` into `output` (sized by the caller, at least
// zlib's compressBound of the input); returns the packed length.
std::size_t zlib_deflate(const std::vector<uint8_t>& input, std::vector<uint8_t>& output, int level);

// Inflates what zlib_deflate wrote into `output`, sized for the input.
void zlib_inflate(const std::vector<uint8_t>& deflated, std::vector<uint8_t>& output);

}  // namespace bench
