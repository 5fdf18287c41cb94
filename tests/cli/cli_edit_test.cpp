// kolvanelz editing a ROM end to end, on the editing tests' ROM (edit.bin:
// code and a table pointing to its blocks, free space): every refusal
// leaves the ROM and the output alone and says what it found; rounds of
// edits from the base ROM and in place give the same blocks; blocks that
// grow move into free space or after the ROM's end with their pointers.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <functional>

#include "cli_fixtures.hpp"
#include "edit_rom.hpp"
#include "kolvanelz.h"

namespace cli_e2e {
namespace {

using Json = nlohmann::json;

// The messages of the tool are compared with this text, so its form matters: upper-case digits, no
// leading zeros, 0x in front. 8192 gives "0x2000". The longest value, 16 digits with the prefix
// and the final NUL, takes 19 of the 24 bytes.
std::string hex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

// Offsets as the command line takes them: hexadecimal digits.
std::string arg(uint64_t value) {
    // Drops the two characters of "0x", so 8192 goes on the command line as "2000".
    return hex(value).substr(2);
}

// The index is not checked. Blocks 0 to 3 are those a scan lists and a manifest may name; block 4
// is the stored one, which the scan leaves out.
const edit_rom::Block& block(size_t i) {
    return edit_rom::rom().blocks[i];
}

// Copies byte for byte, zeros included, so packed or binary data survives the change to the string
// type that Files and read_file use.
std::string text_of(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// A text that packs to more than any block's space, growing with `round`.
std::string grown_text(size_t i, int round) {
    // Round 0 would return the block's own text. Round 2 adds two script texts, seeded 500 and
    // 501, and then 400 letters of noise. The script texts of one round come back in the next,
    // while the noise is new.
    std::string text = text_of(block(i).unpacked);
    for (int k = 0; k < round; ++k) text += text_of(edit_rom::script_text(900, 500 + static_cast<uint32_t>(k)));
    std::string noise;
    // The seed depends on the round alone, so calls with the same arguments give the same text and
    // a run can be repeated exactly.
    uint32_t state = 7 + static_cast<uint32_t>(round);
    for (int k = 0; k < 200 * round; ++k) {
        // Unsigned arithmetic wraps around by definition, which makes the sequence the same on
        // every platform. The letters come from the top eight bits because the low bits of such a
        // generator repeat after short periods.
        state = state * 1103515245u + 12345u;
        noise.push_back(static_cast<char>('a' + (state >> 24) % 26));
    }
    // Noise has few repeats for a packer to use, so it makes the packed size grow with the round,
    // where repetitive text might pack to almost nothing.
    return text + noise;
}

// At least six upper-case digits, padded with zeros: block 0 at 0x2000 gets "002000.bin". The
// rounds test writes its edits under these names into folders that unpack --all has made, so they
// must agree with the file names in that manifest.
std::string block_file(uint64_t offset) {
    char name[32];
    std::snprintf(name, sizeof name, "%06llX.bin", static_cast<unsigned long long>(offset));
    return name;
}

// A manifest of the first `count` blocks, their files under their names.
Json manifest(size_t count, bool with_pointers) {
    // Starts as an explicit array, so the manifest holds a list even when count is 0.
    Json blocks = Json::array();
    for (size_t i = 0; i < count; ++i) {
        Json entry{
            {"offset", block(i).offset}, {"space", block(i).packed_length}, {"file", block_file(block(i).offset)}};
        // Without this the entry has no "pointers" key at all, rather than an empty list. The
        // refusal cases use that form, as their blocks are not meant to move.
        if (with_pointers) entry["pointers"] = block(i).pointers;
        blocks.push_back(entry);
    }
    // The JSON library reads a braced list of pairs that start with a string as an object, so this
    // is {"blocks": [...]} and not an array of two values.
    return Json{{"blocks", blocks}};
}

// The contents are the blocks' unedited texts. In a refusal case the fault is then the one put
// into the manifest, not a file that has outgrown its space.
Files block_files(const std::string& folder, size_t count) {
    Files files;
    for (size_t i = 0; i < count; ++i) files[folder + "/" + block_file(block(i).offset)] = text_of(block(i).unpacked);
    return files;
}

// `list` need not agree with the files: a case may name a file that is missing here. With the
// default count the folder holds the files of blocks 0 to 3, which is what an unedited manifest of
// four entries needs.
Files with_manifest(const std::string& folder, const Json& list, size_t count = 4) {
    Files files = block_files(folder, count);
    files[folder + "/blocks.json"] = list.dump(2);
    return files;
}

// Starts from a valid manifest of four entries and lets the case spoil one thing, so the expected
// message has a single cause. Edits must stay within entries 0 to 3, because indexing a JSON array
// past its end adds null entries instead of failing.
Json edited_manifest(const std::function<void(Json&)>& edit) {
    Json list = manifest(4, false);
    edit(list);
    return list;
}

// Repeats the option for each pointer: 0x1000 and 0x1400 become "--pointer 1000 --pointer 1400".
// The arguments are taken by value, so the caller's list stays as it was.
std::vector<std::string> with_pointers(std::vector<std::string> arguments, const std::vector<uint64_t>& pointers) {
    for (uint64_t at : pointers) arguments.insert(arguments.end(), {"--pointer", arg(at)});
    return arguments;
}

// Builds the table when googletest registers the parameterized tests, before any test body runs,
// so it can rely on the shared ROM but not on a case folder. Expected offsets and lengths are
// mostly computed from the ROM's blocks, so that they follow the fixture if its packing changes.
std::vector<Refusal> edit_refusals() {
    const std::string b0 = arg(block(0).offset);
    // Most relocation cases move block 1. The table entry at 0x1000 points to block 0, which is
    // why a case that gives --pointer 1000 for block 1 must be refused.
    const std::string b1 = arg(block(1).offset);
    const std::string b3 = arg(block(3).offset);
    // Made from block 1's text, and used in the cases that need a file too large for that block's
    // space.
    const std::string big = grown_text(1, 2);
    // Decimal, as --space takes a number of bytes and not an offset. A space as long as the whole
    // ROM, counted from block 3's offset, has to run past the end.
    const std::string rom_size = std::to_string(edit_rom::rom().bytes.size());
    // The project folder is w, so the cases that use this command put their manifest in
    // w/blocks.json.
    const std::vector<std::string> all = {"insert", "edit.bin", "--all", "-d", "w", "-o", "out.bin"};
    // Works on a copy of the list, so extending `all` for one case does not change it for the
    // others.
    auto with = [](std::vector<std::string> a, const std::vector<std::string>& more) {
        a.insert(a.end(), more.begin(), more.end());
        return a;
    };
    // Each case gives its name, the command line, the files it brings, the exit status and the
    // pieces of text its errors must hold. Status 2 stands for a command line that is wrong in
    // itself; status 1 for a fault found in the ROM, a block file, the manifest or an output path.
    // Two of the status 2 cases also name a missing input, gone.txt, to pin that the usage fault
    // is reported first.
    std::vector<Refusal> cases = {
        {"insert_one_past_a_block",
         {"insert", "edit.bin", arg(block(0).offset + 1), "text.txt", "-o", "out.bin"},
         {},
         1,
         {"edit.bin: no block starts at " + hex(block(0).offset + 1) + "; the nearest are at " + hex(block(0).offset) +
          " and " + hex(block(1).offset)}},
        {"insert_offset_typed_in_decimal",
         {"insert", "edit.bin", "8192", "text.txt", "-o", "out.bin"},
         {},
         1,
         {"no block starts at 0x8192",
          "(offsets are hexadecimal; 8192 read as decimal is 0x2000, where a block starts)"}},
        {"unpack_offset_typed_in_decimal",
         {"unpack", "edit.bin", "8192", "-o", "out.bin"},
         {},
         1,
         {"edit.bin: no block starts at 0x8192", "8192 read as decimal is 0x2000"}},
        {"unpack_inside_a_block",
         {"unpack", "edit.bin", arg(block(2).offset + 0x31), "-o", "out.bin"},
         {},
         1,
         {"no block starts at"}},
        {"info_stored_block_untrusted", {"info", "edit.bin", arg(block(4).offset)}, {}, 1, {"no block starts at"}},
        {"insert_does_not_fit_without_relocate",
         {"insert", "edit.bin", b1, "big.txt", "-o", "out.bin"},
         {{"big.txt", big}},
         1,
         {"edit.bin: offset " + hex(block(1).offset) + ": big.txt packs to",
          "the block's space holds " + std::to_string(block(1).packed_length) +
              ", its packed length (--space N gives it the room that an earlier, shorter block left after it; "
              "--relocate moves it into free space)"}},
        {"relocate_without_a_pointer",
         {"insert", "edit.bin", b1, "big.txt", "-o", "out.bin", "--relocate", "--free", "10000-17FFF"},
         {{"big.txt", big}},
         1,
         {"would move to 0x10000, but no pointer to it was given: kolvanelz refs lists the candidates"}},
        {"relocate_without_free_space",
         {"insert", "edit.bin", b1, "big.txt", "-o", "out.bin", "--relocate", "--pointer", "1004"},
         {{"big.txt", big}},
         1,
         {"no free range holds it"}},
        {"relocate_free_range_not_free",
         {"insert", "edit.bin", b1, "big.txt", "-o", "out.bin", "--relocate", "--pointer", "1004", "--free",
          "17F00-180FF"},
         {{"big.txt", big}},
         1,
         {"is not free: 0x18000 holds 0x00"}},
        {"pointer_that_does_not_point_there",
         {"insert", "edit.bin", b1, "big.txt", "-o", "out.bin", "--relocate", "--pointer", "1000", "--free",
          "10000-17FFF"},
         {{"big.txt", big}},
         1,
         {"offset " + hex(block(1).offset) + ": the pointer at 0x1000 holds " + hex(block(0).offset) + ", not the block's offset"}},
        {"space_past_the_end",
         {"insert", "edit.bin", b3, "text.txt", "-o", "out.bin", "--space", rom_size},
         {},
         1,
         {"space " + rom_size + " runs past the end of the ROM"}},
        {"usage_fault_before_a_missing_input", {"insert", "edit.bin", b0, "gone.txt"}, {}, 2, {"-o OUT"}},
        {"append_without_relocate",
         {"insert", "edit.bin", b1, "text.txt", "-o", "out.bin", "--append"},
         {},
         2,
         {"--append goes with --relocate"}},
        {"free_range_syntax",
         {"insert", "edit.bin", b1, "text.txt", "-o", "out.bin", "--relocate", "--free", "10000"},
         {},
         2,
         {"bad --free range '10000'"}},
        {"manifest_duplicate_offset",
         all,
         with_manifest("w", edited_manifest([](Json& l) {
                           // The duplicate is entry 2 and not entry 1, so the two equal offsets
                           // are not neighbours in the list. The space is copied as well, which
                           // makes the entries equal in both numbers.
                           l["blocks"][2]["offset"] = block(0).offset;
                           l["blocks"][2]["space"] = block(0).packed_length;
                       })),
         1,
         {"entry 2 (offset " + hex(block(0).offset) + "): \"offset\" " + hex(block(0).offset) +
          " is listed twice (entries 0 and 2)"}},
        {"manifest_overlapping_spaces",
         all,
         with_manifest("w", edited_manifest([](Json& l) { l["blocks"][0]["space"] = block(0).packed_length + 2; })),
         1,
         {"entry 1 (offset " + hex(block(1).offset) + "): \"offset\" lies inside the space of entry 0"}},
        {"manifest_duplicate_offset_with_a_shorter_space",
         all,
         with_manifest("w", edited_manifest([](Json& l) {
                           // Same offset as entry 0 with a space one byte shorter. An order by
                           // offset and then space would put entry 1 first; the message must still
                           // blame the later entry and name them as 0 and 1.
                           l["blocks"][1]["offset"] = block(0).offset;
                           l["blocks"][1]["space"] = block(0).packed_length - 1;
                       })),
         1,
         {"entry 1 (offset " + hex(block(0).offset) + "): \"offset\" " + hex(block(0).offset) +
          " is listed twice (entries 0 and 1)"}},
        {"manifest_entry_inside_another_block",
         all,
         with_manifest("w", edited_manifest([](Json& l) { l["blocks"][1]["offset"] = block(0).offset + 0x10; })),
         1,
         {"entry 1 (offset " + hex(block(0).offset + 0x10) + "): \"offset\" lies inside the space of entry 0 (offset " +
          hex(block(0).offset) + ") (" + hex(block(0).offset) + " to " +
          hex(block(0).offset + static_cast<uint64_t>(block(0).packed_length) - 1) + ")"}},
        {"manifest_offset_outside_the_rom",
         all,
         with_manifest("w", edited_manifest([](Json& l) { l["blocks"][3]["offset"] = 0x20000; })),
         1,
         {"entry 3: offset 0x20000 is past the end of the file"}},
        {"manifest_space_outside_the_rom",
         all,
         with_manifest("w", edited_manifest([](Json& l) { l["blocks"][3]["space"] = 0x20000; })),
         1,
         {"entry 3 (offset " + hex(block(3).offset) + "): \"space\" 131072 runs past the end of the ROM"}},
        {"manifest_file_not_a_string",
         all,
         with_manifest("w", edited_manifest([](Json& l) { l["blocks"][1]["file"] = 12; })),
         1,
         {"w/blocks.json: entry 1 (offset " + hex(block(1).offset) + "): \"file\" must be a string, not 12"}},
        {"manifest_offset_not_a_number",
         all,
         with_manifest("w", edited_manifest([](Json& l) { l["blocks"][1]["offset"] = "21B5"; })),
         1,
         {"entry 1: \"offset\" must be a whole number"}},
        {"manifest_space_not_a_number",
         all,
         with_manifest("w", edited_manifest([](Json& l) { l["blocks"][1]["space"] = 3.5; })),
         1,
         {"entry 1 (offset " + hex(block(1).offset) + "): \"space\" must be a whole number"}},
        {"manifest_pointers_not_an_array",
         all,
         with_manifest("w", edited_manifest([](Json& l) { l["blocks"][0]["pointers"] = 514; })),
         1,
         {"entry 0 (offset 0x2000): \"pointers\" must be an array"}},
        {"manifest_missing_file",
         all,
         with_manifest("w", edited_manifest([](Json& l) { l["blocks"][2]["file"] = "gone.bin"; })),
         1,
         {"entry 2 (offset " + hex(block(2).offset) + "): \"file\" \"gone.bin\" does not exist in w"}},
        {"manifest_file_outside_the_folder",
         all,
         [] {
             // From inside w this path leads to the text.txt beside the ROM, the input that other
             // cases pass by name. The refusal has to be about the path leaving the folder, not
             // about a missing file.
             Files f = with_manifest("w", edited_manifest([](Json& l) { l["blocks"][0]["file"] = "../text.txt"; }));
             return f;
         }(),
         1,
         {"entry 0 (offset 0x2000): \"file\" \"../text.txt\" reaches outside the folder"}},
        {"manifest_file_name_with_nul",
         all,
         with_manifest("w", edited_manifest([](Json& l) { l["blocks"][0]["file"] = std::string("a\0b", 3); })),
         1,
         {"entry 0 (offset 0x2000): \"file\" holds a NUL character"}},
        {"manifest_free_range_not_free",
         with(all, {"--relocate"}),
         with_manifest("w", edited_manifest([](Json& l) {
                           // Both ends belong to the range. Its first 256 bytes, 0x17F00 to
                           // 0x17FFF, lie in the run of 0xFF and the next 256 in the run of 0x00
                           // that starts at 0x18000. Each run is free by itself, but a free range
                           // must hold one byte value throughout, so the message names the first
                           // byte that differs.
                           l["free"] = Json::array({Json{{"start", 0x17F00}, {"end", 0x180FF}}});
                       })),
         1,
         {"free range 0x17F00-0x180FF is not free: 0x18000 holds 0x00"}},
        {"manifest_too_many_entries",
         all,
         [] {
             Json blocks = Json::array();
             // One entry more than the limit of 65536. All the entries share one offset, so the
             // expected message also shows that the count is reported rather than the duplicates.
             for (int i = 0; i < 65537; ++i) blocks.push_back(Json{{"offset", 0x2000}, {"file", "x.bin"}});
             return Files{{"w/blocks.json", Json{{"blocks", blocks}}.dump()}, {"w/x.bin", "x"}};
         }(),
         1,
         {"65537 entries; a manifest holds at most 65536"}},
        {"patch_and_output",
         {"insert", "edit.bin", b0, "text.txt", "-o", "out.bin", "--patch", "out.bps"},
         {},
         2,
         {"give one of -o OUT, --in-place and --patch OUT"}},
        {"patch_and_in_place",
         {"insert", "edit.bin", b0, "text.txt", "--in-place", "--patch", "out.ips"},
         {},
         2,
         {"give one of -o OUT, --in-place and --patch OUT"}},
        {"patch_of_another_extension_before_a_missing_input",
         {"insert", "edit.bin", b0, "gone.txt", "--patch", "out.zip"},
         {},
         2,
         {"out.zip: a patch's name ends in .ips or .bps"}},
        {"patch_over_an_existing_file",
         {"insert", "edit.bin", b0, "text.txt", "--patch", "out.bps"},
         {{"out.bps", "keep"}},
         1,
         {"out.bps: already exists; -f (--force) replaces it"}},
        {"patch_that_is_the_input",
         {"insert", "edit.bin", b0, "in.bps", "--patch", "in.bps", "-f"},
         {{"in.bps", "a short text"}},
         1,
         {"in.bps: is the same file as the input in.bps"}},
        {"patch_that_is_the_rom",
         {"insert", "rom.ips", b0, "text.txt", "--patch", "rom.ips", "-f"},
         {{"rom.ips", text_of(edit_rom::rom().bytes)}},
         1,
         {"rom.ips: is the same file as the input rom.ips"}},
        {"patch_of_a_block_that_does_not_fit",
         {"insert", "edit.bin", b1, "big.txt", "--patch", "out.bps"},
         {{"big.txt", big}},
         1,
         {"big.txt packs to", "--relocate"}},
        {"patch_that_is_a_block_file_of_the_manifest",
         {"insert", "edit.bin", "--all", "-d", "w", "--patch", "w/hack.bps", "-f"},
         [] {
             // Block 0's file is itself named like a patch, and the patch is to be written over
             // it. The command has -f, so the refusal cannot come from the rule about existing
             // files: forcing must not allow an input to be overwritten.
             Files f = with_manifest("w", edited_manifest([](Json& l) { l["blocks"][0]["file"] = "hack.bps"; }));
             f["w/hack.bps"] = text_of(block(0).unpacked);
             return f;
         }(),
         1,
         {"w/hack.bps: is the same file as the input w/hack.bps"}},
        {"ips_patch_of_a_block_appended_past_16_mib",
         with_pointers({"insert", "big.bin", b1, "big.txt", "--patch", "out.ips", "--relocate", "--append"},
                       block(1).pointers),
         {{"big.txt", big},
          {"big.bin",
           text_of(edit_rom::rom().bytes) + std::string((size_t{1} << 24) - edit_rom::rom().bytes.size(), '\xFF')}},
         1,
         {"out.ips: IPS cannot hold a change at 0x1000000", "BPS"}},
        {"manifest_pointer_with_all",
         with(all, {"--pointer", "1000"}),
         with_manifest("w", manifest(4, false)),
         2,
         {"--all takes its pointers from DIR/blocks.json"}},
    };
    // None of them may leave the output they were asked for.
    for (Refusal& c : cases) c.absent.push_back("out.bin");
    // out.bin is listed as absent in the --patch and --in-place cases too, so a refused run may
    // not leave a ROM under that name there either.
    return cases;
}

// The registered suite name carries the instantiation's prefix, Cases/EditRefused, so the plain
// TEST under EditRefused below is a separate suite and may use another fixture class.
class EditRefused : public testing::TestWithParam<Refusal> {};

TEST_P(EditRefused, SaysWhatItFoundAndWritesNothing) {
    expect_refused(GetParam(), fixture_files());
}

// refusal_name supplies the last part of each test's name, so the names in the table must be
// unique and made of letters, digits and underscores, as googletest requires.
INSTANTIATE_TEST_SUITE_P(Cases, EditRefused, testing::ValuesIn(edit_refusals()), refusal_name);

// Stands outside the table because it needs a symbolic link, which a case's list of file contents
// cannot express.
TEST(EditRefused, AFileLinkedFromOutsideTheFolder) {
    if (target_is_windows()) GTEST_SKIP() << "symbolic links are made on the host's file system";
    CaseFolder folder;
    Files files = fixture_files();
    const Files manifest_files = with_manifest("w", manifest(4, false));
    // A range insert keeps an entry that is already there, so on equal names the fixture's file
    // would win over the manifest's.
    files.insert(manifest_files.begin(), manifest_files.end());
    // The link takes this name below, and create_symlink throws if something already exists there.
    files.erase("w/" + block_file(block(0).offset));
    folder.populate(files, {});
    // The name in the manifest is an ordinary one inside w, so a check of the name alone would
    // accept it. The refusal needs the link to be followed, and its wording differs: "leads
    // outside" here, "reaches outside" for a name with "..".
    std::filesystem::create_symlink(folder.path() / "text.txt", folder.path() / "w" / block_file(block(0).offset));
    const RunResult run = run_cli({"insert", "edit.bin", "--all", "-d", "w", "-o", "out.bin"}, folder);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_NE(run.errors.find("entry 0 (offset 0x2000): \"file\" \"002000.bin\" leads outside the folder"),
              std::string::npos)
        << run.errors;
    EXPECT_FALSE(exists(folder, "out.bin"));
}

// Every byte of `after` equals `before` except inside the ranges [start,
// end) and the checksum; the checksum is the data's.
void expect_only_changed(const std::string& before, const std::string& after,
                         std::vector<std::pair<uint64_t, uint64_t>> ranges) {
    // The checksum word at 0x18E and 0x18F changes with nearly every edit, so it is exempt here
    // and checked by value at the end. The ranges are a copy, so the caller's list does not gain
    // this entry.
    ranges.emplace_back(0x18E, 0x190);
    // Must stop the function, since the loop indexes `after` up to the length of `before`. A
    // longer result is accepted: bytes past the old end are not compared, which is what an
    // appended block needs.
    ASSERT_GE(after.size(), before.size());
    for (uint64_t at = 0; at < before.size(); ++at) {
        bool allowed = false;
        for (const auto& [start, end] : ranges) allowed = allowed || (at >= start && at < end);
        // Stops at the first stray byte and names its offset, instead of reporting thousands of
        // differences after a shifted write.
        if (!allowed && after[at] != before[at]) FAIL() << "changed at " << hex(at);
    }
    // Computed from the finished ROM and compared with the big-endian word in its header: a sum of
    // 0x12AB must be stored as 0x12, then 0xAB. The casts are needed because char may be signed,
    // and a byte of 0x80 or more would then compare as negative.
    const uint16_t sum = mega_drive_checksum(after);
    EXPECT_EQ(static_cast<uint8_t>(after[0x18E]), sum >> 8);
    EXPECT_EQ(static_cast<uint8_t>(after[0x18F]), sum & 0xFF);
}

// Reads a big-endian value: the bytes 00 01 00 00 give 0x10000. Each char becomes an unsigned byte
// first; a signed 0xFF would otherwise widen to 0xFFFFFFFF and overwrite the higher bytes. The
// caller sees to it that at + 3 is inside the ROM.
uint32_t be32(const std::string& rom, uint64_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(rom[at])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(rom[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(rom[at + 2])) << 8 | static_cast<uint8_t>(rom[at + 3]);
}

TEST(Relocate, AGrownBlockMovesIntoAFreeRangeWithEveryPointer) {
    CaseFolder folder;
    Files files = fixture_files();
    files["big.txt"] = grown_text(1, 2);
    folder.populate(files, {});
    const edit_rom::Block& b = block(1);
    // The fill is 0xEE, unlike the 0xFF of the free range, so the bytes left in the old place show
    // that the option was used. The pointers come from the fixture's list for this block.
    const RunResult run = run_cli(with_pointers({"insert", "edit.bin", arg(b.offset), "big.txt", "-o", "out.bin",
                                                 "--relocate", "--free", "10000-17FFF", "--fill", "EE", "--json"},
                                                b.pointers),
                                  folder);
    ASSERT_EQ(run.exit_status, 0) << run.errors;
    const Json result = Json::parse(run.output);
    ASSERT_EQ(result["blocks"].size(), 1u);
    // The block goes to the very start of the free range, and 0x10000 is the offset that the
    // messages and pointers are checked against below.
    EXPECT_EQ(result["blocks"][0]["offset"], 0x10000);
    EXPECT_EQ(result["blocks"][0]["old_offset"], b.offset);
    EXPECT_EQ(result["blocks"][0]["moved"], true);
    // The loop below indexes both lists with the same k, so the sizes must agree before it starts.
    ASSERT_EQ(result["pointers"].size(), b.pointers.size());
    EXPECT_NE(run.errors.find("moved to 0x10000"), std::string::npos) << run.errors;
    const std::string out = read_file(folder, "out.bin");
    EXPECT_EQ(unpack_block(out, 0x10000), files["big.txt"]);
    // The two places the move may touch: the space the block left, now fill, and the space it
    // takes in the free range, whose length comes from the tool's own report. The loop adds the
    // four bytes of each pointer.
    std::vector<std::pair<uint64_t, uint64_t>> changed = {
        {b.offset, b.offset + static_cast<uint64_t>(b.packed_length)},
        {0x10000, 0x10000 + result["blocks"][0]["space"].get<uint64_t>()}};
    for (size_t k = 0; k < b.pointers.size(); ++k) {
        // Checked in the ROM itself and then in both reports, the JSON and the notes, so a pointer
        // that is reported but not written is caught.
        EXPECT_EQ(be32(out, b.pointers[k]), 0x10000u);
        EXPECT_EQ(result["pointers"][k]["at"], b.pointers[k]);
        EXPECT_NE(run.errors.find("pointer at " + hex(b.pointers[k]) + " rewritten: " + hex(b.offset) + " -> 0x10000"),
                  std::string::npos)
            << run.errors;
        changed.emplace_back(b.pointers[k], b.pointers[k] + 4);
    }
    // The bytes of the free range behind the new block are not in the list, so they must still be
    // 0xFF.
    expect_only_changed(fixtures().edit, out, changed);
    EXPECT_EQ(out.substr(b.offset, static_cast<size_t>(b.packed_length)),
              std::string(static_cast<size_t>(b.packed_length), '\xEE'));
    // The checksum line comes after the moves, once the ROM is written.
    EXPECT_LT(run.errors.find("rewritten"), run.errors.find("checksum"));
}

TEST(Relocate, AppendedAfterTheEndOfAnOddSizedRom) {
    // One byte more than the fixture: the checksum sums it as a high byte
    // and the block goes to the next even offset.
    CaseFolder folder;
    Files files = fixture_files();
    // A single byte, 0x5A, follows the fixture. expect_only_changed compares up to this file's
    // length, so that byte must survive the append.
    files["odd.bin"] = fixtures().edit + "\x5A";
    files["big.txt"] = grown_text(3, 3);
    folder.populate(files, {});
    const edit_rom::Block& b = block(3);
    const RunResult run = run_cli(with_pointers({"insert", "odd.bin", arg(b.offset), "big.txt", "-o", "out.bin",
                                                 "--relocate", "--append", "--fill", "FF"},
                                                b.pointers),
                                  folder);
    ASSERT_EQ(run.exit_status, 0) << run.errors;
    const std::string out = read_file(folder, "out.bin");
    // The old size is odd, so the next even offset is one past it: a ROM of 0x20001 bytes puts the
    // block at 0x20002 and leaves one gap byte at 0x20001.
    const uint64_t at = files["odd.bin"].size() + 1;
    EXPECT_EQ(unpack_block(out, at), files["big.txt"]);
    // The end is padded as well as the start, so the edited ROM has an even size whatever the
    // packed length is.
    EXPECT_EQ(out.size() % 2, 0u);
    EXPECT_EQ(static_cast<uint8_t>(out[at - 1]), 0xFF);  // the gap: fill
    // The header holds the offset of the last byte, not the size, hence the minus one. It has to
    // follow the ROM when a block is appended.
    EXPECT_EQ(be32(out, 0x1A4), out.size() - 1);
    EXPECT_NE(run.errors.find("ROM end at 0x1A4 updated: 0x1FFFF -> " + hex(out.size() - 1) + " (within 4 MiB)"),
              std::string::npos)
        << run.errors;
    // The gap byte and the appended block need no range, as the comparison ends at the old size.
    // The four bytes from 0x1A4 do, because the ROM's end is rewritten.
    std::vector<std::pair<uint64_t, uint64_t>> changed = {{b.offset, b.offset + static_cast<uint64_t>(b.packed_length)},
                                                          {0x1A4, 0x1A8}};
    for (uint64_t p : b.pointers) {
        EXPECT_EQ(be32(out, p), at);
        changed.emplace_back(p, p + 4);
    }
    expect_only_changed(files["odd.bin"], out, changed);
}

// insert --patch: the same run as with -o, but the patch from the ROM to
// the edited ROM is written instead; applied to the ROM it gives -o's ROM.
struct PatchedInsert {
    // Becomes the last part of the test's name, so letters, digits and underscores are allowed in
    // it.
    std::string name;
    std::vector<std::string> arguments;  // ROM first; no output
    Files extra_files;
    std::string patch;  // its name, which says the format
    // Cases that do edit something leave this out. Where it is true, the run must add a note, and
    // an IPS patch must be empty.
    bool changes_nothing = false;
};

std::vector<PatchedInsert> patched_inserts() {
    const edit_rom::Block& b1 = block(1);
    const edit_rom::Block& b3 = block(3);
    const Files shorter = {{"short.txt", text_of(block(2).unpacked).substr(0, 200)}};
    const Files grown1 = {{"big.txt", grown_text(1, 2)}};
    const Files grown3 = {{"big.txt", grown_text(3, 3)}};
    // The same kind of move as in the Relocate tests. It is kept in a variable because the BPS
    // case and the IPS case with --json share it.
    const std::vector<std::string> moved =
        with_pointers({"edit.bin", arg(b1.offset), "big.txt", "--relocate", "--free", "10000-17FFF"}, b1.pointers);
    const std::vector<std::string> appended =
        with_pointers({"edit.bin", arg(b3.offset), "big.txt", "--relocate", "--append", "--fill", "FF"}, b3.pointers);
    // A project in which one run does several things. Block 0 outgrows its space and has to move,
    // block 2 shrinks in place, and blocks 1 and 3 keep their texts. The pointers and the free
    // range come from the manifest, so the command line gives neither.
    Files project = with_manifest("w", [] {
        Json list = manifest(4, true);
        list["free"] = Json::array({Json{{"start", 0x10000}, {"end", 0x17FFF}}});
        return list;
    }());
    // Replaces the unedited file that with_manifest has put under this name.
    project["w/" + block_file(block(0).offset)] = grown_text(0, 2);
    project["w/" + block_file(block(2).offset)] = text_of(block(2).unpacked).substr(0, 100);
    const std::vector<std::string> all = {"edit.bin", "--all", "-d", "w", "--relocate", "--optimal"};
    // Most edits appear once for each format. The case named HACK.IPS also pins that the extension
    // is recognised in capitals.
    return {
        {"one_block_bps", {"edit.bin", arg(block(2).offset), "short.txt"}, shorter, "hack.bps"},
        {"one_block_ips", {"edit.bin", arg(block(2).offset), "short.txt"}, shorter, "hack.ips"},
        {"moved_into_free_space_bps", moved, grown1, "hack.bps"},
        {"moved_into_free_space_ips_json",
         [&] {
             std::vector<std::string> a = moved;
             a.push_back("--json");
             return a;
         }(),
         grown1, "HACK.IPS"},
        {"appended_after_the_end_bps", appended, grown3, "hack.bps"},
        {"appended_after_the_end_ips", appended, grown3, "hack.ips"},
        {"all_with_a_move_bps", all, project, "hack.bps"},
        {"all_with_a_move_ips", all, project, "hack.ips"},
        {"unchanged_block_ips",
         {"edit.bin", arg(block(0).offset), "same.txt"},
         {{"same.txt", text_of(block(0).unpacked)}},
         "same.ips",
         true},
    };
}

// Googletest finds this by argument-dependent lookup, so it must stay in the struct's namespace.
// Without it a failing case would be printed as raw bytes instead of by its name.
void PrintTo(const PatchedInsert& c, std::ostream* out) {
    *out << c.name;
}

class InsertPatch : public testing::TestWithParam<PatchedInsert> {};

// Continues the search behind the inserted text, so a `to` that contains `from` is not replaced
// again without end. `from` must not be empty, since an empty string is found at every position
// and the loop would not finish.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

TEST_P(InsertPatch, AppliedGivesWhatOutputWrites) {
    const PatchedInsert& c = GetParam();
    CaseFolder folder;
    Files files = fixture_files();
    // Insert does not overwrite, so the extra files of a case need names that the fixtures do not
    // use.
    files.insert(c.extra_files.begin(), c.extra_files.end());
    folder.populate(files, {});
    // Both runs share the folder and the edit's arguments and differ in the output option alone.
    // Any difference in what they print or produce therefore comes from that option.
    const auto insert = [&](const std::vector<std::string>& output) {
        std::vector<std::string> arguments = {"insert"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        arguments.insert(arguments.end(), output.begin(), output.end());
        return run_cli(arguments, folder);
    };
    const RunResult direct = insert({"-o", "direct.bin"});
    ASSERT_EQ(direct.exit_status, 0) << direct.errors;
    const RunResult patched = insert({"--patch", c.patch});
    ASSERT_EQ(patched.exit_status, 0) << patched.errors;
    // Standard output must be identical, including the JSON report in the case that asks for it,
    // so it cannot name the file that was written.
    EXPECT_EQ(patched.output, direct.output);
    // The same notes, naming the patch where -o's name the ROM written.
    std::string expected_notes = replaced(direct.errors, "direct.bin", c.patch);
    // The run with -o gives no such note, so it is added to the expected text by hand. The line
    // ending follows the target, because the captured text is compared exactly.
    if (c.changes_nothing) {
        expected_notes += "kolvanelz: " + c.patch +
                          ": the edited ROM is the same as edit.bin: the patch changes nothing" +
                          std::string(target_is_windows() ? "\r\n" : "\n");
    }
    EXPECT_EQ(patched.errors, expected_notes);
    // A patch, not a ROM: a few records or actions.
    EXPECT_LT(read_file(folder, c.patch).size(), 12000u);
    if (c.changes_nothing && c.patch.find(".ips") != std::string::npos) {
        // The smallest IPS file: the header PATCH followed directly by the end mark EOF, with no
        // record between them.
        EXPECT_EQ(read_file(folder, c.patch), "PATCHEOF");
    }
    // Closes the circle through the tool's own apply command: the untouched ROM and the patch must
    // give the ROM that -o wrote.
    const RunResult applied = run_cli({"apply", "edit.bin", c.patch, "-o", "applied.bin"}, folder);
    ASSERT_EQ(applied.exit_status, 0) << applied.errors;
    // Compared inside EXPECT_TRUE so that a failure does not print two whole ROMs.
    EXPECT_TRUE(read_file(folder, "applied.bin") == read_file(folder, "direct.bin"));
    // The ROM and the project folder (its manifest too) are left as they were.
    const tool_e2e::FolderContents after = folder.contents();
    // `files` still holds what was put into the folder, so this compares each input with its bytes
    // before the runs. A file that has gone makes at() throw, which fails the test.
    for (const auto& [name, bytes] : files) EXPECT_TRUE(after.files.at(name) == bytes) << name;
    // The three new files are direct.bin, the patch and applied.bin. A leftover temporary file
    // would raise the count.
    EXPECT_EQ(after.files.size(), files.size() + 3);
}

INSTANTIATE_TEST_SUITE_P(Cases, InsertPatch, testing::ValuesIn(patched_inserts()),
                         [](const testing::TestParamInfo<PatchedInsert>& param_info) { return param_info.param.name; });

TEST(FreeAndRefs, ListTheFreeRunsAndThePointers) {
    CaseFolder folder;
    folder.populate(fixture_files(), {});
    RunResult run = run_cli({"free", "edit.bin", "--json"}, folder);
    ASSERT_EQ(run.exit_status, 0) << run.errors;
    // The JSON gives decimal numbers and an end that belongs to the run: 98303 - 65536 + 1 =
    // 32768. The two runs touch at 98304 (0x18000) and stay separate because their byte values
    // differ.
    EXPECT_EQ(Json::parse(run.output), Json::parse(R"([{"start": 65536, "end": 98303, "length": 32768, "byte": 255},
                                                       {"start": 98304, "end": 99327, "length": 1024, "byte": 0}])"));
    // The size is decimal, unlike offsets, as the last line of the output shows with "2000 bytes".
    // The second run, 1024 bytes long, falls below it and is left out.
    run = run_cli({"free", "edit.bin", "--min-size", "2000"}, folder);
    EXPECT_EQ(run.output,
              "start       end             length  byte\n"
              "0x00010000  0x00017FFF       32768  0xFF\n"
              "1 run of at least 2000 bytes, 32768 bytes in all\n");
    run = run_cli({"refs", "edit.bin", "2000", "--json"}, folder);
    ASSERT_EQ(run.exit_status, 0) << run.errors;
    // The same three places as in the table below: 514 is 0x202, 4096 is 0x1000 and 5120 is
    // 0x1400. "at" is where the four bytes of the value lie.
    EXPECT_EQ(Json::parse(run.output), Json::parse(R"([{"at": 514, "context": "absolute-long operand"},
                                                       {"at": 4096, "context": "pointer table"},
                                                       {"at": 5120, "context": "bare value"}])"));
    // The offset is given with 0x here and without it above, and both must mean the same block.
    run = run_cli({"refs", "edit.bin", "0x2000"}, folder);
    EXPECT_EQ(run.output,
              "0x00000202  absolute-long operand\n"
              "0x00001000  pointer table\n"
              "0x00001400  bare value\n"
              "3 places hold 0x2000\n");
}

// The blocks of a ROM as a manifest says: each entry's block decodes to its
// file, each pointer holds its offset.
void expect_rom_matches(const CaseFolder& folder, const std::string& rom_name, const Json& blocks,
                        const std::string& dir) {
    // Takes the list of blocks as an argument, not the manifest in `dir`, because the base
    // folder's manifest keeps the old offsets after a move. `dir` serves to find the block files.
    const std::string rom = read_file(folder, rom_name);
    for (const Json& entry : blocks) {
        const uint64_t offset = entry["offset"].get<uint64_t>();
        EXPECT_EQ(unpack_block(rom, offset), read_file(folder, dir + "/" + entry["file"].get<std::string>()))
            << rom_name << " " << hex(offset);
        // Pointers are optional in an entry. Without them, the block's content alone is checked.
        if (entry.contains("pointers")) {
            for (const Json& at : entry["pointers"]) EXPECT_EQ(be32(rom, at.get<uint64_t>()), offset) << hex(offset);
        }
    }
    const uint16_t sum = mega_drive_checksum(rom);
    EXPECT_EQ(static_cast<uint8_t>(rom[0x18E]), sum >> 8);
    EXPECT_EQ(static_cast<uint8_t>(rom[0x18F]), sum & 0xFF);
}

// Three rounds of a translation, each edit made in both project folders:
// "base" always inserts into the original ROM with -o (its manifest never
// changes), "inplace" edits its ROM with --in-place (its manifest follows).
// Block 0 grows every round and moves; block 2 shrinks and leaves fill;
// block 3 becomes a text so short that it is stored.
TEST(Rounds, ThreeRoundsFromTheBaseAndInPlace) {
    CaseFolder folder;
    folder.populate(fixture_files(), {});
    // Two equal project folders made by the tool itself, so the test also covers that insert
    // accepts the manifests unpack writes.
    ASSERT_EQ(run_cli({"unpack", "edit.bin", "--all", "-d", "base"}, folder).exit_status, 0);
    ASSERT_EQ(run_cli({"unpack", "edit.bin", "--all", "-d", "inplace"}, folder).exit_status, 0);
    for (const std::string dir : {"base", "inplace"}) {
        Json list = Json::parse(read_file(folder, dir + "/blocks.json"));
        ASSERT_EQ(list["blocks"].size(), 4u);  // the stored block is not the scan's
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(list["blocks"][i]["space"], block(i).packed_length);
            // The test fills in the pointers and the free range by hand; without them block 0
            // could not move in the rounds below.
            list["blocks"][i]["pointers"] = block(i).pointers;
        }
        list["free"] = Json::array({Json{{"start", 0x10000}, {"end", 0x17FFF}}});
        // Puts the completed manifest back and creates work.bin, the ROM that the in-place rounds
        // edit. Writing it in both passes does no harm, as no insert has run yet.
        folder.populate({{dir + "/blocks.json", list.dump(2)}, {"work.bin", fixtures().edit}}, {});
    }
    for (int round = 1; round <= 3; ++round) {
        Files edits;
        for (const std::string dir : {"base", "inplace"}) {
            // The edits depend on the round alone and go into both folders alike. Block 0 gets
            // longer each time, so in place it may have to move again from where the last round
            // put it.
            edits[dir + "/" + block_file(block(0).offset)] = grown_text(0, round);
            // 300, 200 and then 100 characters in rounds 1 to 3.
            edits[dir + "/" + block_file(block(2).offset)] =
                text_of(block(2).unpacked).substr(0, static_cast<size_t>(400 - 100 * round));
            // The texts are "Round 1", "Hi!" and "Round 3", so the short block shrinks and then
            // grows again, which in place works only if its entry still knows the full space.
            edits[dir + "/" + block_file(block(3).offset)] = round == 2 ? "Hi!" : "Round " + std::to_string(round);
        }
        folder.populate(edits, {});
        // Read before the run, to show below that -o leaves the manifest alone.
        const std::string base_list = read_file(folder, "base/blocks.json");
        // -f is needed from the second round on, when hack.bin is already there.
        RunResult run = run_cli(
            {"insert", "edit.bin", "--all", "-d", "base", "-o", "hack.bin", "-f", "--relocate", "--optimal"}, folder);
        ASSERT_EQ(run.exit_status, 0) << "round " << round << ": " << run.errors;
        EXPECT_EQ(read_file(folder, "base/blocks.json"), base_list);
        EXPECT_NE(run.errors.find("stored block"), std::string::npos) << run.errors;
        // The same insert again under another name, to learn from the JSON report where the blocks
        // went. The report is then used to check hack.bin, so both runs must place the blocks
        // alike.
        const Json moved = Json::parse(run_cli({"insert", "edit.bin", "--all", "-d", "base", "-o", "hack.json.bin",
                                                "-f", "--relocate", "--optimal", "--json"},
                                               folder)
                                           .output);
        expect_rom_matches(folder, "hack.bin", moved["blocks"], "base");
        EXPECT_EQ(read_file(folder, "edit.bin"), fixtures().edit);

        run =
            run_cli({"insert", "work.bin", "--all", "-d", "inplace", "--in-place", "--relocate", "--optimal"}, folder);
        ASSERT_EQ(run.exit_status, 0) << "round " << round << ": " << run.errors;
        // Read again in every round, because --in-place writes the new offsets into the manifest
        // and the next round starts from them.
        const Json list = Json::parse(read_file(folder, "inplace/blocks.json"));
        ASSERT_EQ(list["blocks"].size(), 4u);
        expect_rom_matches(folder, "work.bin", list["blocks"], "inplace");
        // Block 2 gets shorter each round, but its entry must keep the original length, or a
        // later, longer text would be refused although the room is there.
        EXPECT_EQ(list["blocks"][2]["space"], block(2).packed_length);  // a space never shrinks
        // What is left of the free range must stay in the manifest, or the next round would have
        // nowhere to move block 0.
        EXPECT_FALSE(list["free"].empty());
    }
    // The last round's stored block comes back as text: the manifest's entry
    // still reaches it.
    EXPECT_EQ(unpack_block(read_file(folder, "work.bin"), block(3).offset), "Round 3");
}

}  // namespace
}  // namespace cli_e2e
