// Candidate free space: runs of one byte, 0x00 or 0xFF (what ROM images are
// padded with: blank EPROM reads 0xFF, many build tools pad with 0x00), of
// at least a given length. One pass over the ROM.
#include <vector>

#include "editing_support.hpp"

using namespace kolvanelz_rom::editing;

extern "C" KOLVANELZ_ROM_API int32_t kolvanelz_rom_find_free(const uint8_t* rom, uint64_t rom_size, uint64_t min_length,
                                                             kolvanelz_rom_range* ranges, uint64_t capacity,
                                                             uint64_t* count, kolvanelz_rom_error* error) {
    if ((rom == nullptr && rom_size > 0) || count == nullptr || (ranges == nullptr && capacity > 0)) {
        return fail(error, KOLVANELZ_ROM_E_ARGUMENT, "a null pointer where data is required");
    }
    if (min_length < 1) min_length = 1;
    uint64_t found = 0;
    uint64_t at = 0;
    while (at < rom_size) {
        const uint8_t byte = rom[at];
        uint64_t end = at + 1;
        while (end < rom_size && rom[end] == byte) ++end;
        if ((byte == 0x00 || byte == 0xFF) && end - at >= min_length) {
            if (found < capacity) ranges[found] = kolvanelz_rom_range{at, end - 1, end - at, byte};
            ++found;
        }
        at = end;
    }
    *count = found;
    return succeed(error);
}
