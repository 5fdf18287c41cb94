// Packing: see packing.hpp.
#include "packing.hpp"

#include "cli_error.hpp"
#include "file_io.hpp"

namespace kolvanelz_cli {

Compressor make_compressor() {
    Compressor compressor(kolvanelz_alloc_compressor());
    if (!compressor) throw data_error("out of memory for a compressor");
    return compressor;
}

namespace {

std::string block_limit_text() {
    return "a block holds at most " + std::to_string(KOLVANELZ_MAX_UNPACKED_SIZE);
}

}  // namespace

std::vector<uint8_t> read_packer_input(const std::string& name) {
    // Shares its limit and wording with pack(), so an oversized file gets the same explanation
    // from either.
    return read_input(name, KOLVANELZ_MAX_UNPACKED_SIZE, block_limit_text());
}

PackedBlock pack(kolvanelz_compressor* compressor, const std::vector<uint8_t>& input, bool optimal,
                 const std::string& name) {
    // Checked again because the input need not come from read_packer_input(). It also keeps the
    // cast to int32_t below from changing the length.
    if (input.size() > KOLVANELZ_MAX_UNPACKED_SIZE) {
        throw data_error(name + ": " + std::to_string(input.size()) + " bytes; " + block_limit_text());
    }
    const int32_t length = static_cast<int32_t>(input.size());
    PackedBlock block;
    // Zeroed, so that the pad byte is the same on every run.
    block.bytes.assign(static_cast<size_t>(kolvanelz_compress_bound(length)), 0);
    // Both packers write into the same buffer, sized beforehand for the worst case, and return the
    // length used, pad byte included.
    const int32_t packed =
        optimal ? kolvanelz_compressor_compress_optimal(compressor, input.data(), block.bytes.data(), length)
                : kolvanelz_compressor_compress(compressor, input.data(), block.bytes.data(), length);
    if (packed <= 0) throw data_error(name + ": out of memory while packing");
    block.bytes.resize(static_cast<size_t>(packed));
    // Worked out from the block itself, since the packer's result may count a pad byte: a block of
    // 521 bytes has bytes.size() 522 and block_length 521.
    block.block_length = kolvanelz_compressed_size(block.bytes.data());
    return block;
}

}  // namespace kolvanelz_cli
