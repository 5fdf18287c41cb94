// zlib's one-call compress2 and uncompress.
#include <zlib.h>

#include <stdexcept>

#include "yardsticks.hpp"

namespace bench {

// Each function makes a single zlib call whose length argument goes in as a capacity and comes
// back as the count written; any status but Z_OK is thrown as std::runtime_error.
std::size_t zlib_deflate(const Bytes& input, Bytes& output, int level) {
    uLongf size = static_cast<uLongf>(output.size());
    if (compress2(output.data(), &size, input.data(), static_cast<uLong>(input.size()), level) != Z_OK) {
        throw std::runtime_error("zlib compress2 failed");
    }
    // The vector is not shrunk, so only this count marks where the packed data ends.
    return static_cast<std::size_t>(size);
}

void zlib_inflate(const uint8_t* packed, std::size_t packed_size, uint8_t* output, std::size_t size) {
    auto written = static_cast<uLongf>(size);
    if (uncompress(output, &written, packed, static_cast<uLong>(packed_size)) != Z_OK) {
        throw std::runtime_error("zlib uncompress failed");
    }
}

}  // namespace bench
