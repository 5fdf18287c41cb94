/* A program as it was built against the library's first version: its own
 * declarations of the three functions, as that version's header made them,
 * so that it imports the short names with no symbol version. Built with
 * -DEARLIER_PREFIXED_NAMES, a program of version 1.1, whose header bound the
 * short names to the kolvanelz_ symbols. Built with -DEARLIER_ZLIB_USER, it
 * also calls a library that needs zlib (as a program that reads PNG files
 * needs libpng), which puts zlib's compress among the program's libraries. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#ifdef EARLIER_PREFIXED_NAMES
#define decompress kolvanelz_decompress
#define compressed_size kolvanelz_compressed_size
#define compress kolvanelz_compress
#endif

int32_t decompress(const uint8_t* block, uint8_t* output);
int32_t compressed_size(const uint8_t* block);
int32_t compress(const uint8_t* input, uint8_t* output, int32_t length);

#ifdef EARLIER_ZLIB_USER
int zlib_user_works(void);
#else
static int zlib_user_works(void) {
    return 1;
}
#endif

int main(void) {
    static const uint8_t input[] = "abcabcabcabc!";
    uint8_t packed[64];
    uint8_t unpacked[13 + 130];
    const int32_t packed_length = compress(input, packed, 13);
    const int32_t block_length = compressed_size(packed);
    const int32_t unpacked_length = decompress(packed, unpacked);
    if (packed_length != 12 || block_length != 12 || unpacked_length != 13 || memcmp(input, unpacked, 13) != 0) {
        printf("earlier program failed: %d %d %d\n", (int)packed_length, (int)block_length, (int)unpacked_length);
        return 1;
    }
    if (!zlib_user_works()) {
        puts("earlier program: the zlib user failed");
        return 1;
    }
    puts("earlier program ok");
    return 0;
}
