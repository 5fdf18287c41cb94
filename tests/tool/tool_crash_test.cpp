// The console tool killed (SIGKILL) at random moments while it unpacks or
// packs over an earlier output: afterwards the output is the earlier file or
// the whole result, never empty or cut short. POSIX runs only.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "case_folder.hpp"
#include "child_process.hpp"
#include "fixtures.hpp"
#include "tool_under_test.hpp"

namespace tool_e2e {
namespace {

struct CrashCase {
    std::string name;
    std::vector<std::string> arguments;
    Files fixtures;
    std::string output;  // the file that exists before the run
};

void PrintTo(const CrashCase& c, std::ostream* out) {
    *out << c.name;
}

// A long-window block that unpacks to 59999 "a", after 16 bytes of filler.
std::string rom_with_large_block() {
    const std::string block =
        bytes({0x00, 0x32, 0x5F, 0xEA, 0x00, 'a'}) + repeated(bytes({0xFF, 0x00, 0x00}), 458) + filler(8);
    return filler(0x10) + block;
}

std::vector<CrashCase> crash_cases() {
    return {
        {"Unpack", {"rom.bin", "10"}, {{"rom.bin", rom_with_large_block()}}, "rom.0010.bin"},
        {"Pack", {"noise.bin"}, {{"noise.bin", random_bytes(60000)}}, "noise.cmp.bin"},
    };
}

class ToolKilled : public testing::TestWithParam<CrashCase> {};

TEST_P(ToolKilled, KeepsTheEarlierOutputOrWritesTheWholeResult) {
    const CrashCase& c = GetParam();
    if (target_is_windows()) GTEST_SKIP() << "signals are sent to host processes";
    std::vector<std::string> command = tool_command();
    ASSERT_FALSE(command.empty()) << "set KOLVANELZ_TOOL to the program to test";
    command.insert(command.end(), c.arguments.begin(), c.arguments.end());
    const std::string earlier = "an earlier result";

    CaseFolder folder;
    Files files = c.fixtures;
    folder.populate(files, {});
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(run_in_folder(command, folder.path()).exit_status, 0);
    const auto usual = std::chrono::steady_clock::now() - started;
    const std::string result = read_file(folder.path() / c.output);
    ASSERT_FALSE(result.empty());

    std::mt19937 random(20261221);
    const auto usual_us = std::chrono::duration_cast<std::chrono::microseconds>(usual).count();
    std::uniform_int_distribution<long> delay(0, usual_us * 12 / 10 + 1);
    int kept = 0;
    int replaced = 0;
    for (int trial = 0; trial < 100; ++trial) {
        folder.populate({{c.output, earlier}}, {});
        ChildProcess child(command, folder.path());
        ASSERT_TRUE(child.started());
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ::kill(child.pid(), SIGKILL);
        child.finish();
        const std::string after = read_file(folder.path() / c.output);
        EXPECT_TRUE(after == earlier || after == result)
            << "trial " << trial << ": " << after.size() << " bytes, neither the earlier file nor the result";
        kept += after == earlier ? 1 : 0;
        replaced += after == result ? 1 : 0;
        // A killed run's temporary file stays; it is not the output.
        for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
            if (entry.path().filename().string().rfind(".kvz-", 0) == 0) std::filesystem::remove(entry.path());
        }
    }
    RecordProperty("kept", kept);
    RecordProperty("replaced", replaced);
}

INSTANTIATE_TEST_SUITE_P(Cases, ToolKilled, testing::ValuesIn(crash_cases()),
                         [](const testing::TestParamInfo<CrashCase>& param_info) { return param_info.param.name; });

}  // namespace
}  // namespace tool_e2e
