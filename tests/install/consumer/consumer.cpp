// The C++ header as a program outside the project uses it: pack, unpack,
// measure, and the error a bad block throws.
#include <kolvanelz.hpp>

#include <algorithm>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Packs and unpacks 13 bytes through vectors, then decodes a cut copy and expects an exception.
// Exit code 0 needs both halves to pass.
int main() {
    constexpr std::string_view text = "abcabcabcabc!";
    const std::span<const std::uint8_t> input(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    const std::vector<std::uint8_t> packed = kolvanelz::compress(input);
    const std::vector<std::uint8_t> unpacked = kolvanelz::decompress(packed);
    if (kolvanelz::compressed_size(packed) != 12 || !std::ranges::equal(unpacked, input)) {
        std::puts("C++ round trip failed");
        return 1;
    }
    try {
        // Six bytes hold the 4-byte header, the control byte of a three-byte literal run and its
        // "a" alone, so the input ends inside the body. Returning normally counts as a failure.
        kolvanelz::decompress(std::span(packed).first(6));
        std::puts("a truncated block decoded");
        return 1;
    } catch (const kolvanelz::error& e) {
        if (e.code() != KOLVANELZ_ERROR_TRUNCATED_BODY) {
            std::printf("wrong error %d: %s\n", static_cast<int>(e.code()), e.what());
            return 1;
        }
    }
    std::printf("C++ round trip ok, library %s\n", std::string(kolvanelz::version()).c_str());
    return 0;
}
