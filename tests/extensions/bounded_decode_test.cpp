// kolvanelz_decompress_bounded(), kolvanelz_compressed_size_bounded() and
// kolvanelz_error_text(): one error per fault, in the order the walk meets
// them, and the same results as the trusting functions on well-formed blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <span>
#include <string>

#include "block_format.hpp"
#include "decoder_agreement.hpp"
#include "input_families.hpp"
#include "kolvanelz.h"

namespace kolvanelz::test {
namespace {

// Blocks written out as spaced hex go through the bounded decoder and the two size functions, and
// the results are held against tables of byte counts and error codes. Case tables pin the exact
// result at a boundary, with neighbouring rows one byte to either side of it. Agreement tests then
// build longer blocks, by hand or with the packers, and pass them to a shared comparison helper,
// or compare the two decoders' refusals directly. The last test stops decodes at many capacities
// and inspects the output buffer itself. Generators start from fixed states, so a failing trial
// comes back on the next run.
constexpr int32_t whole_block = -100;  // block_length: all bytes given

// One row of a table. `expected` holds either a count of bytes or an error code, since the
// functions return both through one int32_t. The size functions take no capacity, so their tables
// put 0 there and expect_each() ignores it.
struct BoundedCase {
    const char* name;
    const char* block;
    // A length other than whole_block is passed on as it stands, even when it disagrees with the
    // bytes in `block`. The row with 9 holds ten bytes, so the last literal is in memory but
    // outside what the decoder may read.
    int32_t block_length;
    int32_t capacity;
    int32_t expected;
};

// Small negative lengths such as -1 and -5 are test values themselves, so the marker for "all
// bytes" has to be a number that no row means literally.
int32_t given_length(const BoundedCase& c, const Bytes& block) {
    return c.block_length == whole_block ? static_cast<int32_t>(block.size()) : c.block_length;
}

// Each case's block through `function(block, block_length)`.
template <class Function>
void expect_each(std::span<const BoundedCase> cases, Function function) {
    for (const BoundedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes block = from_hex(c.block);
        EXPECT_EQ(function(block.data(), given_length(c, block)), c.expected);
    }
}

TEST(DecompressBounded, ReportsEachFault) {
    // Rows named "beats" hold two faults at once and fix which one wins: truncation before a match
    // that starts too early, and both before a small output. Distances are stored less one, so 80
    // 01 after a single literal asks for 2 bytes back where only 1 exists. In the rows that cross
    // the size, FF 00 00 is a match of 0x7F + 4 = 131 bytes; with the literal before it the token
    // ends at 132, so capacity 131 fails and 132 returns 132, although the header says 3.
    const BoundedCase cases[] = {
        {"no bytes", "", 0, 100, KOLVANELZ_ERROR_TRUNCATED_HEADER},
        {"header cut", "00 31 05", whole_block, 100, KOLVANELZ_ERROR_TRUNCATED_HEADER},
        {"negative length", "00 31 00 00", -1, 100, KOLVANELZ_ERROR_TRUNCATED_HEADER},
        {"stored body cut", "00 33 05 00 | 61 62 63 64", whole_block, 100, KOLVANELZ_ERROR_TRUNCATED_BODY},
        {"stored body cut beats small output", "00 33 05 00 | 61 62 63 64", whole_block, 2,
         KOLVANELZ_ERROR_TRUNCATED_BODY},
        {"stored output one short", "00 33 05 00 | 61 62 63 64 65", whole_block, 4, KOLVANELZ_ERROR_OUTPUT_TOO_SMALL},
        {"stored output exact", "00 33 05 00 | 61 62 63 64 65", whole_block, 5, 5},
        {"stored empty, negative capacity", "00 FF 00 00", whole_block, -1, 0},
        {"no first control byte", "00 31 05 00", whole_block, 100, KOLVANELZ_ERROR_TRUNCATED_BODY},
        {"no next control byte", "00 31 05 00 | 00 61", whole_block, 100, KOLVANELZ_ERROR_TRUNCATED_BODY},
        {"literal bytes cut", "00 31 05 00 | 04 61 62 63 64", whole_block, 100, KOLVANELZ_ERROR_TRUNCATED_BODY},
        {"literal cut beats small output", "00 31 05 00 | 04 61 62", whole_block, 0, KOLVANELZ_ERROR_TRUNCATED_BODY},
        {"short distance byte cut", "00 31 05 00 | 00 61 | 80", whole_block, 100, KOLVANELZ_ERROR_TRUNCATED_BODY},
        {"long distance bytes cut", "00 32 05 00 | 00 61 | 80 00", whole_block, 100, KOLVANELZ_ERROR_TRUNCATED_BODY},
        {"distance cut beats match before start", "00 32 05 00 | 80 FF", whole_block, 100,
         KOLVANELZ_ERROR_TRUNCATED_BODY},
        {"block_length hides the tail", "00 31 05 00 | 04 61 62 63 64 65", 9, 100, KOLVANELZ_ERROR_TRUNCATED_BODY},
        {"match as first token", "00 31 05 00 | 80 00", whole_block, 100, KOLVANELZ_ERROR_MATCH_BEFORE_START},
        {"short match one byte too far", "00 31 05 00 | 00 61 | 80 01", whole_block, 100,
         KOLVANELZ_ERROR_MATCH_BEFORE_START},
        {"long match one byte too far", "00 32 05 00 | 00 61 | 80 00 01", whole_block, 100,
         KOLVANELZ_ERROR_MATCH_BEFORE_START},
        {"long match from 65536 back", "00 32 05 00 | 00 61 | 80 FF FF", whole_block, 100,
         KOLVANELZ_ERROR_MATCH_BEFORE_START},
        {"match before start beats small output", "00 31 05 00 | 00 61 | 80 01", whole_block, 1,
         KOLVANELZ_ERROR_MATCH_BEFORE_START},
        {"no capacity", "00 31 01 00 | 00 61", whole_block, 0, KOLVANELZ_ERROR_OUTPUT_TOO_SMALL},
        {"literal past capacity", "00 31 03 00 | 02 61 62 63", whole_block, 2, KOLVANELZ_ERROR_OUTPUT_TOO_SMALL},
        {"match past capacity", "00 31 06 00 | 02 61 62 63 | 80 02", whole_block, 5, KOLVANELZ_ERROR_OUTPUT_TOO_SMALL},
        {"last literal crosses the size, capacity is the size", "00 31 03 00 | 04 61 62 63 64 65", whole_block, 3,
         KOLVANELZ_ERROR_OUTPUT_TOO_SMALL},
        {"last literal crosses the size, capacity holds it", "00 31 03 00 | 04 61 62 63 64 65", whole_block, 5, 5},
        {"last match crosses the size, one short", "00 32 03 00 | 00 61 | FF 00 00", whole_block, 131,
         KOLVANELZ_ERROR_OUTPUT_TOO_SMALL},
        {"last match crosses the size, capacity holds it", "00 32 03 00 | 00 61 | FF 00 00", whole_block, 132, 132},
        {"bytes after the block are not read", "00 31 01 00 | 00 61 | FF FF", whole_block, 1, 1},
    };
    for (const BoundedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes block = from_hex(c.block);
        // The extra byte keeps the vector from being empty, so data() is a real pointer even for
        // the rows with capacity 0 or -1. The decoder is still told the row's own capacity.
        Bytes output(static_cast<size_t>(c.capacity > 0 ? c.capacity : 0) + 1, 0);
        EXPECT_EQ(kolvanelz_decompress_bounded(block.data(), given_length(c, block), output.data(), c.capacity),
                  c.expected)
            << kolvanelz_error_text(c.expected);
    }
}

TEST(CompressedSizeBounded, ReportsOnlyHeaderAndTruncation) {
    // Measuring produces no output, so neither a match before the start nor a capacity can be an
    // error here. In 80 00 | 80 00 each match gives 3 bytes: after the first, 3 of 5 are covered,
    // after the second 6, and the walk ends at 4 + 2 + 2 = 8 bytes read. The result counts packed
    // bytes, header included, so the token that crosses the size gives 4 + 2 + 3 = 9.
    const BoundedCase cases[] = {
        {"no bytes", "", 0, 0, KOLVANELZ_ERROR_TRUNCATED_HEADER},
        {"header cut", "00 31 05", whole_block, 0, KOLVANELZ_ERROR_TRUNCATED_HEADER},
        {"negative length", "00 31 00 00", -5, 0, KOLVANELZ_ERROR_TRUNCATED_HEADER},
        {"stored body cut", "00 33 05 00 | 61 62 63 64", whole_block, 0, KOLVANELZ_ERROR_TRUNCATED_BODY},
        {"stored body exact", "00 30 05 00 | 61 62 63 64 65", whole_block, 0, 9},
        {"stored empty", "00 FF 00 00", whole_block, 0, 4},
        {"no first control byte", "00 31 05 00", whole_block, 0, KOLVANELZ_ERROR_TRUNCATED_BODY},
        {"literal bytes cut", "00 31 05 00 | 04 61 62 63 64", whole_block, 0, KOLVANELZ_ERROR_TRUNCATED_BODY},
        {"literal bytes exact", "00 31 05 00 | 04 61 62 63 64 65", whole_block, 0, 10},
        {"short distance byte cut", "00 31 05 00 | 00 61 | 80", whole_block, 0, KOLVANELZ_ERROR_TRUNCATED_BODY},
        {"long distance bytes cut", "00 32 05 00 | 00 61 | 80 00", whole_block, 0, KOLVANELZ_ERROR_TRUNCATED_BODY},
        {"a match before the start is measured", "00 31 05 00 | 80 00 | 80 00", whole_block, 0, 8},
        {"empty token block reads no control byte", "00 32 00 00", whole_block, 0, 4},
        {"last token crosses the size", "00 32 03 00 | 00 61 | FF 00 00", whole_block, 0, 9},
    };
    expect_each(cases, kolvanelz_compressed_size_bounded);
}

// The header's size, whatever the body holds: the data a decoder's result
// starts with, never the bytes a last token writes past it.
TEST(UnpackedSize, ReadsOnlyTheHeader) {
    // A negative length is a bad argument here, whereas the decoder and compressed_size_bounded()
    // call it a truncated header. The literal run of five in a block of three still gives 3, where
    // the decoder would return 5.
    const BoundedCase cases[] = {
        {"no bytes", "", 0, 0, KOLVANELZ_ERROR_TRUNCATED_HEADER},
        {"header cut", "00 31 05", whole_block, 0, KOLVANELZ_ERROR_TRUNCATED_HEADER},
        {"negative length", "00 31 05 00", -1, 0, KOLVANELZ_ERROR_BAD_ARGUMENT},
        {"last literal run crosses the size", "00 31 03 00 | 04 61 62 63 64 65", whole_block, 0, 3},
        {"little-endian, no body needed", "00 33 34 12", whole_block, 0, 0x1234},
        {"largest, any zero and method byte", "7E FF FF FF", whole_block, 0, 65535},
        {"empty", "00 32 00 00", whole_block, 0, 0},
    };
    expect_each(cases, kolvanelz_unpacked_size);
    // The claimed length of 4 would be enough for a header, so the null pointer alone must cause
    // the error.
    EXPECT_EQ(kolvanelz_unpacked_size(nullptr, 4), KOLVANELZ_ERROR_BAD_ARGUMENT);
}

// The trusting decoder reports a match before the start as the bounded one
// does, so that kolvanelz_error_text() names what happened.
TEST(ErrorText, TheTrustingDecodersErrorIsTheBoundedOnes) {
    // Both methods are covered: a match with no output before it, and one that reaches 2 back
    // after a single byte.
    for (const char* hex : {"00 31 05 00 | 80 00", "00 32 05 00 | 00 61 | 80 00 01"}) {
        SCOPED_TRACE(hex);
        const Bytes block = from_hex(hex);
        // kolvanelz_decompress() is given no capacity, so the buffer must hold the header's 5
        // bytes plus the furthest that a last token can run past them.
        Bytes out(5 + KOLVANELZ_MAX_OVERSHOOT);
        const int32_t trusting = kolvanelz_decompress(block.data(), out.data());
        EXPECT_EQ(trusting, KOLVANELZ_ERROR_MATCH_BEFORE_START);
        EXPECT_EQ(trusting, kolvanelz_decompress_bounded(block.data(), static_cast<int32_t>(block.size()), out.data(),
                                                         static_cast<int32_t>(out.size())));
        EXPECT_STREQ(kolvanelz_error_text(trusting), "a match reaches before the start of the output");
    }
}

TEST(ErrorText, NamesEachErrorAndNothingElse) {
    const int32_t errors[] = {KOLVANELZ_ERROR_TRUNCATED_HEADER,   KOLVANELZ_ERROR_TRUNCATED_BODY,
                              KOLVANELZ_ERROR_MATCH_BEFORE_START, KOLVANELZ_ERROR_OUTPUT_TOO_SMALL,
                              KOLVANELZ_ERROR_NO_MEMORY,          KOLVANELZ_ERROR_BAD_ARGUMENT};
    // These two texts are the baselines: one for results that are not errors, one for a negative
    // code that is not in the list. A listed error that fell through to either would fail the
    // comparisons below.
    const std::string no_error = kolvanelz_error_text(0);
    const std::string unknown = kolvanelz_error_text(-7);
    std::set<std::string> texts;
    for (const int32_t code : errors) {
        const std::string text = kolvanelz_error_text(code);
        EXPECT_FALSE(text.empty());
        EXPECT_NE(text, no_error);
        EXPECT_NE(text, unknown);
        texts.insert(text);
    }
    // The set keeps equal texts once, so its size falls below the number of codes as soon as two
    // of them read the same.
    EXPECT_EQ(texts.size(), std::size(errors)) << "two errors share a text";
    // Results of 0 and above are byte counts, so a caller may pass any result straight to
    // kolvanelz_error_text(), up to the largest int32_t.
    for (const int32_t count : {0, 1, 65535, INT32_MAX}) EXPECT_EQ(kolvanelz_error_text(count), no_error);
    for (const int32_t other : {-7, -100, INT32_MIN}) EXPECT_EQ(kolvanelz_error_text(other), unknown);
}

// A block whose tokens start with literal runs up to `position` (bytes
// 0, 1, 2, ...), then `match` (a match token), for the far positions, and
// literal runs of `after` bytes after it.
Bytes far_match_block(uint8_t method, int32_t position, const Bytes& match, int32_t match_length, int32_t after = 0) {
    // The header has two bytes for the size, so the sum must stay within 65535; the largest used
    // here is 65000 + 7. `match_length` must be the length that `match` encodes, because nothing
    // here reads it from the token.
    const int32_t size = position + match_length + after;
    Bytes block{0, method, static_cast<uint8_t>(size & 0xFF), static_cast<uint8_t>(size >> 8)};
    // Splits `count` bytes into runs no longer than the format allows; a count of 0 adds nothing.
    // The control byte is the run's length less one, which keeps its top bit clear, as a set top
    // bit marks a match.
    const auto add_runs = [&block](int32_t count) {
        for (int32_t done = 0; done < count;) {
            const int32_t run = std::min(format::max_literal_run, count - done);
            block.push_back(static_cast<uint8_t>(run - 1));
            // The values go up in sevens, modulo 256. As 7 is odd, they repeat only after 256
            // bytes, so a match copied from a slightly wrong distance gives different bytes.
            // `done` starts at 0 in each call, so the runs after the match begin the pattern
            // again.
            for (int32_t i = 0; i < run; ++i) block.push_back(static_cast<uint8_t>((done + i) * 7));
            done += run;
        }
    };
    add_runs(position);
    block.insert(block.end(), match.begin(), match.end());
    add_runs(after);
    return block;
}

TEST(BoundedAgreement, HandMadeBlocks) {
    // In the first block, 02 announces 3 literals. B0 02 holds length bits 6, so 6 + 3 = 9 bytes,
    // and a distance of 2 + 1 = 3: the match reads bytes that it has itself just written. One more
    // literal makes 13, the 0D of the header. Method '2' adds 4 to its length bits instead, so 85
    // gives the same 9. F8 00 copies 18 bytes from 1 back, which with its literal makes 0x13.
    const char* const blocks[] = {
        "00 31 0D 00 | 02 61 62 63 | B0 02 | 00 21",     // literal, overlapping match, literal
        "00 32 0D 00 | 02 61 62 63 | 85 00 02 | 00 21",  // the same in method '2'
        "00 33 0D 00 | 61 62 63 61 62 63 61 62 63 61 62 63 21",
        "7E 31 0D 00 | 02 61 62 63 | B0 02 | 00 21",  // any zero byte
        "00 31 13 00 | 00 78 | F8 00",                // a match repeating one byte
        "00 31 03 00 | 04 61 62 63 64 65",            // the last literal run crosses the size
        "00 32 03 00 | 00 61 | FF 00 00",             // the last match crosses the size by 129
        "00 00 03 00 | 81 82 83",                     // stored, whatever the method byte
        "00 30 03 00 | 00 01 02",
        "00 33 03 00 | 7F 80 FF",
        "00 FF 03 00 | 61 62 63",
        "00 31 00 00",  // empty, every method
        "00 32 00 00",
        "00 33 00 00",
        "00 31 82 00 | 7F 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E "
        "1F 20 21 22 23 24 25 26 27 28 29 2A 2B 2C 2D 2E 2F 30 31 32 33 34 35 36 37 38 39 3A 3B 3C 3D 3E 3F 40 41 42 "
        "43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 51 52 53 54 55 56 57 58 59 5A 5B 5C 5D 5E 5F 60 61 62 63 64 65 66 "
        "67 68 69 6A 6B 6C 6D 6E 6F 70 71 72 73 74 75 76 77 78 79 7A 7B 7C 7D 7E 7F | 01 80 81",  // longest run, high
                                                                                                  // bytes
    };
    for (const char* hex : blocks) {
        SCOPED_TRACE(hex);
        expect_bounded_agrees(from_hex(hex));
    }
    {
        SCOPED_TRACE("method '1' at 40000 from 2048 back");
        // FF FF sets all the length and distance bits of method '1': 15 + 3 = 18 bytes from 2047 +
        // 1 = 2048 back.
        expect_bounded_agrees(far_match_block(format::method_short, 40000, from_hex("FF FF"), 18));
    }
    {
        SCOPED_TRACE("method '2' at 65000 from position 0");
        // 0xFDE7 is 64999, so the distance is 65000 and the source is exactly output[0]. The
        // length is 3 + 4 = 7.
        expect_bounded_agrees(far_match_block(format::method_long, 65000, from_hex("83 FD E7"), 7));
    }
}

// Far from both ends, where the fast loop decodes: a match right after a
// literal run (a short run and a long one before it) from output[0] decodes
// as the trusting decoder decodes it, and one from a byte before output[0]
// is refused as that decoder refuses it.
TEST(BoundedAgreement, FarMatchAfterARun) {
    for (const uint8_t method : {format::method_short, format::method_long}) {
        // Cut into runs of 128, 650 bytes end in a run of 10 and 1000 in one of 104, which gives
        // the short and the long run before the match.
        for (const int32_t position : {650, 1000}) {
            // The first distance reaches output[0] exactly, the second one byte before it.
            for (const int32_t distance : {position, position + 1}) {
                SCOPED_TRACE("method " + std::to_string(method) + " at " + std::to_string(position) + " from " +
                             std::to_string(distance) + " back");
                // For distance 650 the field is 649, or 0x289: method '1' puts the 2 in the low
                // bits of its control byte and writes 82 89, while method '2' writes 80 02 89.
                // Both stay within the 2048 that method '1' can reach.
                const int32_t field = distance - 1;
                // The shortest match has all its length bits zero, so the control byte needs
                // nothing but 0x80 and, in method '1', the top of the distance.
                const int32_t length = format::limits_for(method).min_match;
                const Bytes match = method == format::method_short
                                        ? Bytes{static_cast<uint8_t>(0x80 | (field >> 8)), static_cast<uint8_t>(field)}
                                        : Bytes{0x80, static_cast<uint8_t>(field >> 8), static_cast<uint8_t>(field)};
                // The 1200 literals after the match keep it away from the end of the block and of
                // the output.
                const Bytes block = far_match_block(method, position, match, length, 1200);
                if (distance == position) {
                    expect_bounded_agrees(block);
                    continue;
                }
                // These blocks are longer than their data, because nearly all of it is literals:
                // 650 + 3 + 1200 = 1853 bytes take 4 + 656 + 2 + 1210 = 1872 in method '1'. The
                // block's size plus the overshoot is therefore room enough for the decoder that
                // knows no capacity.
                Bytes out(block.size() + KOLVANELZ_MAX_OVERSHOOT);
                EXPECT_EQ(kolvanelz_decompress(block.data(), out.data()), KOLVANELZ_ERROR_MATCH_BEFORE_START);
                EXPECT_EQ(kolvanelz_decompress_bounded(block.data(), static_cast<int32_t>(block.size()), out.data(),
                                                       static_cast<int32_t>(out.size())),
                          KOLVANELZ_ERROR_MATCH_BEFORE_START);
            }
        }
    }
}

// Blocks as both packers write them, over inputs of every kind; the pad byte
// that may follow is part of the bytes after the block.
TEST(BoundedAgreement, PackedBlocks) {
    Rng rng(0x2024u);
    const int trials = long_tests() ? 400 : 40;
    for (int trial = 0; trial < trials; ++trial) {
        const auto size = static_cast<int32_t>(rng.below(3000));
        // The alphabet goes by trial % 5 and the generator by trial % 2. As 5 and 2 share no
        // factor, ten trials in a row meet all ten pairs, and the default 40 trials meet each pair
        // four times.
        const int alphabet = std::initializer_list<int>{1, 2, 3, 16, 256}.begin()[trial % 5];
        const Bytes input = trial % 2 == 0 ? random_letters(rng, size, alphabet) : short_copies(rng, size, alphabet);
        for (const bool optimal : {false, true}) {
            SCOPED_TRACE((optimal ? "optimal, " : "greedy, ") + std::to_string(size) + " bytes");
            Bytes block(static_cast<size_t>(kolvanelz_compress_bound(size)));
            const int32_t length = optimal ? kolvanelz_compress_optimal(input.data(), block.data(), size)
                                           : compress(input.data(), block.data(), size);
            // Cut to the length the packer returned, so that unused bytes of the bound are not
            // taken for part of the block.
            block.resize(static_cast<size_t>(length));
            expect_bounded_agrees(block);
        }
        // The checks do not stop the loop by themselves. Leaving after the first bad trial keeps
        // the log to one input, with both packers already tried on it.
        if (HasFailure()) return;
    }
}

// A decode that the capacity stops: the error, nothing written at or past
// the capacity, and below it the bytes of decompress() but for the last few,
// where the copies that run past their tokens while far from the ends may
// leave bytes that a later token would have written again.
TEST(DecompressBounded, StoppedByTheCapacityWritesOnlyBelowIt) {
    constexpr uint8_t untouched = 0xA5;
    // Bytes kept behind the capacity in the same buffer, so that a write past it lands in memory
    // the test owns and can look at.
    constexpr int32_t guard = 32;
    // The longest token and a copy's overrun past it.
    constexpr int32_t not_yet_final = format::max_overshoot_long + 1 + 16;
    // `method` is the one that compress() is expected to choose for these bytes, not a setting
    // passed to it.
    struct Input {
        const char* name;
        Bytes bytes;
        uint8_t method;
    };
    Rng rng(0x51u);
    const Input inputs[] = {
        {"short copies, method '1'", short_copies(rng, 6000, 4), format::method_short},
        {"tiles, method '2'", tiles(rng, 6000), format::method_long},
    };
    for (const Input& input : inputs) {
        SCOPED_TRACE(input.name);
        const auto size = static_cast<int32_t>(input.bytes.size());
        Bytes block(static_cast<size_t>(kolvanelz_compress_bound(size)));
        block.resize(static_cast<size_t>(compress(input.bytes.data(), block.data(), size)));
        // The packer chooses the method from the data. Without this check a change in that choice
        // could leave one method's decoding untested while the test still passed.
        ASSERT_EQ(block[format::method_offset], input.method);
        const auto block_length = static_cast<int32_t>(block.size());
        // The capacity stays below the unpacked size, so no decode can finish. Each value up to
        // 300 is tried, where the start of the output is near, and then one in 97.
        for (int32_t capacity = 0; capacity < size; capacity += capacity < 300 ? 1 : 97) {
            SCOPED_TRACE("capacity " + std::to_string(capacity));
            // Filled afresh for each capacity, so that bytes from an earlier decode cannot pass
            // for bytes written by this one.
            Bytes output(static_cast<size_t>(capacity + guard), untouched);
            ASSERT_EQ(kolvanelz_decompress_bounded(block.data(), block_length, output.data(), capacity),
                      KOLVANELZ_ERROR_OUTPUT_TOO_SMALL);
            ASSERT_TRUE(std::all_of(output.begin() + capacity, output.end(), [](uint8_t b) { return b == untouched; }));
            // For capacities smaller than the margin this is 0 and the comparison below is empty;
            // only the error and the guard bytes are checked then.
            const int32_t final_below = std::max(capacity - not_yet_final, 0);
            // The packer's input stands in for a full decode, since unpacking the block gives
            // those bytes back.
            ASSERT_TRUE(std::equal(output.begin(), output.begin() + final_below, input.bytes.begin()));
        }
    }
}

}  // namespace
}  // namespace kolvanelz::test
