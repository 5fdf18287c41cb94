// decompress(), compressed_size() and compress(): the library's first names,
// kept for the programs that were built against them. Each is the kolvanelz_
// function of the same name.
//
// They are linked into the shared library only (on ELF systems into a
// shared library of their own, libkolvanelz_short_names.so.1, which
// libkolvanelz.so.1 needs: see codec/CMakeLists.txt). A program that links
// the static library calls them by the kolvanelz_ symbols (kolvanelz.h binds
// them so with GCC and Clang): an archive member that defined compress would
// take the place of zlib's in a program that uses both.
#define KOLVANELZ_DEFINING_SHORT_NAMES
#include "kolvanelz.h"

extern "C" KOLVANELZ_API int32_t KOLVANELZ_CALL decompress(const uint8_t* block, uint8_t* output) {
    return kolvanelz_decompress(block, output);
}

extern "C" KOLVANELZ_API int32_t KOLVANELZ_CALL compressed_size(const uint8_t* block) {
    return kolvanelz_compressed_size(block);
}

extern "C" KOLVANELZ_API int32_t KOLVANELZ_CALL compress(const uint8_t* input, uint8_t* output, int32_t length) {
    return kolvanelz_compress(input, output, length);
}
