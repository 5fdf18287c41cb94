/* zlib and Kolvane LZ in one program: with KOLVANELZ_NO_SHORT_NAMES the two
 * headers declare no name twice, and each library's functions are the ones
 * called, whatever the order of -lz and -lkolvanelz on the command line. */
#define KOLVANELZ_NO_SHORT_NAMES
#include <kolvanelz.h>
#include <stdio.h>
#include <string.h>
#include <zlib.h>

static const uint8_t input[] = "abcabcabcabc!";
enum { input_length = 13 };

static int zlib_round_trip(void) {
    Bytef packed[64];
    Bytef unpacked[input_length];
    uLongf packed_length = sizeof packed;
    uLongf unpacked_length = sizeof unpacked;
    if (compress(packed, &packed_length, input, input_length) != Z_OK) return 0;
    if (uncompress(unpacked, &unpacked_length, packed, packed_length) != Z_OK) return 0;
    return unpacked_length == input_length && memcmp(unpacked, input, input_length) == 0;
}

static int kolvanelz_round_trip(void) {
    uint8_t packed[64];
    uint8_t unpacked[input_length + KOLVANELZ_MAX_OVERSHOOT];
    const int32_t packed_length = kolvanelz_compress(input, packed, input_length);
    /* A method '1' block: the header, "abc" as a literal run, one match of 9
     * bytes 3 back, "!" as a literal run: 4 + 4 + 2 + 2 = 12 bytes. */
    if (packed_length != 12 || packed[1] != KOLVANELZ_METHOD_SHORT) return 0;
    if (kolvanelz_compressed_size(packed) != 12) return 0;
    return kolvanelz_decompress(packed, unpacked) == input_length && memcmp(unpacked, input, input_length) == 0;
}

int main(void) {
    const int zlib_ok = zlib_round_trip();
    const int kolvanelz_ok = kolvanelz_round_trip();
    printf("zlib %s, kolvanelz %s %s\n", zlib_ok ? "ok" : "FAILED", kolvanelz_version(),
           kolvanelz_ok ? "ok" : "FAILED");
    return zlib_ok && kolvanelz_ok ? 0 : 1;
}
