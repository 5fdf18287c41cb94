// Tile bytes to a sheet and back (kolvanelz_rom.h, "Tiles").
//
// Rendering decodes each tile into its place in the sheet (tile_layout.hpp):
// the sheet starts all index 0, so the padding of a last partial tile and
// the places no tile fills need no work of their own. Reading a sheet back
// checks every index first, in rows top to bottom, so the first bad pixel is
// the one named, then packs each tile's rows from its place.
#include <cstdint>
#include <cstring>

#include "kolvanelz_rom.h"
#include "tile_format.hpp"
#include "tile_layout.hpp"
#include "tile_results.hpp"

namespace kolvanelz_rom::tiles {
namespace {

// Turns packed tile bytes into a sheet with one index byte per pixel, and such a sheet back into
// tile bytes. Rendering measures first, then allocates, then decodes: sheet_of_length() fills a
// Sheet with the layout and its size in pixels, render() allocates from that size, and
// decode_tiles() asks the layout where each tile goes. The size query uses the same measuring
// step, so it agrees with what rendering produces. The way back takes its layout from the image's
// own size and needs no Sheet.
struct Sheet {
    SheetLayout layout;
    uint32_t width = 0;
    uint32_t height = 0;
};

// The layout has to be filled first, since both width and height are worked out from it. On
// failure the sheet may be half filled, so callers return without reading it.
int32_t sheet_of_length(uint64_t length, uint32_t width_tiles, uint32_t sprite_width, uint32_t sprite_height,
                        Sheet* sheet, kolvanelz_rom_error* error) {
    if (const int32_t status = layout_for_width(width_tiles, sprite_width, sprite_height, &sheet->layout, error);
        status != KOLVANELZ_ROM_OK) {
        return status;
    }
    sheet->width = sheet->layout.width_pixels();
    return sheet_height(sheet->layout, tiles_of_length(length), &sheet->height, error);
}

void decode_tiles(const uint8_t* tiles, uint64_t length, const Sheet& sheet, uint8_t* indices) {
    const uint64_t count = tiles_of_length(length);
    for (uint64_t tile = 0; tile < count; ++tile) {
        // Both positions are in pixels, not tiles, as they are added to pixel offsets below.
        const uint64_t left = sheet.layout.tile_x(tile);
        const uint64_t top = sheet.layout.tile_y(tile);
        const uint64_t start = tile * tile_bytes;
        // The last tile of a length that is no multiple of 32 stops short;
        // what it lacks stays index 0.
        const uint64_t available = length - start < tile_bytes ? length - start : tile_bytes;
        for (uint64_t i = 0; i < available; ++i) {
            const uint8_t byte = tiles[start + i];
            // A tile row is 4 bytes of two pixels each, so byte 13 lands in row 3, at columns 2
            // and 3 of the tile. The sum is done in 64 bits because top and left are.
            uint8_t* pixel =
                indices + (top + i / bytes_per_tile_row) * sheet.width + left + (i % bytes_per_tile_row) * 2;
            pixel[0] = left_pixel(byte);
            pixel[1] = right_pixel(byte);
        }
    }
}

// How many bytes the last tile lacks: a length of 70 makes 3 tiles, and 3 * 32 - 70 = 26. A
// multiple of 32 gives 0.
uint64_t padding_of(uint64_t length) {
    return tiles_of_length(length) * tile_bytes - length;
}

// Shared by the index and the RGBA output. On success the caller owns the bytes in *indices and
// *sheet is complete; on failure there is nothing to free.
int32_t render(const uint8_t* tiles, uint64_t length, uint32_t width_tiles, uint32_t sprite_width,
               uint32_t sprite_height, kolvanelz_rom_bytes* indices, Sheet* sheet, kolvanelz_rom_error* error) {
    // Null tiles are allowed with a length of 0, because decode_tiles() then reads nothing.
    if (tiles == nullptr && length != 0) return fail_argument(error, "no tile bytes given");
    if (const int32_t status = sheet_of_length(length, width_tiles, sprite_width, sprite_height, sheet, error);
        status != KOLVANELZ_ROM_OK) {
        return status;
    }
    // Widened first, so that the product of two 32-bit sizes cannot wrap.
    const uint64_t pixels = static_cast<uint64_t>(sheet->width) * sheet->height;
    if (const int32_t status = allocate(pixels, indices, error); status != KOLVANELZ_ROM_OK) return status;
    decode_tiles(tiles, length, *sheet, indices->data);
    return KOLVANELZ_ROM_OK;
}

// Runs only after success, so a failed call leaves the caller's size variables as they were. width
// and height must not be null, which the exported functions check; padding may be.
void report(const Sheet& sheet, uint64_t length, uint32_t* width, uint32_t* height, uint64_t* padding) {
    *width = sheet.width;
    *height = sheet.height;
    if (padding != nullptr) *padding = padding_of(length);
}

}  // namespace
}  // namespace kolvanelz_rom::tiles

using namespace kolvanelz_rom::tiles;

// Does the measuring part of a render without allocating pixels or needing the tile bytes, so a
// caller can learn the sheet's size from a length alone.
extern "C" KOLVANELZ_ROM_API int32_t kolvanelz_rom_tile_sheet_size(uint64_t length, uint32_t width_tiles,
                                                                   uint32_t sprite_width, uint32_t sprite_height,
                                                                   uint32_t* width, uint32_t* height,
                                                                   kolvanelz_rom_error* error) {
    if (width == nullptr || height == nullptr) return fail_argument(error, "nowhere to put the sheet's size");
    Sheet sheet;
    if (const int32_t status = sheet_of_length(length, width_tiles, sprite_width, sprite_height, &sheet, error);
        status != KOLVANELZ_ROM_OK) {
        return status;
    }
    report(sheet, length, width, height, nullptr);
    return KOLVANELZ_ROM_OK;
}

extern "C" KOLVANELZ_ROM_API int32_t kolvanelz_rom_render_tiles(const uint8_t* tiles, uint64_t length,
                                                                uint32_t width_tiles, uint32_t sprite_width,
                                                                uint32_t sprite_height, kolvanelz_rom_bytes* indices,
                                                                uint32_t* width, uint32_t* height, uint64_t* padding,
                                                                kolvanelz_rom_error* error) {
    // padding is left out of this check because report() skips it when it is null.
    if (indices == nullptr || width == nullptr || height == nullptr) {
        return fail_argument(error, "nowhere to put the sheet");
    }
    Sheet sheet;
    if (const int32_t status = render(tiles, length, width_tiles, sprite_width, sprite_height, indices, &sheet, error);
        status != KOLVANELZ_ROM_OK) {
        return status;
    }
    report(sheet, length, width, height, padding);
    return KOLVANELZ_ROM_OK;
}

// Renders to a temporary index sheet first, then replaces each index by its four palette bytes.
// While it runs, both buffers are held, five bytes per pixel in all.
extern "C" KOLVANELZ_ROM_API int32_t
kolvanelz_rom_render_tiles_rgba(const uint8_t* tiles, uint64_t length, uint32_t width_tiles, uint32_t sprite_width,
                                uint32_t sprite_height, const uint8_t* palette_rgba, kolvanelz_rom_bytes* rgba,
                                uint32_t* width, uint32_t* height, uint64_t* padding, kolvanelz_rom_error* error) {
    if (palette_rgba == nullptr) return fail_argument(error, "no palette given");
    if (rgba == nullptr || width == nullptr || height == nullptr) {
        return fail_argument(error, "nowhere to put the sheet");
    }
    Sheet sheet;
    kolvanelz_rom_bytes indices{};
    if (const int32_t status = render(tiles, length, width_tiles, sprite_width, sprite_height, &indices, &sheet, error);
        status != KOLVANELZ_ROM_OK) {
        return status;
    }
    // A failure here does not return at once: the temporary indices still have to be freed at the
    // end, on both paths.
    const int32_t status = allocate(indices.size * 4, rgba, error);
    if (status == KOLVANELZ_ROM_OK) {
        // Index 5, for example, copies palette bytes 20 to 23, alpha included.
        for (uint64_t i = 0; i < indices.size; ++i)
            std::memcpy(rgba->data + i * 4, palette_rgba + indices.data[i] * 4, 4);
        report(sheet, length, width, height, padding);
    }
    kolvanelz_rom_bytes_free(&indices);
    return status;
}

// The reverse of rendering. The tiles come out in the layout's order, so the sprite size must be
// the one the sheet was rendered with to get the same byte order back.
extern "C" KOLVANELZ_ROM_API int32_t kolvanelz_rom_tiles_from_indices(const uint8_t* indices, uint32_t width,
                                                                      uint32_t height, uint32_t sprite_width,
                                                                      uint32_t sprite_height,
                                                                      kolvanelz_rom_bytes* tiles,
                                                                      kolvanelz_rom_error* error) {
    if (tiles == nullptr) return fail_argument(error, "nowhere to put the tiles");
    SheetLayout layout;
    if (const int32_t status = layout_for_image(width, height, sprite_width, sprite_height, &layout, error);
        status != KOLVANELZ_ROM_OK) {
        return status;
    }
    // Comes after the layout check, so a bad size is reported ahead of a missing image.
    if (indices == nullptr) return fail_argument(error, "no image given");
    const uint64_t pixels = static_cast<uint64_t>(width) * height;
    // The whole image is checked before anything is allocated, so a bad index has nothing to clean
    // up and no partial result.
    for (uint64_t i = 0; i < pixels; ++i) {
        if (indices[i] > largest_index) {
            return fail(error, KOLVANELZ_ROM_E_TILE_INDEX,
                        "pixel (%llu, %llu) has index %u: a tile holds indices 0 to %u",
                        static_cast<unsigned long long>(i % width), static_cast<unsigned long long>(i / width),
                        indices[i], largest_index);
        }
    }
    // Two pixels share a byte: a sheet of 128 x 8 has 1024 pixels and gives 512 bytes, or 16
    // tiles.
    if (const int32_t status = allocate(pixels / 2, tiles, error); status != KOLVANELZ_ROM_OK) return status;
    // This count matches the buffer's size only for a sheet made of whole tiles.
    const uint64_t count = pixels / (tile_side * tile_side);
    for (uint64_t tile = 0; tile < count; ++tile) {
        const uint64_t left = layout.tile_x(tile);
        const uint64_t top = layout.tile_y(tile);
        uint8_t* out = tiles->data + tile * tile_bytes;
        // Uses the same position arithmetic as decode_tiles(), reading where that one writes; the
        // two must change together or a sheet no longer survives the round trip.
        for (uint32_t i = 0; i < tile_bytes; ++i) {
            const uint8_t* pixel =
                indices + (top + i / bytes_per_tile_row) * width + left + (i % bytes_per_tile_row) * 2;
            out[i] = pixel_pair(pixel[0], pixel[1]);
        }
    }
    return KOLVANELZ_ROM_OK;
}
