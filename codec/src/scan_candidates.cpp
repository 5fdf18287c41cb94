// find_candidates(): one pass over the data. An offset is worth a walk only
// when the byte after it is a token method byte (and, by default, the byte
// itself is 0), which leaves about one offset in a hundred of typical ROM
// data; the walk then fails within a few tokens at almost all of them.
#include "scan_candidates.hpp"

#include "block_format.hpp"
#include "scan_walk.hpp"

namespace kolvanelz::scan {

namespace {

inline bool is_token_method_byte(uint8_t byte) {
    return static_cast<uint8_t>(byte - format::method_short) <= format::method_long - format::method_short;
}

}  // namespace

std::vector<kolvanelz_block> find_candidates(const uint8_t* data, uint64_t length, const CandidateRules& rules) {
    std::vector<kolvanelz_block> found;
    if (length < static_cast<uint64_t>(format::header_size)) return found;
    const uint64_t last = length - format::header_size;
    const int32_t min_size = rules.min_size;
    for (uint64_t offset = 0; offset <= last; ++offset) {
        if (!is_token_method_byte(data[offset + format::method_offset])) continue;
        if (rules.require_zero_byte && data[offset + format::zero_byte_offset] != 0) continue;
        const int32_t packed = credible_block_length(data + offset, static_cast<int64_t>(length - offset), min_size);
        if (packed == 0) continue;
        kolvanelz_block block{};
        block.offset = offset;
        block.packed_length = packed;
        block.unpacked_length = format::unpacked_size(data + offset);
        block.method = data[offset + format::method_offset];
        block.exact = -1;
        found.push_back(block);
    }
    return found;
}

}  // namespace kolvanelz::scan
