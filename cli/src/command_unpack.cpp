// kolvanelz unpack ROM OFFSET [-o OUT]: the block at the offset, through the
// bounded decoder, to OUT (the console tool's name by default, "-" standard
// output).
// kolvanelz unpack ROM --all -d DIR: every block that scan finds, one file
// each named by its offset, and DIR/blocks.json, the manifest (see
// manifest.hpp): the scan's list with each block's file and space. Every
// target is checked before anything is written, so a refusal writes nothing.
#include "block_json.hpp"
#include "cli_error.hpp"
#include "commands.hpp"
#include "file_io.hpp"
#include "output_names.hpp"
#include "rom_block.hpp"
#include "rom_scan.hpp"
#include "standard_output.hpp"

namespace kolvanelz_cli {

namespace {

int unpack_one(const UnpackOptions& options) {
    const uint64_t offset = offset_argument(options.offset);
    const std::string output = options.output.empty() ? unpacked_name(options.rom, offset) : options.output;
    if (output == "-") refuse_binary_to_terminal("the unpacked block", options.force);
    refuse_existing(output, options.force);
    refuse_same_file(output, {options.rom});
    const MappedFile rom(options.rom);
    const RomBlock block = block_at(options.rom, rom.data(), rom.size(), offset, options.offset, options.trust_offset);
    const std::vector<uint8_t> bytes = unpack(block);
    warn_if_unlikely(block);
    write_output(output, bytes, {options.force, false});
    return exit_ok;
}

int unpack_all(const UnpackOptions& options) {
    const MappedFile rom(options.rom);
    const std::vector<kolvanelz_block> blocks =
        scan_rom(options.rom, rom.data(), rom.size(), options.min_size, options.threads);
    const std::string list_name = in_folder(options.folder, "blocks.json");
    refuse_existing(list_name, options.force);
    refuse_same_file(list_name, {options.rom});
    for (const kolvanelz_block& block : blocks) {
        refuse_existing(in_folder(options.folder, block_file_name(block.offset)), options.force);
        refuse_same_file(in_folder(options.folder, block_file_name(block.offset)), {options.rom});
    }
    make_folder(options.folder);
    Json list = Json::array();
    for (const kolvanelz_block& block : blocks) {
        const RomBlock found = block_at(options.rom, rom.data(), rom.size(), block.offset, "", true);
        const std::string file = block_file_name(block.offset);
        write_output(in_folder(options.folder, file), unpack(found), {options.force, false});
        Json entry = block_json(block);
        entry["space"] = block.packed_length;
        entry["file"] = file;
        list.push_back(entry);
    }
    Json manifest;
    manifest["blocks"] = list;
    manifest["free"] = Json::array();
    const std::string text = manifest.dump(2) + "\n";
    write_output(list_name, std::vector<uint8_t>(text.begin(), text.end()), {options.force, false});
    note(options.rom + ": " + std::to_string(blocks.size()) + " block" + (blocks.size() == 1 ? "" : "s") +
         " unpacked into " + options.folder);
    return exit_ok;
}

}  // namespace

int run_unpack(const UnpackOptions& options) {
    if (options.all) {
        if (!options.offset.empty()) throw usage_error("unpack: --all takes no OFFSET");
        if (!options.output.empty()) throw usage_error("unpack: --all writes into -d DIR, not -o");
        if (options.folder.empty()) throw usage_error("unpack: --all needs -d DIR");
        return unpack_all(options);
    }
    if (options.offset.empty()) throw usage_error("unpack: OFFSET is missing (or --all -d DIR)");
    if (!options.folder.empty()) throw usage_error("unpack: -d DIR goes with --all");
    return unpack_one(options);
}

}  // namespace kolvanelz_cli
