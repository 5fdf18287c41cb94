// Reading hex pairs into bytes.
#include "bytes.hpp"

namespace kolvanelz::test {

Bytes from_hex(std::string_view text) {
    Bytes bytes;
    int digits = 0;
    unsigned value = 0;
    for (const char c : text) {
        const bool digit = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
        if (!digit) continue;
        // OR with 0x20 folds upper case to lower. "3" then "1" gives 3 * 16 + 1 = 0x31.
        value = value * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
        if (++digits == 2) {
            bytes.push_back(static_cast<uint8_t>(value));
            digits = 0;
            value = 0;
        }
    }
    // A digit left without a partner is dropped; other characters are skipped, even inside a pair.
    return bytes;
}

}  // namespace kolvanelz::test
