// The block scan on arbitrary bytes: never reads outside the data, and every
// block it reports meets its rules: sorted, not overlapping, inside the
// data, decoding with the bounded decoder to exactly its unpacked size.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "kolvanelz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The first byte picks the flags and the minimum size.
    const uint32_t flags = data[0] & 3u;
    const int32_t min_size = (data[0] >> 2) * 4;
    const uint8_t* rom = data + 1;
    const uint64_t length = size - 1;
    const int64_t count = kolvanelz_scan(rom, length, min_size, flags, nullptr, 0);
    if (count < 0) std::abort();
    std::vector<kolvanelz_block> blocks(static_cast<size_t>(count));
    if (kolvanelz_scan(rom, length, min_size, flags, blocks.data(), count) != count) std::abort();
    uint64_t previous_end = 0;
    std::vector<uint8_t> unpacked;
    for (const kolvanelz_block& block : blocks) {
        if (block.offset < previous_end) std::abort();
        previous_end = block.offset + static_cast<uint64_t>(block.packed_length);
        if (previous_end > length || block.unpacked_length < min_size) std::abort();
        if ((flags & KOLVANELZ_SCAN_ANY_ZERO_BYTE) == 0 && rom[block.offset] != 0) std::abort();
        unpacked.resize(static_cast<size_t>(block.unpacked_length));
        if (kolvanelz_decompress_bounded(rom + block.offset, block.packed_length, unpacked.data(),
                                         block.unpacked_length) != block.unpacked_length) {
            std::abort();
        }
        if ((flags & KOLVANELZ_SCAN_CHECK_EXACT) != 0 && block.exact != 0 && block.exact != 1) std::abort();
    }
    return 0;
}
