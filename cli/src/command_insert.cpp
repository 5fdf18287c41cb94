// kolvanelz insert ROM OFFSET IN (-o OUT | --in-place): packs IN and puts it
// in the space of the block at OFFSET (its packed length), the rest of the
// space filled with --fill's byte; nothing else of the ROM changes but the
// Mega Drive checksum, which is brought up to date unless --keep-checksum.
// The exact packer's block is used when it fits, else --optimal's when asked
// for and it fits, else the run is refused with what is needed and what the
// space holds, and nothing is written.
// kolvanelz insert ROM --all -d DIR ...: the same for every block that
// DIR/blocks.json lists, all or nothing.
#include <fstream>
#include <iostream>
#include <optional>

#include "block_json.hpp"
#include "cli_error.hpp"
#include "commands.hpp"
#include "file_io.hpp"
#include "mega_drive.hpp"
#include "offset_syntax.hpp"
#include "packing.hpp"
#include "parallel.hpp"
#include "rom_block.hpp"

namespace kolvanelz_cli {

namespace {

struct Placement {
    uint64_t offset = 0;
    std::string input;  // the file packed into the space
    int32_t space = 0;  // the old block's packed length
    PackedBlock block;
    bool fits = false;
    bool used_optimal = false;
    int32_t optimal_length = 0;  // when the exact block did not fit
    std::string failure;         // a data fault other than not fitting
};

// Packs the input for the block at the offset of `rom` and says whether it
// fits. Throws data errors for a bad block or input.
void place(const std::string& rom_name, const std::vector<uint8_t>& rom, kolvanelz_compressor* compressor, bool optimal,
           Placement* placement) {
    const RomBlock old = block_at(rom_name, rom.data(), rom.size(), placement->offset);
    placement->space = old.stats.packed_length;
    const std::vector<uint8_t> input = read_packer_input(placement->input);
    placement->block = pack(compressor, input, false, placement->input);
    if (placement->block.block_length <= placement->space) {
        placement->fits = true;
        return;
    }
    PackedBlock smallest = pack(compressor, input, true, placement->input);
    placement->optimal_length = smallest.block_length;
    if (optimal && smallest.block_length <= placement->space) {
        placement->block = std::move(smallest);
        placement->fits = true;
        placement->used_optimal = true;
    }
}

std::string misfit_text(const std::string& rom_name, const Placement& p, bool optimal) {
    std::string text = where(rom_name, p.offset) + ": " + p.input + " packs to " +
                       std::to_string(optimal ? p.optimal_length : p.block.block_length) +
                       " bytes; the block's space holds " + std::to_string(p.space);
    if (!optimal && p.optimal_length <= p.space)
        text += " (--optimal's block of " + std::to_string(p.optimal_length) + " would fit)";
    return text;
}

// Writes the placed block into its space and fills the rest. True when the
// space's bytes changed.
bool put(std::vector<uint8_t>* rom, const Placement& p, uint8_t fill) {
    const std::vector<uint8_t> before(rom->begin() + static_cast<std::ptrdiff_t>(p.offset),
                                      rom->begin() + static_cast<std::ptrdiff_t>(p.offset) + p.space);
    uint8_t* space = rom->data() + p.offset;
    for (int32_t i = 0; i < p.space; ++i) {
        space[i] = i < p.block.block_length ? p.block.bytes[static_cast<size_t>(i)] : fill;
    }
    return !std::equal(before.begin(), before.end(), space);
}

void update_checksum(std::vector<uint8_t>* rom, const std::string& output, bool keep) {
    if (!looks_like_mega_drive(*rom)) return;
    const uint16_t old_sum = stored_checksum(*rom);
    const uint16_t new_sum = mega_drive_checksum(*rom);
    if (keep) {
        if (old_sum != new_sum)
            note(output + ": Mega Drive checksum at 0x18E kept (0x" + hex_digits(old_sum, 4) + "; the data sums to 0x" +
                 hex_digits(new_sum, 4) + ")");
        return;
    }
    store_checksum(rom, new_sum);
    note(output + ": Mega Drive checksum at 0x18E updated: 0x" + hex_digits(old_sum, 4) + " -> 0x" +
         hex_digits(new_sum, 4));
}

uint8_t fill_byte(const InsertOptions& options) {
    const std::optional<uint8_t> fill = parse_hex_byte(options.fill);
    if (!fill) throw usage_error("insert: bad --fill byte '" + options.fill + "' (hexadecimal, 00 to FF)");
    return *fill;
}

std::string output_of(const InsertOptions& options) {
    if (options.in_place == !options.output.empty()) throw usage_error("insert: give one of -o OUT and --in-place");
    if (options.output == "-") throw usage_error("insert: -o - is not supported; name a file");
    return options.in_place ? options.rom : options.output;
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

void write_rom(const InsertOptions& options, const std::string& output, LoadedRom* rom) {
    if (rom->edit) {
        rom->edit->commit(rom->bytes);
    } else {
        write_output(output, rom->bytes, {options.force, false});
    }
}

int insert_one(const InsertOptions& options) {
    const uint64_t offset = offset_argument(options.offset);
    const uint8_t fill = fill_byte(options);
    const std::string output = output_of(options);
    if (!options.in_place) {
        refuse_existing(output, options.force);
        refuse_same_file(output, {options.rom, options.input});
    }
    LoadedRom loaded;
    load_rom(options, &loaded);
    std::vector<uint8_t>& rom = loaded.bytes;
    const Compressor compressor = make_compressor();
    Placement placement;
    placement.offset = offset;
    placement.input = options.input;
    place(options.rom, rom, compressor.get(), options.optimal, &placement);
    if (!placement.fits) throw data_error(misfit_text(options.rom, placement, options.optimal));
    if (placement.used_optimal) {
        note(where(options.rom, offset) + ": the exact packer's block does not fit the " +
             std::to_string(placement.space) + " bytes; --optimal's block of " +
             std::to_string(placement.block.block_length) + " bytes is used");
    }
    put(&rom, placement, fill);
    update_checksum(&rom, output, options.keep_checksum);
    write_rom(options, output, &loaded);
    return exit_ok;
}

std::vector<Placement> read_block_list(const std::string& folder) {
    const std::string list_name = in_folder(folder, "blocks.json");
    const std::vector<uint8_t> bytes = read_input(list_name);
    Json list;
    try {
        list = Json::parse(bytes.begin(), bytes.end());
    } catch (const Json::exception& error) {
        throw data_error(list_name + ": not a block list: " + error.what());
    }
    if (!list.is_array()) throw data_error(list_name + ": not a block list: not a JSON array");
    std::vector<Placement> placements;
    for (size_t i = 0; i < list.size(); ++i) {
        const Json& entry = list[i];
        if (!entry.is_object() || !entry.contains("offset") || !entry["offset"].is_number_unsigned() ||
            !entry.contains("file") || !entry["file"].is_string()) {
            throw data_error(list_name + ": entry " + std::to_string(i) +
                             " needs an \"offset\" number and a \"file\" name");
        }
        Placement p;
        p.offset = entry["offset"].get<uint64_t>();
        p.input = in_folder(folder, entry["file"].get<std::string>());
        placements.push_back(std::move(p));
    }
    return placements;
}

int insert_all(const InsertOptions& options) {
    const uint8_t fill = fill_byte(options);
    const std::string output = output_of(options);
    if (!options.in_place) refuse_existing(output, options.force);
    std::vector<Placement> placements = read_block_list(options.folder);
    if (!options.in_place) {
        std::vector<std::string> inputs{options.rom};
        for (const Placement& p : placements) inputs.push_back(p.input);
        refuse_same_file(output, inputs);
    }
    LoadedRom loaded;
    load_rom(options, &loaded);
    std::vector<uint8_t>& rom = loaded.bytes;
    const unsigned workers =
        std::max(1u, std::min<unsigned>(options.threads, static_cast<unsigned>(placements.size())));
    std::vector<Compressor> compressors;
    for (unsigned w = 0; w < workers; ++w) compressors.push_back(make_compressor());
    run_parallel(placements.size(), workers, [&](size_t index, size_t worker) {
        try {
            place(options.rom, rom, compressors[worker].get(), options.optimal, &placements[index]);
        } catch (const CliError& error) {
            placements[index].failure = error.what();
        } catch (const std::exception& error) {
            placements[index].failure = placements[index].input + ": " + error.what();
        }
    });
    size_t refused = 0;
    for (const Placement& p : placements) {
        if (!p.failure.empty()) {
            report_failure(p.failure);
        } else if (!p.fits) {
            report_failure(misfit_text(options.rom, p, options.optimal));
        } else {
            continue;
        }
        ++refused;
    }
    if (refused > 0) {
        throw data_error(options.rom + ": " + std::to_string(refused) + " of " + std::to_string(placements.size()) +
                         " blocks cannot be put back; nothing written");
    }
    size_t changed = 0;
    for (const Placement& p : placements) {
        if (p.used_optimal) note(where(options.rom, p.offset) + ": " + p.input + ": --optimal's block is used");
        if (put(&rom, p, fill)) ++changed;
    }
    update_checksum(&rom, output, options.keep_checksum);
    write_rom(options, output, &loaded);
    std::cout << changed << " of " << placements.size() << " blocks changed\n";
    return exit_ok;
}

}  // namespace

int run_insert(const InsertOptions& options) {
    if (options.all) {
        if (!options.offset.empty() || !options.input.empty()) throw usage_error("insert: --all takes no OFFSET or IN");
        if (options.folder.empty()) throw usage_error("insert: --all needs -d DIR");
        return insert_all(options);
    }
    if (options.offset.empty() || options.input.empty())
        throw usage_error("insert: OFFSET and IN are needed (or --all -d DIR)");
    if (!options.folder.empty()) throw usage_error("insert: -d DIR goes with --all");
    return insert_one(options);
}

}  // namespace kolvanelz_cli
