// The fast twin of fuzz_decompress_bounded: any bytes as a block, decoded
// once at a capacity that holds any block's output, and one comparison: the
// result is a count or a documented error, agrees with the bounded size on
// whether the tokens lie within the block, and writes nothing past the
// capacity. Cheap enough for many thousand inputs a second, so that long
// runs reach far; the thorough target tries every capacity and cut.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "kolvanelz.h"

namespace {

constexpr int32_t roomy = KOLVANELZ_MAX_UNPACKED_SIZE + KOLVANELZ_MAX_OVERSHOOT + 1;
constexpr int32_t tail = 32;
constexpr uint8_t filler = 0xE5;

[[noreturn]] void fail(const char* what, int32_t got, int32_t want) {
    std::fprintf(stderr, "fuzz_decompress_bounded_fast: %s (%d, expected %d)\n", what, got, want);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > static_cast<size_t>(roomy)) return 0;
    const auto block_length = static_cast<int32_t>(size);
    // Exactly the block's bytes on the heap: AddressSanitizer sees a read past them.
    const std::unique_ptr<uint8_t[]> block(new uint8_t[size == 0 ? 1 : size]);
    if (size > 0) std::memcpy(block.get(), data, size);
    static std::vector<uint8_t> output(static_cast<size_t>(roomy + tail));
    std::memset(output.data(), filler, output.size());

    const int32_t result = kolvanelz_decompress_bounded(block.get(), block_length, output.data(), roomy);
    const int32_t measured = kolvanelz_compressed_size_bounded(block.get(), block_length);
    for (int32_t i = roomy; i < roomy + tail; ++i) {
        if (output[static_cast<size_t>(i)] != filler) fail("a byte past the capacity was written", i, -1);
    }
    if (result >= 0) {
        if (measured < 0 || measured > block_length) fail("a decoded block without a size inside it", measured, -1);
    } else if (result == KOLVANELZ_ERROR_TRUNCATED_HEADER || result == KOLVANELZ_ERROR_TRUNCATED_BODY) {
        if (measured != result) fail("a truncation that the size does not see", measured, result);
    } else if (result != KOLVANELZ_ERROR_MATCH_BEFORE_START) {
        fail("an undocumented error, or no room for any block's output", result, -1);
    }
    return 0;
}
