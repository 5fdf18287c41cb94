// Where each tile of a sheet lies: the plain layout (tiles left to right,
// rows top to bottom) and the sprite layout, in which the sheet holds whole
// sprites left to right, rows of sprites top to bottom, and the tiles of a
// sprite go column by column (down the first column, then down the next), as
// the console reads a sprite's tiles. The plain layout is the sprite layout
// of 1x1.
#pragma once

#include <cstdint>

#include "kolvanelz_rom.h"

namespace kolvanelz_rom::tiles {

struct SheetLayout {
    uint32_t sprite_width = 1;  // tiles
    uint32_t sprite_height = 1;
    uint32_t sprites_per_row = 1;

    uint32_t tiles_per_sprite() const { return sprite_width * sprite_height; }
    uint32_t width_pixels() const;
    uint32_t sprite_height_pixels() const;
    // The pixel of the top left corner of tile `tile` of the sheet.
    uint64_t tile_x(uint64_t tile) const;
    uint64_t tile_y(uint64_t tile) const;
};

// The layout of a sheet `width_tiles` wide with sprites of the given size;
// KOLVANELZ_ROM_E_TILE_LAYOUT (with the text) when out of range.
int32_t layout_for_width(uint32_t width_tiles, uint32_t sprite_width, uint32_t sprite_height, SheetLayout* layout,
                         kolvanelz_rom_error* error);

// The layout of an image of the given size in pixels;
// KOLVANELZ_ROM_E_TILE_IMAGE_SIZE when it holds no whole number of sprites
// each way.
int32_t layout_for_image(uint32_t width, uint32_t height, uint32_t sprite_width, uint32_t sprite_height,
                         SheetLayout* layout, kolvanelz_rom_error* error);

// The height in pixels of the sheet of `tile_count` tiles;
// KOLVANELZ_ROM_E_TILE_TOO_LARGE past the largest image height (2^31 - 1,
// as in PNG) or past what memory can address as RGBA.
int32_t sheet_height(const SheetLayout& layout, uint64_t tile_count, uint32_t* height, kolvanelz_rom_error* error);

// Tiles that `length` bytes fill or start.
inline uint64_t tiles_of_length(uint64_t length) {
    return length / KOLVANELZ_ROM_TILE_BYTES + (length % KOLVANELZ_ROM_TILE_BYTES != 0 ? 1 : 0);
}

}  // namespace kolvanelz_rom::tiles
