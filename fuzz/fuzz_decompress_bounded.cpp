// Any bytes, as a block and as the room for its output: the bounded decoder
// must stay inside both (AddressSanitizer watches), agree with the trusting
// decoder on every block it accepts, and agree with the bounded size.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kolvanelz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // The first two bytes choose the output's room; the rest is the block,
    // in a buffer of exactly its size.
    const int32_t capacity = static_cast<int32_t>((data[0] << 8 | data[1]) + 200);
    const std::vector<uint8_t> block(data + 2, data + size);
    const auto block_length = static_cast<int32_t>(block.size());
    std::vector<uint8_t> output(static_cast<size_t>(capacity));

    const int32_t result = kolvanelz_decompress_bounded(block.data(), block_length, output.data(), capacity);
    const int32_t measured = kolvanelz_compressed_size_bounded(block.data(), block_length);
    if (result < 0) {
        if (kolvanelz_error_text(result) == nullptr) std::abort();
        return 0;
    }
    // Accepted: the block lies within its bytes, so the trusting functions
    // may read it, and its output fits.
    if (measured < 0 || measured > block_length) std::abort();
    if (compressed_size(block.data()) != measured) std::abort();
    std::vector<uint8_t> trusted(static_cast<size_t>(capacity) + 131);
    if (decompress(block.data(), trusted.data()) != result) std::abort();
    if (std::memcmp(trusted.data(), output.data(), static_cast<size_t>(result)) != 0) std::abort();
    return 0;
}
