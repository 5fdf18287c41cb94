// Byte strings of the tests: building them, showing them and comparing them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace kolvanelz::test {

using Bytes = std::vector<uint8_t>;

inline Bytes bytes(std::initializer_list<int> values) {
    Bytes out;
    for (int v : values) out.push_back(static_cast<uint8_t>(v));
    return out;
}

inline Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline Bytes slice(const Bytes& data, size_t from, size_t count) {
    return Bytes(data.begin() + static_cast<std::ptrdiff_t>(from),
                 data.begin() + static_cast<std::ptrdiff_t>(from + count));
}

inline Bytes repeat(uint8_t value, int32_t count) {
    return Bytes(static_cast<size_t>(count), value);
}

// 00, 01, ..., count - 1 (mod 256).
inline Bytes counting(int32_t count) {
    Bytes out;
    for (int32_t i = 0; i < count; ++i) out.push_back(static_cast<uint8_t>(i & 0xFF));
    return out;
}

// Bytes written as hex pairs separated by spaces or '|': "00 31 | 0D 00".
Bytes from_hex(std::string_view text);

// "00 31 0D": the bytes as upper-case hex pairs.
inline std::string hex(const uint8_t* data, size_t size) {
    std::string out;
    char buf[4];
    for (size_t i = 0; i < size; ++i) {
        std::snprintf(buf, sizeof buf, i == 0 ? "%02X" : " %02X", data[i]);
        out += buf;
    }
    return out;
}
inline std::string hex(const Bytes& b) {
    return hex(b.data(), b.size());
}

// The index of the first byte where a and b differ within [0, size), or -1.
inline int64_t first_difference(const uint8_t* a, const uint8_t* b, size_t size) {
    for (size_t i = 0; i < size; ++i)
        if (a[i] != b[i]) return static_cast<int64_t>(i);
    return -1;
}

}  // namespace kolvanelz::test
