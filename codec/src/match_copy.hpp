// The byte-by-byte match copy of the token decoders, done in chunks.
#pragma once

#include <cstdint>
#include <cstring>

namespace kolvanelz {

// A match copies byte by byte in ascending order, so a source that overlaps
// the destination repeats itself. Where source and destination are apart by
// at least the length, a bulk copy gives the same bytes; otherwise every
// chunk of `distance` bytes copies bytes that the previous chunk wrote.
inline void copy_match(uint8_t* out, int32_t distance, int32_t length) {
    const uint8_t* source = out - distance;
    if (distance >= length) {
        std::memcpy(out, source, static_cast<size_t>(length));
    } else if (distance == 1) {
        std::memset(out, *source, static_cast<size_t>(length));
    } else {
        while (length > 0) {
            const int32_t chunk = length < distance ? length : distance;
            std::memcpy(out, source, static_cast<size_t>(chunk));
            out += chunk;
            source += chunk;
            length -= chunk;
        }
    }
}

}  // namespace kolvanelz
