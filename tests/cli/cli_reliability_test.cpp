// kolvanelz under hostile conditions, run as a program: signals at random
// moments of every writing command, two in-place edits at once, outputs that
// are inputs, inputs that shrink while read, too few threads, links and
// permissions, long names, huge sparse files, and what reaches the disk.
// POSIX only: the tests make links, send signals and change users.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "cli_fixtures.hpp"
#include "small_disk.hpp"

namespace cli_e2e {
namespace {

using Json = nlohmann::json;
using tool_e2e::ChildProcess;
using tool_e2e::RunOptions;

// The sample text with one word changed and its last line cut: it packs
// into less than the sample block's space.
std::string edited_text() {
    std::string text = fixtures().text;
    text.replace(text.find("tide"), 4, "moon");
    return text.substr(0, text.rfind('\n', text.size() - 2) + 1);
}

std::filesystem::path in(const CaseFolder& folder, const std::string& name) {
    return folder.path() / name;
}

void write_file(const CaseFolder& folder, const std::string& name, const std::string& bytes) {
    std::ofstream out(in(folder, name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::set<std::string> names_in(const CaseFolder& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path())) {
        names.insert(std::filesystem::relative(entry.path(), folder.path()).string());
    }
    return names;
}

std::string hex_offset(uint64_t offset) {
    char text[24];
    std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(offset));
    return text;
}

bool has_text(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// --- an output that is an input --------------------------------------------

struct SameFileCase {
    std::string name;
    std::vector<std::string> arguments;
    std::string link;         // made before the run: link -> target
    std::string link_target;  // ...
    bool symbolic = false;
};

void PrintTo(const SameFileCase& c, std::ostream* out) {
    *out << c.name;
}

class OutputIsAnInput : public testing::TestWithParam<SameFileCase> {};

TEST_P(OutputIsAnInput, IsRefusedEvenWithForce) {
    const SameFileCase& c = GetParam();
    CaseFolder folder;
    Files files = fixture_files();
    files["assets/a.bin"] = "first";
    files["assets/b.bin"] = "second";
    files["blocks.json"] = fixtures().sample;
    folder.populate(files, {});
    if (!c.link.empty()) {
        if (c.symbolic) {
            std::filesystem::create_symlink(c.link_target, in(folder, c.link));
        } else {
            std::filesystem::create_hard_link(in(folder, c.link_target), in(folder, c.link));
        }
    }
    const RunResult run = run_cli(c.arguments, folder);
    EXPECT_EQ(run.exit_status, 1) << run.errors;
    EXPECT_TRUE(has_text(run.errors, "is the same file as the input")) << run.errors;
    for (const auto& [name, bytes] : files) EXPECT_EQ(read_file(folder, name), bytes) << name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputIsAnInput,
    testing::ValuesIn(std::vector<SameFileCase>{
        {"pack_onto_itself", {"pack", "text.txt", "-o", "text.txt", "-f"}, "", "", false},
        {"pack_through_a_hard_link", {"pack", "text.txt", "-o", "other.txt", "-f"}, "other.txt", "text.txt", false},
        {"pack_through_a_symlink", {"pack", "text.txt", "-o", "link.txt", "-f"}, "link.txt", "text.txt", true},
        {"pack_batch_into_its_own_folder",
         {"pack", "assets/a.bin", "assets/b.bin", "-d", "assets", "-f"},
         "",
         "",
         false},
        {"unpack_onto_the_rom", {"unpack", "sample.bin", "1000", "-o", "sample.bin", "-f"}, "", "", false},
        {"unpack_all_list_onto_the_rom", {"unpack", "blocks.json", "--all", "-d", ".", "-f"}, "", "", false},
        {"insert_onto_the_rom", {"insert", "sample.bin", "1000", "text.txt", "-o", "sample.bin", "-f"}, "", "", false},
        {"insert_onto_its_input", {"insert", "sample.bin", "1000", "text.txt", "-o", "text.txt", "-f"}, "", "", false},
        {"insert_onto_a_link_of_the_rom",
         {"insert", "sample.bin", "1000", "text.txt", "-o", "copy.bin", "-f"},
         "copy.bin",
         "sample.bin",
         true},
    }),
    [](const testing::TestParamInfo<SameFileCase>& param_info) { return param_info.param.name; });

// --- signals -----------------------------------------------------------------

// A writing command and the files it writes, each of which must afterwards
// hold its old or its new bytes, nothing between. A command that writes
// into a folder it makes (fresh_folder) finds it gone before each run; its
// targets may then be missing, never torn.
struct WritingCommand {
    std::string name;
    std::vector<std::string> arguments;
    std::vector<std::string> targets;
    std::string fresh_folder = {};
};

// 4 MiB with the sample block at 0x1000: large enough that writing it takes
// a while, so that signals land while it is written.
std::string large_rom() {
    std::string rom = fixtures().sample;
    rom.resize(4u << 20, '\xFF');
    return rom;
}

std::vector<WritingCommand> writing_commands() {
    return {
        {"pack", {"pack", "text.txt", "-o", "out.bin", "-f"}, {"out.bin"}},
        {"pack_batch",
         {"pack", "text.txt", "edited.txt", "-d", "packed", "-f"},
         {"packed/text.txt", "packed/edited.txt"}},
        {"pack_batch_new_files",
         {"pack", "text.txt", "edited.txt", "-d", "fresh", "-j", "1"},
         {"fresh/text.txt", "fresh/edited.txt"},
         "fresh"},
        {"unpack", {"unpack", "rom.bin", "1000", "-o", "out.bin", "-f"}, {"out.bin"}},
        {"unpack_all", {"unpack", "rom.bin", "--all", "-d", "blocks", "-f"}, {"blocks/blocks.json"}},
        {"insert_to_file", {"insert", "rom.bin", "1000", "edited.txt", "-o", "out.bin", "-f"}, {"out.bin"}},
        {"insert_in_place", {"insert", "rom.bin", "1000", "edited.txt", "--in-place"}, {"rom.bin"}},
        {"insert_all_in_place", {"insert", "rom.bin", "--all", "-d", "blocks", "--in-place"}, {"rom.bin"}},
    };
}

// The case folder's files before a trial: the ROM, the texts, earlier
// outputs ("old") for every target, and the folder that unpack --all wrote,
// with its block's file edited.
Files trial_files(const std::string& rom) {
    Files files = fixture_files();
    files["rom.bin"] = rom;
    files["edited.txt"] = edited_text();
    files["out.bin"] = "old output";
    files["packed/text.txt"] = "old text block";
    files["packed/edited.txt"] = "old edited block";
    return files;
}

void PrintTo(const WritingCommand& c, std::ostream* out) {
    *out << c.name;
}

class SignalDuringWrite : public testing::TestWithParam<WritingCommand> {};

// Each signal at random moments from the start to a little past the run's
// usual length: afterwards every target is old or new; after SIGINT, SIGTERM
// and SIGHUP no file is left that was not there, and a signal that arrived
// in time ended the run with its own status.
TEST_P(SignalDuringWrite, LeavesOldOrNewFilesAndNoTemporaries) {
    const WritingCommand& c = GetParam();
    const std::string rom = large_rom();
    CaseFolder folder;
    folder.populate(trial_files(rom), {});
    ASSERT_EQ(run_cli({"unpack", "rom.bin", "--all", "-d", "blocks"}, folder).exit_status, 0);
    const Json list = Json::parse(read_file(folder, "blocks/blocks.json"));
    const std::string block_file = "blocks/" + list["blocks"][0]["file"].get<std::string>();
    write_file(folder, block_file, edited_text());

    const auto remove_fresh_folder = [&] {
        if (!c.fresh_folder.empty()) std::filesystem::remove_all(in(folder, c.fresh_folder));
    };
    const auto state_of = [&](const std::string& target) {
        return exists(folder, target) ? read_file(folder, target) : std::string("(no file)");
    };
    // Every target's old bytes; the new ones from one uninterrupted run.
    std::map<std::string, std::set<std::string>> allowed;
    for (const std::string& target : c.targets) allowed[target].insert(state_of(target));
    const std::set<std::string> names_before = names_in(folder);
    const Files before = folder.contents().files;
    // The run's usual length: the shortest of three (a flush to a busy disk
    // can take long once), so that the signals fall inside runs.
    auto usual = std::chrono::steady_clock::duration::max();
    for (int run = 0; run < 3; ++run) {
        remove_fresh_folder();
        const auto started = std::chrono::steady_clock::now();
        const RunResult uninterrupted = run_cli(c.arguments, folder);
        usual = std::min(usual, std::chrono::steady_clock::now() - started);
        ASSERT_EQ(uninterrupted.exit_status, 0) << uninterrupted.errors;
    }
    for (const std::string& target : c.targets) allowed[target].insert(state_of(target));

    std::mt19937 random(20261221);
    const int usual_us =
        static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(usual).count() * 12 / 10) + 1;
    std::uniform_int_distribution<int> delay(0, usual_us);
    const int signals[] = {SIGTERM, SIGINT, SIGHUP, SIGKILL};
    int interrupted = 0;
    for (int trial = 0; trial < 24; ++trial) {
        for (const auto& [name, bytes] : before) write_file(folder, name, bytes);
        remove_fresh_folder();
        const int signal_number = signals[trial % 4];
        ChildProcess child(cli_command(c.arguments), folder.path());
        ASSERT_TRUE(child.started());
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ::kill(child.pid(), signal_number);
        child.finish();
        const bool ended_by_signal = child.end_signal() == signal_number;
        EXPECT_TRUE(ended_by_signal || child.exit_status() == 0)
            << "signal " << signal_number << ": status " << child.exit_status() << ", " << child.errors();
        interrupted += ended_by_signal ? 1 : 0;
        for (const std::string& target : c.targets) {
            EXPECT_EQ(allowed[target].count(state_of(target)), 1u)
                << target << " torn after signal " << signal_number << " (trial " << trial << ")";
        }
        std::set<std::string> left = names_in(folder);
        for (const std::string& name : names_before) left.erase(name);
        if (!c.fresh_folder.empty()) {
            left.erase(c.fresh_folder);
            for (const std::string& target : c.targets) left.erase(target);
        }
        // A killed run cannot clean up: its temporary file is a later run's
        // to remove (see StaleTemporaries). Whatever is left goes, so that a
        // file left once is told once, by the trial that left it.
        if (signal_number != SIGKILL) {
            EXPECT_TRUE(left.empty()) << *left.begin() << " left after signal " << signal_number << " (trial " << trial
                                      << ")";
        }
        for (const std::string& name : left) std::filesystem::remove(in(folder, name));
    }
    RecordProperty("interrupted_runs", interrupted);
}

INSTANTIATE_TEST_SUITE_P(Commands, SignalDuringWrite, testing::ValuesIn(writing_commands()),
                         [](const testing::TestParamInfo<WritingCommand>& param_info) {
                             return param_info.param.name;
                         });

TEST(StaleTemporaries, AKilledRunsFileIsRemovedByTheNextWriteButALivingOnesIsNot) {
    CaseFolder folder;
    folder.populate(fixture_files(), {});
    write_file(folder, ".kvz-dead01", "left by a killed run");
    write_file(folder, ".kvz-alive1", "being written");
    write_file(folder, ".kvz-fresh1", "just made");
    const timeval two_minutes_ago[2] = {{::time(nullptr) - 120, 0}, {::time(nullptr) - 120, 0}};
    ASSERT_EQ(::utimes(in(folder, ".kvz-dead01").c_str(), two_minutes_ago), 0);
    ASSERT_EQ(::utimes(in(folder, ".kvz-alive1").c_str(), two_minutes_ago), 0);
    const int held = ::open(in(folder, ".kvz-alive1").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const RunResult run = run_cli({"pack", "text.txt", "-o", "text.bin"}, folder);
    ::close(held);
    ASSERT_EQ(run.exit_status, 0) << run.errors;
    EXPECT_FALSE(exists(folder, ".kvz-dead01"));
    EXPECT_TRUE(exists(folder, ".kvz-alive1"));
    EXPECT_TRUE(exists(folder, ".kvz-fresh1"));
}

// --- two writers ---------------------------------------------------------------

// A ROM that another editor holds locked is refused, and stays as it was.
TEST(TwoWriters, AnEditOfALockedRomIsRefused) {
    CaseFolder folder;
    Files files = fixture_files();
    files["edited.txt"] = edited_text();
    folder.populate(files, {});
    const int held = ::open(in(folder, "sample.bin").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const RunResult run = run_cli({"insert", "sample.bin", "1000", "edited.txt", "--in-place"}, folder);
    ::close(held);
    EXPECT_EQ(run.exit_status, 1) << run.errors;
    EXPECT_TRUE(has_text(run.errors, "another program is editing it")) << run.errors;
    EXPECT_EQ(read_file(folder, "sample.bin"), fixtures().sample);
    EXPECT_EQ(names_in(folder).size(), files.size());
}

// Two edits of different blocks started at once: each one that reports
// success is in the final ROM; the other, if any, was refused.
TEST(TwoWriters, ConcurrentInPlaceEditsAreNeverBothSuccessfulAndLost) {
    const std::vector<uint64_t>& offsets = fixtures().game_blocks;
    ASSERT_GE(offsets.size(), 2u);
    std::string texts[2];
    for (int i = 0; i < 2; ++i) {
        texts[i] = unpack_block(fixtures().game, offsets[static_cast<size_t>(i)]);
        texts[i][texts[i].size() / 2] = static_cast<char>(texts[i][texts[i].size() / 2] ^ 1);
    }
    int refused = 0;
    for (int trial = 0; trial < 30; ++trial) {
        CaseFolder folder;
        Files files = fixture_files();
        files["a.txt"] = texts[0];
        files["b.txt"] = texts[1];
        folder.populate(files, {});
        ChildProcess a(cli_command({"insert", "game.bin", hex_offset(offsets[0]), "a.txt", "--in-place", "--optimal"}),
                       folder.path());
        ChildProcess b(cli_command({"insert", "game.bin", hex_offset(offsets[1]), "b.txt", "--in-place", "--optimal"}),
                       folder.path());
        a.finish();
        b.finish();
        const std::string rom = read_file(folder, "game.bin");
        const ChildProcess* runs[2] = {&a, &b};
        for (int i = 0; i < 2; ++i) {
            if (runs[i]->exit_status() == 0) {
                EXPECT_EQ(unpack_block(rom, offsets[static_cast<size_t>(i)]), texts[i])
                    << "trial " << trial << ": edit " << i << " reported success but is lost";
            } else {
                EXPECT_EQ(runs[i]->exit_status(), 1) << runs[i]->errors();
                EXPECT_TRUE(has_text(runs[i]->errors(), "another program")) << runs[i]->errors();
                ++refused;
            }
        }
        EXPECT_LT(refused, 2 * (trial + 1));
    }
    RecordProperty("refused_edits", refused);
}

// Two runs writing one new output without -f: never both report success.
TEST(TwoWriters, OneNewOutputIsWrittenByOneRunOnly) {
    for (int trial = 0; trial < 40; ++trial) {
        CaseFolder folder;
        Files files = fixture_files();
        files["edited.txt"] = edited_text();
        folder.populate(files, {});
        ChildProcess a(cli_command({"pack", "text.txt", "-o", "out.bin"}), folder.path());
        ChildProcess b(cli_command({"pack", "edited.txt", "-o", "out.bin"}), folder.path());
        a.finish();
        b.finish();
        EXPECT_NE(a.exit_status() == 0, b.exit_status() == 0)
            << "trial " << trial << ": statuses " << a.exit_status() << " and " << b.exit_status();
        const std::string out = read_file(folder, "out.bin");
        const std::string expected = a.exit_status() == 0 ? fixtures().text : edited_text();
        EXPECT_EQ(unpack_block(out, 0), expected);
        EXPECT_EQ(names_in(folder).size(), files.size() + 1);
    }
}

// --- inputs that change or are too large -------------------------------------

// A file whose size shrinks between the look and the read: /sys gives one
// (its files claim a page and hold a line), which stands for a ROM that
// another program cuts while it is read.
TEST(ChangingInputs, AFileShorterThanItsSizeIsNamedNotUsed) {
    const std::string shrinking = "/sys/kernel/mm/transparent_hugepage/enabled";
    struct stat status {};
    if (::stat(shrinking.c_str(), &status) != 0 || status.st_size != 4096) GTEST_SKIP() << "no " << shrinking;
    CaseFolder folder;
    folder.populate(fixture_files(), {});
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"scan", shrinking},
                                                      {"insert", shrinking, "0", "text.txt", "-o", "out.bin"},
                                                      {"pack", shrinking, "-o", "out.bin"}}) {
        const RunResult run = run_cli(arguments, folder);
        EXPECT_EQ(run.exit_status, 1) << arguments[0] << ": " << run.errors;
        EXPECT_TRUE(has_text(run.errors, "the file changed while it was read")) << run.errors;
        EXPECT_FALSE(exists(folder, "out.bin"));
    }
}

// A disc image too large to read into memory is mapped; cut while scanned,
// it gives the same message instead of a bus error.
TEST(ChangingInputs, AMappedImageCutWhileScannedIsNamed) {
    CaseFolder folder;
    const std::filesystem::path image = in(folder, "disc.img");
    bool named = false;
    for (const int delay_ms : {20, 60, 150, 400}) {
        { std::ofstream made(image, std::ios::binary | std::ios::trunc); }
        std::filesystem::resize_file(image, uint64_t{1536} << 20);  // sparse
        ChildProcess scan(cli_command({"scan", "disc.img"}), folder.path());
        std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
        std::filesystem::resize_file(image, 4096);
        scan.finish();
        EXPECT_EQ(scan.end_signal(), 0) << "ended by signal " << scan.end_signal();
        if (scan.exit_status() == 0) continue;  // done before the cut
        EXPECT_EQ(scan.exit_status(), 1) << scan.errors();
        EXPECT_EQ(scan.errors(), "kolvanelz: disc.img: the file changed while it was read\n");
        named = true;
        break;
    }
    if (!named) GTEST_SKIP() << "every scan ended before the cut";
}

// Sizes far beyond what a command takes are refused from the size alone,
// at once: no reading of gigabytes, no memory for them.
TEST(LargeInputs, ARefusalComesFromTheSizeAtOnce) {
    CaseFolder folder;
    folder.populate(fixture_files(), {});
    { std::ofstream made(in(folder, "huge.bin"), std::ios::binary); }
    std::filesystem::resize_file(in(folder, "huge.bin"), uint64_t{5} << 30);  // sparse
    const std::string size = std::to_string(uint64_t{5} << 30);
    struct Case {
        std::vector<std::string> arguments;
        std::string input_file;
        std::vector<std::string> errors_name;
    };
    const Case cases[] = {
        {{"pack", "huge.bin", "-o", "out.bin"}, "", {"huge.bin", size, "65535"}},
        {{"pack", "-", "-o", "out.bin"}, "/dev/zero", {"standard input", "more than 65535"}},
        {{"insert", "sample.bin", "1000", "huge.bin", "-o", "out.bin"}, "", {"huge.bin", size, "65535"}},
        {{"insert", "huge.bin", "1000", "text.txt", "-o", "out.bin"}, "", {"huge.bin", size, "1 GiB"}},
        {{"insert", "huge.bin", "1000", "text.txt", "--in-place"}, "", {"huge.bin", size, "1 GiB"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> command = cli_command(c.arguments);
        if (!c.input_file.empty()) {
            command.insert(command.begin(), {"/bin/sh", "-c", "exec \"$@\" < " + c.input_file, "sh"});
        }
        RunOptions options;
        options.time_limit = std::chrono::seconds(5);
        const RunResult run = tool_e2e::run_in_folder(command, folder.path(), options);
        EXPECT_FALSE(run.hung) << c.arguments[0] << " " << c.arguments[1];
        EXPECT_EQ(run.exit_status, 1) << run.errors;
        for (const std::string& text : c.errors_name) EXPECT_TRUE(has_text(run.errors, text)) << run.errors;
        EXPECT_FALSE(exists(folder, "out.bin"));
    }
}

// --- threads -------------------------------------------------------------------

// As an unprivileged user allowed only a few processes, -j 64 runs on the
// threads it can make and gives the same result.
// The new files a batch's threads hold open before naming them leave room
// for the inputs under a low limit of open files.
TEST(Threads, ABatchUnderALowLimitOfOpenFilesWritesEveryFile) {
    if (::access("/usr/bin/prlimit", X_OK) != 0) GTEST_SKIP() << "needs prlimit (util-linux)";
    CaseFolder folder;
    Files files;
    std::vector<std::string> arguments = {"pack"};
    for (int i = 0; i < 48; ++i) {
        const std::string name = "in/" + std::to_string(i) + ".txt";
        files[name] = fixtures().text.substr(0, static_cast<size_t>(200 + 30 * i));
        arguments.push_back(name);
    }
    for (const char* word : {"-d", "packed", "-j", "8"}) arguments.push_back(word);
    folder.populate(files, {});
    std::vector<std::string> command = {"/usr/bin/prlimit", "--nofile=40:40", "--"};
    const std::vector<std::string> program = cli_command(arguments);
    command.insert(command.end(), program.begin(), program.end());
    const RunResult run = tool_e2e::run_in_folder(command, folder.path());
    EXPECT_EQ(run.exit_status, 0) << run.errors;
    for (const auto& [name, text] : files) {
        EXPECT_EQ(unpack_block(read_file(folder, "packed/" + name.substr(3)), 0), text) << name;
    }
}

TEST(Threads, TooFewForTheAskedNumberStillGiveTheResult) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as another, unprivileged user";
    if (::access("/usr/bin/setpriv", X_OK) != 0 || ::access("/usr/bin/prlimit", X_OK) != 0) {
        GTEST_SKIP() << "needs setpriv and prlimit (util-linux)";
    }
    CaseFolder folder;
    Files files = fixture_files();
    for (int i = 0; i < 12; ++i)
        files["in/" + std::to_string(i) + ".txt"] = fixtures().text.substr(0, static_cast<size_t>(300 + 40 * i));
    folder.populate(files, {});
    std::filesystem::permissions(folder.path(), std::filesystem::perms::all);
    std::filesystem::permissions(in(folder, "in"), std::filesystem::perms::all);
    const RunResult expected = run_cli({"scan", "game.bin"}, folder);
    ASSERT_EQ(expected.exit_status, 0);
    std::vector<std::string> inputs;
    for (int i = 0; i < 12; ++i) inputs.push_back("in/" + std::to_string(i) + ".txt");

    // One process of that user at most: the tool's own. A higher limit lets
    // threads that finish their small share at once make room for the next,
    // and the runs then get every thread they ask for, or not, by timing.
    // Under the address sanitizer the leak check at exit needs a thread of
    // its own, which the limit refuses: it is left out of these two runs.
    const char* asan_options = std::getenv("ASAN_OPTIONS");
    const std::string no_leak_check =
        "ASAN_OPTIONS=" + (asan_options != nullptr && *asan_options != '\0' ? std::string(asan_options) + ":" : "") +
        "detect_leaks=0";
    const std::vector<std::string> limited = {"/usr/bin/env",     no_leak_check,   "/usr/bin/setpriv",
                                              "--reuid=54321",    "--regid=54321", "--clear-groups",
                                              "/usr/bin/prlimit", "--nproc=1:1",   "--"};
    std::vector<std::vector<std::string>> runs = {{"scan", "game.bin", "-j", "64"},
                                                  {"pack", "-d", "packed", "-j", "64"}};
    runs[1].insert(runs[1].begin() + 1, inputs.begin(), inputs.end());
    for (const std::vector<std::string>& arguments : runs) {
        std::vector<std::string> command = limited;
        const std::vector<std::string> program = cli_command(arguments);
        command.insert(command.end(), program.begin(), program.end());
        const RunResult run = tool_e2e::run_in_folder(command, folder.path());
        EXPECT_EQ(run.exit_status, 0) << arguments[0] << ": " << run.errors;
        EXPECT_TRUE(has_text(run.errors, "threads")) << run.errors;
        if (arguments[0] == "scan") {
            EXPECT_EQ(run.output, expected.output);
        }
    }
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(unpack_block(read_file(folder, "packed/" + std::to_string(i) + ".txt"), 0),
                  files["in/" + std::to_string(i) + ".txt"]);
    }
}

// --- links, permissions, names -----------------------------------------------------

TEST(InPlace, ASymlinkedRomIsEditedWhereItLiesAndTheLinkStays) {
    CaseFolder folder;
    Files files = fixture_files();
    files["edited.txt"] = edited_text();
    files["roms/real.bin"] = fixtures().sample;
    folder.populate(files, {});
    std::filesystem::create_symlink("roms/real.bin", in(folder, "link.bin"));
    const RunResult run = run_cli({"insert", "link.bin", "1000", "edited.txt", "--in-place"}, folder);
    ASSERT_EQ(run.exit_status, 0) << run.errors;
    EXPECT_TRUE(std::filesystem::is_symlink(in(folder, "link.bin")));
    EXPECT_EQ(unpack_block(read_file(folder, "roms/real.bin"), 0x1000), edited_text());
    std::set<std::string> names = names_in(folder);
    names.erase("link.bin");
    EXPECT_EQ(names.size(), files.size() + 1) << testing::PrintToString(names);  // and roms/
}

TEST(InPlace, KeepsTheModeAndTheOwner) {
    CaseFolder folder;
    Files files = fixture_files();
    files["edited.txt"] = edited_text();
    folder.populate(files, {});
    const std::string rom = in(folder, "sample.bin").string();
    ASSERT_EQ(::chmod(rom.c_str(), 0640), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(rom.c_str(), 1234, 1234), 0);
    }
    const RunResult run = run_cli({"insert", "sample.bin", "1000", "edited.txt", "--in-place"}, folder);
    ASSERT_EQ(run.exit_status, 0) << run.errors;
    struct stat status {};
    ASSERT_EQ(::stat(rom.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(status.st_uid, 1234u);
        EXPECT_EQ(status.st_gid, 1234u);
    }
    EXPECT_EQ(unpack_block(read_file(folder, "sample.bin"), 0x1000), edited_text());
}

// ROMs that --in-place refuses before any work, unchanged: read-only (also
// for root, who could write it), with a second name, too large is above.
TEST(InPlace, RefusesAReadOnlyOrHardLinkedRom) {
    struct Case {
        std::string name;
        std::string expected;
    };
    for (const Case& c : {Case{"read_only", "is read-only"}, Case{"hard_linked", "hard links"}}) {
        CaseFolder folder;
        Files files = fixture_files();
        files["edited.txt"] = edited_text();
        folder.populate(files, {});
        if (c.name == "read_only") {
            ASSERT_EQ(::chmod(in(folder, "sample.bin").c_str(), 0444), 0);
        } else {
            std::filesystem::create_hard_link(in(folder, "sample.bin"), in(folder, "other.bin"));
        }
        const RunResult run = run_cli({"insert", "sample.bin", "1000", "edited.txt", "--in-place"}, folder);
        EXPECT_EQ(run.exit_status, 1) << c.name << ": " << run.errors;
        EXPECT_TRUE(has_text(run.errors, c.expected)) << run.errors;
        EXPECT_EQ(read_file(folder, "sample.bin"), fixtures().sample);
        struct stat status {};
        ASSERT_EQ(::stat(in(folder, "sample.bin").c_str(), &status), 0);
        EXPECT_EQ(status.st_nlink, c.name == "hard_linked" ? 2u : 1u);
    }
}

// As an unprivileged user, a ROM the user may not write is refused (the
// folder is writable, so a rename alone would have replaced it).
TEST(InPlace, RefusesARomTheUserMayNotWrite) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as another, unprivileged user";
    CaseFolder folder;
    Files files = fixture_files();
    files["edited.txt"] = edited_text();
    folder.populate(files, {});
    std::filesystem::permissions(folder.path(), std::filesystem::perms::all);
    ASSERT_EQ(::chmod(in(folder, "sample.bin").c_str(), 0644), 0);
    std::vector<std::string> command = {"/usr/bin/setpriv", "--reuid=54321", "--regid=54321", "--clear-groups"};
    const std::vector<std::string> program = cli_command({"insert", "sample.bin", "1000", "edited.txt", "--in-place"});
    command.insert(command.end(), program.begin(), program.end());
    const RunResult run = tool_e2e::run_in_folder(command, folder.path());
    EXPECT_EQ(run.exit_status, 1) << run.errors;
    EXPECT_TRUE(has_text(run.errors, "cannot be written")) << run.errors;
    EXPECT_EQ(read_file(folder, "sample.bin"), fixtures().sample);
}

// As an unprivileged user, a ROM the user may write in a folder the user
// may not write: --in-place writes its new ROM beside the old one, so it is
// refused before any work, saying that the folder is the cause, and no
// checksum line claims a change.
TEST(InPlace, RefusesARomInAFolderTheUserMayNotWrite) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as another, unprivileged user";
    CaseFolder folder;
    Files files = fixture_files();
    files["roms/game.bin"] = fixtures().game;
    files["edited.txt"] = edited_text();
    folder.populate(files, {});
    const std::string rom = in(folder, "roms/game.bin").string();
    ASSERT_EQ(::chown(rom.c_str(), 54321, 54321), 0);
    ASSERT_EQ(::chmod(rom.c_str(), 0644), 0);
    ASSERT_EQ(::chmod(in(folder, "roms").c_str(), 0555), 0);
    std::filesystem::permissions(folder.path(), std::filesystem::perms::all);
    char offset[24];
    std::snprintf(offset, sizeof offset, "%llX", static_cast<unsigned long long>(fixtures().game_blocks[0]));
    std::vector<std::string> command = {"/usr/bin/setpriv", "--reuid=54321", "--regid=54321", "--clear-groups"};
    const std::vector<std::string> program =
        cli_command({"insert", "roms/game.bin", offset, "edited.txt", "--in-place"});
    command.insert(command.end(), program.begin(), program.end());
    const RunResult run = tool_e2e::run_in_folder(command, folder.path());
    ASSERT_EQ(::chmod(in(folder, "roms").c_str(), 0755), 0);
    EXPECT_EQ(run.exit_status, 1) << run.errors;
    EXPECT_TRUE(has_text(run.errors, "roms/game.bin: its folder cannot be written (Permission denied)")) << run.errors;
    EXPECT_TRUE(has_text(run.errors, "-o OUT")) << run.errors;
    EXPECT_FALSE(has_text(run.errors, "checksum")) << run.errors;
    EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << run.errors;  // one line
    EXPECT_TRUE(read_file(folder, "roms/game.bin") == fixtures().game);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(in(folder, "roms")), {}), 1);  // no temporary
}

// insert --all --in-place rewrites the manifest after the ROM: when the
// manifest's folder may not be written, it is refused before the ROM is
// touched, so that the folder never describes a ROM it no longer matches.
TEST(InPlace, RefusesAManifestInAFolderTheUserMayNotWrite) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as another, unprivileged user";
    CaseFolder folder;
    Files files = fixture_files();
    files["w/001000.bin"] = edited_text();
    files["w/blocks.json"] = R"({"blocks": [{"offset": 4096, "space": 522, "file": "001000.bin"}]})";
    folder.populate(files, {});
    std::filesystem::permissions(folder.path(), std::filesystem::perms::all);
    ASSERT_EQ(::chmod(in(folder, "sample.bin").c_str(), 0666), 0);
    ASSERT_EQ(::chmod(in(folder, "w").c_str(), 0555), 0);
    std::vector<std::string> command = {"/usr/bin/setpriv", "--reuid=54321", "--regid=54321", "--clear-groups"};
    const std::vector<std::string> program = cli_command({"insert", "sample.bin", "--all", "-d", "w", "--in-place"});
    command.insert(command.end(), program.begin(), program.end());
    const RunResult run = tool_e2e::run_in_folder(command, folder.path());
    ASSERT_EQ(::chmod(in(folder, "w").c_str(), 0755), 0);
    EXPECT_EQ(run.exit_status, 1) << run.errors;
    EXPECT_TRUE(has_text(run.errors, "w/blocks.json: its folder cannot be written (Permission denied)")) << run.errors;
    EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << run.errors;  // no note of a change
    EXPECT_TRUE(read_file(folder, "sample.bin") == fixtures().sample);
    EXPECT_EQ(read_file(folder, "w/blocks.json"), files["w/blocks.json"]);
}

// The longest names the file system allows are written: the temporary name
// does not grow with them.
TEST(Names, TheLongestNamesAreWrittenAndEditedInPlace) {
    CaseFolder folder;
    Files files = fixture_files();
    files["edited.txt"] = edited_text();
    const std::string rom(255, 'r');
    files[rom] = fixtures().sample;
    folder.populate(files, {});
    const std::string output(255, 'o');
    RunResult run = run_cli({"pack", "text.txt", "-o", output}, folder);
    ASSERT_EQ(run.exit_status, 0) << run.errors;
    EXPECT_EQ(unpack_block(read_file(folder, output), 0), fixtures().text);
    run = run_cli({"insert", rom, "1000", "edited.txt", "--in-place"}, folder);
    ASSERT_EQ(run.exit_status, 0) << run.errors;
    EXPECT_EQ(unpack_block(read_file(folder, rom), 0x1000), edited_text());
    EXPECT_EQ(names_in(folder).size(), files.size() + 1);
}

// A file that is not a regular one is not replaced by an output, -f or not.
TEST(Names, ANamedPipeIsNoOutput) {
    CaseFolder folder;
    folder.populate(fixture_files(), {});
    folder.make_named_pipes({"pipe.bin"});
    const RunResult run = run_cli({"pack", "text.txt", "-o", "pipe.bin", "-f"}, folder);
    EXPECT_EQ(run.exit_status, 1) << run.errors;
    EXPECT_TRUE(has_text(run.errors, "not a regular file")) << run.errors;
    EXPECT_TRUE(std::filesystem::is_fifo(in(folder, "pipe.bin")));
}

// --- a full disk -------------------------------------------------------------------

// Every writing command on a file system with no room left: refused with
// status 1, every earlier file as it was, no temporary file left.
TEST(FullDisk, EveryWritingCommandFailsAndKeepsTheEarlierFiles) {
    const std::vector<std::vector<std::string>> commands = {
        {"pack", "text.txt", "-o", "out.bin", "-f"},
        {"pack", "text.txt", "edited.txt", "-d", "packed", "-f"},
        {"pack", "edited.txt", "-d", "packed"},  // a new file of a batch
        {"unpack", "sample.bin", "1000", "-o", "out.bin", "-f"},
        {"unpack", "sample.bin", "--all", "-d", "blocks", "-f"},
        {"insert", "sample.bin", "1000", "edited.txt", "-o", "out.bin", "-f"},
        {"insert", "sample.bin", "1000", "edited.txt", "--in-place"},
    };
    for (const std::vector<std::string>& arguments : commands) {
        tool_e2e::SmallDisk disk(256 * 1024);
        if (!disk.mounted()) GTEST_SKIP() << "no small file system to fill: " << disk.refusal();
        CaseFolder folder(disk.path());
        Files files = fixture_files();
        files.erase("game.bin");
        files["edited.txt"] = edited_text();
        files["out.bin"] = "earlier output";
        files["packed/text.txt"] = "earlier block";
        files["blocks/blocks.json"] = "earlier list";
        folder.populate(files, {});
        disk.fill_leaving("ballast", 0);
        const RunResult run = run_cli(arguments, folder);
        EXPECT_EQ(run.exit_status, 1) << arguments[0] << " " << arguments[1] << ": " << run.errors;
        EXPECT_TRUE(has_text(run.errors, "cannot write")) << run.errors;
        for (const auto& [name, bytes] : files) EXPECT_EQ(read_file(folder, name), bytes) << name;
        EXPECT_EQ(folder.contents().files.size(), files.size()) << arguments[0] << " left a file";
    }
}

// --- durability ------------------------------------------------------------------

// Descriptors linked in under a name (linkat of /proc/self/fd/N or of N
// with an empty path) that were not flushed since they were opened: what
// a crash could leave torn under its name. Lines of other threads may split
// a call in two ("<unfinished ...>"); a call counts where it starts.
std::vector<std::string> links_of_unflushed_files(const std::string& trace) {
    static const std::regex flushed(R"re((?:^|\s)f(?:data)?sync\((\d+))re");
    static const std::regex closed(R"re((?:^|\s)close\((\d+))re");
    static const std::regex linked(R"re(linkat\((?:AT_FDCWD, "/proc/self/fd/(\d+)"|(\d+), ""))re");
    std::set<std::string> flushed_descriptors;
    std::vector<std::string> unflushed;
    std::istringstream lines(trace);
    std::string line;
    std::smatch match;
    while (std::getline(lines, line)) {
        if (std::regex_search(line, match, flushed)) flushed_descriptors.insert(match[1]);
        if (std::regex_search(line, match, closed)) flushed_descriptors.erase(match[1]);
        if (std::regex_search(line, match, linked)) {
            const std::string descriptor = match[1].matched ? match[1].str() : match[2].str();
            if (flushed_descriptors.count(descriptor) == 0) unflushed.push_back(line);
        }
    }
    return unflushed;
}

struct DurabilityCase {
    std::string name;
    std::vector<std::string> arguments;
};

void PrintTo(const DurabilityCase& c, std::ostream* out) {
    *out << c.name;
}

// Inputs enough for a batch to fill a thread's group of new files and
// leave a part of one.
std::vector<std::string> batch_inputs() {
    std::vector<std::string> names;
    for (int i = 0; i < 37; ++i) names.push_back("asset_" + std::to_string(i) + ".txt");
    return names;
}

std::vector<DurabilityCase> durability_cases() {
    std::vector<std::string> batch = {"pack"};
    for (const std::string& name : batch_inputs()) batch.push_back(name);
    std::vector<std::string> batch_one_thread = batch;
    for (const char* word : {"-d", "packed", "-j", "1"}) batch_one_thread.push_back(word);
    for (const char* word : {"-d", "packed", "-j", "3"}) batch.push_back(word);
    return {
        {"insert_in_place", {"insert", "sample.bin", "1000", "edited.txt", "--in-place"}},
        {"pack", {"pack", "text.txt", "-o", "out.bin"}},
        {"pack_batch_one_thread", batch_one_thread},
        {"pack_batch_threads", batch},
    };
}

class Durability : public testing::TestWithParam<DurabilityCase> {};

// What strace records: every new file flushed before its name appears (by
// the rename of a temporary file or the link of a file without a name,
// whichever the file system allows), the folder after the last one.
TEST_P(Durability, TheFileIsFlushedBeforeItsNameAppearsAndTheFolderAfter) {
    if (::access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "needs strace";
    CaseFolder folder;
    Files files = fixture_files();
    files["edited.txt"] = edited_text();
    for (const std::string& name : batch_inputs()) files[name] = fixtures().text + name;
    folder.populate(files, {});
    std::vector<std::string> command = {"/usr/bin/strace",
                                        "-f",
                                        "-qq",
                                        "-o",
                                        "trace.txt",
                                        "-e",
                                        "trace=fsync,fdatasync,close,rename,renameat,renameat2,link,linkat"};
    const std::vector<std::string> program = cli_command(GetParam().arguments);
    command.insert(command.end(), program.begin(), program.end());
    const RunResult run = tool_e2e::run_in_folder(command, folder.path());
    if (run.exit_status != 0 && has_text(run.errors, "ptrace")) GTEST_SKIP() << "strace not permitted";
    ASSERT_EQ(run.exit_status, 0) << run.errors;
    const std::string trace = read_file(folder, "trace.txt");
    const size_t first_sync = trace.find("fsync(");
    const size_t first_name = std::min(trace.find("rename"), trace.find("link"));
    ASSERT_NE(first_sync, std::string::npos) << trace;
    ASSERT_NE(first_name, std::string::npos) << trace;
    EXPECT_LT(first_sync, first_name) << trace;
    const size_t last_rename = trace.rfind("rename");
    const size_t last_link = trace.rfind("link");
    const size_t last_name = last_rename == std::string::npos ? last_link
                             : last_link == std::string::npos ? last_rename
                                                              : std::max(last_rename, last_link);
    EXPECT_NE(trace.find("fsync(", last_name), std::string::npos) << trace;
    EXPECT_EQ(links_of_unflushed_files(trace), std::vector<std::string>()) << trace;
}

INSTANTIATE_TEST_SUITE_P(Commands, Durability, testing::ValuesIn(durability_cases()),
                         [](const testing::TestParamInfo<DurabilityCase>& param_info) {
                             return param_info.param.name;
                         });

}  // namespace
}  // namespace cli_e2e
