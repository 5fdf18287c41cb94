/* A library that needs zlib, as libpng does: linked into a program before or
 * after libkolvanelz, it puts zlib, and zlib's compress, among the program's
 * libraries. Like libpng it packs through zlib's other functions (compress2
 * here): in a program of the first version, the loader binds every call of
 * an unprefixed compress to the first library that defines one, which is
 * libkolvanelz.so.1 there. */
#include <string.h>
#include <zlib.h>

int zlib_user_works(void) {
    static const Bytef input[] = "zlib, not kolvanelz";
    Bytef packed[64];
    Bytef unpacked[sizeof input];
    uLongf packed_length = sizeof packed;
    uLongf unpacked_length = sizeof unpacked;
    if (compress2(packed, &packed_length, input, sizeof input, Z_DEFAULT_COMPRESSION) != Z_OK) return 0;
    if (uncompress(unpacked, &unpacked_length, packed, packed_length) != Z_OK) return 0;
    return unpacked_length == sizeof input && memcmp(unpacked, input, sizeof input) == 0;
}
