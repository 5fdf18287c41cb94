// kolvanelz patch and apply end to end: patches made from the game fixture
// and applied again in both formats give the edited ROM; a BPS patch for
// another ROM is refused unless --ignore-crc; a hand-made BPS patch (bytes
// written from the format's definition) applies whatever its file's name;
// every refusal says why, with status and message, and writes nothing. The
// README's translation of the bundled Mega Drive sample runs as it says.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>

#include "cli_fixtures.hpp"

namespace cli_e2e {
namespace {

// Source "ABCDEFGH" to target "ABCxyzABCDyzzzz" through all four actions,
// with the CRC32s of source, target and patch.
const std::string& hand_made_bps() {
    // After "BPS1" come source size 8, target size 15 and metadata size 0; 0x80 marks a number's
    // last byte. An action's low two bits choose its kind, the rest is its length less one. 0x88
    // reads "ABC" from the source, 0x89 takes "xyz" from the patch, 0x8E 0x80 copies "ABCD" from
    // source offset 0. 0x87 0x88 copies "yz" from target offset 4. 0x8B 0x8A moves on 5 from
    // offset 6 to 11 and copies three bytes while writing at 12, so the copy overlaps itself and
    // repeats "z".
    static const char bytes[] =
        "BPS1\x88\x8F\x80\x88\x89xyz\x8E\x80\x87\x88\x8B\x8A"
        "\x1C\xB6\xDC\x68\xB2\x30\x5C\xCD\x1B\x33\x65\xDB";
    // The length leaves out the literal's closing NUL, which would otherwise follow the patch
    // CRC32 as a 31st byte.
    static const std::string patch(bytes, sizeof bytes - 1);
    return patch;
}

// The game with a translated line, a rewritten stretch and 4 KiB more.
std::string edited_game() {
    std::string game = fixtures().game;
    // The new line is exactly 22 characters long, so nothing after it shifts.
    game.replace(0x2345, 22, "a line said otherwise.");
    // The cast keeps the low byte of i * 7, which gives 0x00, 0x07, 0x0E and so on, repeating
    // every 256 bytes. The game must reach at least 0x20400 bytes for these writes to stay inside
    // it.
    for (size_t i = 0x20000; i < 0x20400; ++i) game[i] = static_cast<char>(i * 7);
    game.append(4096, '\xFF');
    return game;
}

// Refused runs: the status, texts on standard error, no file written, no
// file changed.
std::vector<Refusal> patch_refusals() {
    const std::string big_zeros((size_t{1} << 24) + 16, '\0');
    std::string big_edited = big_zeros;
    // IPS offsets have three bytes and end at 0xFFFFFF. This change lies at 0x1000004, the offset
    // the refusal must name.
    big_edited[(size_t{1} << 24) + 4] = 1;
    // Header and actions take 18 of the 30 bytes, so the cut falls two bytes into the source
    // CRC32.
    const std::string cut_bps = hand_made_bps().substr(0, 20);
    // Status 2 goes with a command line that cannot be used, status 1 with a failure over the
    // files. Where the output exists beforehand with "keep", the last list is empty, because that
    // file has to stay. "ABCDEFGX" has the 8 bytes the patch expects, so only its CRC32 can give
    // it away. The cut BPS patch is refused even with --ignore-crc. The IPS bytes need their
    // explicit length of 11, as they contain NULs.
    return {
        {"patch_of_another_extension",
         {"patch", "game.bin", "edited.bin", "-o", "hack.zip"},
         {},
         2,
         {"hack.zip", ".ips or .bps"},
         {"hack.zip"}},
        {"patch_to_standard_output", {"patch", "game.bin", "edited.bin", "-o", "-"}, {}, 2, {".ips or .bps"}, {}},
        {"patch_without_output", {"patch", "game.bin", "edited.bin"}, {}, 2, {"--output"}, {}},
        {"patch_of_a_missing_file",
         {"patch", "game.bin", "gone.bin", "-o", "hack.bps"},
         {},
         1,
         {"gone.bin"},
         {"hack.bps"}},
        {"patch_over_an_existing_file",
         {"patch", "game.bin", "edited.bin", "-o", "hack.bps"},
         {{"hack.bps", "keep"}},
         1,
         {"hack.bps", "already exists"},
         {}},
        {"ips_change_past_16_mib",
         {"patch", "big.bin", "big_edited.bin", "-o", "big.ips"},
         {{"big.bin", big_zeros}, {"big_edited.bin", big_edited}},
         1,
         {"big.ips: IPS cannot hold a change at 0x1000004", "16 MiB", "BPS"},
         {"big.ips"}},
        {"apply_to_a_rom_of_another_size",
         {"apply", "sample.bin", "hand.bps", "-o", "out.bin"},
         {{"hand.bps", hand_made_bps()}},
         1,
         {"sample.bin: the patch was made for a ROM of 8 bytes; this ROM has 8192", "--ignore-crc"},
         {"out.bin"}},
        {"apply_to_another_rom",
         {"apply", "other.bin", "hand.bps", "-o", "out.bin"},
         {{"hand.bps", hand_made_bps()}, {"other.bin", "ABCDEFGX"}},
         1,
         {"other.bin: the patch was made for another ROM: its source CRC32 is 0x68DCB61C, this ROM's is 0x",
          "; --ignore-crc applies it anyway"},
         {"out.bin"}},
        {"apply_a_cut_patch",
         {"apply", "rom8.bin", "cut.bps", "-o", "out.bin", "--ignore-crc"},
         {{"cut.bps", cut_bps}, {"rom8.bin", "ABCDEFGH"}},
         1,
         {"cut.bps: the BPS patch is "},
         {"out.bin"}},
        {"apply_an_ips_patch_without_its_end",
         {"apply", "rom8.bin", "cut.ips", "-o", "out.bin"},
         {{"cut.ips", std::string("PATCH\x00\x00\x01\x00\x01Z", 11)}, {"rom8.bin", "ABCDEFGH"}},
         1,
         {"cut.ips: the IPS patch is malformed", "\"EOF\""},
         {"out.bin"}},
        {"apply_what_is_no_patch",
         {"apply", "game.bin", "sample.bin", "-o", "out.bin"},
         {},
         1,
         {"sample.bin: not an IPS or BPS patch"},
         {"out.bin"}},
        {"apply_a_missing_patch", {"apply", "game.bin", "gone.ips", "-o", "out.bin"}, {}, 1, {"gone.ips"}, {"out.bin"}},
        {"apply_over_an_existing_file",
         {"apply", "rom8.bin", "hand.bps", "-o", "out.bin"},
         {{"hand.bps", hand_made_bps()}, {"rom8.bin", "ABCDEFGH"}, {"out.bin", "keep"}},
         1,
         {"out.bin", "already exists"},
         {}},
        {"apply_without_output",
         {"apply", "game.bin", "hand.bps"},
         {{"hand.bps", hand_made_bps()}},
         2,
         {"--output"},
         {}},
    };
}

class PatchRefused : public testing::TestWithParam<Refusal> {};

TEST_P(PatchRefused, SaysWhyAndWritesNothing) {
    Files files = fixture_files();
    // The fixture files are joined by edited.bin, which the patch cases name as their second ROM;
    // without it they would fail for a missing file instead.
    files["edited.bin"] = edited_game();
    expect_refused(GetParam(), files);
}

// The cases are built while tests are registered, before any test body runs; hand_made_bps() makes
// its string on first call, so it is ready by then.
INSTANTIATE_TEST_SUITE_P(Cases, PatchRefused, testing::ValuesIn(patch_refusals()), refusal_name);

TEST(PatchAndApply, GiveTheEditedRomBackInBothFormats) {
    CaseFolder folder;
    Files files = fixture_files();
    const std::string grown = edited_game();
    // This target ends at 0x30007, seven bytes after the cut, so the patches must also convey
    // where the ROM ends.
    const std::string cut = fixtures().game.substr(0, 0x30000) + "the end";
    files["grown.bin"] = grown;
    files["cut.bin"] = cut;
    folder.populate(files, {});
    // The upper and mixed case names check that the extension chooses the format whatever its
    // case. Four names and two targets make eight round trips.
    for (const std::string patch : {"hack.ips", "hack.bps", "HACK2.IPS", "Hack2.Bps"}) {
        // The first element spells out the pair type, from which the list's type is deduced; the
        // second can then be bare braces.
        for (const auto& [edited, expected] :
             {std::pair<std::string, std::string>{"grown.bin", grown}, {"cut.bin", cut}}) {
            const std::string result = "from_" + patch + "_" + edited;
            // Both targets use the same patch name, so the second pass needs -f to replace the
            // first one's patch. The result's name holds both parts and is new each time, so apply
            // runs without it.
            RunResult run = run_cli({"patch", "game.bin", edited, "-o", patch, "-f"}, folder);
            ASSERT_EQ(run.exit_status, 0) << run.errors;
            EXPECT_EQ(run.output + run.errors, "");
            // A few records or actions, not a copy of the ROM.
            EXPECT_LT(read_file(folder, patch).size(), 6000u) << patch;
            run = run_cli({"apply", "game.bin", patch, "-o", result}, folder);
            ASSERT_EQ(run.exit_status, 0) << run.errors;
            EXPECT_EQ(run.output + run.errors, "");
            // Comparing inside EXPECT_TRUE keeps a failure from printing two whole ROMs.
            EXPECT_TRUE(read_file(folder, result) == expected) << result;
        }
    }
    EXPECT_TRUE(read_file(folder, "game.bin") == fixtures().game);
}

TEST(PatchAndApply, ABpsPatchGoesOnAnotherRomOnlyWithIgnoreCrc) {
    CaseFolder folder;
    Files files = fixture_files();
    std::string other = fixtures().game;
    // The size stays the same and one bit differs, so the refusal has to come from the CRC32.
    other[0x30000] = static_cast<char>(other[0x30000] ^ 0x01);  // a byte the edit leaves
    files["edited.bin"] = edited_game();
    files["other.bin"] = other;
    folder.populate(files, {});
    ASSERT_EQ(run_cli({"patch", "game.bin", "edited.bin", "-o", "hack.bps"}, folder).exit_status, 0);
    RunResult run = run_cli({"apply", "other.bin", "hack.bps", "-o", "out.bin"}, folder);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_NE(run.errors.find("--ignore-crc applies it anyway"), std::string::npos) << run.errors;
    EXPECT_FALSE(exists(folder, "out.bin"));
    run = run_cli({"apply", "other.bin", "hack.bps", "-o", "out.bin", "--ignore-crc"}, folder);
    ASSERT_EQ(run.exit_status, 0) << run.errors;
    EXPECT_NE(run.errors.find("other.bin: the patch was made for another ROM"), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("applied all the same, as --ignore-crc asks"), std::string::npos) << run.errors;
    // The patch takes unchanged bytes from the ROM it is given, so the flipped byte at 0x30000
    // must come through beside the edits.
    std::string expected = edited_game();
    expected[0x30000] = other[0x30000];
    EXPECT_TRUE(read_file(folder, "out.bin") == expected);
    // -f replaces the output, and the right ROM needs no flag.
    run = run_cli({"apply", "game.bin", "hack.bps", "-o", "out.bin", "-f"}, folder);
    ASSERT_EQ(run.exit_status, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    EXPECT_TRUE(read_file(folder, "out.bin") == edited_game());
}

TEST(PatchAndApply, AHandMadeBpsPatchAppliesWhateverItsName) {
    CaseFolder folder;
    folder.populate({{"rom8.bin", "ABCDEFGH"}, {"patch.dat", hand_made_bps()}}, {});
    // The .dat name says nothing of the format, so apply has to tell it from the patch's own
    // bytes.
    const RunResult run = run_cli({"apply", "rom8.bin", "patch.dat", "-o", "out.bin"}, folder);
    ASSERT_EQ(run.exit_status, 0) << run.errors;
    EXPECT_EQ(read_file(folder, "out.bin"), "ABCxyzABCDyzzzz");
}

TEST(PatchAndApply, EqualRomsGiveAnEmptyPatchWithANote) {
    CaseFolder folder;
    folder.populate(fixture_files(), {});
    const RunResult run = run_cli({"patch", "game.bin", "game.bin", "-o", "none.ips"}, folder);
    ASSERT_EQ(run.exit_status, 0) << run.errors;
    EXPECT_NE(run.errors.find("the patch changes nothing"), std::string::npos) << run.errors;
    // The five-byte header is followed directly by the three-byte end mark, with no record between
    // them.
    EXPECT_EQ(read_file(folder, "none.ips"), "PATCHEOF");
}

TEST(PatchAndApply, AreListedInTheHelp) {
    CaseFolder folder;
    const RunResult run = run_cli({"--help"}, folder);
    // The spaces around each name match its entry in the command list, not the word inside a
    // sentence.
    for (const char* command : {"  patch ", "  apply "}) EXPECT_NE(run.output.find(command), std::string::npos);
    const RunResult apply = run_cli({"apply", "--help"}, folder);
    EXPECT_EQ(apply.exit_status, 0);
    EXPECT_NE(apply.output.find("--ignore-crc"), std::string::npos);
}

// The README's walkthrough on samples/kolvane_md_sample.bin: a scene that
// grows is refused, then moves to the free run with its two pointers, and the
// patch that insert --patch writes gives the ROM that -o writes.
TEST(SampleTranslation, AGrownSceneMovesWithItsPointersAndShipsAsABpsPatch) {
    CaseFolder folder;
    const std::string base =
        tool_e2e::read_file(std::filesystem::path(KOLVANELZ_SAMPLES_DIR) / "kolvane_md_sample.bin");
    folder.populate({{"base.bin", base}}, {});
    ASSERT_EQ(run_cli({"unpack", "base.bin", "--all", "-d", "work"}, folder).exit_status, 0);
    const std::string french =
        "[SCENE 02] LE PUITS\n"
        "TOVA: Alors c'est toi, le naufrage que la mer nous a rendu ce matin.\n"
        "TOVA: La route de la capitale passe par le Bois Gris, a l'est du village.\n"
        "TOVA: Personne ne marche dans le Bois Gris la nuit. Pas meme les gardes du roi.\n"
        "ARIN: Alors j'y marcherai de jour, et sans m'arreter.\n"
        "TOVA: Prends cette lampe. Dans le Bois Gris, le jour est bien court.\n"
        "*ARIN a recu la LAMPE.*\n";
    // The block's file is named after its offset in six hex digits; writing over it makes the
    // translation the next insert's input.
    folder.populate({{"work/002354.bin", french}}, {});
    RunResult run = run_cli({"insert", "base.bin", "--all", "-d", "work", "-o", "hack.bin"}, folder);
    // The scene packs to 69 bytes more than its space, so without --relocate the insert must fail.
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_NE(run.errors.find("entry 2 (offset 0x2354): 002354.bin packs to 319 bytes; the block's space holds 250"),
              std::string::npos)
        << run.errors;
    run = run_cli({"refs", "base.bin", "2354"}, folder);
    EXPECT_EQ(run.output, "0x00000230  absolute-long operand\n0x00001004  pointer table\n2 places hold 0x2354\n");
    nlohmann::json list = nlohmann::json::parse(read_file(folder, "work/blocks.json"));
    // The edits below go to entry 2 by index, so the test stops here if that entry is not the
    // scene at 0x2354.
    ASSERT_EQ(list["blocks"][2]["offset"], 0x2354);
    // These are the two places refs reported: the operand in code and the pointer table entry.
    // Both must be listed for both to follow the scene.
    list["blocks"][2]["pointers"] = {0x230, 0x1004};
    // nlohmann reads a brace list of string-keyed pairs as an object; json::array wraps that
    // object in the list that "free" needs.
    list["free"] = nlohmann::json::array({{{"start", 0x18000}, {"end", 0x1FFFF}}});
    folder.populate({{"work/blocks.json", list.dump(2)}}, {});
    run = run_cli({"insert", "base.bin", "--all", "-d", "work", "-o", "hack.bin", "--relocate"}, folder);
    ASSERT_EQ(run.exit_status, 0) << run.errors;
    EXPECT_NE(run.errors.find("002354.bin: moved to 0x18000 (319 bytes)"), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("pointer at 0x1004 rewritten: 0x2354 -> 0x18000"), std::string::npos) << run.errors;
    // Unpacking at the new offset shows that the whole text arrived there, not just that the
    // messages claim it.
    EXPECT_EQ(unpack_block(read_file(folder, "hack.bin"), 0x18000), french);
    // The ROM and work folder are those of the -o run, so the patch has to lead to the same ROM.
    run = run_cli({"insert", "base.bin", "--all", "-d", "work", "--relocate", "--patch", "hack.bps"}, folder);
    ASSERT_EQ(run.exit_status, 0) << run.errors;
    ASSERT_EQ(run_cli({"apply", "base.bin", "hack.bps", "-o", "played.bin"}, folder).exit_status, 0);
    EXPECT_TRUE(read_file(folder, "played.bin") == read_file(folder, "hack.bin"));
    // The moved scene alone packs to 319 bytes, so the limit leaves room for pointers and overhead
    // but not for copied stretches of the ROM.
    EXPECT_LT(read_file(folder, "hack.bps").size(), 1000u);
    EXPECT_TRUE(read_file(folder, "base.bin") == base);
}

}  // namespace
}  // namespace cli_e2e
