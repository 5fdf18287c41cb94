// The yardsticks the codec is measured against: zlib, libdeflate (Deflate at
// libdeflate's levels) and lz4, as Debian ships them. Each lives in a file of
// its own (zlib also exports a C function named compress). Every packer
// writes into `output`, sized by the caller (at least the codec's bound plus
// 64 bytes, which covers each library's bound for 64 KiB), and returns the
// packed length; every unpacker fills `output` with the `size` bytes it
// packed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bench {

using Bytes = std::vector<uint8_t>;

std::size_t zlib_deflate(const Bytes& input, Bytes& output, int level);
void zlib_inflate(const uint8_t* packed, std::size_t packed_size, uint8_t* output, std::size_t size);

// libdeflate keeps a compressor per level for the whole run, as its users do.
std::size_t libdeflate_deflate(const Bytes& input, Bytes& output, int level);
void libdeflate_inflate(const uint8_t* packed, std::size_t packed_size, uint8_t* output, std::size_t size);

// LZ4_compress_default and LZ4_decompress_safe.
std::size_t lz4_compress(const Bytes& input, Bytes& output);
void lz4_decompress(const uint8_t* packed, std::size_t packed_size, uint8_t* output, std::size_t size);

}  // namespace bench
