// The scan as the commands use it: the library's scan with every block's
// exact check, spread over threads by the library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kolvanelz.h"

namespace kolvanelz_cli {

std::vector<kolvanelz_block> scan_rom(const std::string& name, const uint8_t* rom, uint64_t size, int min_size,
                                      unsigned threads);

}  // namespace kolvanelz_cli
