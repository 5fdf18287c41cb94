// The copies of the token decoders: a literal run's bytes and a match, which
// copies byte by byte, done in words.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace kolvanelz {

// Copies the `count` bytes at `source` to `out` (the two do not overlap) in
// 8-byte words, the last one ending at the last byte, so that nothing
// outside either range is read or written. Tokens copy at most 131 bytes,
// which the compiler's own expansion of a memcpy of unknown length copies
// more slowly.
inline void copy_bytes(uint8_t* out, const uint8_t* source, int32_t count) {
    const auto move = [&](int32_t at, auto word) {
        std::memcpy(&word, source + at, sizeof word);
        std::memcpy(out + at, &word, sizeof word);
    };
    if (count >= 8) {
        for (int32_t i = 0; i < count - 8; i += 8) move(i, uint64_t{});
        move(count - 8, uint64_t{});
    } else if (count >= 4) {
        move(0, uint32_t{});
        move(count - 4, uint32_t{});
    } else if (count >= 2) {
        move(0, uint16_t{});
        move(count - 2, uint16_t{});
    } else if (count == 1) {
        out[0] = source[0];
    }
}

// A match copies byte by byte in ascending order, so a source that overlaps
// the destination repeats itself. Where source and destination are apart by
// at least the length, a plain copy gives the same bytes; otherwise the
// match repeats its first `distance` bytes.
inline void copy_match(uint8_t* out, int32_t distance, int32_t length) {
    const uint8_t* source = out - distance;
    if (distance >= length) {
        copy_bytes(out, source, length);
    } else if (distance == 1) {
        // A run of one byte: stores of eight bytes, the last one ending at the
        // match's end (shorter ones for a match below eight, which is at least
        // two long here).
        uint64_t word;
        std::memset(&word, *source, sizeof word);
        if (length < 8) {
            const int32_t store = length >= 4 ? 4 : 2;
            std::memcpy(out, &word, static_cast<size_t>(store));
            std::memcpy(out + length - store, &word, static_cast<size_t>(store));
            return;
        }
        for (int32_t i = 0; i < length - 8; i += 8) std::memcpy(out + i, &word, 8);
        std::memcpy(out + length - 8, &word, 8);
    } else {
        // The bytes written repeat with period `distance`, so once `done`
        // (a multiple of it) are written, the next done + distance bytes are
        // those from the source on: each copy doubles what the next may take.
        int32_t done = 0;
        while (done < length) {
            const int32_t chunk = std::min(length - done, done + distance);
            copy_bytes(out + done, source, chunk);
            done += chunk;
        }
    }
}

}  // namespace kolvanelz
