// The tool's offset parser and file-name rules, case by case.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "file_names.hpp"
#include "hex_offset.hpp"

namespace {

// An offset of 0 stands for refused text as well as for a written zero, so "0", "" and "0x10" all
// expect the same value.
struct OffsetText {
    std::string text;
    uint32_t offset;
};

// PrintToString quotes the text and escapes control codes, so a failing case with tabs or a code
// 127 stays readable. It must stay in the type's namespace, where GoogleTest finds it by
// argument-dependent lookup.
void PrintTo(const OffsetText& c, std::ostream* out) {
    *out << testing::PrintToString(c.text);
}

class ParseHexOffset : public testing::TestWithParam<OffsetText> {};

TEST_P(ParseHexOffset, GivesTheValueOrZero) {
    EXPECT_EQ(cui::parse_hex_offset(GetParam().text), GetParam().offset);
}

// The literal after "\x1F" is kept apart because a hex escape takes every hex digit that follows
// it, so "\x1F10" would be one escape. For the length limit, 252 zeros and "10" make 254
// characters and pass, while 253 zeros make 255 and give 0. The last case has 256 characters, but
// its two blanks are trimmed before the count.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseHexOffset,
    testing::Values(OffsetText{"14A488", 0x14A488}, OffsetText{"14a488", 0x14A488}, OffsetText{"aBcDeF", 0xABCDEF},
                    OffsetText{"000000014A488", 0x14A488}, OffsetText{"FFFFFFFF", 0xFFFFFFFF}, OffsetText{"0", 0},
                    OffsetText{"", 0}, OffsetText{" \t\r\n10 \t", 0x10},
                    OffsetText{std::string("\x01\x1F") + "10" + "\x20", 0x10},
                    // Code 127 is above the blanks and the control codes that are trimmed.
                    OffsetText{"10\x7F", 0}, OffsetText{"100000000", 0},
                    // Nine significant digits are refused, not cut to the last eight.
                    OffsetText{"123456789", 0}, OffsetText{"00123456789", 0}, OffsetText{"0x10", 0},
                    OffsetText{"$10", 0}, OffsetText{"-10", 0}, OffsetText{"+10", 0}, OffsetText{"14A488h", 0},
                    OffsetText{"1 0", 0}, OffsetText{"G", 0}, OffsetText{"10\xC3\xA9", 0},
                    // At most 254 characters once trimmed, however many are zeros.
                    OffsetText{std::string(252, '0') + "10", 0x10}, OffsetText{std::string(253, '0') + "10", 0},
                    OffsetText{" " + std::string(252, '0') + "10 ", 0x10}));

// Four is a minimum width: 0x1F is padded to "001F", while 0xABCDE keeps its five digits.
TEST(FormatHexOffset, AtLeastFourUpperCaseDigitsNeverCut) {
    EXPECT_EQ(cui::format_hex_offset(0), "0000");
    EXPECT_EQ(cui::format_hex_offset(0x1F), "001F");
    EXPECT_EQ(cui::format_hex_offset(0xABCDE), "ABCDE");
    EXPECT_EQ(cui::format_hex_offset(0x14A488), "14A488");
    EXPECT_EQ(cui::format_hex_offset(0xFFFFFFFF), "FFFFFFFF");
}

// The extension includes its dot, so "." (a name that ends in a dot) differs from "" (no dot at
// all).
struct NameCase {
    std::string name;
    std::string name_part;
    std::string extension;
};

void PrintTo(const NameCase& c, std::ostream* out) {
    *out << testing::PrintToString(c.name);
}

class FileNameRules : public testing::TestWithParam<NameCase> {};

TEST_P(FileNameRules, NamePartAndExtension) {
    EXPECT_EQ(cui::file_name_part(GetParam().name), GetParam().name_part);
    EXPECT_EQ(cui::file_extension(GetParam().name), GetParam().extension);
}

// A backslash, a slash and a colon each end the folder part, and the last of them counts:
// "a\\b/c:d.e" leaves "d.e". The extension starts at the last dot of what is left, so the dot in
// "roms.old/TOVA" gives none.
INSTANTIATE_TEST_SUITE_P(Names, FileNameRules,
                         testing::Values(NameCase{"TOVA.bin", "TOVA.bin", ".bin"}, NameCase{"TOVA", "TOVA", ""},
                                         NameCase{"", "", ""}, NameCase{"TOVA.gen.bin", "TOVA.gen.bin", ".bin"},
                                         NameCase{"C:\\roms\\TOVA.bin", "TOVA.bin", ".bin"},
                                         NameCase{"roms/TOVA.bin", "TOVA.bin", ".bin"},
                                         NameCase{"roms.old\\TOVA", "TOVA", ""}, NameCase{"roms.old/TOVA", "TOVA", ""},
                                         NameCase{"C:TOVA", "TOVA", ""}, NameCase{"x.y:TOVA", "TOVA", ""},
                                         NameCase{"roms/", "", ""}, NameCase{"TOVA.", "TOVA.", "."},
                                         NameCase{".bin", ".bin", ".bin"}, NameCase{"a\\b/c:d.e", "d.e", ".e"}));

// Only the unpacked name depends on the offset; the packed name is derived from the input alone.
struct OutputNameCase {
    std::string input;
    uint32_t offset;
    std::string unpacked;
    std::string packed;
};

// The offset is printed in decimal, so the case at 0x200 shows as 512.
void PrintTo(const OutputNameCase& c, std::ostream* out) {
    *out << testing::PrintToString(c.input) << " at " << c.offset;
}

class OutputNames : public testing::TestWithParam<OutputNameCase> {};

TEST_P(OutputNames, LieInTheInputsFolder) {
    EXPECT_EQ(cui::unpacked_file_name(GetParam().input, GetParam().offset), GetParam().unpacked);
    EXPECT_EQ(cui::packed_file_name(GetParam().input), GetParam().packed);
}

// The offset or "cmp" goes in before the last extension, or at the end if there is none:
// "TOVA.gen.bin" at 0xABCDE becomes "TOVA.gen.ABCDE.bin", and "TOVA" at 0x200 becomes "TOVA.0200".
// An offset already in the name is kept, so "TOVA.14A488.bin" at 0x10 carries both.
INSTANTIATE_TEST_SUITE_P(
    Names, OutputNames,
    testing::Values(OutputNameCase{"TOVA.bin", 0x14A488, "TOVA.14A488.bin", "TOVA.cmp.bin"},
                    OutputNameCase{"TOVA.bin", 0, "TOVA.0000.bin", "TOVA.cmp.bin"},
                    OutputNameCase{"TOVA.bin", 0x1F, "TOVA.001F.bin", "TOVA.cmp.bin"},
                    OutputNameCase{"TOVA", 0x200, "TOVA.0200", "TOVA.cmp"},
                    OutputNameCase{"TOVA.gen.bin", 0xABCDE, "TOVA.gen.ABCDE.bin", "TOVA.gen.cmp.bin"},
                    OutputNameCase{"TOVA.14A488.bin", 0x10, "TOVA.14A488.0010.bin", "TOVA.14A488.cmp.bin"},
                    OutputNameCase{"roms.old\\TOVA", 0x200, "roms.old\\TOVA.0200", "roms.old\\TOVA.cmp"},
                    OutputNameCase{"roms.old/TOVA", 0x200, "roms.old/TOVA.0200", "roms.old/TOVA.cmp"},
                    OutputNameCase{"C:\\roms\\TOVA.bin", 0x14A488, "C:\\roms\\TOVA.14A488.bin",
                                   "C:\\roms\\TOVA.cmp.bin"},
                    OutputNameCase{"C:\\roms\\TOVA.gen.bin", 0xFFFFFFFF, "C:\\roms\\TOVA.gen.FFFFFFFF.bin",
                                   "C:\\roms\\TOVA.gen.cmp.bin"}));

}  // namespace
