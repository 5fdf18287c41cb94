// Packing data of two letters into one bit a byte: 16 bytes a step where
// the vector compares of SSE2 are at hand (each byte's test against both
// letters, one mask of the second letter's bytes), a byte a step elsewhere
// and for the last few.
#include "letter_bits.hpp"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kolvanelz {

bool pack_letter_bits(const uint8_t* input, int32_t length, uint8_t* bits) {
    const auto bytes = static_cast<std::size_t>(length > 0 ? length : 0);
    if (bytes == 0) return false;
    const uint8_t first = input[0];
    const uint8_t* const other = std::find_if(input, input + bytes, [first](uint8_t b) { return b != first; });
    if (other == input + bytes) return false;
    const uint8_t second = *other;
    std::size_t i = 0;
    bool two_letters = true;
#if defined(__SSE2__)
    const __m128i firsts = _mm_set1_epi8(static_cast<char>(first));
    const __m128i seconds = _mm_set1_epi8(static_cast<char>(second));
    __m128i either = _mm_set1_epi8(-1);
    for (; i + 16 <= bytes; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(input + i));
        const __m128i is_second = _mm_cmpeq_epi8(v, seconds);
        either = _mm_and_si128(either, _mm_or_si128(_mm_cmpeq_epi8(v, firsts), is_second));
        const auto mask = static_cast<uint16_t>(_mm_movemask_epi8(is_second));
        bits[i / 8] = static_cast<uint8_t>(mask);
        bits[i / 8 + 1] = static_cast<uint8_t>(mask >> 8);
    }
    two_letters = _mm_movemask_epi8(either) == 0xFFFF;
#endif
    // The rest, bit by bit into bytes cleared first, and the slack.
    std::memset(bits + i / 8, 0, bytes / 8 + 1 + letter_bits_slack - i / 8);
    for (; i < bytes; ++i) {
        const uint8_t b = input[i];
        two_letters &= b == first || b == second;
        bits[i / 8] |= static_cast<uint8_t>((b == second ? 1u : 0u) << (i % 8));
    }
    return two_letters;
}

bool letters_look_random(const uint8_t* bits, int32_t length) {
    const int64_t strings = length / 8;
    uint32_t counts[256] = {};
    for (int64_t i = 0; i < strings; ++i) ++counts[bits[i]];
    int64_t repeats = 0;
    for (const uint32_t count : counts) repeats += int64_t{count} * count;
    // Random data: about strings * strings / 256.
    return repeats * 256 <= most_repeats * strings * strings;
}

}  // namespace kolvanelz
