// kolvanelz tiles end to end: the PNG it writes read back with libpng (its
// kind, palette and every pixel), the round trip through --import on sheets
// of several layouts and lengths, PNGs made elsewhere (RGB, 8-bit indexed),
// standard input and a pipe from unpack, and the refusals, which exit with
// status 1 or 2 and write nothing. A build without libpng (kolvanelz.exe)
// must say that the command is not available there.
#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <cstdlib>
#include <filesystem>

#include "cli_fixtures.hpp"

namespace cli_e2e {
namespace {

using Rgb = std::array<uint8_t, 3>;

// The 3-bit channel levels of the console's colours.
constexpr uint8_t level[8] = {0, 36, 73, 109, 146, 182, 219, 255};

// A file with 16 palette words at 0x10: index i has red i % 8 and blue i / 8,
// so that the 16 colours differ.
std::string palette_file() {
    // The filler 0x55 surrounds the palette at 0x10 to 0x2F, so a read from a wrong offset gives
    // wrong colours. The length matters too: 0x40 bytes leave 16 after offset 0x30 and none after
    // 0x40, and the refusal cases rely on both.
    std::string file(0x40, '\x55');
    for (int i = 0; i < 16; ++i) {
        // Red sits in bits 1 to 3 and blue in bits 9 to 11. Index 9 has red 1 and blue 1, so its
        // word is 0x0002 | 0x0200 = 0x0202.
        const int word = (i % 8) << 1 | (i / 8) << 9;
        // The words are stored high byte first, whatever the byte order of the host.
        file[static_cast<size_t>(0x10 + i * 2)] = static_cast<char>(word >> 8);
        file[static_cast<size_t>(0x11 + i * 2)] = static_cast<char>(word & 0xFF);
    }
    return file;
}

// The colour that palette_file() gives an index, widened to 8 bits a channel: index 9 becomes {36,
// 0, 36}. It must change together with the word built there.
Rgb palette_colour(int index) {
    return {level[index % 8], 0, level[index / 8]};
}

// The expected colour when no --palette is given. The factor 17 spreads 0 to 15 over the whole
// range: index 1 is 17 and index 15 is 255.
Rgb grey_colour(int index) {
    const auto grey = static_cast<uint8_t>(index * 17);
    return {grey, grey, grey};
}

// Bytes in which neighbouring nibbles differ, so a misplaced pixel shows.
std::string patterned(size_t length) {
    std::string bytes(length, '\0');
    // The cast keeps the low 8 bits of the sum. The factor 37 alone would repeat after 256 bytes,
    // making tile 8 equal to tile 0; the extra 11 a tile prevents that, so a swap of those tiles
    // shows. Tile 0 begins with 5, tile 1 with 176.
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(i * 37 + (i / 32) * 11 + 5);
    return bytes;
}

// The index at (x, y) of the plain sheet `width_tiles` wide, from the format
// itself: 32 bytes a tile, 4 a row, the high nibble on the left.
int index_at(const std::string& bytes, int width_tiles, int x, int y) {
    // In a sheet 16 tiles wide, pixel (9, 8) lies in tile 1 * 16 + 1 = 17. Its byte is 17 * 32 =
    // 544, and as x is odd the index is the low nibble.
    const size_t tile = static_cast<size_t>((y / 8) * width_tiles + x / 8);
    const size_t at = tile * 32 + static_cast<size_t>((y % 8) * 4 + (x % 8) / 2);
    // Past the end of the bytes lie the padding of a partial last tile and the blank tiles that
    // fill the last row. Both are expected as index 0.
    if (at >= bytes.size()) return 0;
    const auto byte = static_cast<uint8_t>(bytes[at]);
    return x % 2 == 0 ? byte >> 4 : byte & 0x0F;
}

// A PNG file as libpng reads it, and the header facts of its IHDR chunk.
struct ReadPng {
    // Stays false until libpng has decoded the whole image, so tests assert it before they look at
    // pixels.
    bool ok = false;
    uint32_t width = 0;
    uint32_t height = 0;
    // Taken from the raw header, so it describes the file as written and not the RGBA copy below.
    int bit_depth = 0;
    int colour_type = 0;
    std::vector<Rgb> palette;  // PLTE
    // Four bytes a pixel, row after row from the top, with no gap between rows; pixel() depends on
    // this.
    std::vector<uint8_t> rgba;
};

// Finds the chunk by its type name instead of walking the chunks. A chunk's length is stored in
// the four bytes before its type, high byte first, and its data follow the type. A palette of 16
// colours has length 48. Without a PLTE chunk the result is empty.
std::vector<Rgb> plte_of(const std::string& file) {
    const size_t at = file.find("PLTE");
    if (at == std::string::npos || at < 4) return {};
    const auto* length_bytes = reinterpret_cast<const uint8_t*>(file.data() + at - 4);
    const uint32_t length =
        static_cast<uint32_t>(length_bytes[0] << 24 | length_bytes[1] << 16 | length_bytes[2] << 8 | length_bytes[3]);
    std::vector<Rgb> entries;
    // Steps by whole entries of three bytes; one or two bytes left over at the end are ignored.
    for (uint32_t i = 0; i + 3 <= length; i += 3) {
        const auto* entry = reinterpret_cast<const uint8_t*>(file.data() + at + 4 + i);
        entries.push_back({entry[0], entry[1], entry[2]});
    }
    return entries;
}

// Reads the header facts from the raw bytes and the pixels through libpng. The simplified reader
// converts to the format it is asked for, so by itself it could not show that the file is a 4-bit
// indexed one.
ReadPng read_png(const std::string& file) {
    ReadPng result;
    // The signature takes 8 bytes, the IHDR length and type 8, width and height 8. Bit depth and
    // colour type are therefore bytes 24 and 25, and a shorter file has no such bytes.
    if (file.size() < 26) return result;
    const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
    result.bit_depth = bytes[24];
    result.colour_type = bytes[25];
    result.palette = plte_of(file);
    png_image image{};
    // libpng refuses an image structure whose version is not set before the first call.
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, file.data(), file.size()) == 0) return result;
    // Must come after the begin call, which fills in the file's own format, and before
    // PNG_IMAGE_SIZE, which works out the buffer size from this field.
    image.format = PNG_FORMAT_RGBA;
    result.width = image.width;
    result.height = image.height;
    result.rgba.resize(PNG_IMAGE_SIZE(image));
    // The row stride 0 asks for rows packed without gaps. No background colour is needed as the
    // alpha channel is kept.
    result.ok = png_image_finish_read(&image, nullptr, result.rgba.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return result;
}

// Alpha is dropped. In a sheet 32 pixels wide, pixel (3, 4) starts at byte (4 * 32 + 3) * 4 = 524.
// The coordinates are not checked, so callers first assert the size or pick a pixel known to be
// inside.
Rgb pixel(const ReadPng& png, uint32_t x, uint32_t y) {
    const size_t at = (static_cast<size_t>(y) * png.width + x) * 4;
    return {png.rgba[at], png.rgba[at + 1], png.rgba[at + 2]};
}

// A PNG made by libpng's simplified writer: RGB, RGBA, or colour-mapped
// with `colours` entries (8 bits a pixel when more than 16).
std::string make_png(uint32_t width, uint32_t height, uint32_t format, const std::vector<uint8_t>& pixels,
                     const std::vector<Rgb>& colours = {}) {
    // The pixels must match the format: three bytes each for RGB, four for RGBA, one index for a
    // colour-mapped image. If libpng fails the result is an empty string, which TilesRefused looks
    // for before it uses the files.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = format;
    std::vector<uint8_t> colour_map;
    for (const Rgb& colour : colours) colour_map.insert(colour_map.end(), colour.begin(), colour.end());
    image.colormap_entries = static_cast<uint32_t>(colours.size());
    png_alloc_size_t size = 0;
    // With a null buffer libpng writes nothing and reports the size needed; the second call then
    // fills a string of that size.
    if (png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0,
                                  colour_map.empty() ? nullptr : colour_map.data()) == 0) {
        return {};
    }
    std::string file(size, '\0');
    if (png_image_write_to_memory(&image, file.data(), &size, 0, pixels.data(), 0,
                                  colour_map.empty() ? nullptr : colour_map.data()) == 0) {
        return {};
    }
    // The second call stores the number of bytes it really wrote in size, so the string is cut to
    // that.
    file.resize(size);
    return file;
}

// Entry i is grey_colour(i), so an index in a PNG made with this ramp and the default grey colours
// name the same tile value.
std::vector<Rgb> grey_ramp() {
    std::vector<Rgb> colours;
    for (int i = 0; i < 16; ++i) colours.push_back(grey_colour(i));
    return colours;
}

// A skip in SetUp() also keeps the test body from running, so the tests of this fixture need no
// check of their own.
class Tiles : public testing::Test {
  protected:
    void SetUp() override {
        if (target_is_windows()) GTEST_SKIP() << "the Windows build has no tiles command (TilesUnavailable)";
    }
};

// --- rendering ----------------------------------------------------------

TEST_F(Tiles, WritesAnIndexed4BitPngWithThePaletteAndEveryPixel) {
    // 40 tiles fill no whole number of rows at width 16, which puts eight blank tiles in the last
    // row; widths 8 and 40 come out even.
    const std::string bytes = patterned(40 * 32);
    CaseFolder folder;
    folder.populate({{"tiles.bin", bytes}, {"game.bin", palette_file()}}, {});
    struct Case {
        std::vector<std::string> options;
        int width_tiles;
        bool rom_palette;
    };
    // The offset is given as 10 and as 0x10 and must mean the same place, since it is read as
    // hexadecimal with or without the prefix. The options also come in both orders.
    for (const Case& c : {Case{{}, 16, false}, Case{{"--width", "8", "--palette", "game.bin@10"}, 8, true},
                          Case{{"--palette", "game.bin@0x10", "--width", "40"}, 40, true}}) {
        // The loop writes out.png again in each case, and without -f an existing output is
        // refused.
        std::vector<std::string> arguments = {"tiles", "tiles.bin", "-o", "out.png", "-f"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const RunResult run = run_cli(arguments, folder);
        ASSERT_EQ(run.exit_status, 0) << run.errors;
        EXPECT_EQ(run.errors, "");
        const ReadPng png = read_png(read_file(folder, "out.png"));
        ASSERT_TRUE(png.ok);
        EXPECT_EQ(png.colour_type, PNG_COLOR_TYPE_PALETTE);
        EXPECT_EQ(png.bit_depth, 4);
        ASSERT_EQ(png.palette.size(), 16u);
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(png.palette[static_cast<size_t>(i)], c.rom_palette ? palette_colour(i) : grey_colour(i)) << i;
        }
        // Rounds up, so a started row counts: 40 tiles give (40 + 15) / 16 = 3 rows at width 16, 5
        // at width 8 and 1 at width 40.
        const int rows = (40 + c.width_tiles - 1) / c.width_tiles;
        ASSERT_EQ(png.width, static_cast<uint32_t>(c.width_tiles * 8));
        ASSERT_EQ(png.height, static_cast<uint32_t>(rows * 8));
        for (uint32_t y = 0; y < png.height; ++y) {
            for (uint32_t x = 0; x < png.width; ++x) {
                const int index = index_at(bytes, c.width_tiles, static_cast<int>(x), static_cast<int>(y));
                ASSERT_EQ(pixel(png, x, y), c.rom_palette ? palette_colour(index) : grey_colour(index))
                    << "(" << x << ", " << y << ") at width " << c.width_tiles;
            }
        }
    }
}

TEST_F(Tiles, SpritesLayTheirTilesColumnByColumn) {
    // Eight tiles, tile t all index t + 1: two 2x2 sprites side by side.
    std::string bytes;
    // Multiplying by 0x11 puts the same index in both nibbles: tile 0 is filled with 0x11 and tile
    // 7 with 0x88.
    for (int tile = 0; tile < 8; ++tile) bytes += std::string(32, static_cast<char>((tile + 1) * 0x11));
    CaseFolder folder;
    folder.populate({{"sprites.bin", bytes}}, {});
    // The width counts tiles, not sprites, so 4 leaves room for two sprites of 2x2.
    const RunResult run = run_cli({"tiles", "sprites.bin", "-o", "s.png", "--sprite", "2x2", "--width", "4"}, folder);
    ASSERT_EQ(run.exit_status, 0) << run.errors;
    const ReadPng png = read_png(read_file(folder, "s.png"));
    ASSERT_TRUE(png.ok);
    ASSERT_EQ(png.width, 32u);
    ASSERT_EQ(png.height, 16u);
    // Within a sprite the tiles run down the left column and then down the right one. Tiles 0 and
    // 1 (indices 1 and 2) stand above each other, with tiles 2 and 3 to their right.
    const int expected[2][4] = {{1, 3, 5, 7}, {2, 4, 6, 8}};
    for (uint32_t row = 0; row < 2; ++row) {
        for (uint32_t column = 0; column < 4; ++column) {
            // One pixel inside each tile is enough, as a tile has a single index throughout.
            EXPECT_EQ(pixel(png, column * 8 + 3, row * 8 + 4), grey_colour(expected[row][column]))
                << column << ", " << row;
        }
    }
}

TEST_F(Tiles, PaddedLastTileIsNotedAndLeftOutAgainOnImport) {
    // 1000 bytes are 31 tiles and 8 bytes over, so the last tile lacks 24 bytes, the number the
    // note must give.
    const std::string bytes = patterned(1000);
    CaseFolder folder;
    folder.populate({{"odd.bin", bytes}}, {});
    const RunResult run = run_cli({"tiles", "odd.bin", "-o", "odd.png"}, folder);
    ASSERT_EQ(run.exit_status, 0) << run.errors;
    EXPECT_NE(run.errors.find("odd.bin: 1000 bytes are no whole number of tiles"), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("24 bytes"), std::string::npos) << run.errors;
    const ReadPng png = read_png(read_file(folder, "odd.png"));
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(pixel(png, 127, 15), grey_colour(0));  // the padding: tile 31 (row 2), its last row
    const RunResult back = run_cli({"tiles", "--import", "odd.png", "-o", "odd.back.bin"}, folder);
    ASSERT_EQ(back.exit_status, 0) << back.errors;
    EXPECT_EQ(back.errors, "");
    // The result has 1000 bytes again and not 1024: the count recorded in the sheet decides, not
    // the size of the image.
    EXPECT_EQ(read_file(folder, "odd.back.bin"), bytes);
}

// --- the round trip -----------------------------------------------------

// The sheet records its byte count and its sprite layout, so --import needs
// neither; a --sprite given to it must agree.
TEST_F(Tiles, RenderThenImportGivesBackTheSameBytes) {
    struct Case {
        std::string name;
        std::string bytes;
        std::vector<std::string> render;
        std::vector<std::string> import;
    };
    // The lengths include whole tiles, a partial tile (3 * 32 + 5 = 101 bytes) and a single byte.
    // The layouts include a width of 7 that is no multiple of the 3-tile sprite, and a capital X
    // in the size. The sheet with a palette is imported without naming the palette again, since
    // its pixels already are indices.
    const Case cases[] = {
        {"a full sheet", patterned(64 * 32), {}, {}},
        {"a partial row", patterned(21 * 32), {}, {}},
        {"a partial tile", patterned(3 * 32 + 5), {"--width", "2"}, {}},
        {"one byte", patterned(1), {}, {}},
        {"sprites 2x2", patterned(16 * 32), {"--sprite", "2x2", "--width", "8"}, {}},
        {"sprites 2x2 named again", patterned(16 * 32), {"--sprite", "2x2", "--width", "8"}, {"--sprite", "2X2"}},
        {"partial sprites 4x4", patterned(20 * 32 + 9), {"--sprite", "4x4"}, {}},
        {"sprites 3x1 at width 7", patterned(9 * 32), {"--sprite", "3X1", "--width", "7"}, {}},
        {"through a palette", patterned(32 * 32), {"--palette", "game.bin@10"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so sheet.png and back.bin do not exist yet and -f is not
        // needed.
        CaseFolder folder;
        folder.populate({{"in.bin", c.bytes}, {"game.bin", palette_file()}}, {});
        std::vector<std::string> render = {"tiles", "in.bin", "-o", "sheet.png"};
        render.insert(render.end(), c.render.begin(), c.render.end());
        const RunResult rendered = run_cli(render, folder);
        // The messages are not required to be empty here, because a partial tile brings a note
        // when it is rendered. The import below must be silent.
        ASSERT_EQ(rendered.exit_status, 0) << rendered.errors;
        std::vector<std::string> import = {"tiles", "--import", "sheet.png", "-o", "back.bin"};
        import.insert(import.end(), c.import.begin(), c.import.end());
        const RunResult imported = run_cli(import, folder);
        ASSERT_EQ(imported.exit_status, 0) << imported.errors;
        EXPECT_EQ(imported.errors, "");
        EXPECT_EQ(read_file(folder, "back.bin"), c.bytes);
    }
}

// Another layout than the sheet's is read as asked (the user may know
// better), with a note; a PNG without kolvanelz's chunks gives every whole
// tile of the image.
TEST_F(Tiles, ImportInAnotherLayoutThanTheSheetsIsNoted) {
    // 16 tiles in 2x2 sprites at width 8 make four sprites in one row, a sheet of 8 by 2 tiles
    // with no blank ones. Reading it as 1x1 therefore changes the order of the tiles but not their
    // number.
    const std::string bytes = patterned(16 * 32);
    CaseFolder folder;
    folder.populate({{"in.bin", bytes}}, {});
    ASSERT_EQ(run_cli({"tiles", "in.bin", "-o", "sheet.png", "--sprite", "2x2", "--width", "8"}, folder).exit_status,
              0);
    const RunResult other = run_cli({"tiles", "--import", "sheet.png", "-o", "other.bin", "--sprite", "1x1"}, folder);
    ASSERT_EQ(other.exit_status, 0) << other.errors;
    EXPECT_NE(other.errors.find("sheet.png: the sheet was made with --sprite 2x2; it is read as 1x1, as asked"),
              std::string::npos)
        << other.errors;
    const std::string read = read_file(folder, "other.bin");
    EXPECT_EQ(read.size(), bytes.size());
    EXPECT_NE(read, bytes);
    // Read tile by tile along the rows: the sheet's second tile is the first
    // sprite's top right one, tile 2 of the bytes.
    EXPECT_EQ(read.substr(0, 32), bytes.substr(0, 32));
    EXPECT_EQ(read.substr(32, 32), bytes.substr(64, 32));
}

TEST_F(Tiles, StandardInputAndAPipeFromUnpack) {
    CaseFolder folder;
    Files files = fixture_files();
    files["tiles.bin"] = patterned(8 * 32);
    folder.populate(files, {});
    const RunResult from_input = run_cli({"tiles", "-", "-o", "stdin.png"}, folder, "tiles.bin");
    ASSERT_EQ(from_input.exit_status, 0) << from_input.errors;
    const RunResult from_file = run_cli({"tiles", "tiles.bin", "-o", "file.png"}, folder);
    ASSERT_EQ(from_file.exit_status, 0) << from_file.errors;
    // The two files must be equal byte for byte, so nothing in the PNG may depend on the name of
    // the input.
    EXPECT_EQ(read_file(folder, "stdin.png"), read_file(folder, "file.png"));
    const RunResult to_output = run_cli({"tiles", "--import", "-", "-o", "-"}, folder, "file.png");
    ASSERT_EQ(to_output.exit_status, 0) << to_output.errors;
    // With -o - the tile data themselves go to standard output, so a message printed there would
    // break the comparison.
    EXPECT_EQ(to_output.output, files["tiles.bin"]);

    // kolvanelz unpack ROM OFFSET -o - | kolvanelz tiles - -o t.png
    const std::string program = std::filesystem::absolute(std::getenv("KOLVANELZ_CLI")).string();
    // The argument after the script becomes $0 in sh -c, which spares quoting the path inside the
    // script. The exit status is that of the last command in the pipe, so a failing unpack has to
    // show in the byte count and the contents checked below.
    const RunResult piped = tool_e2e::run_in_folder(
        {"/bin/sh", "-c", "\"$0\" unpack sample.bin 1000 -o - | \"$0\" tiles - -o t.png", program}, folder.path());
    ASSERT_EQ(piped.exit_status, 0) << piped.errors;
    EXPECT_NE(piped.errors.find("standard input: 919 bytes are no whole number of tiles"), std::string::npos)
        << piped.errors;
    const RunResult back = run_cli({"tiles", "--import", "t.png", "-o", "t.bin"}, folder);
    ASSERT_EQ(back.exit_status, 0) << back.errors;
    // 919 bytes are 28 tiles and 23 bytes over. The 9 bytes of padding must be gone for this to
    // match.
    EXPECT_EQ(read_file(folder, "t.bin"), fixtures().text);
}

// --- PNGs from other programs -------------------------------------------

TEST_F(Tiles, ImportsRgbThroughThePaletteAnd8BitIndexed) {
    // A 16x8 image: two tiles, pixel (x, y) of index (x + y) % 16.
    std::vector<uint8_t> indices(16 * 8);
    std::vector<uint8_t> rgb;
    std::vector<uint8_t> rgba;
    std::string expected;
    for (uint32_t y = 0; y < 8; ++y) {
        // The index grows along both axes, so swapped axes would not show here, but the two tiles
        // differ: their first rows start with 0 and with 8.
        for (uint32_t x = 0; x < 16; ++x) indices[y * 16 + x] = static_cast<uint8_t>((x + y) % 16);
    }
    // Builds the tile data in their own order, one tile after the other. The first byte of tile 0
    // holds the pixels 0 and 1 as 0x01, that of tile 1 holds 8 and 9 as 0x89.
    for (uint32_t tile = 0; tile < 2; ++tile) {
        for (uint32_t y = 0; y < 8; ++y) {
            for (uint32_t x = 0; x < 8; x += 2) {
                const uint8_t* pair = &indices[y * 16 + tile * 8 + x];
                expected.push_back(static_cast<char>(pair[0] << 4 | pair[1]));
            }
        }
    }
    for (const uint8_t index : indices) {
        const Rgb colour = palette_colour(index);
        rgb.insert(rgb.end(), colour.begin(), colour.end());
        const Rgb grey = grey_colour(index);
        rgba.insert(rgba.end(), grey.begin(), grey.end());
        rgba.push_back(index == 0 ? 0 : 255);  // index 0 drawn transparent, as editors show it
    }
    std::vector<Rgb> many_colours = grey_ramp();
    // More than 16 entries make libpng write 8 bits a pixel. The pixels still use indices up to
    // 15, so the import has to accept the file.
    many_colours.resize(40, Rgb{1, 2, 3});
    CaseFolder folder;
    folder.populate({{"game.bin", palette_file()},
                     {"rgb.png", make_png(16, 8, PNG_FORMAT_RGB, rgb)},
                     {"rgba.png", make_png(16, 8, PNG_FORMAT_RGBA, rgba)},
                     {"indexed8.png", make_png(16, 8, PNG_FORMAT_RGB_COLORMAP, indices, many_colours)}},
                    {});
    struct Case {
        std::vector<std::string> arguments;
        std::string note;
    };
    // The RGB image is matched against the given palette and the RGBA one against the default
    // greys. The indexed one already holds indices, so its --palette has no effect and a note says
    // so.
    for (const Case& c : {Case{{"tiles", "--import", "rgb.png", "-o", "out.bin", "--palette", "game.bin@10"}, ""},
                          Case{{"tiles", "--import", "rgba.png", "-o", "out.bin"}, ""},
                          Case{{"tiles", "--import", "indexed8.png", "-o", "out.bin", "--palette", "game.bin@10"},
                               "--palette is not used"}}) {
        SCOPED_TRACE(c.arguments[2]);
        const RunResult run = run_cli(c.arguments, folder);
        ASSERT_EQ(run.exit_status, 0) << run.errors;
        if (c.note.empty()) {
            EXPECT_EQ(run.errors, "");
        } else {
            EXPECT_NE(run.errors.find(c.note), std::string::npos) << run.errors;
        }
        EXPECT_EQ(read_file(folder, "out.bin"), expected);
        // The next case writes the same name without -f and would be refused if the file were
        // still there.
        std::filesystem::remove(folder.path() / "out.bin");
    }
}

// --- refusals -----------------------------------------------------------

std::vector<Refusal> refusals() {
    // Status 2 goes with a command line that is wrong in itself, status 1 with trouble found in
    // the files. The palette cases follow from the 0x40 bytes of game.bin: from 0x30 there are 16
    // bytes left where 32 are needed, and 0x40 is the end itself. A 3x1 sprite is 24 pixels wide,
    // which does not divide the 16 of sheet.png. The pixel positions and the index 20 are set in
    // refusal_files() and must change with it.
    return {
        {"no_output", {"tiles", "tiles.bin"}, {}, 2, {"-o OUT.png"}},
        {"import_no_output", {"tiles", "--import", "sheet.png"}, {}, 2, {"-o OUT.bin"}},
        {"bad_sprite", {"tiles", "tiles.bin", "-o", "o.png", "--sprite", "5x1"}, {}, 2, {"--sprite", "5x1"}},
        {"sprite_without_height", {"tiles", "tiles.bin", "-o", "o.png", "--sprite", "2"}, {}, 2, {"WxH"}},
        {"width_zero", {"tiles", "tiles.bin", "-o", "o.png", "--width", "0"}, {}, 2, {"--width"}},
        {"width_with_import", {"tiles", "--import", "sheet.png", "-o", "o.bin", "--width", "4"}, {}, 2, {"--width"}},
        {"bad_palette_offset",
         {"tiles", "tiles.bin", "-o", "o.png", "--palette", "game.bin@1zz"},
         {},
         2,
         {"--palette"}},
        {"palette_past_the_end",
         {"tiles", "tiles.bin", "-o", "o.png", "--palette", "game.bin@30"},
         {},
         1,
         {"game.bin: the palette at 0x30", "only 16"}},
        {"palette_offset_past_the_end",
         {"tiles", "tiles.bin", "-o", "o.png", "--palette", "game.bin@40"},
         {},
         1,
         {"game.bin: the palette's offset 0x40 lies past the end"}},
        {"missing_palette_file", {"tiles", "tiles.bin", "-o", "o.png", "--palette", "none.bin@0"}, {}, 1, {"none.bin"}},
        {"empty_input", {"tiles", "empty.bin", "-o", "o.png"}, {}, 1, {"empty.bin", "empty"}},
        {"missing_input", {"tiles", "gone.bin", "-o", "o.png"}, {}, 1, {"gone.bin"}},
        {"existing_output", {"tiles", "tiles.bin", "-o", "sheet.png"}, {}, 1, {"sheet.png", "already exists"}},
        {"not_a_png", {"tiles", "--import", "tiles.bin", "-o", "o.bin"}, {}, 1, {"tiles.bin", "not a PNG"}},
        {"truncated_png", {"tiles", "--import", "cut.png", "-o", "o.bin"}, {}, 1, {"cut.png"}},
        {"width_not_multiple_of_8",
         {"tiles", "--import", "twelve.png", "-o", "o.bin"},
         {},
         1,
         {"twelve.png", "12x8 pixels", "multiples of 8"}},
        {"sheet_of_no_whole_sprites",
         {"tiles", "--import", "sheet.png", "-o", "o.bin", "--sprite", "3x1"},
         {},
         1,
         {"sheet.png", "multiple of 24"}},
        {"colour_not_in_palette",
         {"tiles", "--import", "red.png", "-o", "o.bin"},
         {},
         1,
         {"red.png", "pixel (5, 2) is #FF0000", "not in the palette"}},
        {"index_above_15",
         {"tiles", "--import", "index20.png", "-o", "o.bin"},
         {},
         1,
         {"index20.png", "pixel (3, 5) has index 20"}},
    };
}

Files refusal_files() {
    // An indexed 16x8 sheet of the grey ramp's colours, as an editor saves one.
    const std::string sheet = make_png(16, 8, PNG_FORMAT_RGB_COLORMAP, std::vector<uint8_t>(16 * 8, 1), grey_ramp());
    std::vector<uint8_t> red(16 * 8 * 3, 0);
    // Pixel (5, 2), at byte (2 * 16 + 5) * 3 = 111. The others stay black, which is in the grey
    // palette, so this is the one pixel the message can name.
    red[(2 * 16 + 5) * 3] = 255;
    std::vector<uint8_t> index20(16 * 8, 2);
    // Pixel (3, 5), at 5 * 16 + 3 = 83; the others have index 2.
    index20[5 * 16 + 3] = 20;
    std::vector<Rgb> colours = grey_ramp();
    // With 32 entries index 20 has a colour and the PNG is valid. It is refused because a tile
    // pixel has 4 bits and ends at 15.
    colours.resize(32, Rgb{9, 9, 9});
    // The cut takes 30 bytes, more than the 12 of the closing IEND chunk, so it reaches into the
    // chunk before it. tiles.bin also serves as the file that is not a PNG, and sheet.png as the
    // output that already exists.
    return {{"tiles.bin", patterned(64)},
            {"empty.bin", ""},
            {"game.bin", palette_file()},
            {"sheet.png", sheet},
            {"cut.png", sheet.substr(0, sheet.size() - 30)},
            {"twelve.png", make_png(12, 8, PNG_FORMAT_RGB_COLORMAP, std::vector<uint8_t>(12 * 8, 0), grey_ramp())},
            {"red.png", make_png(16, 8, PNG_FORMAT_RGB, red)},
            {"index20.png", make_png(16, 8, PNG_FORMAT_RGB_COLORMAP, index20, colours)}};
}

// Does not derive from Tiles, so its test makes the check for Windows itself.
class TilesRefused : public testing::TestWithParam<Refusal> {};

TEST_P(TilesRefused, SaysWhyAndWritesNothing) {
    if (target_is_windows()) GTEST_SKIP() << "the Windows build has no tiles command";
    const Files files = refusal_files();
    // make_png() returns an empty string when it fails, and an empty file would be refused too,
    // but for another reason than the one under test.
    for (const auto& [name, bytes] : files) {
        ASSERT_TRUE(name.find(".png") == std::string::npos || !bytes.empty()) << "libpng did not make " << name;
    }
    expect_refused(GetParam(), files);
}

// Each row of refusals() becomes a test of its own, named by refusal_name.
INSTANTIATE_TEST_SUITE_P(Cases, TilesRefused, testing::ValuesIn(refusals()), refusal_name);

// --- a build without libpng ---------------------------------------------

TEST(TilesUnavailable, TheWindowsBuildSaysSoAndWritesNothing) {
    // The opposite of the skip in Tiles, which is why this is a plain TEST and does not use that
    // fixture.
    if (!target_is_windows()) GTEST_SKIP() << "this build has the tiles command";
    CaseFolder folder;
    folder.populate({{"tiles.bin", patterned(64)}}, {});
    // tiles.bin is no PNG, yet the import must also answer that the command is not available, not
    // that the input is bad.
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"tiles", "tiles.bin", "-o", "o.png"},
                                                      {"tiles", "--import", "tiles.bin", "-o", "o.bin"}}) {
        const RunResult run = run_cli(arguments, folder);
        EXPECT_EQ(run.exit_status, 1) << run.errors;
        EXPECT_NE(run.errors.find("tiles: not available in this build"), std::string::npos) << run.errors;
        // The one file is the tiles.bin put there above, so neither o.png nor o.bin has been made.
        EXPECT_EQ(folder.contents().files.size(), 1u);
    }
}

}  // namespace
}  // namespace cli_e2e
