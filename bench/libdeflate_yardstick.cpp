// libdeflate's raw Deflate, one compressor per level kept for the run.
#include <libdeflate.h>

#include <map>
#include <memory>
#include <stdexcept>

#include "yardsticks.hpp"

namespace bench {

namespace {

struct FreeCompressor {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};
struct FreeDecompressor {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// The slot for a level starts null, is filled on the first call for that level and reused
// afterwards, so only that call pays for the allocation. The map keeps ownership: callers must not
// free the pointer.
libdeflate_compressor* compressor_for(int level) {
    static std::map<int, std::unique_ptr<libdeflate_compressor, FreeCompressor>> compressors;
    auto& compressor = compressors[level];
    if (compressor == nullptr) compressor.reset(libdeflate_alloc_compressor(level));
    // The slot stays null after a failed allocation, so a later call tries again.
    if (compressor == nullptr) throw std::runtime_error("libdeflate_alloc_compressor failed");
    return compressor.get();
}

}  // namespace

std::size_t libdeflate_deflate(const Bytes& input, Bytes& output, int level) {
    const std::size_t size =
        libdeflate_deflate_compress(compressor_for(level), input.data(), input.size(), output.data(), output.size());
    // 0 means the result did not fit in output.size() bytes.
    if (size == 0) throw std::runtime_error("libdeflate_deflate_compress failed");
    return size;
}

void libdeflate_inflate(const uint8_t* packed, std::size_t packed_size, uint8_t* output, std::size_t size) {
    static const std::unique_ptr<libdeflate_decompressor, FreeDecompressor> decompressor(
        libdeflate_alloc_decompressor());
    // With a null pointer for the actual length, libdeflate succeeds only if exactly `size` bytes
    // come out; a shorter result throws too.
    if (libdeflate_deflate_decompress(decompressor.get(), packed, packed_size, output, size, nullptr) !=
        LIBDEFLATE_SUCCESS) {
        throw std::runtime_error("libdeflate_deflate_decompress failed");
    }
}

}  // namespace bench
