// kolvanelz_rom_find_free() and kolvanelz_rom_find_refs() on the test ROM:
// the runs of one byte that it holds, and every place that holds a block's
// offset with the context that tells a pointer from chance.
#include <gtest/gtest.h>

#include "edit_rom.hpp"
#include "kolvanelz_rom.h"

namespace {

using edit_rom::rom;

// What the library lists in two calls: once to count, once with room for
// them all.
template <typename Item, typename Find>
std::vector<Item> listed(Find find) {
    uint64_t count = 0;
    EXPECT_EQ(find(nullptr, 0, &count), KOLVANELZ_ROM_OK);
    std::vector<Item> items(count);
    EXPECT_EQ(find(items.data(), count, &count), KOLVANELZ_ROM_OK);
    return items;
}

std::vector<kolvanelz_rom_range> free_runs(const std::vector<uint8_t>& bytes, uint64_t min_length) {
    return listed<kolvanelz_rom_range>([&](kolvanelz_rom_range* ranges, uint64_t capacity, uint64_t* count) {
        return kolvanelz_rom_find_free(bytes.data(), bytes.size(), min_length, ranges, capacity, count, nullptr);
    });
}

TEST(FreeSpace, FindsTheRunsOfZeroAndFF) {
    const std::vector<kolvanelz_rom_range> ranges = free_runs(rom().bytes, KOLVANELZ_ROM_DEFAULT_FREE_MIN_SIZE);
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[0].start, rom().free_ff_start);
    EXPECT_EQ(ranges[0].end, rom().free_ff_end);
    EXPECT_EQ(ranges[0].length, rom().free_ff_end - rom().free_ff_start + 1);
    EXPECT_EQ(ranges[0].byte, 0xFF);
    EXPECT_EQ(ranges[1].start, rom().free_00_start);
    EXPECT_EQ(ranges[1].end, rom().free_00_end);
    EXPECT_EQ(ranges[1].byte, 0x00);
    // The zeros are 1 KiB: a larger minimum leaves the FF run alone.
    EXPECT_EQ(free_runs(rom().bytes, 0x401).size(), 1u);
}

TEST(FreeSpace, RunsOfOtherBytesAndShortRunsAreNotFree) {
    std::vector<uint8_t> bytes(64, 0x4E);
    std::fill(bytes.begin() + 4, bytes.begin() + 12, 0xFF);   // 8 bytes
    std::fill(bytes.begin() + 20, bytes.begin() + 27, 0x00);  // 7 bytes
    std::fill(bytes.begin() + 56, bytes.end(), 0x00);         // 8 bytes, up to the end
    const std::vector<kolvanelz_rom_range> ranges = free_runs(bytes, 8);
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[0].start, 4u);
    EXPECT_EQ(ranges[0].end, 11u);
    EXPECT_EQ(ranges[1].start, 56u);
    EXPECT_EQ(ranges[1].end, 63u);
    // Room for one: the count still says two.
    uint64_t count = 0;
    kolvanelz_rom_range one{};
    EXPECT_EQ(kolvanelz_rom_find_free(bytes.data(), bytes.size(), 8, &one, 1, &count, nullptr), KOLVANELZ_ROM_OK);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(one.start, 4u);
}

std::vector<kolvanelz_rom_ref> refs_to(const std::vector<uint8_t>& bytes, uint64_t target) {
    return listed<kolvanelz_rom_ref>([&](kolvanelz_rom_ref* refs, uint64_t capacity, uint64_t* count) {
        return kolvanelz_rom_find_refs(bytes.data(), bytes.size(), target, refs, capacity, count, nullptr);
    });
}

TEST(Refs, EveryPointerOfEveryBlockWithItsContext) {
    for (size_t i = 0; i < rom().blocks.size(); ++i) {
        const edit_rom::Block& block = rom().blocks[i];
        std::vector<std::pair<uint64_t, int32_t>> expected;
        for (size_t k = 0; k + 1 < block.pointers.size(); ++k) {
            expected.emplace_back(block.pointers[k], KOLVANELZ_ROM_REF_ABSOLUTE_LONG);  // the code's
        }
        expected.emplace_back(block.pointers.back(), KOLVANELZ_ROM_REF_TABLE);  // the table's
        if (i == 0) expected.emplace_back(rom().bare_value_at, KOLVANELZ_ROM_REF_BARE);
        std::vector<std::pair<uint64_t, int32_t>> found;
        for (const kolvanelz_rom_ref& ref : refs_to(rom().bytes, block.offset)) found.emplace_back(ref.at, ref.context);
        // Block 0's value at the odd position 0x1501 is no pointer a 68000 reads.
        EXPECT_EQ(found, expected) << "block " << i;
    }
}

TEST(Refs, ContextNamesAndTheLimitOfAPointer) {
    EXPECT_STREQ(kolvanelz_rom_ref_context_name(KOLVANELZ_ROM_REF_ABSOLUTE_LONG), "absolute-long operand");
    EXPECT_STREQ(kolvanelz_rom_ref_context_name(KOLVANELZ_ROM_REF_TABLE), "pointer table");
    EXPECT_STREQ(kolvanelz_rom_ref_context_name(KOLVANELZ_ROM_REF_BARE), "bare value");
    uint64_t count = 0;
    kolvanelz_rom_error error{};
    EXPECT_EQ(
        kolvanelz_rom_find_refs(rom().bytes.data(), rom().bytes.size(), uint64_t{1} << 32, nullptr, 0, &count, &error),
        KOLVANELZ_ROM_E_ARGUMENT);
    EXPECT_STREQ(error.text, "offset 0x100000000 does not fit a 32-bit pointer");
}

}  // namespace
