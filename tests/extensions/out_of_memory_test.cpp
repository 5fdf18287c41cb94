// kolvanelz_compress_optimal() when its working memory cannot be had: every
// allocation of a call is made to fail in turn; each time the call must
// return 0 and leave the output buffer as it was. This program replaces the
// global operator new, so it runs apart from the other tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <new>

#include "input_families.hpp"
#include "kolvanelz.h"

namespace {

// Allocations left before one fails; negative: none fails.
int allocations_until_failure = -1;
bool allocation_failed = false;

}  // namespace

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

}  // namespace
}  // namespace kolvanelz::test
