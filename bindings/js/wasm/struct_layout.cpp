// struct_layout.cpp - the size and the field offsets of every struct that
// index.js reads or fills in the module's memory, as this very build lays
// them out, and the headers' flags and counts that it passes, so that no
// offset or flag is written twice or guessed in JavaScript.
//
// kolvanelz_js_struct_layout() returns a table of {name, value} pairs
// ("edit.offset", "edit.size", "value.ROM_PUT_OPTIMAL", ...) ended by a null
// name; index.js reads it once at start and stops with a clear error if a
// name it needs is missing.
#include <cstddef>
#include <cstdint>

#include "kolvanelz.h"
#include "kolvanelz_rom.h"

namespace {

// Lays out a constant table of struct sizes, field offsets and flag values, and hands its address
// to the module's host through one exported function. Three macros turn a type, a field or a
// constant into a name and a number, so the compiler supplies each number from the headers' own
// declarations. No entry count is exported: a reader steps from the returned pointer until it
// meets the null name. The layout of LayoutEntry is not in the table itself, so a reader has to
// know it beforehand; with 4-byte pointers an entry takes 8 bytes, the value at byte 4.
struct LayoutEntry {
    const char* name;
    uint32_t value;
};

// Neighbouring string literals join into one, which is why `alias` must be a literal and not a
// variable: "edit" ".size" becomes "edit.size". sizeof counts the padding at a struct's end, so
// the number is also the step from one array element to the next.
#define SIZE(type, alias) \
    { alias ".size", static_cast<uint32_t>(sizeof(type)) }
// `#field` spells the name from the same token that offsetof measures: `AT(kolvanelz_rom_range,
// "range", end)` gives "range.end". A field renamed in the header therefore fails to compile here,
// and following the rename also changes the string that readers look up.
#define AT(type, alias, field) \
    { alias "." #field, static_cast<uint32_t>(offsetof(type, field)) }
// The argument is stringized and pasted before any macro expansion, so ROM_PUT_APPEND gives
// "value.ROM_PUT_APPEND" paired with KOLVANELZ_ROM_PUT_APPEND. The cast makes the number unsigned:
// a negative constant would arrive modulo 2^32.
#define VALUE(name) \
    { "value." #name, static_cast<uint32_t>(KOLVANELZ_##name) }

// Being constexpr, the table is complete at compile time and needs no start-up code to have run
// before it is read. Aliases are part of the looked-up names and can differ from the type's name,
// as "header" does for kolvanelz_rom_mega_drive. Fields are listed by hand, so one added to a
// header stays unknown to readers until it gets a line here. New entries go above the null one,
// since a reader stops there.
constexpr LayoutEntry layout[] = {
    SIZE(kolvanelz_token_stats, "stats"),
    AT(kolvanelz_token_stats, "stats", packed_length),
    AT(kolvanelz_token_stats, "stats", unpacked_length),
    AT(kolvanelz_token_stats, "stats", produced_length),
    AT(kolvanelz_token_stats, "stats", literal_runs),
    AT(kolvanelz_token_stats, "stats", literal_bytes),
    AT(kolvanelz_token_stats, "stats", matches),
    AT(kolvanelz_token_stats, "stats", longest_match),
    AT(kolvanelz_token_stats, "stats", farthest_distance),
    AT(kolvanelz_token_stats, "stats", method),
    AT(kolvanelz_token_stats, "stats", stored),

    SIZE(kolvanelz_rom_error, "error"),
    AT(kolvanelz_rom_error, "error", code),
    AT(kolvanelz_rom_error, "error", text),

    SIZE(kolvanelz_rom_bytes, "bytes"),
    AT(kolvanelz_rom_bytes, "bytes", data),
    AT(kolvanelz_rom_bytes, "bytes", size),

    SIZE(kolvanelz_rom_mega_drive, "header"),
    AT(kolvanelz_rom_mega_drive, "header", stored_checksum),
    AT(kolvanelz_rom_mega_drive, "header", computed_checksum),
    AT(kolvanelz_rom_mega_drive, "header", rom_start),
    AT(kolvanelz_rom_mega_drive, "header", rom_end),

    SIZE(kolvanelz_rom_range, "range"),
    AT(kolvanelz_rom_range, "range", start),
    AT(kolvanelz_rom_range, "range", end),
    AT(kolvanelz_rom_range, "range", length),
    AT(kolvanelz_rom_range, "range", byte),

    SIZE(kolvanelz_rom_ref, "ref"),
    AT(kolvanelz_rom_ref, "ref", at),
    AT(kolvanelz_rom_ref, "ref", context),

    SIZE(kolvanelz_rom_edit, "edit"),
    AT(kolvanelz_rom_edit, "edit", offset),
    AT(kolvanelz_rom_edit, "edit", space),
    AT(kolvanelz_rom_edit, "edit", data),
    AT(kolvanelz_rom_edit, "edit", data_size),
    AT(kolvanelz_rom_edit, "edit", pointers),
    AT(kolvanelz_rom_edit, "edit", pointer_count),
    AT(kolvanelz_rom_edit, "edit", flags),
    AT(kolvanelz_rom_edit, "edit", typed_offset),
    AT(kolvanelz_rom_edit, "edit", name),

    SIZE(kolvanelz_rom_put_options, "options"),
    AT(kolvanelz_rom_put_options, "options", flags),
    AT(kolvanelz_rom_put_options, "options", fill),
    AT(kolvanelz_rom_put_options, "options", free_ranges),
    AT(kolvanelz_rom_put_options, "options", free_count),
    AT(kolvanelz_rom_put_options, "options", threads),

    SIZE(kolvanelz_rom_placed, "placed"),
    AT(kolvanelz_rom_placed, "placed", status),
    AT(kolvanelz_rom_placed, "placed", old_offset),
    AT(kolvanelz_rom_placed, "placed", offset),
    AT(kolvanelz_rom_placed, "placed", space),
    AT(kolvanelz_rom_placed, "placed", packed_length),
    AT(kolvanelz_rom_placed, "placed", method),
    AT(kolvanelz_rom_placed, "placed", optimal),
    AT(kolvanelz_rom_placed, "placed", moved),
    AT(kolvanelz_rom_placed, "placed", changed),
    AT(kolvanelz_rom_placed, "placed", text),

    SIZE(kolvanelz_rom_pointer_change, "change"),
    AT(kolvanelz_rom_pointer_change, "change", at),
    AT(kolvanelz_rom_pointer_change, "change", old_value),
    AT(kolvanelz_rom_pointer_change, "change", new_value),

    SIZE(kolvanelz_rom_put_result, "result"),
    AT(kolvanelz_rom_put_result, "result", rom),
    AT(kolvanelz_rom_put_result, "result", blocks),
    AT(kolvanelz_rom_put_result, "result", block_count),
    AT(kolvanelz_rom_put_result, "result", pointers),
    AT(kolvanelz_rom_put_result, "result", pointer_count),
    AT(kolvanelz_rom_put_result, "result", free_left),
    AT(kolvanelz_rom_put_result, "result", free_left_count),
    AT(kolvanelz_rom_put_result, "result", mega_drive),
    AT(kolvanelz_rom_put_result, "result", checksum_updated),
    AT(kolvanelz_rom_put_result, "result", rom_end_updated),
    AT(kolvanelz_rom_put_result, "result", past_mapped_size),
    AT(kolvanelz_rom_put_result, "result", header_before),
    AT(kolvanelz_rom_put_result, "result", header_after),

    VALUE(ROM_TRUST_OFFSET),
    VALUE(ROM_PUT_OPTIMAL),
    VALUE(ROM_PUT_RELOCATE),
    VALUE(ROM_PUT_APPEND),
    VALUE(ROM_PUT_KEEP_CHECKSUM),
    VALUE(ROM_MEGA_DRIVE_SET_CHECKSUM),
    VALUE(ROM_MEGA_DRIVE_SET_ROM_END),
    VALUE(ROM_PATCH_IGNORE_CRC),
    VALUE(ROM_PATCH_IPS),
    VALUE(ROM_PATCH_BPS),
    VALUE(METHOD_STORED),
    VALUE(ROM_PALETTE_COLOURS),
    VALUE(ROM_PALETTE_RGBA_SIZE),

    {nullptr, 0},
};

}  // namespace

// C linkage keeps the exported name unmangled, and default visibility keeps it exported even if
// the build hides symbols. The table has static storage, so the pointer stays valid and the caller
// must not free it.
extern "C" __attribute__((visibility("default"))) const LayoutEntry* kolvanelz_js_struct_layout(void) {
    return layout;
}
