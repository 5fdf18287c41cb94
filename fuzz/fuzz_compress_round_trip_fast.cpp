// The fast twin of fuzz_compress_round_trip: compress() of any bytes (their
// first 96, where a run takes over ten thousand inputs a second: the
// fuzzer's comparison tracing inside the packer costs most of the time), and
// one comparison: the block unpacks through the bounded decoder to exactly
// the input. The thorough target compares with every other packer, on
// inputs up to 64 KiB.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kolvanelz.h"

namespace {

constexpr size_t input_limit = 96;

[[noreturn]] void fail(const char* what, size_t length, int32_t got) {
    std::fprintf(stderr, "fuzz_compress_round_trip_fast: %s (input of %zu bytes: %d)\n", what, length, got);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size = std::min(size, input_limit);
    const auto length = static_cast<int32_t>(size);
    static kolvanelz_compressor* const compressor = kolvanelz_alloc_compressor();
    if (compressor == nullptr) fail("no compressor", size, 0);
    std::vector<uint8_t> packed(static_cast<size_t>(kolvanelz_compress_bound(length)));
    const int32_t packed_length = kolvanelz_compressor_compress(compressor, data, packed.data(), length);
    if (packed_length < 4 || (packed_length & 1) != 0) fail("the packed length", size, packed_length);
    std::vector<uint8_t> unpacked(size + KOLVANELZ_MAX_OVERSHOOT);
    const int32_t unpacked_length = kolvanelz_decompress_bounded(packed.data(), packed_length, unpacked.data(),
                                                                 static_cast<int32_t>(unpacked.size()));
    if (unpacked_length != length || (size > 0 && std::memcmp(unpacked.data(), data, size) != 0)) {
        fail("the block does not unpack to the input", size, unpacked_length);
    }
    return 0;
}
