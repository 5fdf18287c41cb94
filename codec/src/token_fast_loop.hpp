// The decoders' fast loop: the tokens of a block while they lie far from both
// of its ends, decoded with fixed 16-byte copies and no end checks.
//
// Far from the ends, a copy may run past its token by up to 15 bytes, both in
// what it reads and in what it writes: the bytes read past a literal run are
// still the block's, and the bytes written past a token lie below the
// unpacked size, where the tokens that follow write them again. So each
// token is one copy of 16 bytes (more only for runs and matches above 16
// bytes), and the kind of a token only chooses the copy's source: the block
// for a literal run, the output `distance` bytes back for a match. Only a
// match closer than 16 bytes, whose copy repeats itself, takes the exact
// match copy, and a match whose source would lie before the output's start
// ends the loop, for the careful walk to refuse. A decode that ends early (a
// faulty block, a small output) may so leave up to 15 bytes past its last
// token that a later token would have written again; on success every byte
// below the result is final and none past it is written.
//
// The loop takes a sequence a turn: a literal run, if one comes, and the
// match after it. A run is followed by a match (but for a run after the
// longest one), so the test after a run is always foreseen, and only
// whether a sequence starts with a run depends on the data; on machine code,
// whose runs and matches are short and alternate, a loop that asked the kind
// of every token mispredicted far more often.
//
// The loop stops before the token whose bytes might not all be there:
// - in a block checked against its end, where the token's bytes and the
//   copy's overrun would reach past it (one test a sequence, and one more for
//   a literal run above one chunk);
// - in a trusted block, whose end is unknown, by the output alone: the
//   tokens that must follow to reach the unpacked size take bytes of the
//   block, at least one token's bytes per longest match they produce, so an
//   output far enough below the unpacked size shows 15 more bytes there.
// And it stops 144 bytes below the unpacked size or the output's capacity,
// whichever is lower, so that every write stays below both.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "block_format.hpp"
#include "match_copy.hpp"
#include "token_codec.hpp"

namespace kolvanelz::token {

// The bytes one copy of the fast loop moves.
inline constexpr int32_t fast_chunk = 16;

// The most output one token produces (a literal run or a match).
constexpr int32_t longest_token_output(uint8_t method) {
    return std::max<int32_t>(format::max_literal_run, format::limits_for(method).max_match);
}

// The farthest a copy writes past its token's start: its output rounded up
// to whole chunks.
constexpr int32_t fast_write_reach(uint8_t method) {
    return (longest_token_output(method) + fast_chunk - 1) / fast_chunk * fast_chunk;
}

// Bytes a token's copy may read past the token's end.
inline constexpr int32_t fast_overread = fast_chunk - 1;

// Block bytes, from a control byte on, that the fast loop reads for a
// sequence whose run has one chunk or less: the control byte, a chunk from
// the byte after it, and the match token after the run (a match that starts
// the sequence lies within the chunk). A longer literal run is checked on its
// own, and the 15 bytes its copy may read past it cover the match token.
constexpr int32_t fast_input_reach(uint8_t method) {
    return 1 + fast_chunk + format::limits_for(method).token_size;
}

// How far below the unpacked size a trusted block's token must start for
// `fast_overread` bytes of the block to follow it: the token itself may
// produce its longest output, and the tokens after it, `fast_overread`
// bytes at most, produce at most one longest match per match token they
// could hold.
constexpr int32_t trusted_output_margin(uint8_t method) {
    const format::MethodLimits& limits = format::limits_for(method);
    const int32_t tokens_in_overread = (fast_overread + limits.token_size - 1) / limits.token_size;
    const int32_t margin = longest_token_output(method) + tokens_in_overread * limits.max_match + 1;
    return std::max(margin, fast_write_reach(method));
}

// Where the fast loop stopped: the next token's control byte and the output
// position before it.
struct FastEnd {
    const uint8_t* in;
    int32_t produced;
};

inline void copy_chunk(uint8_t* out, const uint8_t* source) {
    uint8_t chunk[fast_chunk];
    std::memcpy(chunk, source, sizeof chunk);
    std::memcpy(out, chunk, sizeof chunk);
}

// Decodes tokens from `in` (a control byte) into `output` while the output
// position of each token is below `produced_limit` and, with `CheckInput` (a
// block checked against its end, `in_end`), while the sequence's bytes and
// its copy's overrun lie before in_end; the caller has set produced_limit as
// above. A trusted block's limit is the output's alone.
template <uint8_t Method, bool CheckInput>
inline FastEnd fast_decode(const uint8_t* in, uint8_t* output, int32_t produced_limit, const uint8_t* in_end) {
    constexpr int32_t tail_size = match_tail_size(Method);
    // One test a sequence: the first control byte at which a sequence of a
    // run of one chunk or less and a match might not lie within the block
    // (the first when none may).
    const uint8_t* in_stop = nullptr;
    if constexpr (CheckInput)
        in_stop = in_end - in >= fast_input_reach(Method) ? in_end - fast_input_reach(Method) + 1 : in;
    uint8_t* out = output;
    uint8_t* const out_limit = output + std::max(produced_limit, 0);
    while (out < out_limit) {
        if constexpr (CheckInput) {
            if (in >= in_stop) break;
        }
        // A literal run, if the sequence starts with one.
        if (!is_match(in[0])) {
            const int32_t run = literal_count(in[0]);
            if constexpr (CheckInput) {
                if (run > fast_chunk && in_end - in < 1 + run + fast_overread) break;
            }
            copy_chunk(out, in + 1);
            for (int32_t done = fast_chunk; done < run; done += fast_chunk) {
                copy_chunk(out + done, in + 1 + done);
            }
            in += 1 + run;
            out += run;
            if (out >= out_limit) break;
            // A run after a run (the packers write one only after the longest): the
            // next sequence.
            if (!is_match(in[0])) [[unlikely]]
                continue;
        }
        const uint8_t control = in[0];
        const int32_t distance = match_distance(Method, control, in + 1);
        const int32_t length = match_length(Method, control);
        if (distance < fast_chunk || distance > out - output) [[unlikely]] {
            // The source would lie before output[0]: the careful walk refuses it.
            if (distance > out - output) break;
            copy_match(out, distance, length);
        } else {
            const uint8_t* source = out - distance;
            copy_chunk(out, source);
            for (int32_t done = fast_chunk; done < length; done += fast_chunk) {
                copy_chunk(out + done, source + done);
            }
        }
        in += 1 + tail_size;
        out += length;
    }
    return {in, static_cast<int32_t>(out - output)};
}

}  // namespace kolvanelz::token
