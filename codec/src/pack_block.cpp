// The greedy packer: literal runs up to the next position with a match, then
// the longest match there.
#include "pack_block.hpp"

#include <cstring>

#include "block_format.hpp"
#include "exhaustive_search.hpp"
#include "greedy_parse.hpp"
#include "token_codec.hpp"

namespace kolvanelz {

namespace {

// Writes the greedy parse of the input with `search` as the match search.
template <typename Search>
int32_t pack_tokens(const uint8_t* input, uint8_t* output, int32_t length, uint8_t method, Search&& search) {
    // Both callbacks below capture `out` by reference and advance it, so each token starts where
    // the one before ended, the first right after the header.
    uint8_t* out = output + token::write_header(output, method, length);
    // A match is stored as a distance back from its position: one at 300 with source 100 is
    // written with distance 200.
    greedy_parse(
        length, search, [&](int32_t n, int32_t literals) { out = token::write_literal_run(out, input + n, literals); },
        [&](int32_t n, const Match& match) { out = token::write_match(out, method, match.length, n - match.source); });
    return static_cast<int32_t>(out - output);
}

int32_t pack_stored(const uint8_t* input, uint8_t* output, int32_t length, uint8_t method) {
    const int32_t out = token::write_header(output, method, length);
    if (length > 0) std::memcpy(output + out, input, static_cast<size_t>(length));  // input may be null when empty
    return out + length;
}

// The search of a pack that follows a finder's table.
auto table_search(const Match* matches, int min_match) {
    // The lambda keeps only the pointer, so the table must outlive the parse that calls it.
    return [matches, min_match](int32_t position, Match& match) {
        match = matches[position];
        return answer_for(match.length, min_match);
    };
}

}  // namespace

int32_t pack_block(const uint8_t* input, uint8_t* output, int32_t length, uint8_t method) {
    if (!format::is_token_method(method)) return pack_stored(input, output, length, method);
    return pack_tokens(input, output, length, method, [&](int32_t position, Match& match) {
        int32_t source = 0;
        // find_match wants a 32-bit source, so a local takes it and is narrowed afterwards; a
        // source lies before its position, hence below 65536. Without a match the length is left
        // at 1 and the source at 0, and the answer returned is what tells the parse so.
        const bool found = find_match(input, position, length, &match.length, &source, method) != 0;
        match.source = static_cast<uint16_t>(source);
        return found ? SearchAnswer::match : SearchAnswer::no_match;
    });
}

int32_t pack_block_from_matches(const uint8_t* input, uint8_t* output, int32_t length, uint8_t method,
                                const Match* matches) {
    if (!format::is_token_method(method)) return pack_stored(input, output, length, method);
    return pack_tokens(input, output, length, method, table_search(matches, format::limits_for(method).min_match));
}

int32_t packed_size_from_matches(int32_t length, uint8_t method, const Match* matches) {
    // A stored block's size depends on the length alone, so `matches` is not read here.
    if (!format::is_token_method(method)) return format::stored_block_size(length);
    const format::MethodLimits& limits = format::limits_for(method);
    TokenStreamSize size(limits);
    // The same parse over the same search as pack_block_from_matches, with counting in place of
    // writing, keeps the two in step: a run of 5 literals adds 6 bytes, a match adds the method's
    // token size whatever its length.
    greedy_parse(
        length, table_search(matches, limits.min_match),
        [&](int32_t, int32_t literals) { size.add_literals(literals); },
        [&](int32_t, const Match&) { size.add_match(); });
    return size.bytes();
}

}  // namespace kolvanelz
