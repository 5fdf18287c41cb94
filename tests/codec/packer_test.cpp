// The packers, from one table: pack_block with the exhaustive search and
// pack_block_from_matches over the tree's tables (one method each), and the
// packers of whole inputs (compress() itself, compress_exhaustive, compress
// with the tree only), on the packing examples and against the reference on
// generated inputs: the returned length, every byte up to it (the pad byte
// over two buffer fillings), and nothing written where it must not be.
#include <gtest/gtest.h>

#include <climits>
#include <span>
#include <string>
#include <vector>

#include "binary_tree_finder.hpp"
#include "compress.hpp"
#include "compress_cases.hpp"
#include "guarded_output.hpp"
#include "input_families.hpp"
#include "kolvanelz.h"
#include "pack_block.hpp"
#include "reference.hpp"

namespace {

using kolvanelz::test::Bytes;
using kolvanelz::test::bytes;
using kolvanelz::test::concat;
using kolvanelz::test::counting;
using kolvanelz::test::repeat;
using kolvanelz::test::slice;

using kolvanelz::test::bound;
using kolvanelz::test::expect_guard_untouched;
using kolvanelz::test::fills;

std::string method_name(uint8_t method) {
    return "method 0x" + kolvanelz::test::hex(&method, 1);
}

// ---- The three packers of one method ---------------------------------------

using Packed = kolvanelz::test::GuardedOutput;

using PackFn = Packed (*)(const Bytes&, uint8_t method, uint8_t fill);

Packed with_buffer(const Bytes& input, uint8_t fill) {
    return kolvanelz::test::guarded_output(input.size(), fill);
}

Packed reference_pack(const Bytes& input, uint8_t method, uint8_t fill) {
    Packed p = with_buffer(input, fill);
    p.length = reference::pack_block(input.data(), p.buffer.data(), static_cast<int32_t>(input.size()), method);
    return p;
}

Packed library_pack(const Bytes& input, uint8_t method, uint8_t fill) {
    Packed p = with_buffer(input, fill);
    p.length = kolvanelz::pack_block(input.data(), p.buffer.data(), static_cast<int32_t>(input.size()), method);
    return p;
}

// pack_block_from_matches with the table that find_all_matches gives for the
// method with the greedy windows; packed_size_from_matches must count the
// same length without writing.
Packed table_pack(const Bytes& input, uint8_t method, uint8_t fill) {
    std::vector<kolvanelz::Match> short_matches(input.size()), long_matches(input.size());
    const int32_t n = static_cast<int32_t>(input.size());
    kolvanelz::find_all_matches(input.data(), n, kolvanelz::SearchWindows{2047, 65535}, short_matches.data(),
                                long_matches.data());
    const kolvanelz::Match* matches = method == 0x31 ? short_matches.data() : long_matches.data();
    Packed p = with_buffer(input, fill);
    p.length = kolvanelz::pack_block_from_matches(input.data(), p.buffer.data(), n, method, matches);
    EXPECT_EQ(kolvanelz::packed_size_from_matches(n, method, matches), p.length) << "counted size, method " << method;
    return p;
}

struct Packer {
    const char* name;
    PackFn pack;
};

const Packer library_packers[] = {{"pack_block", &library_pack}, {"pack_block_from_matches", &table_pack}};
const Packer all_packers[] = {
    {"reference", &reference_pack}, {"pack_block", &library_pack}, {"pack_block_from_matches", &table_pack}};

// The packer writes exactly the returned number of bytes and nothing beyond.
void expect_nothing_past(const Packed& p, uint8_t fill) {
    for (size_t i = static_cast<size_t>(p.length); i < p.buffer.size(); ++i) {
        ASSERT_EQ(p.buffer[i], fill) << "byte " << i << " written past the returned length " << p.length;
    }
}

// ---- pack_block on the worked example blocks of the format ------------

struct PackCase {
    std::string name;
    Bytes input;
    uint8_t method;
    Bytes block;
};

std::vector<PackCase> pack_cases() {
    const Bytes xabcd =
        bytes({0x58, 0x41, 0x42, 0x43, 0x44, 0x59, 0x41, 0x42, 0x43, 0x44, 0x5A, 0x41, 0x42, 0x43, 0x44});
    const Bytes a_to_g = bytes({0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47});
    const Bytes twice = concat({counting(150), counting(150)});
    Bytes eight_matches;
    for (int i = 0; i < 8; ++i) eight_matches.insert(eight_matches.end(), {0xF8, 0x95});
    return {
        {"xabcd_method1", xabcd, 0x31,
         bytes({0x00, 0x31, 0x0F, 0x00, 0x05, 0x58, 0x41, 0x42, 0x43, 0x44, 0x59, 0x88, 0x04, 0x00, 0x5A, 0x88, 0x04})},
        {"xabcd_method2", xabcd, 0x32,
         bytes({0x00, 0x32, 0x0F, 0x00, 0x05, 0x58, 0x41, 0x42, 0x43, 0x44, 0x59, 0x80, 0x00, 0x04, 0x00, 0x5A, 0x80,
                0x00, 0x04})},
        {"xabcd_stored", xabcd, 0x33, concat({bytes({0x00, 0x33, 0x0F, 0x00}), xabcd})},
        {"run40_method1", repeat(0x41, 40), 0x31,
         bytes({0x00, 0x31, 0x28, 0x00, 0x00, 0x41, 0xF8, 0x00, 0xF8, 0x00, 0x80, 0x00})},
        {"run40_method2", repeat(0x41, 40), 0x32, bytes({0x00, 0x32, 0x28, 0x00, 0x00, 0x41, 0xA3, 0x00, 0x00})},
        {"a_to_g_method1", a_to_g, 0x31, concat({bytes({0x00, 0x31, 0x07, 0x00, 0x06}), a_to_g})},
        {"a_to_g_method2", a_to_g, 0x32, concat({bytes({0x00, 0x32, 0x07, 0x00, 0x06}), a_to_g})},
        {"empty_method1", Bytes{}, 0x31, bytes({0x00, 0x31, 0x00, 0x00})},
        {"empty_method2", Bytes{}, 0x32, bytes({0x00, 0x32, 0x00, 0x00})},
        {"empty_stored", Bytes{}, 0x33, bytes({0x00, 0x33, 0x00, 0x00})},
        {"stored_other_method_byte", a_to_g, 0x00, concat({bytes({0x00, 0x00, 0x07, 0x00}), a_to_g})},
        {"stored_method_byte_ff", a_to_g, 0xFF, concat({bytes({0x00, 0xFF, 0x07, 0x00}), a_to_g})},
        {"counting130_method1", counting(130), 0x31,
         concat({bytes({0x00, 0x31, 0x82, 0x00, 0x7F}), counting(128), bytes({0x01, 0x80, 0x81})})},
        {"counting130_method2", counting(130), 0x32,
         concat({bytes({0x00, 0x32, 0x82, 0x00, 0x7F}), counting(128), bytes({0x01, 0x80, 0x81})})},
        {"counting256_method1", counting(256), 0x31,
         concat({bytes({0x00, 0x31, 0x00, 0x01, 0x7F}), counting(128), bytes({0x7F}), slice(counting(256), 128, 128)})},
        {"twice150_method1", twice, 0x31,
         concat({bytes({0x00, 0x31, 0x2C, 0x01, 0x7F}), counting(128), bytes({0x15}), slice(counting(150), 128, 22),
                 eight_matches, bytes({0x98, 0x95})})},
        {"twice150_method2", twice, 0x32,
         concat({bytes({0x00, 0x32, 0x2C, 0x01, 0x7F}), counting(128), bytes({0x15}), slice(counting(150), 128, 22),
                 bytes({0xFF, 0x00, 0x95, 0x8F, 0x00, 0x95})})},
    };
}

void PrintTo(const PackCase& c, std::ostream* os) {
    *os << c.name;
}

class PackBlockExamples : public ::testing::TestWithParam<PackCase> {};

TEST_P(PackBlockExamples, ExactBytes) {
    const PackCase& c = GetParam();
    for (const Packer& p : all_packers) {
        for (uint8_t fill : fills) {
            SCOPED_TRACE(std::string(p.name) + " fill " + std::to_string(fill));
            const Packed got = p.pack(c.input, c.method, fill);
            EXPECT_EQ(got.length, static_cast<int32_t>(c.block.size()));
            EXPECT_EQ(kolvanelz::test::hex(got.buffer.data(), c.block.size()), kolvanelz::test::hex(c.block));
            expect_nothing_past(got, fill);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Examples, PackBlockExamples, ::testing::ValuesIn(pack_cases()), kolvanelz::test::ParamName());

// ---- The packers of whole inputs ------------------------------------------

using CompressFn = Packed (*)(const Bytes&, uint8_t fill);

// compress() as it runs where the chains spend their budget at once: every
// match from the tree, the trials measured from its tables.
int32_t compress_tree_only(const uint8_t* input, uint8_t* output, int32_t length) {
    return kolvanelz::compress_with_chain_budget(input, output, length, 0);
}

// A packer of whole inputs into a guarded buffer of `fill` bytes.
template <int32_t (*Pack)(const uint8_t*, uint8_t*, int32_t)>
Packed pack_whole(const Bytes& input, uint8_t fill) {
    Packed p = with_buffer(input, fill);
    p.length = Pack(input.data(), p.buffer.data(), static_cast<int32_t>(input.size()));
    return p;
}

struct Compressor {
    const char* name;
    CompressFn compress;
    bool quick_on_64_kib;  // run on the 64 KiB inputs outside the long run too
};

// Every packer of whole inputs, the reference first: the examples hold each
// one to the format's bytes, the generated inputs hold the others to the
// reference.
const Compressor compressors[] = {
    {"reference", &pack_whole<reference::compress>, false},
    {"compress", &pack_whole<kolvanelz_compress>, false},  // the library's exported function
    {"compress_exhaustive", &pack_whole<kolvanelz::compress_exhaustive>, false},
    {"compress with the tree only", &pack_whole<compress_tree_only>, true},
};
const Compressor& reference_compressor = compressors[0];

// ---- The packing examples --------------------------------------------------

class CompressExamples : public ::testing::TestWithParam<kolvanelz::test::CompressCase> {};

TEST_P(CompressExamples, TrialLengths) {
    const auto& c = GetParam();
    const uint8_t methods[] = {0x31, 0x32, 0x33};
    for (const Packer& p : all_packers) {
        for (int m = 0; m < 3; ++m) {
            SCOPED_TRACE(std::string(p.name) + " " + method_name(methods[m]));
            EXPECT_EQ(p.pack(c.input, methods[m], 0xA5).length, c.trials[m]);
        }
    }
}

TEST_P(CompressExamples, ExactBytesAndPad) {
    const auto& c = GetParam();
    for (const Compressor& compressor : compressors) {
        for (uint8_t fill : fills) {
            SCOPED_TRACE(std::string(compressor.name) + " fill " + std::to_string(fill));
            const Packed r = compressor.compress(c.input, fill);
            EXPECT_EQ(r.length, static_cast<int32_t>(c.block.size()) + (c.pad == kolvanelz::test::no_pad ? 0 : 1));
            EXPECT_EQ(kolvanelz::test::hex(r.buffer.data(), c.block.size()), kolvanelz::test::hex(c.block));
            if (c.pad != kolvanelz::test::no_pad) {
                EXPECT_EQ(r.buffer[c.block.size()], c.pad == kolvanelz::test::caller_byte ? fill : c.pad) << "pad byte";
            }
            expect_guard_untouched(r, c.input.size(), fill);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Examples, CompressExamples, ::testing::ValuesIn(kolvanelz::test::compress_cases()),
                         kolvanelz::test::ParamName());

TEST(CompressExhaustiveRefusedLength, ReturnsZeroAndWritesNothing) {
    const Bytes input(100000, 0x41);
    for (int32_t length : {-1, INT32_MIN, 65536, 100000}) {
        SCOPED_TRACE("length " + std::to_string(length));
        Bytes out(4096, 0xC3);
        EXPECT_EQ(kolvanelz::compress_exhaustive(input.data(), out.data(), length), 0);
        EXPECT_EQ(kolvanelz::test::first_difference(out.data(), Bytes(4096, 0xC3).data(), out.size()), -1);
    }
}

// ---- Against the reference on generated inputs -----------------------------

// Every method byte that changes what pack_block does: the two token
// methods, the stored '3', and other bytes that also mean stored.
constexpr uint8_t pack_methods[] = {0x31, 0x32, 0x33, 0x00, 0xFF};

// Same length, same bytes up to it, nothing written past it.
::testing::AssertionResult same_pack(const Packed& got, const Packed& want, uint8_t fill) {
    if (got.length != want.length)
        return ::testing::AssertionFailure() << "length " << got.length << ", the reference " << want.length;
    const int64_t diff =
        kolvanelz::test::first_difference(got.buffer.data(), want.buffer.data(), static_cast<size_t>(want.length));
    if (diff >= 0)
        return ::testing::AssertionFailure() << "first different byte at offset " << diff << " of " << want.length
                                             << ": " << int{got.buffer[static_cast<size_t>(diff)]} << ", the reference "
                                             << int{want.buffer[static_cast<size_t>(diff)]};
    for (size_t i = static_cast<size_t>(got.length); i < got.buffer.size(); ++i)
        if (got.buffer[i] != fill)
            return ::testing::AssertionFailure() << "byte " << i << " written past the returned length " << got.length;
    return ::testing::AssertionSuccess();
}

void expect_packer_agrees(const Bytes& input, const Packer& packer) {
    for (uint8_t method : pack_methods) {
        const Packed want = reference_pack(input, method, 0xA5);
        for (uint8_t fill : fills) {
            EXPECT_TRUE(same_pack(packer.pack(input, method, fill), want, fill))
                << packer.name << " " << method_name(method) << " fill " << int{fill};
        }
    }
}

// Over both buffer fillings, so that the pad byte is compared too. The whole
// buffer is the packers' scratch: only the guard past it must stay as it was.
void expect_compress_agrees(const Bytes& input, const Compressor& compressor,
                            std::vector<uint8_t> fillings = {fills[0], fills[1]}) {
    for (uint8_t fill : fillings) {
        SCOPED_TRACE(std::string(compressor.name) + " fill " + std::to_string(fill));
        const Packed want = reference_compressor.compress(input, fill);
        const Packed got = compressor.compress(input, fill);
        ASSERT_EQ(got.length, want.length);
        const int64_t diff =
            kolvanelz::test::first_difference(got.buffer.data(), want.buffer.data(), static_cast<size_t>(want.length));
        EXPECT_EQ(diff, -1) << "first different byte at offset " << diff << " of " << want.length;
        expect_guard_untouched(got, input.size(), fill);
    }
}

// ---- A method '1' trial sure to lose ---------------------------------------

// compress() stops the method '1' trial once that block is sure to be longer
// than the shorter of the other two; the pad byte must still be the one the
// whole trials leave. Each input is built for one relation of the three
// trial lengths, which the reference's own trials confirm first.
struct TrialLengths {
    int32_t short_block, long_block, stored;
};

struct LosingShortTrial {
    const char* name;
    Bytes input;
    bool (*shape)(const TrialLengths&);
    const char* shape_text;
};

std::vector<LosingShortTrial> losing_short_trials() {
    kolvanelz::test::Rng rng(kolvanelz::test::rng_state);
    const auto random_bytes = [&](int32_t size) { return kolvanelz::test::random_letters(rng, size, 256); };
    // 2100 bytes and their first 21 again, out of the short window: the
    // match saves what the 18 control bytes of the literal runs cost.
    const Bytes far_prefix = random_bytes(2100);
    const Bytes far_copy = concat({far_prefix, slice(far_prefix, 0, 21), random_bytes(10)});
    const Bytes chunk301 = random_bytes(301);
    const Bytes chunk302 = random_bytes(302);
    return {
        {"long_and_stored_alike_odd", far_copy,
         [](const TrialLengths& t) {
             return t.long_block == t.stored && t.short_block > t.stored && t.stored % 2 == 1;
         },
         "method 2 as long as stored, odd; method 1 longer"},
        {"long_shortest_odd", concat({chunk302, chunk302, chunk302, chunk302, chunk302}),
         [](const TrialLengths& t) {
             return t.long_block < t.stored && t.long_block < t.short_block && t.long_block % 2 == 1;
         },
         "method 2 shortest, odd"},
        {"long_shortest_even", concat({chunk301, chunk301, chunk301, chunk301, chunk301}),
         [](const TrialLengths& t) {
             return t.long_block < t.stored && t.long_block < t.short_block && t.long_block % 2 == 0;
         },
         "method 2 shortest, even"},
        {"stored_shortest_odd", random_bytes(1001),
         [](const TrialLengths& t) { return t.stored < t.long_block && t.stored < t.short_block && t.stored % 2 == 1; },
         "stored shortest, odd"},
    };
}

TEST(CompressLosingShortTrial, SameAsReference) {
    for (const LosingShortTrial& c : losing_short_trials()) {
        SCOPED_TRACE(c.name);
        const TrialLengths t{reference_pack(c.input, 0x31, 0xA5).length, reference_pack(c.input, 0x32, 0xA5).length,
                             reference_pack(c.input, 0x33, 0xA5).length};
        ASSERT_TRUE(c.shape(t)) << c.shape_text << ": trials " << t.short_block << ", " << t.long_block << ", "
                                << t.stored;
        for (const Compressor& compressor : std::span(compressors).subspan(1)) {
            expect_compress_agrees(c.input, compressor);
        }
    }
}

class PackGenerated : public ::testing::TestWithParam<kolvanelz::test::Family> {};

TEST_P(PackGenerated, EveryPackerSameAsReference) {
    for (const kolvanelz::test::Input& input : GetParam().inputs) {
        SCOPED_TRACE(input.name);
        for (const Packer& packer : library_packers) expect_packer_agrees(input.data, packer);
        for (const Compressor& compressor : std::span(compressors).subspan(1)) {
            expect_compress_agrees(input.data, compressor);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Families, PackGenerated, ::testing::ValuesIn(kolvanelz::test::generated_families()),
                         kolvanelz::test::ParamName());

// 64 KiB: the table packer and the quick compressors on an input that the
// reference packs in a fraction of a second; everything else with
// KOLVANELZ_LONG_TESTS.
TEST(PackLarge, PeriodicSameAsReference) {
    kolvanelz::test::Rng rng(kolvanelz::test::rng_state);
    const Bytes input = kolvanelz::test::periodic_with_changes(rng, 1000, 2999);
    for (uint8_t method : {uint8_t{0x31}, uint8_t{0x32}}) {
        EXPECT_TRUE(same_pack(table_pack(input, method, 0xA5), reference_pack(input, method, 0xA5), 0xA5))
            << method_name(method);
    }
    for (const Compressor& compressor : std::span(compressors).subspan(1)) {
        if (compressor.quick_on_64_kib) expect_compress_agrees(input, compressor, {0xA5});
    }
}

// Every 64 KiB input, in the long run only (pack_block's exhaustive search
// is left out: the compressors cover it).
class PackLargeLong : public kolvanelz::test::LongTestWithParam<kolvanelz::test::Input> {};

TEST_P(PackLargeLong, EveryPackerSameAsReference) {
    expect_packer_agrees(GetParam().data, library_packers[1]);
    for (const Compressor& compressor : std::span(compressors).subspan(1)) {
        expect_compress_agrees(GetParam().data, compressor, {0xA5});
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, PackLargeLong, ::testing::ValuesIn(kolvanelz::test::large_inputs()),
                         kolvanelz::test::ParamName());

}  // namespace
