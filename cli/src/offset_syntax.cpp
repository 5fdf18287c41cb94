// The offset syntax: see offset_syntax.hpp.
#include "offset_syntax.hpp"

#include <cstdio>

namespace kolvanelz_cli {

namespace {

std::string_view without_prefix(std::string_view text) {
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

std::optional<uint64_t> parse_hex_offset(std::string_view text) {
    text = without_prefix(text);
    if (text.empty()) return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        unsigned digit;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
        if (value > (UINT64_MAX >> 4)) return std::nullopt;
        value = value << 4 | digit;
    }
    return value;
}

bool hex_offset_too_large(std::string_view text) {
    const std::string_view digits = without_prefix(text);
    if (digits.empty()) return false;
    for (char c : digits) {
        if (!is_hex_digit(c)) return false;
    }
    return !parse_hex_offset(text).has_value();
}

std::optional<uint8_t> parse_hex_byte(std::string_view text) {
    const std::optional<uint64_t> value = parse_hex_offset(text);
    if (!value || *value > 0xFF) return std::nullopt;
    return static_cast<uint8_t>(*value);
}

std::string hex_digits(uint64_t value, int digits) {
    char text[32];
    std::snprintf(text, sizeof text, "%0*llX", digits, static_cast<unsigned long long>(value));
    return text;
}

std::string offset_text(uint64_t offset) {
    return "0x" + hex_digits(offset, 1);
}

}  // namespace kolvanelz_cli
