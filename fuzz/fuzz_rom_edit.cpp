// The ROM-editing library on arbitrary bytes: kolvanelz_rom_block_at(),
// kolvanelz_rom_find_free(), kolvanelz_rom_find_refs() and
// kolvanelz_rom_put_blocks() never read or write outside what they are
// given, and every ROM that putting blocks back returns holds each edit's
// data as a block at the offset it reports, with every pointer of a moved
// block holding that offset, and the same size unless blocks were appended.
//
// Input: a header of 2 + 8 * 3 bytes, then the ROM.
//   [0]  flags: bit 0 optimal, 1 relocate, 2 append, 3 keep the checksum,
//        4 trust the offsets; bits 5-7 the fill byte's top bits
//   [1]  edits (low 2 bits, at most 3); bits 2-7 pick the free range
//   per edit: offset (16-bit big-endian), space (16-bit, 0: the block's),
//        data length (16-bit; the data are the ROM's bytes from 0, wrapped),
//        a pointer's position (16-bit; 0xFFFF: none)
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "kolvanelz.h"
#include "kolvanelz_rom.h"

namespace {

uint16_t word(const uint8_t* at) {
    return static_cast<uint16_t>(at[0] << 8 | at[1]);
}

uint32_t be32(const uint8_t* at) {
    return static_cast<uint32_t>(at[0]) << 24 | static_cast<uint32_t>(at[1]) << 16 | static_cast<uint32_t>(at[2]) << 8 |
           at[3];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr size_t header = 2 + 8 * 3;
    if (size < header) return 0;
    const uint8_t* rom = data + header;
    const uint64_t rom_size = size - header;
    const uint8_t flags = data[0];
    const size_t count = data[1] & 3u;

    kolvanelz_rom_error error{};
    uint64_t found = 0;
    if (kolvanelz_rom_find_free(rom, rom_size, 4, nullptr, 0, &found, &error) != KOLVANELZ_ROM_OK) std::abort();
    std::vector<kolvanelz_rom_range> free(static_cast<size_t>(found));
    kolvanelz_rom_find_free(rom, rom_size, 4, free.data(), found, &found, &error);
    for (const kolvanelz_rom_range& r : free) {
        if (r.end >= rom_size || r.length != r.end - r.start + 1 || rom[r.start] != r.byte) std::abort();
    }

    std::vector<std::vector<uint8_t>> texts(count);
    std::vector<uint64_t> pointers(count);
    std::vector<kolvanelz_rom_edit> edits(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* e = data + 2 + 8 * i;
        const uint64_t offset = rom_size == 0 ? 0 : word(e) % rom_size;
        kolvanelz_token_stats stats{};
        kolvanelz_rom_block_at(rom, rom_size, offset, nullptr, (flags & 16u) != 0 ? KOLVANELZ_ROM_TRUST_OFFSET : 0,
                               &stats, &error);
        uint64_t refs = 0;
        if (kolvanelz_rom_find_refs(rom, rom_size, offset, nullptr, 0, &refs, &error) != KOLVANELZ_ROM_OK) std::abort();
        texts[i].resize(word(e + 4) % 2048);
        for (size_t k = 0; k < texts[i].size() && rom_size > 0; ++k) texts[i][k] = rom[k % rom_size];
        pointers[i] = word(e + 6);
        edits[i] = kolvanelz_rom_edit{offset,
                                      word(e + 2),
                                      texts[i].data(),
                                      texts[i].size(),
                                      &pointers[i],
                                      pointers[i] == 0xFFFF ? 0u : 1u,
                                      (flags & 16u) != 0 ? KOLVANELZ_ROM_TRUST_OFFSET : 0u,
                                      nullptr,
                                      nullptr};
    }
    kolvanelz_rom_put_options options{};
    options.flags = flags & 15u;
    options.fill = static_cast<uint8_t>(flags & 0xE0u);
    const size_t pick = data[1] >> 2;
    if (!free.empty()) {
        options.free_ranges = &free[pick % free.size()];
        options.free_count = 1;
    }
    options.threads = 1;
    kolvanelz_rom_put_result result{};
    const int32_t status =
        kolvanelz_rom_put_blocks(rom, rom_size, edits.data(), edits.size(), &options, &result, &error);
    if (status == KOLVANELZ_ROM_OK) {
        const uint8_t* out = result.rom.data;
        if (result.rom.size < rom_size || ((flags & 4u) == 0 && result.rom.size != rom_size)) std::abort();
        if (result.block_count != count) std::abort();
        std::vector<uint8_t> unpacked(65536 + KOLVANELZ_MAX_OVERSHOOT);
        for (size_t i = 0; i < count; ++i) {
            const kolvanelz_rom_placed& b = result.blocks[i];
            if (b.offset >= result.rom.size || b.space > result.rom.size - b.offset) std::abort();
            const int32_t n = kolvanelz_decompress_bounded(out + b.offset, b.packed_length, unpacked.data(),
                                                           static_cast<int32_t>(unpacked.size()));
            if (n < static_cast<int32_t>(texts[i].size())) std::abort();
            for (size_t k = 0; k < texts[i].size(); ++k) {
                if (unpacked[k] != texts[i][k]) std::abort();
            }
            if (b.moved != 0 && be32(out + pointers[i]) != b.offset) std::abort();
        }
    } else if (result.rom.data != nullptr || error.code != status || error.text[0] == '\0') {
        std::abort();
    }
    kolvanelz_rom_put_result_free(&result);
    return 0;
}
