#include "zlib_yardstick.hpp"

#include <zlib.h>

#include <stdexcept>

namespace bench {

std::size_t zlib_deflate(const std::vector<uint8_t>& input, std::vector<uint8_t>& output, int level) {
    uLongf size = static_cast<uLongf>(output.size());
    if (compress2(output.data(), &size, input.data(), static_cast<uLong>(input.size()), level) != Z_OK) {
        throw std::runtime_error("zlib compress2 failed");
    }
    return static_cast<std::size_t>(size);
}

void zlib_inflate(const std::vector<uint8_t>& deflated, std::vector<uint8_t>& output) {
    uLongf size = static_cast<uLongf>(output.size());
    if (uncompress(output.data(), &size, deflated.data(), static_cast<uLong>(deflated.size())) != Z_OK) {
        throw std::runtime_error("zlib uncompress failed");
    }
}

}  // namespace bench
