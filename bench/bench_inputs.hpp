// The benchmark's 64 KiB inputs: real machine code and text from files on the
// machine, three synthetic extremes, and generated data of the kinds ROMs
// hold: tile graphics, a sprite sheet that packs very small, a chunk repeated
// with sparse edits, a tilemap.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

inline constexpr std::size_t input_size = 65535;  // the largest block the format holds

struct Input {
    std::string name;
    std::vector<uint8_t> bytes;  // empty when the source file is missing
    // When not empty: `bytes` cut into blocks, packed one after another as a
    // tool packs the blocks of a ROM (the last one takes what is left).
    std::vector<std::vector<uint8_t>> pieces;
};

std::vector<Input> load_inputs();

// The inputs and, for code and text, their first 1, 4 and 16 KiB as
// "code.1k", "code.4k", ...: one kind of data at four sizes.
std::vector<Input> with_prefixes(std::vector<Input> inputs);

// The inputs and, for code and text, the whole 64 KiB cut into blocks of 1,
// 4 and 16 KiB as "code.pieces1k", ...: the same bytes at four block sizes.
// A prefix packed again and again lets the processor learn its branches,
// which a caller packing block after block of a ROM never sees.
std::vector<Input> with_pieces(std::vector<Input> inputs);

}  // namespace bench
