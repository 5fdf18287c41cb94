// The block offset of the command line: read from hexadecimal text, and
// written back in the form that messages and output names use. The digits'
// reading is shared with the scriptable tool's own offset syntax.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cui {

// The value of hexadecimal digits (either case), leading zeros skipped, or
// nothing for an empty text, any other character, or more than
// `max_digits` digits after the leading zeros (at most 16).
std::optional<uint64_t> parse_hex_digits(std::string_view digits, std::size_t max_digits);

// The value of a hexadecimal text without prefix or sign. Characters of code
// 32 and below around it are ignored; leading zeros are skipped. Anything
// else (other characters, more than 8 significant digits, more than 254
// characters once trimmed, an empty text) gives 0.
uint32_t parse_hex_offset(std::string_view text);

// Upper-case hexadecimal digits, at least four (zero padded), never cut.
std::string format_hex_offset(uint32_t offset);

}  // namespace cui
