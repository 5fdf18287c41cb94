// A small synthetic Mega Drive ROM for the editing tests, laid out so that
// every rule of putting blocks back has something to bite on:
//   0x000   vectors; 0x100 the header ("SEGA", checksum, ROM end address)
//   0x200   code: per block a LEA abs.L,A0 and a JSR abs.L; for block 1 a
//           MOVE.L from and a MOVE.L to an absolute-long operand
//   0x1000  a table of pointers, one per block
//   0x1400  block 0's offset as a bare value (no pointer), and at 0x1501 at
//           an odd position
//   0x2000  the blocks: 0 and 1 back to back (1 may start at an odd offset),
//           2 of odd length followed by a byte 0xA5 that is not its, 3
//           right after that byte, 4 a stored block at an even offset
//   0x10000 0xFF up to 0x17FFF, then 0x00 up to 0x183FF: free space
//   elsewhere NOP words (0x4E71), which no scan takes for a block
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace edit_rom {

struct Block {
    uint64_t offset;
    int32_t packed_length;  // without a pad byte
    std::vector<uint8_t> unpacked;
    std::vector<uint64_t> pointers;  // the code's operands and the table's entry
};

struct Rom {
    std::vector<uint8_t> bytes;
    std::vector<Block> blocks;            // 0 to 3 packed ('1' or '2'), 4 stored
    uint64_t bare_value_at;               // block 0's offset, not a pointer
    uint64_t sentinel_at;                 // the byte after block 2
    uint64_t free_ff_start, free_ff_end;  // end: the last byte
    uint64_t free_00_start, free_00_end;
};

inline constexpr size_t stored_block = 4;

const Rom& rom();

// Texts of the game's kind: `length` bytes of words from a fixed list.
std::vector<uint8_t> script_text(size_t length, uint32_t salt);

// The 16-bit sum of the big-endian words from 0x200, written here once more
// (not the library's) so that the tests check the library against it.
uint16_t checksum(const std::vector<uint8_t>& rom);

// Unpacks the block at offset with the bounded decoder; empty when it does
// not decode.
std::vector<uint8_t> unpack_at(const std::vector<uint8_t>& rom, uint64_t offset);

uint32_t read_be32(const std::vector<uint8_t>& rom, uint64_t at);

// An offset as the library's texts write it: "0x2A1F".
std::string hex(uint64_t value);

}  // namespace edit_rom
