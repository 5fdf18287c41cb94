// Where results go when the user names no output: beside the input, by the
// console tool's rules, so that both programs name files alike.
//   unpacking game.bin at 0x1A2B  -> game.1A2B.bin (offset in upper-case
//                                    hexadecimal, at least four digits)
//   packing   x.bin               -> x.cmp.bin
// The extension is what follows the last '.' of the name's last part
// (after the last '/', '\' or ':'); a name without one gets no extension.
// And the files of unpack --all: the offset in upper-case hexadecimal, at
// least six digits, then ".bin".
#pragma once

#include <cstdint>
#include <string>

namespace kolvanelz_cli {

std::string unpacked_name(const std::string& input, uint64_t offset);
std::string packed_name(const std::string& input);
std::string block_file_name(uint64_t offset);

// The name's last part: what follows the last '/', '\' or ':'.
std::string last_name_part(const std::string& name);

}  // namespace kolvanelz_cli
