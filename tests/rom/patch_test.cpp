// IPS and BPS patches through kolvanelz_rom.h: small patches written by hand
// from the formats' definitions applied to known results; make -> apply
// giving back the edited ROM for both formats on a table of edits (equal
// ROMs, growth, cuts, the offset that reads as "EOF", runs, records longer
// than 65535 bytes, the 16 MiB limit of IPS, ROM-like images) with the
// sizes a sensible encoder reaches; the BPS checks (source, target, the
// patch's own CRC32) and the flag that skips the first two; and malformed
// patches, every cut of a patch among them, which must give an error and
// never a read out of bounds (the sanitizer build runs these too).
// zlib beside the codec's header, which otherwise declares compress() too.
#define KOLVANELZ_NO_SHORT_NAMES
#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <string>

#include "bytes.hpp"
#include "kolvanelz_rom.h"
#include "rng.hpp"
#include "synthetic_rom.hpp"

namespace {

using kolvanelz::test::Bytes;
using kolvanelz::test::from_hex;

// What a library call gave, held in the test's own memory, so that it can be compared after the
// library's buffer is gone.
struct Outcome {
    int32_t code = 0;
    std::string text;
    Bytes bytes;
};

// Copies the bytes before it frees them, in that order, so the caller must not use the library's
// buffer afterwards. The text is kept just for a failure; after a success it is empty.
Outcome take(int32_t code, const kolvanelz_rom_error& error, kolvanelz_rom_bytes& bytes) {
    Outcome outcome{code, code == KOLVANELZ_ROM_OK ? "" : error.text, Bytes(bytes.data, bytes.data + bytes.size)};
    kolvanelz_rom_bytes_free(&bytes);
    return outcome;
}

// Checks nothing itself: a refusal comes back in the outcome's code and text, which lets the same
// helper serve the tests that expect one.
Outcome make_patch(int32_t format, const Bytes& original, const Bytes& edited) {
    kolvanelz_rom_bytes patch{};
    kolvanelz_rom_error error{};
    const int32_t code = kolvanelz_rom_make_patch(format, original.data(), original.size(), edited.data(),
                                                  edited.size(), &patch, &error);
    return take(code, error, patch);
}

// With the default flags of 0 the BPS checks of source and target are on; a test has to ask for
// them to be skipped.
Outcome apply_patch(const Bytes& rom, const Bytes& patch, uint32_t flags = 0) {
    kolvanelz_rom_bytes out{};
    kolvanelz_rom_error error{};
    const int32_t code =
        kolvanelz_rom_apply_patch(rom.data(), rom.size(), patch.data(), patch.size(), flags, &out, &error);
    return take(code, error, out);
}

Bytes text_bytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// The salt is all that seeds the generator, so a test that needs different bytes of the same size
// passes another salt.
Bytes random_bytes(size_t size, uint64_t salt) {
    kolvanelz::test::Rng rng(salt);
    Bytes out(size);
    for (uint8_t& b : out) b = rng.byte();
    return out;
}

// Works on its own copy, so the caller's bytes stay as they were. A part that reaches past the end
// makes the copy longer, with zeros in a gap before it: four bytes with one byte put at 6 become
// seven, of which 4 and 5 are zero.
Bytes with(Bytes bytes, size_t at, const Bytes& part) {
    if (bytes.size() < at + part.size()) bytes.resize(at + part.size());
    std::copy(part.begin(), part.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    return bytes;
}

// The record starts of an IPS patch as the format reads them (an oracle of
// its own, so that a fault shared by the library's writer and reader
// shows).
std::vector<uint64_t> ips_record_offsets(const Bytes& patch) {
    std::vector<uint64_t> offsets;
    // The records begin after the five letters of "PATCH".
    size_t at = 5;
    while (at + 3 <= patch.size() && Bytes(patch.begin() + static_cast<long>(at),
                                           patch.begin() + static_cast<long>(at + 3)) != text_bytes("EOF")) {
        offsets.push_back(uint64_t{patch[at]} << 16 | uint64_t{patch[at + 1]} << 8 | patch[at + 2]);
        const size_t size = size_t{patch[at + 3]} << 8 | patch[at + 4];
        // A size of 0 marks a run record, which has a two-byte count and the byte to repeat, 3
        // bytes, in place of data. In the hand-made patch below the records start at 5, at 5 + 5 +
        // 2 = 12 and at 12 + 5 + 3 = 20.
        at += 5 + (size == 0 ? 3 : size);
    }
    return offsets;
}

// No bytes at all give 0, which is the source CRC32 a patch made from an empty ROM carries.
uint32_t crc_of(const Bytes& bytes) {
    return static_cast<uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
}

// A BPS body closed with its footer: the CRC32s of source and target as
// given, then of the patch itself.
Bytes sealed_bps(Bytes body, uint32_t source_crc, uint32_t target_crc) {
    // Each CRC32 goes in with its low byte first: 0x68DCB61C for "ABCDEFGH" is written 1C B6 DC
    // 68.
    for (const uint32_t crc : {source_crc, target_crc}) {
        for (int shift = 0; shift < 32; shift += 8) body.push_back(static_cast<uint8_t>(crc >> shift));
    }
    // Taken only now, because the patch's own CRC32 also covers the two just added. The footer is
    // 12 bytes in all.
    const uint32_t own = crc_of(body);
    for (int shift = 0; shift < 32; shift += 8) body.push_back(static_cast<uint8_t>(own >> shift));
    return body;
}

// --- hand-made patches ------------------------------------------------------

TEST(PatchFixtures, HandMadeIpsPatchesGiveTheirResults) {
    const Bytes rom = text_bytes("ABCDEFGH");
    // "xy" at 1, a run of three 'z' at 5, 'q' at 0x0A past the end (zeros
    // between), then "EOF"; the second one cuts the result to 4 bytes.
    const Bytes records =
        from_hex("50 41 54 43 48 | 00 00 01 00 02 78 79 | 00 00 05 00 00 00 03 7A | 00 00 0A 00 01 71");
    const Bytes whole = kolvanelz::test::concat({records, text_bytes("EOF")});
    // The optional cut after "EOF" is a three-byte size of the result, high byte first.
    const Bytes cut = kolvanelz::test::concat({whole, from_hex("00 00 04")});
    Outcome result = apply_patch(rom, whole);
    ASSERT_EQ(result.code, KOLVANELZ_ROM_OK) << result.text;
    EXPECT_EQ(result.bytes, kolvanelz::test::concat({text_bytes("AxyDEzzz"), from_hex("00 00 71")}));
    result = apply_patch(rom, cut);
    ASSERT_EQ(result.code, KOLVANELZ_ROM_OK) << result.text;
    // The cut works on the patched bytes: of the eleven that the records give, the first four
    // remain.
    EXPECT_EQ(result.bytes, text_bytes("AxyD"));
    EXPECT_EQ(kolvanelz_rom_patch_format(whole.data(), whole.size()), KOLVANELZ_ROM_PATCH_IPS);
}

TEST(PatchFixtures, HandMadeBpsPatchesGiveTheirResults) {
    // Source "ABCDEFGH", target "ABCxyzABCDyzzzz": source read 3, target read
    // "xyz", source copy 4 from 0, target copy 2 from 4, target copy 3 from
    // 11 (overlapping what it writes); CRC32s of source, target and patch.
    const Bytes every_action = from_hex(
        "42 50 53 31 | 88 8F 80 | 88 | 89 78 79 7A | 8E 80 | 87 88 | 8B 8A | "
        "1C B6 DC 68 | B2 30 5C CD | 1B 33 65 DB");
    // A number's last byte has its high bit set, and an action is (length - 1) * 4 + kind. So 88
    // is 8, a source read of 3, and 8E is 14, a source copy of 4. A copy's offset is relative to
    // where the last copy of its kind ended, with the sign in the low bit: 88 moves the target
    // copy by +4 to 4, and after 2 bytes it stands at 6, so 8A, +5, takes it to 11.
    Outcome result = apply_patch(text_bytes("ABCDEFGH"), every_action);
    ASSERT_EQ(result.code, KOLVANELZ_ROM_OK) << result.text;
    EXPECT_EQ(result.bytes, text_bytes("ABCxyzABCDyzzzz"));
    EXPECT_EQ(kolvanelz_rom_patch_format(every_action.data(), every_action.size()), KOLVANELZ_ROM_PATCH_BPS);

    // Numbers of two bytes: a target of 130 'a' from an empty source, one
    // target read then a target copy of 129 from 0.
    const Bytes two_byte_numbers = from_hex(
        "42 50 53 31 | 80 02 80 80 | 81 61 | 03 83 80 | "
        "00 00 00 00 | 22 AA 06 5F | FD 2C B8 5A");
    // Every further byte of a number also adds 1 at its own place. 02 80 is 2 + 128 + 0 = 130, the
    // target's size; 03 83 is 3 + 128 + 3 * 128 = 515, which is (129 - 1) * 4 + 3, a target copy
    // of 129. It begins with a single byte written, so it must go byte by byte and read what it
    // has just put there.
    result = apply_patch({}, two_byte_numbers);
    ASSERT_EQ(result.code, KOLVANELZ_ROM_OK) << result.text;
    EXPECT_EQ(result.bytes, Bytes(130, 'a'));
}

// --- make -> apply ------------------------------------------------------------

constexpr uint64_t eof_offset = 0x454F46;
// The first offset an IPS record cannot name, as its three bytes end at 0xFFFFFF.
constexpr size_t sixteen_mib = size_t{1} << 24;

// One row of the table. The images come from functions, so the 16 MiB ones are built when their
// test runs and not when the table is made.
struct Edit {
    std::string name;
    std::function<Bytes()> original;
    std::function<Bytes(const Bytes&)> edit;
    size_t largest_ips;  // 0: IPS cannot hold it
    // Upper limits and not exact sizes: an encoder that finds something shorter still passes.
    size_t largest_bps;
};

// Made once, at the first call, and shared by the tests; those that change it work on copies.
const Bytes& rom_image() {
    static const Bytes rom = synthetic_rom::make_rom(1 << 20, 0x524F4DULL, "the lighthouse keeper's log ", 20).bytes;
    return rom;
}

std::vector<Edit> edits() {
    const auto zeros = [](size_t size) { return [size] { return Bytes(size, 0); }; };
    const auto random = [](size_t size) { return [size] { return random_bytes(size, size); }; };
    const auto rom = [] { return rom_image(); };
    const auto set = [](size_t at, Bytes part) { return [at, part](const Bytes& b) { return with(b, at, part); }; };
    // The IPS limits add up "PATCH" (5), the records and "EOF" (3): a data record takes 5 bytes
    // and its data, a run record 8, a cut 3. So equal ROMs take 8, one changed byte 5 + 6 + 3 =
    // 14, and a run of 100000 needs two run records, as a count ends at 65535: 5 + 8 + 8 + 3 = 24.
    // The smallest BPS patch has 4 bytes of "BPS1", three one-byte numbers and the 12-byte footer,
    // 19.
    return {
        {"equal_empty", zeros(0), [](const Bytes& b) { return b; }, 8, 19},
        {"equal_rom", rom, [](const Bytes& b) { return b; }, 8, 27},
        {"empty_to_bytes", zeros(0), [](const Bytes&) { return text_bytes("new"); }, 16, 25},
        {"bytes_to_empty", random(100), [](const Bytes&) { return Bytes(); }, 11, 19},
        {"one_byte", rom, set(0x12345, {0x5A}), 14, 36},
        {"first_and_last_byte", random(4096),
         [](Bytes b) {
             // The changes lie far apart, so the limit of 20 has room for two one-byte records, 5
             // + 6 + 6 + 3, and not for the unchanged bytes between them.
             b.front() ^= 1;
             b.back() ^= 1;
             return b;
         },
         20, 40},
        {"nearby_changes_share_a_record", random(4096),
         [](Bytes b) {
             // One record over 100 to 104 costs 5 + 5 = 10 bytes, two records of one byte cost 12.
             // The limit of 18 therefore holds only when the encoder joins them.
             b[100] ^= 1;
             b[104] ^= 1;
             return b;
         },
         5 + 5 + 5 + 3, 40},
        {"growth", rom,
         [](Bytes b) {
             b.insert(b.end(), 3000, 0x7E);
             // A different byte after the run: the limit is one run record of 8 bytes and one data
             // record of 6.
             b.push_back(1);
             return b;
         },
         5 + 8 + 6 + 3, 50},
        {"growth_of_random_bytes", random(5000),
         [](Bytes b) {
             const Bytes more = random_bytes(700, 9);
             b.insert(b.end(), more.begin(), more.end());
             return b;
         },
         720, 740},
        {"shrink_with_a_cut", rom,
         [](Bytes b) {
             // The lost end has no record of its own; the three-byte cut after "EOF" stands for
             // it, giving 5 + 6 + 3 + 3 = 17.
             b.resize(b.size() - 1000);
             b[10] ^= 0xFF;
             return b;
         },
         17, 40},
        {"long_run_in_a_run_record", rom, set(0x20000, Bytes(100000, 0xA5)), 24, 40},
        {"runs_among_changes", random(10000),
         [](Bytes b) {
             // Starts at 100, 800 and so on up to 8500, which are 13 places; 13 run records of 8
             // bytes and the 8 of an empty patch make the IPS limit.
             for (size_t at = 100; at < 9000; at += 700) b = with(b, at, Bytes(40, static_cast<uint8_t>(at)));
             return b;
         },
         13 * 8 + 8, 13 * 10 + 30},
        {"record_past_65535_bytes", random(300000),
         [](const Bytes& b) { return with(b, 1000, random_bytes(200000, 7)); }, 200000 + 4 * 5 + 8, 200100},
        {"moved_stretch", random(1 << 16),
         [](Bytes b) {
             // Copied out first, since a vector cannot insert a range of itself. The insertion at
             // 30000 comes before the erasure, so that it leaves the positions 1000 to 9000 valid.
             // The size does not change; IPS has to write out everything from 1000 to 30000, while
             // BPS can copy it, hence the two very different limits.
             const Bytes moved(b.begin() + 1000, b.begin() + 9000);
             b.insert(b.begin() + 30000, moved.begin(), moved.end());
             b.erase(b.begin() + 1000, b.begin() + 9000);
             return b;
         },
         0x10000 + 100, 60},
        {"inserted_bytes_shift_the_rest", rom,
         [](Bytes b) {
             // All that follows moves by 10 bytes and the size stays the same. BPS can copy the
             // moved rest from the source in one action, but IPS can only write it again.
             b.insert(b.begin() + 0x40000, 10, 0x33);
             b.erase(b.end() - 10, b.end());
             return b;
         },
         (1 << 20), 80},
        {"rom_blocks_rewritten", rom,
         [](Bytes b) {
             // Seven places in an image of 1 << 20 bytes, from 0x10000 in steps of 0x23456; an IPS
             // record for one takes 5 + 600 bytes.
             for (size_t at = 0x10000; at < b.size(); at += 0x23456) b = with(b, at, random_bytes(600, at));
             return b;
         },
         7 * 605 + 50, 7 * 610 + 60},
        {"change_at_eof_offset", zeros(eof_offset + 100), set(eof_offset, {0x01}), 5 + 7 + 3, 40},
        {"changes_around_eof_offset", zeros(eof_offset + 100),
         [](Bytes b) {
             b[eof_offset - 10] = 1;
             // A record may not start here, as its offset would read as "EOF". It can start one
             // byte earlier and carry that unchanged byte too, which is why the limit counts 7 for
             // this change and 6 for each of its neighbours.
             b[eof_offset] = 2;
             b[eof_offset + 30] = 3;
             return b;
         },
         5 + 6 + 7 + 6 + 3, 50},
        {"run_from_eof_offset", zeros(eof_offset + 100000), set(eof_offset, Bytes(70000, 0xEE)), 31, 45},
        {"record_split_landing_on_eof_offset", random(eof_offset + 1000),
         [](const Bytes& b) { return with(b, eof_offset - 65535, random_bytes(70000, 3)); }, 70000 + 30, 70100},
        {"growth_from_eof_offset", zeros(eof_offset),
         [](const Bytes& b) { return with(b, eof_offset, random_bytes(10, 5)); }, 5 + 5 + 11 + 3, 50},
        {"last_byte_ips_can_hold", zeros(sixteen_mib), set(sixteen_mib - 1, {0x01}), 14, 40},
        {"change_at_16_mib", zeros(sixteen_mib + 10), set(sixteen_mib, {0x01}), 0, 40},
        {"change_past_16_mib_with_others_before", zeros(sixteen_mib + 4096),
         [](Bytes b) {
             b[10] = 1;
             // The last byte that IPS can reach. This change and the one at 10 would fit, yet the
             // one past the limit must make the whole patch fail.
             b[sixteen_mib - 1] = 2;
             b[sixteen_mib + 4000] = 3;
             return b;
         },
         0, 50},
        {"growth_past_16_mib", zeros(sixteen_mib - 2),
         [](Bytes b) {
             // The growth straddles the limit, with two new bytes below 16 MiB and two from there
             // on.
             b.resize(sixteen_mib + 2, 0x44);
             return b;
         },
         0, 40},
        {"cut_to_16_mib", zeros(sixteen_mib + 5),
         [](Bytes b) {
             // No byte changes here, but the new size, 0x1000000, does not fit the three bytes of
             // a cut.
             b.resize(sixteen_mib);
             return b;
         },
         0, 30},
    };
}

// GoogleTest finds this through the type's namespace, so it has to stay beside Edit; a failure
// then shows the row's name and not a dump of the object.
void PrintTo(const Edit& c, std::ostream* out) {
    *out << c.name;
}

class MakeThenApply : public testing::TestWithParam<Edit> {};

// Runs each row through both formats: make the patch, hold its size against the row's limit, apply
// it to the same original and compare with the edited ROM.
TEST_P(MakeThenApply, GivesTheEditedRomInBothFormats) {
    const Edit& c = GetParam();
    const Bytes original = c.original();
    const Bytes edited = c.edit(original);
    for (const int32_t format : {KOLVANELZ_ROM_PATCH_IPS, KOLVANELZ_ROM_PATCH_BPS}) {
        const bool ips = format == KOLVANELZ_ROM_PATCH_IPS;
        SCOPED_TRACE(ips ? "IPS" : "BPS");
        const Outcome patch = make_patch(format, original, edited);
        if (ips && c.largest_ips == 0) {
            EXPECT_EQ(patch.code, KOLVANELZ_ROM_E_PATCH_IPS_LIMIT);
            EXPECT_NE(patch.text.find("16 MiB"), std::string::npos) << patch.text;
            // Just the digits that the offsets of these rows have in common; the test after the
            // table pins down an exact one.
            EXPECT_NE(patch.text.find("0x1000"), std::string::npos) << patch.text;
            EXPECT_TRUE(patch.bytes.empty());
            // Goes on to the next format and does not return, as BPS must still hold the edits
            // that IPS cannot.
            continue;
        }
        ASSERT_EQ(patch.code, KOLVANELZ_ROM_OK) << patch.text;
        EXPECT_LE(patch.bytes.size(), ips ? c.largest_ips : c.largest_bps);
        EXPECT_EQ(kolvanelz_rom_patch_format(patch.bytes.data(), patch.bytes.size()), format);
        const Outcome applied = apply_patch(original, patch.bytes);
        ASSERT_EQ(applied.code, KOLVANELZ_ROM_OK) << applied.text;
        // The sizes must agree before the comparison, which goes through edited.size() bytes of
        // both.
        ASSERT_EQ(applied.bytes.size(), edited.size());
        // Asks for the first position that differs, with -1 for none, since printing two ROMs of
        // up to 16 MiB would help nobody.
        EXPECT_EQ(kolvanelz::test::first_difference(applied.bytes.data(), edited.data(), edited.size()), -1);
        if (ips) {
            for (const uint64_t offset : ips_record_offsets(patch.bytes)) EXPECT_NE(offset, eof_offset);
        }
    }
}

// The row's name becomes a part of the test's name, so it must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Edits, MakeThenApply, testing::ValuesIn(edits()),
                         [](const testing::TestParamInfo<Edit>& param_info) { return param_info.param.name; });

TEST(MakeThenApply, AnIpsChangePastTheLimitIsNamed) {
    const Bytes original(sixteen_mib + 0x100, 0);
    Bytes edited = original;
    // The only change, so the message can name no other offset than 0x1000042.
    edited[sixteen_mib + 0x42] = 1;
    const Outcome patch = make_patch(KOLVANELZ_ROM_PATCH_IPS, original, edited);
    EXPECT_EQ(patch.code, KOLVANELZ_ROM_E_PATCH_IPS_LIMIT);
    EXPECT_NE(patch.text.find("0x1000042"), std::string::npos) << patch.text;
    EXPECT_NE(patch.text.find("BPS"), std::string::npos) << patch.text;
}

// --- the BPS checks -------------------------------------------------------------

struct BpsCase {
    Bytes original = rom_image();
    Bytes edited = with(rom_image(), 0x3000, text_bytes("a translated line"));
    // Has to stay the last member: members are initialised in the order they are declared, and
    // this one reads the two above.
    Bytes patch = make_patch(KOLVANELZ_ROM_PATCH_BPS, original, edited).bytes;
};

TEST(BpsChecks, AnotherRomIsRefusedUnlessTheCrcIsIgnored) {
    const BpsCase c;
    Bytes other = c.original;
    other[0x8000] ^= 0x01;  // a byte the patch does not touch
    Outcome result = apply_patch(other, c.patch);
    EXPECT_EQ(result.code, KOLVANELZ_ROM_E_PATCH_SOURCE_CRC);
    char expected[128];
    std::snprintf(expected, sizeof expected,
                  "the patch was made for another ROM: its source CRC32 is 0x%08X, this ROM's is 0x%08X",
                  crc_of(c.original), crc_of(other));
    EXPECT_EQ(result.text, expected);
    EXPECT_TRUE(result.bytes.empty());

    result = apply_patch(other, c.patch, KOLVANELZ_ROM_PATCH_IGNORE_CRC);
    ASSERT_EQ(result.code, KOLVANELZ_ROM_OK) << result.text;
    // The patch reads unchanged bytes from the ROM it is given, so the different byte at 0x8000
    // survives beside the new line. The result's CRC32 is then not the target's, and the flag has
    // to allow that too.
    EXPECT_EQ(result.bytes, with(other, 0x3000, text_bytes("a translated line")));
}

TEST(BpsChecks, ARomOfAnotherSizeIsRefusedUnlessTheCrcIsIgnored) {
    const BpsCase c;
    Bytes longer = c.original;
    longer.resize(longer.size() + 512, 0xFF);
    Outcome result = apply_patch(longer, c.patch);
    EXPECT_EQ(result.code, KOLVANELZ_ROM_E_PATCH_SOURCE_SIZE);
    EXPECT_NE(result.text.find(std::to_string(c.original.size()) + " bytes"), std::string::npos) << result.text;
    EXPECT_NE(result.text.find(std::to_string(longer.size())), std::string::npos) << result.text;
    result = apply_patch(longer, c.patch, KOLVANELZ_ROM_PATCH_IGNORE_CRC);
    ASSERT_EQ(result.code, KOLVANELZ_ROM_OK) << result.text;
    // The 512 extra bytes are gone, because the size of the result comes from the patch's header
    // and not from the ROM.
    EXPECT_EQ(result.bytes, c.edited);
    // Shorter than the patch reads: refused even so, never read past.
    const Bytes shorter(c.original.begin(), c.original.begin() + 0x2000);
    result = apply_patch(shorter, c.patch, KOLVANELZ_ROM_PATCH_IGNORE_CRC);
    EXPECT_EQ(result.code, KOLVANELZ_ROM_E_PATCH_MALFORMED) << result.text;
    EXPECT_NE(result.text.find("source"), std::string::npos) << result.text;
}

TEST(BpsChecks, AWrongTargetCrcIsRefusedForTheRightSourceEvenIgnoringCrcs) {
    const BpsCase c;
    // Takes off the footer, three CRC32s of 4 bytes.
    const Bytes body(c.patch.begin(), c.patch.end() - 12);
    // Sealed anew, so that the patch's own CRC32 is right and the false target CRC32 is the one
    // thing left to refuse.
    const Bytes lying = sealed_bps(body, crc_of(c.original), crc_of(c.edited) ^ 0x00100000u);
    // With the right source the result has to be the right target, so the flag makes no difference
    // here.
    for (const uint32_t flags : {0u, KOLVANELZ_ROM_PATCH_IGNORE_CRC}) {
        const Outcome result = apply_patch(c.original, lying, flags);
        EXPECT_EQ(result.code, KOLVANELZ_ROM_E_PATCH_TARGET_CRC) << flags;
        char expected[128];
        std::snprintf(expected, sizeof expected, "its CRC32 is 0x%08X, the target's is 0x%08X", crc_of(c.edited),
                      crc_of(c.edited) ^ 0x00100000u);
        EXPECT_NE(result.text.find(expected), std::string::npos) << result.text;
    }
}

TEST(BpsChecks, ADamagedPatchIsNeverApplied) {
    const BpsCase c;
    // A byte in the header's numbers, one in the middle, the last one of the patch's own CRC32 and
    // the last one of the source's. The source CRC32 case also shows the order of the checks: it
    // must be reported as damage, not as a patch for another ROM.
    for (const size_t at : {size_t{5}, c.patch.size() / 2, c.patch.size() - 1, c.patch.size() - 9}) {
        Bytes damaged = c.patch;
        damaged[at] ^= 0x40;
        for (const uint32_t flags : {0u, KOLVANELZ_ROM_PATCH_IGNORE_CRC}) {
            const Outcome result = apply_patch(c.original, damaged, flags);
            EXPECT_EQ(result.code, KOLVANELZ_ROM_E_PATCH_DAMAGED) << at;
            EXPECT_NE(result.text.find("damaged"), std::string::npos) << result.text;
        }
    }
}

// --- malformed patches --------------------------------------------------------------

struct Malformed {
    std::string name;
    Bytes rom;
    Bytes patch;
    int32_t code;
    std::string text;  // a part of the error's text
};

// Puts the records between "PATCH" and "EOF"; what follows "EOF" is for the cases about the cut
// size.
Bytes ips(const std::string& hex_records, const std::string& after_eof = "") {
    return kolvanelz::test::concat(
        {text_bytes("PATCH"), from_hex(hex_records), text_bytes("EOF"), from_hex(after_eof)});
}

// A BPS patch from source "ABCDEFGH" with the actions (hex) given, sealed
// with the right source CRC32 and the given target's.
Bytes bps(const std::string& sizes_and_actions, const Bytes& target = {}) {
    // With the patch's own CRC32 right, these patches get past the check for damage and reach the
    // fault that their row is about.
    return sealed_bps(kolvanelz::test::concat({text_bytes("BPS1"), from_hex(sizes_and_actions)}),
                      crc_of(text_bytes("ABCDEFGH")), crc_of(target));
}

std::vector<Malformed> malformed_patches() {
    const Bytes rom = text_bytes("ABCDEFGH");
    constexpr int32_t bad = KOLVANELZ_ROM_E_PATCH_MALFORMED;
    // In the BPS rows the header gives source size, target size and metadata size, then come the
    // actions. In "88 89 80 | A0" the action is 32, a source read of 9 from a source of 8. In "82
    // 83" the 3 has its low bit set, so it moves the source copy to -1; in "86 8E" the 14 moves it
    // to 7, where 2 bytes no longer fit.
    return {
        {"not_a_patch", rom, text_bytes("PATC"), KOLVANELZ_ROM_E_PATCH_FORMAT, "neither \"PATCH\" nor \"BPS1\""},
        {"empty", rom, {}, KOLVANELZ_ROM_E_PATCH_FORMAT, "not an IPS or BPS patch"},
        {"ips_without_eof", rom, text_bytes("PATCH"), bad, "\"EOF\""},
        {"ips_record_without_eof", rom, kolvanelz::test::concat({text_bytes("PATCH"), from_hex("00 00 01 00 01 41")}),
         bad, "\"EOF\""},
        {"ips_record_header_cut", rom, kolvanelz::test::concat({text_bytes("PATCH"), from_hex("00 00 01 00")}), bad,
         "patch offset 0x5"},
        {"ips_record_data_past_the_end", rom,
         kolvanelz::test::concat({text_bytes("PATCH"), from_hex("00 00 01 00 09 41 42"), text_bytes("EOF")}), bad,
         "holds 9 bytes"},
        {"ips_run_record_cut", rom, kolvanelz::test::concat({text_bytes("PATCH"), from_hex("00 00 01 00 00 00 09")}),
         bad, "run record"},
        {"ips_one_byte_after_eof", rom, ips("", "00"), bad, "1 byte follows"},
        {"ips_four_bytes_after_eof", rom, ips("", "00 00 00 00"), bad, "4 bytes follow"},
        {"ips_cut_past_the_end", rom, ips("00 00 01 00 01 41", "00 00 09"), bad, "past the patched ROM's end at 0x8"},
        {"bps_too_short", rom, from_hex("42 50 53 31 88 88 80 00 00 00 00 00 00 00 00 00 00 00"), bad, "cut short"},
        {"bps_header_number_past_64_bits", rom, bps("00 00 00 00 00 00 00 00 00 00 00 88 80"), bad, "64 bits"},
        {"bps_metadata_past_the_end", rom, bps("88 88 85 41"), bad, "metadata"},
        {"bps_target_past_the_limit", rom, bps("88 00 00 00 00 00 80 80"), KOLVANELZ_ROM_E_PATCH_TOO_LARGE, "1 GiB"},
        {"bps_source_read_past_the_source", rom, bps("88 89 80 | A0"), bad, "reads past the source's end"},
        {"bps_write_past_the_target", rom, bps("88 82 80 | 88"), bad, "writes past the target's end"},
        {"bps_target_read_past_the_actions", rom, bps("88 84 80 | 8D 41"), bad, "runs past its actions"},
        {"bps_action_cut", rom, bps("88 84 80 | 0D"), bad, "is cut short"},
        {"bps_source_copy_before_the_start", rom, bps("88 81 80 | 82 83"), bad, "copies from outside the source"},
        {"bps_source_copy_past_the_end", rom, bps("88 82 80 | 86 8E"), bad, "copies from outside the source"},
        {"bps_source_copy_delta_missing", rom, bps("88 81 80 | 82"), bad, "is cut short"},
        {"bps_target_copy_of_nothing", rom, bps("88 81 80 | 83 80"), bad, "target written so far"},
        {"bps_target_copy_of_unwritten_bytes", rom, bps("88 83 80 | 80 | 87 82"), bad, "target written so far"},
        {"bps_target_copy_before_the_start", rom, bps("88 83 80 | 80 | 87 83"), bad, "target written so far"},
        {"bps_fewer_bytes_than_declared", rom, bps("88 85 80 | 88"), bad, "give 3 bytes; its header says 5"},
    };
}

void PrintTo(const Malformed& c, std::ostream* out) {
    *out << c.name;
}

class MalformedPatch : public testing::TestWithParam<Malformed> {};

// The flag skips comparisons of CRC32s and nothing else, so each row must fail in the same way
// with it and without it.
TEST_P(MalformedPatch, IsRefusedWithItsFault) {
    const Malformed& c = GetParam();
    for (const uint32_t flags : {0u, KOLVANELZ_ROM_PATCH_IGNORE_CRC}) {
        const Outcome result = apply_patch(c.rom, c.patch, flags);
        EXPECT_EQ(result.code, c.code) << result.text;
        EXPECT_NE(result.text.find(c.text), std::string::npos) << result.text;
        // No half-made result may come back beside an error.
        EXPECT_TRUE(result.bytes.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MalformedPatch, testing::ValuesIn(malformed_patches()),
                         [](const testing::TestParamInfo<Malformed>& param_info) { return param_info.param.name; });

// Every cut of a patch of either format is refused: a cut IPS patch lacks
// its "EOF" or has a part of its cut size after it, a cut BPS patch fails
// its own CRC32 or its size.
TEST(MalformedPatch, EveryCutOfAPatchIsRefused) {
    const Bytes original = random_bytes(3000, 11);
    Bytes edited = with(original, 100, random_bytes(300, 12));
    edited = with(edited, 1000, Bytes(500, 0));
    // Besides a stretch of new bytes and a run of zeros, the edit makes the ROM shorter, so that
    // the IPS patch ends with a cut size, the case set apart below.
    edited.resize(2500);
    for (const int32_t format : {KOLVANELZ_ROM_PATCH_IPS, KOLVANELZ_ROM_PATCH_BPS}) {
        const Outcome patch = make_patch(format, original, edited);
        ASSERT_EQ(patch.code, KOLVANELZ_ROM_OK);
        // The whole patch has to work first; otherwise the refusals below would prove nothing
        // about the cuts.
        ASSERT_EQ(apply_patch(original, patch.bytes).bytes, edited);
        for (size_t length = 0; length < patch.bytes.size(); ++length) {
            const Bytes cut(patch.bytes.begin(), patch.bytes.begin() + static_cast<long>(length));
            // The source and target checks are switched off, so that they cannot be what refuses a
            // cut patch.
            const Outcome result = apply_patch(original, cut, KOLVANELZ_ROM_PATCH_IGNORE_CRC);
            // Without its 3-byte cut size an IPS patch is whole again.
            if (format == KOLVANELZ_ROM_PATCH_IPS && length == patch.bytes.size() - 3) {
                EXPECT_EQ(result.code, KOLVANELZ_ROM_OK);
                continue;
            }
            // Which error it is depends on where the cut falls: inside the first letters the
            // format is not known, later the patch is damaged or malformed. So only the sign is
            // checked.
            EXPECT_LT(result.code, 0) << format << " cut at " << length;
            EXPECT_FALSE(result.text.empty());
        }
    }
}

// --- arguments ------------------------------------------------------------------------

TEST(PatchArguments, AreChecked) {
    const Bytes rom = text_bytes("ABCD");
    // One record: offset 0, size 1, the byte 0x5A, which is 'Z'.
    const Bytes patch = ips("00 00 00 00 01 5A");
    kolvanelz_rom_bytes out{};
    kolvanelz_rom_error error{};
    EXPECT_EQ(kolvanelz_rom_make_patch(7, rom.data(), rom.size(), rom.data(), rom.size(), &out, &error),
              KOLVANELZ_ROM_E_ARGUMENT);
    EXPECT_NE(std::string(error.text).find("format"), std::string::npos);
    // A null pointer with a size of 4 is an error, unlike the null pointer with size 0 at the end
    // of this test.
    EXPECT_EQ(kolvanelz_rom_make_patch(KOLVANELZ_ROM_PATCH_BPS, nullptr, 4, rom.data(), rom.size(), &out, nullptr),
              KOLVANELZ_ROM_E_ARGUMENT);
    EXPECT_EQ(kolvanelz_rom_make_patch(KOLVANELZ_ROM_PATCH_BPS, rom.data(), 4, rom.data(), 4, nullptr, nullptr),
              KOLVANELZ_ROM_E_ARGUMENT);
    // A flag bit that the library does not know is refused and not passed over.
    EXPECT_EQ(kolvanelz_rom_apply_patch(rom.data(), rom.size(), patch.data(), patch.size(), 2, &out, &error),
              KOLVANELZ_ROM_E_ARGUMENT);
    EXPECT_EQ(kolvanelz_rom_apply_patch(rom.data(), rom.size(), patch.data(), patch.size(), 0, nullptr, &error),
              KOLVANELZ_ROM_E_ARGUMENT);
    // None of the refused calls above may have left a buffer behind, which nobody would free.
    EXPECT_EQ(out.data, nullptr);
    // No ROM at all is an empty one; the error may be left out.
    ASSERT_EQ(kolvanelz_rom_apply_patch(nullptr, 0, patch.data(), patch.size(), 0, &out, nullptr), KOLVANELZ_ROM_OK);
    // The record at 0 makes the empty ROM one byte long.
    EXPECT_EQ(Bytes(out.data, out.data + out.size), text_bytes("Z"));
    // This call did not go through take(), so the test frees the buffer itself.
    kolvanelz_rom_bytes_free(&out);
    EXPECT_EQ(kolvanelz_rom_patch_format(nullptr, 0), KOLVANELZ_ROM_PATCH_UNKNOWN);
    // Three of the four letters of "BPS1" are not enough to tell the format.
    EXPECT_EQ(kolvanelz_rom_patch_format(text_bytes("BPS").data(), 3), KOLVANELZ_ROM_PATCH_UNKNOWN);
}

}  // namespace
