// The tile functions of kolvanelz_rom: palette words to colours, tile bytes
// to a sheet in the plain and the sprite layouts (the nibble order, where
// each tile lands, the padding), reading sheets back (the refusals with the
// pixel they name) and the round trip on a table of fixtures.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kolvanelz_rom.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The results of the library as values, freed at once.
struct Sheet {
    // A copy of all a render call returns, with one palette index per byte in pixels and the size
    // in pixels, not tiles.
    int32_t status = 0;
    std::string error;
    Bytes pixels;
    uint32_t width = 0;
    uint32_t height = 0;
    uint64_t padding = 0;
};

// Copies before freeing, since the free releases the memory data points to. After a refused call
// the struct is still null with size 0, and the copy is empty.
Bytes take(kolvanelz_rom_bytes* bytes) {
    Bytes copy(bytes->data, bytes->data + bytes->size);
    kolvanelz_rom_bytes_free(bytes);
    return copy;
}

// The width is in tiles. A sprite of 1x1, the default, is the plain layout in which tiles simply
// follow each other along the rows.
Sheet render(const Bytes& tiles, uint32_t width_tiles, uint32_t sprite_width = 1, uint32_t sprite_height = 1) {
    Sheet sheet;
    kolvanelz_rom_bytes indices{};
    kolvanelz_rom_error error{};
    sheet.status = kolvanelz_rom_render_tiles(tiles.data(), tiles.size(), width_tiles, sprite_width, sprite_height,
                                              &indices, &sheet.width, &sheet.height, &sheet.padding, &error);
    sheet.error = error.text;
    sheet.pixels = take(&indices);
    return sheet;
}

struct Tiles {
    int32_t status = 0;
    std::string error;
    Bytes bytes;
};

// Width and height are in pixels here, unlike the tile count render() takes. The library gets no
// length for indices, so the vector must hold width * height bytes whenever the size is one it
// accepts.
Tiles read_back(const Bytes& indices, uint32_t width, uint32_t height, uint32_t sprite_width = 1,
                uint32_t sprite_height = 1) {
    Tiles result;
    kolvanelz_rom_bytes tiles{};
    kolvanelz_rom_error error{};
    result.status =
        kolvanelz_rom_tiles_from_indices(indices.data(), width, height, sprite_width, sprite_height, &tiles, &error);
    result.error = error.text;
    result.bytes = take(&tiles);
    return result;
}

using Palette = std::array<uint8_t, KOLVANELZ_ROM_PALETTE_RGBA_SIZE>;

Palette grey() {
    Palette palette{};
    // EXPECT and not ASSERT, because a failed ASSERT returns without a value and does not compile
    // in a function that returns one.
    EXPECT_EQ(kolvanelz_rom_palette_grey(palette.data(), nullptr), KOLVANELZ_ROM_OK);
    return palette;
}

// One tile whose every pixel is `index`.
Bytes solid_tile(uint8_t index) {
    // Multiplying by 0x11 puts the index in both nibbles, so 0xA gives 0xAA, two pixels of index
    // 10. The index must be at most 15: 16 would give 0x110, cut to 0x10.
    return Bytes(KOLVANELZ_ROM_TILE_BYTES, static_cast<uint8_t>(index * 0x11));
}

// `count` tiles, each filled with its own index (1 to 15, then again), so
// that a tile in the wrong place shows.
Bytes numbered_tiles(uint32_t count) {
    Bytes bytes;
    for (uint32_t tile = 0; tile < count; ++tile) {
        // Starts from 1 to keep a tile apart from empty places, which are index 0. Tile 14 has
        // index 15 and tile 15 has index 1 again, so two tiles that lie 15 apart look the same.
        const Bytes one = solid_tile(static_cast<uint8_t>(tile % 15 + 1));
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    return bytes;
}

// Bytes in which every nibble of every tile differs from its neighbours'.
Bytes patterned(size_t length) {
    Bytes bytes(length);
    // The i / 32 term adds 11 at each new tile. Byte 0 is 5, and byte 32 is 1184 + 11 + 5 = 1200,
    // which leaves 0xB0 in eight bits. The value depends on i alone, so a shorter buffer is the
    // beginning of a longer one.
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(i * 37 + (i / 32) * 11 + 5);
    return bytes;
}

uint8_t at(const Sheet& sheet, uint32_t x, uint32_t y) {
    // vector::at guards the buffer as a whole, not the row: an x at or past the width reads from
    // the next row.
    return sheet.pixels.at(static_cast<size_t>(y) * sheet.width + x);
}

// --- palettes -----------------------------------------------------------

TEST(Palette, WordsBecomeTheConsolesColours) {
    struct Case {
        uint16_t word;
        std::array<uint8_t, 3> rgb;
    };
    // Red is in the lowest nibble, then green, then blue, each a value of 0 to 7 in the upper
    // three bits of its nibble. In 0x0246 the nibble 6 is red 3, 4 is green 2 and 2 is blue 1; 3 *
    // 255 / 7 is 109.3, so red becomes 109.
    const Case cases[] = {
        {0x0EEE, {255, 255, 255}},  // white
        {0x000E, {255, 0, 0}},      // red
        {0x00E0, {0, 255, 0}},      // green
        {0x0E00, {0, 0, 255}},      // blue
        {0x0004, {73, 0, 0}},       // red 2: round(2 * 255 / 7), not 72
        {0x0002, {36, 0, 0}},       // red 1
        {0x0246, {109, 73, 36}},    // red 3, green 2, blue 1
        {0x0A8C, {219, 146, 182}},  // red 6, green 4, blue 5
        {0xF111, {0, 0, 0}},        // only bits the console does not keep
        {0x0000, {0, 0, 0}},
    };
    Bytes words;
    // The words go in high byte first, the order in which the console stores them.
    for (const Case& c : cases)
        words.insert(words.end(), {static_cast<uint8_t>(c.word >> 8), static_cast<uint8_t>(c.word)});
    // Fills up to the 16 words a palette needs; the ten cases give 20 of the 32 bytes. More than
    // 16 cases would be cut off here and the loop below would read past the palette.
    words.resize(KOLVANELZ_ROM_PALETTE_WORDS_SIZE, 0);
    Palette palette{};
    ASSERT_EQ(kolvanelz_rom_palette_from_words(words.data(), words.size(), palette.data(), nullptr), KOLVANELZ_ROM_OK);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(palette[i * 4 + 0], cases[i].rgb[0]);
        EXPECT_EQ(palette[i * 4 + 1], cases[i].rgb[1]);
        EXPECT_EQ(palette[i * 4 + 2], cases[i].rgb[2]);
        // Alpha is 255 for index 0 as well: the palette does not mark it as transparent.
        EXPECT_EQ(palette[i * 4 + 3], 255);
    }
}

TEST(Palette, EachChannelValueRoundsToTheNearest) {
    // Value 6 tells rounding from cutting off: 6 * 255 / 7 is 218.57, so it must be 219 and not
    // 218.
    const uint8_t expected[8] = {0, 36, 73, 109, 146, 182, 219, 255};
    Bytes words(KOLVANELZ_ROM_PALETTE_WORDS_SIZE, 0);
    // The odd bytes are the low halves of the words, where red lies. Shifting by one skips the bit
    // that is not kept, so 7 becomes 0x0E.
    for (size_t v = 0; v < 8; ++v) words[v * 2 + 1] = static_cast<uint8_t>(v << 1);  // red v
    Palette palette{};
    ASSERT_EQ(kolvanelz_rom_palette_from_words(words.data(), words.size(), palette.data(), nullptr), KOLVANELZ_ROM_OK);
    for (size_t v = 0; v < 8; ++v) EXPECT_EQ(palette[v * 4], expected[v]) << v;
}

TEST(Palette, FewerThan32BytesAreRefused) {
    // One byte short of a full palette, the closest length that must be refused.
    const Bytes words(31, 0x0E);
    Palette palette{};
    kolvanelz_rom_error error{};
    EXPECT_EQ(kolvanelz_rom_palette_from_words(words.data(), words.size(), palette.data(), &error),
              KOLVANELZ_ROM_E_PALETTE_SHORT);
    EXPECT_EQ(error.code, KOLVANELZ_ROM_E_PALETTE_SHORT);
    EXPECT_NE(std::string(error.text).find("only 31"), std::string::npos) << error.text;
}

TEST(Palette, GreyRampRunsFromBlackToWhite) {
    const Palette palette = grey();
    for (uint32_t i = 0; i < 16; ++i) {
        // 17 is 255 / 15, so sixteen even steps end exactly at 255 and no two entries share a
        // colour. The round trip through colours below depends on that.
        for (uint32_t channel = 0; channel < 3; ++channel) EXPECT_EQ(palette[i * 4 + channel], i * 17) << i;
        EXPECT_EQ(palette[i * 4 + 3], 255);
    }
    EXPECT_EQ(palette[0], 0);
    EXPECT_EQ(palette[15 * 4], 255);
}

// --- rendering ----------------------------------------------------------

TEST(Render, HighNibbleIsTheLeftPixelAndRowsGoDown) {
    Bytes tile(KOLVANELZ_ROM_TILE_BYTES, 0);
    // A row of a tile is 4 bytes of two pixels each. Byte 13 is therefore the second byte of row
    // 3, with pixel 2 in its high nibble and pixel 3 in its low one.
    tile[3 * 4 + 1] = 0xA7;  // row 3, pixels 2 and 3
    tile[0] = 0x10;          // pixel (0, 0)
    tile[31] = 0x0F;         // pixel (7, 7)
    // The sheet keeps its full width of 16 tiles although one tile is given, hence 128 pixels.
    const Sheet sheet = render(tile, 16);
    ASSERT_EQ(sheet.status, KOLVANELZ_ROM_OK) << sheet.error;
    ASSERT_EQ(sheet.width, 128u);
    ASSERT_EQ(sheet.height, 8u);
    EXPECT_EQ(at(sheet, 2, 3), 0xA);
    EXPECT_EQ(at(sheet, 3, 3), 0x7);
    EXPECT_EQ(at(sheet, 0, 0), 0x1);
    EXPECT_EQ(at(sheet, 1, 0), 0x0);
    EXPECT_EQ(at(sheet, 7, 7), 0xF);
    EXPECT_EQ(at(sheet, 6, 7), 0x0);
    // Counting over the whole sheet shows that nothing was drawn a second time and that the 15
    // places without a tile stay 0.
    int lit = 0;
    for (const uint8_t index : sheet.pixels) lit += index != 0;
    EXPECT_EQ(lit, 4);
}

TEST(Render, RgbaGoesThroughThePalette) {
    Bytes words(KOLVANELZ_ROM_PALETTE_WORDS_SIZE, 0);
    // The first byte of word 3 is its high half, so the word is 0x0E00.
    words[3 * 2] = 0x0E;  // index 3 blue
    Palette palette{};
    ASSERT_EQ(kolvanelz_rom_palette_from_words(words.data(), words.size(), palette.data(), nullptr), KOLVANELZ_ROM_OK);
    Bytes tile(KOLVANELZ_ROM_TILE_BYTES, 0);
    // Index 3 on the left and index 0 on the right, so the first two pixels go through different
    // palette entries.
    tile[0] = 0x30;
    kolvanelz_rom_bytes rgba{};
    uint32_t width = 0;
    uint32_t height = 0;
    // The padding and the error may be left null, as here.
    ASSERT_EQ(kolvanelz_rom_render_tiles_rgba(tile.data(), tile.size(), 1, 1, 1, palette.data(), &rgba, &width, &height,
                                              nullptr, nullptr),
              KOLVANELZ_ROM_OK);
    const Bytes pixels = take(&rgba);
    ASSERT_EQ(pixels.size(), 8u * 8u * 4u);
    // Eight bytes are two pixels: opaque blue, then opaque black. Index 0 is drawn with alpha 255,
    // not left transparent.
    EXPECT_EQ((Bytes{pixels.begin(), pixels.begin() + 8}), (Bytes{0, 0, 255, 255, 0, 0, 0, 255}));
}

// Where each tile of a sheet lands, by its number, in sheets of two sprites
// to a row: the tiles of a sprite go down its first column, then the next.
TEST(Render, SpriteTilesGoColumnByColumn) {
    struct Case {
        uint32_t width_tiles, sprite_width, sprite_height;
        uint32_t tiles;
        std::vector<std::string> rows;  // the tile number + 1 at each place, '.' for none
    };
    // In the case of five tiles in 2x2 sprites, tiles 1 to 4 fill the first sprite down its
    // columns and tile 5 starts the next one at the top of column 2. A sprite wider than the row,
    // as 3x1 in a width of 1, still gets one sprite per row.
    const Case cases[] = {
        {4, 1, 1, 6, {"1234", "56.."}},
        {4, 2, 2, 8, {"1357", "2468"}},
        {4, 2, 2, 5, {"135.", "24.."}},
        {2, 2, 2, 5, {"13", "24", "5.", ".."}},
        {6, 3, 2, 12, {"13579;", "2468:<"}},
        {2, 1, 3, 6, {"14", "25", "36"}},
        {8, 4, 1, 8, {"12345678"}},
        {4, 4, 4, 16, {"159=", "26:>", "37;?", "48<@"}},
        // A width that is no multiple of the sprite's holds whole sprites only.
        {5, 2, 2, 4, {"13..", "24.."}},
        {1, 3, 1, 3, {"123"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sprite_width) + "x" + std::to_string(c.sprite_height) + " in " +
                     std::to_string(c.width_tiles) + " tiles");
        const Sheet sheet = render(numbered_tiles(c.tiles), c.width_tiles, c.sprite_width, c.sprite_height);
        ASSERT_EQ(sheet.status, KOLVANELZ_ROM_OK) << sheet.error;
        // The rows of the case also give the expected size, so a sprite begun but not filled still
        // counts at its full height.
        ASSERT_EQ(sheet.width, c.rows[0].size() * 8);
        ASSERT_EQ(sheet.height, c.rows.size() * 8);
        for (uint32_t row = 0; row < c.rows.size(); ++row) {
            for (uint32_t column = 0; column < c.rows[row].size(); ++column) {
                const char place = c.rows[row][column];
                // Tile numbers past 9 go on through the characters after '9' in ASCII: ':' is tile
                // 9 counted from 0 and '@' is tile 15.
                const int tile = place == '.' ? -1 : place - '1';
                // The same formula as in numbered_tiles(); the two must change together.
                const uint8_t expected = tile < 0 ? 0 : static_cast<uint8_t>(tile % 15 + 1);
                // Every pixel of the place, so a tile cut in two shows too.
                for (uint32_t y = 0; y < 8; ++y) {
                    for (uint32_t x = 0; x < 8; ++x) {
                        ASSERT_EQ(at(sheet, column * 8 + x, row * 8 + y), expected)
                            << "place (" << column << ", " << row << ")";
                    }
                }
            }
        }
    }
}

TEST(Render, LengthNotAMultipleOf32IsPaddedWithIndex0) {
    struct Case {
        size_t length;
        uint64_t padding;
        uint32_t height;
    };
    // 16 * 32 + 2 bytes are 16 full tiles and 2 bytes of a 17th, so 30 bytes are added and a
    // second row begins, 16 pixels high. No bytes at all are accepted and give a sheet of height 0
    // that keeps its width.
    for (const Case& c :
         {Case{0, 0, 0}, Case{1, 31, 8}, Case{31, 1, 8}, Case{32, 0, 8}, Case{33, 31, 8}, Case{16 * 32 + 2, 30, 16}}) {
        SCOPED_TRACE(c.length);
        // With each nibble at 15, pixels that come from the input cannot be taken for padding.
        const Bytes bytes(c.length, 0xFF);
        const Sheet sheet = render(bytes, 16);
        ASSERT_EQ(sheet.status, KOLVANELZ_ROM_OK) << sheet.error;
        EXPECT_EQ(sheet.padding, c.padding);
        EXPECT_EQ(sheet.width, 128u);
        EXPECT_EQ(sheet.height, c.height);
        size_t lit = 0;
        for (const uint8_t index : sheet.pixels) lit += index == 15;
        // Two pixels for each input byte, so none was lost and none of the padding took a value
        // other than 0 that would count here.
        EXPECT_EQ(lit, c.length * 2);
    }
}

TEST(Render, LayoutsOutOfRangeAreRefused) {
    struct Case {
        uint32_t width_tiles, sprite_width, sprite_height;
        std::string text;
    };
    for (const Case& c : {Case{0, 1, 1, "0 tiles to a row"}, Case{4097, 1, 1, "4097 tiles"},
                          Case{16, 0, 1, "0x1 tiles"}, Case{16, 5, 1, "5x1"}, Case{16, 2, 5, "2x5"}}) {
        // The tile bytes are two whole tiles, which leaves the layout as the reason for a refusal.
        const Sheet sheet = render(patterned(64), c.width_tiles, c.sprite_width, c.sprite_height);
        EXPECT_EQ(sheet.status, KOLVANELZ_ROM_E_TILE_LAYOUT) << c.text;
        EXPECT_NE(sheet.error.find(c.text), std::string::npos) << sheet.error;
        EXPECT_TRUE(sheet.pixels.empty());
    }
}

TEST(Render, SheetSizeAgreesWithTheSheet) {
    uint32_t width = 0;
    uint32_t height = 0;
    // 161 bytes round up to six tiles. A width of 3 holds one 2x2 sprite, so the sheet is 2 tiles
    // wide, and six tiles need two sprites of 4 tiles each.
    ASSERT_EQ(kolvanelz_rom_tile_sheet_size(5 * 32 + 1, 3, 2, 2, &width, &height, nullptr), KOLVANELZ_ROM_OK);
    EXPECT_EQ(width, 16u);   // one sprite to a row
    EXPECT_EQ(height, 32u);  // six tiles: two sprites, the second in the next row
    const Sheet sheet = render(patterned(5 * 32 + 1), 3, 2, 2);
    EXPECT_EQ(sheet.width, width);
    EXPECT_EQ(sheet.height, height);
    // A length no image can hold.
    kolvanelz_rom_error error{};
    // Rounding this length up to whole tiles by adding 31 would wrap to 30, so the size has to be
    // refused and not computed that way.
    EXPECT_EQ(kolvanelz_rom_tile_sheet_size(UINT64_MAX, 1, 1, 1, &width, &height, &error),
              KOLVANELZ_ROM_E_TILE_TOO_LARGE);
}

// --- reading a sheet back -----------------------------------------------

TEST(ReadBack, RefusesImagesOfNoWholeTilesOrSprites) {
    struct Case {
        uint32_t width, height, sprite_width, sprite_height;
        std::string text;
    };
    // The first four sizes fail for plain tiles. The others are whole tiles but not whole sprites:
    // 24 pixels are three tiles where a 2-tile sprite needs multiples of 16, and in the last case
    // the width fits and the height does not.
    for (const Case& c : {Case{12, 8, 1, 1, "12x8 pixels"}, Case{8, 20, 1, 1, "8x20"}, Case{0, 8, 1, 1, "0x8"},
                          Case{8, 0, 1, 1, "8x0"}, Case{24, 16, 2, 2, "multiple of 16"},
                          Case{16, 24, 2, 2, "multiple of 16"}, Case{24, 8, 3, 2, "height that is a multiple of 16"}}) {
        // With a side of 0 the vector is empty and its data may be null, so the size must be
        // refused before a pixel is read.
        const Bytes indices(static_cast<size_t>(c.width) * c.height, 0);
        const Tiles tiles = read_back(indices, c.width, c.height, c.sprite_width, c.sprite_height);
        EXPECT_EQ(tiles.status, KOLVANELZ_ROM_E_TILE_IMAGE_SIZE) << c.text;
        EXPECT_NE(tiles.error.find(c.text), std::string::npos) << tiles.error;
        EXPECT_TRUE(tiles.bytes.empty());
    }
}

TEST(ReadBack, NamesTheFirstPixelWhoseIndexIsAbove15) {
    Bytes indices(16 * 16, 3);
    // Set first and with the larger value, so neither the order of writing nor the size of the
    // index can explain which pixel is named.
    indices[9 * 16 + 5] = 200;  // (5, 9)
    indices[1 * 16 + 7] = 16;   // (7, 1): the first in rows top to bottom
    const Tiles tiles = read_back(indices, 16, 16);
    EXPECT_EQ(tiles.status, KOLVANELZ_ROM_E_TILE_INDEX);
    EXPECT_NE(tiles.error.find("pixel (7, 1) has index 16"), std::string::npos) << tiles.error;
    // 15 is the highest index four bits can hold. With this pixel in range, the search has to go
    // on to the next bad one.
    indices[1 * 16 + 7] = 15;
    EXPECT_NE(read_back(indices, 16, 16).error.find("pixel (5, 9) has index 200"), std::string::npos);
}

TEST(ReadBack, PlacesNoTileFillsComeBackAsBlankTiles) {
    // Three tiles at two to a row leave the fourth place of the sheet empty. An image does not
    // record which places were filled, so four tiles come back.
    const Bytes bytes = patterned(3 * 32);
    const Sheet sheet = render(bytes, 2);
    ASSERT_EQ(sheet.height, 16u);
    const Tiles tiles = read_back(sheet.pixels, sheet.width, sheet.height);
    ASSERT_EQ(tiles.status, KOLVANELZ_ROM_OK) << tiles.error;
    Bytes expected = bytes;
    expected.resize(4 * 32, 0);
    EXPECT_EQ(tiles.bytes, expected);
}

// The round trip on every fixture: the bytes read back from a sheet begin
// with the bytes rendered, the rest (padding and unfilled places) is index 0,
// and the sheet's size for the rendered length at the image's width is the
// image's own, which is how a caller that kept the length cuts the rest off.
TEST(RoundTrip, EveryFixtureComesBack) {
    // fills_layout asks for exact equality of the bytes. When it is false that stronger check is
    // left out, while the comparison of the beginning and the zeros after it still runs.
    struct Fixture {
        std::string name;
        Bytes bytes;
        uint32_t width_tiles, sprite_width, sprite_height;
        bool fills_layout;
    };
    std::vector<Fixture> fixtures = {
        {"one tile", patterned(32), 1, 1, 1, true},
        {"a row of 16", patterned(16 * 32), 16, 1, 1, true},
        {"three rows", patterned(48 * 32), 16, 1, 1, true},
        {"a partial row", patterned(19 * 32), 16, 1, 1, false},
        {"a partial tile", patterned(16 * 32 + 7), 16, 1, 1, false},
        {"one byte", patterned(1), 16, 1, 1, false},
        {"every index", numbered_tiles(30), 15, 1, 1, true},
        {"a partial sprite", patterned(5 * 32), 4, 2, 2, false},
        {"width not a multiple of the sprite", patterned(18 * 32), 7, 3, 3, false},
    };
    for (uint32_t w = 1; w <= 4; ++w) {
        for (uint32_t h = 1; h <= 4; ++h) {
            // Three sprites to a row, two rows.
            fixtures.push_back({std::to_string(w) + "x" + std::to_string(h) + " sprites", patterned(6 * w * h * 32),
                                3 * w, w, h, true});
        }
    }
    const Palette palette = grey();
    for (const Fixture& f : fixtures) {
        SCOPED_TRACE(f.name);
        const Sheet sheet = render(f.bytes, f.width_tiles, f.sprite_width, f.sprite_height);
        ASSERT_EQ(sheet.status, KOLVANELZ_ROM_OK) << sheet.error;
        // Uses the size of the sheet, not the requested width: a width of 7 tiles with 3x3 sprites
        // gives a sheet only 6 tiles wide.
        const Tiles tiles = read_back(sheet.pixels, sheet.width, sheet.height, f.sprite_width, f.sprite_height);
        ASSERT_EQ(tiles.status, KOLVANELZ_ROM_OK) << tiles.error;
        if (f.fills_layout) {
            EXPECT_EQ(tiles.bytes, f.bytes);
        }
        // Must hold before the next line, which steps that many bytes into the result.
        ASSERT_GE(tiles.bytes.size(), f.bytes.size());
        EXPECT_EQ(Bytes(tiles.bytes.begin(), tiles.bytes.begin() + static_cast<ptrdiff_t>(f.bytes.size())), f.bytes);
        for (size_t i = f.bytes.size(); i < tiles.bytes.size(); ++i) ASSERT_EQ(tiles.bytes[i], 0) << i;
        uint32_t width = 0;
        uint32_t height = 0;
        // Starts from the image's own width in tiles, as a caller would who has the image and the
        // length but not the width first asked for.
        ASSERT_EQ(kolvanelz_rom_tile_sheet_size(f.bytes.size(), sheet.width / 8, f.sprite_width, f.sprite_height,
                                                &width, &height, nullptr),
                  KOLVANELZ_ROM_OK);
        EXPECT_EQ(width, sheet.width);
        EXPECT_EQ(height, sheet.height);

        // The same through colours: RGBA through the grey ramp and back.
        kolvanelz_rom_bytes rgba{};
        // Writes width and height again. They are the size passed to the conversion below.
        ASSERT_EQ(
            kolvanelz_rom_render_tiles_rgba(f.bytes.data(), f.bytes.size(), f.width_tiles, f.sprite_width,
                                            f.sprite_height, palette.data(), &rgba, &width, &height, nullptr, nullptr),
            KOLVANELZ_ROM_OK);
        const Bytes pixels = take(&rgba);
        kolvanelz_rom_bytes indices{};
        ASSERT_EQ(kolvanelz_rom_indices_from_rgb(pixels.data(), width, height, 4, palette.data(), &indices, nullptr),
                  KOLVANELZ_ROM_OK);
        // Index 0 comes back through its opaque black and not through transparency, which works
        // because the grey ramp has black just once.
        EXPECT_EQ(take(&indices), sheet.pixels);
    }
}

// --- colours to indices -------------------------------------------------

TEST(Colours, ExactColourGivesTheLowestIndex) {
    Palette palette = grey();
    palette[9 * 4 + 0] = palette[9 * 4 + 1] = palette[9 * 4 + 2] = 0;  // index 9 black, as index 0
    // Four pixels of three bytes without alpha: black, white, 34 = 2 * 17, and black again. Both
    // blacks have to give 0, though index 9 would match as well.
    const Bytes rgb = {0, 0, 0, 255, 255, 255, 34, 34, 34, 0, 0, 0};
    kolvanelz_rom_bytes indices{};
    ASSERT_EQ(kolvanelz_rom_indices_from_rgb(rgb.data(), 4, 1, 3, palette.data(), &indices, nullptr), KOLVANELZ_ROM_OK);
    EXPECT_EQ(take(&indices), (Bytes{0, 15, 2, 0}));
}

TEST(Colours, TransparentIsIndex0AndOtherAlphaOrColoursAreRefused) {
    const Palette palette = grey();
    struct Case {
        Bytes pixel;  // RGBA of pixel (1, 2) of a 3x3 image of white
        int32_t status;
        std::string text;
    };
    // The first colour is not in the palette, yet alpha 0 makes it index 0 whatever its colour.
    // 17, 17, 17 is index 1, so there the half alpha alone is refused. The last is one off in red,
    // which shows that no nearest colour is taken.
    for (const Case& c : {Case{{10, 20, 30, 0}, KOLVANELZ_ROM_OK, ""},
                          Case{{255, 0, 0, 255},
                               KOLVANELZ_ROM_E_TILE_COLOUR,
                               "pixel (1, 2) is #FF0000, a colour that is not in the palette"},
                          Case{{17, 17, 17, 128}, KOLVANELZ_ROM_E_TILE_COLOUR, "pixel (1, 2) is #111111 at alpha 128"},
                          Case{{16, 17, 17, 255}, KOLVANELZ_ROM_E_TILE_COLOUR, "#101111"}}) {
        // White in each byte gives alpha 255 too, so the pixels around the tested one are valid
        // and become index 15.
        Bytes image(3 * 3 * 4, 255);
        // Pixel (1, 2) is number 2 * 3 + 1 = 7 in the image and starts at byte 28.
        std::copy(c.pixel.begin(), c.pixel.end(), image.begin() + (2 * 3 + 1) * 4);
        kolvanelz_rom_bytes indices{};
        kolvanelz_rom_error error{};
        EXPECT_EQ(kolvanelz_rom_indices_from_rgb(image.data(), 3, 3, 4, palette.data(), &indices, &error), c.status);
        if (c.status == KOLVANELZ_ROM_OK) {
            const Bytes result = take(&indices);
            EXPECT_EQ(result[2 * 3 + 1], 0);
            EXPECT_EQ(result[0], 15);
        } else {
            EXPECT_NE(std::string(error.text).find(c.text), std::string::npos) << error.text;
            // A refusal leaves no buffer behind, so this branch has nothing to free.
            EXPECT_EQ(indices.data, nullptr);
        }
    }
}

}  // namespace
