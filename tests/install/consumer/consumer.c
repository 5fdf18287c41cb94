/* Packs and unpacks a few bytes through the installed library. */
#include <kolvanelz.h>
#include <stdio.h>
#include <string.h>

/* Packs 13 bytes, unpacks them and compares; exit code 1 reports a failure. */
int main(void) {
    static const uint8_t input[] = "abcabcabcabc!";
    /* The 130 spare bytes hold the overshoot of a longest match, 131 bytes with one wanted. */
    uint8_t packed[64];
    uint8_t unpacked[13 + 130];
    const int32_t packed_length = compress(input, packed, 13);
    const int32_t unpacked_length = decompress(packed, unpacked);
    if (packed_length != 12 || unpacked_length != 13 || memcmp(input, unpacked, 13) != 0) {
        printf("round trip failed: %d %d\n", (int)packed_length, (int)unpacked_length);
        return 1;
    }
    puts("round trip ok");
    return 0;
}
