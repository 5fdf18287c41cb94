// Failures of the patch code: an exception that carries the library's code
// and its one-line text. The C entry points (patch_api.cpp) catch it and
// turn it into their result and the caller's kolvanelz_rom_error.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace kolvanelz_rom::patches {

class PatchError : public std::runtime_error {
  public:
    PatchError(int32_t code, const std::string& text) : std::runtime_error(text), code_(code) {}
    int32_t code() const { return code_; }

  private:
    int32_t code_;
};

[[noreturn]] inline void fail(int32_t code, const std::string& text) {
    throw PatchError(code, text);
}

// 0x1A2B: offsets and sizes in upper-case hexadecimal, as every message of
// the tools shows them.
std::string hex(uint64_t value);
// 0x0012ABCD: a CRC32 with all its eight digits.
std::string hex_crc(uint32_t value);

}  // namespace kolvanelz_rom::patches
