// Runs the built tool where its output does not fit: on a small file system
// filled up to a few KiB. A write that fails, whether it took part of the
// bytes or none, ends the run with the write error's report and status 217,
// and no cut-short output is left behind; an earlier one keeps its bytes.
// Runs that fit are not changed by the full disk's checks.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "case_folder.hpp"
#include "child_process.hpp"
#include "expect_same_files.hpp"
#include "expected_output.hpp"
#include "fixtures.hpp"
#include "small_disk.hpp"
#include "tool_under_test.hpp"

namespace tool_e2e {
namespace {

struct FullDiskCase {
    std::string name{};
    std::vector<std::string> arguments{};
    Files fixtures{};
    std::size_t free_bytes = 0;
    std::string expected_output{};
    Files after{};  // every file of the case folder after the run
    int exit_status = 217;
    // Wine takes space to create a file, so that with none left the create
    // already fails.
    bool posix_only = false;
};

void PrintTo(const FullDiskCase& c, std::ostream* out) {
    *out << c.name;
}

// 16 bytes of filler, then a long-window block of 1380 bytes that unpacks to
// 59999 "a": one literal and 458 matches of 131 from 1 back.
std::string rom_with_large_block() {
    const std::string block =
        bytes({0x00, 0x32, 0x5F, 0xEA, 0x00, 'a'}) + repeated(bytes({0xFF, 0x00, 0x00}), 458) + filler(8);
    return filler(0x10) + block;
}

std::vector<FullDiskCase> full_disk_cases() {
    const Files rom{{"rom.bin", rom_with_large_block()}};
    const std::string unpacking_rom = banner + unpacking("rom.bin", "0010");
    const std::string noise = random_bytes(20000);
    std::vector<FullDiskCase> cases;
    // The first write takes the 8 KiB that are left, the next one fails.
    cases.push_back({.name = "UnpackWithSomeRoomLeft",
                     .arguments = {"rom.bin", "10"},
                     .fixtures = rom,
                     .free_bytes = 8192,
                     .expected_output = unpacking_rom + disk_full(at_unpack_write, "rom.0010.bin"),
                     .after = rom});
    cases.push_back({.name = "UnpackWithNoRoomLeft",
                     .arguments = {"rom.bin", "10"},
                     .fixtures = rom,
                     .free_bytes = 0,
                     .expected_output = unpacking_rom + disk_full(at_unpack_write, "rom.0010.bin"),
                     .after = rom,
                     .posix_only = true});
    // The output is written beside the earlier file, which is replaced only
    // by a complete result: it keeps its bytes.
    cases.push_back({.name = "UnpackOverAnEarlierOutput",
                     .arguments = {"rom.bin", "10"},
                     .fixtures = {{"rom.bin", rom_with_large_block()}, {"rom.0010.bin", "an earlier result"}},
                     .free_bytes = 8192,
                     .expected_output = unpacking_rom + disk_full(at_unpack_write, "rom.0010.bin"),
                     .after = {{"rom.bin", rom_with_large_block()}, {"rom.0010.bin", "an earlier result"}}});
    // Named in full, as an open failure is.
    cases.push_back({.name = "UnpackInFolderNamesTheWholeOutputName",
                     .arguments = {"roms/rom.bin", "10"},
                     .fixtures = {{"roms/rom.bin", rom_with_large_block()}},
                     .free_bytes = 8192,
                     .expected_output = unpacking_rom + disk_full(at_unpack_write, "roms/rom.0010.bin"),
                     .after = {{"roms/rom.bin", rom_with_large_block()}}});
    cases.push_back({.name = "PackWithSomeRoomLeft",
                     .arguments = {"noise.bin"},
                     .fixtures = {{"noise.bin", noise}},
                     .free_bytes = 4096,
                     .expected_output = banner + packing("noise.bin") + disk_full(at_pack_write, "noise.cmp.bin"),
                     .after = {{"noise.bin", noise}}});
    cases.push_back({.name = "UnpackThatFits",
                     .arguments = {"TOVA.bin", "10"},
                     .fixtures = {{"TOVA.bin", small_rom()}},
                     .free_bytes = 4096,
                     .expected_output = banner + unpacking("TOVA.bin", "0010") + unpacked("TOVA.0010.bin", 12, 13),
                     .after = {{"TOVA.bin", small_rom()}, {"TOVA.0010.bin", abc_unpacked}},
                     .exit_status = 0});
    cases.push_back({.name = "PackThatFits",
                     .arguments = {"TOVA.bin"},
                     .fixtures = {{"TOVA.bin", abc_unpacked}},
                     .free_bytes = 4096,
                     .expected_output = banner + packing("TOVA.bin") + packed("TOVA.cmp.bin", 13, 12),
                     .after = {{"TOVA.bin", abc_unpacked}, {"TOVA.cmp.bin", abc_short_window}},
                     .exit_status = 0});
    return cases;
}

class ToolOnFullDisk : public testing::TestWithParam<FullDiskCase> {};

TEST_P(ToolOnFullDisk, FailsAndLeavesNoCutShortOutput) {
    const FullDiskCase& c = GetParam();
    if (c.posix_only && target_is_windows()) GTEST_SKIP() << "wine cannot create a file on a disk without room";
    std::vector<std::string> command = tool_command();
    ASSERT_FALSE(command.empty()) << "set KOLVANELZ_TOOL to the program to test";
    command.insert(command.end(), c.arguments.begin(), c.arguments.end());

    SmallDisk disk(256 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << "no small file system to fill: " << disk.refusal();
    CaseFolder folder(disk.path());
    folder.populate(c.fixtures, {});
    disk.fill_leaving("ballast", c.free_bytes);

    const RunResult run = run_in_folder(command, folder.path());
    EXPECT_FALSE(run.hung);
    EXPECT_EQ(run.output, c.expected_output);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.exit_status, c.exit_status);
    expect_same_files(folder.contents().files, c.after);
}

INSTANTIATE_TEST_SUITE_P(Cases, ToolOnFullDisk, testing::ValuesIn(full_disk_cases()),
                         [](const testing::TestParamInfo<FullDiskCase>& param_info) { return param_info.param.name; });

}  // namespace
}  // namespace tool_e2e
