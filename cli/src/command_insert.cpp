// kolvanelz insert ROM OFFSET IN (-o OUT | --in-place | --patch OUT): packs
// IN and puts it back where the block at OFFSET is; kolvanelz insert ROM
// --all -d DIR ...: the same for every block of DIR/blocks.json, all or
// nothing. The library (kolvanelz_rom_put_blocks) checks the offsets,
// spaces, pointers and free ranges, packs, places and moves; this file turns
// the options and the manifest into its edits and reports what it did:
// refusals and notes on standard error (after the output is written, so that
// nothing claims a change that a failed write undid), --json's object or "N
// of M blocks changed" on standard output. --patch writes, instead of the
// edited ROM, the IPS or BPS patch (by OUT's extension) from ROM to it. With
// --all --in-place the manifest is rewritten to describe the ROM written;
// with -o and --patch it still describes the base ROM.
#include <iostream>
#include <optional>

#include "block_json.hpp"
#include "cli_error.hpp"
#include "commands.hpp"
#include "file_io.hpp"
#include "kolvanelz_rom.h"
#include "manifest.hpp"
#include "offset_syntax.hpp"
#include "packing.hpp"
#include "patch_output.hpp"
#include "rom_block.hpp"

namespace kolvanelz_cli {

namespace {

// What the library's edits point into: the files read and the pointers.
struct EditInputs {
    std::vector<std::vector<uint8_t>> data;
    std::vector<std::vector<uint64_t>> pointers;
    std::vector<std::string> names;
    std::vector<std::string> files;  // as opened
    std::vector<std::string> typed_offsets;
    std::vector<kolvanelz_rom_edit> edits;

    void add(uint64_t offset, uint64_t space, const std::string& file, std::vector<uint64_t> at, uint32_t flags,
             const std::string& typed, const std::string& name) {
        data.push_back(read_packer_input(file));
        pointers.push_back(std::move(at));
        names.push_back(name);
        files.push_back(file);
        typed_offsets.push_back(typed);
        edits.push_back(kolvanelz_rom_edit{offset, space, nullptr, 0, nullptr, 0, flags, nullptr, nullptr});
    }
    // The pointers into the vectors, once they no longer grow.
    void link() {
        for (size_t i = 0; i < edits.size(); ++i) {
            edits[i].data = data[i].data();
            edits[i].data_size = data[i].size();
            edits[i].pointers = pointers[i].data();
            edits[i].pointer_count = pointers[i].size();
            edits[i].typed_offset = typed_offsets[i].empty() ? nullptr : typed_offsets[i].c_str();
            edits[i].name = names[i].c_str();
        }
    }
};

struct PutResult {
    kolvanelz_rom_put_result result{};
    PutResult() = default;
    PutResult(const PutResult&) = delete;
    PutResult& operator=(const PutResult&) = delete;
    ~PutResult() { kolvanelz_rom_put_result_free(&result); }
};

uint8_t fill_byte(const InsertOptions& options) {
    const std::optional<uint8_t> fill = parse_hex_byte(options.fill);
    if (!fill) throw usage_error("insert: bad --fill byte '" + options.fill + "' (hexadecimal, 00 to FF)");
    return *fill;
}

// The file the run writes: the edited ROM (-o), the ROM itself (--in-place)
// or the patch (--patch), exactly one of them. A patch's name must say its
// format before anything is read.
std::string output_of(const InsertOptions& options) {
    const int ways = (options.output.empty() ? 0 : 1) + (options.in_place ? 1 : 0) + (options.patch.empty() ? 0 : 1);
    if (ways != 1) throw usage_error("insert: give one of -o OUT, --in-place and --patch OUT");
    if (options.output == "-") throw usage_error("insert: -o - is not supported; name a file");
    if (options.in_place) return options.rom;
    if (!options.patch.empty()) {
        patch_format_for(options.patch);
        return options.patch;
    }
    return options.output;
}

// "START-END", both hexadecimal, END the range's last byte.
kolvanelz_rom_range free_range_argument(const std::string& text) {
    const size_t dash = text.find('-');
    const std::optional<uint64_t> start = dash == std::string::npos ? std::nullopt : parse_offset(text.substr(0, dash));
    const std::optional<uint64_t> end = dash == std::string::npos ? std::nullopt : parse_offset(text.substr(dash + 1));
    if (!start || !end) {
        throw usage_error("insert: bad --free range '" + text +
                          "': START-END in hexadecimal, END the range's last byte (10000-17FFF)");
    }
    if (*end < *start) throw usage_error("insert: --free range '" + text + "' ends before it starts");
    return kolvanelz_rom_range{*start, *end, 0, 0};
}

std::vector<uint64_t> pointer_arguments(const InsertOptions& options) {
    std::vector<uint64_t> pointers;
    for (const std::string& text : options.pointers) pointers.push_back(offset_argument(text));
    return pointers;
}

void check_relocation_options(const InsertOptions& options) {
    if (!options.relocate) {
        if (options.append) throw usage_error("insert: --append goes with --relocate");
        if (!options.free.empty()) throw usage_error("insert: --free goes with --relocate");
    }
}

// The ROM's bytes and, for --in-place, the locked edit that writes them back.
struct LoadedRom {
    std::optional<InPlaceEdit> edit;
    std::vector<uint8_t> bytes;
};

void load_rom(const InsertOptions& options, LoadedRom* rom) {
    if (options.in_place) {
        rom->edit.emplace(options.rom);
        rom->bytes = rom->edit->bytes();
    } else {
        rom->bytes = read_rom_to_edit(options.rom);
    }
}

Json result_json(const kolvanelz_rom_put_result& r, const EditInputs& inputs) {
    Json blocks = Json::array();
    for (uint64_t i = 0; i < r.block_count; ++i) {
        const kolvanelz_rom_placed& b = r.blocks[i];
        blocks.push_back(Json{{"offset", b.offset},
                              {"old_offset", b.old_offset},
                              {"file", inputs.names[i]},
                              {"space", b.space},
                              {"packed", b.packed_length},
                              {"method", method_name(b.method)},
                              {"optimal", b.optimal != 0},
                              {"moved", b.moved != 0},
                              {"changed", b.changed != 0}});
    }
    Json pointers = Json::array();
    for (uint64_t i = 0; i < r.pointer_count; ++i) {
        pointers.push_back(
            Json{{"at", r.pointers[i].at}, {"old", r.pointers[i].old_value}, {"new", r.pointers[i].new_value}});
    }
    Json free = Json::array();
    for (uint64_t i = 0; i < r.free_left_count; ++i) {
        const kolvanelz_rom_range& f = r.free_left[i];
        free.push_back(Json{{"start", f.start}, {"end", f.end}, {"length", f.length}, {"byte", f.byte}});
    }
    Json out{{"blocks", blocks}, {"pointers", pointers}, {"free_left", free}, {"rom_size", r.rom.size}};
    if (r.mega_drive != 0) {
        out["checksum"] = r.header_after.stored_checksum;
        out["checksum_updated"] = r.checksum_updated != 0;
        out["rom_end"] = r.header_after.rom_end;
        out["past_4_mib"] = r.past_mapped_size != 0;
    }
    return out;
}

// The notes of a written ROM: blocks stored or packed at their smallest,
// moves, pointers, the header.
void report(const std::string& rom_name, uint64_t rom_size, const std::string& output,
            const kolvanelz_rom_put_result& r, const EditInputs& inputs, const InsertOptions& options) {
    for (uint64_t i = 0; i < r.block_count; ++i) {
        const kolvanelz_rom_placed& b = r.blocks[i];
        const std::string at = where(rom_name, b.old_offset) + ": " + inputs.names[i];
        if (b.optimal != 0 && b.moved == 0) {
            note(at + ": the exact packer's block does not fit the " + std::to_string(b.space) +
                 " bytes; --optimal's block of " + std::to_string(b.packed_length) + " bytes is used");
        }
        if (b.method != KOLVANELZ_METHOD_SHORT && b.method != KOLVANELZ_METHOD_LONG) {
            note(at + ": comes out as a stored block (method '3'), which scan does not list; " +
                 (options.all ? "its entry in blocks.json keeps it" : "give --trust-offset to reach it again"));
        }
        if (b.moved != 0) {
            note(at + ": moved to " + offset_text(b.offset) + " (" + std::to_string(b.packed_length) + " bytes)");
        }
    }
    for (uint64_t i = 0; i < r.pointer_count; ++i) {
        note(output + ": pointer at " + offset_text(r.pointers[i].at) +
             " rewritten: " + offset_text(r.pointers[i].old_value) + " -> " + offset_text(r.pointers[i].new_value));
    }
    if (r.rom.size > rom_size) {
        std::string grew =
            output + ": grew from " + std::to_string(rom_size) + " to " + std::to_string(r.rom.size) + " bytes";
        if (r.rom_end_updated != 0) {
            grew += "; Mega Drive ROM end at 0x1A4 updated: " + offset_text(r.header_before.rom_end) + " -> " +
                    offset_text(r.header_after.rom_end);
            grew += r.past_mapped_size != 0 ? " (past 4 MiB: the console reaches it only through a bank mapper)"
                                            : " (within 4 MiB)";
        }
        note(grew);
    }
    if (r.mega_drive != 0) {
        const std::string before = "0x" + hex_digits(r.header_before.stored_checksum, 4);
        const std::string after = "0x" + hex_digits(r.header_after.stored_checksum, 4);
        if (r.checksum_updated != 0 && before == after) {
            note(output + ": Mega Drive checksum at 0x18E: " + after + " (unchanged)");
        } else if (r.checksum_updated != 0) {
            note(output + ": Mega Drive checksum at 0x18E updated: " + before + " -> " + after);
        } else if (r.header_after.stored_checksum != r.header_after.computed_checksum) {
            note(output + ": Mega Drive checksum at 0x18E kept (" + before + "; the data sums to 0x" +
                 hex_digits(r.header_after.computed_checksum, 4) + ")");
        }
    }
}

int put_back(const InsertOptions& options, EditInputs* inputs, const std::vector<kolvanelz_rom_range>& free,
             const Manifest* manifest) {
    const uint8_t fill = fill_byte(options);
    const std::string output = output_of(options);
    if (!options.in_place) {
        refuse_existing(output, options.force);
        std::vector<std::string> input_names{options.rom};
        for (const std::string& name : inputs->files) input_names.push_back(name);
        refuse_same_file(output, input_names);
    }
    // The manifest follows an in-place ROM: its folder must take it before
    // the ROM is touched, or the two would part.
    if (manifest != nullptr && options.in_place) refuse_unwritable_folder(manifest->name);
    LoadedRom loaded;
    load_rom(options, &loaded);
    const std::vector<uint8_t>& rom = loaded.bytes;
    inputs->link();
    kolvanelz_rom_put_options put{};
    put.flags = (options.optimal ? KOLVANELZ_ROM_PUT_OPTIMAL : 0) |
                (options.relocate ? KOLVANELZ_ROM_PUT_RELOCATE : 0) | (options.append ? KOLVANELZ_ROM_PUT_APPEND : 0) |
                (options.keep_checksum ? KOLVANELZ_ROM_PUT_KEEP_CHECKSUM : 0);
    put.fill = fill;
    put.free_ranges = free.data();
    put.free_count = free.size();
    put.threads = options.threads;
    PutResult done;
    kolvanelz_rom_error error{};
    const int32_t status = kolvanelz_rom_put_blocks(rom.data(), rom.size(), inputs->edits.data(), inputs->edits.size(),
                                                    &put, &done.result, &error);
    if (status == KOLVANELZ_ROM_E_NO_MEMORY) throw std::bad_alloc();
    if (status != KOLVANELZ_ROM_OK) {
        size_t refused = 0;
        for (uint64_t i = 0; i < done.result.block_count; ++i) refused += done.result.blocks[i].status != 0 ? 1 : 0;
        if (options.all && refused > 1) {
            for (uint64_t i = 0; i < done.result.block_count; ++i) {
                if (done.result.blocks[i].status != 0) report_failure(options.rom + ": " + done.result.blocks[i].text);
            }
            throw data_error(options.rom + ": " + std::to_string(refused) + " of " +
                             std::to_string(inputs->edits.size()) + " blocks cannot be put back; nothing written");
        }
        throw data_error(options.rom + ": " + error.text + (options.all ? "; nothing written" : ""));
    }
    const kolvanelz_rom_put_result& r = done.result;
    const std::vector<uint8_t> edited(r.rom.data, r.rom.data + r.rom.size);
    if (loaded.edit) {
        loaded.edit->commit(edited);
    } else if (!options.patch.empty()) {
        write_patch_file(options.patch, rom, edited, options.force);
    } else {
        write_output(output, edited, {options.force, false});
    }
    report(options.rom, rom.size(), output, r, *inputs, options);
    if (!options.patch.empty() && edited == rom) {
        note(options.patch + ": the edited ROM is the same as " + options.rom + ": the patch changes nothing");
    }
    if (manifest != nullptr && options.in_place) {
        std::vector<uint64_t> sizes;
        for (const std::vector<uint8_t>& data : inputs->data) sizes.push_back(data.size());
        const std::string text = updated_manifest_text(*manifest, r, sizes);
        try {
            write_output(manifest->name, std::vector<uint8_t>(text.begin(), text.end()), {true, true});
        } catch (const CliError& failure) {
            throw data_error(std::string(failure.what()) + " (" + options.rom +
                             " was written; its blocks are where --json and the notes above say)");
        }
        note(manifest->name + ": updated to describe " + options.rom);
    }
    if (options.json) {
        std::cout << result_json(r, *inputs).dump(2) << "\n";
    } else if (options.all) {
        size_t changed = 0;
        for (uint64_t i = 0; i < r.block_count; ++i) changed += r.blocks[i].changed != 0 ? 1 : 0;
        std::cout << changed << " of " << r.block_count << " blocks changed\n";
    }
    return exit_ok;
}

int insert_one(const InsertOptions& options) {
    const uint64_t offset = offset_argument(options.offset);
    std::vector<kolvanelz_rom_range> free;
    for (const std::string& text : options.free) free.push_back(free_range_argument(text));
    EditInputs inputs;
    inputs.add(offset, options.space, options.input, pointer_arguments(options),
               options.trust_offset ? KOLVANELZ_ROM_TRUST_OFFSET : 0, options.offset, options.input);
    return put_back(options, &inputs, free, nullptr);
}

int insert_all(const InsertOptions& options) {
    std::vector<kolvanelz_rom_range> free;
    for (const std::string& text : options.free) free.push_back(free_range_argument(text));
    const Manifest manifest = read_manifest(options.folder);
    free.insert(free.end(), manifest.free.begin(), manifest.free.end());
    EditInputs inputs;
    // A block the manifest lists counts as checked: it was found by the scan
    // or placed by an earlier insert (stored ones too).
    for (const ManifestEntry& entry : manifest.entries) {
        inputs.add(entry.offset, entry.space, entry.path, entry.pointers, KOLVANELZ_ROM_TRUST_OFFSET, "", entry.file);
    }
    return put_back(options, &inputs, free, &manifest);
}

}  // namespace

int run_insert(const InsertOptions& options) {
    check_relocation_options(options);
    // The usage faults first, before any file is read.
    fill_byte(options);
    output_of(options);
    if (options.all) {
        if (!options.offset.empty() || !options.input.empty()) throw usage_error("insert: --all takes no OFFSET or IN");
        if (options.folder.empty()) throw usage_error("insert: --all needs -d DIR");
        if (!options.pointers.empty()) throw usage_error("insert: --all takes its pointers from DIR/blocks.json");
        if (options.space != 0) throw usage_error("insert: --all takes each block's space from DIR/blocks.json");
        if (options.trust_offset) throw usage_error("insert: --all trusts the offsets DIR/blocks.json lists already");
        return insert_all(options);
    }
    if (options.offset.empty() || options.input.empty())
        throw usage_error("insert: OFFSET and IN are needed (or --all -d DIR)");
    if (!options.folder.empty()) throw usage_error("insert: -d DIR goes with --all");
    return insert_one(options);
}

}  // namespace kolvanelz_cli
