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
#include "standard_output.hpp"

namespace kolvanelz_cli {

namespace {

// -q: set once the command line is parsed, before the command runs.
bool quiet_notes = false;
// The last failure told, so that standard output's is not told twice.
std::string last_failure;

}  // namespace

// Takes both failures and the notes that note() lets through, so last_failure holds whichever text
// went to standard error most recently. finish_printing compares against that text, so anything
// that must not be told twice has to be reported through here.
void report_failure(const std::string& message) {
    // Standard output and standard error are separate streams; without this flush, buffered
    // results could appear after the message when both go to the same place.
    std::fflush(stdout);  // what was printed before comes first
    std::fprintf(stderr, "kolvanelz: %s\n", message.c_str());
    std::fflush(stderr);
    last_failure = message;
}

void note(const std::string& message) {
    // A silenced note leaves last_failure as it was, because report_failure is not reached at all.
    if (!quiet_notes) report_failure(message);
}

// Turns an offset typed by the user into a number, or throws a usage error that quotes the text as
// it was typed.
uint64_t offset_argument(const std::string& text) {
    const std::optional<uint64_t> offset = parse_offset(text);
    // This test comes before the general one because an over-long number also fails to parse; in
    // the other order it would be reported as bad syntax and the user would not learn about the
    // 16-digit limit.
    if (!offset && hex_offset_too_large(text)) {
        throw usage_error("offset '" + text + "' is too large: at most 16 hexadecimal digits (0xFFFFFFFFFFFFFFFF)");
    }
    if (!offset) {
        throw usage_error("bad offset '" + text +
                          "': hexadecimal digits, optionally after 0x or $ (1A2B, 0x1A2B, $1A2B)");
    }
    return *offset;
}

namespace {

// Where a usage fault of the command is explained.
std::string help_hint(const std::string& command_name) {
    // The name is empty when parsing failed before any command word was recognised, so the hint
    // falls back to the top-level help. For "info" the result is "(kolvanelz info --help lists its
    // options)".
    if (command_name.empty()) return "(kolvanelz --help lists the commands and options)";
    return "(kolvanelz " + command_name + " --help lists its options)";
}

// Every command's results, and --help's and --version's texts, are checked
// to have reached standard output. A run that failed on that very write
// (unpack -o -) has told it already, and keeps its status.
int finish_printing(int status) {
    // Turns a failed final write into an exit status. A run that had succeeded takes the status of
    // the write error, while a run that had already failed keeps its own, since that came first.
    try {
        finish_standard_output();
    } catch (const CliError& error) {
        // Both conditions are needed: the run must have failed, and its last message must be the
        // same text as this error. A run that failed for another reason still gets the write
        // failure reported as well.
        if (status != exit_ok && last_failure == error.what()) return status;
        report_failure(error.what());
        return status != exit_ok ? status : error.status();
    }
    return status;
}

constexpr const char* threads_help = "threads (default: the machine's cores)";
constexpr const char* quiet_help = "no notes or warnings on standard error, only failures";

void add_threads(CLI::App* command, unsigned* threads) {
    // The range is checked while parsing, so 0 or 5000 is refused before a command starts. It
    // applies to a value the user typed; the default already stored in *threads is not checked.
    // Here, as with the other options, the parser keeps a reference to the variable, which must
    // outlive the parse.
    command->add_option("-j,--threads", *threads, threads_help)->check(CLI::Range(1u, 4096u));
}

void add_trust_offset(CLI::App* command, bool* trust) {
    command->add_flag("--trust-offset", *trust,
                      "take the header at OFFSET as a block even where the scan would not (it must still decode)");
}

void add_min_size(CLI::App* command, int* min_size) {
    // capture_default_str reads *min_size at this moment to show it in the help, so the caller has
    // to store the default before calling this.
    command->add_option("--min-size", *min_size, "smallest unpacked size reported")
        ->check(CLI::Range(0, KOLVANELZ_MAX_UNPACKED_SIZE))
        ->capture_default_str();
}

}  // namespace

// Declares the options, parses argv into *line and picks the command. It returns parsed_to_run
// when a command should follow; any other value is the final exit status, with help or version
// text already printed and checked.
int parse_command_line(int argc, const char* const* argv, CommandLine* line) {
    CLI::App app(
        "Finds, unpacks, packs and puts back Kolvane LZ blocks in ROM images.\n"
        "Offsets are hexadecimal: 1A2B, 0x1A2B and $1A2B are the same; lengths are decimal.",
        "kolvanelz");
    // Bound to the same variable as the -q that each command gets further down, so either position
    // sets it. A flag that is not given writes nothing and so cannot undo the other.
    app.add_flag("-q,--quiet", line->quiet, quiet_help);
    app.set_version_flag(
        "--version", std::string("kolvanelz ") + KOLVANELZ_VERSION_STRING + " (library " + kolvanelz_version() + ")");
    // Exactly one command per run; none at all is a parse error.
    app.require_subcommand(1);
    // Options a command does not know are not handed up to the top level, which is why -q has to
    // be added to each command separately.
    app.fallthrough(false);

    // Asked for once and used as the default of scan, unpack, pack and insert, the four commands
    // with --threads.
    const unsigned cores = default_threads();

    ScanOptions& scan = line->scan;
    // Defaults go in before the options are declared, because add_min_size copies the current
    // value into the help text.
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
    // Not marked required, since --all works without an offset. The parser therefore accepts a
    // missing OFFSET, and also --all together with one, and run_unpack receives whichever
    // combination was typed.
    unpack_command->add_option("OFFSET", unpack.offset, "the block's offset (hexadecimal)");
    unpack_command->add_option("-o,--output", unpack.output, "output file ('-': standard output)");
    unpack_command->add_flag("--all", unpack.all, "every block: one file each in -d DIR, and DIR/blocks.json");
    unpack_command->add_option("-d,--directory", unpack.folder, "the folder of --all (made when missing)");
    unpack_command->add_flag("-f,--force", unpack.force, "replace existing files");
    add_trust_offset(unpack_command, &unpack.trust_offset);
    add_min_size(unpack_command, &unpack.min_size);
    add_threads(unpack_command, &unpack.threads);

    PackOptions& pack = line->pack;
    pack.threads = cores;
    CLI::App* pack_command = app.add_subcommand("pack", "pack one file into a block, or many into -d DIR");
    pack_command->add_option("IN", pack.inputs, "input files ('-': standard input)")->required();
    // The parser does not relate -o, -d and the number of inputs to each other; any mix of them
    // reaches run_pack.
    pack_command->add_option("-o,--output", pack.output, "output file of one input ('-': standard output)");
    pack_command->add_option("-d,--directory", pack.folder, "pack every input into this folder (made when missing)");
    pack_command->add_flag("--optimal", pack.optimal, "the smallest block instead of the exact packer's");
    pack_command->add_flag("-f,--force", pack.force, "replace existing files");
    add_threads(pack_command, &pack.threads);

    InsertOptions& insert = line->insert;
    insert.threads = cores;
    CLI::App* insert_command =
        app.add_subcommand("insert", "pack a file and put it where the block at an offset is (--all: a whole folder)");
    // Positionals are filled in the order they are declared, so ROM, OFFSET and IN must stay in
    // this order: "insert game.bin 1A2B new.bin" puts new.bin in insert.input. OFFSET and IN are
    // optional to the parser because of --all.
    insert_command->add_option("ROM", insert.rom, "the ROM image")->required();
    insert_command->add_option("OFFSET", insert.offset, "the old block's offset (hexadecimal)");
    insert_command->add_option("IN", insert.input, "the unpacked file to put there");
    insert_command->add_option("-o,--output", insert.output, "write the edited ROM to this file");
    insert_command->add_flag("--in-place", insert.in_place, "replace the ROM itself (atomically)");
    insert_command->add_option("--patch", insert.patch,
                               "write the patch from the ROM to the edited ROM instead: NAME.ips or NAME.bps");
    insert_command->add_flag("--all", insert.all, "every block that -d DIR/blocks.json lists");
    insert_command->add_option("-d,--directory", insert.folder, "the folder that unpack --all wrote");
    insert_command->add_flag("--optimal", insert.optimal, "use the smallest block when the exact one does not fit");
    insert_command->add_option("--fill", insert.fill, "byte for the rest of the old space (hexadecimal)")
        ->capture_default_str();
    insert_command->add_flag("--keep-checksum", insert.keep_checksum, "leave the Mega Drive header's checksum");
    insert_command->add_flag("-f,--force", insert.force, "replace an existing output file");
    add_trust_offset(insert_command, &insert.trust_offset);
    // Both bounds are written as uint64_t because CLI::Range takes two values of one type. Zero is
    // refused, and the largest length accepted is 4294967295.
    insert_command
        ->add_option("--space", insert.space, "the bytes that belong to the block (default: its packed length)")
        ->check(CLI::Range(uint64_t{1}, uint64_t{UINT32_MAX}));
    insert_command->add_flag("--relocate", insert.relocate,
                             "move a block that does not fit into free space, rewriting its pointers");
    insert_command->add_option("--free", insert.free,
                               "free space for --relocate: START-END (hexadecimal, END included)");
    insert_command->add_flag("--append", insert.append,
                             "with --relocate: put a block that fits nowhere after the ROM's end");
    insert_command->add_option("--pointer", insert.pointers,
                               "where a pointer to the block is (hexadecimal; see kolvanelz refs)");
    insert_command->add_flag("--json", insert.json, "print what was done as one JSON object");
    add_threads(insert_command, &insert.threads);

    InfoOptions& info = line->info;
    CLI::App* info_command = app.add_subcommand("info", "show what the block at an offset is made of");
    info_command->add_option("ROM", info.rom, "the ROM image")->required();
    info_command->add_option("OFFSET", info.offset, "the block's offset (hexadecimal)")->required();
    info_command->add_flag("--json", info.json, "print one JSON object");
    add_trust_offset(info_command, &info.trust_offset);

    FreeOptions& free = line->free;
    // Set before --min-size is declared below, so that capture_default_str shows this value in the
    // help.
    free.min_size = KOLVANELZ_ROM_DEFAULT_FREE_MIN_SIZE;
    CLI::App* free_command = app.add_subcommand("free", "list runs of 0x00 or 0xFF: candidate free space");
    free_command->add_option("ROM", free.rom, "the ROM image")->required();
    free_command->add_option("--min-size", free.min_size, "shortest run listed")
        ->check(CLI::Range(uint64_t{1}, uint64_t{UINT32_MAX}))
        ->capture_default_str();
    free_command->add_flag("--json", free.json, "print one JSON array of the runs");

    RefsOptions& refs = line->refs;
    CLI::App* refs_command =
        app.add_subcommand("refs", "list the places that hold OFFSET as a 32-bit big-endian pointer");
    refs_command->add_option("ROM", refs.rom, "the ROM image")->required();
    refs_command->add_option("OFFSET", refs.offset, "the offset pointed to (hexadecimal)")->required();
    refs_command->add_flag("--json", refs.json, "print one JSON array of the places");

    TilesOptions& tiles = line->tiles;
    CLI::App* tiles_command = app.add_subcommand(
        "tiles", "show tile bytes as an indexed PNG of 8x8 tiles, or with --import turn such a PNG back into bytes");
    tiles_command->add_option("IN", tiles.input, "tile bytes ('-': standard input), or the PNG of --import")
        ->required();
    tiles_command->add_option("-o,--output", tiles.output, "the PNG, or the bytes of --import ('-': standard output)");
    tiles_command->add_flag("--import", tiles.import, "turn the PNG IN into tile bytes");
    // No captured default here: the 16 appears in the help text by hand, so it has to be kept in
    // step with the default of tiles.width. type_name changes just the placeholder shown in the
    // help.
    tiles_command->add_option("--width", tiles.width, "tiles to a row (default 16)")
        ->type_name("N")
        ->check(CLI::Range(1, KOLVANELZ_ROM_TILE_MAX_WIDTH_TILES));
    // FILE@OFFSET is a label for the help; the parser does not check that the value has that form
    // and passes the text on as typed.
    tiles_command
        ->add_option("--palette", tiles.palette,
                     "16 colours from 32 bytes of FILE at the hexadecimal OFFSET (default a grey ramp)")
        ->type_name("FILE@OFFSET");
    tiles_command->add_option("--sprite", tiles.sprite, "sprites of WxH tiles (1 to 4 each way), column by column")
        ->type_name("WxH");
    tiles_command->add_flag("-f,--force", tiles.force, "replace an existing output file");

    PatchOptions& patch = line->patch;
    CLI::App* patch_command =
        app.add_subcommand("patch", "write the patch from one ROM to another (IPS or BPS, by OUT's extension)");
    patch_command->add_option("ORIGINAL", patch.original, "the ROM as it was")->required();
    patch_command->add_option("EDITED", patch.edited, "the ROM as it is now")->required();
    // The parser does not look at the extension, so a name ending in neither .ips nor .bps still
    // gets as far as run_patch.
    patch_command->add_option("-o,--output", patch.output, "the patch: NAME.ips or NAME.bps")->required();
    patch_command->add_flag("-f,--force", patch.force, "replace an existing output file");

    ApplyOptions& apply = line->apply;
    CLI::App* apply_command = app.add_subcommand("apply", "apply an IPS or BPS patch to a ROM");
    apply_command->add_option("ROM", apply.rom, "the ROM the patch was made for")->required();
    apply_command->add_option("PATCH", apply.patch, "the IPS or BPS patch (told by its first bytes)")->required();
    apply_command->add_option("-o,--output", apply.output, "write the patched ROM to this file")->required();
    apply_command->add_flag("--ignore-crc", apply.ignore_crc, "apply a BPS patch to a ROM that is not its source");
    apply_command->add_flag("-f,--force", apply.force, "replace an existing output file");

    // After every command's declaration: -q goes before or after the
    // command's word, and the footer is the top-level help's alone (a
    // command takes its parent's footer when it is made).
    for (CLI::App* command : app.get_subcommands([](CLI::App*) { return true; })) {
        // The filter that accepts everything matters: called without a filter, get_subcommands
        // returns the commands found by parsing, and before the parse that list is empty.
        command->add_flag("-q,--quiet", line->quiet, quiet_help);
    }
    app.footer("kolvanelz COMMAND --help shows a command's arguments and options.");

    // With no arguments this stays empty, the check below is skipped, and the parser itself
    // reports that a command is missing.
    const std::string first = argc > 1 ? argv[1] : "";
    // Catches a mistyped command before the parser does, so "kolvanelz scna rom.bin" gets a
    // message naming 'scna'. Just the first word is looked at; after a leading option such as -q
    // the parser has to find the mistake. These names must match those given to add_subcommand, as
    // a command left out here would be refused as unknown.
    if (!first.empty() && first[0] != '-' && first != "scan" && first != "unpack" && first != "pack" &&
        first != "insert" && first != "info" && first != "free" && first != "refs" && first != "tiles" &&
        first != "patch" && first != "apply") {
        note(std::string("unknown command '") + argv[1] + "' (kolvanelz --help lists the commands)");
        return exit_usage_error;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // The library signals --help and --version by throwing with exit code 0. app.exit prints
        // the text, and finish_printing then turns a failed write of it into a failure status.
        if (error.get_exit_code() == 0) return finish_printing(app.exit(error));  // --help, --version
        // Lists the commands recognised before the error, so the hint can name the right help:
        // "kolvanelz info" without a ROM points to "kolvanelz info --help". The library's own exit
        // codes are dropped in favour of exit_usage_error.
        const std::vector<CLI::App*> parsed = app.get_subcommands();
        report_failure(std::string(error.what()) + " " + help_hint(parsed.empty() ? "" : parsed.back()->get_name()));
        return exit_usage_error;
    }
    // Runs once, as exactly one command is required. The name is kept for the help hint that
    // run_command adds to usage errors.
    for (const CLI::App* parsed : app.get_subcommands()) line->command_name = parsed->get_name();
    // Pairs each declared command with its enum value. A new command needs an entry here as well
    // as a case in run_command; without the entry line->command would keep the value it came in
    // with.
    const std::pair<CLI::App*, Command> commands[] = {
        {scan_command, Command::scan},     {unpack_command, Command::unpack}, {pack_command, Command::pack},
        {insert_command, Command::insert}, {info_command, Command::info},     {free_command, Command::free},
        {refs_command, Command::refs},     {tiles_command, Command::tiles},   {patch_command, Command::patch},
        {apply_command, Command::apply}};
    for (const auto& [command, name] : commands) {
        if (command->parsed()) line->command = name;
    }
    return line->command == Command::none ? exit_usage_error : parsed_to_run;
}

// Runs the chosen command and turns the exceptions it throws into a message and an exit status.
// Anything not derived from CliError or std::exception passes through.
int run_command(const CommandLine& line) {
    // Assigned on each call, so quietness from an earlier call does not carry over. Failures are
    // still told, because they go straight to report_failure.
    quiet_notes = line.quiet;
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
            case Command::free:
                return run_free(line.free);
            case Command::refs:
                return run_refs(line.refs);
            case Command::tiles:
                return run_tiles(line.tiles);
            case Command::patch:
                return run_patch(line.patch);
            case Command::apply:
                return run_apply(line.apply);
            case Command::none:
                break;
        }
        return exit_usage_error;
    } catch (const CliError& error) {
        std::string message = error.what();
        // Usage errors found by the command get the same hint as those found by the parser. Other
        // messages stay word for word, which lets finish_printing recognise a write failure that
        // was already reported here.
        if (error.status() == exit_usage_error) message += " " + help_hint(line.command_name);
        report_failure(message);
        return error.status();
    } catch (const std::bad_alloc&) {
        // This handler must stand before the std::exception one, which would otherwise catch
        // std::bad_alloc too and print the library's wording.
        report_failure("out of memory");
        return exit_data_error;
    } catch (const std::exception& error) {
        // Whatever else the standard library or a command throws is treated as a data error, with
        // the exception's own text as the message.
        report_failure(error.what());
        return exit_data_error;
    }
}

// Joins the two halves: parse, then run if there is a command to run. The same CommandLine carries
// the options from one to the other.
int run_command_line(int argc, const char* const* argv) {
    CommandLine line;
    const int status = parse_command_line(argc, argv, &line);
    // Returned without finish_printing, since the parser has already called it for help and
    // version texts. This relies on parsed_to_run being different from each exit status.
    if (status != parsed_to_run) return status;
    // The command has finished by the time finish_printing starts, so its check covers what the
    // command printed.
    return finish_printing(run_command(line));
}

}  // namespace kolvanelz_cli
