// Writes the committed starting corpus of the fuzz targets, the same bytes on
// every run:
//   fuzz_corpus_writer <folder>   (fills <folder>/fuzz_decompress_bounded,
//                                  <folder>/fuzz_compress_round_trip,
//                                  <folder>/fuzz_scan,
//                                  <folder>/fuzz_cli_arguments,
//                                  <folder>/fuzz_rom_edit,
//                                  <folder>/fuzz_patch and, built with the
//                                  tool, <folder>/fuzz_tiles afresh)
//
// Blocks for the decoder: the format's worked examples (both methods and
// stored, a match that overlaps itself, last tokens that cross the unpacked
// size, far matches), stored blocks under other method bytes, empty blocks,
// blocks that compress() and the optimal packer write from inputs of every
// kind, and faulty ones made from those: cut in the header, in the body and
// one byte short, a match reaching before the start.
// Inputs for the packers: the same kinds of input, small alphabets (with the
// round-trip target's 0xF0-0xFF first byte too), runs and copies around the
// longest matches and the windows' edges.
// ROM-like images for the scan: blocks of both packers among other bytes,
// with the scan target's first byte of flags and smallest size.
// Command lines of the scriptable tool, words separated by zero bytes.
// ROMs for the editing library: edits of blocks among filler and free runs,
// behind the target's header of flags and edits.
// Patches: IPS and BPS patches written by hand (every record and action
// kind, a cut size, numbers of two bytes) and made by kolvanelz_rom from
// edited inputs, whole and cut, after their ROMs; and originals with the
// bytes to lay over them for the make -> apply mode.
// Tile sheets: layouts with tile bytes, and PNG files of every kind the
// tiles command reads (the tool's own sheets, RGB, RGBA, grey, 8-bit
// indexed).
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kolvanelz.h"
#include "kolvanelz_rom.h"
#if KOLVANELZ_CORPUS_TILES
#include <png.h>

#include "png_io.hpp"
#endif

namespace {

using Bytes = std::vector<uint8_t>;

// xorshift64: the same bytes on every platform.
class Rng {
  public:
    explicit Rng(uint64_t state) : state_(state) {}
    uint32_t below(uint32_t bound) {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return static_cast<uint32_t>(state_ % bound);
    }

  private:
    uint64_t state_;
};

Bytes letters(Rng& rng, size_t size, uint32_t alphabet) {
    Bytes out;
    for (size_t i = 0; i < size; ++i) {
        const uint32_t l = rng.below(alphabet);
        out.push_back(static_cast<uint8_t>(alphabet == 256 ? l : 'a' + l));
    }
    return out;
}

// Runs of one letter with lengths around the longest matches of both methods.
Bytes runs(Rng& rng, size_t size) {
    static constexpr int lengths[] = {2, 3, 4, 17, 18, 19, 35, 36, 130, 131, 132, 262};
    Bytes out;
    while (out.size() < size) {
        out.insert(out.end(), static_cast<size_t>(lengths[rng.below(std::size(lengths))]),
                   static_cast<uint8_t>('a' + rng.below(3)));
        out.push_back(static_cast<uint8_t>('x' + rng.below(2)));
    }
    out.resize(size);
    return out;
}

// Random bytes with 20-byte stretches repeated exactly `distance` back.
Bytes copies_at(Rng& rng, size_t size, size_t distance) {
    Bytes out = letters(rng, size, 256);
    for (size_t at = distance; at + 20 < size; at += 300)
        for (size_t k = 0; k < 20; ++k) out[at + k] = out[at + k - distance];
    return out;
}

// 4-bit tile graphics: 32-byte tiles from a small set, much transparent.
Bytes tiles(Rng& rng, size_t size) {
    std::vector<Bytes> set;
    for (int t = 0; t < 12; ++t) {
        Bytes tile;
        const uint8_t colour = static_cast<uint8_t>(1 + rng.below(15));
        for (int i = 0; i < 32; ++i) tile.push_back(rng.below(3) == 0 ? static_cast<uint8_t>(colour << 4 | colour) : 0);
        set.push_back(tile);
    }
    Bytes out;
    while (out.size() < size) {
        const Bytes& tile = set[rng.below(static_cast<uint32_t>(set.size()))];
        out.insert(out.end(), tile.begin(), tile.end());
    }
    out.resize(size);
    return out;
}

Bytes text(size_t size) {
    const std::string line = "The packed block holds its unpacked size in sixteen bits, little end first. ";
    Bytes out;
    while (out.size() < size) out.insert(out.end(), line.begin(), line.end());
    out.resize(size);
    return out;
}

Bytes from_hex(const char* hex) {
    Bytes out;
    unsigned value = 0;
    int digits = 0;
    for (const char* c = hex; *c != '\0'; ++c) {
        const char h = *c;
        if (!((h >= '0' && h <= '9') || (h >= 'A' && h <= 'F'))) continue;
        value = value * 16 + static_cast<unsigned>(h <= '9' ? h - '0' : h - 'A' + 10);
        if (++digits == 2) {
            out.push_back(static_cast<uint8_t>(value));
            value = 0;
            digits = 0;
        }
    }
    return out;
}

Bytes header(uint8_t method, size_t unpacked) {
    return {0x00, method, static_cast<uint8_t>(unpacked & 0xFF), static_cast<uint8_t>(unpacked >> 8)};
}

// Literal runs up to `position`, then one match token.
Bytes far_match(uint8_t method, size_t position, const Bytes& match, size_t match_length) {
    Bytes block = header(method, position + match_length);
    for (size_t done = 0; done < position;) {
        const size_t run = position - done < 128 ? position - done : 128;
        block.push_back(static_cast<uint8_t>(run - 1));
        for (size_t i = 0; i < run; ++i) block.push_back(static_cast<uint8_t>(done + i));
        done += run;
    }
    block.insert(block.end(), match.begin(), match.end());
    return block;
}

Bytes packed(const Bytes& input, bool optimal) {
    Bytes out(static_cast<size_t>(kolvanelz_compress_bound(static_cast<int32_t>(input.size()))));
    const auto length = static_cast<int32_t>(input.size());
    const int32_t written = optimal ? kolvanelz_compress_optimal(input.data(), out.data(), length)
                                    : compress(input.data(), out.data(), length);
    out.resize(static_cast<size_t>(written));
    return out;
}

class Folder {
  public:
    explicit Folder(std::filesystem::path path) : path_(std::move(path)) {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    void write(const std::string& name, const Bytes& bytes) const {
        std::ofstream file(path_ / name, std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!file) {
            std::fprintf(stderr, "cannot write %s\n", (path_ / name).string().c_str());
            std::exit(1);
        }
    }

  private:
    std::filesystem::path path_;
};

struct NamedInput {
    std::string name;
    Bytes bytes;
};

std::vector<NamedInput> inputs() {
    Rng rng(0x6B6F6C76616E65ULL);
    return {
        {"empty", {}},
        {"one_byte", {0x41}},
        {"abc_four_times", from_hex("61 62 63 61 62 63 61 62 63 61 62 63 21")},
        {"text_3000", text(3000)},
        {"tiles_4096", tiles(rng, 4096)},
        {"letters2_2000", letters(rng, 2000, 2)},
        {"letters3_700", letters(rng, 700, 3)},
        {"letters256_1000", letters(rng, 1000, 256)},
        {"runs_2500", runs(rng, 2500)},
        {"copies_at_2047", copies_at(rng, 2600, 2047)},
        {"copies_at_2048", copies_at(rng, 2600, 2048)},
        {"copies_at_2049", copies_at(rng, 2600, 2049)},
        {"literals_128_129", letters(rng, 257, 256)},
        {"zeros_65535", Bytes(65535, 0x00)},
        {"tiles_65535", tiles(rng, 65535)},
    };
}

void write_decoder_corpus(const std::filesystem::path& root) {
    const Folder folder(root / "fuzz_decompress_bounded");
    // The worked examples and edge cases of the format.
    folder.write("example_method1", from_hex("00 31 0D 00 02 61 62 63 B0 02 00 21"));
    folder.write("example_method2", from_hex("00 32 0D 00 02 61 62 63 85 00 02 00 21"));
    folder.write("example_stored", from_hex("00 33 0D 00 61 62 63 61 62 63 61 62 63 61 62 63 21"));
    folder.write("overlap_method1", from_hex("00 31 13 00 00 78 F8 00"));
    folder.write("crossing_literal_method1", from_hex("00 31 03 00 04 61 62 63 64 65"));
    folder.write("crossing_match_method2", from_hex("00 32 03 00 00 61 FF 00 00"));
    folder.write("far_match_method1", far_match(KOLVANELZ_METHOD_SHORT, 40000, from_hex("FF FF"), 18));
    folder.write("far_match_method2", far_match(KOLVANELZ_METHOD_LONG, 65000, from_hex("83 FD E7"), 7));
    folder.write("longest_tokens_method1", far_match(KOLVANELZ_METHOD_SHORT, 700, from_hex("FA A5"), 18));
    folder.write("longest_tokens_method2", far_match(KOLVANELZ_METHOD_LONG, 300, from_hex("83 01 02"), 7));
    for (const int method : {0x00, 0x30, 0x33, 0xFF}) {
        Bytes stored = header(static_cast<uint8_t>(method), 5);
        for (const int b : {0x80, 0xFF, 0x00, 0x7F, 0x31}) stored.push_back(static_cast<uint8_t>(b));
        folder.write("stored_method_" + std::to_string(method), stored);
    }
    for (const int method : {0x31, 0x32, 0x33})
        folder.write("empty_method_" + std::to_string(method), header(static_cast<uint8_t>(method), 0));
    // Faults: a match before the start, a header cut short.
    folder.write("match_before_start_method1", from_hex("00 31 0D 00 02 61 62 63 B0 05 00 21"));
    folder.write("match_before_start_method2", from_hex("00 32 0D 00 02 61 62 63 85 00 03 00 21"));
    folder.write("header_cut", from_hex("00 31 0D"));

    // Blocks of both packers, whole and cut.
    for (const NamedInput& input : inputs()) {
        for (const bool optimal : {false, true}) {
            const Bytes block = packed(input.bytes, optimal);
            const std::string name = (optimal ? "optimal_" : "compress_") + input.name;
            folder.write(name, block);
            if (block.size() > 8 && input.bytes.size() < 10000) {
                folder.write(name + "_cut_half",
                             Bytes(block.begin(), block.begin() + static_cast<long>(block.size() / 2)));
                const size_t length = static_cast<size_t>(compressed_size(block.data()));
                folder.write(name + "_one_short", Bytes(block.begin(), block.begin() + static_cast<long>(length - 1)));
            }
        }
    }
}

void write_packer_corpus(const std::filesystem::path& root) {
    const Folder folder(root / "fuzz_compress_round_trip");
    // Of the 64 KiB inputs only the one byte repeated: the optimal packer
    // alone takes some 0.4 s, with the fuzzer's tracing, for 64 KiB of tiles.
    for (const NamedInput& input : inputs())
        if (input.bytes.size() <= 16384 || input.name == "zeros_65535") folder.write(input.name, input.bytes);
    // The small-alphabet mode: 0xF0 to 0xF3 ask for 2 to 5 letters.
    Rng rng(0x7A11E5ULL);
    for (uint8_t mode = 0xF0; mode <= 0xF3; ++mode) {
        Bytes bytes{mode};
        const Bytes rest = letters(rng, 1500, 256);
        bytes.insert(bytes.end(), rest.begin(), rest.end());
        folder.write("small_alphabet_" + std::to_string(2 + (mode & 0x03)), bytes);
    }
}

// ROM-like images for the scan: a first byte that picks the flags (bits 0-1)
// and the smallest size (bits 2-7, times 4), then filler with blocks of both
// packers at odd and even offsets, overlapping candidates and a cut one.
void write_scan_corpus(const std::filesystem::path& root) {
    const Folder folder(root / "fuzz_scan");
    Rng rng(0x5CA9ULL);
    const std::vector<NamedInput> all = inputs();
    for (const int mode : {0x00, 0x01, 0x02, 0x03, 0x10, 0x41}) {
        Bytes rom{static_cast<uint8_t>(mode)};
        const Bytes filler = letters(rng, 300, 256);
        rom.insert(rom.end(), filler.begin(), filler.end());
        for (size_t i = 2; i < 9; ++i) {
            const Bytes block = packed(all[i].bytes, i % 2 == 0);
            rom.insert(rom.end(), block.begin(), block.end());
            rom.insert(rom.end(), static_cast<size_t>(rng.below(5)), 0x00);
        }
        const Bytes cut = packed(all[3].bytes, false);
        rom.insert(rom.end(), cut.begin(), cut.begin() + static_cast<long>(cut.size() / 2));
        folder.write("rom_mode_" + std::to_string(mode), rom);
    }
    Bytes examples{0x00};
    for (const char* hex : {"00 31 0D 00 02 61 62 63 B0 02 00 21", "00 32 0D 00 02 61 62 63 85 00 02 00 21",
                            "00 31 13 00 00 78 F8 00", "00 32 03 00 00 61 FF 00 00"}) {
        const Bytes block = from_hex(hex);
        examples.insert(examples.end(), block.begin(), block.end());
    }
    folder.write("worked_examples", examples);
}

// ROMs for the editing library (see fuzz_rom_edit.cpp for the header): a
// block among filler, a run of 0xFF and one of 0x00, a pointer to the block;
// edits that keep, shrink and grow it, with every flag.
void write_rom_edit_corpus(const std::filesystem::path& root) {
    const Folder folder(root / "fuzz_rom_edit");
    const std::vector<NamedInput> all = inputs();
    const Bytes block = packed(all[4].bytes, false);
    Bytes rom(64, 0x4E);
    const size_t block_at = rom.size();
    rom.insert(rom.end(), block.begin(), block.end());
    rom.insert(rom.end(), 600, 0xFF);
    rom.insert(rom.end(), 64, 0x00);
    const size_t pointer_at = rom.size();
    for (int b = 3; b >= 0; --b) rom.push_back(static_cast<uint8_t>(block_at >> (8 * b)));
    rom.insert(rom.end(), 8, 0x4E);
    for (const int flags : {0x00, 0x01, 0x02, 0x03, 0x06, 0x12, 0xE7}) {
        for (const size_t length : {all[4].bytes.size(), size_t{10}, all[4].bytes.size() * 3}) {
            Bytes input{static_cast<uint8_t>(flags), 0x01};
            const size_t space = flags == 0x12 ? block.size() + 1 : 0;
            for (const size_t value : {block_at, space, length, pointer_at}) {
                input.push_back(static_cast<uint8_t>(value >> 8));
                input.push_back(static_cast<uint8_t>(value));
            }
            input.insert(input.end(), 16, 0xFF);  // two more edits, unused
            input.insert(input.end(), rom.begin(), rom.end());
            folder.write("edit_" + std::to_string(flags) + "_" + std::to_string(length), input);
        }
    }
}

// Command lines for the scriptable tool's parser: words separated by zero
// bytes (the program's own name comes first by itself): every command with
// its options, offsets in every accepted syntax and some that are refused.
void write_cli_corpus(const std::filesystem::path& root) {
    const Folder folder(root / "fuzz_cli_arguments");
    const std::vector<std::vector<std::string>> lines = {
        {"scan", "rom.bin"},
        {"scan", "rom.bin", "--json", "--min-size", "16", "-j", "2"},
        {"unpack", "rom.bin", "1A2B", "-o", "out.bin"},
        {"unpack", "rom.bin", "0x1a2b", "-o", "-"},
        {"unpack", "rom.bin", "$FFFFFFFFFFFFFFFF", "-f"},
        {"unpack", "rom.bin", "--all", "-d", "blocks", "-j", "4"},
        {"pack", "a.bin", "b.bin", "-d", "packed", "--optimal", "-f"},
        {"pack", "-", "-o", "-"},
        {"insert", "rom.bin", "1000", "new.bin", "-o", "edited.bin", "--fill", "FF", "--keep-checksum"},
        {"insert", "rom.bin", "--all", "-d", "blocks", "--in-place", "--optimal"},
        {"info", "rom.bin", "0X00123456789ABCDE", "--json"},
        {"info", "rom.bin", "10000000000000000"},
        {"unpack", "rom.bin", "0x", "$", "-12", " 1F"},
        {"--version"},
        {"--help"},
        {"scan", "--help"},
        {},
        {"tiles", "tiles.bin", "-o", "t.png", "--width", "8", "--sprite", "2x2", "--palette", "rom.bin@1F000"},
        {"tiles", "--import", "-", "-o", "-", "--sprite", "4X1", "-f"},
    };
    int index = 0;
    for (const std::vector<std::string>& words : lines) {
        Bytes bytes;
        for (const std::string& word : words) {
            if (!bytes.empty()) bytes.push_back(0x00);
            bytes.insert(bytes.end(), word.begin(), word.end());
        }
        const std::string name = words.empty() ? "no_words" : words[0] + "_" + std::to_string(index);
        folder.write(name[0] == '-' ? "option" + name : name, bytes);
        ++index;
    }
}

Bytes two_bytes(size_t value) {
    return {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8 & 0xFF)};
}

Bytes joined(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

Bytes made_patch(int32_t format, const Bytes& original, const Bytes& edited) {
    kolvanelz_rom_bytes patch{};
    if (kolvanelz_rom_make_patch(format, original.data(), original.size(), edited.data(), edited.size(), &patch,
                                 nullptr) != KOLVANELZ_ROM_OK) {
        std::fprintf(stderr, "cannot make a patch\n");
        std::exit(1);
    }
    Bytes bytes(patch.data, patch.data + patch.size);
    kolvanelz_rom_bytes_free(&patch);
    return bytes;
}

// The fuzz_patch target's inputs: a mode byte (even: apply, odd: make ->
// apply), two bytes of length, the ROM, then the patch (apply) or an offset
// and the bytes to lay over the ROM there (make -> apply).
void write_patch_corpus(const std::filesystem::path& root) {
    const Folder folder(root / "fuzz_patch");
    const Bytes letters8 = from_hex("41 42 43 44 45 46 47 48");
    const auto apply_input = [](uint8_t mode, const Bytes& rom, const Bytes& patch) {
        return joined({{mode}, two_bytes(rom.size()), rom, patch});
    };
    // Written by hand: plain, run and past-the-end records; the cut size.
    const Bytes ips_records = from_hex("50 41 54 43 48 00 00 01 00 02 78 79 00 00 05 00 00 00 03 7A 00 00 0A 00 01 71");
    folder.write("ips_by_hand", apply_input(0, letters8, joined({ips_records, from_hex("45 4F 46")})));
    folder.write("ips_by_hand_cut", apply_input(2, letters8, joined({ips_records, from_hex("45 4F 46 00 00 04")})));
    // Every action, an overlapping target copy; numbers of two bytes.
    folder.write("bps_by_hand", apply_input(0, letters8,
                                            from_hex("42 50 53 31 88 8F 80 88 89 78 79 7A 8E 80 87 88 8B 8A "
                                                     "1C B6 DC 68 B2 30 5C CD 1B 33 65 DB")));
    folder.write(
        "bps_by_hand_two_byte_numbers",
        apply_input(2, {}, from_hex("42 50 53 31 80 02 80 80 81 61 03 83 80 00 00 00 00 22 AA 06 5F FD 2C B8 5A")));

    // Made from edits of the inputs: changes, runs, growth, a cut, a move.
    Rng rng(0x9A7C4ULL);
    const std::vector<NamedInput> all = inputs();
    struct Pair {
        std::string name;
        Bytes original;
        Bytes edited;
    };
    std::vector<Pair> pairs;
    const Bytes text_rom = text(3000);
    Bytes changed = text_rom;
    for (size_t at = 100; at < changed.size(); at += 450) changed[at] = static_cast<uint8_t>('#');
    pairs.push_back({"text_changes", text_rom, changed});
    Bytes run = tiles(rng, 4096);
    const Bytes tiles_rom = run;
    std::fill(run.begin() + 1000, run.begin() + 1600, 0xFF);
    pairs.push_back({"tiles_run", tiles_rom, run});
    Bytes grown = letters(rng, 2000, 256);
    const Bytes random_rom = grown;
    grown.insert(grown.end(), 300, 0x00);
    pairs.push_back({"random_growth", random_rom, grown});
    pairs.push_back({"random_cut", random_rom, Bytes(random_rom.begin(), random_rom.begin() + 1500)});
    Bytes moved = text_rom;
    moved.insert(moved.begin() + 2000, text_rom.begin() + 10, text_rom.begin() + 400);
    pairs.push_back({"text_moved_stretch", text_rom, moved});
    for (const Pair& pair : pairs) {
        for (const int32_t format : {KOLVANELZ_ROM_PATCH_IPS, KOLVANELZ_ROM_PATCH_BPS}) {
            const std::string name = pair.name + (format == KOLVANELZ_ROM_PATCH_IPS ? "_ips" : "_bps");
            const Bytes patch = made_patch(format, pair.original, pair.edited);
            folder.write(name, apply_input(0, pair.original, patch));
            folder.write(name + "_cut_half",
                         apply_input(0, pair.original,
                                     Bytes(patch.begin(), patch.begin() + static_cast<long>(patch.size() / 2))));
        }
        // The same edit for the make -> apply mode: the edited bytes laid
        // over the original from 0 (a cut where the edit is shorter).
        const uint8_t mode = pair.edited.size() < pair.original.size() ? 3 : 1;
        folder.write(pair.name + "_make",
                     joined({{mode}, two_bytes(pair.original.size()), pair.original, two_bytes(0), pair.edited}));
    }
    folder.write(
        "make_small_change",
        joined({{1}, two_bytes(all[3].bytes.size()), all[3].bytes, two_bytes(1234), from_hex("00 FF 00 FF 45 4F 46")}));
}

#if KOLVANELZ_CORPUS_TILES
// A PNG made by libpng's simplified writer.
Bytes simple_png(uint32_t width, uint32_t height, uint32_t format, const Bytes& pixels, const Bytes& colour_map = {}) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = format;
    image.colormap_entries = static_cast<uint32_t>(colour_map.size() / 3);
    const void* map = colour_map.empty() ? nullptr : colour_map.data();
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, map);
    Bytes file(size);
    if (png_image_write_to_memory(&image, file.data(), &size, 0, pixels.data(), 0, map) == 0) {
        std::fprintf(stderr, "libpng could not write a corpus PNG\n");
        std::exit(1);
    }
    file.resize(size);
    return file;
}

// The sheet the tiles command writes for the bytes, in the plain layout.
Bytes sheet_png(const Bytes& tiles, uint32_t width_tiles) {
    kolvanelz_rom_bytes indices{};
    uint32_t width = 0;
    uint32_t height = 0;
    kolvanelz_rom_render_tiles(tiles.data(), tiles.size(), width_tiles, 1, 1, &indices, &width, &height, nullptr,
                               nullptr);
    const Bytes pixels(indices.data, indices.data + indices.size);
    kolvanelz_rom_bytes_free(&indices);
    uint8_t grey[KOLVANELZ_ROM_PALETTE_RGBA_SIZE];
    kolvanelz_rom_palette_grey(grey, nullptr);
    return kolvanelz_cli::write_sheet_png(pixels, width, height, grey,
                                          {{"kolvanelz tile bytes", std::to_string(tiles.size())}});
}

// fuzz_tiles: a first byte that picks the round trip (even) or a PNG to
// read (odd); for the round trip, a sprite byte and a width byte before the
// tile bytes.
void write_tiles_corpus(const std::filesystem::path& root) {
    const Folder folder(root / "fuzz_tiles");
    Rng rng(0x74696C6573ULL);
    const auto with_first = [](std::initializer_list<uint8_t> first, const Bytes& rest) {
        Bytes bytes(first);
        bytes.insert(bytes.end(), rest.begin(), rest.end());
        return bytes;
    };
    folder.write("plain_16_wide", with_first({0, 0x00, 15}, tiles(rng, 4 * 32)));
    folder.write("sprites_2x2_partial", with_first({0, 0x05, 7}, tiles(rng, 9 * 32 + 5)));
    folder.write("sprites_4x4_3_wide", with_first({0, 0x0F, 2}, tiles(rng, 20 * 32)));
    folder.write("sprites_3x1_one_byte", with_first({0, 0x02, 0}, Bytes{0xA5}));
    folder.write("png_sheet", with_first({1}, sheet_png(tiles(rng, 24 * 32), 8)));
    folder.write("png_sheet_padded", with_first({1}, sheet_png(tiles(rng, 3 * 32 + 7), 2)));
    Bytes rgb;
    Bytes rgba;
    Bytes grey;
    Bytes indices;
    for (uint32_t i = 0; i < 16 * 8; ++i) {
        const auto level = static_cast<uint8_t>((i % 16) * 17);
        rgb.insert(rgb.end(), {level, level, level});
        rgba.insert(rgba.end(), {level, level, level, static_cast<uint8_t>(i % 5 == 0 ? 0 : 255)});
        grey.push_back(level);
        indices.push_back(static_cast<uint8_t>(i % 24));
    }
    Bytes colour_map;
    for (uint32_t i = 0; i < 24; ++i) colour_map.insert(colour_map.end(), {uint8_t(i * 10), uint8_t(i), 0});
    folder.write("png_rgb", with_first({1}, simple_png(16, 8, PNG_FORMAT_RGB, rgb)));
    folder.write("png_rgba", with_first({1}, simple_png(16, 8, PNG_FORMAT_RGBA, rgba)));
    folder.write("png_grey", with_first({1}, simple_png(16, 8, PNG_FORMAT_GRAY, grey)));
    folder.write("png_indexed_8_bits",
                 with_first({1}, simple_png(16, 8, PNG_FORMAT_RGB_COLORMAP, indices, colour_map)));
    folder.write("png_12_wide", with_first({1}, simple_png(12, 8, PNG_FORMAT_GRAY, Bytes(96, 0))));
}
#endif

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    write_decoder_corpus(argv[1]);
    write_packer_corpus(argv[1]);
    write_scan_corpus(argv[1]);
    write_cli_corpus(argv[1]);
    write_rom_edit_corpus(argv[1]);
    write_patch_corpus(argv[1]);
#if KOLVANELZ_CORPUS_TILES
    write_tiles_corpus(argv[1]);
#endif
    return 0;
}
