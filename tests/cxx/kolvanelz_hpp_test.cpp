// kolvanelz.hpp: the C++ functions give exactly the C API's blocks and
// bytes, size their buffers themselves, and turn every negative result into
// kolvanelz::error with the library's code and text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#define KOLVANELZ_NO_SHORT_NAMES
#include "kolvanelz.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes text_bytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// Bytes of a small xorshift generator: data that packs poorly.
Bytes noise(std::size_t length) {
    Bytes bytes(length);
    std::uint32_t rng_state = 0x9E3779B9u;
    for (std::uint8_t& byte : bytes) {
        rng_state ^= rng_state << 13;
        rng_state ^= rng_state >> 17;
        rng_state ^= rng_state << 5;
        byte = static_cast<std::uint8_t>(rng_state);
    }
    return bytes;
}

Bytes repeated_text(std::size_t length) {
    const std::string line = "the short window stops one byte short; ";
    Bytes bytes;
    while (bytes.size() < length) bytes.push_back(static_cast<std::uint8_t>(line[bytes.size() % line.size()]));
    return bytes;
}

Bytes c_compress(const Bytes& input) {
    const auto length = static_cast<std::int32_t>(input.size());
    Bytes output(static_cast<std::size_t>(kolvanelz_compress_bound(length)));
    output.resize(static_cast<std::size_t>(kolvanelz_compress(input.data(), output.data(), length)));
    return output;
}

struct Input {
    const char* name;
    Bytes bytes;
};

std::vector<Input> inputs() {
    return {
        {"empty", {}},
        {"one byte", {0x41}},
        {"short text", text_bytes("abcabcabcabc!")},
        {"repeated text, 64 KiB - 1", repeated_text(KOLVANELZ_MAX_UNPACKED_SIZE)},
        {"noise (stored)", noise(3000)},
        {"one byte repeated", Bytes(20000, 0x00)},
    };
}

TEST(CxxHeader, PacksAsTheCApiAndUnpacksExactlyTheInput) {
    for (const Input& input : inputs()) {
        SCOPED_TRACE(input.name);
        const Bytes packed = kolvanelz::compress(input.bytes);
        EXPECT_EQ(packed, c_compress(input.bytes));
        EXPECT_EQ(packed.size() % 2, 0u);
        EXPECT_EQ(kolvanelz::decompress(packed), input.bytes);
        EXPECT_EQ(kolvanelz::compressed_size(packed), kolvanelz_compressed_size(packed.data()));
        EXPECT_TRUE(kolvanelz::block_is_exact(packed));

        const Bytes optimal = kolvanelz::compress_optimal(input.bytes);
        EXPECT_LE(optimal.size(), packed.size());
        EXPECT_EQ(kolvanelz::decompress(optimal), input.bytes);
    }
}

TEST(CxxHeader, DecompressStopsAtTheUnpackedSize) {
    // A literal run of three bytes in a block of one: the C decoder writes
    // all three and returns 3; the data is the first byte alone.
    const Bytes block = {0x00, KOLVANELZ_METHOD_SHORT, 0x01, 0x00, 0x02, 'a', 'b', 'c'};
    std::uint8_t output[1 + KOLVANELZ_MAX_OVERSHOOT];
    ASSERT_EQ(kolvanelz_decompress(block.data(), output), 3);
    EXPECT_EQ(kolvanelz::decompress(block), Bytes{'a'});
    EXPECT_EQ(kolvanelz::unpacked_size(block), 1);
}

TEST(CxxHeader, ReadsABlockInsideLargerData) {
    // As in a ROM: other bytes before and after the block.
    const Bytes data = repeated_text(500);
    const Bytes packed = kolvanelz::compress(data);
    Bytes rom(100, 0xFF);
    rom.insert(rom.end(), packed.begin(), packed.end());
    rom.insert(rom.end(), 100, 0xFF);
    const auto at_block = std::span<const std::uint8_t>(rom).subspan(100);
    EXPECT_EQ(kolvanelz::decompress(at_block), data);
    EXPECT_EQ(kolvanelz::compressed_size(at_block), kolvanelz_compressed_size(packed.data()));
}

TEST(CxxHeader, BadBlocksThrowTheLibrarysError) {
    Bytes cut = kolvanelz::compress(repeated_text(500));
    cut.resize(cut.size() / 2);
    const struct {
        const char* name;
        Bytes block;
        std::int32_t code;
        bool size_throws;  // compressed_size() reads the control bytes only
    } cases[] = {
        {"no bytes", {}, KOLVANELZ_ERROR_TRUNCATED_HEADER, true},
        {"header cut", {0x00, KOLVANELZ_METHOD_SHORT, 0x05}, KOLVANELZ_ERROR_TRUNCATED_HEADER, true},
        {"body cut", cut, KOLVANELZ_ERROR_TRUNCATED_BODY, true},
        {"stored body cut", {0x00, KOLVANELZ_METHOD_STORED, 0x05, 0x00, 'a'}, KOLVANELZ_ERROR_TRUNCATED_BODY, true},
        {"match before the start",
         {0x00, KOLVANELZ_METHOD_SHORT, 0x05, 0x00, 0x80, 0x00},
         KOLVANELZ_ERROR_MATCH_BEFORE_START,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            kolvanelz::decompress(c.block);
            ADD_FAILURE() << "decompress did not throw";
        } catch (const kolvanelz::error& e) {
            EXPECT_EQ(e.code(), c.code);
            EXPECT_STREQ(e.what(), kolvanelz_error_text(c.code));
        }
        if (c.size_throws) {
            EXPECT_THROW(kolvanelz::compressed_size(c.block), kolvanelz::error);
            EXPECT_THROW(kolvanelz::block_is_exact(c.block), kolvanelz::error);
        }
    }
}

TEST(CxxHeader, RefusesInputTheHeaderCannotDescribe) {
    const Bytes too_long(KOLVANELZ_MAX_UNPACKED_SIZE + 1, 0x00);
    for (auto pack : {&kolvanelz::compress, &kolvanelz::compress_optimal}) {
        try {
            pack(too_long);
            ADD_FAILURE() << "no error for 65536 bytes";
        } catch (const kolvanelz::error& e) {
            EXPECT_EQ(e.code(), KOLVANELZ_ERROR_BAD_ARGUMENT);
        }
    }
}

TEST(CxxHeader, BlockIsExactOnlyForThePackersOwnBytes) {
    Bytes block = kolvanelz::compress(repeated_text(500));
    ASSERT_TRUE(kolvanelz::block_is_exact(block));
    // The zero byte is never read, so the block still decodes, but the
    // packer writes 0 there.
    block[0] = 0x01;
    EXPECT_EQ(kolvanelz::decompress(block), repeated_text(500));
    EXPECT_FALSE(kolvanelz::block_is_exact(block));
}

// The library's scan refuses data that is null yet claims a length; until
// it is built it answers 0 to everything, and the scan test waits for it.
TEST(CxxHeader, ScanFindsABlockAmongZeros) {
    const Bytes data = repeated_text(700);
    const Bytes packed = kolvanelz::compress(data);
    ASSERT_TRUE(packed[1] == KOLVANELZ_METHOD_SHORT || packed[1] == KOLVANELZ_METHOD_LONG);
    // Zeros hold no candidate: their method byte reads as stored.
    Bytes rom(256, 0x00);
    rom.insert(rom.end(), packed.begin(), packed.end());
    rom.insert(rom.end(), 256, 0x00);

    const std::vector<kolvanelz_block> blocks =
        kolvanelz::scan(rom, KOLVANELZ_SCAN_DEFAULT_MIN_SIZE, KOLVANELZ_SCAN_CHECK_EXACT);
    const auto found =
        std::find_if(blocks.begin(), blocks.end(), [](const kolvanelz_block& b) { return b.offset == 256; });
    ASSERT_NE(found, blocks.end());
    EXPECT_EQ(found->packed_length, kolvanelz_compressed_size(packed.data()));
    EXPECT_EQ(found->unpacked_length, static_cast<std::int32_t>(data.size()));
    EXPECT_EQ(found->method, packed[1]);
    EXPECT_EQ(found->exact, 1);
    // A minimum size above the block's leaves it out.
    for (const kolvanelz_block& b : kolvanelz::scan(rom, static_cast<std::int32_t>(data.size()) + 1)) {
        EXPECT_NE(b.offset, 256u);
    }
}

// The loaded library's own string (not a copy of the header's macro), and
// the version this build was configured as: a header, a library and a
// project version that drift apart fail here.
TEST(CxxHeader, VersionIsTheLoadedLibrarys) {
    EXPECT_EQ(kolvanelz::version().data(), kolvanelz_version());
    EXPECT_EQ(kolvanelz::version(), KOLVANELZ_PROJECT_VERSION);
    EXPECT_EQ(std::string_view(KOLVANELZ_VERSION_STRING), KOLVANELZ_PROJECT_VERSION);
}

}  // namespace
