// lz4's block format: LZ4_compress_default and LZ4_decompress_safe.
#include <lz4.h>

#include <stdexcept>

#include "yardsticks.hpp"

namespace bench {

// The size of `output` is the capacity and is left unchanged, so the caller sizes it beforehand
// and trims it to the returned length.
std::size_t lz4_compress(const Bytes& input, Bytes& output) {
    const int size =
        LZ4_compress_default(reinterpret_cast<const char*>(input.data()), reinterpret_cast<char*>(output.data()),
                             static_cast<int>(input.size()), static_cast<int>(output.size()));
    if (size <= 0) throw std::runtime_error("LZ4_compress_default failed");
    return static_cast<std::size_t>(size);
}

void lz4_decompress(const uint8_t* packed, std::size_t packed_size, uint8_t* output, std::size_t size) {
    // The result is the decoded length, or negative for a malformed block, so one comparison with
    // `size` rejects both errors and short output.
    if (LZ4_decompress_safe(reinterpret_cast<const char*>(packed), reinterpret_cast<char*>(output),
                            static_cast<int>(packed_size), static_cast<int>(size)) != static_cast<int>(size)) {
        throw std::runtime_error("LZ4_decompress_safe failed");
    }
}

}  // namespace bench
