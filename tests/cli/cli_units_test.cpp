// kolvanelz's pieces that are clearest as unit tests: the offset syntax, the
// output name rules, how the command line maps to a command or a usage
// fault, when a batch's group of new files gets its names, and how a
// handler that ends the run meets a temporary file being made.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app.hpp"
#include "file_io.hpp"
#include "offset_syntax.hpp"
#include "output_names.hpp"
#include "temporary_files.hpp"

namespace kolvanelz_cli {
namespace {

struct OffsetCase {
    std::string text;
    std::optional<uint64_t> value;
};

TEST(OffsetSyntax, AcceptsHexadecimalWithOrWithoutPrefixAndNothingElse) {
    const std::vector<OffsetCase> cases = {
        {"1A2B", 0x1A2B},
        {"1a2b", 0x1A2B},
        {"0x1A2B", 0x1A2B},
        {"0X1a2B", 0x1A2B},
        {"$1A2B", 0x1A2B},
        {"0", 0},
        {"0x0", 0},
        {"000000001000", 0x1000},
        {"FFFFFFFFFFFFFFFF", UINT64_MAX},
        {"0x123456789A", 0x123456789Aull},  // past 32 bits
        {"", std::nullopt},
        {"0x", std::nullopt},
        {"$", std::nullopt},
        {"1A2G", std::nullopt},
        {" 1A2B", std::nullopt},
        {"1A2B ", std::nullopt},
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {"0x-1", std::nullopt},
        {"$0x10", std::nullopt},
        {"0x$10", std::nullopt},
        {"1A2Bh", std::nullopt},
        {"10000000000000000", std::nullopt},  // 65 bits
        {std::string("10\0", 3), std::nullopt},
    };
    for (const OffsetCase& c : cases) EXPECT_EQ(parse_offset(c.text), c.value) << "'" << c.text << "'";
}

// Which refusals are for the value alone: those are told "too large", the
// rest "bad offset".
TEST(OffsetSyntax, TooLargeOnlyForWellFormedValuesPast64Bits) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"10000000000000000", true},
        {"0x10000000000000000", true},
        {"$FFFFFFFFFFFFFFFFF", true},
        {"FFFFFFFFFFFFFFFF", false},      // the largest: accepted
        {"00000000000000001000", false},  // leading zeros: accepted
        {"1000000000000000G", false},     // not a number at all
        {"0x", false},
        {"", false},
    };
    for (const auto& [text, too_large] : cases) EXPECT_EQ(hex_offset_too_large(text), too_large) << text;
}

TEST(OffsetSyntax, FillBytesStopAtFF) {
    EXPECT_EQ(parse_hex_byte("FF"), uint8_t{0xFF});
    EXPECT_EQ(parse_hex_byte("0x00"), uint8_t{0});
    EXPECT_EQ(parse_hex_byte("$e5"), uint8_t{0xE5});
    EXPECT_EQ(parse_hex_byte("100"), std::nullopt);
    EXPECT_EQ(parse_hex_byte("x"), std::nullopt);
}

TEST(OutputNames, FollowTheConsoleToolsRules) {
    struct Case {
        std::string input;
        uint64_t offset;
        std::string unpacked;
        std::string packed;
    };
    const std::vector<Case> cases = {
        {"game.bin", 0x1A2B, "game.1A2B.bin", "game.cmp.bin"},
        {"TOVA.bin", 0x14A488, "TOVA.14A488.bin", "TOVA.cmp.bin"},
        {"TOVA.bin", 0x1F, "TOVA.001F.bin", "TOVA.cmp.bin"},
        {"TOVA", 0x200, "TOVA.0200", "TOVA.cmp"},
        {"roms/TOVA.bin", 0x10, "roms/TOVA.0010.bin", "roms/TOVA.cmp.bin"},
        {"roms.v2/TOVA", 0x10, "roms.v2/TOVA.0010", "roms.v2/TOVA.cmp"},
        {"a.b.c", 0x10, "a.b.0010.c", "a.b.cmp.c"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(unpacked_name(c.input, c.offset), c.unpacked) << c.input;
        EXPECT_EQ(packed_name(c.input), c.packed) << c.input;
    }
    EXPECT_EQ(block_file_name(0x1A2B4), "01A2B4.bin");
    EXPECT_EQ(block_file_name(0x123456789), "123456789.bin");
    EXPECT_EQ(last_name_part("dir/sub\\x.bin"), "x.bin");
}

struct LineCase {
    std::vector<std::string> words;
    int status;  // parsed_to_run, 0 or 2
    Command command;
};

TEST(CommandLine, MapsWordsToACommandOrAUsageFault) {
    const std::vector<LineCase> cases = {
        {{"scan", "r.bin"}, parsed_to_run, Command::scan},
        {{"scan", "r.bin", "--json", "--min-size", "64", "-j", "3"}, parsed_to_run, Command::scan},
        {{"scan", "r.bin", "--min-size", "70000"}, 2, Command::none},
        {{"scan", "r.bin", "-j", "0"}, 2, Command::none},
        {{"scan", "r.bin", "-j", "x"}, 2, Command::none},
        {{"scan"}, 2, Command::none},
        {{"unpack", "r.bin", "1000", "-o", "-"}, parsed_to_run, Command::unpack},
        {{"unpack", "r.bin", "--all", "-d", "out"}, parsed_to_run, Command::unpack},
        {{"pack", "a", "b", "c", "-d", "out", "-j", "2", "--optimal"}, parsed_to_run, Command::pack},
        {{"insert", "r.bin", "1000", "x", "--in-place", "--fill", "FF", "--keep-checksum"},
         parsed_to_run,
         Command::insert},
        {{"info", "r.bin", "1000", "--json"}, parsed_to_run, Command::info},
        {{"info", "r.bin"}, 2, Command::none},
        {{"info", "r.bin", "1000", "extra"}, 2, Command::none},
        {{"frobnicate"}, 2, Command::none},
        {{}, 2, Command::none},
        {{"--help"}, 0, Command::none},
        {{"pack", "--help"}, 0, Command::none},
        {{"--version"}, 0, Command::none},
    };
    for (const LineCase& c : cases) {
        std::vector<const char*> argv = {"kolvanelz"};
        for (const std::string& word : c.words) argv.push_back(word.c_str());
        CommandLine line;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int status = parse_command_line(static_cast<int>(argv.size()), argv.data(), &line);
        testing::internal::GetCapturedStdout();
        const std::string errors = testing::internal::GetCapturedStderr();
        std::string words;
        for (const std::string& word : c.words) words += word + " ";
        EXPECT_EQ(status, c.status) << words;
        EXPECT_EQ(line.command, c.command) << words;
        if (status == 2) {
            EXPECT_EQ(errors.rfind("kolvanelz: ", 0), 0u) << errors;
        }
    }
}

TEST(CommandLine, QuietGoesBeforeOrAfterTheCommand) {
    const std::vector<std::pair<std::vector<const char*>, bool>> cases = {
        {{"kolvanelz", "scan", "r.bin"}, false},
        {{"kolvanelz", "-q", "scan", "r.bin"}, true},
        {{"kolvanelz", "--quiet", "unpack", "r.bin", "10"}, true},
        {{"kolvanelz", "insert", "r.bin", "10", "x", "-o", "y", "-q"}, true},
        {{"kolvanelz", "-q", "pack", "x", "--quiet"}, true},
    };
    for (const auto& [argv, quiet] : cases) {
        CommandLine line;
        ASSERT_EQ(parse_command_line(static_cast<int>(argv.size()), argv.data(), &line), parsed_to_run) << argv[1];
        EXPECT_EQ(line.quiet, quiet) << argv[1];
    }
}

TEST(CommandLine, DefaultsAreTheDocumentedOnes) {
    std::vector<const char*> argv = {"kolvanelz", "scan", "r.bin"};
    CommandLine line;
    ASSERT_EQ(parse_command_line(3, argv.data(), &line), parsed_to_run);
    EXPECT_EQ(line.scan.min_size, 16);
    EXPECT_GE(line.scan.threads, 1u);
    std::vector<const char*> insert = {"kolvanelz", "insert", "r.bin", "10", "x", "-o", "y"};
    ASSERT_EQ(parse_command_line(7, insert.data(), &line), parsed_to_run);
    EXPECT_EQ(line.insert.fill, "0");
    EXPECT_FALSE(line.insert.keep_checksum);
}

// A folder of its own under the system's temporary folder, removed after.
class ScratchFolder {
  public:
    ScratchFolder() {
        std::random_device random;
        path_ = std::filesystem::temp_directory_path() / ("kvz_units_" + std::to_string(random()));
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    size_t entries() const {
        return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(path_), {}));
    }

  private:
    std::filesystem::path path_;
};

std::string contents(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

const std::vector<uint8_t> block_a = {'a', 'a', 0, 1};
const std::vector<uint8_t> block_b = {'b', 0, 2, 3};

// Before settle() no name is there (a crash cannot leave a file unflushed
// under its name); a name that appears meanwhile is refused for its job
// alone and keeps its bytes.
TEST(NewFileGroup, NamesFilesOnlyWhenSettledAndRefusesANameThatAppeared) {
    const ScratchFolder folder;
    NewFileGroup group(8, 1);
    if (!group.add(0, folder.file("a"), block_a)) GTEST_SKIP() << "no files without a name here";
    ASSERT_TRUE(group.add(1, folder.file("b"), block_b));
    EXPECT_EQ(folder.entries(), 0u);
    std::ofstream(folder.file("b"), std::ios::binary) << "another program's";

    const std::vector<std::pair<size_t, std::string>> failures = group.settle();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].first, 1u);
    EXPECT_EQ(failures[0].second, folder.file("b") + ": already exists; -f (--force) replaces it");
    EXPECT_EQ(contents(folder.file("a")), std::string(block_a.begin(), block_a.end()));
    EXPECT_EQ(contents(folder.file("b")), "another program's");
    EXPECT_TRUE(group.settle().empty()) << "failures are told once";
}

// A full group settles at once: the files held open stay at its capacity.
TEST(NewFileGroup, AFullGroupIsNamedWithoutWaitingForSettle) {
    const ScratchFolder folder;
    NewFileGroup group(2, 1);
    if (!group.add(0, folder.file("a"), block_a)) GTEST_SKIP() << "no files without a name here";
    EXPECT_EQ(folder.entries(), 0u);
    ASSERT_TRUE(group.add(1, folder.file("b"), block_b));
    EXPECT_EQ(folder.entries(), 2u);
    ASSERT_TRUE(group.add(2, folder.file("c"), block_a));
    EXPECT_EQ(folder.entries(), 2u);
    EXPECT_TRUE(group.settle().empty());
    EXPECT_EQ(contents(folder.file("b")), std::string(block_b.begin(), block_b.end()));
    EXPECT_EQ(contents(folder.file("c")), std::string(block_a.begin(), block_a.end()));
}

#if GTEST_HAS_DEATH_TEST
// What the handler's removal saw of a temporary that another thread makes.
std::atomic<bool> temporary_created{false};
std::atomic<bool> removed_after_creation{false};
std::atomic<int> removals{0};

// A handler ending the run on one thread while another thread makes a
// temporary (its name registered, its open not returned): the handler waits
// for the file to exist before it removes the names, since a file created
// after its look would outlive the run; nothing is begun after. In a child
// process, as the end of a run cannot be undone.
TEST(TemporaryFiles, TheEndWaitsForATemporaryBeingMadeAndRemovesIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto run_ends_while_a_temporary_is_made = [] {
        std::atomic<bool> registered{false};
        std::thread maker([&] {
            if (!begin_making_temporary()) std::_Exit(2);
            remember_temporary("being-made");
            registered.store(true);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));  // inside its open()
            temporary_created.store(true);
            end_making_temporary();
        });
        while (!registered.load()) std::this_thread::yield();
        remove_temporaries_at_the_end([](const char* name) {
            removals.fetch_add(1);
            if (std::string(name) == "being-made" && temporary_created.load()) removed_after_creation.store(true);
        });
        maker.join();
        if (removals.load() != 1) std::_Exit(3);
        if (!removed_after_creation.load()) std::_Exit(4);  // removed before the file existed
        if (begin_making_temporary() || !run_is_ending()) std::_Exit(5);
        std::_Exit(0);
    };
    EXPECT_EXIT(run_ends_while_a_temporary_is_made(), testing::ExitedWithCode(0), "");
}
#endif

}  // namespace
}  // namespace kolvanelz_cli
