// Any bytes as input: both packers' blocks unpack to exactly the input, are
// measured by compressed_size, and the fast packer writes what the
// exhaustive one writes (small inputs only: that one is quadratic).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "compress.hpp"
#include "kolvanelz.h"

namespace {

void expect_round_trip(const uint8_t* data, int32_t length, const std::vector<uint8_t>& packed, int32_t packed_length) {
    if (packed_length < 4 || (packed_length & 1) != 0) std::abort();
    const int32_t block_length = compressed_size(packed.data());
    if (block_length != packed_length && block_length != packed_length - 1) std::abort();
    std::vector<uint8_t> unpacked(static_cast<size_t>(length) + 131);
    if (kolvanelz_decompress_bounded(packed.data(), block_length, unpacked.data(),
                                     static_cast<int32_t>(unpacked.size())) != length) {
        std::abort();
    }
    if (length > 0 && std::memcmp(unpacked.data(), data, static_cast<size_t>(length)) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65535) return 0;
    const auto length = static_cast<int32_t>(size);
    const auto bound = static_cast<size_t>(kolvanelz_compress_bound(length));

    // A known filler, so that the pad byte rules are compared too.
    std::vector<uint8_t> fast(bound, 0xA5);
    const int32_t fast_length = compress(data, fast.data(), length);
    expect_round_trip(data, length, fast, fast_length);

    if (size <= 4096) {
        std::vector<uint8_t> exhaustive(bound, 0xA5);
        const int32_t exhaustive_length = kolvanelz::compress_exhaustive(data, exhaustive.data(), length);
        if (exhaustive_length != fast_length) std::abort();
        if (std::memcmp(exhaustive.data(), fast.data(), static_cast<size_t>(fast_length)) != 0) std::abort();
    }

    std::vector<uint8_t> optimal(bound, 0xA5);
    const int32_t optimal_length = kolvanelz_compress_optimal(data, optimal.data(), length);
    expect_round_trip(data, length, optimal, optimal_length);
    if (optimal_length > fast_length) std::abort();
    return 0;
}
