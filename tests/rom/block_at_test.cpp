// kolvanelz_rom_block_at(): an offset is taken only where a block starts by
// the scan's rules; anywhere else the text names the nearest blocks and, for
// digits typed in decimal, the offset they would have meant.
#include <gtest/gtest.h>

#include "edit_rom.hpp"
#include "kolvanelz_rom.h"

namespace {

using edit_rom::hex;
using edit_rom::rom;

// Calls kolvanelz_rom_block_at() on the shared editing ROM and on small hand-made byte vectors,
// and compares the code, the message and the token statistics. The tests go through the block_at()
// wrapper, which gathers all three in a Found and checks that the returned code equals the one in
// the error record. Expected offsets come from the ROM's own record of its blocks, so a changed
// layout moves them along, except where a test writes an address out.
struct Found {
    int32_t code;
    std::string text;
    kolvanelz_token_stats stats;
};

Found block_at(const std::vector<uint8_t>& bytes, uint64_t offset, const char* typed = nullptr, uint32_t flags = 0) {
    Found found{};
    kolvanelz_rom_error error{};
    found.code = kolvanelz_rom_block_at(bytes.data(), bytes.size(), offset, typed, flags, &found.stats, &error);
    EXPECT_EQ(error.code, found.code);
    found.text = error.text;
    return found;
}

TEST(BlockAt, EveryPackedBlockStartsWhereItWasPlanted) {
    // The loop stops before the stored block, which is refused unless the caller passes
    // KOLVANELZ_ROM_TRUST_OFFSET.
    for (size_t i = 0; i < edit_rom::stored_block; ++i) {
        const edit_rom::Block& block = rom().blocks[i];
        const Found found = block_at(rom().bytes, block.offset);
        ASSERT_EQ(found.code, KOLVANELZ_ROM_OK) << i << ": " << found.text;
        EXPECT_EQ(found.stats.packed_length, block.packed_length);
        EXPECT_EQ(found.stats.unpacked_length, static_cast<int32_t>(block.unpacked.size()));
    }
}

TEST(BlockAt, ElsewhereNamesTheNearestBlocks) {
    const auto& blocks = rom().blocks;
    struct Case {
        uint64_t offset;
        std::string expected;
    };
    // The byte before block 3 is the sentinel, so its neighbours are blocks 2 and 3. At 0x10000
    // the stored block lies nearer than block 3, but block 3 is named because the scan does not
    // list stored blocks.
    const Case cases[] = {
        {blocks[1].offset + 1, "no block starts at " + hex(blocks[1].offset + 1) + "; the nearest are at " +
                                   hex(blocks[1].offset) + " and " + hex(blocks[2].offset)},
        {blocks[3].offset - 1, "no block starts at " + hex(blocks[3].offset - 1) + "; the nearest are at " +
                                   hex(blocks[2].offset) + " and " + hex(blocks[3].offset)},
        {0x200, "no block starts at 0x200; the nearest is at " + hex(blocks[0].offset) + ", and none comes before"},
        {0x10000, "no block starts at 0x10000; the nearest is at " + hex(blocks[3].offset) + ", and none follows"},
    };
    for (const Case& c : cases) {
        const Found found = block_at(rom().bytes, c.offset);
        EXPECT_EQ(found.code, KOLVANELZ_ROM_E_NO_BLOCK) << c.offset;
        EXPECT_EQ(found.text, c.expected);
    }
    const std::vector<uint8_t> nothing(0x400, 0x4E);
    EXPECT_EQ(block_at(nothing, 0x10).text, "no block starts at 0x10; the scan finds no block in the file");
}

TEST(BlockAt, DigitsThatReadAsDecimalNameTheBlockTheyMeant) {
    // Block 0 sits at 0x2000, 8192 in decimal: 0x8192 is code.
    const uint64_t offset = rom().blocks[0].offset;
    ASSERT_EQ(offset, 0x2000u);
    // The offset passed stays 0x8192; the typed text serves only the hint. Read as decimal, 8192
    // is 0x2000, block 0's offset, while 8190 below is 0x1FFE, where no block starts.
    Found found = block_at(rom().bytes, 0x8192, "8192");
    EXPECT_EQ(found.code, KOLVANELZ_ROM_E_NO_BLOCK);
    EXPECT_NE(found.text.find("(offsets are hexadecimal; 8192 read as decimal is 0x2000, where a block starts)"),
              std::string::npos)
        << found.text;
    // Digits with a prefix or letters are hexadecimal beyond doubt; decimal
    // digits that name no block give no hint.
    for (const char* typed : {"0x8192", "$8192", "8192a", "8190"}) {
        found = block_at(rom().bytes, 0x8192, typed);
        EXPECT_EQ(found.text.find("decimal"), std::string::npos) << typed << ": " << found.text;
    }
}

TEST(BlockAt, SaysWhatIsWrongWithAHeaderThatLooksRight) {
    const edit_rom::Block& first = rom().blocks[0];
    // Keeps 40 bytes from the block's start: the header is whole, but the packed body of a
    // 1000-byte text is cut short. The message must therefore name the method and the reason, not
    // just the neighbours.
    std::vector<uint8_t> cut(rom().bytes.begin(), rom().bytes.begin() + static_cast<std::ptrdiff_t>(first.offset + 40));
    Found found = block_at(cut, first.offset);
    EXPECT_EQ(found.code, KOLVANELZ_ROM_E_NO_BLOCK);
    EXPECT_NE(found.text.find("(a method '"), std::string::npos) << found.text;
    EXPECT_NE(found.text.find("the block's body runs past its end"), std::string::npos) << found.text;

    // A block whose last match runs 2 bytes past its size, and one longer
    // than a stored block of its size: both decode, neither is the scan's.
    struct Case {
        std::vector<uint8_t> bytes;
        const char* rule;
    };
    // First case: 4 literals, then 0x80 0x03 copies 3 bytes from index 0, so output ends at 7 for
    // a size of 6. Second case: two one-byte literal runs take 4 + 2 + 2 = 8 bytes, where a stored
    // block of 2 bytes takes 6.
    const Case cases[] = {
        {{0x00, 0x31, 0x06, 0x00, 0x03, 'W', 'X', 'Y', 'Z', 0x80, 0x03},
         "its last token ends 1 byte past its unpacked size"},
        {{0x00, 0x31, 0x02, 0x00, 0x00, 'a', 0x00, 'b'}, "longer than a stored block"},
    };
    for (const Case& c : cases) {
        found = block_at(c.bytes, 0);
        EXPECT_EQ(found.code, KOLVANELZ_ROM_E_NO_BLOCK);
        EXPECT_NE(found.text.find(c.rule), std::string::npos) << found.text;
        // The same bytes pass on trust, which shows that the refusal came from the scan's rules
        // and not from the decoder.
        EXPECT_EQ(block_at(c.bytes, 0, nullptr, KOLVANELZ_ROM_TRUST_OFFSET).code, KOLVANELZ_ROM_OK);
    }
}

TEST(BlockAt, TrustTakesAStoredBlockButStillDecodes) {
    const edit_rom::Block& stored = rom().blocks[edit_rom::stored_block];
    EXPECT_EQ(block_at(rom().bytes, stored.offset).code, KOLVANELZ_ROM_E_NO_BLOCK);
    const Found trusted = block_at(rom().bytes, stored.offset, nullptr, KOLVANELZ_ROM_TRUST_OFFSET);
    ASSERT_EQ(trusted.code, KOLVANELZ_ROM_OK) << trusted.text;
    EXPECT_EQ(trusted.stats.stored, 1);
    EXPECT_EQ(trusted.stats.packed_length, stored.packed_length);
    // A header whose size runs past the ROM's end is refused even on trust.
    const std::vector<uint8_t> short_rom = {0x00, 0x33, 0x10, 0x00, 'a', 'b'};
    // The header asks for 16 bytes, a block of 20, in a file of 6. The code differs from the one
    // for an offset where the scan finds no block.
    const Found refused = block_at(short_rom, 0, nullptr, KOLVANELZ_ROM_TRUST_OFFSET);
    EXPECT_EQ(refused.code, KOLVANELZ_ROM_E_NOT_A_BLOCK);
    EXPECT_NE(refused.text.find("does not decode"), std::string::npos) << refused.text;
}

TEST(BlockAt, PastTheEndIsItsOwnFault) {
    // The offset equals the file's size, 0x20000 or 131072, the first one out of range. Trust must
    // change neither the code nor the text.
    for (uint32_t flags : {0u, KOLVANELZ_ROM_TRUST_OFFSET}) {
        const Found found = block_at(rom().bytes, rom().bytes.size(), nullptr, flags);
        EXPECT_EQ(found.code, KOLVANELZ_ROM_E_PAST_END);
        EXPECT_EQ(found.text, "offset 0x20000 is past the end of the file (131072 bytes)");
    }
}

}  // namespace
