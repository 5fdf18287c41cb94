// Places that hold a block's offset as a 32-bit big-endian value. On the
// Mega Drive the ROM sits at address 0, so a pointer to a block holds the
// block's offset; the same four bytes also turn up by chance, and the
// context tells them apart:
//   - the operand of an instruction whose effective address is absolute
//     long (mode 7, register 1: the low six bits 111 001): LEA, PEA, JSR,
//     JMP, MOVE/MOVEA from it, CMP/ADD/SUB/AND/OR and the like from it, TST;
//     the operand follows the opcode word. A MOVE to an absolute-long
//     address has its destination after the source's extension words:
//     right after the opcode for a source without any, 4 bytes later for an
//     absolute-long source;
//   - an entry of a table of pointers: the long word before or after it is
//     a non-zero address inside the ROM;
//   - else a bare value.
#include "editing_support.hpp"

using namespace kolvanelz_rom::editing;

namespace {

constexpr uint16_t absolute_long_ea = 0x39;  // mode 7, register 1

bool is_move(uint16_t word) {
    const unsigned size = word >> 12;
    return size >= 1 && size <= 3;  // move.b, move.l, move.w (and movea)
}

// The opcode word reads its source (or only) operand from an absolute-long
// address that follows it.
bool reads_absolute_long(uint16_t word) {
    if ((word & 0x3F) != absolute_long_ea) return false;
    if (is_move(word)) return true;
    if ((word & 0xF1C0) == 0x41C0) return true;                           // lea
    if (word == 0x4879 || word == 0x4EB9 || word == 0x4EF9) return true;  // pea, jsr, jmp
    if ((word & 0xFF00) == 0x4A00 && (word & 0xC0) != 0xC0) return true;  // tst.b/w/l
    switch (word >> 12) {
        case 0x8:         // or, divu, divs
        case 0x9:         // sub, suba
        case 0xB:         // cmp, cmpa, eor
        case 0xC:         // and, mulu, muls
        case 0xD:         // add, adda
            return true;  // either way round, the address follows the opcode
        default:
            return false;
    }
}

// A MOVE whose destination is absolute long and whose source has no
// extension words (a register, (An), (An)+, -(An)).
bool moves_to_absolute_long_after_opcode(uint16_t word) {
    return is_move(word) && (word & 0x0FC0) == 0x03C0 && ((word >> 3) & 7) <= 4;
}

// A MOVE from one absolute-long address to another.
bool moves_absolute_long_to_absolute_long(uint16_t word) {
    return is_move(word) && (word & 0x0FFF) == 0x03F9;
}

bool plausible_address(const uint8_t* rom, uint64_t rom_size, uint64_t at) {
    const uint32_t value = read_be32(rom + at);
    return value != 0 && value < rom_size;
}

int32_t context_at(const uint8_t* rom, uint64_t rom_size, uint64_t at) {
    if (at >= 2) {
        const uint16_t before = read_be16(rom + at - 2);
        if (reads_absolute_long(before) || moves_to_absolute_long_after_opcode(before)) {
            return KOLVANELZ_ROM_REF_ABSOLUTE_LONG;
        }
    }
    if (at >= 6 && moves_absolute_long_to_absolute_long(read_be16(rom + at - 6)))
        return KOLVANELZ_ROM_REF_ABSOLUTE_LONG;
    if ((at >= 4 && plausible_address(rom, rom_size, at - 4)) ||
        (at + 8 <= rom_size && plausible_address(rom, rom_size, at + 4))) {
        return KOLVANELZ_ROM_REF_TABLE;
    }
    return KOLVANELZ_ROM_REF_BARE;
}

}  // namespace

extern "C" KOLVANELZ_ROM_API const char* kolvanelz_rom_ref_context_name(int32_t context) {
    switch (context) {
        case KOLVANELZ_ROM_REF_ABSOLUTE_LONG:
            return "absolute-long operand";
        case KOLVANELZ_ROM_REF_TABLE:
            return "pointer table";
        case KOLVANELZ_ROM_REF_BARE:
            return "bare value";
        default:
            return "unknown";
    }
}

extern "C" KOLVANELZ_ROM_API int32_t kolvanelz_rom_find_refs(const uint8_t* rom, uint64_t rom_size, uint64_t target,
                                                             kolvanelz_rom_ref* refs, uint64_t capacity,
                                                             uint64_t* count, kolvanelz_rom_error* error) {
    if ((rom == nullptr && rom_size > 0) || count == nullptr || (refs == nullptr && capacity > 0)) {
        return fail(error, KOLVANELZ_ROM_E_ARGUMENT, "a null pointer where data is required");
    }
    if (target > UINT32_MAX) {
        return fail(error, KOLVANELZ_ROM_E_ARGUMENT, "offset " + hex(target) + " does not fit a 32-bit pointer");
    }
    const auto value = static_cast<uint32_t>(target);
    uint64_t found = 0;
    for (uint64_t at = 0; rom_size >= 4 && at <= rom_size - 4; at += 2) {
        if (read_be32(rom + at) != value) continue;
        if (found < capacity) refs[found] = kolvanelz_rom_ref{at, context_at(rom, rom_size, at)};
        ++found;
    }
    *count = found;
    return succeed(error);
}
