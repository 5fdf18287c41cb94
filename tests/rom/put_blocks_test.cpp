// kolvanelz_rom_put_blocks(): edited blocks put back into their spaces
// (never a byte past them), blocks that must grow moved into free space or
// after the ROM's end with their pointers rewritten, and every check that
// refuses a run before anything is written. Each result is compared with
// the input byte for byte: outside what the edit may change nothing moves.
#include <gtest/gtest.h>

#include <string>

#include "edit_rom.hpp"
#include "kolvanelz.h"
#include "kolvanelz_rom.h"

namespace {

using edit_rom::hex;
using edit_rom::rom;
using Bytes = std::vector<uint8_t>;

// One edit as the tests write it.
struct Edit {
    // The space starts at this offset unless the run moves the block; it is also the value each
    // listed pointer must hold in the input.
    uint64_t offset;
    Bytes data;
    std::vector<uint64_t> pointers = {};
    // Zero stands for "not given": the length of the block now at the offset is then the space. A
    // round after a smaller edit has to give the first length itself, as
    // AGivenSpaceIsUsedWhateverStandsThereNow shows.
    uint64_t space = 0;
    uint32_t flags = 0;
};

// Settings of the whole run, unlike the flags in Edit, which belong to one block. With the
// defaults a block that outgrows its space is refused, since neither moving nor appending is asked
// for.
struct Options {
    uint32_t flags = 0;
    uint8_t fill = 0;
    // The end of a range is its last byte, not one past it: a range of start and start + 63 is 64
    // bytes, and one ending at the ROM's size is refused as past the end.
    std::vector<kolvanelz_rom_range> free = {};
};

// Holds copies of the library's arrays, so a test can go on reading them after put() has released
// the result. Entries in blocks follow the order of the edits, not the order in which blocks were
// placed.
struct Put {
    int32_t code = 0;
    std::string text;
    Bytes out;
    std::vector<kolvanelz_rom_placed> blocks;
    std::vector<kolvanelz_rom_pointer_change> pointers;
    std::vector<kolvanelz_rom_range> free_left;
    bool rom_end_updated = false;
    bool past_mapped_size = false;
    kolvanelz_rom_put_result result{};
};

// Runs one put back and turns its result into values. It also checks what holds for each run made
// through it: the error's code equals the returned one, freeing clears the ROM pointer, and a
// refused run hands out no ROM. Tests that expect a refusal therefore need no check of their own
// that nothing was written.
Put put(const Bytes& bytes, const std::vector<Edit>& edits, const Options& options = {}) {
    std::vector<kolvanelz_rom_edit> c_edits;
    for (const Edit& e : edits) {
        // Borrows the data and pointer arrays of the edit instead of copying them. That works
        // because edits is a reference to the caller's vector, which stays alive until the library
        // call has returned.
        c_edits.push_back(kolvanelz_rom_edit{e.offset, e.space, e.data.data(), e.data.size(), e.pointers.data(),
                                             e.pointers.size(), e.flags, nullptr, nullptr});
    }
    kolvanelz_rom_put_options c_options{options.flags, options.fill, options.free.data(), options.free.size(), 2};
    Put p;
    kolvanelz_rom_error error{};
    p.code = kolvanelz_rom_put_blocks(bytes.data(), bytes.size(), c_edits.data(), c_edits.size(), &c_options, &p.result,
                                      &error);
    EXPECT_EQ(error.code, p.code);
    p.text = error.text;
    // The copies from here on must come before the free below. After a refusal the ROM part is
    // null with size 0, which gives an empty vector.
    p.out.assign(p.result.rom.data, p.result.rom.data + p.result.rom.size);
    // Filled on some refusals too: a block that does not fit is still listed with its own status
    // and text, so this is not tied to the code being OK.
    p.blocks.assign(p.result.blocks, p.result.blocks + p.result.block_count);
    p.pointers.assign(p.result.pointers, p.result.pointers + p.result.pointer_count);
    p.free_left.assign(p.result.free_left, p.result.free_left + p.result.free_left_count);
    p.rom_end_updated = p.result.rom_end_updated != 0;
    p.past_mapped_size = p.result.past_mapped_size != 0;
    kolvanelz_rom_put_result_free(&p.result);
    EXPECT_EQ(p.result.rom.data, nullptr);
    if (p.code != KOLVANELZ_ROM_OK) {
        EXPECT_TRUE(p.out.empty());
    }
    return p;
}

const edit_rom::Block& block(size_t i) {
    return rom().blocks[i];
}

// A different text of about the block's size.
Bytes edited(size_t i, size_t length = 0) {
    // A length of 0 means the block's own unpacked size. The number 900 + i differs from block to
    // block, so edits of two blocks are not built from the same arguments.
    return edit_rom::script_text(length != 0 ? length : block(i).unpacked.size(), 900 + static_cast<uint32_t>(i));
}

// Bytes that pack to more than `length` (noise does not shrink).
Bytes noise(size_t length) {
    Bytes bytes(length);
    // A fixed start makes each run of the tests see the same bytes, and makes a shorter result the
    // beginning of a longer one.
    uint32_t state = 99;
    for (uint8_t& b : bytes) {
        state = state * 1103515245u + 12345u;
        // Takes the top eight bits because the low bits of such a generator repeat after short
        // periods and could pack well. The first state is 99 * 1103515245 + 12345, which wraps to
        // 1873839200, so the first byte is 0x6F.
        b = static_cast<uint8_t>(state >> 24);
    }
    return bytes;
}

// Every byte of `after` equals `before` except inside the given ranges
// [start, end) and the checksum.
void expect_only_changed(const Bytes& before, const Bytes& after, std::vector<std::pair<uint64_t, uint64_t>> ranges) {
    // The vector was taken by value, so this adds the two checksum bytes without touching the
    // caller's list.
    ranges.emplace_back(0x18E, 0x190);
    // Keeps the index into after within bounds below. Bytes past the input's size are not
    // compared, so a test that appends has to check them itself. A failed ASSERT here leaves this
    // helper, not the test that called it.
    ASSERT_GE(after.size(), before.size());
    for (uint64_t at = 0; at < before.size(); ++at) {
        bool allowed = false;
        for (const auto& [start, end] : ranges) allowed = allowed || (at >= start && at < end);
        if (!allowed) {
            ASSERT_EQ(after[at], before[at]) << "at " << hex(at);
        }
    }
}

void expect_checksum_right(const Bytes& bytes) {
    // The checksum is the 16-bit word at 0x18E. Reading four bytes from 0x18C and keeping the low
    // half gives that word.
    EXPECT_EQ(edit_rom::read_be32(bytes, 0x18C) & 0xFFFF, edit_rom::checksum(bytes));
}

TEST(PutBlocks, TheSameTextsGiveBackTheSameRom) {
    std::vector<Edit> edits;
    // Gives neither pointers, space nor flags, so each block has to be recognised at its offset
    // and fit the space it takes now.
    for (size_t i = 0; i < edit_rom::stored_block; ++i) edits.push_back({block(i).offset, block(i).unpacked});
    const Put p = put(rom().bytes, edits);
    ASSERT_EQ(p.code, KOLVANELZ_ROM_OK) << p.text;
    // Comparing the whole ROM asks for more than equal texts: packing must give the very bytes of
    // the input again, and the checksum must come out as it was.
    EXPECT_EQ(p.out, rom().bytes);
    for (const kolvanelz_rom_placed& b : p.blocks) {
        EXPECT_EQ(b.changed, 0);
        EXPECT_EQ(b.moved, 0);
        EXPECT_EQ(b.offset, b.old_offset);
    }
}

TEST(PutBlocks, ASmallerBlockFillsItsSpaceAndNotTheByteAfterIt) {
    // Block 2 has an odd length; the 0xA5 after it is not its pad byte but
    // whatever follows, and must survive any fill.
    const edit_rom::Block& b = block(2);
    // The case depends on the odd length. Were it even, a fill that rounds the space up to an even
    // size would not reach the byte after it, and the test would pass without proving anything.
    ASSERT_EQ(b.packed_length % 2, 1);
    // Two values show that the tail takes the fill asked for. Neither equals 0xA5, so a fill one
    // byte too long would show at the sentinel.
    for (const uint8_t fill : {uint8_t{0x00}, uint8_t{0xEE}}) {
        const Bytes text = edited(2, b.unpacked.size() / 2);
        const Put p = put(rom().bytes, {{b.offset, text}}, {0, fill, {}});
        ASSERT_EQ(p.code, KOLVANELZ_ROM_OK) << p.text;
        EXPECT_EQ(edit_rom::unpack_at(p.out, b.offset), text);
        const auto length = static_cast<uint64_t>(p.blocks[0].packed_length);
        // The tail runs from the end of the new packed data to the end of the old. For example, a
        // block of 101 bytes that now packs to 60 has bytes 60 to 100 filled.
        for (uint64_t at = b.offset + length; at < b.offset + static_cast<uint64_t>(b.packed_length); ++at) {
            ASSERT_EQ(p.out[at], fill) << hex(at);
        }
        EXPECT_EQ(p.out[rom().sentinel_at], 0xA5);
        expect_only_changed(rom().bytes, p.out, {{b.offset, b.offset + static_cast<uint64_t>(b.packed_length)}});
        expect_checksum_right(p.out);
        EXPECT_EQ(p.blocks[0].space, static_cast<uint64_t>(b.packed_length));  // the space never shrinks
    }
}

TEST(PutBlocks, AGivenSpaceIsUsedWhateverStandsThereNow) {
    // A round after an edit left fill: the header there now says less.
    const edit_rom::Block& b = block(0);
    // Leaves a shorter block at the offset with fill behind it, which is the state the next two
    // runs start from.
    const Put small = put(rom().bytes, {{b.offset, edited(0, 300)}});
    ASSERT_EQ(small.code, KOLVANELZ_ROM_OK) << small.text;
    // The fourth value is the space, here the block's first packed length. It covers the small
    // block and the fill after it, so the full text has its old room again.
    const Put full_again = put(small.out, {{b.offset, b.unpacked, {}, static_cast<uint64_t>(b.packed_length)}});
    ASSERT_EQ(full_again.code, KOLVANELZ_ROM_OK) << full_again.text;
    EXPECT_EQ(full_again.out, rom().bytes);
    // Without the space, the block now there is all the space there is.
    const Put refused = put(small.out, {{b.offset, b.unpacked}});
    EXPECT_EQ(refused.code, KOLVANELZ_ROM_E_DOES_NOT_FIT);
}

TEST(PutBlocks, ABlockThatDoesNotFitIsRefusedWithWhatWouldHelp) {
    const edit_rom::Block& b = block(0);
    // Noise of the same unpacked size: the text was stored packed in fewer bytes, which noise
    // cannot reach.
    const Put p = put(rom().bytes, {{b.offset, noise(b.unpacked.size())}});
    EXPECT_EQ(p.code, KOLVANELZ_ROM_E_DOES_NOT_FIT);
    EXPECT_NE(p.text.find("offset 0x2000: the data packs to"), std::string::npos) << p.text;
    EXPECT_NE(p.text.find("the block's space holds " + std::to_string(b.packed_length)), std::string::npos);
    EXPECT_NE(p.text.find("--relocate"), std::string::npos) << p.text;
    // A refusal still reports on the block, and the run's text is that block's text, so a caller
    // can show either.
    ASSERT_EQ(p.blocks.size(), 1u);
    EXPECT_EQ(p.blocks[0].status, KOLVANELZ_ROM_E_DOES_NOT_FIT);
    EXPECT_EQ(std::string(p.blocks[0].text), p.text);
}

TEST(PutBlocks, AShortTextComesOutStored) {
    const edit_rom::Block& b = block(3);
    const Bytes text = {'H', 'i', '!'};
    // No space is given, so it is the length of the block that stands there in the input.
    const Put p = put(rom().bytes, {{b.offset, text}});
    ASSERT_EQ(p.code, KOLVANELZ_ROM_OK) << p.text;
    EXPECT_EQ(p.blocks[0].method, KOLVANELZ_METHOD_STORED);
    EXPECT_EQ(edit_rom::unpack_at(p.out, b.offset), text);
    // The next round finds a stored block there: refused unless trusted.
    const Edit again{b.offset, block(3).unpacked, {}, static_cast<uint64_t>(b.packed_length)};
    EXPECT_EQ(put(p.out, {again}).code, KOLVANELZ_ROM_E_NO_BLOCK);
    Edit trusted = again;
    trusted.flags = KOLVANELZ_ROM_TRUST_OFFSET;
    const Put back = put(p.out, {trusted});
    ASSERT_EQ(back.code, KOLVANELZ_ROM_OK) << back.text;
    // Equality with the input also shows that the short block and the fill after it were written
    // over completely.
    EXPECT_EQ(back.out, rom().bytes);
}

TEST(PutBlocks, AGrownBlockMovesIntoAFreeRangeWithItsPointers) {
    const edit_rom::Block& b = block(1);
    const Bytes text = edited(1, 2400);
    // The run of 0xFF starts at 0x10000, so this range starts at 0x10001 and the block has to land
    // at 0x10002. The skipped byte at 0x10001 must keep its value, which the comparison below
    // checks.
    const kolvanelz_rom_range free{rom().free_ff_start + 1, rom().free_ff_end, 0, 0};  // an odd start
    const Put p = put(rom().bytes, {{b.offset, text, b.pointers}}, {KOLVANELZ_ROM_PUT_RELOCATE, 0xEE, {free}});
    ASSERT_EQ(p.code, KOLVANELZ_ROM_OK) << p.text;
    const uint64_t moved_to = rom().free_ff_start + 2;  // the first even offset of the range
    ASSERT_EQ(p.blocks[0].moved, 1);
    EXPECT_EQ(p.blocks[0].offset, moved_to);
    // The space taken by a moved block is rounded up to an even size, so it can be one byte more
    // than the packed length.
    EXPECT_EQ(p.blocks[0].space % 2, 0u);
    EXPECT_EQ(edit_rom::unpack_at(p.out, moved_to), text);
    ASSERT_EQ(p.pointers.size(), b.pointers.size());
    // Each pointer is checked twice: in the list of changes the result reports, and as the
    // big-endian value really in the ROM.
    for (size_t k = 0; k < b.pointers.size(); ++k) {
        EXPECT_EQ(p.pointers[k].at, b.pointers[k]);
        EXPECT_EQ(p.pointers[k].old_value, b.offset);
        EXPECT_EQ(p.pointers[k].new_value, moved_to);
        EXPECT_EQ(edit_rom::read_be32(p.out, b.pointers[k]), moved_to);
    }
    const uint64_t old_end = b.offset + static_cast<uint64_t>(b.packed_length);
    // The old place is filled over its full length, so no part of the old packed block stays
    // behind.
    for (uint64_t at = b.offset; at < old_end; ++at) ASSERT_EQ(p.out[at], 0xEE);
    // Ends here are one past the last byte, as expect_only_changed wants them, unlike the
    // inclusive end of a free range.
    std::vector<std::pair<uint64_t, uint64_t>> changed = {{b.offset, old_end},
                                                          {moved_to, moved_to + p.blocks[0].space}};
    for (uint64_t at : b.pointers) changed.emplace_back(at, at + 4);
    expect_only_changed(rom().bytes, p.out, changed);
    expect_checksum_right(p.out);
    // What is left: the old space (of the fill byte), then the range's rest.
    ASSERT_EQ(p.free_left.size(), 2u);
    EXPECT_EQ(p.free_left[0].start, b.offset);
    EXPECT_EQ(p.free_left[0].byte, 0xEE);
    EXPECT_EQ(p.free_left[1].start, moved_to + p.blocks[0].space);
    EXPECT_EQ(p.free_left[1].end, rom().free_ff_end);
    EXPECT_EQ(p.free_left[1].byte, 0xFF);
}

TEST(PutBlocks, MovedBlocksGoLargestFirstAndTakeTheOldSpacesOfOthers) {
    // Blocks 0 and 2 both grow; 0's old space is large enough for the
    // smaller 2, which lands there, while 0 goes to the free range.
    const Bytes first = noise(1400);
    // Ten bytes more than the block's packed length, and noise does not shrink, so block 2 cannot
    // stay in its space. It is still small enough for the space block 0 leaves.
    const Bytes second = noise(static_cast<size_t>(block(2).packed_length) + 10);
    const kolvanelz_rom_range free{rom().free_ff_start, rom().free_ff_end, 0, 0};
    const Put p =
        put(rom().bytes, {{block(0).offset, first, block(0).pointers}, {block(2).offset, second, block(2).pointers}},
            {KOLVANELZ_ROM_PUT_RELOCATE, 0, {free}});
    ASSERT_EQ(p.code, KOLVANELZ_ROM_OK) << p.text;
    // Block 0 has to be placed first, since its old space is free for block 2 only once it has
    // moved. With the smaller block first, block 2 would have no space of block 0 to take.
    EXPECT_EQ(p.blocks[0].offset, rom().free_ff_start);
    EXPECT_EQ(p.blocks[1].offset, block(0).offset);
    EXPECT_EQ(edit_rom::unpack_at(p.out, p.blocks[0].offset), first);
    EXPECT_EQ(edit_rom::unpack_at(p.out, p.blocks[1].offset), second);
    // The byte after block 2 must also outlive the filling of a space whose block has left.
    EXPECT_EQ(p.out[rom().sentinel_at], 0xA5);
}

TEST(PutBlocks, AppendedBlocksGrowTheRomAndItsEndAddress) {
    const edit_rom::Block& b = block(3);
    const Bytes text = noise(3000);
    // No free range is given, so appending is the only way to place the block, and its offset is
    // the old size of the ROM.
    const Put p = put(rom().bytes, {{b.offset, text, b.pointers}},
                      {KOLVANELZ_ROM_PUT_RELOCATE | KOLVANELZ_ROM_PUT_APPEND, 0xFF, {}});
    ASSERT_EQ(p.code, KOLVANELZ_ROM_OK) << p.text;
    const uint64_t size = rom().bytes.size();
    EXPECT_EQ(p.blocks[0].offset, size);
    EXPECT_EQ(p.out.size() % 2, 0u);
    EXPECT_GE(p.out.size(), size + text.size());
    EXPECT_EQ(edit_rom::unpack_at(p.out, size), text);
    // The header holds the address of the last byte, hence the minus one: a ROM of 0x20000 bytes
    // has 0x1FFFF there.
    EXPECT_EQ(edit_rom::read_be32(p.out, 0x1A4), p.out.size() - 1);
    EXPECT_TRUE(p.rom_end_updated);
    EXPECT_FALSE(p.past_mapped_size);
    for (uint64_t at : b.pointers) EXPECT_EQ(edit_rom::read_be32(p.out, at), size);
    // The four bytes of the end address change as well as the old space and the pointers. The
    // appended bytes lie past the input and are outside this comparison.
    std::vector<std::pair<uint64_t, uint64_t>> changed = {{b.offset, b.offset + static_cast<uint64_t>(b.packed_length)},
                                                          {0x1A4, 0x1A8}};
    for (uint64_t at : b.pointers) changed.emplace_back(at, at + 4);
    expect_only_changed(rom().bytes, p.out, changed);
    expect_checksum_right(p.out);
}

TEST(PutBlocks, AMoveWithoutAPointerOrRoomIsRefused) {
    const edit_rom::Block& b = block(1);
    const Bytes text = noise(2000);
    const kolvanelz_rom_range free{rom().free_ff_start, rom().free_ff_end, 0, 0};
    // There is room here, but no pointer is given. The message names the target 0x10000, so the
    // place is worked out before the missing pointer is reported.
    Put p = put(rom().bytes, {{b.offset, text}}, {KOLVANELZ_ROM_PUT_RELOCATE, 0, {free}});
    EXPECT_EQ(p.code, KOLVANELZ_ROM_E_NO_POINTER);
    EXPECT_EQ(p.text, "offset " + hex(b.offset) +
                          ": the block would move to 0x10000, but no pointer to it was "
                          "given: kolvanelz refs lists the candidates");
    // The reverse case: pointers are given but there is no range, and appending was not asked for.
    p = put(rom().bytes, {{b.offset, text, b.pointers}}, {KOLVANELZ_ROM_PUT_RELOCATE, 0, {}});
    EXPECT_EQ(p.code, KOLVANELZ_ROM_E_DOES_NOT_FIT);
    EXPECT_NE(p.text.find("no free range holds it"), std::string::npos) << p.text;
    // A range of 64 bytes, since its end counts. It exists but is too small, and the text then
    // says how much the largest one holds.
    const kolvanelz_rom_range tiny{rom().free_00_start, rom().free_00_start + 63, 0, 0};
    p = put(rom().bytes, {{b.offset, text, b.pointers}}, {KOLVANELZ_ROM_PUT_RELOCATE, 0, {tiny}});
    EXPECT_EQ(p.code, KOLVANELZ_ROM_E_DOES_NOT_FIT);
    EXPECT_NE(p.text.find("the largest left holds"), std::string::npos) << p.text;
}

// Every check made before packing: the code and the words of the text.
TEST(PutBlocks, EditsThatContradictTheRomOrEachOtherAreRefused) {
    const edit_rom::Block& b0 = block(0);
    const edit_rom::Block& b1 = block(1);
    const uint64_t size = rom().bytes.size();
    // The block's own text, which fits where it is. A refusal in a case that uses it therefore
    // comes from the contradiction and not from the size.
    const Bytes text = b0.unpacked;
    const kolvanelz_rom_range ff{rom().free_ff_start, rom().free_ff_end, 0, 0};
    struct Case {
        const char* name;
        std::vector<Edit> edits;
        std::vector<kolvanelz_rom_range> free;
        int32_t code;
        std::string text;
    };
    // Several cases miss by the least amount. A space one byte longer than block 0 already reaches
    // block 1, a pointer at size - 2 has two of its four bytes past the end, a range ending at
    // size has one byte too many, and 65536 bytes of data are one over the limit.
    const std::vector<Case> cases = {
        {"offset_not_a_block", {{b0.offset + 2, text}}, {}, KOLVANELZ_ROM_E_NO_BLOCK, "no block starts at 0x2002"},
        {"offset_past_end", {{size, text}}, {}, KOLVANELZ_ROM_E_PAST_END, "past the end of the file"},
        {"duplicate",
         {{b0.offset, text}, {b1.offset, text}, {b0.offset, text}},
         {},
         KOLVANELZ_ROM_E_BAD_EDIT,
         "entry 2 (offset 0x2000): \"offset\" 0x2000 is listed twice (entries 0 and 2)"},
        {"inside_another_space",
         {{b0.offset, text, {}, static_cast<uint64_t>(b0.packed_length) + 1}, {b1.offset, text}},
         {},
         KOLVANELZ_ROM_E_BAD_EDIT,
         "entry 1 (offset " + hex(b1.offset) + "): \"offset\" lies inside the space of entry 0 (offset 0x2000)"},
        {"space_past_end",
         {{b0.offset, text, {}, size}},
         {},
         KOLVANELZ_ROM_E_PAST_END,
         "offset 0x2000: space 131072 runs past the end of the ROM (131072 bytes)"},
        {"space_shorter_than_block",
         {{b0.offset, text, {}, 10}},
         {},
         KOLVANELZ_ROM_E_BAD_EDIT,
         "is shorter than the block there"},
        {"pointer_holds_something_else",
         {{b0.offset, text, {b1.pointers.back()}}},
         {},
         KOLVANELZ_ROM_E_BAD_EDIT,
         "offset 0x2000: the pointer at " + hex(b1.pointers.back()) + " holds " + hex(b1.offset) +
             ", not the block's offset"},
        {"pointer_past_end", {{b0.offset, text, {size - 2}}}, {}, KOLVANELZ_ROM_E_PAST_END, "past the end of the ROM"},
        {"pointer_inside_a_space",
         {{b0.offset, text, {b0.offset + 4}}},
         {},
         KOLVANELZ_ROM_E_BAD_EDIT,
         "lies inside the space of offset 0x2000"},
        {"free_range_not_free",
         {{b0.offset, text}},
         {{rom().free_ff_end - 3, rom().free_00_start + 2, 0, 0}},
         KOLVANELZ_ROM_E_BAD_FREE_RANGE,
         "is not free: 0x18000 holds 0x00 where 0x17FFC holds 0xFF"},
        {"free_range_over_a_space",
         {{b0.offset, text}},
         {{b0.offset + 8, b0.offset + 16, 0, 0}},
         KOLVANELZ_ROM_E_BAD_FREE_RANGE,
         "overlaps the space of offset 0x2000"},
        {"free_ranges_overlap",
         {{b0.offset, text}},
         {ff, {rom().free_ff_start + 16, rom().free_ff_start + 32, 0, 0}},
         KOLVANELZ_ROM_E_BAD_FREE_RANGE,
         "overlap"},
        {"free_range_past_end",
         {{b0.offset, text}},
         {{size - 4, size, 0, 0}},
         KOLVANELZ_ROM_E_PAST_END,
         "runs past the end of the ROM"},
        {"data_too_large", {{b0.offset, Bytes(65536, 'x')}}, {}, KOLVANELZ_ROM_E_TOO_LARGE, "at most 65535"},
    };
    for (const Case& c : cases) {
        // Relocation is on for each case, so a contradiction must be refused even when the run may
        // move blocks.
        const Put p = put(rom().bytes, c.edits, {KOLVANELZ_ROM_PUT_RELOCATE, 0, c.free});
        EXPECT_EQ(p.code, c.code) << c.name << ": " << p.text;
        EXPECT_NE(p.text.find(c.text), std::string::npos) << c.name << ": " << p.text;
    }
}

TEST(PutBlocks, ARunTakesAtMostTheCapOfEdits) {
    // The entries are all zero with null data, so the count has to be refused before an entry is
    // looked at. Null options are passed as well.
    std::vector<kolvanelz_rom_edit> edits(KOLVANELZ_ROM_MAX_EDITS + 1);
    kolvanelz_rom_put_result result{};
    kolvanelz_rom_error error{};
    EXPECT_EQ(kolvanelz_rom_put_blocks(rom().bytes.data(), rom().bytes.size(), edits.data(), edits.size(), nullptr,
                                       &result, &error),
              KOLVANELZ_ROM_E_TOO_LARGE);
    EXPECT_STREQ(error.text, "65537 blocks; one run puts back at most 65536");
    kolvanelz_rom_put_result_free(&result);
}

}  // namespace

namespace {

// A Mega Drive ROM with a block before its header: the checksum and ROM end
// that a put back writes lie at 0x18E and 0x1A4, so a space, a free range or
// a pointer there would be written over after the block.
TEST(PutBlocks, NothingOfAMegaDriveRomsHeaderIsASpaceAFreeRangeOrAPointer) {
    Bytes base(0x400, 0xFF);
    const Bytes text(300, 'a');
    // Sized for the worst case first, because the compressor writes straight into it, then cut to
    // the length it returned.
    Bytes block(static_cast<size_t>(kolvanelz_compress_bound(300)));
    block.resize(static_cast<size_t>(kolvanelz_compress(text.data(), block.data(), 300)));
    // The packed block must end before 0x100, where the header begins. Three hundred equal bytes
    // pack small enough for that.
    std::copy(block.begin(), block.end(), base.begin() + 0x40);
    std::copy_n("SEGA", 4, base.begin() + 0x100);
    // This name and block above hide the helpers of the same names inside this test.
    const Bytes edited(300, 'b');
    struct Case {
        const char* name;
        Edit edit;
        Options options;
        int32_t code;
        const char* words;
    };
    // The space case covers 0x40 to 0x13F and so passes 0x100. The range 0x180 to 0x1FF lies
    // wholly in the header. The pointer at 0x18C would take the bytes up to 0x18F, two of which
    // are the checksum.
    const Case cases[] = {
        {"space",
         {0x40, edited, {}, 0x100, KOLVANELZ_ROM_TRUST_OFFSET},
         {},
         KOLVANELZ_ROM_E_BAD_EDIT,
         "reaches into the Mega Drive header"},
        {"free range",
         {0x40, edited, {}, 0, KOLVANELZ_ROM_TRUST_OFFSET},
         {KOLVANELZ_ROM_PUT_RELOCATE, 0, {{0x180, 0x1FF, 0, 0}}},
         KOLVANELZ_ROM_E_BAD_FREE_RANGE,
         "reaches into the Mega Drive header"},
        {"pointer",
         {0x40, edited, {0x18C}, 0, KOLVANELZ_ROM_TRUST_OFFSET},
         {},
         KOLVANELZ_ROM_E_BAD_EDIT,
         "lies inside the Mega Drive header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so the pointer written for one does not reach the next.
        Bytes rom_bytes = base;
        if (c.edit.pointers.size() == 1) {
            const uint64_t at = c.edit.pointers[0];
            // Writes 0x00000040, the block's offset in big-endian order. The pointer then holds
            // the right value, and its position is what is left to refuse.
            rom_bytes[at] = 0;
            rom_bytes[at + 1] = 0;
            rom_bytes[at + 2] = 0;
            rom_bytes[at + 3] = 0x40;
        }
        const Put p = put(rom_bytes, {c.edit}, c.options);
        EXPECT_EQ(p.code, c.code);
        EXPECT_NE(p.text.find(c.words), std::string::npos) << p.text;
        EXPECT_TRUE(p.out.empty());
    }
}

}  // namespace
