// PNG files of tile sheets: see png_io.hpp.
//
// libpng reports failures by longjmp() out of its calls. No C++ object with
// a destructor may be skipped by that jump, so each stretch of libpng calls
// lives in a function of its own (write_png, read_header, read_pixels) that
// holds only plain data: the buffers it fills are made before it is called,
// and its result says whether libpng failed, with libpng's message kept in
// the plain state that the callbacks share. The structures of libpng are
// freed by guards outside those functions.
#include "png_io.hpp"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "cli_error.hpp"
#include "kolvanelz_rom.h"

namespace kolvanelz_cli {

namespace {

// What the callbacks share with the code around libpng's calls.
struct PngState {
    char message[256] = "";
    // Writing: the file so far.
    std::vector<uint8_t>* out = nullptr;
    // Reading: the file and how far it has been read.
    const uint8_t* in = nullptr;
    size_t in_size = 0;
    size_t in_at = 0;
};

[[noreturn]] void on_error(png_structp png, png_const_charp message) {
    auto* state = static_cast<PngState*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message);
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {
    // Warnings (an unknown chunk, a bad gamma) do not change the pixels.
}

void write_bytes(png_structp png, png_bytep data, size_t length) {
    auto* state = static_cast<PngState*>(png_get_io_ptr(png));
    bool written = true;
    try {
        state->out->insert(state->out->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        written = false;
    }
    // Outside the handler: the jump must not leave an exception behind.
    if (!written) png_error(png, "out of memory");
}

void flush_bytes(png_structp) {}

void read_bytes(png_structp png, png_bytep data, size_t length) {
    auto* state = static_cast<PngState*>(png_get_io_ptr(png));
    if (length > state->in_size - state->in_at) png_error(png, "the file ends early");
    std::memcpy(data, state->in + state->in_at, length);
    state->in_at += length;
}

// libpng's two structs of one write or one read, destroyed together.
template <bool Writing>
class PngStructs {
  public:
    explicit PngStructs(PngState* state)
        : png_(Writing ? png_create_write_struct(PNG_LIBPNG_VER_STRING, state, on_error, on_warning)
                       : png_create_read_struct(PNG_LIBPNG_VER_STRING, state, on_error, on_warning)),
          info_(png_ != nullptr ? png_create_info_struct(png_) : nullptr) {}
    PngStructs(const PngStructs&) = delete;
    PngStructs& operator=(const PngStructs&) = delete;
    ~PngStructs() {
        if constexpr (Writing) {
            png_destroy_write_struct(&png_, &info_);
        } else {
            png_destroy_read_struct(&png_, &info_, nullptr);
        }
    }
    png_structp png() const { return png_; }
    png_infop info() const { return info_; }

  private:
    png_structp png_;
    png_infop info_;
};
using WriteStructs = PngStructs<true>;
using ReadStructs = PngStructs<false>;

// Plain data only from here to the end of read_pixels(): see the top.

struct SheetToWrite {
    const png_bytep* rows;
    uint32_t width;
    uint32_t height;
    png_color palette[KOLVANELZ_ROM_PALETTE_COLOURS];
    png_textp texts;
    int text_count;
};

bool write_png(png_structp png, png_infop info, SheetToWrite* sheet) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, sheet->width, sheet->height, 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, sheet->palette, KOLVANELZ_ROM_PALETTE_COLOURS);
    if (sheet->text_count > 0) png_set_text(png, info, sheet->texts, sheet->text_count);
    png_write_info(png, info);
    png_set_packing(png);  // one index a byte in the rows, two a byte in the file
    png_write_image(png, const_cast<png_bytepp>(sheet->rows));
    png_write_end(png, info);
    return true;
}

struct Header {
    png_uint_32 width;
    png_uint_32 height;
    bool indexed;
    size_t row_bytes;
};

bool read_header(png_structp png, png_infop info, Header* header) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    const png_byte colour_type = png_get_color_type(png, info);
    header->indexed = colour_type == PNG_COLOR_TYPE_PALETTE;
    if (header->indexed) {
        png_set_packing(png);  // 1, 2 and 4 bits: one index a byte
    } else {
        const bool has_alpha = (colour_type & PNG_COLOR_MASK_ALPHA) != 0;
        const bool has_transparent_colour = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
        png_set_expand(png);  // grey below 8 bits to 8, the transparent colour to alpha
        png_set_strip_16(png);
        png_set_gray_to_rgb(png);
        if (!has_alpha && !has_transparent_colour) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    header->width = png_get_image_width(png, info);
    header->height = png_get_image_height(png, info);
    header->row_bytes = png_get_rowbytes(png, info);
    return true;
}

bool read_pixels(png_structp png, png_infop info, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    png_read_end(png, info);  // text chunks after the image too
    return true;
}

// 16 times the sheet of a whole 4 MiB ROM: a file that claims more is
// refused before its pixels take memory.
constexpr uint64_t largest_image_pixels = uint64_t{1} << 27;

}  // namespace

std::vector<uint8_t> write_sheet_png(const std::vector<uint8_t>& indices, uint32_t width, uint32_t height,
                                     const uint8_t* palette_rgba, const PngTexts& texts) {
    std::vector<uint8_t> file;
    std::vector<png_bytep> rows(height);
    for (uint32_t y = 0; y < height; ++y) {
        rows[y] = const_cast<png_bytep>(indices.data() + static_cast<size_t>(y) * width);
    }
    std::vector<png_text> chunks(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        chunks[i].compression = PNG_TEXT_COMPRESSION_NONE;
        chunks[i].key = const_cast<png_charp>(texts[i].first.c_str());
        chunks[i].text = const_cast<png_charp>(texts[i].second.c_str());
        chunks[i].text_length = texts[i].second.size();
    }
    SheetToWrite sheet{rows.data(), width, height, {}, chunks.data(), static_cast<int>(chunks.size())};
    for (uint32_t i = 0; i < KOLVANELZ_ROM_PALETTE_COLOURS; ++i) {
        sheet.palette[i] = {palette_rgba[i * 4], palette_rgba[i * 4 + 1], palette_rgba[i * 4 + 2]};
    }
    PngState state;
    state.out = &file;
    const WriteStructs structs(&state);
    if (structs.info() == nullptr) throw std::bad_alloc();
    png_set_write_fn(structs.png(), &state, write_bytes, flush_bytes);
    if (!write_png(structs.png(), structs.info(), &sheet)) {
        throw data_error(std::string("the PNG could not be made: ") + state.message);
    }
    return file;
}

PngImage read_png(const std::vector<uint8_t>& file, const std::string& name) {
    constexpr size_t signature_size = 8;
    if (file.size() < signature_size || png_sig_cmp(file.data(), 0, signature_size) != 0) {
        throw data_error(name + ": not a PNG file");
    }
    PngState state;
    state.in = file.data();
    state.in_size = file.size();
    const ReadStructs structs(&state);
    if (structs.info() == nullptr) throw std::bad_alloc();
    png_set_read_fn(structs.png(), &state, read_bytes);
    Header header{};
    if (!read_header(structs.png(), structs.info(), &header)) {
        throw data_error(name + ": not a PNG that can be read: " + state.message);
    }
    if (static_cast<uint64_t>(header.width) * header.height > largest_image_pixels) {
        throw data_error(name + ": " + std::to_string(header.width) + "x" + std::to_string(header.height) +
                         " pixels is larger than a tile sheet can be here (" + std::to_string(largest_image_pixels) +
                         " pixels)");
    }
    PngImage image;
    image.width = header.width;
    image.height = header.height;
    image.indexed = header.indexed;
    const size_t pixel_bytes = header.indexed ? 1 : 4;
    if (header.row_bytes != static_cast<size_t>(header.width) * pixel_bytes) {
        throw data_error(name + ": the PNG's rows are not of the size expected");
    }
    image.pixels.resize(header.row_bytes * header.height);
    std::vector<png_bytep> rows(header.height);
    for (size_t y = 0; y < rows.size(); ++y) rows[y] = image.pixels.data() + y * header.row_bytes;
    if (!read_pixels(structs.png(), structs.info(), rows.data())) {
        throw data_error(name + ": not a PNG that can be read: " + state.message);
    }
    // Past libpng's last call that can fail: C++ objects are safe again.
    png_textp texts = nullptr;
    const int text_count = png_get_text(structs.png(), structs.info(), &texts, nullptr);
    for (int i = 0; i < text_count; ++i) {
        if (texts[i].key != nullptr && texts[i].text != nullptr) image.texts.emplace_back(texts[i].key, texts[i].text);
    }
    return image;
}

}  // namespace kolvanelz_cli
