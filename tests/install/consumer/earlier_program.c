/* A program as it was built against the library's first version: its own
 * declarations of the three functions, as that version's header made them,
 * so that it imports the short names with no symbol version. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

int32_t decompress(const uint8_t* block, uint8_t* output);
int32_t compressed_size(const uint8_t* block);
int32_t compress(const uint8_t* input, uint8_t* output, int32_t length);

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
    puts("earlier program ok");
    return 0;
}
