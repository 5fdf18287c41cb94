// The generated inputs of the tests, each a family of the byte patterns that
// a packer or a decoder can get wrong: small alphabets (many equally long
// matches), copies around the longest matches and the window's edge, runs,
// tile graphics, and a few real files of the build.
#pragma once

#include <cstdint>

#include "bytes.hpp"
#include "rng.hpp"

namespace kolvanelz::test {

// `size` letters drawn uniformly from the first `alphabet` of 'a', 'b', ...
// (all 256 byte values for alphabet 256).
Bytes random_letters(Rng& rng, int32_t size, int alphabet);

// Random bytes in which stretches of `copy_length` bytes repeat at exactly
// `distance` back, every `spacing` bytes or so; the byte after each copy is
// changed so that the repeat ends there.
Bytes repeats_at_distance(Rng& rng, int32_t size, int32_t distance, int32_t copy_length, int32_t spacing);

// Runs of one byte whose lengths lie around the longest matches (18, 131),
// separated by short random stretches.
Bytes runs_around_caps(Rng& rng, int32_t size, int alphabet);

// Copies of earlier stretches, at random distances (some of them beyond the
// short window) and with lengths around both longest matches, some of them
// overlapping themselves; a few bytes changed in between.
Bytes self_copies(Rng& rng, int32_t size, int alphabet);
// Copies of pieces of one pattern (from any of its first eight bytes, of
// lengths about the methods' longest matches) among random letters, each
// at a distance from the one before that steps through every residue of 8
// and of 3, now and then at the edge of the short window (2047 or 2048).
Bytes longest_copies(Rng& rng, int32_t size, int alphabet);

// Many short copies (1 to 40 bytes) of earlier stretches at any distance,
// sometimes overlapping themselves, single letters and changed last bytes in
// between, so that matches of every length and distance compete.
Bytes short_copies(Rng& rng, int32_t size, int alphabet);

// Random letters in the first half, the same bytes again in the second: one
// long literal stretch, then matches.
Bytes repeated_half(Rng& rng, int32_t size, int alphabet);

// 4-bit-per-pixel tile graphics: 8x8 tiles of 32 bytes, drawn from a small
// set of tiles, some mirrored, over a few colours.
Bytes tiles(Rng& rng, int32_t size);

// 65535 bytes that repeat a random stretch of `period` bytes (below the short
// window), with a byte changed every `change_every` bytes: long matches in
// both methods and few candidates whose first byte agrees, so that even the
// reference packs it in a fraction of a second.
Bytes periodic_with_changes(Rng& rng, int32_t period, int32_t change_every);

// Real data of the build itself, cut to at most `limit` bytes: machine code
// (the codec's shared library) and English text (the codec's public header).
Bytes real_code(int32_t limit);
Bytes real_text(int32_t limit);

}  // namespace kolvanelz::test
