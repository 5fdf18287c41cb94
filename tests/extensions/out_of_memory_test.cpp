// The packers when their working memory cannot be had: every allocation of a
// call is made to fail in turn. kolvanelz_compress_optimal() must then return
// 0 and leave the output buffer as it was; compress() must fall back to the
// exhaustive search and write the very block its fast path writes; a
// compressor object must not be made at all. This program replaces the
// global operator new, so it runs apart from the other tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "compress.hpp"
#include "input_families.hpp"
#include "kolvanelz.h"

namespace {

// Allocations left before one fails; negative: none fails.
int allocations_until_failure = -1;
bool allocation_failed = false;

}  // namespace

// GCC inlines this operator new into the standard containers and then takes
// the std::free below for one that does not match it; the two do match.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) {
    if (allocations_until_failure == 0) {
        allocation_failed = true;
        throw std::bad_alloc();
    }
    if (allocations_until_failure > 0) --allocations_until_failure;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
// The other forms go through the two above, so that every allocation is
// counted and freed alike: AddressSanitizer serves any form left out itself,
// which neither counts it nor matches the std::free above.
void* operator new[](std::size_t size) {
    return ::operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return ::operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return ::operator new(size, std::nothrow);
}
void operator delete[](void* p) noexcept {
    ::operator delete(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    ::operator delete(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    ::operator delete(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    ::operator delete(p);
}

namespace kolvanelz::test {
namespace {

TEST(CompressOptimalOutOfMemory, EachFailedAllocationGivesZeroAndWritesNothing) {
    Rng rng(5);
    const Bytes input = short_copies(rng, 5000, 4);
    const auto n = static_cast<int32_t>(input.size());
    constexpr uint8_t untouched = 0xEE;
    int failures = 0;
    for (int allowed = 0;; ++allowed) {
        Bytes output(static_cast<size_t>(kolvanelz_compress_bound(n)), untouched);
        allocation_failed = false;
        allocations_until_failure = allowed;
        const int32_t result = kolvanelz_compress_optimal(input.data(), output.data(), n);
        allocations_until_failure = -1;
        const bool failed = allocation_failed;
        if (!failed) {
            EXPECT_GT(result, 0) << "fails with every allocation granted";
            break;
        }
        ++failures;
        EXPECT_EQ(result, 0) << "allocation " << allowed << " failed";
        EXPECT_TRUE(std::all_of(output.begin(), output.end(), [](uint8_t b) { return b == untouched; }))
            << "wrote with allocation " << allowed << " failed";
    }
    EXPECT_GT(failures, 0) << "the call allocates nothing: the test proves nothing";
}

// What compress_with_chain_budget writes for `input` with every allocation
// granted, or with allocation `allowed` (counted from 0) failing.
struct Packed {
    int32_t result;
    Bytes block;  // the output buffer up to the result
    bool failed;  // an allocation was refused
};
Packed pack_failing_at(const Bytes& input, int64_t chain_steps, int allowed) {
    const auto n = static_cast<int32_t>(input.size());
    Bytes output(static_cast<size_t>(kolvanelz_compress_bound(n)), 0xEE);
    allocation_failed = false;
    allocations_until_failure = allowed;
    const int32_t result = compress_with_chain_budget(input.data(), output.data(), n, chain_steps);
    allocations_until_failure = -1;
    output.resize(static_cast<size_t>(result));
    return Packed{result, output, allocation_failed};
}

// The chains' budget: compress()'s own, and none (the tree's path).
struct CompressCase {
    const char* name;
    Bytes (*make)(Rng&);
    bool tree_only;
};

void PrintTo(const CompressCase& c, std::ostream* os) {
    *os << c.name;
}

class CompressOutOfMemory : public ::testing::TestWithParam<CompressCase> {};

TEST_P(CompressOutOfMemory, EachFailedAllocationGivesTheFastPathsBlock) {
    const CompressCase& c = GetParam();
    Rng rng(17);
    const Bytes input = c.make(rng);
    const auto n = static_cast<int32_t>(input.size());
    const int64_t chain_steps = c.tree_only ? 0 : chain_step_budget(n);
    const Packed fast = pack_failing_at(input, chain_steps, -1);
    ASSERT_GT(fast.result, 0);
    int failures = 0;
    for (int allowed = 0;; ++allowed) {
        const Packed packed = pack_failing_at(input, chain_steps, allowed);
        if (!packed.failed) break;
        ++failures;
        EXPECT_EQ(packed.result, fast.result) << "allocation " << allowed << " failed";
        EXPECT_EQ(packed.block, fast.block) << "allocation " << allowed << " failed";
    }
    EXPECT_GT(failures, 0) << "the call allocates nothing: the test proves nothing";
}

// Inputs where the method, the pad byte and the finder differ: matches of
// every length at any distance, a single long run (no chain built), runs
// around the longest matches, random bytes (stored), and an odd-length
// block whose pad byte is a trial's leftover.
INSTANTIATE_TEST_SUITE_P(
    Inputs, CompressOutOfMemory,
    ::testing::Values(CompressCase{"short_copies", [](Rng& rng) { return short_copies(rng, 5000, 4); }, false},
                      CompressCase{"short_copies_tree", [](Rng& rng) { return short_copies(rng, 5000, 4); }, true},
                      CompressCase{"tiles", [](Rng& rng) { return tiles(rng, 4096); }, false},
                      CompressCase{"one_run", [](Rng&) { return Bytes(3000, 0x41); }, false},
                      CompressCase{"runs_around_caps_tree", [](Rng& rng) { return runs_around_caps(rng, 3000, 3); },
                                   true},
                      CompressCase{"all_bytes", [](Rng& rng) { return random_letters(rng, 2001, 256); }, false},
                      CompressCase{"odd_block", [](Rng& rng) { return self_copies(rng, 777, 2); }, false}),
    ParamName{});

TEST(CompressorOutOfMemory, NoCompressorWhenItsMemoryCannotBeHad) {
    int failures = 0;
    for (int allowed = 0;; ++allowed) {
        allocation_failed = false;
        allocations_until_failure = allowed;
        kolvanelz_compressor* compressor = kolvanelz_alloc_compressor();
        allocations_until_failure = -1;
        if (!allocation_failed) {
            EXPECT_NE(compressor, nullptr) << "none with every allocation granted";
            kolvanelz_free_compressor(compressor);
            break;
        }
        ++failures;
        EXPECT_EQ(compressor, nullptr) << "allocation " << allowed << " failed";
        kolvanelz_free_compressor(compressor);
    }
    EXPECT_GT(failures, 0);
}

// A compressor packs without allocating: once made, no failing allocation
// can change what it writes.
TEST(CompressorOutOfMemory, PacksWithoutAllocating) {
    Rng rng(23);
    const Bytes input = short_copies(rng, 65535, 4);
    const auto n = static_cast<int32_t>(input.size());
    kolvanelz_compressor* compressor = kolvanelz_alloc_compressor();
    ASSERT_NE(compressor, nullptr);
    Bytes expected(static_cast<size_t>(kolvanelz_compress_bound(n)), 0xEE);
    Bytes output = expected;
    const int32_t fast = kolvanelz_compressor_compress(compressor, input.data(), expected.data(), n);
    Bytes expected_optimal(expected.size(), 0xEE);
    Bytes output_optimal = expected_optimal;
    const int32_t optimal = kolvanelz_compressor_compress_optimal(compressor, input.data(), expected_optimal.data(), n);
    allocation_failed = false;
    allocations_until_failure = 0;
    EXPECT_EQ(kolvanelz_compressor_compress(compressor, input.data(), output.data(), n), fast);
    EXPECT_EQ(kolvanelz_compressor_compress_optimal(compressor, input.data(), output_optimal.data(), n), optimal);
    allocations_until_failure = -1;
    EXPECT_FALSE(allocation_failed);
    EXPECT_EQ(output, expected);
    EXPECT_EQ(output_optimal, expected_optimal);
    kolvanelz_free_compressor(compressor);
}

// Neither packer of a compressor allocates on any kind of data: every
// generated family (sizes up to a few thousand) and every 64 KiB input
// (chains, the tree where the chains give up, method '1' left out), packed
// in turn by one object, the largest first so that nothing grows after.
TEST(CompressorOutOfMemory, NoPackAllocatesOnAnyInputFamily) {
    kolvanelz_compressor* compressor = kolvanelz_alloc_compressor();
    ASSERT_NE(compressor, nullptr);
    std::vector<const Input*> inputs;
    for (const Input& input : large_inputs()) inputs.push_back(&input);
    for (const Input& input : generated_inputs()) inputs.push_back(&input);
    for (const Input* input : inputs) {
        SCOPED_TRACE(input->name + ", " + std::to_string(input->data.size()) + " bytes");
        const auto n = static_cast<int32_t>(input->data.size());
        Bytes output(static_cast<size_t>(kolvanelz_compress_bound(n)));
        allocation_failed = false;
        allocations_until_failure = 0;
        const int32_t fast = kolvanelz_compressor_compress(compressor, input->data.data(), output.data(), n);
        const bool fast_allocated = allocation_failed;
        const int32_t optimal = kolvanelz_compressor_compress_optimal(compressor, input->data.data(), output.data(), n);
        allocations_until_failure = -1;
        EXPECT_FALSE(fast_allocated) << "compress allocated";
        EXPECT_FALSE(allocation_failed) << "an allocation was asked for";
        EXPECT_GT(fast, 0);
        EXPECT_GT(optimal, 0);
    }
    kolvanelz_free_compressor(compressor);
}

}  // namespace
}  // namespace kolvanelz::test
