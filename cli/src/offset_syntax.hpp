// ROM offsets and byte values as users type them: hexadecimal, with an
// optional "0x", "0X" or "$" prefix, in either case ("1A2B", "0x1a2b" and
// "$1A2B" are the same). Nothing else is accepted: no blanks, no sign, no
// empty digits, no value above 64 bits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kolvanelz_cli {

std::optional<uint64_t> parse_offset(std::string_view text);

// Whether parse_offset() refuses the text only for its value: well
// formed, but above 64 bits (17 significant digits or more).
bool hex_offset_too_large(std::string_view text);

// A fill byte: the same syntax, at most 0xFF.
std::optional<uint8_t> parse_hex_byte(std::string_view text);

// "0x1A2B", as messages show an offset.
std::string offset_text(uint64_t offset);

// Upper-case hexadecimal of at least `digits` digits, without a prefix.
std::string hex_digits(uint64_t value, int digits);

}  // namespace kolvanelz_cli
