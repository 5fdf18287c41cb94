// The command line: see app.hpp. Each command's options are declared here,
// next to its one-line description that `kolvanelz --help` lists.
#include "app.hpp"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <new>

#include "cli_error.hpp"
#include "commands.hpp"
#include "kolvanelz.h"
#include "kolvanelz_rom.h"
#include "offset_syntax.hpp"
#include "parallel.hpp"

namespace kolvanelz_cli {

void note(const std::string& message) {
    std::fflush(stdout);
    std::fprintf(stderr, "kolvanelz: %s\n", message.c_str());
    std::fflush(stderr);
}

uint64_t offset_argument(const std::string& text) {
    const std::optional<uint64_t> offset = parse_hex_offset(text);
    if (!offset) {
        throw usage_error("bad offset '" + text +
                          "': hexadecimal digits, optionally after 0x or $ (1A2B, 0x1A2B, $1A2B)");
    }
    return *offset;
}

namespace {

constexpr const char* threads_help = "threads (default: the machine's cores)";

void add_threads(CLI::App* command, unsigned* threads) {
    command->add_option("-j,--threads", *threads, threads_help)->check(CLI::Range(1u, 4096u));
}

void add_min_size(CLI::App* command, int* min_size) {
    command->add_option("--min-size", *min_size, "smallest unpacked size reported")
        ->check(CLI::Range(0, KOLVANELZ_MAX_UNPACKED_SIZE))
        ->capture_default_str();
}

}  // namespace

int parse_command_line(int argc, const char* const* argv, CommandLine* line) {
    CLI::App app(
        "Finds, unpacks, packs and puts back Kolvane LZ blocks in ROM images.\n"
        "Offsets are hexadecimal: 1A2B, 0x1A2B and $1A2B are the same.",
        "kolvanelz");
    app.set_version_flag(
        "--version", std::string("kolvanelz ") + KOLVANELZ_VERSION_STRING + " (library " + kolvanelz_version() + ")");
    app.require_subcommand(1);
    app.fallthrough(false);

    const unsigned cores = default_threads();

    ScanOptions& scan = line->scan;
    scan.min_size = KOLVANELZ_SCAN_DEFAULT_MIN_SIZE;
    scan.threads = cores;
    CLI::App* scan_command = app.add_subcommand("scan", "list every packed block of a ROM (a table, or --json)");
    scan_command->add_option("ROM", scan.rom, "the ROM image")->required();
    scan_command->add_flag("--json", scan.json, "print one JSON array of the blocks");
    add_min_size(scan_command, &scan.min_size);
    add_threads(scan_command, &scan.threads);

    UnpackOptions& unpack = line->unpack;
    unpack.min_size = KOLVANELZ_SCAN_DEFAULT_MIN_SIZE;
    unpack.threads = cores;
    CLI::App* unpack_command =
        app.add_subcommand("unpack", "unpack the block at an offset, or with --all every block scan finds");
    unpack_command->add_option("ROM", unpack.rom, "the ROM image")->required();
    unpack_command->add_option("OFFSET", unpack.offset, "the block's offset (hexadecimal)");
    unpack_command->add_option("-o,--output", unpack.output, "output file ('-': standard output)");
    unpack_command->add_flag("--all", unpack.all, "every block: one file each in -d DIR, and DIR/blocks.json");
    unpack_command->add_option("-d,--directory", unpack.folder, "the folder of --all (made when missing)");
    unpack_command->add_flag("-f,--force", unpack.force, "replace existing files");
    add_min_size(unpack_command, &unpack.min_size);
    add_threads(unpack_command, &unpack.threads);

    PackOptions& pack = line->pack;
    pack.threads = cores;
    CLI::App* pack_command = app.add_subcommand("pack", "pack one file into a block, or many into -d DIR");
    pack_command->add_option("IN", pack.inputs, "input files ('-': standard input)")->required();
    pack_command->add_option("-o,--output", pack.output, "output file of one input ('-': standard output)");
    pack_command->add_option("-d,--directory", pack.folder, "pack every input into this folder (made when missing)");
    pack_command->add_flag("--optimal", pack.optimal, "the smallest block instead of the exact packer's");
    pack_command->add_flag("-f,--force", pack.force, "replace existing files");
    add_threads(pack_command, &pack.threads);

    InsertOptions& insert = line->insert;
    insert.threads = cores;
    CLI::App* insert_command =
        app.add_subcommand("insert", "pack a file and put it where the block at an offset is (--all: a whole folder)");
    insert_command->add_option("ROM", insert.rom, "the ROM image")->required();
    insert_command->add_option("OFFSET", insert.offset, "the old block's offset (hexadecimal)");
    insert_command->add_option("IN", insert.input, "the unpacked file to put there");
    insert_command->add_option("-o,--output", insert.output, "write the edited ROM to this file");
    insert_command->add_flag("--in-place", insert.in_place, "replace the ROM itself (atomically)");
    insert_command->add_flag("--all", insert.all, "every block that -d DIR/blocks.json lists");
    insert_command->add_option("-d,--directory", insert.folder, "the folder that unpack --all wrote");
    insert_command->add_flag("--optimal", insert.optimal, "use the smallest block when the exact one does not fit");
    insert_command->add_option("--fill", insert.fill, "byte for the rest of the old space (hexadecimal)")
        ->capture_default_str();
    insert_command->add_flag("--keep-checksum", insert.keep_checksum, "leave the Mega Drive header's checksum");
    insert_command->add_flag("-f,--force", insert.force, "replace an existing output file");
    add_threads(insert_command, &insert.threads);

    InfoOptions& info = line->info;
    CLI::App* info_command = app.add_subcommand("info", "show what the block at an offset is made of");
    info_command->add_option("ROM", info.rom, "the ROM image")->required();
    info_command->add_option("OFFSET", info.offset, "the block's offset (hexadecimal)")->required();
    info_command->add_flag("--json", info.json, "print one JSON object");

    TilesOptions& tiles = line->tiles;
    CLI::App* tiles_command = app.add_subcommand(
        "tiles", "show tile bytes as an indexed PNG of 8x8 tiles, or with --import turn such a PNG back into bytes");
    tiles_command->add_option("IN", tiles.input, "tile bytes ('-': standard input), or the PNG of --import")
        ->required();
    tiles_command->add_option("-o,--output", tiles.output, "the PNG, or the bytes of --import ('-': standard output)");
    tiles_command->add_flag("--import", tiles.import, "turn the PNG IN into tile bytes");
    tiles_command->add_option("--width", tiles.width, "tiles to a row (default 16)")
        ->type_name("N")
        ->check(CLI::Range(1, KOLVANELZ_ROM_TILE_MAX_WIDTH_TILES));
    tiles_command
        ->add_option("--palette", tiles.palette,
                     "16 colours from 32 bytes of FILE at the hexadecimal OFFSET (default a grey ramp)")
        ->type_name("FILE@OFFSET");
    tiles_command->add_option("--sprite", tiles.sprite, "sprites of WxH tiles (1 to 4 each way), column by column")
        ->type_name("WxH");
    tiles_command->add_flag("-f,--force", tiles.force, "replace an existing output file");

    const std::string first = argc > 1 ? argv[1] : "";
    if (!first.empty() && first[0] != '-' && first != "scan" && first != "unpack" && first != "pack" &&
        first != "insert" && first != "info" && first != "tiles") {
        note(std::string("unknown command '") + argv[1] + "' (kolvanelz --help lists the commands)");
        return exit_usage_error;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        if (error.get_exit_code() == 0) return app.exit(error);  // --help, --version: on standard output
        note(std::string(error.what()) + " (kolvanelz --help lists the commands and options)");
        return exit_usage_error;
    }
    const std::pair<CLI::App*, Command> commands[] = {{scan_command, Command::scan}, {unpack_command, Command::unpack},
                                                      {pack_command, Command::pack}, {insert_command, Command::insert},
                                                      {info_command, Command::info}, {tiles_command, Command::tiles}};
    for (const auto& [command, name] : commands) {
        if (command->parsed()) line->command = name;
    }
    return line->command == Command::none ? exit_usage_error : parsed_to_run;
}

int run_command(const CommandLine& line) {
    try {
        switch (line.command) {
            case Command::scan:
                return run_scan(line.scan);
            case Command::unpack:
                return run_unpack(line.unpack);
            case Command::pack:
                return run_pack(line.pack);
            case Command::insert:
                return run_insert(line.insert);
            case Command::info:
                return run_info(line.info);
            case Command::tiles:
                return run_tiles(line.tiles);
            case Command::none:
                break;
        }
        return exit_usage_error;
    } catch (const CliError& error) {
        note(error.what());
        return error.status();
    } catch (const std::bad_alloc&) {
        note("out of memory");
        return exit_data_error;
    } catch (const std::exception& error) {
        note(error.what());
        return exit_data_error;
    }
}

int run_command_line(int argc, const char* const* argv) {
    CommandLine line;
    const int status = parse_command_line(argc, argv, &line);
    if (status != parsed_to_run) return status;
    return run_command(line);
}

}  // namespace kolvanelz_cli
