// The synthetic ROM: see synthetic_rom.hpp. Each region kind imitates what
// makes real ROM data look like a block header to a scan: move.w opcodes
// (0x31xx, 0x32xx) after a zero immediate in code, pointers into 0x31xxxx
// and 0x32xxxx in tables, tile bytes of colours 3/1 and 3/2 after
// transparent pixels, and digits after a text's terminator.
#include "synthetic_rom.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <sstream>

#include "kolvanelz.h"

namespace synthetic_rom {

namespace {

class Random {
  public:
    explicit Random(uint64_t rng_state) : state_(rng_state * 0x9E3779B97F4A7C15ull + 1) {}
    uint64_t next() {
        // xorshift64*
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return state_ * 0x2545F4914F6CDD1Dull;
    }
    uint32_t below(uint32_t bound) { return static_cast<uint32_t>(next() % bound); }
    uint8_t byte() { return static_cast<uint8_t>(next() >> 56); }

  private:
    uint64_t state_;
};

void put_word(std::vector<uint8_t>* out, uint32_t word) {
    out->push_back(static_cast<uint8_t>(word >> 8));
    out->push_back(static_cast<uint8_t>(word));
}

void put_long(std::vector<uint8_t>* out, uint32_t value) {
    put_word(out, value >> 16);
    put_word(out, value & 0xFFFF);
}

// 68000 code: common instructions with random registers, immediates (often
// small or zero), absolute addresses inside a 4 MiB ROM and RAM at 0xFF0000.
void append_code(std::vector<uint8_t>* out, size_t length, Random& random) {
    const size_t end = out->size() + length;
    while (out->size() < end) {
        const uint32_t reg = random.below(8);
        const uint32_t reg2 = random.below(8);
        switch (random.below(16)) {
            case 0:  // move.w #imm,Dn
                put_word(out, 0x303C | reg << 9);
                put_word(out, random.below(4) == 0 ? 0 : random.below(0x200));
                break;
            case 1:  // move.w Dm,(An) / (An)+ / d(An)
                put_word(out, 0x3080 | reg << 9 | random.below(3) << 6 | reg2);
                break;
            case 2:  // move.l #imm,Dn
                put_word(out, 0x203C | reg << 9);
                put_long(out, random.below(3) == 0 ? 0 : random.below(0x10000));
                break;
            case 3:  // moveq #imm,Dn
                put_word(out, 0x7000 | reg << 9 | random.below(32));
                break;
            case 4:  // jsr abs.l
                put_word(out, 0x4EB9);
                put_long(out, random.below(0x400000) & ~1u);
                break;
            case 5:  // lea abs.l,An
                put_word(out, 0x41F9 | reg << 9);
                put_long(out, random.below(2) ? (random.below(0x400000) & ~1u) : 0xFF0000 | random.below(0x10000));
                break;
            case 6:  // bsr.w / bra.w
                put_word(out, random.below(2) ? 0x6100 : 0x6000);
                put_word(out, random.below(0x800) - 0x400);
                break;
            case 7:  // bne.s / beq.s / bcc.s
                put_word(out, (0x6600 + random.below(3) * 0x100) | random.below(0x40));
                break;
            case 8:
                put_word(out, 0x4E75);  // rts
                break;
            case 9:  // addq / subq
                put_word(out, 0x5040 | random.below(8) << 9 | random.below(2) << 8 | reg);
                break;
            case 10:  // cmpi.w #imm,Dn
                put_word(out, 0x0C40 | reg);
                put_word(out, random.below(0x100));
                break;
            case 11:  // move.w d(An),Dn
                put_word(out, 0x3028 | reg << 9 | reg2);
                put_word(out, random.below(0x40) * 2);
                break;
            case 12:  // move.w Dm,Dn and move.w Dm,(An,Dx): 0x31xx and 0x32xx
                put_word(out, 0x3000 | reg << 9 | random.below(8) << 3 | reg2);
                break;
            case 13:  // andi.w / ori.w #imm,Dn
                put_word(out, (random.below(2) ? 0x0240 : 0x0040) | reg);
                put_word(out, random.below(0x10000));
                break;
            case 14:  // dbf Dn,disp
                put_word(out, 0x51C8 | reg);
                put_word(out, 0x10000 - 2 * (1 + random.below(0x20)));
                break;
            default:  // tst.w / clr.w
                put_word(out, (random.below(2) ? 0x4A40 : 0x4240) | reg);
                break;
        }
    }
    out->resize(end);
}

// A table of big-endian pointers into the ROM, sorted like the offsets of a
// list of records.
void append_pointer_table(std::vector<uint8_t>* out, size_t length, Random& random) {
    uint32_t address = random.below(0x3C0000) & ~1u;
    const size_t end = out->size() + length;
    while (out->size() < end) {
        put_long(out, address);
        address = (address + 2 + random.below(0x200) * 2) & 0x3FFFFE;
    }
    out->resize(end);
}

// 4bpp tiles: 8x8 pixels, two per byte, mostly transparent (0) with shapes
// of a few colours of a palette.
void append_tiles(std::vector<uint8_t>* out, size_t length, Random& random) {
    const size_t end = out->size() + length;
    while (out->size() < end) {
        std::array<uint8_t, 4> colours{};
        for (uint8_t& c : colours) c = static_cast<uint8_t>(1 + random.below(15));
        const int kind = static_cast<int>(random.below(4));
        const int cx = static_cast<int>(random.below(8));
        const int cy = static_cast<int>(random.below(8));
        const int radius = 2 + static_cast<int>(random.below(5));
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; x += 2) {
                uint8_t pixel[2];
                for (int k = 0; k < 2; ++k) {
                    const int px = x + k;
                    const int d = std::abs(px - cx) + std::abs(y - cy);
                    uint8_t p = 0;
                    if (kind == 0 && d < radius) p = colours[static_cast<size_t>(d % 3)];
                    if (kind == 1) p = colours[static_cast<size_t>((px + y) / 4 % 4)];  // gradient fill
                    if (kind == 2 && (d < radius || random.below(8) == 0)) p = colours[random.below(4)];
                    if (kind == 3 && y >= cy) p = colours[static_cast<size_t>((px ^ y) & 1)];  // dithered ground
                    pixel[k] = p;
                }
                out->push_back(static_cast<uint8_t>(pixel[0] << 4 | pixel[1]));
            }
        }
    }
    out->resize(end);
}

std::vector<std::string> words_of(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    std::string word;
    while (in >> word) words.push_back(word);
    if (words.empty()) words.push_back("TEXT");
    return words;
}

// Script lines of the sample's words, each ended by 0, with speaker codes
// and numbers among them.
void append_text(std::vector<uint8_t>* out, size_t length, Random& random, const std::vector<std::string>& words) {
    const size_t end = out->size() + length;
    while (out->size() < end) {
        const uint32_t count = 3 + random.below(10);
        for (uint32_t i = 0; i < count; ++i) {
            const std::string& w = words[random.below(static_cast<uint32_t>(words.size()))];
            out->insert(out->end(), w.begin(), w.end());
            out->push_back(' ');
        }
        if (random.below(4) == 0) {
            const std::string number = std::to_string(random.below(300));
            out->insert(out->end(), number.begin(), number.end());
        }
        out->push_back(0);
        if (random.below(3) == 0) out->push_back(static_cast<uint8_t>(0x30 + random.below(10)));  // a code
    }
    out->resize(end);
}

void append_padding(std::vector<uint8_t>* out, size_t length, Random& random) {
    out->insert(out->end(), length, random.below(2) ? 0x00 : 0xFF);
}

void append_filler(std::vector<uint8_t>* out, size_t length, Random& random, const std::vector<std::string>& words) {
    const size_t end = out->size() + length;
    while (out->size() < end) {
        const size_t part = std::min<size_t>(end - out->size(), 256 + random.below(16384));
        switch (random.below(10)) {
            case 0:
            case 1:
            case 2:
                append_code(out, part, random);
                break;
            case 3:
                append_pointer_table(out, std::min<size_t>(part, 2048), random);
                break;
            case 4:
            case 5:
            case 6:
                append_tiles(out, part, random);
                break;
            case 7:
            case 8:
                append_text(out, part, random, words);
                break;
            default:
                append_padding(out, std::min<size_t>(part, 4096), random);
                break;
        }
    }
}

// What gets packed: script text, tiles or code, 16 to about 12 KiB.
std::vector<uint8_t> block_contents(Random& random, const std::vector<std::string>& words, const std::string& text) {
    std::vector<uint8_t> data;
    const uint32_t kind = random.below(4);
    const size_t length = kind == 3 ? 16 + random.below(48) : 64 + random.below(12 * 1024);
    if (kind == 0) {
        data.assign(text.begin(), text.end());
        data.resize(std::min(data.size(), length));
    } else if (kind == 1) {
        append_tiles(&data, length, random);
    } else if (kind == 2) {
        append_text(&data, length, random, words);
    } else {
        append_code(&data, length, random);
    }
    return data;
}

void write_header(std::vector<uint8_t>* rom) {
    // Vector table: stack pointer, then the entry point and exception vectors.
    for (size_t i = 0; i < 64; ++i) {
        const uint32_t value = i == 0 ? 0x00FFFE00u : 0x00000200u + static_cast<uint32_t>(i) * 8;
        for (int b = 0; b < 4; ++b)
            (*rom)[i * 4 + static_cast<size_t>(b)] = static_cast<uint8_t>(value >> (24 - 8 * b));
    }
    const char* system = "SEGA MEGA DRIVE (C)KOLV 2026.DEC";
    std::memcpy(rom->data() + 0x100, system, std::strlen(system));
    std::memset(rom->data() + 0x120, ' ', 0x60);
    const char* title = "SYNTHETIC TEST ROM";
    std::memcpy(rom->data() + 0x120, title, std::strlen(title));
}

}  // namespace

uint64_t Rom::filler_bytes() const {
    uint64_t planted_bytes = 0;
    for (const PlantedBlock& block : planted) planted_bytes += static_cast<uint64_t>(block.packed_length);
    return bytes.size() - planted_bytes;
}

std::vector<uint8_t> make_filler(uint64_t size, uint64_t rng_state, const std::string& script_text) {
    Random random(rng_state);
    std::vector<uint8_t> out;
    out.reserve(size);
    append_filler(&out, size, random, words_of(script_text));
    return out;
}

Rom make_rom(uint64_t size, uint64_t rng_state, const std::string& script_text, int block_count) {
    Random random(rng_state);
    const std::vector<std::string> words = words_of(script_text);
    Rom rom;
    rom.bytes.reserve(size);
    rom.bytes.resize(0x200);
    write_header(&rom.bytes);

    const uint64_t stride = (size - 0x200) / static_cast<uint64_t>(block_count + 1);
    std::vector<uint8_t> packed(static_cast<size_t>(kolvanelz_compress_bound(65535)));
    for (int i = 0; i < block_count; ++i) {
        // Token blocks only: the scan does not look for stored ones.
        std::vector<uint8_t> data;
        int32_t length = 0;
        do {
            data = block_contents(random, words, script_text);
            length = kolvanelz_compress(data.data(), packed.data(), static_cast<int32_t>(data.size()));
        } while (packed[1] != KOLVANELZ_METHOD_SHORT && packed[1] != KOLVANELZ_METHOD_LONG);
        const int32_t block_length = kolvanelz_compressed_size(packed.data());
        // Filler up to the next planted offset, alternately even and odd.
        uint64_t target = 0x200 + stride * static_cast<uint64_t>(i + 1);
        target = (target & ~uint64_t{1}) | static_cast<uint64_t>(i & 1);
        if (target > rom.bytes.size()) append_filler(&rom.bytes, target - rom.bytes.size(), random, words);
        PlantedBlock block{rom.bytes.size(), block_length, static_cast<int32_t>(data.size()), data};
        rom.bytes.insert(rom.bytes.end(), packed.begin(), packed.begin() + length);
        rom.planted.push_back(std::move(block));
    }
    if (rom.bytes.size() < size) append_filler(&rom.bytes, size - rom.bytes.size(), random, words);
    rom.bytes.resize(size);
    const uint16_t checksum = mega_drive_checksum(rom.bytes);
    rom.bytes[0x18E] = static_cast<uint8_t>(checksum >> 8);
    rom.bytes[0x18F] = static_cast<uint8_t>(checksum);
    return rom;
}

// Written from the format rather than as the tool sums it: a big-endian word
// is its high byte times 256 plus its low byte, so the sum of the words is
// 256 times the sum of the bytes at even offsets plus the sum of those at odd
// offsets (0x200 is even: a last byte alone is a high byte), modulo 0x10000.
uint16_t mega_drive_checksum(const std::vector<uint8_t>& rom) {
    uint64_t high_bytes = 0;
    uint64_t low_bytes = 0;
    for (size_t offset = 0x200; offset < rom.size(); ++offset) {
        (offset % 2 == 0 ? high_bytes : low_bytes) += rom[offset];
    }
    return static_cast<uint16_t>((high_bytes * 256 + low_bytes) % 0x10000);
}

}  // namespace synthetic_rom
