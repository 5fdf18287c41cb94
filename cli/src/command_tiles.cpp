// kolvanelz tiles IN -o OUT.png [--width N] [--palette FILE@OFFSET] [--sprite WxH]:
// the tile bytes of IN ("-": standard input) as a sheet (kolvanelz_rom's
// tile functions), written as an indexed PNG with the 16 colours of the
// palette (png_io.hpp) and two text chunks: the count of tile bytes and the
// sprite layout.
// kolvanelz tiles --import IN.png -o OUT.bin [--palette FILE@OFFSET] [--sprite WxH]:
// the inverse. An indexed PNG gives its indices; any other is mapped through
// the palette by exact colour. The layout is --sprite's, else the one the
// PNG records, else the plain one. The bytes are every whole tile of the
// image, cut to the count the PNG records when that count's sheet, at the
// image's width and in that layout, is the image's size; so rendering then
// importing gives back the same bytes, padding and all.
#include <array>
#include <charconv>
#include <new>
#include <optional>
#include <string_view>

#include "cli_error.hpp"
#include "commands.hpp"
#include "file_io.hpp"
#include "kolvanelz_rom.h"
#include "offset_syntax.hpp"
#include "png_io.hpp"
#include "standard_output.hpp"

namespace kolvanelz_cli {

namespace {

constexpr uint32_t default_width_tiles = 16;

// The text chunks of the sheets written here.
constexpr const char* tile_bytes_keyword = "kolvanelz tile bytes";
constexpr const char* sprite_keyword = "kolvanelz sprite";

std::string shown_name(const std::string& input) {
    return input == "-" ? "standard input" : input;
}

// The library's bytes, taken into a vector and freed.
std::vector<uint8_t> take(kolvanelz_rom_bytes* bytes) {
    std::vector<uint8_t> copy(bytes->data, bytes->data + bytes->size);
    kolvanelz_rom_bytes_free(bytes);
    return copy;
}

// A failure of the library as a data error, its text between `context`
// ("IN.png: ") and `after`.
void check(int32_t status, const kolvanelz_rom_error& error, const std::string& context,
           const std::string& after = "") {
    if (status == KOLVANELZ_ROM_OK) return;
    if (status == KOLVANELZ_ROM_E_NO_MEMORY) throw std::bad_alloc();
    throw data_error(context + error.text + after);
}

struct Sprite {
    uint32_t width = 1;
    uint32_t height = 1;
};

std::optional<Sprite> parse_sprite(std::string_view text) {
    const auto side = [](std::string_view digits, uint32_t* value) {
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), *value);
        return error == std::errc() && end == digits.data() + digits.size() && !digits.empty() && *value >= 1 &&
               *value <= KOLVANELZ_ROM_TILE_MAX_SPRITE_SIDE;
    };
    const size_t cross = text.find_first_of("xX");
    Sprite sprite;
    if (cross == std::string_view::npos || !side(text.substr(0, cross), &sprite.width) ||
        !side(text.substr(cross + 1), &sprite.height)) {
        return std::nullopt;
    }
    return sprite;
}

Sprite sprite_argument(const std::string& text) {
    const std::optional<Sprite> sprite = parse_sprite(text);
    if (!sprite) {
        throw usage_error("bad --sprite '" + text + "': WxH, 1 to " +
                          std::to_string(KOLVANELZ_ROM_TILE_MAX_SPRITE_SIDE) + " tiles each way (2x2, 4x1)");
    }
    return *sprite;
}

std::string sprite_text(const Sprite& sprite) {
    return std::to_string(sprite.width) + "x" + std::to_string(sprite.height);
}

bool operator==(const Sprite& a, const Sprite& b) {
    return a.width == b.width && a.height == b.height;
}

// The text of the PNG's chunk of that keyword, when it has one.
std::optional<std::string> text_of(const PngImage& image, const char* keyword) {
    for (const auto& [key, text] : image.texts) {
        if (key == keyword) return text;
    }
    return std::nullopt;
}

std::optional<uint64_t> recorded_tile_bytes(const PngImage& image) {
    const std::optional<std::string> text = text_of(image, tile_bytes_keyword);
    if (!text) return std::nullopt;
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size() || text->empty()) return std::nullopt;
    return value;
}

using Palette = std::array<uint8_t, KOLVANELZ_ROM_PALETTE_RGBA_SIZE>;

// --palette FILE@OFFSET (FILE alone: offset 0), or the grey ramp.
Palette palette_argument(const std::string& text) {
    Palette palette{};
    kolvanelz_rom_error error{};
    if (text.empty()) {
        check(kolvanelz_rom_palette_grey(palette.data(), &error), error, "");
        return palette;
    }
    const size_t at = text.rfind('@');
    const std::string file = text.substr(0, at);
    uint64_t offset = 0;
    if (at != std::string::npos) {
        const std::optional<uint64_t> parsed = parse_offset(std::string_view(text).substr(at + 1));
        if (!parsed) {
            throw usage_error("bad --palette '" + text +
                              "': FILE@OFFSET with a hexadecimal offset (game.bin@1F000, game.bin@0x1F000)");
        }
        offset = *parsed;
    }
    if (file.empty()) throw usage_error("bad --palette '" + text + "': the file's name is missing");
    const MappedFile source(file);
    if (offset >= source.size()) {
        throw data_error(file + ": the palette's offset " + offset_text(offset) + " lies past the end (" +
                         std::to_string(source.size()) + " bytes)");
    }
    check(kolvanelz_rom_palette_from_words(source.data() + offset, source.size() - offset, palette.data(), &error),
          error, file + ": the palette at " + offset_text(offset) + ": ");
    return palette;
}

int render_tiles(const TilesOptions& options, const Sprite& sprite) {
    refuse_existing(options.output, options.force);
    const Palette palette = palette_argument(options.palette);
    const std::string name = shown_name(options.input);
    const std::vector<uint8_t> bytes = read_input(options.input);
    if (bytes.empty()) throw data_error(name + ": empty: there are no tiles to show");
    kolvanelz_rom_bytes indices{};
    kolvanelz_rom_error error{};
    uint32_t width = 0;
    uint32_t height = 0;
    uint64_t padding = 0;
    check(kolvanelz_rom_render_tiles(bytes.data(), bytes.size(), options.width.value_or(default_width_tiles),
                                     sprite.width, sprite.height, &indices, &width, &height, &padding, &error),
          error, name + ": ");
    const std::vector<uint8_t> png =
        write_sheet_png(take(&indices), width, height, palette.data(),
                        {{tile_bytes_keyword, std::to_string(bytes.size())}, {sprite_keyword, sprite_text(sprite)}});
    write_output(options.output, png, {options.force, false});
    if (padding != 0) {
        note(name + ": " + std::to_string(bytes.size()) + " bytes are no whole number of tiles (" +
             std::to_string(KOLVANELZ_ROM_TILE_BYTES) + " bytes each): the last tile is padded with index 0 (" +
             std::to_string(padding) + " bytes), which --import leaves out again");
    }
    return exit_ok;
}

std::vector<uint8_t> indices_of(const PngImage& image, const TilesOptions& options, const std::string& name) {
    if (image.indexed) {
        if (!options.palette.empty()) {
            note(name + ": an indexed PNG: its indices are taken as they are, and --palette is not used");
        }
        return image.pixels;
    }
    const Palette palette = palette_argument(options.palette);
    kolvanelz_rom_bytes indices{};
    kolvanelz_rom_error error{};
    check(kolvanelz_rom_indices_from_rgb(image.pixels.data(), image.width, image.height, 4, palette.data(), &indices,
                                         &error),
          error, name + ": ", options.palette.empty() ? " (the grey ramp; --palette FILE@OFFSET names another)" : "");
    return take(&indices);
}

// --sprite's layout, else the one the PNG records, else the plain one.
Sprite layout_of(const PngImage& image, const TilesOptions& options, const std::string& name) {
    const std::optional<std::string> text = text_of(image, sprite_keyword);
    const std::optional<Sprite> recorded = text ? parse_sprite(*text) : std::nullopt;
    if (options.sprite.empty()) return recorded.value_or(Sprite{});
    const Sprite asked = sprite_argument(options.sprite);
    if (recorded && !(*recorded == asked)) {
        note(name + ": the sheet was made with --sprite " + sprite_text(*recorded) + "; it is read as " +
             sprite_text(asked) + ", as asked");
    }
    return asked;
}

// The count of tile bytes the PNG records, when the sheet of that count is
// this image in this layout; else every whole tile.
uint64_t bytes_of_sheet(const PngImage& image, const Sprite& sprite, uint64_t whole_tiles_bytes,
                        const std::string& name) {
    const std::optional<uint64_t> recorded = recorded_tile_bytes(image);
    if (!recorded) return whole_tiles_bytes;
    uint32_t width = 0;
    uint32_t height = 0;
    const int32_t status = kolvanelz_rom_tile_sheet_size(*recorded, image.width / KOLVANELZ_ROM_TILE_SIDE, sprite.width,
                                                         sprite.height, &width, &height, nullptr);
    if (status == KOLVANELZ_ROM_OK && width == image.width && height == image.height) return *recorded;
    note(name + ": the PNG says it shows " + std::to_string(*recorded) +
         " tile bytes, which do not make a sheet of its size in this layout: every whole tile is taken (" +
         std::to_string(whole_tiles_bytes) + " bytes)");
    return whole_tiles_bytes;
}

int import_tiles(const TilesOptions& options) {
    if (options.width) {
        throw usage_error("tiles --import: the image's width gives the tiles to a row; --width is for rendering");
    }
    if (!options.sprite.empty()) sprite_argument(options.sprite);  // a usage fault before any file is read
    refuse_existing(options.output, options.force);
    const std::string name = shown_name(options.input);
    const PngImage image = read_png(read_input(options.input), name);
    const Sprite sprite = layout_of(image, options, name);
    const std::vector<uint8_t> indices = indices_of(image, options, name);
    kolvanelz_rom_bytes tiles{};
    kolvanelz_rom_error error{};
    check(kolvanelz_rom_tiles_from_indices(indices.data(), image.width, image.height, sprite.width, sprite.height,
                                           &tiles, &error),
          error, name + ": ");
    std::vector<uint8_t> bytes = take(&tiles);
    bytes.resize(bytes_of_sheet(image, sprite, bytes.size(), name));
    write_output(options.output, bytes, {options.force, false});
    return exit_ok;
}

}  // namespace

int run_tiles(const TilesOptions& options) {
    if (options.output.empty()) {
        throw usage_error(options.import ? "tiles --import: -o OUT.bin is missing" : "tiles: -o OUT.png is missing");
    }
    if (options.output == "-") refuse_binary_to_terminal(options.import ? "the tile bytes" : "the PNG", options.force);
    if (options.import) return import_tiles(options);
    return render_tiles(options, options.sprite.empty() ? Sprite{} : sprite_argument(options.sprite));
}

}  // namespace kolvanelz_cli
