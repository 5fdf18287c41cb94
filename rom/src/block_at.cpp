// The block at an offset. A block starts at an offset when the bytes there
// meet the rules the scan applies to a candidate (first byte 0, method '1'
// or '2', decoded whole by the bounded decoder inside the ROM, the last
// token ending at the unpacked size, no longer than a stored block of its
// size), whatever its size: the scan's minimum size and its rules for
// overlapping candidates only choose what it lists. When no block starts
// there the ROM is scanned once and the nearest listed blocks on either side
// are named, and an offset the user typed in decimal digits is tried as
// decimal, the most common slip.
#include "block_at.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "editing_support.hpp"

namespace kolvanelz_rom::editing {

namespace {

bool token_method(uint8_t method) {
    return method == KOLVANELZ_METHOD_SHORT || method == KOLVANELZ_METHOD_LONG;
}

int64_t window_from(uint64_t rom_size, uint64_t offset) {
    return static_cast<int64_t>(std::min<uint64_t>(rom_size - offset, INT64_MAX));
}

// Empty when the block at offset meets the scan's rules; else the rule it
// breaks.
std::string broken_rule(const uint8_t* rom, uint64_t rom_size, uint64_t offset, kolvanelz_token_stats* stats) {
    const uint8_t* block = rom + offset;
    const uint64_t available = rom_size - offset;
    if (block[0] != 0) return "its first byte is " + hex_byte(block[0]) + ", not 0";
    if (available < 2) return "the ROM ends inside its header";
    if (!token_method(block[1])) return "its method byte " + hex_byte(block[1]) + " is not '1' or '2'";
    const int32_t decoded = kolvanelz_block_stats(block, window_from(rom_size, offset), stats);
    if (decoded < 0) return kolvanelz_error_text(decoded);
    if (stats->unpacked_length < 1) return "its unpacked size is 0";
    if (stats->produced_length != stats->unpacked_length) {
        const int32_t past = stats->produced_length - stats->unpacked_length;
        return "its last token ends " + std::to_string(past) + (past == 1 ? " byte" : " bytes") +
               " past its unpacked size";
    }
    if (stats->packed_length > stats->unpacked_length + KOLVANELZ_HEADER_SIZE) {
        return "it is longer than a stored block of its size";
    }
    return {};
}

bool block_starts_at(const uint8_t* rom, uint64_t rom_size, uint64_t offset) {
    kolvanelz_token_stats stats{};
    return offset < rom_size && broken_rule(rom, rom_size, offset, &stats).empty();
}

// The digits as a decimal number, when the text is decimal digits alone.
std::optional<uint64_t> decimal_value(const char* typed) {
    if (typed == nullptr || *typed == '\0') return std::nullopt;
    uint64_t value = 0;
    for (const char* c = typed; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') return std::nullopt;
        const uint64_t digit = static_cast<uint64_t>(*c - '0');
        if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// The blocks the scan lists, at its default minimum size.
std::vector<kolvanelz_block> scanned_blocks(const uint8_t* rom, uint64_t rom_size) {
    std::vector<kolvanelz_block> blocks(static_cast<size_t>(std::min<uint64_t>(1024 + rom_size / 4096, 1u << 16)));
    int64_t count = kolvanelz_scan(rom, rom_size, KOLVANELZ_SCAN_DEFAULT_MIN_SIZE, 0, blocks.data(),
                                   static_cast<int64_t>(blocks.size()));
    if (count > static_cast<int64_t>(blocks.size())) {
        blocks.resize(static_cast<size_t>(count));
        count = kolvanelz_scan(rom, rom_size, KOLVANELZ_SCAN_DEFAULT_MIN_SIZE, 0, blocks.data(), count);
    }
    blocks.resize(count > 0 ? static_cast<size_t>(count) : 0);
    return blocks;
}

std::string nearest_text(const uint8_t* rom, uint64_t rom_size, uint64_t offset) {
    const std::vector<kolvanelz_block> blocks = scanned_blocks(rom, rom_size);
    const auto after = std::upper_bound(blocks.begin(), blocks.end(), offset,
                                        [](uint64_t at, const kolvanelz_block& b) { return at < b.offset; });
    const bool has_after = after != blocks.end();
    const bool has_before = after != blocks.begin();
    if (has_before && has_after) {
        return "the nearest are at " + hex(std::prev(after)->offset) + " and " + hex(after->offset);
    }
    if (has_before) return "the nearest is at " + hex(std::prev(after)->offset) + ", and none follows";
    if (has_after) return "the nearest is at " + hex(after->offset) + ", and none comes before";
    return "the scan finds no block in the file";
}

}  // namespace

int32_t find_block_at(const uint8_t* rom, uint64_t rom_size, uint64_t offset, const char* typed_offset, uint32_t flags,
                      kolvanelz_token_stats* stats, std::string* text) {
    if (offset >= rom_size) {
        *text = "offset " + hex(offset) + " is past the end of the file (" + std::to_string(rom_size) + " bytes)";
        return KOLVANELZ_ROM_E_PAST_END;
    }
    if ((flags & KOLVANELZ_ROM_TRUST_OFFSET) != 0) {
        const int32_t decoded = kolvanelz_block_stats(rom + offset, window_from(rom_size, offset), stats);
        if (decoded == 0) return KOLVANELZ_ROM_OK;
        *text = "the block at " + hex(offset) + " does not decode: " + kolvanelz_error_text(decoded);
        return KOLVANELZ_ROM_E_NOT_A_BLOCK;
    }
    const std::string rule = broken_rule(rom, rom_size, offset, stats);
    if (rule.empty()) return KOLVANELZ_ROM_OK;
    *text = "no block starts at " + hex(offset);
    const uint8_t* header = rom + offset;
    if (header[0] == 0 && rom_size - offset >= 2 && token_method(header[1])) {
        // A header that looks right: say what is wrong with the rest.
        *text += " (a method '" + std::string(1, static_cast<char>(header[1])) + "' header is there, but " + rule + ")";
    }
    *text += "; " + nearest_text(rom, rom_size, offset);
    const std::optional<uint64_t> decimal = decimal_value(typed_offset);
    if (decimal && *decimal != offset && block_starts_at(rom, rom_size, *decimal)) {
        *text += " (offsets are hexadecimal; " + std::string(typed_offset) + " read as decimal is " + hex(*decimal) +
                 ", where a block starts)";
    }
    return KOLVANELZ_ROM_E_NO_BLOCK;
}

}  // namespace kolvanelz_rom::editing

extern "C" KOLVANELZ_ROM_API int32_t kolvanelz_rom_block_at(const uint8_t* rom, uint64_t rom_size, uint64_t offset,
                                                            const char* typed_offset, uint32_t flags,
                                                            kolvanelz_token_stats* stats, kolvanelz_rom_error* error) {
    using namespace kolvanelz_rom::editing;
    if (rom == nullptr && rom_size > 0) return fail(error, KOLVANELZ_ROM_E_ARGUMENT, "no ROM given");
    kolvanelz_token_stats local{};
    std::string text;
    const int32_t result = find_block_at(rom, rom_size, offset, typed_offset, flags, &local, &text);
    if (result != KOLVANELZ_ROM_OK) return fail(error, result, text);
    if (stats != nullptr) *stats = local;
    return succeed(error);
}
