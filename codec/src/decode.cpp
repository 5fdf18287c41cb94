// decompress() and compressed_size(): one forward pass over a packed block.
#include <cstring>

#include "block_format.hpp"
#include "kolvanelz.h"
#include "match_copy.hpp"

using namespace kolvanelz;

extern "C" KOLVANELZ_API int32_t KOLVANELZ_CALL decompress(const uint8_t* block, uint8_t* output) {
    const uint8_t method = block[format::method_offset];
    const int32_t size = format::unpacked_size(block);
    const uint8_t* in = block + format::header_size;

    if (!format::is_token_method(method)) {
        if (size > 0) std::memcpy(output, in, static_cast<size_t>(size));
        return size;
    }

    const bool short_window = method == format::method_short;
    const int min_match = format::limits_for(method).min_match;
    int32_t produced = 0;
    while (produced < size) {
        const uint8_t control = *in++;
        if ((control & format::match_flag) == 0) {
            const int32_t count = (control & 0x7F) + 1;
            std::memcpy(output + produced, in, static_cast<size_t>(count));
            in += count;
            produced += count;
            continue;
        }
        int32_t length;
        int32_t distance_field;
        if (short_window) {
            length = ((control >> 3) & 0x0F) + min_match;
            distance_field = ((control & 0x07) << 8) | in[0];
            in += 1;
        } else {
            length = (control & 0x7F) + min_match;
            distance_field = (in[0] << 8) | in[1];
            in += 2;
        }
        const int32_t distance = distance_field + 1;
        if (distance > produced) return -1;  // the source would lie before output[0]
        copy_match(output + produced, distance, length);
        produced += length;
    }
    return produced;
}

extern "C" KOLVANELZ_API int32_t KOLVANELZ_CALL compressed_size(const uint8_t* block) {
    const uint8_t method = block[format::method_offset];
    const int32_t size = format::unpacked_size(block);
    if (!format::is_token_method(method)) return size + format::header_size;

    const bool short_window = method == format::method_short;
    const int min_match = format::limits_for(method).min_match;
    const int match_extra = format::limits_for(method).token_size - 1;
    int32_t position = format::header_size;
    int32_t produced = 0;
    while (produced < size) {
        const uint8_t control = block[position++];
        if ((control & format::match_flag) == 0) {
            const int32_t count = (control & 0x7F) + 1;
            position += count;
            produced += count;
        } else {
            produced += (short_window ? ((control >> 3) & 0x0F) : (control & 0x7F)) + min_match;
            position += match_extra;
        }
    }
    return position;
}

extern "C" KOLVANELZ_API int32_t KOLVANELZ_CALL kolvanelz_decompress(const uint8_t* block, uint8_t* output) {
    return decompress(block, output);
}

extern "C" KOLVANELZ_API int32_t KOLVANELZ_CALL kolvanelz_compressed_size(const uint8_t* block) {
    return compressed_size(block);
}
