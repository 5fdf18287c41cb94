// The state of one kolvanelz_rom_put_blocks() call as its steps pass it on:
// the checks (put_checks.cpp), the packing (put_packing.cpp), then the
// placement and the result (put_blocks.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kolvanelz_rom.h"

namespace kolvanelz_rom::editing {

struct PlannedEdit {
    const kolvanelz_rom_edit* edit = nullptr;
    size_t index = 0;
    uint64_t space = 0;             // the edit's, or the packed length found there
    std::vector<uint8_t> exact;     // compress()'s block, without the pad byte
    std::vector<uint8_t> smallest;  // the optimal block, when it was packed
    const std::vector<uint8_t>* chosen = nullptr;
    bool optimal = false;  // chosen is the smallest block
    bool moves = false;    // it goes to free space
    uint64_t new_offset = 0;
    uint64_t new_space = 0;
    int32_t status = KOLVANELZ_ROM_OK;
    std::string text;  // the refusal
};

struct PutRun {
    const uint8_t* rom = nullptr;
    uint64_t rom_size = 0;
    const kolvanelz_rom_edit* edits = nullptr;
    uint64_t edit_count = 0;
    kolvanelz_rom_put_options options{};
    std::vector<PlannedEdit> planned;       // one per edit, in the edits' order
    std::vector<kolvanelz_rom_range> free;  // the given ranges, checked, by offset

    bool has(uint32_t flag) const { return (options.flags & flag) != 0; }
    // "entry 3 (offset 0x409DA)" where there are several edits, else
    // "offset 0x409DA": the start of every text about one edit.
    std::string label(size_t index) const;
    // The name of a field in texts: "\"space\"" (a manifest's field) where
    // there are several edits, else "space".
    std::string field(const char* name) const;
    // The edit's data as texts name it.
    std::string data_name(size_t index) const;
    // Records the refusal of one edit; returns its code.
    int32_t refuse(size_t index, int32_t code, const std::string& text);
};

// Every check that comes before packing (see kolvanelz_rom_put_blocks());
// fills planned[].space. KOLVANELZ_ROM_OK, or the first fault's code with
// *text set.
int32_t check_edits(PutRun* run, std::string* text);

// Packs every edit and chooses its block or its move. KOLVANELZ_ROM_OK, or
// the first refusal's code with *text set (every refused edit recorded).
int32_t pack_edits(PutRun* run, std::string* text);

}  // namespace kolvanelz_rom::editing
