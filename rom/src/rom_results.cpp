// The library's own small results: freeing returned bytes, the version.
#include "kolvanelz_rom.h"

#include <cstdlib>

extern "C" KOLVANELZ_ROM_API void kolvanelz_rom_bytes_free(kolvanelz_rom_bytes* bytes) {
    if (bytes == nullptr) return;
    std::free(bytes->data);
    bytes->data = nullptr;
    bytes->size = 0;
}

extern "C" KOLVANELZ_ROM_API const char* kolvanelz_rom_version(void) {
    return KOLVANELZ_VERSION_STRING;
}
