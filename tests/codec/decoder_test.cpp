// decompress and compressed_size on the worked example blocks of the format,
// its edge cases, and blocks whose matches reach before the
// first output byte. Each case runs against the library and the reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "input_families.hpp"
#include "kolvanelz.h"
#include "reference.hpp"

namespace {

using kolvanelz::test::Bytes;
using kolvanelz::test::bytes;
using kolvanelz::test::concat;
using kolvanelz::test::repeat;
using kolvanelz::test::slice;

struct Decoder {
    const char* name;
    int32_t (*decompress)(const uint8_t*, uint8_t*);
    int32_t (*compressed_size)(const uint8_t*);
};

const Decoder decoders[] = {
    {"library", &::decompress, &::compressed_size},
    {"reference", &reference::decompress, &reference::compressed_size},
};

struct DecodeCase {
    std::string name;
    Bytes block;
    Bytes output;  // what decompress writes (for an error: what it wrote before stopping)
    int32_t decompressed;
    int32_t size;  // compressed_size
};

// 61 62 63 four times, then 21: what the three worked examples unpack to.
Bytes abc_times_four_and_bang() {
    return bytes({0x61, 0x62, 0x63, 0x61, 0x62, 0x63, 0x61, 0x62, 0x63, 0x61, 0x62, 0x63, 0x21});
}

Bytes header(int method, int32_t size) {
    return bytes({0x00, method, size & 0xFF, (size >> 8) & 0xFF});
}

// Literal runs of 128 bytes (control byte 0x7F) and one of the rest that
// write `data` in order.
Bytes literal_runs(const Bytes& data) {
    Bytes out;
    for (size_t at = 0; at < data.size(); at += 128) {
        const size_t count = std::min<size_t>(128, data.size() - at);
        out.push_back(static_cast<uint8_t>(count - 1));
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                   data.begin() + static_cast<std::ptrdiff_t>(at + count));
    }
    return out;
}

std::vector<DecodeCase> decode_cases() {
    constexpr int32_t before_start = KOLVANELZ_ERROR_MATCH_BEFORE_START;
    std::vector<DecodeCase> cases;
    const Bytes text = abc_times_four_and_bang();

    // The three worked examples.
    cases.push_back({"method1_worked_example",
                     concat({header(0x31, 13), bytes({0x02, 0x61, 0x62, 0x63, 0xB0, 0x02, 0x00, 0x21})}), text, 13,
                     12});
    cases.push_back({"method2_worked_example",
                     concat({header(0x32, 13), bytes({0x02, 0x61, 0x62, 0x63, 0x85, 0x00, 0x02, 0x00, 0x21})}), text,
                     13, 13});
    for (int method : {0x33, 0x00, 0x30, 0xFF, 0x34, 0x80})
        cases.push_back({"stored_method_" + std::to_string(method), concat({header(method, 13), text}), text, 13, 17});

    // Byte 0 is never read.
    for (int zero : {0x01, 0x5A, 0xFF}) {
        Bytes b = cases[0].block;
        b[0] = static_cast<uint8_t>(zero);
        cases.push_back({"method1_zero_byte_" + std::to_string(zero), b, text, 13, 12});
        Bytes c = cases[1].block;
        c[0] = static_cast<uint8_t>(zero);
        cases.push_back({"method2_zero_byte_" + std::to_string(zero), c, text, 13, 13});
    }

    // Unpacked size 0: no control byte is read (the body here would be an
    // invalid match if it were).
    for (int method : {0x31, 0x32, 0x33, 0x00})
        cases.push_back({"size_zero_method_" + std::to_string(method),
                         concat({header(method, 0), bytes({0x80, 0x00, 0x00})}), Bytes{}, 0, 4});

    // Overlap: a match at distance 1 repeats the byte just written.
    cases.push_back(
        {"overlap_distance_one", concat({header(0x31, 19), bytes({0x00, 0x78, 0xF8, 0x00})}), repeat(0x78, 19), 19, 8});
    // Distance 3, length 9, then more: the copy reads what it wrote itself.
    cases.push_back({"overlap_distance_three_method2",
                     concat({header(0x32, 12), bytes({0x02, 0x61, 0x62, 0x63, 0x85, 0x00, 0x02})}), slice(text, 0, 12),
                     12, 11});

    // The last token crosses the unpacked size and is executed whole.
    cases.push_back({"literal_crosses_size", concat({header(0x31, 3), bytes({0x04, 0x61, 0x62, 0x63, 0x64, 0x65})}),
                     bytes({0x61, 0x62, 0x63, 0x64, 0x65}), 5, 10});
    cases.push_back({"match_crosses_size_method2", concat({header(0x32, 3), bytes({0x00, 0x61, 0xFF, 0x00, 0x00})}),
                     repeat(0x61, 132), 132, 9});
    cases.push_back({"match_crosses_size_method1", concat({header(0x31, 2), bytes({0x00, 0x61, 0xF8, 0x00})}),
                     repeat(0x61, 19), 19, 8});

    // Literal bytes of 0x80 and above are data, never control bytes.
    for (int method : {0x31, 0x32})
        cases.push_back({"high_literals_method_" + std::to_string(method),
                         concat({header(method, 5), bytes({0x04, 0x80, 0xFF, 0x90, 0x00, 0xA5})}),
                         bytes({0x80, 0xFF, 0x90, 0x00, 0xA5}), 5, 10});

    // Largest tokens. 0x7F: a literal run of 128 in either method.
    const Bytes data128 = kolvanelz::test::counting(128);
    for (int method : {0x31, 0x32})
        cases.push_back({"literal_run_128_method_" + std::to_string(method),
                         concat({header(method, 128), literal_runs(data128)}), data128, 128, 133});
    // Method '2' 0xFF: 131 bytes; method '1' 0xFF: 18 bytes, distance field 0x700 OR the next byte.
    {
        Bytes out = bytes({0x41, 0x42});
        for (int i = 0; i < 131; ++i) out.push_back(out[static_cast<size_t>(i)]);
        cases.push_back({"longest_match_method2",
                         concat({header(0x32, 133), bytes({0x01, 0x41, 0x42, 0xFF, 0x00, 0x01})}), out, 133, 10});
    }
    {
        const Bytes lit = kolvanelz::test::counting(2048);
        Bytes out = lit;
        for (int i = 0; i < 18; ++i) out.push_back(lit[static_cast<size_t>(i)]);  // FF FF: distance field 0x7FF, from 0
        const size_t mid = 2048 - 0x700 - 1;
        for (int i = 0; i < 18; ++i) out.push_back(out[mid + 18 + static_cast<size_t>(i)]);  // FF 00: field 0x700
        cases.push_back({"longest_match_method1_farthest",
                         concat({header(0x31, 2084), literal_runs(lit), bytes({0xFF, 0xFF, 0xFF, 0x00})}), out, 2084,
                         4 + 16 * 129 + 4});
    }

    // Far positions: method '1' at output position 40000 with distance field
    // 0x7FF copies from 37952; method '2' at 65000 with FD E7 copies from 0.
    {
        kolvanelz::test::Rng rng(kolvanelz::test::rng_state);
        const Bytes lit = kolvanelz::test::random_letters(rng, 40000, 256);
        Bytes out = concat({lit, slice(lit, 37952, 3)});
        cases.push_back({"far_position_method1", concat({header(0x31, 40003), literal_runs(lit), bytes({0x87, 0xFF})}),
                         out, 40003, 4 + 312 * 129 + 1 + 64 + 2});
        const Bytes lit2 = kolvanelz::test::random_letters(rng, 65000, 256);
        Bytes out2 = concat({lit2, slice(lit2, 0, 4)});
        cases.push_back({"far_position_method2",
                         concat({header(0x32, 65004), literal_runs(lit2), bytes({0x80, 0xFD, 0xE7})}), out2, 65004,
                         4 + 507 * 129 + 1 + 104 + 3});
        // A stored block of the largest size.
        const Bytes big = kolvanelz::test::random_letters(rng, 65535, 256);
        cases.push_back({"stored_65535", concat({header(0x33, 65535), big}), big, 65535, 65539});
        // Method '2' token stream of the largest size, the last token crossing it.
        Bytes out3 = slice(big, 0, 65534);
        for (int i = 0; i < 131; ++i) out3.push_back(big[65533]);
        cases.push_back({"method2_crosses_65535",
                         concat({header(0x32, 65535), literal_runs(slice(big, 0, 65534)), bytes({0xFF, 0x00, 0x00})}),
                         out3, 65665, 4 + 511 * 129 + 1 + 126 + 3});
    }

    // A match whose source lies before output[0]: the error of the bounded
    // decoder (and of kolvanelz_error_text), in both methods, with
    // the match as the first token or after a literal run.
    cases.push_back(
        {"method1_first_token_match", concat({header(0x31, 3), bytes({0x80, 0x00})}), Bytes{}, before_start, 6});
    cases.push_back(
        {"method2_first_token_match", concat({header(0x32, 4), bytes({0x80, 0x00, 0x00})}), Bytes{}, before_start, 7});
    cases.push_back({"method1_source_minus_one",
                     concat({header(0x31, 8), bytes({0x01, 0x61, 0x62, 0x80, 0x02, 0x02, 0x63, 0x64, 0x65})}),
                     bytes({0x61, 0x62}), before_start, 13});
    cases.push_back({"method1_source_zero",
                     concat({header(0x31, 8), bytes({0x01, 0x61, 0x62, 0x80, 0x01, 0x02, 0x63, 0x64, 0x65})}),
                     bytes({0x61, 0x62, 0x61, 0x62, 0x61, 0x63, 0x64, 0x65}), 8, 13});
    cases.push_back({"method2_source_minus_one",
                     concat({header(0x32, 8), bytes({0x01, 0x61, 0x62, 0x80, 0x00, 0x02, 0x02, 0x63, 0x64, 0x65})}),
                     bytes({0x61, 0x62}), before_start, 14});
    cases.push_back({"method2_source_zero",
                     concat({header(0x32, 8), bytes({0x01, 0x61, 0x62, 0x80, 0x00, 0x01, 0x02, 0x63, 0x64, 0x65})}),
                     bytes({0x61, 0x62, 0x61, 0x62, 0x61, 0x62, 0x63, 0x64, 0x65}), 9, 14});
    cases.push_back({"method2_distance_ffff",
                     concat({header(0x32, 7), bytes({0x02, 0x61, 0x62, 0x63, 0x80, 0xFF, 0xFF})}),
                     bytes({0x61, 0x62, 0x63}), before_start, 11});
    cases.push_back({"method1_distance_high_bits",
                     concat({header(0x31, 6), bytes({0x02, 0x61, 0x62, 0x63, 0x81, 0x00})}),  // field 0x100
                     bytes({0x61, 0x62, 0x63}), before_start, 10});
    // Far from both ends, where the fast loop decodes: a match right after a
    // literal run (a short run and a long one before it) whose source lies
    // at output[0] or one byte before it, then more runs.
    {
        kolvanelz::test::Rng rng(kolvanelz::test::rng_state);
        const Bytes after = kolvanelz::test::random_letters(rng, 1200, 256);
        for (const int32_t position : {650, 1000}) {
            const Bytes lit = kolvanelz::test::random_letters(rng, position, 256);
            for (const int method : {0x31, 0x32}) {
                const int32_t length = method == 0x31 ? 3 : 4;
                for (const int32_t distance : {position, position + 1}) {
                    const int32_t field = distance - 1;
                    const Bytes match = method == 0x31 ? bytes({0x80 | (field >> 8), field & 0xFF})
                                                       : bytes({0x80, field >> 8, field & 0xFF});
                    const int32_t size = position + length + static_cast<int32_t>(after.size());
                    const Bytes block = concat({header(method, size), literal_runs(lit), match, literal_runs(after)});
                    const std::string name = "far_after_run_" + std::to_string(position) + "_method_" +
                                             std::to_string(method) +
                                             (distance > position ? "_before_start" : "_from_zero");
                    if (distance > position) {
                        cases.push_back({name, block, lit, before_start, static_cast<int32_t>(block.size())});
                    } else {
                        cases.push_back({name, block, concat({lit, slice(lit, 0, static_cast<size_t>(length)), after}),
                                         size, static_cast<int32_t>(block.size())});
                    }
                }
            }
        }
    }
    // compressed_size reads only control bytes: the worked example with every
    // literal and distance byte changed measures the same (and decodes to an
    // error).
    cases.push_back({"measure_ignores_data_bytes",
                     concat({header(0x31, 13), bytes({0x02, 0xFF, 0xFF, 0xFF, 0xB0, 0xFF, 0x00, 0xFF})}),
                     bytes({0xFF, 0xFF, 0xFF}), before_start, 12});
    return cases;
}

void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.name;
}

class DecodeTable : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTable, ResultsAndBytes) {
    const DecodeCase& c = GetParam();
    for (const Decoder& d : decoders) {
        SCOPED_TRACE(d.name);
        EXPECT_EQ(d.compressed_size(c.block.data()), c.size);

        const size_t room = c.output.size() + 131 + 16;
        std::vector<uint8_t> out(room, 0xA5);
        const int32_t got = d.decompress(c.block.data(), out.data());
        EXPECT_EQ(got, c.decompressed);
        ASSERT_LE(c.output.size(), out.size());
        const int64_t diff = kolvanelz::test::first_difference(out.data(), c.output.data(), c.output.size());
        EXPECT_EQ(diff, -1) << "first wrong output byte at " << diff;
        if (got >= 0) {
            // Nothing is written past the returned count.
            for (size_t i = static_cast<size_t>(got); i < out.size(); ++i) {
                ASSERT_EQ(out[i], 0xA5) << "byte " << i << " written past the result";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Blocks, DecodeTable, ::testing::ValuesIn(decode_cases()), kolvanelz::test::ParamName());

}  // namespace
