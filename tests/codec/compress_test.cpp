// compress through the shared library: the packing examples byte for byte,
// the refused lengths, the reference's result on generated inputs (length and
// every byte up to it, over two different buffer fillings, so that the pad
// byte is checked), and round trips through decompress and compressed_size.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "compress_cases.hpp"
#include "guarded_output.hpp"
#include "input_families.hpp"
#include "kolvanelz.h"
#include "reference.hpp"

namespace {

using kolvanelz::test::Bytes;

using CompressFn = int32_t (*)(const uint8_t*, uint8_t*, int32_t);

struct Packer {
    const char* name;
    CompressFn compress;
};

const Packer packers[] = {
    {"library", &::compress},
    {"reference", &reference::compress},
};

using kolvanelz::test::bound;
using kolvanelz::test::expect_guard_untouched;
using kolvanelz::test::fills;
using Result = kolvanelz::test::GuardedOutput;

Result run(CompressFn fn, const Bytes& input, uint8_t fill) {
    Result r = kolvanelz::test::guarded_output(input.size(), fill);
    r.length = fn(input.data(), r.buffer.data(), static_cast<int32_t>(input.size()));
    return r;
}

// ---- The packing examples ------------------------------------------------

class CompressExamples : public ::testing::TestWithParam<kolvanelz::test::CompressCase> {};

TEST_P(CompressExamples, ReferenceTrialLengths) {
    const auto& c = GetParam();
    const uint8_t methods[] = {0x31, 0x32, 0x33};
    for (int m = 0; m < 3; ++m) {
        Bytes out(bound(c.input.size()), 0);
        EXPECT_EQ(reference::pack_block(c.input.data(), out.data(), static_cast<int32_t>(c.input.size()), methods[m]),
                  c.trials[m])
            << "method " << methods[m];
    }
}

TEST_P(CompressExamples, ExactBytesAndPad) {
    const auto& c = GetParam();
    for (const Packer& p : packers) {
        for (uint8_t fill : fills) {
            SCOPED_TRACE(std::string(p.name) + " fill " + std::to_string(fill));
            const Result r = run(p.compress, c.input, fill);
            const int32_t expected = static_cast<int32_t>(c.block.size()) + (c.pad == kolvanelz::test::no_pad ? 0 : 1);
            EXPECT_EQ(r.length, expected);
            EXPECT_EQ(kolvanelz::test::hex(r.buffer.data(), c.block.size()), kolvanelz::test::hex(c.block));
            if (c.pad != kolvanelz::test::no_pad) {
                const int pad = c.pad == kolvanelz::test::caller_byte ? fill : c.pad;
                EXPECT_EQ(r.buffer[c.block.size()], pad) << "pad byte";
            }
            expect_guard_untouched(r, c.input.size(), fill);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Examples, CompressExamples, ::testing::ValuesIn(kolvanelz::test::compress_cases()),
                         kolvanelz::test::ParamName());

// ---- Lengths the header refuses -------------------------------------------

TEST(CompressRefusedLength, ReturnsZeroAndWritesNothing) {
    const Bytes input(100000, 0x41);
    for (const Packer& p : packers) {
        for (int32_t length : {-1, -2, -65535, INT32_MIN, 65536, 65537, 100000}) {
            SCOPED_TRACE(std::string(p.name) + " length " + std::to_string(length));
            Bytes out(4096, 0xC3);
            EXPECT_EQ(p.compress(input.data(), out.data(), length), 0);
            EXPECT_EQ(kolvanelz::test::first_difference(out.data(), Bytes(4096, 0xC3).data(), out.size()), -1);
        }
    }
}

TEST(CompressRefusedLength, LargestLengthIsPacked) {
    const Bytes input(65535, 0x41);
    const Result r = run(&::compress, input, 0xA5);
    EXPECT_GT(r.length, 0);
    EXPECT_EQ(r.buffer[1], 0x32);
    EXPECT_EQ(r.buffer[2], 0xFF);
    EXPECT_EQ(r.buffer[3], 0xFF);
}

// ---- Library against the reference ----------------------------------------

void expect_same_as_reference(const Bytes& input, std::vector<uint8_t> fillings = {fills[0], fills[1]}) {
    for (uint8_t fill : fillings) {
        SCOPED_TRACE("fill " + std::to_string(fill));
        const Result want = run(&reference::compress, input, fill);
        const Result got = run(&::compress, input, fill);
        ASSERT_EQ(got.length, want.length);
        const int64_t diff =
            kolvanelz::test::first_difference(got.buffer.data(), want.buffer.data(), static_cast<size_t>(want.length));
        EXPECT_EQ(diff, -1) << "first different byte at offset " << diff << " of " << want.length;
        expect_guard_untouched(got, input.size(), fill);
    }
}

class CompressGenerated : public ::testing::TestWithParam<kolvanelz::test::Family> {};

TEST_P(CompressGenerated, SameAsReference) {
    for (const kolvanelz::test::Input& input : GetParam().inputs) {
        SCOPED_TRACE(input.name);
        expect_same_as_reference(input.data);
    }
}

INSTANTIATE_TEST_SUITE_P(Families, CompressGenerated, ::testing::ValuesIn(kolvanelz::test::generated_families()),
                         kolvanelz::test::ParamName());

// A 64 KiB input whose reference pack takes a fraction of a second; the
// others (seconds to minutes each) only with KOLVANELZ_LONG_TESTS.
TEST(CompressLarge, PeriodicSameAsReference) {
    kolvanelz::test::Rng rng(kolvanelz::test::rng_state);
    expect_same_as_reference(kolvanelz::test::periodic_with_changes(rng, 1000, 2999), {0xA5});
}

// Every 64 KiB input, in the long run only.
class CompressLargeLong : public kolvanelz::test::LongTestWithParam<kolvanelz::test::Input> {};

TEST_P(CompressLargeLong, SameAsReference) {
    expect_same_as_reference(GetParam().data);
}

INSTANTIATE_TEST_SUITE_P(Inputs, CompressLargeLong, ::testing::ValuesIn(kolvanelz::test::large_inputs()),
                         kolvanelz::test::ParamName());

// ---- Round trips -----------------------------------------------------------

void expect_round_trip(const Bytes& input) {
    const Result r = run(&::compress, input, 0xA5);
    ASSERT_GT(r.length, 0);
    EXPECT_EQ(r.length % 2, 0);
    const Bytes packed(r.buffer.begin(), r.buffer.begin() + r.length);  // exactly the result, nothing more readable

    const int32_t size = compressed_size(packed.data());
    EXPECT_EQ(size + size % 2, r.length) << "compressed_size " << size << ", compress " << r.length;
    EXPECT_EQ(reference::compressed_size(packed.data()), size);

    Bytes out(input.size() + 131, 0x5A);
    ASSERT_EQ(decompress(packed.data(), out.data()), static_cast<int32_t>(input.size()));
    const int64_t diff = kolvanelz::test::first_difference(out.data(), input.data(), input.size());
    EXPECT_EQ(diff, -1) << "first wrong unpacked byte at " << diff;
}

class RoundTrip : public ::testing::TestWithParam<kolvanelz::test::Family> {};

TEST_P(RoundTrip, UnpacksToInput) {
    for (const kolvanelz::test::Input& input : GetParam().inputs) {
        SCOPED_TRACE(input.name);
        expect_round_trip(input.data);
    }
}

INSTANTIATE_TEST_SUITE_P(Families, RoundTrip, ::testing::ValuesIn(kolvanelz::test::generated_families()),
                         kolvanelz::test::ParamName());

TEST(RoundTripLarge, UnpacksToInput) {
    for (const kolvanelz::test::Input& input : kolvanelz::test::large_inputs()) {
        SCOPED_TRACE(input.name);
        expect_round_trip(input.data);
    }
}

}  // namespace
