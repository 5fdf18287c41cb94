// kolvanelz end to end, its standard streams: a result that cannot be
// written to standard output is a failure for every command that prints;
// binary data is not written to a terminal without -f; -q silences notes
// and warnings but never a failure. Standard output is a full device
// (/dev/full) or a pseudo-terminal (util-linux's `script`) through a shell.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "cli_fixtures.hpp"

namespace cli_e2e {
namespace {

std::string shell_quoted(const std::string& word) {
    std::string text = "'";
    for (char c : word) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return text + "'";
}

// The program and its arguments as one shell command, through the runner
// as run_cli() runs it.
std::string shell_command(const std::vector<std::string>& arguments) {
    std::string command;
    const char* runner = std::getenv("KOLVANELZ_TOOL_RUNNER");
    std::istringstream words(runner == nullptr ? "" : runner);
    for (std::string word; words >> word;) command += shell_quoted(word) + " ";
    const char* program = std::getenv("KOLVANELZ_CLI");
    command += shell_quoted(std::filesystem::absolute(program == nullptr ? "" : program).string());
    for (const std::string& argument : arguments) command += " " + shell_quoted(argument);
    return command;
}

// Runs the program with its standard output sent to `target` (a shell
// redirection such as "> /dev/full") and standard error on the pipe.
RunResult run_redirected(const std::vector<std::string>& arguments, const std::string& target,
                         const CaseFolder& folder) {
    return tool_e2e::run_in_folder({"/bin/sh", "-c", shell_command(arguments) + " " + target}, folder.path());
}

bool has_script() {
    return std::system("command -v script > /dev/null 2>&1") == 0;
}

// Runs the program with a pseudo-terminal as its standard output (and
// standard error: both come back in .output, with the terminal's line ends)
// and, with input_file, that file as its standard input.
RunResult run_on_terminal(const std::vector<std::string>& arguments, const CaseFolder& folder,
                          const std::string& input_file = "") {
    std::string command = shell_command(arguments);
    if (!input_file.empty()) command += " < " + shell_quoted(input_file);
    return tool_e2e::run_in_folder({"script", "-q", "-e", "-c", command, "/dev/null"}, folder.path());
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// --- a standard output that cannot be written ----------------------------

TEST(StandardOutput, EveryPrintingCommandReportsAFailedWrite) {
    CaseFolder folder;
    folder.populate(fixture_files(), {});
    ASSERT_EQ(run_cli({"unpack", "game.bin", "--all", "-d", "work"}, folder).exit_status, 0);
    const std::vector<std::vector<std::string>> commands = {
        {"scan", "game.bin"},
        {"scan", "game.bin", "--json"},
        {"info", "sample.bin", "1000"},
        {"info", "sample.bin", "1000", "--json"},
        {"unpack", "sample.bin", "1000", "-o", "-"},
        {"pack", "text.txt", "-o", "-"},
        {"insert", "game.bin", "--all", "-d", "work", "-o", "same.bin", "-f"},
        {"free", "edit.bin"},
        {"refs", "edit.bin", "2000"},
        {"-q", "scan", "sample.bin"},
        {"--help"},
        {"scan", "--help"},
        {"--version"},
    };
    for (const std::vector<std::string>& arguments : commands) {
        const RunResult run = run_redirected(arguments, "> /dev/full", folder);
        EXPECT_EQ(run.exit_status, 1) << arguments[0] << " " << arguments[1 % arguments.size()] << ": " << run.errors;
        // Told once, also where the command's own write fails first.
        const std::string failed = "kolvanelz: standard output: write failed";
        const size_t first = run.errors.find(failed);
        EXPECT_NE(first, std::string::npos) << run.errors;
        EXPECT_EQ(run.errors.find(failed, first + 1), std::string::npos) << run.errors;
    }
    // The same commands succeed when standard output can take their results.
    for (const std::vector<std::string>& arguments : commands) {
        const RunResult run = run_redirected(arguments, "> /dev/null", folder);
        EXPECT_EQ(run.exit_status, 0) << arguments[0] << ": " << run.errors;
    }
}

// --- binary data and a terminal -------------------------------------------

TEST(Terminal, BinaryDataIsWrittenThereOnlyWithForce) {
    // Wine takes a terminal as a console and draws on it with escape
    // sequences between the characters: the texts cannot be compared there.
    if (target_is_windows()) GTEST_SKIP() << "wine's console output is not plain text";
    if (!has_script()) GTEST_SKIP() << "script (util-linux) is missing";
    CaseFolder folder;
    Files files = fixture_files();
    files["font.bin"] = fixtures().text.substr(0, 8 * 32);  // eight whole tiles
    folder.populate(files, {});
    struct Case {
        std::vector<std::string> arguments;
        std::string input;  // standard input's file, or empty
        std::string what;
    };
    const std::vector<Case> cases = {
        {{"pack", "-"}, "text.txt", "the packed block"},
        {{"pack", "text.txt", "-o", "-"}, "", "the packed block"},
        {{"pack", "-", "-o", "-", "--optimal"}, "text.txt", "the packed block"},
        {{"unpack", "sample.bin", "1000", "-o", "-"}, "", "the unpacked block"},
        {{"tiles", "font.bin", "-o", "-"}, "", "the PNG"},
    };
    for (const Case& c : cases) {
        const RunResult refused = run_on_terminal(c.arguments, folder, c.input);
        EXPECT_EQ(refused.exit_status, 1) << c.arguments[0] << ": " << refused.output;
        EXPECT_TRUE(contains(refused.output, "kolvanelz: standard output is a terminal")) << refused.output;
        EXPECT_TRUE(contains(refused.output, c.what)) << refused.output;
        EXPECT_TRUE(contains(refused.output, "redirect")) << refused.output;
        EXPECT_TRUE(contains(refused.output, "-f")) << refused.output;

        std::vector<std::string> forced = c.arguments;
        forced.push_back("-f");
        const RunResult written = run_on_terminal(forced, folder, c.input);
        EXPECT_EQ(written.exit_status, 0) << c.arguments[0] << ": " << written.output;
        EXPECT_FALSE(contains(written.output, "kolvanelz:")) << written.output;
        EXPECT_GT(written.output.size(), 100u);
    }
    // Text results and named files are not binary data on the terminal.
    EXPECT_EQ(run_on_terminal({"scan", "sample.bin"}, folder).exit_status, 0);
    EXPECT_EQ(run_on_terminal({"unpack", "sample.bin", "1000", "-o", "out.txt"}, folder).exit_status, 0);
    EXPECT_EQ(read_file(folder, "out.txt"), fixtures().text);
    // A pipe is no terminal, even when what reads it writes to one.
    const RunResult piped = tool_e2e::run_in_folder(
        {"script", "-q", "-e", "-c", shell_command({"pack", "text.txt", "-o", "-"}) + " | wc -c", "/dev/null"},
        folder.path());
    EXPECT_EQ(piped.exit_status, 0) << piped.output;
    EXPECT_TRUE(contains(piped.output, "522")) << piped.output;
}

// --- -q -------------------------------------------------------------------

TEST(Quiet, SilencesNotesAndWarningsButNoFailure) {
    std::string stored_block(
        "\x00\x33\x03\x00"
        "abc",
        7);
    CaseFolder folder;
    Files files = fixture_files();
    files["stored.bin"] = stored_block;
    std::string edited = unpack_block(fixtures().game, fixtures().game_blocks[0]);
    edited[0] = static_cast<char>(edited[0] ^ 0x5A);
    files["edited.bin"] = edited;
    folder.populate(files, {});
    char offset[32];
    std::snprintf(offset, sizeof offset, "%llx", static_cast<unsigned long long>(fixtures().game_blocks[0]));
    struct Case {
        std::vector<std::string> arguments;
        std::string note;  // what the run says without -q
    };
    const std::vector<Case> cases = {
        {{"unpack", "game.bin", "--all", "-d", "work", "-f"}, "unpacked into work"},
        {{"insert", "game.bin", offset, "edited.bin", "-o", "new.bin", "--optimal", "-f"}, "checksum"},
        // A stored block is taken only on trust, and then with a warning.
        {{"unpack", "stored.bin", "0", "-o", "stored.txt", "-f", "--trust-offset"}, "warning"},
        {{"info", "stored.bin", "0", "--trust-offset"}, "warning"},
    };
    for (const Case& c : cases) {
        const RunResult told = run_cli(c.arguments, folder);
        EXPECT_EQ(told.exit_status, 0) << told.errors;
        EXPECT_TRUE(contains(told.errors, c.note)) << told.errors;
        for (const bool before : {true, false}) {
            std::vector<std::string> arguments = c.arguments;
            arguments.insert(before ? arguments.begin() : arguments.end(), before ? "-q" : "--quiet");
            const RunResult quiet = run_cli(arguments, folder);
            EXPECT_EQ(quiet.exit_status, 0) << quiet.errors;
            EXPECT_EQ(quiet.errors, "") << c.arguments[0];
            EXPECT_EQ(quiet.output, told.output) << c.arguments[0];
        }
    }

    // Failures are told all the same: one input of a batch, and the refusal
    // that ends a run.
    RunResult run = run_cli({"-q", "pack", "text.txt", "missing.txt", "-d", "packed"}, folder);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_TRUE(contains(run.errors, "missing.txt")) << run.errors;
    EXPECT_TRUE(contains(run.errors, "1 of 2 inputs failed")) << run.errors;
    run = run_cli({"insert", "sample.bin", "1000", "game.bin", "-o", "o.bin", "-q"}, folder);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_TRUE(contains(run.errors, "kolvanelz: ")) << run.errors;
    EXPECT_FALSE(exists(folder, "o.bin"));
    run = run_cli({"--quiet", "scan", "nothere.bin"}, folder);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_TRUE(contains(run.errors, "nothere.bin")) << run.errors;
}

}  // namespace
}  // namespace cli_e2e
