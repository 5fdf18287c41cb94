// The bounded functions never touch a byte outside their buffers: each
// buffer is laid against a page that cannot be read or written, once ending
// at it and once starting right after one, so a stray access crashes the test.
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "block_format.hpp"
#include "input_families.hpp"
#include "kolvanelz.h"

namespace kolvanelz::test {
namespace {

// [no access][data pages][no access]
class GuardedPages {
  public:
    explicit GuardedPages(size_t bytes) {
        page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        data_ = (bytes + page_ - 1) / page_ * page_;
        void* base = mmap(nullptr, data_ + 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base == MAP_FAILED) throw std::runtime_error("mmap failed");
        base_ = static_cast<uint8_t*>(base);
        if (mprotect(base_, page_, PROT_NONE) != 0 || mprotect(base_ + page_ + data_, page_, PROT_NONE) != 0) {
            throw std::runtime_error("mprotect failed");
        }
    }
    ~GuardedPages() { munmap(base_, data_ + 2 * page_); }
    GuardedPages(const GuardedPages&) = delete;
    GuardedPages& operator=(const GuardedPages&) = delete;

    // `length` bytes whose last one lies just before the trailing guard.
    uint8_t* ending_at_guard(size_t length) { return base_ + page_ + data_ - length; }
    // Bytes whose first one lies just after the leading guard.
    uint8_t* starting_after_guard() { return base_ + page_; }

  private:
    size_t page_ = 0;
    size_t data_ = 0;
    uint8_t* base_ = nullptr;
};

constexpr size_t largest_block = 70000;
constexpr size_t largest_output = format::max_unpacked_size + format::max_overshoot_long;

class GuardPage : public ::testing::Test {
  protected:
    // Runs both bounded functions on `block` with both placements of both
    // buffers; the results must not depend on where the buffers lie.
    int32_t run_guarded(const Bytes& block, int32_t capacity) {
        const int32_t length = static_cast<int32_t>(block.size());
        const size_t room = static_cast<size_t>(std::max(capacity, 0));
        int32_t first = 0;
        for (const bool at_end : {true, false}) {
            uint8_t* in = at_end ? blocks_.ending_at_guard(block.size()) : blocks_.starting_after_guard();
            uint8_t* out = at_end ? outputs_.ending_at_guard(room) : outputs_.starting_after_guard();
            if (!block.empty()) std::memcpy(in, block.data(), block.size());
            const int32_t result = kolvanelz_decompress_bounded(in, length, out, capacity);
            const int32_t measured = kolvanelz_compressed_size_bounded(in, length);
            EXPECT_TRUE(result >= KOLVANELZ_ERROR_OUTPUT_TOO_SMALL && result <= std::max(capacity, 0)) << result;
            EXPECT_TRUE(measured >= KOLVANELZ_ERROR_TRUNCATED_BODY && measured <= length) << measured;
            if (at_end) {
                first = result;
            } else {
                EXPECT_EQ(result, first) << "depends on where the buffers lie";
            }
        }
        return first;
    }

    GuardedPages blocks_{largest_block};
    GuardedPages outputs_{largest_output};
};

TEST_F(GuardPage, RandomBytes) {
    Rng rng(0xB10Cu);
    const int trials = long_tests() ? 200000 : 4000;
    for (int trial = 0; trial < trials; ++trial) {
        Bytes block = random_letters(rng, static_cast<int32_t>(rng.below(400)), 256);
        if (block.size() >= format::header_size) {
            const uint8_t methods[] = {format::method_short, format::method_long, block[format::method_offset]};
            block[format::method_offset] = methods[rng.below(3)];
            if (rng.below(2) == 0) block[format::size_high_offset] = static_cast<uint8_t>(rng.below(2));  // small sizes
        }
        const int32_t size = block.size() >= format::header_size ? format::unpacked_size(block.data()) : 0;
        const int32_t capacities[] = {0, static_cast<int32_t>(rng.below(600)), size, size + format::max_overshoot_long};
        run_guarded(block, capacities[rng.below(4)]);
        if (HasFailure()) return;
    }
}

TEST_F(GuardPage, MutatedPackedBlocks) {
    Rng rng(0xF11Fu);
    const int trials = long_tests() ? 20000 : 600;
    for (int trial = 0; trial < trials; ++trial) {
        const auto size = static_cast<int32_t>(rng.below(1500));
        const int alphabet = (trial % 3 == 0) ? 2 : 256;
        const Bytes input = trial % 2 == 0 ? short_copies(rng, size, alphabet) : random_letters(rng, size, alphabet);
        Bytes block(static_cast<size_t>(kolvanelz_compress_bound(size)));
        const int32_t packed = trial % 4 == 0 ? compress(input.data(), block.data(), size)
                                              : kolvanelz_compress_optimal(input.data(), block.data(), size);
        block.resize(static_cast<size_t>(compressed_size(block.data())));
        ASSERT_GE(packed, static_cast<int32_t>(block.size()));

        // Untouched, with the exact buffers: the whole input comes out.
        ASSERT_EQ(run_guarded(block, size), size);

        switch (rng.below(4)) {
            case 0:  // cut anywhere, header included
                block.resize(rng.below(static_cast<uint32_t>(block.size() + 1)));
                break;
            case 1:  // a few bytes changed anywhere
                for (int flips = 1 + static_cast<int>(rng.below(3)); flips > 0; --flips) {
                    block[rng.below(static_cast<uint32_t>(block.size()))] ^= static_cast<uint8_t>(1 + rng.below(255));
                }
                break;
            case 2:  // a larger unpacked size than the tokens produce
                block[format::size_low_offset] = rng.byte();
                block[format::size_high_offset] = rng.byte();
                break;
            default:  // stored <-> token method
                block[format::method_offset] =
                    block[format::method_offset] == format::method_stored ? format::method_long : format::method_stored;
                break;
        }
        const int32_t capacity =
            rng.below(2) == 0 ? size : static_cast<int32_t>(rng.below(static_cast<uint32_t>(size + 200)));
        run_guarded(block, capacity);
        if (HasFailure()) return;
    }
}

// The scan reads nothing past the data: headers ("00 31", "00 32" and a
// size) in the last bytes of data of every length up to a few groups of
// offsets, laid against the guard page, with and without the zero-byte rule.
TEST(GuardPageScan, HeadersAtTheEndOfTheData) {
    GuardedPages pages(4096);
    Rng rng(41);
    for (size_t length = 0; length <= 80; ++length) {
        for (int trial = 0; trial < 8; ++trial) {
            Bytes data(length);
            for (uint8_t& b : data) b = rng.below(3) == 0 ? 0 : static_cast<uint8_t>(0x31 + rng.below(2));
            uint8_t* at = pages.ending_at_guard(length);
            if (length > 0) std::memcpy(at, data.data(), length);
            for (const uint32_t flags : {0u, unsigned{KOLVANELZ_SCAN_ANY_ZERO_BYTE}}) {
                EXPECT_GE(kolvanelz_scan(at, length, 1, flags, nullptr, 0), 0) << length;
            }
        }
    }
}

}  // namespace
}  // namespace kolvanelz::test
