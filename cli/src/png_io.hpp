// PNG files of tile sheets, through libpng.
//
// A sheet is written as an indexed PNG of 4 bits a pixel whose palette is the
// sheet's 16 colours, with text chunks (keyword and text) of the caller's.
// Any PNG is read: an indexed one gives its pixels' indices as they are (any
// bit depth), any other is brought to 8-bit RGBA (grey to RGB, 16 bits to
// 8, a transparent colour to alpha) for mapping through a palette; its text
// chunks come along.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kolvanelz_cli {

// Text chunks: keyword, text.
using PngTexts = std::vector<std::pair<std::string, std::string>>;

struct PngImage {
    uint32_t width = 0;
    uint32_t height = 0;
    bool indexed = false;
    // Indexed: one byte a pixel, its index. Otherwise four, RGBA.
    std::vector<uint8_t> pixels;
    PngTexts texts;
};

// The indexed PNG of the sheet (width * height indices, each below 16)
// with the 16 RGBA colours of `palette_rgba` (alpha left out) and the text
// chunks. A data error on a failure of libpng.
std::vector<uint8_t> write_sheet_png(const std::vector<uint8_t>& indices, uint32_t width, uint32_t height,
                                     const uint8_t* palette_rgba, const PngTexts& texts);

// The PNG file's image; a data error that names the file (`name`) when it
// is no PNG or libpng cannot read it.
PngImage read_png(const std::vector<uint8_t>& file, const std::string& name);

}  // namespace kolvanelz_cli
