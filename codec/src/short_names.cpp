// decompress(), compressed_size() and compress(): the library's first names,
// kept for the programs that were built against them. Each is the kolvanelz_
// function of the same name.
//
// On ELF systems they are all that libkolvanelz.so.1 holds: that library
// exists for the programs of the first version, needs libkolvanelz.so.2 for
// the functions themselves, and is where the loader finds the short names of
// such a program before it finds zlib's, since the program needs it directly
// (see codec/CMakeLists.txt). The Windows DLL exports them beside the rest.
// Programs built now never import them: kolvanelz.h declares them as inline
// wrappers of the kolvanelz_ functions (everywhere but a Windows DLL user).
#define KOLVANELZ_NO_SHORT_NAMES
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
