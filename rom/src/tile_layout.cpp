// Tile positions in a sheet: see tile_layout.hpp.
#include "tile_layout.hpp"

#include <cstddef>

#include "tile_format.hpp"
#include "tile_results.hpp"

namespace kolvanelz_rom::tiles {

namespace {

constexpr uint32_t largest_image_side = 0x7FFFFFFF;  // PNG's limit

// Refusing 0 here matters beyond the message: the sprite's sides are divisors in both layout
// functions and in the tile positions.
int32_t check_sprite(uint32_t sprite_width, uint32_t sprite_height, kolvanelz_rom_error* error) {
    constexpr uint32_t largest = KOLVANELZ_ROM_TILE_MAX_SPRITE_SIDE;
    if (sprite_width < 1 || sprite_width > largest || sprite_height < 1 || sprite_height > largest) {
        return fail(error, KOLVANELZ_ROM_E_TILE_LAYOUT, "a sprite of %ux%u tiles: a sprite has 1 to %u tiles each way",
                    sprite_width, sprite_height, largest);
    }
    return KOLVANELZ_ROM_OK;
}

}  // namespace

uint32_t SheetLayout::width_pixels() const {
    return sprites_per_row * sprite_width * tile_side;
}

uint32_t SheetLayout::sprite_height_pixels() const {
    return sprite_height * tile_side;
}

// Tiles are numbered sprite by sprite, and down the columns within a sprite, so dividing by the
// sprite's height gives the column. With sprites of 2x3 tiles, 4 to a row, tile 10 is tile 4 of
// sprite 1: column 4 / 3 = 1, so x is (1 * 2 + 1) * 8 = 24.
uint64_t SheetLayout::tile_x(uint64_t tile) const {
    const uint64_t sprite = tile / tiles_per_sprite();
    const uint64_t column = (tile % tiles_per_sprite()) / sprite_height;
    return ((sprite % sprites_per_row) * sprite_width + column) * tile_side;
}

// The remainder that tile_x() drops is the row within the sprite. For the same tile 10, sprite 1
// is in the first row of sprites and 4 % 3 = 1, so y is 8.
uint64_t SheetLayout::tile_y(uint64_t tile) const {
    const uint64_t sprite = tile / tiles_per_sprite();
    const uint64_t row = (tile % tiles_per_sprite()) % sprite_height;
    return ((sprite / sprites_per_row) * sprite_height + row) * tile_side;
}

// layout is written only once both checks pass, so a refusal leaves it as it was. With sprites 4
// tiles wide, a width of 10 gives 2 sprites to a row, a sheet 8 tiles wide; a width of 3 still
// gives one sprite, wider than asked.
int32_t layout_for_width(uint32_t width_tiles, uint32_t sprite_width, uint32_t sprite_height, SheetLayout* layout,
                         kolvanelz_rom_error* error) {
    if (width_tiles < 1 || width_tiles > KOLVANELZ_ROM_TILE_MAX_WIDTH_TILES) {
        return fail(error, KOLVANELZ_ROM_E_TILE_LAYOUT, "a sheet of %u tiles to a row: 1 to %u tiles", width_tiles,
                    KOLVANELZ_ROM_TILE_MAX_WIDTH_TILES);
    }
    if (const int32_t status = check_sprite(sprite_width, sprite_height, error); status != KOLVANELZ_ROM_OK) {
        return status;
    }
    layout->sprite_width = sprite_width;
    layout->sprite_height = sprite_height;
    // Whole sprites only: a width that is no multiple of the sprite's is cut
    // down to one, but never below one sprite.
    layout->sprites_per_row = width_tiles >= sprite_width ? width_tiles / sprite_width : 1;
    return KOLVANELZ_ROM_OK;
}

int32_t layout_for_image(uint32_t width, uint32_t height, uint32_t sprite_width, uint32_t sprite_height,
                         SheetLayout* layout, kolvanelz_rom_error* error) {
    // Must come first: a sprite side of 0 would make across or down 0, and the remainders below
    // would divide by it.
    if (const int32_t status = check_sprite(sprite_width, sprite_height, error); status != KOLVANELZ_ROM_OK) {
        return status;
    }
    const uint32_t across = sprite_width * tile_side;
    const uint32_t down = sprite_height * tile_side;
    // Zero sides are tested apart because 0 is a multiple of everything and would pass the
    // remainders.
    if (width == 0 || height == 0 || width % across != 0 || height % down != 0) {
        if (across == tile_side && down == tile_side) {
            return fail(error, KOLVANELZ_ROM_E_TILE_IMAGE_SIZE,
                        "the image is %ux%u pixels: tiles need a width and a height that are multiples of 8", width,
                        height);
        }
        return fail(error, KOLVANELZ_ROM_E_TILE_IMAGE_SIZE,
                    "the image is %ux%u pixels: sprites of %ux%u tiles need a width that is a multiple of %u and "
                    "a height that is a multiple of %u",
                    width, height, sprite_width, sprite_height, across, down);
    }
    // Only the width is limited here, by the same number of tiles as in layout_for_width(); the
    // height is bounded only by its type.
    if (width / tile_side > KOLVANELZ_ROM_TILE_MAX_WIDTH_TILES) {
        return fail(error, KOLVANELZ_ROM_E_TILE_TOO_LARGE, "the image is %u pixels wide: a sheet has at most %u", width,
                    KOLVANELZ_ROM_TILE_MAX_WIDTH_TILES * tile_side);
    }
    layout->sprite_width = sprite_width;
    layout->sprite_height = sprite_height;
    layout->sprites_per_row = width / across;
    return KOLVANELZ_ROM_OK;
}

// Expects a layout filled by one of the functions above, whose sides and sprites_per_row are at
// least 1, since all of them end up as divisors.
int32_t sheet_height(const SheetLayout& layout, uint64_t tile_count, uint32_t* height, kolvanelz_rom_error* error) {
    const uint64_t tiles_per_row = static_cast<uint64_t>(layout.sprites_per_row) * layout.tiles_per_sprite();
    // Rounds up without adding to tile_count first, which could wrap near the top of its range.
    // With 24 tiles to a row of sprites, 25 tiles take 2 rows, and 0 tiles give 0 rows and a
    // height of 0.
    const uint64_t rows = tile_count / tiles_per_row + (tile_count % tiles_per_row != 0 ? 1 : 0);
    const uint64_t pixels_down = layout.sprite_height_pixels();
    // Four bytes a pixel must be addressable for the RGBA sheet.
    const uint64_t addressable_rows = static_cast<uint64_t>(SIZE_MAX) / 4 / layout.width_pixels() / pixels_down;
    // Rows are compared with divided limits instead of multiplying first, so the product below
    // cannot overflow and fits in 32 bits.
    if (rows > largest_image_side / pixels_down || rows > addressable_rows) {
        return fail(error, KOLVANELZ_ROM_E_TILE_TOO_LARGE,
                    "%llu tiles at %u pixels wide make a sheet taller or larger than an image can be",
                    static_cast<unsigned long long>(tile_count), layout.width_pixels());
    }
    *height = static_cast<uint32_t>(rows * pixels_down);
    return KOLVANELZ_ROM_OK;
}

}  // namespace kolvanelz_rom::tiles
