// Packing one input into a block with a compressor: the exact packer or the
// smallest block (--optimal).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kolvanelz.h"

namespace kolvanelz_cli {

struct CompressorDeleter {
    void operator()(kolvanelz_compressor* c) const { kolvanelz_free_compressor(c); }
};
using Compressor = std::unique_ptr<kolvanelz_compressor, CompressorDeleter>;

// A new compressor; a data error when its memory cannot be had.
Compressor make_compressor();

struct PackedBlock {
    std::vector<uint8_t> bytes;  // as the packer returns it: even, pad byte included
    int32_t block_length = 0;    // without the pad byte
};

// Packs `input` (named `name` in messages). Inputs over 65535 bytes are
// refused with a data error that says the limit.
PackedBlock pack(kolvanelz_compressor* compressor, const std::vector<uint8_t>& input, bool optimal,
                 const std::string& name);

// A file ("-": standard input) to pack, refused by its size before it is
// read when it is more than a block can hold (with pack()'s message).
std::vector<uint8_t> read_packer_input(const std::string& name);

}  // namespace kolvanelz_cli
