// Each function follows the numbered steps of its algorithm; the step
// numbers are given in the comments.
#include "reference.hpp"

namespace reference {
namespace {

constexpr uint8_t method_short = 0x31;      // '1'
constexpr uint8_t method_long = 0x32;       // '2'
constexpr uint8_t method_stored = 0x33;     // '3', what compress writes for a stored block
constexpr int32_t match_before_start = -3;  // the library's error code for a match before output[0]

bool is_token_method(uint8_t method) {
    return method == method_short || method == method_long;
}

int32_t read_unpacked_size(const uint8_t* block) {
    // Offsets 2 (low byte) and 3 (high byte), little-endian.
    return static_cast<int32_t>(block[2]) + 256 * static_cast<int32_t>(block[3]);
}

uint8_t low_byte(int32_t value) {
    return static_cast<uint8_t>(value & 0xFF);
}

// The scan of the match search, steps 1 to 6, with the window given as the
// bound that position - candidate must stay below.
int32_t scan(const uint8_t* input, int32_t position, int32_t end, int32_t window_below, int32_t longest,
             int32_t shortest, uint16_t* match_length, int32_t* match_source) {
    // 1. Fixed starting values.
    *match_length = 1;
    *match_source = 0;
    // 2. Nothing to search.
    if (position <= 0 || position >= end) return 0;
    // 3. Every candidate from index 0 upward, in order.
    for (int32_t i = 0; i < position; ++i) {
        // 4. The candidate's length k.
        int32_t k = 0;
        if (position - i < window_below) {
            if (input[i] == input[position]) {
                while (position + k < end && k < longest && input[position + k] == input[i + k]) {
                    ++k;
                }
            }
        }
        // 5. "At least": a later candidate of equal length replaces an earlier one.
        if (k >= *match_length && k >= shortest) {
            *match_length = static_cast<uint16_t>(k);
            *match_source = i;
        }
    }
    // 6.
    return *match_length >= shortest ? 1 : 0;
}

int32_t longest_match_of(uint8_t method) {
    return method == method_short ? 18 : 131;
}
int32_t shortest_match_of(uint8_t method) {
    return method == method_short ? 3 : 4;
}

}  // namespace

int32_t decompress(const uint8_t* block, uint8_t* output) {
    // 1.
    const uint8_t method = block[1];
    const int32_t size = read_unpacked_size(block);
    // 2. Stored.
    if (!is_token_method(method)) {
        for (int32_t i = 0; i < size; ++i) output[i] = block[4 + i];
        return size;
    }
    // 3. Token stream.
    int32_t in = 4;
    int32_t out = 0;
    while (out < size) {
        // 3.1
        const uint8_t control = block[in];
        in += 1;
        if (control < 0x80) {
            // 3.2 Literal run.
            const int32_t count = (control & 0x7F) + 1;
            for (int32_t i = 0; i < count; ++i) output[out + i] = block[in + i];
            in += count;
            out += count;
            continue;
        }
        int32_t length = 0;
        int32_t distance_field = 0;
        if (method == method_short) {
            // 3.3
            length = ((control >> 3) & 0x0F) + 3;
            distance_field = ((control & 0x07) << 8) | block[in];
            in += 1;
        } else {
            // 3.4 (big-endian distance field)
            length = (control & 0x7F) + 4;
            distance_field = (block[in] << 8) | block[in + 1];
            in += 2;
        }
        // 3.5 Byte by byte, ascending, so that overlapping matches repeat.
        int32_t source = out - distance_field - 1;
        if (source < 0) return match_before_start;  // not well-formed: the library reports it so
        for (int32_t i = 0; i < length; ++i) {
            output[out] = output[source];
            ++out;
            ++source;
        }
    }
    // 4.
    return out;
}

int32_t compressed_size(const uint8_t* block) {
    // 1.
    const uint8_t method = block[1];
    const int32_t size = read_unpacked_size(block);
    if (!is_token_method(method)) return size + 4;
    // 2. Control bytes only.
    int32_t in = 4;
    int32_t produced = 0;
    while (produced < size) {
        const uint8_t control = block[in];
        in += 1;
        if (control < 0x80) {
            const int32_t count = (control & 0x7F) + 1;
            in += count;
            produced += count;
        } else if (method == method_short) {
            produced += ((control >> 3) & 0x0F) + 3;
            in += 1;
        } else {
            produced += (control & 0x7F) + 4;
            in += 2;
        }
    }
    // 3.
    return in;
}

int32_t find_match(const uint8_t* input, int32_t position, int32_t end, uint16_t* match_length, int32_t* match_source,
                   uint8_t method) {
    // A candidate counts only while position - candidate is below 2048 ('1')
    // or 65536 (every other method byte).
    const int32_t window_below = method == method_short ? 2048 : 65536;
    return scan(input, position, end, window_below, longest_match_of(method), shortest_match_of(method), match_length,
                match_source);
}

int32_t find_match_within(const uint8_t* input, int32_t position, int32_t end, int32_t max_distance,
                          uint16_t* match_length, int32_t* match_source, uint8_t method) {
    return scan(input, position, end, max_distance + 1, longest_match_of(method), shortest_match_of(method),
                match_length, match_source);
}

int32_t pack_block(const uint8_t* input, uint8_t* output, int32_t length, uint8_t method) {
    // 1. Header: zero byte, method byte, length's low byte, bits 15 to 8.
    output[0] = 0x00;
    output[1] = method;
    output[2] = low_byte(length);
    output[3] = low_byte(length >> 8);
    // 2. Stored.
    if (!is_token_method(method)) {
        for (int32_t i = 0; i < length; ++i) output[4 + i] = input[i];
        return length + 4;
    }
    // 3. Token stream.
    int32_t n = 0;
    int32_t out = 4;
    uint16_t match_length = 1;
    int32_t match_source = 0;
    while (n < length) {
        // 3.1 Look ahead for the next match.
        int32_t j = 0;
        while (j < 128) {
            if (find_match(input, n + j, length, &match_length, &match_source, method) == 1) break;
            j += 1;
            if (n + j >= length) break;
        }
        if (j >= 1) {
            // 3.2 Literal run of j bytes.
            output[out] = low_byte(j - 1);
            out += 1;
            for (int32_t i = 0; i < j; ++i) output[out + i] = input[n + i];
            out += j;
            n += j;
        } else {
            // 3.3 A match at n: the search at n, run once more for the match itself.
            find_match(input, n, length, &match_length, &match_source, method);
            const int32_t l = match_length;
            const int32_t d = n - match_source - 1;
            if (method == method_short) {
                output[out] = low_byte(0x80 | ((l - 3) << 3) | (d >> 8));
                output[out + 1] = low_byte(d);
                out += 2;
            } else {
                output[out] = low_byte(0x80 | (l - 4));
                output[out + 1] = low_byte(d >> 8);
                output[out + 2] = low_byte(d);
                out += 3;
            }
            n += l;
        }
    }
    // 4.
    return out;
}

int32_t compress(const uint8_t* input, uint8_t* output, int32_t length) {
    if (length < 0 || length > 65535) return 0;
    // 1. First trial.
    int32_t best = pack_block(input, output, length, method_short);
    uint8_t chosen = method_short;
    // 2. Second trial: strictly less wins.
    const int32_t second = pack_block(input, output, length, method_long);
    if (second < best) {
        best = second;
        chosen = method_long;
    }
    // 3. Third trial, stored.
    const int32_t third = pack_block(input, output, length, method_stored);
    if (third < best) {
        best = third;
        chosen = method_stored;
    }
    // 4. Final pack into the same buffer; the pad byte is whatever lies there.
    const int32_t d = pack_block(input, output, length, chosen);
    // 5.
    return d % 2 == 0 ? d : d + 1;
}

}  // namespace reference
