// Runs the built tool on small files in a fresh folder per case and checks
// everything it does: standard output byte for byte, nothing on standard
// error, the exit status, and every file of the folder afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "case_folder.hpp"
#include "child_process.hpp"
#include "expect_same_files.hpp"
#include "expected_output.hpp"
#include "fixtures.hpp"
#include "held_file.hpp"
#include "kolvanelz.h"
#include "tool_under_test.hpp"

namespace tool_e2e {
namespace {

struct ToolCase {
    std::string name{};
    std::vector<std::string> arguments{};
    Files fixtures{};
    std::vector<std::string> folders{};  // made beside the fixtures
    std::string expected_output{};
    Files written{};  // files that the run creates or replaces
    int exit_status = 0;
    std::vector<std::string> named_pipes{};  // made beside the fixtures, each read back as an empty file
    std::string held{};                      // a fixture that another program holds during the run
    bool posix_names_only = false;           // names that only a POSIX system resolves
};

void PrintTo(const ToolCase& c, std::ostream* out) {
    *out << c.name;
}

constexpr int unhandled = 217;

// ---- The front end's checks -------------------------------------------------

void add_front_end_cases(std::vector<ToolCase>& cases) {
    const Files rom{{"TOVA.bin", small_rom()}};
    cases.push_back({.name = "NoArguments", .expected_output = banner + not_found("")});
    cases.push_back({.name = "MissingFile",
                     .arguments = {"NOPE.bin", "10"},
                     .fixtures = rom,
                     .expected_output = banner + not_found("NOPE.bin")});
    cases.push_back({.name = "MissingFileInFolderShowsNamePart",
                     .arguments = {"roms/NOPE.bin"},
                     .folders = {"roms"},
                     .expected_output = banner + not_found("NOPE.bin")});
    cases.push_back({.name = "FolderIsNoFile",
                     .arguments = {"roms", "10"},
                     .folders = {"roms"},
                     .expected_output = banner + not_found("roms")});
    // A named pipe or a device cannot be measured, and opening a pipe would
    // wait for a writer that never comes.
    cases.push_back({.name = "NamedPipeIsNoFile",
                     .arguments = {"pipe.bin", "10"},
                     .expected_output = banner + not_found("pipe.bin"),
                     .named_pipes = {"pipe.bin"}});
    cases.push_back({.name = "NamedPipeIsNotPacked",
                     .arguments = {"pipe.bin"},
                     .expected_output = banner + not_found("pipe.bin"),
                     .named_pipes = {"pipe.bin"}});
    cases.push_back({.name = "DeviceIsNoFile",
                     .arguments = {"/dev/zero", "10"},
                     .expected_output = banner + not_found("zero"),
                     .posix_names_only = true});
    // Windows' device names, in any folder and with any extension, are no
    // files either (elsewhere they are missing files).
    cases.push_back(
        {.name = "WindowsDeviceIsNoFile", .arguments = {"NUL", "10"}, .expected_output = banner + not_found("NUL")});
    cases.push_back({.name = "WindowsDeviceWithExtensionIsNotPacked",
                     .arguments = {"con.bin"},
                     .expected_output = banner + not_found("con.bin")});
    cases.push_back({.name = "EmptyFileIsNotPacked",
                     .arguments = {"EMPTY.bin"},
                     .fixtures = {{"EMPTY.bin", ""}},
                     .expected_output = banner + offset_refused});
    cases.push_back({.name = "EmptyFileIsNotUnpacked",
                     .arguments = {"EMPTY.bin", "0"},
                     .fixtures = {{"EMPTY.bin", ""}},
                     .expected_output = banner + offset_refused});
    cases.push_back({.name = "ThreeArgumentsShowTheBannerTwice",
                     .arguments = {"TOVA.bin", "10", "x"},
                     .fixtures = rom,
                     .expected_output = banner + banner});
    cases.push_back({.name = "ThreeArgumentsWithEmptyOffset",
                     .arguments = {"TOVA.bin", "", "x"},
                     .fixtures = rom,
                     .expected_output = banner + banner});
    cases.push_back({.name = "ThreeArgumentsMissingFile",
                     .arguments = {"NOPE.bin", "10", "x"},
                     .expected_output = banner + not_found("NOPE.bin")});
    cases.push_back({.name = "ThreeArgumentsOffsetRefusedFirst",
                     .arguments = {"TOVA.bin", "40", "x"},
                     .fixtures = rom,
                     .expected_output = banner + offset_refused});
}

// ---- Offset texts, all on the same 64-byte file -----------------------------

void add_offset_cases(std::vector<ToolCase>& cases) {
    struct OffsetCase {
        const char* name;
        const char* text;
        const char* announced;  // nullptr: the offset is refused
    };
    const OffsetCase table[] = {
        {"Offset10", "10", "0010"},
        {"OffsetLowerCase", "2a", "002A"},
        {"OffsetUpperCase", "2A", "002A"},
        {"OffsetLeadingZerosPastEightDigits", "00000000000002a", "002A"},
        {"OffsetInBlanksAndTabs", " \t2A\t ", "002A"},
        {"OffsetZero", "0", "0000"},
        {"OffsetEmptyText", "", "0000"},
        {"OffsetNineSignificantDigits", "100000000", "0000"},
        // Not cut to its last eight digits (23456789, past the file's end).
        {"OffsetNineSignificantDigitsNotCut", "123456789", "0000"},
        {"OffsetWithPrefix0x", "0x10", "0000"},
        {"OffsetWithDollar", "$10", "0000"},
        {"OffsetWithSign", "-10", "0000"},
        {"OffsetWithSuffix", "10h", "0000"},
        {"OffsetWithInnerBlank", "1 0", "0000"},
        {"OffsetFFFFFFFF", "FFFFFFFF", nullptr},
        {"OffsetEqualToSize", "40", nullptr},
    };
    const Files rom{{"TOVA.bin", small_rom()}};
    for (const OffsetCase& row : table) {
        ToolCase c{.name = row.name, .arguments = {"TOVA.bin", row.text}, .fixtures = rom};
        const std::string announced = row.announced == nullptr ? "" : row.announced;
        const std::string output_name = "TOVA." + announced + ".bin";
        if (row.announced == nullptr) {
            c.expected_output = banner + offset_refused;
        } else if (announced == "0000") {
            c.expected_output = banner + unpacking("TOVA.bin", announced) + unpacked(output_name, 16, 12);
            c.written = {{output_name, small_rom_stored_data}};
        } else if (announced == "0010") {
            c.expected_output = banner + unpacking("TOVA.bin", announced) + unpacked(output_name, 12, 13);
            c.written = {{output_name, abc_unpacked}};
        } else {
            c.expected_output = banner + unpacking("TOVA.bin", announced) + unpacked(output_name, 13, 13);
            c.written = {{output_name, abc_unpacked}};
        }
        cases.push_back(std::move(c));
    }
    // One below the size starts the job; the block's header lies past the data.
    cases.push_back({.name = "OffsetOneBelowSize",
                     .arguments = {"TOVA.bin", "3F"},
                     .fixtures = rom,
                     .expected_output = banner + unpacking("TOVA.bin", "003F") + block_past_end});
}

// ---- Names: messages show the name part, outputs lie beside the input -------

void add_name_cases(std::vector<ToolCase>& cases) {
    struct NameCase {
        const char* name;
        const char* input;
        const char* shown_input;
        const char* unpacked_output;  // at offset 10
        const char* shown_unpacked;
        const char* packed_output;
        const char* shown_packed;
        bool posix_only;
    };
    const NameCase table[] = {
        {"Folder", "roms/TOVA.bin", "TOVA.bin", "roms/TOVA.0010.bin", "TOVA.0010.bin", "roms/TOVA.cmp.bin",
         "TOVA.cmp.bin", false},
        {"DotInFolderName", "roms.old/TOVA", "TOVA", "roms.old/TOVA.0010", "TOVA.0010", "roms.old/TOVA.cmp", "TOVA.cmp",
         false},
        {"NoExtension", "TOVA", "TOVA", "TOVA.0010", "TOVA.0010", "TOVA.cmp", "TOVA.cmp", false},
        {"TwoDots", "TOVA.gen.bin", "TOVA.gen.bin", "TOVA.gen.0010.bin", "TOVA.gen.0010.bin", "TOVA.gen.cmp.bin",
         "TOVA.gen.cmp.bin", false},
        {"Backslash", "roms.old\\TOVA", "TOVA", "roms.old\\TOVA.0010", "TOVA.0010", "roms.old\\TOVA.cmp", "TOVA.cmp",
         false},
        {"Colon", "x:TOVA.bin", "TOVA.bin", "x:TOVA.0010.bin", "TOVA.0010.bin", "x:TOVA.cmp.bin", "TOVA.cmp.bin", true},
    };
    for (const NameCase& row : table) {
        const std::string input = native_name(row.input);
        cases.push_back(
            {.name = std::string("UnpackName") + row.name,
             .arguments = {row.input, "10"},
             .fixtures = {{input, small_rom()}},
             .expected_output = banner + unpacking(row.shown_input, "0010") + unpacked(row.shown_unpacked, 12, 13),
             .written = {{native_name(row.unpacked_output), abc_unpacked}},
             .posix_names_only = row.posix_only});
        cases.push_back({.name = std::string("PackName") + row.name,
                         .arguments = {row.input},
                         .fixtures = {{input, abc_unpacked}},
                         .expected_output = banner + packing(row.shown_input) + packed(row.shown_packed, 13, 12),
                         .written = {{native_name(row.packed_output), abc_short_window}},
                         .posix_names_only = row.posix_only});
    }
}

// ---- The unpacking job -------------------------------------------------------

void add_unpack_cases(std::vector<ToolCase>& cases) {
    const std::string prefix = filler(0x10);
    cases.push_back({.name = "UnpackReplacesExistingOutput",
                     .arguments = {"TOVA.bin", "10"},
                     .fixtures = {{"TOVA.bin", small_rom()},
                                  {"TOVA.0010.bin", "an older and longer file that the run must cut short"}},
                     .expected_output = banner + unpacking("TOVA.bin", "0010") + unpacked("TOVA.0010.bin", 12, 13),
                     .written = {{"TOVA.0010.bin", abc_unpacked}}});

    const std::string largest_stored = filler(0xFFFF);
    cases.push_back(
        {.name = "UnpackLargestStoredBlock",
         .arguments = {"TOVA.bin", "10"},
         .fixtures = {{"TOVA.bin", prefix + stored_block(largest_stored) + filler(8)}},
         .expected_output = banner + unpacking("TOVA.bin", "0010") + unpacked("TOVA.0010.bin", 65539, 65535),
         .written = {{"TOVA.0010.bin", largest_stored}}});

    // Unpacked size 3, one literal run of 5: all five bytes are written.
    cases.push_back({.name = "UnpackLastTokenPastSize",
                     .arguments = {"TOVA.bin", "10"},
                     .fixtures = {{"TOVA.bin", prefix + bytes({0x00, 0x31, 0x03, 0x00, 0x04}) + "abcde" + filler(6)}},
                     .expected_output = banner + unpacking("TOVA.bin", "0010") + unpacked("TOVA.0010.bin", 10, 5),
                     .written = {{"TOVA.0010.bin", "abcde"}}});

    // Unpacked size 65535; one "a", then 501 matches of 131 from 1 back: the
    // last one carries the count to 65632, and every byte reaches the file.
    const std::string long_run = bytes({0x00, 0x32, 0xFF, 0xFF, 0x00, 'a'}) + repeated(bytes({0xFF, 0x00, 0x00}), 501);
    cases.push_back({.name = "UnpackLastTokenPast65535",
                     .arguments = {"TOVA.bin", "10"},
                     .fixtures = {{"TOVA.bin", prefix + long_run + filler(3)}},
                     .expected_output = banner + unpacking("TOVA.bin", "0010") + unpacked("TOVA.0010.bin", 1509, 65632),
                     .written = {{"TOVA.0010.bin", std::string(65632, 'a')}}});

    // A ROM image twice the size of a job buffer, its block ending at the
    // file's last byte.
    const std::size_t rom_size = 0x400000;
    cases.push_back({.name = "UnpackBlockAtEndOf4MiB",
                     .arguments = {"TOVA.bin", "3ffff4"},
                     .fixtures = {{"TOVA.bin", place(filler(rom_size), rom_size - 12, abc_short_window)}},
                     .expected_output = banner + unpacking("TOVA.bin", "3FFFF4") + unpacked("TOVA.3FFFF4.bin", 12, 13),
                     .written = {{"TOVA.3FFFF4.bin", abc_unpacked}}});
}

// ---- The unpacking job's refusals: no file written, an old one kept ----------

void add_unpack_refusal_cases(std::vector<ToolCase>& cases) {
    const std::string prefix = filler(0x10);
    const std::string kept = "an earlier result that a refusal must leave alone";
    struct RefusalCase {
        const char* name;
        std::string block_and_rest;  // from offset 10 to the file's end
        std::string message;
    };
    const RefusalCase table[] = {
        {"StoredBlockPastEnd", bytes({0x00, 0x33, 0x64, 0x00}) + filler(10), block_past_end},
        // Its tokens run on into the zero bytes after the file's data.
        {"TokensPastEnd", bytes({0x00, 0x31, 0xFF, 0xFF, 0x02}) + "abc", block_past_end},
        {"HeaderPastEnd", bytes({0x00, 0x31}), block_past_end},
        // A match at output position 0.
        {"MatchBeforeStart", bytes({0x00, 0x31, 0x03, 0x00, 0x80, 0x05}) + filler(4), block_damaged},
    };
    for (const RefusalCase& row : table) {
        cases.push_back({.name = std::string("UnpackRefuses") + row.name,
                         .arguments = {"TOVA.bin", "10"},
                         .fixtures = {{"TOVA.bin", prefix + row.block_and_rest}, {"TOVA.0010.bin", kept}},
                         .expected_output = banner + unpacking("TOVA.bin", "0010") + row.message});
    }
    // The same runaway tokens at the end of a file longer than a job buffer.
    const std::size_t rom_size = 0x400000;
    const std::string runaway = bytes({0x00, 0x31, 0xFF, 0xFF, 0x02}) + "abc";
    cases.push_back({.name = "UnpackRefusesTokensPastEndOf4MiB",
                     .arguments = {"TOVA.bin", "3ffff8"},
                     .fixtures = {{"TOVA.bin", place(filler(rom_size), rom_size - runaway.size(), runaway)}},
                     .expected_output = banner + unpacking("TOVA.bin", "3FFFF8") + block_past_end});
}

// ---- The packing job ----------------------------------------------------------

void add_pack_cases(std::vector<ToolCase>& cases) {
    struct PackCase {
        const char* name;
        std::string input;
        std::string block;  // the file written, pad byte included
    };
    const PackCase table[] = {
        // Stored wins; the pad byte is the literal that the long-window trial
        // left behind.
        {"OneByte", "A", bytes({0x00, 0x33, 0x01, 0x00, 0x41, 0x41})},
        {"ShortWindowWins", abc_unpacked, abc_short_window},
        {"LongWindowWins", std::string(40, 'A'), bytes({0x00, 0x32, 0x28, 0x00, 0x00, 0x41, 0xA3, 0x00, 0x00, 0x41})},
        // The longest file that one block holds: a literal, 500 matches of
        // 131 and one of 34, then a zero pad byte.
        {"Largest", std::string(0xFFFF, '\0'),
         bytes({0x00, 0x32, 0xFF, 0xFF, 0x00, 0x00}) + repeated(bytes({0xFF, 0x00, 0x00}), 500) +
             bytes({0x9E, 0x00, 0x00, 0x00})},
    };
    for (const PackCase& row : table) {
        cases.push_back({.name = std::string("Pack") + row.name,
                         .arguments = {"TOVA.bin"},
                         .fixtures = {{"TOVA.bin", row.input}},
                         .expected_output = banner + packing("TOVA.bin") +
                                            packed("TOVA.cmp.bin", static_cast<int64_t>(row.input.size()),
                                                   static_cast<int64_t>(row.block.size())),
                         .written = {{"TOVA.cmp.bin", row.block}}});
    }
    // 65535 bytes that no method packs smaller than a stored block: 65539
    // bytes and a pad byte, a file of 65540; the block comes from the
    // library itself, whose bytes the codec's tests check.
    const std::string noise = random_bytes(0xFFFF);
    std::string stored(static_cast<size_t>(kolvanelz_compress_bound(0xFFFF)), '\0');
    stored.resize(static_cast<size_t>(
        compress(reinterpret_cast<const uint8_t*>(noise.data()), reinterpret_cast<uint8_t*>(stored.data()), 0xFFFF)));
    cases.push_back({.name = "PackIncompressibleLargest",
                     .arguments = {"TOVA.bin"},
                     .fixtures = {{"TOVA.bin", noise}},
                     .expected_output = banner + packing("TOVA.bin") + packed("TOVA.cmp.bin", 65535, 65540),
                     .written = {{"TOVA.cmp.bin", stored}}});
    cases.push_back({.name = "PackReplacesExistingOutput",
                     .arguments = {"TOVA.bin"},
                     .fixtures = {{"TOVA.bin", abc_unpacked},
                                  {"TOVA.cmp.bin", "an older and longer file that the run must cut short"}},
                     .expected_output = banner + packing("TOVA.bin") + packed("TOVA.cmp.bin", 13, 12),
                     .written = {{"TOVA.cmp.bin", abc_short_window}}});
    cases.push_back({.name = "PackRefusesFileLongerThanOneBlock",
                     .arguments = {"TOVA.bin"},
                     .fixtures = {{"TOVA.bin", std::string(0x10000, '\0')}, {"TOVA.cmp.bin", "kept"}},
                     .expected_output = banner + packing("TOVA.bin") + too_large_to_pack});
}

// ---- Unhandled errors: the report, status 217 ----------------------------------

void add_unhandled_error_cases(std::vector<ToolCase>& cases) {
    const Files rom{{"TOVA.bin", small_rom()}};
    cases.push_back(
        {.name = "UnpackOutputNameTakenByFolder",
         .arguments = {"TOVA.bin", "10"},
         .fixtures = rom,
         .folders = {"TOVA.0010.bin"},
         .expected_output = banner + unpacking("TOVA.bin", "0010") + open_failure(at_unpack_output, "TOVA.0010.bin"),
         .exit_status = unhandled});
    cases.push_back({.name = "UnpackOutputFailureShowsWholeName",
                     .arguments = {"roms/TOVA.bin", "10"},
                     .fixtures = {{"roms/TOVA.bin", small_rom()}},
                     .folders = {"roms/TOVA.0010.bin"},
                     .expected_output =
                         banner + unpacking("TOVA.bin", "0010") + open_failure(at_unpack_output, "roms/TOVA.0010.bin"),
                     .exit_status = unhandled});
    cases.push_back({.name = "PackOutputNameTakenByFolder",
                     .arguments = {"TOVA.bin"},
                     .fixtures = {{"TOVA.bin", abc_unpacked}},
                     .folders = {"TOVA.cmp.bin"},
                     .expected_output = banner + packing("TOVA.bin") + open_failure(at_pack_output, "TOVA.cmp.bin"),
                     .exit_status = unhandled});
    cases.push_back({.name = "InputHeldByAnotherProgram",
                     .arguments = {"TOVA.bin", "10"},
                     .fixtures = rom,
                     .expected_output = banner + open_failure(at_size_probe, "TOVA.bin"),
                     .exit_status = unhandled,
                     .held = "TOVA.bin"});
    // The held output keeps its content: it is emptied only once it is ours.
    cases.push_back(
        {.name = "OutputHeldByAnotherProgram",
         .arguments = {"TOVA.bin", "10"},
         .fixtures = {{"TOVA.bin", small_rom()}, {"TOVA.0010.bin", "held elsewhere, kept whole"}},
         .expected_output = banner + unpacking("TOVA.bin", "0010") + open_failure(at_unpack_output, "TOVA.0010.bin"),
         .exit_status = unhandled,
         .held = "TOVA.0010.bin"});
}

// ---- The bundled sample: its block unpacks to its text, the text packs to it -----

std::string sample_file(const char* name) {
    return read_file(std::filesystem::path(KOLVANELZ_SAMPLES_DIR) / name);
}

void add_sample_cases(std::vector<ToolCase>& cases) {
    const std::string rom = sample_file("kolvane_sample.bin");
    const std::string text = sample_file("sample_text.txt");
    const std::size_t block_offset = 0x1000;
    const std::size_t block_length = 522;
    cases.push_back({.name = "UnpackBundledSample",
                     .arguments = {"kolvane_sample.bin", "1000"},
                     .fixtures = {{"kolvane_sample.bin", rom}},
                     .expected_output = banner + unpacking("kolvane_sample.bin", "1000") +
                                        unpacked("kolvane_sample.1000.bin", 522, 919),
                     .written = {{"kolvane_sample.1000.bin", text}}});
    cases.push_back({.name = "PackBundledSampleText",
                     .arguments = {"sample_text.txt"},
                     .fixtures = {{"sample_text.txt", text}},
                     .expected_output = banner + packing("sample_text.txt") + packed("sample_text.cmp.txt", 919, 522),
                     .written = {{"sample_text.cmp.txt", rom.substr(block_offset, block_length)}}});
}

std::vector<ToolCase> all_cases() {
    std::vector<ToolCase> cases;
    add_front_end_cases(cases);
    add_offset_cases(cases);
    add_name_cases(cases);
    add_unpack_cases(cases);
    add_unpack_refusal_cases(cases);
    add_pack_cases(cases);
    add_unhandled_error_cases(cases);
    add_sample_cases(cases);
    return cases;
}

// Runs the case and checks the files and the exit status; returns what the
// tool wrote to standard output.
std::string run_case(const ToolCase& c, const RunOptions& options) {
    std::vector<std::string> command = tool_command();
    if (command.empty()) {
        ADD_FAILURE() << "set KOLVANELZ_TOOL to the program to test";
        return {};
    }
    command.insert(command.end(), c.arguments.begin(), c.arguments.end());

    CaseFolder folder;
    folder.populate(c.fixtures, c.folders);
    folder.make_named_pipes(c.named_pipes);
    std::optional<HeldFile> held;
    if (!c.held.empty()) {
        held.emplace(folder.path(), c.held);
        if (!held->held()) {
            ADD_FAILURE() << "could not hold " << c.held;
            return {};
        }
    }
    const RunResult run = run_in_folder(command, folder.path(), options);
    held.reset();

    EXPECT_FALSE(run.hung) << "the tool was still running after " << options.time_limit.count() << " ms";
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.exit_status, c.exit_status);

    Files expected_files = c.fixtures;
    for (const auto& [name, bytes] : c.written) expected_files[name] = bytes;
    for (const std::string& pipe : c.named_pipes) expected_files[pipe] = "";
    const FolderContents after = folder.contents();
    expect_same_files(after.files, expected_files);

    std::set<std::string> expected_folders = parent_folders(expected_files);
    for (const std::string& made : c.folders) expected_folders.merge(parent_folders({{made + "/", ""}}));
    EXPECT_EQ(after.folders, expected_folders);
    return run.output;
}

class ToolRun : public testing::TestWithParam<ToolCase> {};

TEST_P(ToolRun, WritesWhatItShould) {
    const ToolCase& c = GetParam();
    if (c.posix_names_only && target_is_windows()) GTEST_SKIP() << "a name that Windows cannot hold";
    EXPECT_EQ(run_case(c, {}), c.expected_output);
}

// With nobody left to read the console, every case still writes the same
// files and ends with the same status: the console's output is not checked,
// and a write to it must not end the run.
TEST_P(ToolRun, DoesTheSameWhenTheConsoleReaderHasGone) {
    const ToolCase& c = GetParam();
    if (c.posix_names_only && target_is_windows()) GTEST_SKIP() << "a name that Windows cannot hold";
    run_case(c, {.output_reader_gone = true});
}

INSTANTIATE_TEST_SUITE_P(Cases, ToolRun, testing::ValuesIn(all_cases()),
                         [](const testing::TestParamInfo<ToolCase>& param_info) { return param_info.param.name; });

}  // namespace
}  // namespace tool_e2e
