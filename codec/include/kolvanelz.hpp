/*
 * kolvanelz.hpp - the Kolvane LZ codec library for C++20, header only.
 *
 * Thin inline functions over the C API of kolvanelz.h. They call only the
 * kolvanelz_ names, so a program may define KOLVANELZ_NO_SHORT_NAMES or not.
 * Link the same library as a C program does (kolvanelz::kolvanelz, or
 * pkg-config's kolvanelz).
 *
 *   std::vector<std::uint8_t> block = kolvanelz::compress(data);
 *   std::vector<std::uint8_t> data2 = kolvanelz::decompress(block);
 *
 * Every function takes its input as a std::span<const std::uint8_t> and
 * returns owned bytes. A block that is not well-formed, or an input the
 * format cannot hold, throws kolvanelz::error with the library's error code
 * and text; memory that cannot be had throws std::bad_alloc.
 */
#ifndef KOLVANELZ_HPP
#define KOLVANELZ_HPP

#include <climits>
#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "kolvanelz.h"

namespace kolvanelz {

/* A negative result of the library: code() is a kolvanelz_error, what() its
 * text from kolvanelz_error_text(). */
class error : public std::runtime_error {
  public:
    explicit error(std::int32_t code) : std::runtime_error(kolvanelz_error_text(code)), code_(code) {}
    std::int32_t code() const noexcept { return code_; }

  private:
    std::int32_t code_;
};

/* The version of the library actually loaded. */
inline std::string_view version() {
    return kolvanelz_version();
}

namespace detail {

/* The span's length as the C API's 32-bit length; longer spans are cut
 * there, which no block reaches. */
inline std::int32_t length_of(std::span<const std::uint8_t> bytes) {
    return bytes.size() > static_cast<std::size_t>(INT32_MAX) ? INT32_MAX : static_cast<std::int32_t>(bytes.size());
}

using packer = std::int32_t(KOLVANELZ_CALL*)(const std::uint8_t*, std::uint8_t*, std::int32_t);

inline std::vector<std::uint8_t> pack(packer function, std::span<const std::uint8_t> input) {
    if (input.size() > KOLVANELZ_MAX_UNPACKED_SIZE) throw error(KOLVANELZ_ERROR_BAD_ARGUMENT);
    const auto length = static_cast<std::int32_t>(input.size());
    std::vector<std::uint8_t> output(static_cast<std::size_t>(kolvanelz_compress_bound(length)));
    const std::int32_t written = function(input.data(), output.data(), length);
    // The length was accepted above, so 0 means the packer had no memory.
    if (written <= 0) throw std::bad_alloc();
    output.resize(static_cast<std::size_t>(written));
    return output;
}

}  // namespace detail

/*
 * compress - the block that kolvanelz_compress() writes for `input`, byte for
 * byte: its even length, the pad byte included. Throws kolvanelz::error
 * (KOLVANELZ_ERROR_BAD_ARGUMENT) for more than 65535 bytes.
 */
inline std::vector<std::uint8_t> compress(std::span<const std::uint8_t> input) {
    return detail::pack(kolvanelz_compress, input);
}

/*
 * compress_optimal - the smallest block the format can hold for `input`
 * (kolvanelz_compress_optimal(): even length, a pad byte of 0). Throws as
 * compress() does.
 */
inline std::vector<std::uint8_t> compress_optimal(std::span<const std::uint8_t> input) {
    return detail::pack(kolvanelz_compress_optimal, input);
}

/*
 * compressed_size - the length of the block at the start of `block`, header
 * included, pad byte not (kolvanelz_compressed_size_bounded()). `block` may
 * run on past the block, for instance to the end of a ROM. Throws
 * kolvanelz::error when the block does not lie inside `block`.
 */
inline std::int32_t compressed_size(std::span<const std::uint8_t> block) {
    const std::int32_t size = kolvanelz_compressed_size_bounded(block.data(), detail::length_of(block));
    if (size < 0) throw error(size);
    return size;
}

/*
 * decompress - the unpacked bytes of the block at the start of `block`,
 * decoded by the bounded decoder: exactly as many as the header's unpacked
 * size. (decompress() of the C API may write up to 130 bytes more, where the
 * last token crosses the size; those bytes are not part of the data and are
 * dropped here.) `block` may run on past the block. Throws kolvanelz::error
 * for a block that is not well-formed or does not lie inside `block`.
 */
inline std::vector<std::uint8_t> decompress(std::span<const std::uint8_t> block) {
    const std::int32_t unpacked = kolvanelz_unpacked_size(block.data(), static_cast<std::int64_t>(block.size()));
    if (unpacked < 0) throw error(unpacked);
    const auto size = static_cast<std::size_t>(unpacked);
    std::vector<std::uint8_t> output(size + KOLVANELZ_MAX_OVERSHOOT);
    const std::int32_t written = kolvanelz_decompress_bounded(block.data(), detail::length_of(block), output.data(),
                                                              static_cast<std::int32_t>(output.size()));
    if (written < 0) throw error(written);
    output.resize(size);
    return output;
}

/*
 * unpacked_size - the unpacked size the header of the block at the start of
 * `block` gives (kolvanelz_unpacked_size()): the length decompress() returns.
 * Throws kolvanelz::error when `block` is shorter than a header.
 */
inline std::int32_t unpacked_size(std::span<const std::uint8_t> block) {
    const std::int32_t size = kolvanelz_unpacked_size(block.data(), static_cast<std::int64_t>(block.size()));
    if (size < 0) throw error(size);
    return size;
}

/*
 * block_is_exact - whether kolvanelz_compress() of the block's unpacked
 * bytes writes this very block. Throws kolvanelz::error when the block does
 * not decode inside `block`.
 */
inline bool block_is_exact(std::span<const std::uint8_t> block) {
    const std::int32_t result = kolvanelz_block_is_exact(block.data(), static_cast<std::int64_t>(block.size()));
    if (result < 0) throw error(result);
    return result == 1;
}

/*
 * scan - every credible packed block in `data`, sorted by offset
 * (kolvanelz_scan(); flags: KOLVANELZ_SCAN_CHECK_EXACT fills `exact`).
 * Throws kolvanelz::error on a bad argument, std::bad_alloc when the scan's
 * memory cannot be had.
 */
inline std::vector<kolvanelz_block> scan(std::span<const std::uint8_t> data,
                                         std::int32_t min_unpacked_size = KOLVANELZ_SCAN_DEFAULT_MIN_SIZE,
                                         std::uint32_t flags = 0) {
    std::vector<kolvanelz_block> blocks;
    for (;;) {
        const std::int64_t found =
            kolvanelz_scan(data.data(), data.size(), min_unpacked_size, flags, blocks.empty() ? nullptr : blocks.data(),
                           static_cast<std::int64_t>(blocks.size()));
        if (found == KOLVANELZ_ERROR_NO_MEMORY) throw std::bad_alloc();
        if (found < 0) throw error(static_cast<std::int32_t>(found));
        if (static_cast<std::uint64_t>(found) <= blocks.size()) {
            blocks.resize(static_cast<std::size_t>(found));
            return blocks;
        }
        // Room for all of them, then once more.
        blocks.resize(static_cast<std::size_t>(found));
    }
}

}  // namespace kolvanelz

#endif /* KOLVANELZ_HPP */
