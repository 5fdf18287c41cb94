// kolvanelz end to end: every command run as a program on fixtures the tests
// make, checked for its results, the files it leaves, its exit status and
// that standard error names the fault.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <ostream>

#include "cli_fixtures.hpp"
#include "kolvanelz.h"
#include "long_tests.hpp"

namespace cli_e2e {
namespace {

using Json = nlohmann::json;

// Runs the command-line program in a folder of its own for each case and compares exit status,
// output, error text and files with what is expected. A table of refusals drives one parameterised
// test; the remaining tests go command by command. Most of them rest on one known block, the 522
// bytes at 0x1000 of the sample ROM, which unpack to the 919 bytes of the fixture text. Expected
// bytes come from the fixtures and from helpers such as pack_exact(), unpack_block() and
// block_length(), so those have to be right for these tests to mean anything.
std::string sample_block() {
    return fixtures().sample.substr(0x1000, 522);
}

// The sample text with one word changed and its last line cut, so that it
// packs differently and into less than the sample block's space.
std::string edited_text() {
    std::string text = fixtures().text;
    // The new word is as long as the old one, so only the cut below changes the size.
    text.replace(text.find("tide"), 4, "moon");
    // The search starts before the final newline, so it finds the one that ends the line before
    // the last, and + 1 keeps it. With "ab\ncd\n" it starts at 4, finds 2 and leaves "ab\n".
    return text.substr(0, text.rfind('\n', text.size() - 2) + 1);
}

// Noise that packs to more than any block's space in the fixtures.
std::string too_big_text(size_t length = 700) {
    std::string text;
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    uint32_t state = 12345;
    for (size_t i = 0; i < length; ++i) {
        // The unsigned product wraps at 32 bits, which is well defined and is what the generator
        // relies on.
        state = state * 1103515245u + 12345u;
        // Takes the top byte, because the low bits of such a generator repeat after short periods
        // and would pack too well.
        text.push_back(static_cast<char>(state >> 24));
    }
    return text;
}

std::vector<Refusal> refusals() {
    // Ends 300 bytes into the 522-byte block: the header is whole, but the body is cut off.
    const std::string sample_prefix = fixtures().sample.substr(0, 0x1000 + 300);
    // A row holds the case's name, the arguments, extra files, the exit status, texts expected in
    // the errors, and paths that must not appear. Status 2 goes with a faulty command line, and 1
    // with a well-formed one whose files or offsets cannot be used. Rows about an existing output
    // leave the last list empty, since that file is there from the start.
    return {
        {"unknown_command", {"squash", "sample.bin"}, {}, 2, {"unknown command", "squash"}, {}},
        {"no_command", {}, {}, 2, {"kolvanelz: "}, {}},
        {"unknown_option", {"scan", "sample.bin", "--fast"}, {}, 2, {"--fast"}, {}},
        {"bad_offset_letters", {"unpack", "sample.bin", "10zz"}, {}, 2, {"bad offset", "10zz"}, {"sample.10ZZ.bin"}},
        {"bad_offset_prefix_only", {"unpack", "sample.bin", "0x"}, {}, 2, {"bad offset", "0x"}, {}},
        {"bad_offset_blank", {"info", "sample.bin", " 1000"}, {}, 2, {"bad offset"}, {}},
        {"bad_offset_sign", {"info", "sample.bin", "-1000"}, {}, 2, {"kolvanelz: "}, {}},
        {"offset_too_large",
         {"info", "sample.bin", "0x10000000000000000"},
         {},
         2,
         {"offset '0x10000000000000000' is too large", "at most 16 hexadecimal digits"},
         {}},
        {"offset_too_large_unpack",
         {"unpack", "sample.bin", "$123456789ABCDEF012"},
         {},
         2,
         {"is too large", "(kolvanelz unpack --help lists its options)"},
         {}},
        // A bad value or a missing argument names the command's --help.
        {"bad_value_names_the_commands_help",
         {"scan", "sample.bin", "-j", "0"},
         {},
         2,
         {"--threads", "(kolvanelz scan --help lists its options)"},
         {}},
        {"bad_fill_names_the_commands_help",
         {"insert", "sample.bin", "1000", "text.txt", "-o", "o.bin", "--fill", "1FF"},
         {},
         2,
         {"--fill", "(kolvanelz insert --help lists its options)"},
         {"o.bin"}},
        {"unknown_option_names_the_commands_help",
         {"-q", "pack", "text.txt", "--fastest"},
         {},
         2,
         {"--fastest", "(kolvanelz pack --help lists its options)"},
         {"text.cmp.txt"}},
        {"missing_argument_names_the_commands_help",
         {"info", "sample.bin"},
         {},
         2,
         {"OFFSET", "(kolvanelz info --help lists its options)"},
         {}},
        {"unknown_top_level_option", {"--fastest", "scan", "sample.bin"}, {}, 2, {"--fastest", "--help lists"}, {}},
        {"missing_offset", {"unpack", "sample.bin"}, {}, 2, {"OFFSET"}, {}},
        {"missing_rom", {"scan", "nothere.bin"}, {}, 1, {"nothere.bin"}, {}},
        {"rom_is_a_folder", {"scan", "folder"}, {{"folder/x", "x"}}, 1, {"folder"}, {}},
        {"offset_past_end",
         {"unpack", "sample.bin", "2000"},
         {},
         1,
         {"sample.bin", "0x2000", "past the end"},
         {"sample.2000.bin"}},
        {"block_past_end",
         {"unpack", "cut.bin", "1000"},
         {{"cut.bin", sample_prefix}},
         1,
         {"cut.bin", "0x1000", "the block's body runs past its end"},
         {"cut.1000.bin"}},
        {"info_block_past_end",
         {"info", "cut.bin", "$1000"},
         {{"cut.bin", sample_prefix}},
         1,
         {"cut.bin", "0x1000", "runs past its end"},
         {}},
        {"pack_too_large",
         {"pack", "big.bin"},
         {{"big.bin", std::string(65536, 'x')}},
         1,
         {"big.bin", "65535"},
         {"big.cmp.bin"}},
        {"pack_two_without_folder", {"pack", "text.txt", "sample.bin"}, {}, 2, {"-d DIR"}, {}},
        {"pack_output_and_folder", {"pack", "text.txt", "-o", "x", "-d", "d"}, {}, 2, {"-o"}, {"x", "d"}},
        {"pack_zero_threads", {"pack", "text.txt", "-d", "d", "-j", "0"}, {}, 2, {"--threads"}, {"d"}},
        {"unpack_existing_output",
         {"unpack", "sample.bin", "1000"},
         {{"sample.1000.bin", "keep"}},
         1,
         {"sample.1000.bin", "already exists", "-f"},
         {}},
        {"pack_existing_output", {"pack", "text.txt"}, {{"text.cmp.txt", "keep"}}, 1, {"text.cmp.txt", "-f"}, {}},
        {"insert_needs_output", {"insert", "sample.bin", "1000", "text.txt"}, {}, 2, {"--in-place"}, {}},
        {"insert_both_outputs",
         {"insert", "sample.bin", "1000", "text.txt", "-o", "o.bin", "--in-place"},
         {},
         2,
         {"--in-place"},
         {"o.bin"}},
        {"insert_does_not_fit",
         {"insert", "sample.bin", "1000", "noise.bin", "-o", "o.bin"},
         {{"noise.bin", too_big_text()}},
         1,
         {"sample.bin", "0x1000", "noise.bin", "522"},
         {"o.bin"}},
        {"insert_bad_fill",
         {"insert", "sample.bin", "1000", "text.txt", "-o", "o.bin", "--fill", "100"},
         {},
         2,
         {"--fill", "100"},
         {"o.bin"}},
        {"insert_missing_input",
         {"insert", "sample.bin", "1000", "gone.txt", "-o", "o.bin"},
         {},
         1,
         {"gone.txt"},
         {"o.bin"}},
        {"insert_not_a_block",
         {"insert", "cut.bin", "1000", "text.txt", "-o", "o.bin"},
         {{"cut.bin", sample_prefix}},
         1,
         {"cut.bin", "0x1000"},
         {"o.bin"}},
        {"insert_all_without_list",
         {"insert", "sample.bin", "--all", "-d", "none", "-o", "o.bin"},
         {},
         1,
         {"blocks.json"},
         {"o.bin"}},
        {"insert_all_bad_list",
         {"insert", "sample.bin", "--all", "-d", "d", "-o", "o.bin"},
         {{"d/blocks.json", "[{\"offset\": \"x\"}]"}},
         1,
         {"blocks.json", "entry 0"},
         {"o.bin"}},
        {"unpack_all_without_folder", {"unpack", "sample.bin", "--all"}, {}, 2, {"-d DIR"}, {}},
        // Windows' device names are no files (elsewhere they are missing).
        {"scan_device_name", {"scan", "NUL"}, {}, 1, {"NUL"}, {}},
        {"pack_device_name", {"pack", "aux.txt", "-o", "x.bin"}, {}, 1, {"aux.txt"}, {"x.bin"}},
        {"insert_existing_output",
         {"insert", "sample.bin", "1000", "text.txt", "-o", "o.bin"},
         {{"o.bin", "keep"}},
         1,
         {"o.bin", "already exists"},
         {}},
    };
}

// Adds nothing to its base; it gives the parameterised suite its name and its parameter type. The
// table's cases run as Cases/Refused, apart from the plain tests named Refused below.
class Refused : public testing::TestWithParam<Refusal> {};

TEST_P(Refused, SaysWhyAndLeavesNoFile) {
    expect_refused(GetParam(), fixture_files());
}

// refusals() is called while the tests are being registered, before a test body runs, so
// fixtures() has to work that early.
INSTANTIATE_TEST_SUITE_P(Cases, Refused, testing::ValuesIn(refusals()), refusal_name);

// A named pipe with no writer: opening it to read would wait for one
// forever, so every command that reads a ROM refuses it at once.
TEST(Refused, NamedPipeAsRomIsNoFile) {
    if (target_is_windows()) GTEST_SKIP() << "named pipes are made on the host's file system";
    CaseFolder folder;
    folder.populate(fixture_files(), {});
    folder.make_named_pipes({"pipe.bin"});
    // The first list spells out its type because the loop deduces the element type from it; the
    // bare braces that follow are converted to it. One command line stands for each of the four
    // commands.
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"scan", "pipe.bin"},
                                                      {"unpack", "pipe.bin", "0"},
                                                      {"info", "pipe.bin", "0"},
                                                      {"pack", "pipe.bin", "-o", "out.bin"}}) {
        const RunResult run = run_cli(arguments, folder);
        // Status 1 and not 2: the command line is well formed, and it is the file that cannot be
        // used.
        EXPECT_EQ(run.exit_status, 1) << arguments[0] << ": " << run.errors;
        EXPECT_NE(run.errors.find("pipe.bin"), std::string::npos) << run.errors;
        EXPECT_NE(run.errors.find("not a regular file"), std::string::npos) << run.errors;
    }
}

// Windows' device names as outputs: refused, -f or not, like /dev/null.
TEST(Refused, WindowsDeviceNamesAreNoOutputs) {
    if (!target_is_windows()) GTEST_SKIP() << "device names are Windows' own";
    CaseFolder folder;
    folder.populate(fixture_files(), {});
    // Tries a device name as it is, and also one in lower case with an extension. All have -f, so
    // the refusal cannot come from the rule about existing files.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"unpack", "sample.bin", "1000", "-o", "NUL", "-f"},
          {"pack", "text.txt", "-o", "CON", "-f"},
          {"pack", "text.txt", "-o", "com1.bin", "-f"}}) {
        const RunResult run = run_cli(arguments, folder);
        EXPECT_EQ(run.exit_status, 1) << arguments[4] << ": " << run.errors;
        EXPECT_NE(run.errors.find("not a regular file"), std::string::npos) << run.errors;
    }
    // Counts the files in the folder, so an output left under another name would show too.
    EXPECT_EQ(folder.contents().files.size(), fixture_files().size());
}

// --- scan ---------------------------------------------------------------

TEST(Scan, ListsTheSampleBlockAsJson) {
    CaseFolder folder;
    folder.populate(fixture_files(), {});
    const RunResult run = run_cli({"scan", "sample.bin", "--json"}, folder);
    ASSERT_EQ(run.exit_status, 0) << run.errors;
    // A plain success must print nothing on standard error, where warnings would otherwise appear.
    EXPECT_EQ(run.errors, "");
    // Both sides are parsed, so spacing and the order of the keys do not matter. Offset 4096 is
    // 0x1000 in decimal.
    EXPECT_EQ(Json::parse(run.output),
              Json::parse(R"([{"offset": 4096, "method": "1", "packed": 522, "unpacked": 919, "exact": true}])"));
}

TEST(Scan, FindsEveryPlantedBlockOfTheGame) {
    CaseFolder folder;
    folder.populate(fixture_files(), {});
    // Scans once with the default number of threads and once with a single one; both must give the
    // same list.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"scan", "game.bin", "--json"}, {"scan", "game.bin", "--json", "-j", "1"}}) {
        const RunResult run = run_cli(arguments, folder);
        ASSERT_EQ(run.exit_status, 0) << run.errors;
        std::vector<uint64_t> offsets;
        for (const Json& block : Json::parse(run.output)) {
            offsets.push_back(block["offset"].get<uint64_t>());
            EXPECT_TRUE(block["exact"].get<bool>());
            // offsets.back() is the offset just added, so each reported size is checked against a
            // separate measurement of that block.
            EXPECT_EQ(block["packed"].get<int32_t>(), block_length(fixtures().game, offsets.back()));
        }
        // Compares the order as well as the values, so blocks found by different threads must
        // still come out in the fixture's order.
        EXPECT_EQ(offsets, fixtures().game_blocks);
    }
}

TEST(Scan, PrintsATableAndASummary) {
    CaseFolder folder;
    folder.populate(fixture_files(), {});
    const RunResult run = run_cli({"scan", "sample.bin"}, folder);
    ASSERT_EQ(run.exit_status, 0) << run.errors;
    // Pins the whole text, column widths and the singular "1 block" included, so a change of the
    // table's format has to be made here as well.
    EXPECT_EQ(run.output,
              "offset    method   packed  unpacked  exact\n"
              "0x001000       1      522       919  yes\n"
              "1 block, 522 bytes packed, 919 unpacked, 1 exact\n");
    // A minimum above the block's size leaves nothing.
    const RunResult above = run_cli({"scan", "sample.bin", "--min-size", "920", "--json"}, folder);
    // 920 is one more than the block's unpacked 919. The output must still be an empty JSON array
    // and not empty text, which a parser would reject.
    EXPECT_EQ(Json::parse(above.output), Json::array());
}

// --- unpack -------------------------------------------------------------

TEST(Unpack, WritesTheBlockByEveryOffsetSpelling) {
    // All the spellings are hexadecimal, with or without a prefix, and lead to the same output
    // name, in which leading zeros are gone.
    for (const std::string offset : {"1000", "0x1000", "0X1000", "$1000", "0001000"}) {
        // A new folder for each spelling: in a shared one the second run would be refused because
        // sample.1000.bin already exists.
        CaseFolder folder;
        folder.populate(fixture_files(), {});
        const RunResult run = run_cli({"unpack", "sample.bin", offset}, folder);
        ASSERT_EQ(run.exit_status, 0) << offset << run.errors;
        EXPECT_EQ(run.errors, "");
        EXPECT_EQ(read_file(folder, "sample.1000.bin"), fixtures().text) << offset;
    }
}

TEST(Unpack, ToANamedFileToStandardOutputAndOverAnExistingOneWithForce) {
    CaseFolder folder;
    folder.populate(fixture_files(), {});
    RunResult run = run_cli({"unpack", "sample.bin", "1000", "-o", "-"}, folder);
    ASSERT_EQ(run.exit_status, 0) << run.errors;
    // With "-" as the output, the unpacked bytes are all that may appear on standard output.
    EXPECT_EQ(run.output, fixtures().text);
    run = run_cli({"unpack", "sample.bin", "1000", "-o", "out.txt"}, folder);
    ASSERT_EQ(run.exit_status, 0) << run.errors;
    EXPECT_EQ(read_file(folder, "out.txt"), fixtures().text);
    // Puts other content in the file first, so that the last comparison proves it was rewritten
    // and not merely left over from the run before.
    folder.populate({{"out.txt", "old"}}, {});
    run = run_cli({"unpack", "sample.bin", "1000", "-o", "out.txt", "-f"}, folder);
    ASSERT_EQ(run.exit_status, 0) << run.errors;
    EXPECT_EQ(read_file(folder, "out.txt"), fixtures().text);
}

TEST(Unpack, WarnsWhenTheBlockLooksUnlikely) {
    std::string other_first_byte = fixtures().sample;
    // The sample's block starts with 0x00, as the header in the info test shows; only this byte
    // differs.
    other_first_byte[0x1000] = 0x11;
    // A stored block of three bytes, and a block whose match runs 2 past its size.
    const std::string stored(
        "\x00\x33\x03\x00"
        "abc",
        7);
    // The length is given because the text holds null bytes, which would end it early. Bytes 06 00
    // are the unpacked size, low byte first, so 6; the warning expected below speaks of running 1
    // byte past that.
    const std::string overshoot("\x00\x31\x06\x00\x03WXYZ\x80\x03", 11);
    // rom is the file's whole content, and warning is a piece of the text that both unpack and
    // info must print for it.
    struct Case {
        std::string file;
        std::string rom;
        std::string warning;
    };
    for (const Case& c :
         {Case{"first.bin", other_first_byte, "first byte is 0x11"}, Case{"stored.bin", stored, "stored block"},
          Case{"over.bin", overshoot, "runs 1 byte past"}}) {
        CaseFolder folder;
        folder.populate({{c.file, c.rom}}, {});
        // The altered sample keeps its block at 0x1000, while the two handmade files begin with
        // theirs.
        const std::string offset = c.file == "first.bin" ? "1000" : "0";
        for (const std::vector<std::string>& arguments :
             {std::vector<std::string>{"unpack", c.file, offset, "-o", "out"}, {"info", c.file, offset}}) {
            // Not a block by the scan's rules: refused unless trusted.
            const RunResult refused = run_cli(arguments, folder);
            EXPECT_EQ(refused.exit_status, 1) << refused.errors;
            EXPECT_NE(refused.errors.find(c.file + ": no block starts at 0x"), std::string::npos) << refused.errors;
            // Only the unpack round is checked for a leftover file. By the time info runs, "out"
            // exists already, written by the trusted unpack in the same folder.
            EXPECT_TRUE(arguments[0] != "unpack" || !exists(folder, "out"));
            // The second run differs by this one option, so the change from refusal to success is
            // due to it alone.
            std::vector<std::string> trusted = arguments;
            trusted.push_back("--trust-offset");
            const RunResult run = run_cli(trusted, folder);
            // A warning does not count as a failure: the status is 0 although standard error has
            // text.
            EXPECT_EQ(run.exit_status, 0) << run.errors;
            EXPECT_NE(run.errors.find("warning"), std::string::npos) << run.errors;
            EXPECT_NE(run.errors.find(c.warning), std::string::npos) << run.errors;
            EXPECT_NE(run.errors.find(c.file + ": offset 0x"), std::string::npos) << run.errors;
        }
    }
}

TEST(Unpack, AllBlocksIntoAFolderWithTheirList) {
    CaseFolder folder;
    folder.populate(fixture_files(), {});
    // The output folder is nested, and the test does not make either level itself.
    const RunResult run = run_cli({"unpack", "game.bin", "--all", "-d", "blocks/game"}, folder);
    ASSERT_EQ(run.exit_status, 0) << run.errors;
    EXPECT_EQ(run.output, "");
    const Json list = Json::parse(read_file(folder, "blocks/game/blocks.json"))["blocks"];
    // An assertion and not an expectation, because the loop below uses the same index for both
    // lists.
    ASSERT_EQ(list.size(), fixtures().game_blocks.size());
    for (size_t i = 0; i < list.size(); ++i) {
        const uint64_t offset = fixtures().game_blocks[i];
        char name[32];
        // Names are the offset in upper-case hexadecimal, padded to at least six digits: 0x1000
        // gives 001000.bin. Even 16 digits fit in the 32 bytes.
        std::snprintf(name, sizeof name, "%06llX.bin", static_cast<unsigned long long>(offset));
        EXPECT_EQ(list[i]["offset"].get<uint64_t>(), offset);
        EXPECT_EQ(list[i]["file"].get<std::string>(), name);
        // The list's space is the length of the packed block in the ROM, not the size of the
        // unpacked file.
        EXPECT_EQ(list[i]["space"].get<int32_t>(), block_length(fixtures().game, offset));
        EXPECT_EQ(read_file(folder, std::string("blocks/game/") + name), unpack_block(fixtures().game, offset));
    }
    // Again: every file is there already.
    const RunResult again = run_cli({"unpack", "game.bin", "--all", "-d", "blocks/game"}, folder);
    EXPECT_EQ(again.exit_status, 1);
    EXPECT_NE(again.errors.find("already exists"), std::string::npos);
    // With -f the same command goes through, so the refusal above came from the files already
    // there and nothing else.
    EXPECT_EQ(run_cli({"unpack", "game.bin", "--all", "-d", "blocks/game", "-f"}, folder).exit_status, 0);
}

// --- pack ---------------------------------------------------------------

TEST(Pack, GivesBackTheSampleBlock) {
    CaseFolder folder;
    folder.populate(fixture_files(), {});
    RunResult run = run_cli({"pack", "text.txt"}, folder);
    ASSERT_EQ(run.exit_status, 0) << run.errors;
    // Without -o the output is named after the input, with .cmp put before the extension.
    EXPECT_EQ(read_file(folder, "text.cmp.txt"), sample_block());
    run = run_cli({"pack", "text.txt", "-o", "-"}, folder);
    EXPECT_EQ(run.output, sample_block());
    run = run_cli({"pack", "text.txt", "-o", "small.bin", "--optimal"}, folder);
    ASSERT_EQ(run.exit_status, 0) << run.errors;
    const std::string small = read_file(folder, "small.bin");
    // An optimal block is expected to be smaller than the sample's, not to have particular bytes,
    // so the next check unpacks it instead of comparing it.
    EXPECT_LT(small.size(), 522u);
    // The offset is 0 because this file is the block itself, without a ROM around it.
    EXPECT_EQ(unpack_block(small, 0), fixtures().text);
}

TEST(Pack, ReadsStandardInput) {
    CaseFolder folder;
    folder.populate(fixture_files(), {});
    // When the input is standard input, leaving out -o means the same as "-o -".
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"pack", "-", "-o", "-"}, {"pack", "-"}}) {
        // The third argument names the file that is fed to the program as its standard input.
        const RunResult run = run_cli(arguments, folder, "text.txt");
        ASSERT_EQ(run.exit_status, 0) << run.errors;
        EXPECT_EQ(run.output, sample_block());
    }
    const RunResult to_file = run_cli({"pack", "-", "-o", "packed.bin"}, folder, "text.txt");
    ASSERT_EQ(to_file.exit_status, 0) << to_file.errors;
    EXPECT_EQ(read_file(folder, "packed.bin"), sample_block());
    const RunResult too_large = run_cli({"pack", "-", "-o", "-"}, folder, "game.bin");
    EXPECT_EQ(too_large.exit_status, 1);
    // There is no file name to report here, so the message has to name standard input instead.
    EXPECT_NE(too_large.errors.find("standard input"), std::string::npos) << too_large.errors;
    // Nothing may reach standard output on failure, or a pipe would pass on a broken block.
    EXPECT_EQ(too_large.output, "");
}

TEST(Pack, TwoInputsOfOneNameInABatch) {
    CaseFolder folder;
    // Both inputs have the same base name, so with one output folder they would both be written to
    // out/x.bin.
    folder.populate({{"a/x.bin", "aaaa"}, {"b/x.bin", "bb"}}, {});
    const RunResult run = run_cli({"pack", "a/x.bin", "b/x.bin", "-d", "out"}, folder);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_NE(run.errors.find("b/x.bin: another input already goes to out/x.bin"), std::string::npos) << run.errors;
    // The first input keeps the name: the file holds packed "aaaa" and was not overwritten by the
    // second.
    EXPECT_EQ(read_file(folder, "out/x.bin"), pack_exact("aaaa"));
}

TEST(Pack, ManyFilesIntoAFolderReportingEachFailure) {
    CaseFolder folder;
    Files files = fixture_files();
    std::vector<std::string> arguments = {"pack"};
    for (int i = 0; i < 12; ++i) {
        const std::string name = "assets/part" + std::to_string(i) + ".bin";
        // Each part starts 50 bytes later than the one before, so all twelve differ. The last
        // starts at 550 and still has 369 of the 919 bytes.
        files[name] = fixtures().text.substr(static_cast<size_t>(i) * 50);
        arguments.push_back(name);
    }
    // More than the 65535 bytes a block can hold, so this input has to fail.
    files["assets/huge.bin"] = std::string(70000, 'h');
    // The two bad inputs go in at positions 3 and 5, between good ones, so inputs that come after
    // a failure are covered too. The missing one is never added to the files.
    arguments.insert(arguments.begin() + 3, "assets/huge.bin");
    arguments.insert(arguments.begin() + 5, "assets/missing.bin");
    folder.populate(files, {});
    // One thread and several must give the same results and the same messages. Each run has its
    // own output folder, so neither meets files left by the other.
    for (const std::string threads : {"1", "4"}) {
        std::vector<std::string> run_arguments = arguments;
        run_arguments.insert(run_arguments.end(), {"-d", "out" + threads, "-j", threads});
        const RunResult run = run_cli(run_arguments, folder);
        EXPECT_EQ(run.exit_status, 1) << run.errors;
        EXPECT_NE(run.errors.find("assets/huge.bin: 70000 bytes"), std::string::npos) << run.errors;
        EXPECT_NE(run.errors.find("assets/missing.bin"), std::string::npos) << run.errors;
        // Twelve parts and the two bad inputs make 14.
        EXPECT_NE(run.errors.find("2 of 14 inputs failed"), std::string::npos) << run.errors;
        for (int i = 0; i < 12; ++i) {
            const std::string name = "part" + std::to_string(i) + ".bin";
            // The good inputs must be written in spite of the failures around them.
            EXPECT_EQ(read_file(folder, "out" + threads + "/" + name), pack_exact(files["assets/" + name])) << name;
        }
        EXPECT_FALSE(exists(folder, "out" + threads + "/huge.bin"));
    }
}

// --- insert -------------------------------------------------------------

TEST(Insert, PutsAnEditedBlockInTheOldSpaceOnly) {
    CaseFolder folder;
    Files files = fixture_files();
    files["edited.txt"] = edited_text();
    folder.populate(files, {});
    // The second fill is not zero, so bytes that were really filled can be told from bytes that
    // happened to be 0. The -f is needed because both rounds write out.bin.
    for (const std::string fill : {"0", "0xEE"}) {
        const RunResult run =
            run_cli({"insert", "sample.bin", "1000", "edited.txt", "-o", "out.bin", "--fill", fill, "-f"}, folder);
        ASSERT_EQ(run.exit_status, 0) << run.errors;
        const std::string out = read_file(folder, "out.bin");
        const std::string& before = fixtures().sample;
        ASSERT_EQ(out.size(), before.size());
        // This check and the next cover the bytes on both sides of the block's 522, which must
        // stay as they were.
        EXPECT_EQ(out.substr(0, 0x1000), before.substr(0, 0x1000));
        EXPECT_EQ(out.substr(0x1000 + 522), before.substr(0x1000 + 522));
        EXPECT_EQ(unpack_block(out, 0x1000), edited_text());
        const std::string packed = pack_exact(edited_text());
        const int32_t length = block_length(out, 0x1000);
        ASSERT_LE(length, 522);
        // Only the first length bytes are compared, as that is where the block read back from the
        // ROM ends.
        EXPECT_EQ(out.substr(0x1000, static_cast<size_t>(length)), packed.substr(0, static_cast<size_t>(length)));
        // What remains of the old 522 bytes after the shorter block must hold the fill byte right
        // up to the end.
        EXPECT_EQ(out.substr(0x1000 + static_cast<size_t>(length), 522 - static_cast<size_t>(length)),
                  std::string(522 - static_cast<size_t>(length), fill == "0" ? '\0' : '\xEE'));
    }
    // With -o the source ROM is only read, so it must still match the fixture.
    EXPECT_EQ(read_file(folder, "sample.bin"), fixtures().sample);
}

TEST(Insert, TheUnchangedTextGivesBackTheSameRomAndInPlaceReplacesIt) {
    CaseFolder folder;
    Files files = fixture_files();
    files["edited.txt"] = edited_text();
    folder.populate(files, {});
    RunResult run = run_cli({"insert", "sample.bin", "1000", "text.txt", "-o", "same.bin"}, folder);
    ASSERT_EQ(run.exit_status, 0) << run.errors;
    // This works because the sample's block is one the packer reproduces byte for byte, the
    // property that scan reports as exact.
    EXPECT_EQ(read_file(folder, "same.bin"), fixtures().sample);
    run = run_cli({"insert", "sample.bin", "1000", "edited.txt", "--in-place"}, folder);
    ASSERT_EQ(run.exit_status, 0) << run.errors;
    EXPECT_EQ(unpack_block(read_file(folder, "sample.bin"), 0x1000), edited_text());
    EXPECT_EQ(folder.contents().files.size(), files.size() + 1);  // same.bin, no temporary file
}

// A text whose exact block is one or more bytes over the sample's 522 while
// the smallest block fits.
std::string text_that_needs_optimal() {
    const std::string& text = fixtures().text;
    // Tries the same small edit at one position after another until a text with the wanted
    // property turns up.
    for (size_t at = 0; at + 8 < text.size(); ++at) {
        std::string candidate = text;
        // Two bytes replace two, so the candidate stays as long as the fixture text.
        candidate.replace(at, 2, "#%");
        const std::string packed = pack_exact(candidate);
        // A candidate whose ordinary block still fits would not need --optimal, so it is passed
        // over.
        if (block_length(packed, 0) <= 522) continue;
        // Sized by the library's own bound for this input length, as the packed size is not known
        // beforehand.
        std::vector<uint8_t> optimal(
            static_cast<size_t>(kolvanelz_compress_bound(static_cast<int32_t>(candidate.size()))));
        kolvanelz_compress_optimal(reinterpret_cast<const uint8_t*>(candidate.data()), optimal.data(),
                                   static_cast<int32_t>(candidate.size()));
        if (kolvanelz_compressed_size(optimal.data()) <= 522) return candidate;
    }
    // Empty means that no position worked; the test asserts against this before it uses the text.
    return {};
}

TEST(Insert, TakesTheSmallestBlockWhenAskedAndOnlyThen) {
    const std::string text = text_that_needs_optimal();
    ASSERT_FALSE(text.empty());
    CaseFolder folder;
    Files files = fixture_files();
    files["tight.txt"] = text;
    folder.populate(files, {});
    RunResult run = run_cli({"insert", "sample.bin", "1000", "tight.txt", "-o", "out.bin"}, folder);
    EXPECT_EQ(run.exit_status, 1);
    // The refusal has to point to the option that would help, since a smaller block does fit here.
    EXPECT_NE(run.errors.find("--optimal"), std::string::npos) << run.errors;
    EXPECT_FALSE(exists(folder, "out.bin"));
    run = run_cli({"insert", "sample.bin", "1000", "tight.txt", "-o", "out.bin", "--optimal"}, folder);
    ASSERT_EQ(run.exit_status, 0) << run.errors;
    // A successful run still mentions on standard error that the optimal block was used.
    EXPECT_NE(run.errors.find("--optimal's block"), std::string::npos) << run.errors;
    EXPECT_EQ(unpack_block(read_file(folder, "out.bin"), 0x1000), text);
}

TEST(Insert, UpdatesTheMegaDriveChecksumUnlessKept) {
    CaseFolder folder;
    Files files = fixture_files();
    const uint64_t offset = fixtures().game_blocks[2];
    std::string edited = unpack_block(fixtures().game, offset);
    // XOR with a value other than 0 always changes the byte, and the block's unpacked size stays
    // the same.
    edited[0] = static_cast<char>(edited[0] ^ 0x5A);
    files["edited.bin"] = edited;
    folder.populate(files, {});
    char offset_text[32];
    // Written without a prefix, because the program reads offsets as hexadecimal anyway.
    std::snprintf(offset_text, sizeof offset_text, "%llx", static_cast<unsigned long long>(offset));
    RunResult run = run_cli({"insert", "game.bin", offset_text, "edited.bin", "-o", "new.bin", "--optimal"}, folder);
    ASSERT_EQ(run.exit_status, 0) << run.errors;
    EXPECT_NE(run.errors.find("checksum"), std::string::npos) << run.errors;
    const std::string updated = read_file(folder, "new.bin");
    EXPECT_EQ(unpack_block(updated, offset), edited);
    const uint16_t sum = mega_drive_checksum(updated);
    // The checksum is stored high byte first at 0x18E. The cast to uint8_t matters where char is
    // signed: 0x80 and above would otherwise compare as negative numbers.
    EXPECT_EQ(static_cast<uint8_t>(updated[0x18E]), sum >> 8);
    EXPECT_EQ(static_cast<uint8_t>(updated[0x18F]), sum & 0xFF);
    // Makes sure the edit really changes the checksum. If the old value happened to be right
    // still, the two checks above would pass without an update.
    EXPECT_NE(updated.substr(0x18E, 2), fixtures().game.substr(0x18E, 2));

    run = run_cli({"insert", "game.bin", offset_text, "edited.bin", "-o", "kept.bin", "--optimal", "--keep-checksum"},
                  folder);
    ASSERT_EQ(run.exit_status, 0) << run.errors;
    const std::string kept = read_file(folder, "kept.bin");
    EXPECT_EQ(kept.substr(0x18E, 2), fixtures().game.substr(0x18E, 2));
    // Compared from 0x200, past the header that holds the checksum, the two ROMs must be equal:
    // the option affects nothing else.
    EXPECT_EQ(kept.substr(0x200), updated.substr(0x200));
}

TEST(Insert, AllBlocksBackFromTheFolderAllOrNothing) {
    CaseFolder folder;
    folder.populate(fixture_files(), {});
    // Sets up the folder of blocks and their list that the inserts below read back.
    ASSERT_EQ(run_cli({"unpack", "game.bin", "--all", "-d", "work"}, folder).exit_status, 0);
    // Unchanged files give back the very ROM.
    RunResult run = run_cli({"insert", "game.bin", "--all", "-d", "work", "-o", "same.bin"}, folder);
    ASSERT_EQ(run.exit_status, 0) << run.errors;
    // Files that pack to what the ROM already holds do not count as changed.
    EXPECT_EQ(run.output, "0 of " + std::to_string(fixtures().game_blocks.size()) + " blocks changed\n");
    EXPECT_EQ(read_file(folder, "same.bin"), fixtures().game);

    // One edited file: one block changes, the scan still finds every block.
    const Json list = Json::parse(read_file(folder, "work/blocks.json"))["blocks"];
    const std::string first = "work/" + list[0]["file"].get<std::string>();
    std::string edited = read_file(folder, first);
    // Flips the lowest bit of the middle byte, so the file keeps its size and differs in exactly
    // one place.
    edited[edited.size() / 2] = static_cast<char>(edited[edited.size() / 2] ^ 1);
    // Writes over the unpacked file in the work folder; the others there stay as they were.
    folder.populate({{first, edited}}, {});
    run = run_cli({"insert", "game.bin", "--all", "-d", "work", "-o", "new.bin", "--optimal"}, folder);
    ASSERT_EQ(run.exit_status, 0) << run.errors;
    EXPECT_EQ(run.output, "1 of " + std::to_string(fixtures().game_blocks.size()) + " blocks changed\n");
    const std::string updated = read_file(folder, "new.bin");
    EXPECT_EQ(unpack_block(updated, fixtures().game_blocks[0]), edited);
    run = run_cli({"scan", "new.bin", "--json"}, folder);
    std::vector<uint64_t> offsets;
    for (const Json& block : Json::parse(run.output)) offsets.push_back(block["offset"].get<uint64_t>());
    // Neither the new block nor the fill after it may hide a block from the scan or look like an
    // extra one.
    EXPECT_EQ(offsets, fixtures().game_blocks);

    // Two files that cannot fit: both listed, nothing written.
    const std::string second = "work/" + list[1]["file"].get<std::string>();
    // At 60000 bytes the noise stays under the 65535 limit for input, so it must fail for lack of
    // space in the ROM and not for its size.
    folder.populate({{first, too_big_text(60000)}, {second, too_big_text(60000)}}, {});
    // Uses --in-place so that a partial write would damage game.bin itself, which the last check
    // would show.
    run = run_cli({"insert", "game.bin", "--all", "-d", "work", "--in-place"}, folder);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_NE(run.errors.find(list[0]["file"].get<std::string>()), std::string::npos) << run.errors;
    // The second name must appear as well: the command goes on checking after the first file that
    // does not fit.
    EXPECT_NE(run.errors.find(list[1]["file"].get<std::string>()), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("nothing written"), std::string::npos) << run.errors;
    EXPECT_EQ(read_file(folder, "game.bin"), fixtures().game);
}

// A sparse file of 4 GiB and more, with the sample block past the 32-bit
// offsets: the scan and unpack reach it (heavy: reads 4 GiB).
TEST(LargeFiles, BlocksPastFourGiBAreFoundAndUnpacked) {
    if (!kolvanelz::test::long_tests()) GTEST_SKIP() << "with -DKOLVANELZ_LONG_TESTS=ON";
    CaseFolder folder;
    // Cut to 32 bits this offset would become 3, so a narrow type anywhere on the way would miss
    // the block.
    const uint64_t offset = (uint64_t{1} << 32) + 3;
    {
        // The inner block closes the stream, so the data is written out before the program opens
        // the file. Binary mode keeps Windows from changing line ends inside the block.
        std::ofstream out(folder.path() / "disc.img", std::ios::binary);
        // Seeking past the end and writing there leaves a gap that reads as zeros; whether it
        // takes up disk space depends on the file system.
        out.seekp(static_cast<std::streamoff>(offset));
        out.write(sample_block().data(), static_cast<std::streamsize>(sample_block().size()));
        out.write("\xFF\xFF\xFF\xFF", 4);
    }
    const RunResult scan = run_cli({"scan", "disc.img", "--json"}, folder);
    ASSERT_EQ(scan.exit_status, 0) << scan.errors;
    const Json blocks = Json::parse(scan.output);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0]["offset"].get<uint64_t>(), offset);
    // 0x100000003 is the same offset, 2^32 + 3, in hexadecimal.
    const RunResult unpack = run_cli({"unpack", "disc.img", "0x100000003", "-o", "-"}, folder);
    ASSERT_EQ(unpack.exit_status, 0) << unpack.errors;
    EXPECT_EQ(unpack.output, fixtures().text);
}

// --- info, help, version ---------------------------------------------------

TEST(Info, DescribesTheSampleBlock) {
    CaseFolder folder;
    folder.populate(fixture_files(), {});
    const RunResult run = run_cli({"info", "sample.bin", "0x1000", "--json"}, folder);
    ASSERT_EQ(run.exit_status, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    const Json info = Json::parse(run.output);
    kolvanelz_token_stats stats{};
    // The library is asked directly for the block's figures, and the program's output is then
    // compared with them. A result of 0 means success.
    ASSERT_EQ(kolvanelz_block_stats(reinterpret_cast<const uint8_t*>(sample_block().data()), 522, &stats), 0);
    EXPECT_EQ(info["offset"], 4096);
    // The last two header bytes are the unpacked size, low byte first: 97 03 is 0x0397, or 919.
    EXPECT_EQ(info["header"], "00 31 97 03");
    EXPECT_EQ(info["method"], "1");
    EXPECT_EQ(info["packed"], 522);
    EXPECT_EQ(info["unpacked"], 919);
    EXPECT_EQ(info["literal_runs"], stats.literal_runs);
    EXPECT_EQ(info["matches"], stats.matches);
    EXPECT_EQ(info["longest_match"], stats.longest_match);
    EXPECT_EQ(info["farthest_distance"], stats.farthest_distance);
    EXPECT_EQ(info["exact"], true);
    EXPECT_GT(info["optimal_saves"].get<int>(), 0);
    // The two figures must add up to the present size, whatever the optimal packer achieves.
    EXPECT_EQ(info["optimal_packed"].get<int>() + info["optimal_saves"].get<int>(), 522);
    const RunResult text = run_cli({"info", "sample.bin", "1000"}, folder);
    // The run of spaces belongs to the expected text, so this also fixes the column where the
    // values start.
    EXPECT_NE(text.output.find("exact              yes"), std::string::npos) << text.output;
}

TEST(Help, ListsEveryCommandAndShowsTheVersion) {
    CaseFolder folder;
    RunResult run = run_cli({"--help"}, folder);
    EXPECT_EQ(run.exit_status, 0);
    for (const char* command : {"scan", "unpack", "pack", "insert", "info", "free", "refs"}) {
        // The spaces around the name match a line of the command list and not the same word inside
        // a sentence.
        EXPECT_NE(run.output.find(std::string("  ") + command + " "), std::string::npos) << command;
    }
    EXPECT_NE(run.output.find("kolvanelz COMMAND --help"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("-q,--quiet"), std::string::npos) << run.output;
    // Each command must answer --help without its required arguments, and with nothing on standard
    // error.
    for (const char* command : {"scan", "unpack", "pack", "insert", "info", "free", "refs"}) {
        run = run_cli({command, "--help"}, folder);
        EXPECT_EQ(run.exit_status, 0) << command;
        EXPECT_NE(run.output.find("--help"), std::string::npos) << command;
        EXPECT_EQ(run.errors, "");
    }
    run = run_cli({"--version"}, folder);
    EXPECT_EQ(run.exit_status, 0);
    // rfind() with position 0 can match only at the start, so this checks that the output begins
    // with the name and version.
    EXPECT_EQ(run.output.rfind(std::string("kolvanelz ") + KOLVANELZ_VERSION_STRING, 0), 0u) << run.output;
}

TEST(Names, UnicodeFileNamesWork) {
    CaseFolder folder;
    // Written as UTF-8 bytes, so the name does not depend on the encoding the compiler assumes for
    // the source.
    const std::string name = "\xe3\x83\xad\xe3\x83\xa0 \xc3\xa9.bin";  // "ロム é.bin"
    folder.populate({{name, fixtures().sample}}, {});
    RunResult run = run_cli({"unpack", name, "1000"}, folder);
    ASSERT_EQ(run.exit_status, 0) << run.errors;
    // The offset goes between the name and its extension, and the bytes before it must come
    // through unchanged.
    EXPECT_EQ(read_file(folder, "\xe3\x83\xad\xe3\x83\xa0 \xc3\xa9.1000.bin"), fixtures().text);
    run = run_cli({"scan", "missing \xc3\xa9.bin"}, folder);
    EXPECT_EQ(run.exit_status, 1);
    // Checks the way out as well: the name has to appear in the error text with the same bytes it
    // was given in.
    EXPECT_NE(run.errors.find("missing \xc3\xa9.bin"), std::string::npos) << run.errors;
}

}  // namespace
}  // namespace cli_e2e
