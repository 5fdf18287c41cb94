// The generated inputs of the tests; every one is a pure function of the
// generator's state, so a failing input is the same on every run.
#include "generators.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

namespace kolvanelz::test {

namespace {

// `alphabet` must be above zero, since it becomes the divisor in Rng::below. One draw is taken
// even for alphabet 1, where the letter can only be 'a', so the generator moves on all the same.
uint8_t letter(Rng& rng, int alphabet) {
    const uint32_t l = rng.below(static_cast<uint32_t>(alphabet));
    return static_cast<uint8_t>(alphabet == 256 ? l : 'a' + l);
}

// `bound` must be positive: zero would divide by zero, and a negative value would turn into a huge
// unsigned bound.
int32_t below(Rng& rng, int32_t bound) {
    return static_cast<int32_t>(rng.below(static_cast<uint32_t>(bound)));
}

Bytes file_prefix(const char* path, int32_t limit) {
    std::ifstream file(path, std::ios::binary);
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration. A file that does not open gives an empty result, not an error.
    Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (static_cast<int32_t>(bytes.size()) > limit) bytes.resize(static_cast<size_t>(limit));
    return bytes;
}

}  // namespace

Bytes random_letters(Rng& rng, int32_t size, int alphabet) {
    Bytes out;
    out.reserve(static_cast<size_t>(size));
    for (int32_t i = 0; i < size; ++i) out.push_back(letter(rng, alphabet));
    return out;
}

Bytes repeats_at_distance(Rng& rng, int32_t size, int32_t distance, int32_t copy_length, int32_t spacing) {
    Bytes out = random_letters(rng, size, 256);
    // Starting at `distance` keeps the source index from going below 0, and the strict `<` leaves
    // room for the changed byte at `at + copy_length`. A size of at most `distance + copy_length`
    // yields plain random bytes.
    for (int32_t at = distance; at + copy_length < size; at += spacing) {
        for (int32_t k = 0; k < copy_length; ++k)
            out[static_cast<size_t>(at + k)] = out[static_cast<size_t>(at + k - distance)];
        const size_t after = static_cast<size_t>(at + copy_length);
        out[after] = static_cast<uint8_t>(out[after - static_cast<size_t>(distance)] ^ 0x5A);
        // The step itself grows by 0 to 6 per copy, so copies thin out: from spacing 37 the first
        // step is 37 to 43 and the second at most 49.
        spacing += static_cast<int32_t>(rng.below(7));
    }
    return out;
}

Bytes runs_around_caps(Rng& rng, int32_t size, int alphabet) {
    static constexpr int32_t lengths[] = {1,  2,  3,  4,   5,   17,  18,  19,  20,  21,  35,  36,  37,
                                          38, 54, 55, 130, 131, 132, 133, 134, 135, 262, 263, 264, 300};
    Bytes out;
    while (static_cast<int32_t>(out.size()) < size) {
        const int32_t run = lengths[rng.below(std::size(lengths))];
        const uint8_t value = letter(rng, alphabet);
        out.insert(out.end(), static_cast<size_t>(run), value);
        // The gap has 0 to 5 letters. After an empty one, a next run of the same letter merges
        // with this run into a longer one.
        const Bytes gap = random_letters(rng, below(rng, 6), alphabet);
        out.insert(out.end(), gap.begin(), gap.end());
    }
    out.resize(static_cast<size_t>(size));
    return out;
}

Bytes self_copies(Rng& rng, int32_t size, int alphabet) {
    Bytes out = random_letters(rng, size < 8 ? size : 8, alphabet);
    static constexpr int32_t lengths[] = {2, 3, 4, 5, 17, 18, 19, 36, 37, 130, 131, 132, 200};
    while (static_cast<int32_t>(out.size()) < size) {
        const int32_t have = static_cast<int32_t>(out.size());
        // At least 8 letters exist whenever the loop runs, so the bound is nonzero and the copy
        // can't start before the first byte.
        const int32_t distance = 1 + below(rng, have < 3000 ? have : 3000);
        const int32_t length = lengths[rng.below(std::size(lengths))];
        // `have` stays fixed while `out` grows, so a distance below the length reads bytes this
        // loop has just written: distance 3 and length 5 extend abc to abcabcab.
        for (int32_t k = 0; k < length; ++k) out.push_back(out[static_cast<size_t>(have + k - distance)]);
        const Bytes noise = random_letters(rng, below(rng, 4), alphabet);
        out.insert(out.end(), noise.begin(), noise.end());
    }
    out.resize(static_cast<size_t>(size));
    return out;
}

Bytes longest_copies(Rng& rng, int32_t size, int alphabet) {
    Bytes out = random_letters(rng, size, alphabet);
    // 140 is the largest start, 8, plus the longest length, 132, so copy_n stays inside the
    // pattern.
    const Bytes pattern = random_letters(rng, 140, alphabet);
    static constexpr int32_t lengths[] = {17, 18, 19, 130, 131, 132};
    int32_t at = 0;
    for (int32_t copy = 0;; ++copy) {
        const int32_t from = below(rng, 9);
        const int32_t length = lengths[rng.below(std::size(lengths))];
        if (at + length > size) break;
        std::copy_n(pattern.begin() + from, length, out.begin() + at);
        // Ordinary steps run through 140 to 163, 24 = 8 * 3 consecutive values, and exceed 132 so
        // that copies don't overlap. The start in the pattern shifts the match distance too: a
        // step of 2046 from start 8 to start 0 puts equal bytes 2054 apart.
        at += below(rng, 5) == 0 ? 2046 + below(rng, 3) : 140 + copy % 24;
    }
    return out;
}

Bytes short_copies(Rng& rng, int32_t size, int alphabet) {
    Bytes bytes;
    bytes.reserve(static_cast<size_t>(size));
    while (static_cast<int32_t>(bytes.size()) < size) {
        const auto have = static_cast<int32_t>(bytes.size());
        // Testing for an empty buffer first also keeps the bound of the distance draw below from
        // being 0.
        if (have == 0 || below(rng, 4) == 0) {
            bytes.push_back(letter(rng, alphabet));
            continue;
        }
        const int32_t distance = 1 + below(rng, have);
        // Capping at the room left makes the result end at exactly `size`, so no final cut is
        // needed.
        const int32_t length = std::min(1 + below(rng, 40), size - have);
        for (int32_t i = 0; i < length; ++i) bytes.push_back(bytes[bytes.size() - static_cast<size_t>(distance)]);
        if (below(rng, 3) == 0) bytes.back() = letter(rng, alphabet);
    }
    return bytes;
}

Bytes repeated_half(Rng& rng, int32_t size, int alphabet) {
    // The first part takes the odd byte: size 7 gives 4 letters and then repeats the first 3.
    Bytes bytes = random_letters(rng, size - size / 2, alphabet);
    bytes.insert(bytes.end(), bytes.begin(), bytes.begin() + size / 2);
    return bytes;
}

Bytes tiles(Rng& rng, int32_t size) {
    constexpr int tile_bytes = 32;
    constexpr int row_bytes = 4;
    constexpr int distinct_tiles = 24;
    std::vector<Bytes> set(distinct_tiles, Bytes(tile_bytes));
    for (Bytes& tile : set) {
        const uint8_t colours[] = {0, static_cast<uint8_t>(1 + below(rng, 15)),
                                   static_cast<uint8_t>(1 + below(rng, 15))};
        for (auto& b : tile) {
            const auto high = colours[below(rng, 3)];
            // Three times in four the right pixel repeats the left one, which makes bytes with
            // equal nibbles common.
            const auto low = below(rng, 4) == 0 ? colours[below(rng, 3)] : high;
            b = static_cast<uint8_t>(high << 4 | low);
        }
    }
    Bytes bytes;
    while (static_cast<int32_t>(bytes.size()) < size) {
        const Bytes& tile = set[static_cast<size_t>(below(rng, distinct_tiles))];
        const bool mirrored = below(rng, 4) == 0;
        for (int row = 0; row < tile_bytes / row_bytes; ++row) {
            for (int i = 0; i < row_bytes; ++i) {
                const int from = mirrored ? row_bytes - 1 - i : i;
                uint8_t b = tile[static_cast<size_t>(row * row_bytes + from)];
                // Mirroring reverses the bytes of a row and also the two pixels in each byte: 12
                // 34 56 78 becomes 87 65 43 21.
                if (mirrored) b = static_cast<uint8_t>(b << 4 | b >> 4);
                bytes.push_back(b);
            }
        }
    }
    bytes.resize(static_cast<size_t>(size));
    return bytes;
}

Bytes periodic_with_changes(Rng& rng, int32_t period, int32_t change_every) {
    const Bytes stretch = random_letters(rng, period, 256);
    Bytes out;
    for (int32_t i = 0; i < 65535; ++i) out.push_back(stretch[static_cast<size_t>(i % period)]);
    // `change_every` must be positive for the loop to advance. At 65535 or more nothing is
    // changed; 2999 changes 21 bytes.
    for (int32_t i = change_every; i < 65535; i += change_every) out[static_cast<size_t>(i)] ^= 0x3C;
    return out;
}

// Unlike the generated inputs, these bytes follow the file on disk, so a rebuilt library can
// change them.
Bytes real_code(int32_t limit) {
    return file_prefix(KOLVANELZ_TEST_CODE_FILE, limit);
}

Bytes real_text(int32_t limit) {
    return file_prefix(KOLVANELZ_TEST_TEXT_FILE, limit);
}

}  // namespace kolvanelz::test
