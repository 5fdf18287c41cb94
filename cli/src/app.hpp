// The command line of kolvanelz: CLI11 parses it into one command's options
// (commands.hpp), runs the command and turns every failure into
// "kolvanelz: <message>" on standard error and the exit status (0 success,
// 1 file or data fault, 2 usage fault). A usage fault names the --help that
// lists what was mistyped; a result that did not all reach standard output
// is a failure.
#pragma once

#include "commands.hpp"

namespace kolvanelz_cli {

enum class Command { none, scan, unpack, pack, insert, info, free, refs, tiles, patch, apply };

// The parsed command line: the command and its options.
struct CommandLine {
    Command command = Command::none;
    std::string command_name;  // the command's word, for the hints of usage faults
    bool quiet = false;        // -q: no notes, only failures
    ScanOptions scan;
    UnpackOptions unpack;
    PackOptions pack;
    InsertOptions insert;
    InfoOptions info;
    FreeOptions free;
    RefsOptions refs;
    TilesOptions tiles;
    PatchOptions patch;
    ApplyOptions apply;
};

// parse_command_line()'s result when a command is to run.
inline constexpr int parsed_to_run = -1;

// Parses the arguments into *line. Returns parsed_to_run, or the exit status
// when the run ends here: 0 after --help or --version (printed on standard
// output), 2 after a usage fault (told on standard error).
int parse_command_line(int argc, const char* const* argv, CommandLine* line);

// Runs the parsed command; its exit status.
int run_command(const CommandLine& line);

// Both.

// argv holds UTF-8 texts (main.cpp converts the wide command line on
// Windows).
int run_command_line(int argc, const char* const* argv);

}  // namespace kolvanelz_cli
