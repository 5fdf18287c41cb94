// Results of the tile functions: the error text, and bytes allocated for the
// caller (given back with kolvanelz_rom_bytes_free(), which frees with
// std::free()).
#pragma once

#include <cstdint>

#include "kolvanelz_rom.h"

namespace kolvanelz_rom::tiles {

#if defined(__GNUC__)
#define KOLVANELZ_ROM_TILE_PRINTF_LIKE __attribute__((format(printf, 3, 4)))
#else
#define KOLVANELZ_ROM_TILE_PRINTF_LIKE
#endif

// Fills *error (when given) with the code and the printf-style text;
// returns the code.
int32_t fail(kolvanelz_rom_error* error, int32_t code, const char* format, ...) KOLVANELZ_ROM_TILE_PRINTF_LIKE;

// A null pointer or a value out of range among the arguments.
int32_t fail_argument(kolvanelz_rom_error* error, const char* what);

// `size` zeroed bytes into *bytes; KOLVANELZ_ROM_E_NO_MEMORY (with the text)
// when they cannot be had. A size of 0 gives an empty result.
int32_t allocate(uint64_t size, kolvanelz_rom_bytes* bytes, kolvanelz_rom_error* error);

}  // namespace kolvanelz_rom::tiles
