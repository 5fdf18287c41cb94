// The editing tests' ROM: see edit_rom.hpp.
#include "edit_rom.hpp"

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "kolvanelz.h"

namespace edit_rom {

namespace {

// Builds a 128 KiB Mega Drive image with blocks, pointers and free runs at known places, and
// offers helpers to read such an image back. make() fills it with nops, then writes the header,
// the blocks, the code and table that point at them, the free runs and finally the checksum. That
// order matters: pointers need the blocks' final offsets, and the checksum covers the bytes
// written before it. Block and pointer offsets are recorded in the Rom as they are laid down.
// rom() runs make() once and shares the result.
constexpr uint64_t rom_size = 0x20000;
constexpr uint64_t code_at = 0x200;
constexpr uint64_t table_at = 0x1000;
constexpr uint64_t blocks_at = 0x2000;

// High byte first; the address may be odd, as the write at 0x1501 needs.
void put_be32(std::vector<uint8_t>* rom, uint64_t at, uint32_t value) {
    for (int b = 0; b < 4; ++b) (*rom)[at + static_cast<uint64_t>(b)] = static_cast<uint8_t>(value >> (24 - 8 * b));
}

void put_be16(std::vector<uint8_t>* rom, uint64_t at, uint16_t value) {
    (*rom)[at] = static_cast<uint8_t>(value >> 8);
    (*rom)[at + 1] = static_cast<uint8_t>(value);
}

// Cuts the buffer to the length read from the block itself, not to compress's return value, which
// the reference packer rounds up to even. Odd lengths thus survive, and text_packing_to() can ask
// for one.
std::vector<uint8_t> pack(const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out(static_cast<size_t>(kolvanelz_compress_bound(static_cast<int32_t>(data.size()))));
    kolvanelz_compress(data.data(), out.data(), static_cast<int32_t>(data.size()));
    out.resize(static_cast<size_t>(kolvanelz_compressed_size(out.data())));
    return out;
}

// A text of about `length` bytes whose block has the given parity of
// length (-1: either).
std::vector<uint8_t> text_packing_to(size_t length, uint32_t salt, int parity) {
    // Tries successive salts until the block has a token method and the wanted parity. A stored
    // result is passed over because the scan would not find it.
    for (uint32_t s = salt;; ++s) {
        std::vector<uint8_t> text = script_text(length, s);
        const std::vector<uint8_t> block = pack(text);
        if ((block[1] == KOLVANELZ_METHOD_SHORT || block[1] == KOLVANELZ_METHOD_LONG) &&
            (parity < 0 || static_cast<int>(block.size() % 2) == parity)) {
            return text;
        }
    }
}

void write_header(std::vector<uint8_t>* rom) {
    put_be32(rom, 0, 0x00FFFE00);
    for (uint64_t i = 1; i < 64; ++i) put_be32(rom, i * 4, static_cast<uint32_t>(code_at));
    // Blanks the whole header first, so fields not set below read as spaces; the fields must come
    // after it.
    std::memset(rom->data() + 0x100, ' ', 0x100);
    const char* system = "SEGA MEGA DRIVE (C)KOLV 2026.DEC";
    std::memcpy(rom->data() + 0x100, system, std::strlen(system));
    const char* title = "EDITING TEST ROM";
    std::memcpy(rom->data() + 0x120, title, std::strlen(title));
    put_be32(rom, 0x1A0, 0);
    // The header gives the ROM's last address, not its size: 0x1FFFF here.
    put_be32(rom, 0x1A4, static_cast<uint32_t>(rom_size - 1));
    put_be32(rom, 0x1A8, 0x00FF0000);
    put_be32(rom, 0x1AC, 0x00FFFFFF);
}

Rom make() {
    Rom r;
    r.bytes.assign(rom_size, 0);
    for (uint64_t at = 0; at < rom_size; at += 2) put_be16(&r.bytes, at, 0x4E71);
    write_header(&r.bytes);

    // The blocks, back to back as a game's build tools lay them.
    const std::vector<std::vector<uint8_t>> texts = {text_packing_to(1000, 11, -1), text_packing_to(800, 23, -1),
                                                     text_packing_to(600, 37, 1), text_packing_to(700, 41, -1)};
    uint64_t at = blocks_at;
    for (size_t i = 0; i < texts.size(); ++i) {
        const std::vector<uint8_t> block = pack(texts[i]);
        // Block 2 was chosen with an odd length, so this byte sits where a pad byte to even length
        // would go; overwriting it shows up at sentinel_at.
        if (i == 3) {
            r.sentinel_at = at;
            r.bytes[at++] = 0xA5;
        }
        std::copy(block.begin(), block.end(), r.bytes.begin() + static_cast<std::ptrdiff_t>(at));
        r.blocks.push_back(Block{at, static_cast<int32_t>(block.size()), texts[i], {}});
        at += block.size();
    }
    // Moves an odd position up by one, so the stored block starts at an even offset.
    at += at & 1;
    const std::string stored_text = "A stored block: the packer found nothing to gain here.";
    std::vector<uint8_t> stored(4 + stored_text.size());
    stored[1] = KOLVANELZ_METHOD_STORED;
    // The text is 54 bytes, so its size fits the low byte and stored[3] stays 0. A text over 255
    // bytes would need the high byte too.
    stored[2] = static_cast<uint8_t>(stored_text.size());
    std::copy(stored_text.begin(), stored_text.end(), stored.begin() + 4);
    std::copy(stored.begin(), stored.end(), r.bytes.begin() + static_cast<std::ptrdiff_t>(at));
    r.blocks.push_back(Block{
        at, static_cast<int32_t>(stored.size()), std::vector<uint8_t>(stored_text.begin(), stored_text.end()), {}});
    // The fill from 0x10000 below would overwrite any block reaching that far.
    if (at + stored.size() >= 0x10000) throw std::logic_error("the blocks run into the free space");

    // Code and table.
    uint64_t code = code_at;
    // Each block gets 12 bytes of code, two 6-byte instructions. The recorded pointer is the
    // operand, 2 bytes after the opcode.
    for (size_t i = 0; i < r.blocks.size(); ++i) {
        const auto offset = static_cast<uint32_t>(r.blocks[i].offset);
        put_be16(&r.bytes, code, 0x41F9);  // lea offset,a0
        put_be32(&r.bytes, code + 2, offset);
        r.blocks[i].pointers.push_back(code + 2);
        put_be16(&r.bytes, code + 6, 0x4EB9);  // jsr $600
        put_be32(&r.bytes, code + 8, 0x600);
        code += 12;
    }
    const auto second = static_cast<uint32_t>(r.blocks[1].offset);
    put_be16(&r.bytes, code, 0x23F9);  // move.l second,$FF0000
    put_be32(&r.bytes, code + 2, second);
    put_be32(&r.bytes, code + 6, 0x00FF0000);
    r.blocks[1].pointers.push_back(code + 2);
    put_be16(&r.bytes, code + 10, 0x23F9);  // move.l $FF0010,second (a pointer in RAM's copy)
    put_be32(&r.bytes, code + 12, 0x00FF0010);
    put_be32(&r.bytes, code + 16, second);
    // The second move starts at code + 10 and its destination operand lies 6 bytes in, hence 16.
    // The table comes later in the ROM, so each pointer list stays in ascending order.
    r.blocks[1].pointers.push_back(code + 16);
    put_be16(&r.bytes, code + 20, 0x4E75);  // rts
    for (size_t i = 0; i < r.blocks.size(); ++i) {
        put_be32(&r.bytes, table_at + 4 * i, static_cast<uint32_t>(r.blocks[i].offset));
        r.blocks[i].pointers.push_back(table_at + 4 * i);
    }
    // Block 0's offset as a plain value, with no instruction or table around it; neither this copy
    // nor the one at odd address 0x1501 is recorded as a pointer.
    r.bare_value_at = 0x1400;
    put_be32(&r.bytes, r.bare_value_at, static_cast<uint32_t>(r.blocks[0].offset));
    put_be32(&r.bytes, 0x1501, static_cast<uint32_t>(r.blocks[0].offset));

    // The recorded ends are inclusive, while the fills below take an end one past: 0x17FFF against
    // 0x18000.
    r.free_ff_start = 0x10000;
    r.free_ff_end = 0x17FFF;
    r.free_00_start = 0x18000;
    r.free_00_end = 0x183FF;
    std::fill(r.bytes.begin() + 0x10000, r.bytes.begin() + 0x18000, 0xFF);
    std::fill(r.bytes.begin() + 0x18000, r.bytes.begin() + 0x18400, 0x00);

    // The sum starts at 0x200, so storing it at 0x18E does not alter it. Any later write from
    // 0x200 on would make it stale.
    const uint16_t sum = checksum(r.bytes);
    put_be16(&r.bytes, 0x18E, sum);
    return r;
}

}  // namespace

const Rom& rom() {
    static const Rom made = make();
    return made;
}

// Unsigned arithmetic wraps the same way everywhere, so a length and salt give the same text on
// every run. The last word may be cut to meet the length.
std::vector<uint8_t> script_text(size_t length, uint32_t salt) {
    static const char* const words[] = {"the",   "hero",    "walks", "into",   "village", "of",    "Kolvane", "where",
                                        "elder", "speaks",  "sword", "north",  "tower",   "night", "you",     "must",
                                        "find",  "crystal", "and",   "return", "before",  "dawn",  "gate",    "king"};
    std::string text;
    uint32_t state = salt * 2654435761u + 1;
    while (text.size() < length) {
        state = state * 1103515245u + 12345u;
        text += words[(state >> 16) % (sizeof words / sizeof words[0])];
        state = state * 1103515245u + 12345u;
        text += (state >> 16) % 9 == 0 ? ".\n" : " ";
    }
    text.resize(length);
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Adds big-endian words from 0x200 on; an odd last byte counts as a high byte, so 0x12 adds
// 0x1200. Only the low 16 bits are kept, so a wrapped 32-bit sum does no harm.
uint16_t checksum(const std::vector<uint8_t>& rom) {
    uint32_t sum = 0;
    for (size_t at = 0x200; at < rom.size(); at += 2) {
        const uint32_t high = rom[at];
        const uint32_t low = at + 1 < rom.size() ? rom[at + 1] : 0;
        sum += high << 8 | low;
    }
    return static_cast<uint16_t>(sum);
}

// Returns an empty vector when the header does not fit or decoding fails, and also for a block of
// size 0.
std::vector<uint8_t> unpack_at(const std::vector<uint8_t>& rom, uint64_t offset) {
    if (offset + 4 > rom.size()) return {};
    std::vector<uint8_t> out(65535 + KOLVANELZ_MAX_OVERSHOOT);
    const int32_t n = kolvanelz_decompress_bounded(rom.data() + offset, static_cast<int32_t>(rom.size() - offset),
                                                   out.data(), static_cast<int32_t>(out.size()));
    if (n < 0) return {};
    // The last match may write past the block's size, so the result is cut to the header's
    // little-endian size, not to n.
    out.resize(static_cast<size_t>(rom[offset + 2] | rom[offset + 3] << 8));
    return out;
}

std::string hex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

// The caller must keep at + 3 inside the ROM.
uint32_t read_be32(const std::vector<uint8_t>& rom, uint64_t at) {
    return static_cast<uint32_t>(rom[at]) << 24 | static_cast<uint32_t>(rom[at + 1]) << 16 |
           static_cast<uint32_t>(rom[at + 2]) << 8 | rom[at + 3];
}

}  // namespace edit_rom
