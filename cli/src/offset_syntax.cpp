// The offset syntax: see offset_syntax.hpp. The digits are read as the
// console tool reads its offset (hex_offset.hpp), after the prefix.
#include "offset_syntax.hpp"

#include <cstdio>

#include "hex_offset.hpp"

namespace kolvanelz_cli {

namespace {

std::string_view without_prefix(std::string_view text) {
    // At most one prefix is removed: "0x$12" leaves "$12", whose "$" is no hexadecimal digit.
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
    } else if (!text.empty() && text[0] == '$') {
        text.remove_prefix(1);
    }
    return text;
}

bool is_hex_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

std::optional<uint64_t> parse_offset(std::string_view text) {
    return cui::parse_hex_digits(without_prefix(text), 16);
}

bool hex_offset_too_large(std::string_view text) {
    const std::string_view digits = without_prefix(text);
    // Text with no digits, such as "0x" alone, is malformed rather than too large.
    if (digits.empty()) return false;
    for (char c : digits) {
        if (!is_hex_digit(c)) return false;
    }
    // Only hexadecimal digits are left here, so a refusal must come from the value, as for 1
    // followed by sixteen zeros.
    return !parse_offset(text).has_value();
}

std::optional<uint8_t> parse_hex_byte(std::string_view text) {
    const std::optional<uint64_t> value = parse_offset(text);
    // "100" is 256 and is refused; without this test the cast would cut it to 0.
    if (!value || *value > 0xFF) return std::nullopt;
    return static_cast<uint8_t>(*value);
}

std::string hex_digits(uint64_t value, int digits) {
    char text[32];
    // The width is a minimum: with 4 digits, 0x1A gives "001A" and 0x12345 gives "12345".
    std::snprintf(text, sizeof text, "%0*llX", digits, static_cast<unsigned long long>(value));
    return text;
}

std::string offset_text(uint64_t offset) {
    return "0x" + hex_digits(offset, 1);
}

}  // namespace kolvanelz_cli
