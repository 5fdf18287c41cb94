// The console tool's offset text, and the hexadecimal digits under it: see
// hex_offset.hpp. A digit's value is found once per character, then the
// significant digits are shifted in four bits at a time.
#include "hex_offset.hpp"

namespace cui {
namespace {

constexpr std::size_t max_trimmed_length = 254;
constexpr std::size_t max_significant_digits = 8;
constexpr std::size_t min_formatted_digits = 4;

// The cast keeps bytes of 128 and above, negative where char is signed, from counting as blanks.
bool is_blank_or_control(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

int hex_digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

std::optional<uint64_t> parse_hex_digits(std::string_view digits, std::size_t max_digits) {
    if (digits.empty()) return std::nullopt;
    // Checked before any shifting, so the -1 of hex_digit_value() never reaches the value below.
    for (char c : digits) {
        if (hex_digit_value(c) < 0) return std::nullopt;
    }
    const std::size_t first_significant = digits.find_first_not_of('0');
    // Zeros alone, such as "0000", are a valid 0, not a failure.
    if (first_significant == std::string_view::npos) return 0;
    digits.remove_prefix(first_significant);
    // Sixteen digits fill the 64 bits; one more would shift the highest out, whatever max_digits
    // permits.
    if (digits.size() > max_digits || digits.size() > 16) return std::nullopt;
    uint64_t value = 0;
    // "1F" goes 0, 1, then 16 | 15 = 31.
    for (char c : digits) value = (value << 4) | static_cast<uint64_t>(hex_digit_value(c));
    return value;
}

uint32_t parse_hex_offset(std::string_view text) {
    while (!text.empty() && is_blank_or_control(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank_or_control(text.back())) text.remove_suffix(1);
    // Leading zeros count here: 250 of them before "14A488" make 256 characters, hence 0.
    if (text.size() > max_trimmed_length) return 0;
    // Eight digits fit 32 bits, so the cast loses nothing.
    return static_cast<uint32_t>(parse_hex_digits(text, max_significant_digits).value_or(0));
}

std::string format_hex_offset(uint32_t offset) {
    constexpr std::string_view digits = "0123456789ABCDEF";
    std::string reversed;
    // Lowest digit first: 0x1F gives "F100", turned round to "001F" on return.
    do {
        reversed.push_back(digits[offset & 0xF]);
        offset >>= 4;
    } while (offset != 0 || reversed.size() < min_formatted_digits);
    return {reversed.rbegin(), reversed.rend()};
}

}  // namespace cui
