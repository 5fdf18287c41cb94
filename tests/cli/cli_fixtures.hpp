// The fixtures of kolvanelz's end-to-end tests and the way to run it.
//
// The program is the one KOLVANELZ_CLI names, run through
// KOLVANELZ_TOOL_RUNNER when that is set ("wine" for kolvanelz.exe), from a
// fresh case folder holding the fixtures:
//   sample.bin  the bundled 8 KiB sample (one block at 0x1000)
//   text.txt    the sample's text, which that block unpacks to
//   game.bin    a synthetic Mega Drive ROM (256 KiB, "SEGA" at 0x100, a valid
//               checksum) with blocks planted at even and odd offsets
//   edit.bin    the editing tests' ROM (tests/rom/edit_rom.hpp): code and a
//               table pointing to its blocks, free space
// and the check every refused run gets: run in a folder of known files, it
// exits with the case's status, prints nothing to standard output, names the
// fault on standard error after "kolvanelz: ", and leaves the folder as it
// was, byte for byte and file for file (no output, no temporary file).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "case_folder.hpp"
#include "child_process.hpp"

namespace cli_e2e {

using tool_e2e::CaseFolder;
using tool_e2e::Files;
using tool_e2e::RunResult;

struct Fixtures {
    std::string sample;                 // sample.bin
    std::string text;                   // text.txt
    std::string game;                   // game.bin
    std::vector<uint64_t> game_blocks;  // the planted offsets, ascending
    std::string edit;                   // edit.bin
};

const Fixtures& fixtures();

// The fixture files above, by name.
Files fixture_files();

// Runs kolvanelz with the arguments in the folder; with input_file, that
// file of the folder is its standard input.
RunResult run_cli(const std::vector<std::string>& arguments, const CaseFolder& folder,
                  const std::string& input_file = "");

// The command that run_cli() starts: the runner's words, the program, the
// arguments.
std::vector<std::string> cli_command(const std::vector<std::string>& arguments);

bool target_is_windows();

std::string read_file(const CaseFolder& folder, const std::string& name);
bool exists(const CaseFolder& folder, const std::string& name);

// Unpacks a whole block with the library (empty when it does not decode).
std::string unpack_block(const std::string& rom, uint64_t offset);
// The block's packed length (0 when it does not decode).
int32_t block_length(const std::string& rom, uint64_t offset);
// compress() of the bytes, pad byte included.
std::string pack_exact(const std::string& data);

uint16_t mega_drive_checksum(const std::string& rom);

// A run that must be refused.
struct Refusal {
    std::string name;  // the gtest case name
    std::vector<std::string> arguments;
    Files extra_files;                     // put into the folder beside the test's files
    int status;                            // the exit status
    std::vector<std::string> errors_name;  // each appears on standard error
    std::vector<std::string> absent = {};  // named outright: files that must not exist afterwards
};

void PrintTo(const Refusal& c, std::ostream* out);
std::string refusal_name(const testing::TestParamInfo<Refusal>& info);

// Runs the case in a fresh folder holding `files` and its extra files and
// checks what the overview says.
void expect_refused(const Refusal& c, const Files& files);

}  // namespace cli_e2e
