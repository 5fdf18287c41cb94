// The end-to-end fixtures: see cli_fixtures.hpp.
#include "cli_fixtures.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "edit_rom.hpp"
#include "kolvanelz.h"
#include "synthetic_rom.hpp"

namespace cli_e2e {

namespace {

// An unset variable and one set to nothing both come back as an empty string; a null pointer must
// not reach std::string's constructor.
std::string environment(const char* variable) {
    const char* value = std::getenv(variable);
    return value == nullptr ? std::string() : std::string(value);
}

std::string read_sample(const std::string& name) {
    return tool_e2e::read_file(std::filesystem::path(KOLVANELZ_SAMPLES_DIR) / name);
}

}  // namespace

// Built on the first call and kept until the process ends, so every caller shares one read-only
// copy and the samples are read once. The text has to be read before make_rom(), which takes it as
// input.
const Fixtures& fixtures() {
    static const Fixtures made = [] {
        Fixtures f;
        f.sample = read_sample("kolvane_sample.bin");
        f.text = read_sample("sample_text.txt");
        const synthetic_rom::Rom rom = synthetic_rom::make_rom(256 * 1024, 5, f.text, 6);
        f.game.assign(rom.bytes.begin(), rom.bytes.end());
        for (const synthetic_rom::PlantedBlock& block : rom.planted) f.game_blocks.push_back(block.offset);
        f.edit.assign(edit_rom::rom().bytes.begin(), edit_rom::rom().bytes.end());
        return f;
    }();
    return made;
}

Files fixture_files() {
    const Fixtures& f = fixtures();
    return {{"sample.bin", f.sample}, {"text.txt", f.text}, {"game.bin", f.game}, {"edit.bin", f.edit}};
}

// With input_file, "sh" becomes the shell's $0 and the file its $1; shift drops the file, so "$@"
// is exactly the words of cli_command(), with no second round of quoting. For input text.txt and
// the argument "-", the shell runs the program with "-" and reads text.txt from the case folder.
// exec puts the program in the shell's place, so the exit status is the program's own.
RunResult run_cli(const std::vector<std::string>& arguments, const CaseFolder& folder, const std::string& input_file) {
    std::vector<std::string> command;
    if (!input_file.empty()) {
        // The child-process helper gives an empty standard input; a shell
        // puts the file there instead.
        command = {"/bin/sh", "-c", "file=$1; shift; exec \"$@\" < \"$file\"", "sh", input_file};
    }
    const std::vector<std::string> program = cli_command(arguments);
    command.insert(command.end(), program.begin(), program.end());
    return tool_e2e::run_in_folder(command, folder.path());
}

std::vector<std::string> cli_command(const std::vector<std::string>& arguments) {
    std::vector<std::string> command;
    std::istringstream runner(environment("KOLVANELZ_TOOL_RUNNER"));
    // Splits at white space: an unset runner adds no word, and "wine" adds one in front of the
    // program.
    for (std::string word; runner >> word;) command.push_back(word);
    // Made absolute against the test's own working directory, since the child starts in the case
    // folder, where a relative path would lead elsewhere.
    command.push_back(std::filesystem::absolute(environment("KOLVANELZ_CLI")).string());
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

bool target_is_windows() {
    return environment("KOLVANELZ_TOOL_TARGET") == "windows";
}

std::string read_file(const CaseFolder& folder, const std::string& name) {
    return tool_e2e::read_file(folder.path() / name);
}

bool exists(const CaseFolder& folder, const std::string& name) {
    return std::filesystem::exists(folder.path() / name);
}

std::string unpack_block(const std::string& rom, uint64_t offset) {
    // Past this check at least one byte is available, so the subtraction below cannot wrap.
    if (offset >= rom.size()) return {};
    const auto* block = reinterpret_cast<const uint8_t*>(rom.data()) + offset;
    const int32_t available = static_cast<int32_t>(rom.size() - offset);
    std::string out(65535 + KOLVANELZ_MAX_OVERSHOOT, '\0');
    const int32_t n = kolvanelz_decompress_bounded(block, available, reinterpret_cast<uint8_t*>(out.data()),
                                                   static_cast<int32_t>(out.size()));
    if (n < 0) return {};
    // The decoder's result is tested only for its sign; the length comes from
    // kolvanelz_unpacked_size(), which cuts off the unused tail of the buffer.
    out.resize(static_cast<size_t>(kolvanelz_unpacked_size(block, available)));
    return out;
}

// The offset must lie within rom, because the remaining size is an unsigned subtraction.
int32_t block_length(const std::string& rom, uint64_t offset) {
    kolvanelz_token_stats stats{};
    const auto* block = reinterpret_cast<const uint8_t*>(rom.data()) + offset;
    return kolvanelz_block_stats(block, static_cast<int64_t>(rom.size() - offset), &stats) == 0 ? stats.packed_length
                                                                                                : 0;
}

std::string pack_exact(const std::string& data) {
    // kolvanelz_compress() is given no capacity, so the buffer must have the full bound before the
    // call and is cut to the real length after it.
    std::string out(static_cast<size_t>(kolvanelz_compress_bound(static_cast<int32_t>(data.size()))), '\0');
    const int32_t n = kolvanelz_compress(reinterpret_cast<const uint8_t*>(data.data()),
                                         reinterpret_cast<uint8_t*>(out.data()), static_cast<int32_t>(data.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

uint16_t mega_drive_checksum(const std::string& rom) {
    return synthetic_rom::mega_drive_checksum(std::vector<uint8_t>(rom.begin(), rom.end()));
}

// GoogleTest finds this by argument-dependent lookup and shows the name in place of the struct's
// raw bytes.
void PrintTo(const Refusal& c, std::ostream* out) {
    *out << c.name;
}

// GoogleTest needs these names unique within a suite and made of letters, digits and underscores.
std::string refusal_name(const testing::TestParamInfo<Refusal>& info) {
    return info.param.name;
}

void expect_refused(const Refusal& c, const Files& files) {
    Files before = files;
    // insert() keeps an entry that is already there, so an extra file cannot replace one of the
    // test's files of the same name.
    before.insert(c.extra_files.begin(), c.extra_files.end());
    CaseFolder folder;
    folder.populate(before, {});
    const RunResult run = run_cli(c.arguments, folder);
    EXPECT_EQ(run.exit_status, c.status) << run.errors;
    EXPECT_EQ(run.output, "");
    // rfind() from position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(run.errors.rfind("kolvanelz: ", 0), 0u) << run.errors;
    for (const std::string& text : c.errors_name) EXPECT_NE(run.errors.find(text), std::string::npos) << run.errors;
    // exists() is also true for a directory, so a case can list an output folder here.
    for (const std::string& name : c.absent) EXPECT_FALSE(exists(folder, name)) << name;
    // Nothing that was there changed (compared without printing: some ROMs
    // are megabytes), and nothing was added.
    const tool_e2e::FolderContents after = folder.contents();
    // This pass catches files changed or deleted; a leftover such as out.bin would get through it
    // and is caught by the next pass, which looks from the other side.
    for (const auto& [name, bytes] : before) {
        const auto found = after.files.find(name);
        EXPECT_TRUE(found != after.files.end() && found->second == bytes) << name << " changed or went";
    }
    for (const auto& [name, bytes] : after.files) EXPECT_TRUE(before.count(name) == 1) << name << " was left";
}

}  // namespace cli_e2e
