// The IPS patch format, every fact of it in one place:
//   "PATCH"
//   records, each:  offset (3 bytes, big-endian), size (2 bytes, big-endian),
//                   then `size` bytes to write at the offset; or, with size 0,
//                   a run: its length (2 bytes, big-endian) and the byte
//   "EOF"
//   optionally the size to cut the result to (3 bytes, big-endian).
// A record past the ROM's end makes it longer (the bytes between are zero).
// The reader takes any record offset that reads as "EOF" (0x454F46) for the
// end marker, so a writer never starts a record there.
#pragma once

#include <array>
#include <cstdint>

namespace kolvanelz_rom::patches::ips {

inline constexpr std::array<uint8_t, 5> magic = {'P', 'A', 'T', 'C', 'H'};
inline constexpr std::array<uint8_t, 3> end_marker = {'E', 'O', 'F'};
inline constexpr uint64_t end_marker_offset = 0x454F46;  // "EOF" read as an offset

inline constexpr uint64_t offset_limit = uint64_t{1} << 24;  // offsets and the cut size have 3 bytes
inline constexpr uint64_t longest_record = 0xFFFF;           // a record's size and a run's length have 2 bytes

inline constexpr uint64_t record_header_size = 5;  // offset and size
inline constexpr uint64_t run_record_size = 8;     // offset, size 0, length and the byte

}  // namespace kolvanelz_rom::patches::ips
