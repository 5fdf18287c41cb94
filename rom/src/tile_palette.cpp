// Palettes of the tile functions (kolvanelz_rom.h, "Tiles"): decoding the
// console's palette words, the grey default, and mapping an RGB(A) image to
// indices by exact colour (a linear look-up over 16 entries, the lowest
// index winning where a palette repeats a colour, as palettes with unused
// black entries do).
#include <cstdint>

#include "kolvanelz_rom.h"
#include "tile_format.hpp"
#include "tile_results.hpp"

using namespace kolvanelz_rom::tiles;

namespace {

// Converts between the console's colours and the 16-entry RGBA tables the rest of the tile code
// uses. Two exported functions fill a caller's buffer of four bytes per entry through set_entry(),
// from packed words or as a grey ramp. The third goes the other way, looking up each opaque pixel
// of an image in such a table and writing one index byte per pixel. Arguments are checked before
// any output is written, and the index buffer passes to the caller only on success.
constexpr uint8_t opaque = 255;

void set_entry(uint8_t* rgba, uint32_t index, uint8_t red, uint8_t green, uint8_t blue) {
    uint8_t* entry = rgba + index * 4;
    entry[0] = red;
    entry[1] = green;
    entry[2] = blue;
    entry[3] = opaque;
}

// The lowest index of the colour, or -1.
int index_of_colour(const uint8_t* palette_rgba, const uint8_t* pixel) {
    for (uint32_t index = 0; index < palette_colours; ++index) {
        const uint8_t* entry = palette_rgba + index * 4;
        // Alpha is compared on neither side; the caller sends only opaque pixels here.
        if (entry[0] == pixel[0] && entry[1] == pixel[1] && entry[2] == pixel[2]) return static_cast<int>(index);
    }
    return -1;
}

}  // namespace

extern "C" KOLVANELZ_ROM_API int32_t kolvanelz_rom_palette_from_words(const uint8_t* words, uint64_t size,
                                                                      uint8_t* rgba, kolvanelz_rom_error* error) {
    // Null words with a size of 0 pass this check and are reported below as a short palette
    // instead.
    if (words == nullptr && size != 0) return fail_argument(error, "no palette words given");
    if (rgba == nullptr) return fail_argument(error, "nowhere to put the palette");
    // Only too few bytes are refused; bytes beyond the first palette are ignored.
    if (size < KOLVANELZ_ROM_PALETTE_WORDS_SIZE) {
        return fail(error, KOLVANELZ_ROM_E_PALETTE_SHORT, "a palette is %u bytes, and only %llu are there",
                    KOLVANELZ_ROM_PALETTE_WORDS_SIZE, static_cast<unsigned long long>(size));
    }
    for (uint32_t index = 0; index < palette_colours; ++index) {
        // Words are stored high byte first whatever the host's byte order: bytes 0x0E 0xEE give
        // 0x0EEE.
        const uint16_t word = static_cast<uint16_t>((words[index * 2] << 8) | words[index * 2 + 1]);
        const WordChannels channels = channels_of_word(word);
        set_entry(rgba, index, channel_8_bits(channels.red), channel_8_bits(channels.green),
                  channel_8_bits(channels.blue));
    }
    return KOLVANELZ_ROM_OK;
}

extern "C" KOLVANELZ_ROM_API int32_t kolvanelz_rom_palette_grey(uint8_t* rgba, kolvanelz_rom_error* error) {
    if (rgba == nullptr) return fail_argument(error, "nowhere to put the palette");
    constexpr uint32_t step = 255 / largest_index;  // 17: 15 is white
    for (uint32_t index = 0; index < palette_colours; ++index) {
        // The cast loses nothing, as the largest value is 15 * 17 = 255.
        const auto grey = static_cast<uint8_t>(index * step);
        set_entry(rgba, index, grey, grey, grey);
    }
    return KOLVANELZ_ROM_OK;
}

extern "C" KOLVANELZ_ROM_API int32_t kolvanelz_rom_indices_from_rgb(const uint8_t* pixels, uint32_t width,
                                                                    uint32_t height, uint32_t channels,
                                                                    const uint8_t* palette_rgba,
                                                                    kolvanelz_rom_bytes* indices,
                                                                    kolvanelz_rom_error* error) {
    if (channels != 3 && channels != 4) return fail_argument(error, "an image has 3 (RGB) or 4 (RGBA) channels");
    if (palette_rgba == nullptr) return fail_argument(error, "no palette given");
    if (indices == nullptr) return fail_argument(error, "nowhere to put the indices");
    // Widened before multiplying: 65536 x 65536 would wrap to 0 in 32 bits.
    const uint64_t count = static_cast<uint64_t>(width) * height;
    if (pixels == nullptr && count != 0) return fail_argument(error, "no image given");
    // Keeps i * channels below within what size_t can address.
    if (count > SIZE_MAX / channels) {
        return fail(error, KOLVANELZ_ROM_E_TILE_TOO_LARGE, "an image of %ux%u pixels is larger than memory holds",
                    width, height);
    }
    // An image with no pixels succeeds here with an empty result, and the loop, with its division
    // by width, never runs.
    if (const int32_t status = allocate(count, indices, error); status != KOLVANELZ_ROM_OK) return status;
    for (uint64_t i = 0; i < count; ++i) {
        const uint8_t* pixel = pixels + i * channels;
        // Pixels of three channels have no alpha byte to read, so they count as opaque.
        const uint8_t alpha = channels == 4 ? pixel[3] : opaque;
        // Index 0 is the colour the console never draws: a transparent pixel.
        if (alpha == 0) continue;
        // Partial alpha skips the look-up and takes -1, so both kinds of failure share the
        // clean-up below.
        const int index = alpha == opaque ? index_of_colour(palette_rgba, pixel) : -1;
        if (index < 0) {
            // The half-filled buffer is released before the error returns, so a failed call leaves
            // the caller nothing to free.
            kolvanelz_rom_bytes_free(indices);
            // Turns the running index into a position: i = 13 in an image 5 wide is (3, 2).
            const auto x = static_cast<unsigned long long>(i % width);
            const auto y = static_cast<unsigned long long>(i / width);
            if (alpha != opaque) {
                return fail(error, KOLVANELZ_ROM_E_TILE_COLOUR,
                            "pixel (%llu, %llu) is #%02X%02X%02X at alpha %u: the palette's colours are opaque "
                            "(and alpha 0 is index 0)",
                            x, y, pixel[0], pixel[1], pixel[2], alpha);
            }
            return fail(error, KOLVANELZ_ROM_E_TILE_COLOUR,
                        "pixel (%llu, %llu) is #%02X%02X%02X, a colour that is not in the palette", x, y, pixel[0],
                        pixel[1], pixel[2]);
        }
        indices->data[i] = static_cast<uint8_t>(index);
    }
    return KOLVANELZ_ROM_OK;
}
