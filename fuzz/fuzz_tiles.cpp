// Tile sheets on arbitrary bytes, through the tool's PNG code and the ROM
// library's tile functions. The first byte picks what the rest is:
//   even: a layout and tile bytes. The next byte gives the sprite (bits 0-1
//         its width less one, bits 2-3 its height less one), the one after
//         the tiles to a row (1 to 64); the rest is rendered, written as a
//         PNG, read back and turned into bytes again, which must begin with
//         the rest and hold only index 0 after it.
//   odd:  a PNG file, read and turned into tile bytes in the plain layout
//         (through the grey ramp when it is not indexed): whatever it holds,
//         the result is bytes or a refusal, never a crash or a leak.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "cli_error.hpp"
#include "kolvanelz_rom.h"
#include "png_io.hpp"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes take(kolvanelz_rom_bytes* bytes) {
    Bytes copy(bytes->data, bytes->data + bytes->size);
    kolvanelz_rom_bytes_free(bytes);
    return copy;
}

void round_trip(const uint8_t* data, size_t size) {
    if (size < 3) return;
    const uint32_t sprite_width = (data[1] & 3u) + 1;
    const uint32_t sprite_height = ((data[1] >> 2) & 3u) + 1;
    const uint32_t width_tiles = data[2] % 64u + 1;
    const Bytes tiles(data + 3, data + size);
    if (tiles.empty()) return;
    kolvanelz_rom_bytes indices{};
    uint32_t width = 0;
    uint32_t height = 0;
    if (kolvanelz_rom_render_tiles(tiles.data(), tiles.size(), width_tiles, sprite_width, sprite_height, &indices,
                                   &width, &height, nullptr, nullptr) != KOLVANELZ_ROM_OK) {
        std::abort();
    }
    uint8_t grey[KOLVANELZ_ROM_PALETTE_RGBA_SIZE];
    kolvanelz_rom_palette_grey(grey, nullptr);
    const Bytes png = kolvanelz_cli::write_sheet_png(take(&indices), width, height, grey, {});
    const kolvanelz_cli::PngImage image = kolvanelz_cli::read_png(png, "sheet");
    if (!image.indexed || image.width != width || image.height != height) std::abort();
    kolvanelz_rom_bytes back{};
    if (kolvanelz_rom_tiles_from_indices(image.pixels.data(), width, height, sprite_width, sprite_height, &back,
                                         nullptr) != KOLVANELZ_ROM_OK) {
        std::abort();
    }
    const Bytes read = take(&back);
    if (read.size() < tiles.size()) std::abort();
    for (size_t i = 0; i < read.size(); ++i) {
        if (read[i] != (i < tiles.size() ? tiles[i] : 0)) std::abort();
    }
}

void import(const uint8_t* data, size_t size) {
    kolvanelz_cli::PngImage image;
    try {
        image = kolvanelz_cli::read_png(Bytes(data + 1, data + size), "input.png");
    } catch (const kolvanelz_cli::CliError&) {
        return;
    }
    Bytes indices = image.pixels;
    if (!image.indexed) {
        uint8_t grey[KOLVANELZ_ROM_PALETTE_RGBA_SIZE];
        kolvanelz_rom_palette_grey(grey, nullptr);
        kolvanelz_rom_bytes mapped{};
        if (kolvanelz_rom_indices_from_rgb(image.pixels.data(), image.width, image.height, 4, grey, &mapped, nullptr) !=
            KOLVANELZ_ROM_OK) {
            return;
        }
        indices = take(&mapped);
    }
    kolvanelz_rom_bytes tiles{};
    if (kolvanelz_rom_tiles_from_indices(indices.data(), image.width, image.height, 1, 1, &tiles, nullptr) ==
        KOLVANELZ_ROM_OK) {
        if (tiles.size != static_cast<uint64_t>(image.width) * image.height / 2) std::abort();
        kolvanelz_rom_bytes_free(&tiles);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    if (data[0] % 2 == 0) {
        round_trip(data, size);
    } else {
        import(data, size);
    }
    return 0;
}
