// ExactnessCheck and ExactnessMemo: see scan_exactness.hpp.
#include "scan_exactness.hpp"

#include <algorithm>
#include <cstring>

#include "block_format.hpp"
#include "exhaustive_search.hpp"
#include "scan_walk.hpp"
#include "token_walk.hpp"

namespace kolvanelz::scan {

namespace {

// A hash of a block's bytes for the memo; hits are compared in full.
uint64_t hash_bytes(const uint8_t* bytes, std::size_t count) {
    uint64_t hash = 0x9E3779B97F4A7C15ull ^ count;
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + i, sizeof word);
        hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
        hash ^= hash >> 32;
    }
    for (; i < count; ++i) hash = (hash ^ bytes[i]) * 0x100000001B3ull;
    return hash ^ (hash >> 29);
}

constexpr int8_t not_yet = 2;

// The greedy parse (greedy_parse.hpp), which every packer of compress()
// writes through, ends a literal run short of 128 bytes only where a match
// follows or the input ends: a block with such a run followed by another run
// is not the packer's, which the walk tells without packing. (Near-periodic
// data makes thousands of overlapping candidates that open with two runs.)
struct ShortRunThenRun {
    static constexpr bool reads_distance = false;
    int32_t previous_literal = 0;
    int32_t literal(const uint8_t*, int32_t, int32_t count) {
        if (previous_literal != 0 && previous_literal < format::max_literal_run) return 1;
        previous_literal = count;
        return 0;
    }
    int32_t match(int32_t, int32_t, int32_t) {
        previous_literal = 0;
        return 0;
    }
};

bool has_short_run_then_run(const uint8_t* block, int32_t packed) {
    const token::BoundedBlock bounds{block + packed};
    ShortRunThenRun shape;
    return token::walk_block_tokens(block, bounds, shape).error == 1;
}

// The packer's first tokens, from the search that defines them: a candidate
// whose opening tokens differ from what the greedy parse of its method would
// write there is not the packer's block, told without building a packer's
// tables over the whole input. (Near-periodic data makes thousands of
// distinct overlapping candidates of tens of kilobytes that differ from the
// packer's at their first or second token.) Only the tokens that start in
// the first `opening` bytes are compared, so that an exact block pays a few
// short searches.
struct GreedyOpening {
    static constexpr bool reads_distance = true;
    static constexpr int32_t opening = 16;
    static constexpr int32_t agrees = 2;
    const uint8_t* input;
    int32_t size;
    uint8_t method;

    int32_t literal(const uint8_t*, int32_t at, int32_t count) {
        if (at >= opening) return agrees;
        // The look-ahead's run: up to the first position with a match, at
        // most a run's worth, or the end.
        uint16_t length = 0;
        int32_t source = 0;
        int32_t run = 0;
        while (run < format::max_literal_run && find_match(input, at + run, size, &length, &source, method) == 0) {
            if (at + ++run == size) break;
        }
        return run == count ? 0 : 1;
    }
    int32_t match(int32_t at, int32_t length, int32_t distance) {
        if (at >= opening) return agrees;
        uint16_t found_length = 0;
        int32_t source = 0;
        if (find_match(input, at, size, &found_length, &source, method) == 0) return 1;
        return found_length == length && at - source == distance ? 0 : 1;
    }
};

bool opens_as_the_packer_would(const uint8_t* block, int32_t packed, const uint8_t* unpacked, int32_t size) {
    const token::BoundedBlock bounds{block + packed};
    GreedyOpening opening{unpacked, size, block[format::method_offset]};
    return token::walk_block_tokens(block, bounds, opening).error != 1;
}

// The searches of the opening read the output below the opening, plus a
// literal run's look-ahead, plus the longest match.
constexpr int32_t opening_reach = GreedyOpening::opening + format::max_literal_run + format::long_window.max_match;
// A decode into a buffer too small for the whole output stops with every
// byte below its capacity less one token's copy final; this much room
// leaves the opening's reach inside that part.
constexpr int32_t opening_capacity = 512;
static_assert(opening_reach + format::max_overshoot_long + token::fast_chunk <= opening_capacity);

// The same test for a candidate that decodes whole (the scan's walk told
// so), from its first half kilobyte alone: no full decode, no hash of its
// bytes.
bool opening_rules_out(const uint8_t* block, int32_t packed) {
    if (!format::is_token_method(block[format::method_offset])) return false;
    uint8_t opening[opening_capacity];
    const int32_t size = format::unpacked_size(block);
    // An error here is only the small buffer: the candidate decodes whole.
    kolvanelz_decompress_bounded(block, packed, opening, opening_capacity);
    return !opens_as_the_packer_would(block, packed, opening, size);
}

// Stops the walk at the first token past the opening's reach.
struct UpToTheReach {
    static constexpr bool reads_distance = false;
    static int32_t literal(const uint8_t*, int32_t at, int32_t) { return at >= opening_reach ? 1 : 0; }
    static int32_t match(int32_t at, int32_t, int32_t) { return at >= opening_reach ? 1 : 0; }
};

// The bytes of a block that opening_rules_out()'s answer depends on: the
// header and the tokens that write the output below the opening's reach.
int32_t opening_bytes(const uint8_t* block, int32_t packed) {
    if (!format::is_token_method(block[format::method_offset])) return std::min(packed, format::header_size);
    const token::BoundedBlock bounds{block + packed};
    UpToTheReach reach;
    return static_cast<int32_t>(token::walk_block_tokens(block, bounds, reach).next - block);
}

}  // namespace

void ExactnessCheck::FreeCompressor::operator()(kolvanelz_compressor* c) const {
    kolvanelz_free_compressor(c);
}

ExactnessCheck::ExactnessCheck()
    : compressor_(kolvanelz_alloc_compressor()),
      unpacked_(static_cast<std::size_t>(format::max_unpacked_size) + format::max_overshoot_long),
      repacked_(static_cast<std::size_t>(format::compress_bound(format::max_unpacked_size))) {
    if (compressor_ == nullptr) throw std::bad_alloc();
}

ExactnessCheck::~ExactnessCheck() = default;

int32_t ExactnessCheck::check(const uint8_t* block, int64_t block_length) {
    if (block == nullptr || block_length < 0) return KOLVANELZ_ERROR_BAD_ARGUMENT;
    const int32_t window = static_cast<int32_t>(std::min<int64_t>(block_length, max_token_block_length));
    const int32_t packed = kolvanelz_compressed_size_bounded(block, window);
    if (packed < 0) return packed;
    const int32_t size = format::unpacked_size(block);
    const int32_t written = kolvanelz_decompress_bounded(block, packed, unpacked_.data(),
                                                         static_cast<int32_t>(size + format::max_overshoot_long));
    if (written < 0) return written;
    // The packer writes only blocks whose last token ends at the size.
    if (written != size) return 0;
    if (format::is_token_method(block[format::method_offset])) {
        if (has_short_run_then_run(block, packed)) return 0;
        if (!opens_as_the_packer_would(block, packed, unpacked_.data(), size)) return 0;
    }
    const int32_t length = kolvanelz_compressor_compress(compressor_.get(), unpacked_.data(), repacked_.data(), size);
    // compress() rounds its length up to even with a pad byte.
    if (length != packed + (packed & 1)) return 0;
    // The zero byte is never read, but the packer writes 0 there: a block
    // with another byte there is not the packer's.
    return std::equal(repacked_.begin(), repacked_.begin() + packed, block) ? 1 : 0;
}

ExactnessMemo::ExactnessMemo(const uint8_t* data, uint64_t length, const std::vector<CandidateRun>& runs)
    : data_(data), length_(length), runs_(runs), known_(runs.size(), not_yet) {}

bool ExactnessMemo::opening_ruled_out(const uint8_t* bytes, int32_t packed) {
    const int32_t read = opening_bytes(bytes, packed);
    if (last_opening_ != nullptr && read == last_opening_read_ &&
        std::memcmp(last_opening_, bytes, static_cast<std::size_t>(read)) == 0) {
        return last_opening_ruled_out_;
    }
    last_opening_ = bytes;
    last_opening_read_ = read;
    last_opening_ruled_out_ = opening_rules_out(bytes, packed);
    return last_opening_ruled_out_;
}

int32_t ExactnessMemo::exactness(std::size_t index) {
    const std::size_t first = runs_[index].same_bytes_as;
    if (known_[first] != not_yet) return known_[first];
    const CandidateRun& block = runs_[first];
    const uint8_t* bytes = data_ + block.offset;
    // What check() answers first for a candidate (which decodes exactly to
    // its size), before its bytes are hashed.
    if (opening_ruled_out(bytes, block.packed_length) || has_short_run_then_run(bytes, block.packed_length)) {
        known_[first] = 0;
        return 0;
    }
    const auto count = static_cast<std::size_t>(block.packed_length);
    std::vector<Answer>& same_hash = by_hash_[hash_bytes(bytes, count)];
    for (const Answer& answer : same_hash) {
        if (answer.packed_length == block.packed_length && std::memcmp(data_ + answer.offset, bytes, count) == 0) {
            known_[first] = static_cast<int8_t>(answer.exact);
            return answer.exact;
        }
    }
    if (check_ == nullptr) check_ = std::make_unique<ExactnessCheck>();
    int32_t exact = check_->check(bytes, static_cast<int64_t>(length_ - block.offset));
    // Errors read as inexact; the memo keeps -1..1.
    exact = std::clamp(exact, -1, 1);
    same_hash.push_back(Answer{block.offset, block.packed_length, exact});
    known_[first] = static_cast<int8_t>(exact);
    return exact;
}

}  // namespace kolvanelz::scan
