/* Stands in for the earlier versions of the library at link time
 * (libkolvanelz.so.1): the three short names without symbol versions, as a
 * program built against the first version imports them, and the kolvanelz_
 * names of the three, as a program built against 1.1 imports them. The
 * program is then run against the libraries of this build. */
#include <stdint.h>

int32_t decompress(const uint8_t* block, uint8_t* output) {
    return (int32_t)(block[0] + output[0]) - 1000;
}
int32_t compressed_size(const uint8_t* block) {
    return (int32_t)block[0] - 1000;
}
int32_t compress(const uint8_t* input, uint8_t* output, int32_t length) {
    return (int32_t)(input[0] + output[0]) + length - 1000;
}
int32_t kolvanelz_decompress(const uint8_t* block, uint8_t* output) {
    return decompress(block, output);
}
int32_t kolvanelz_compressed_size(const uint8_t* block) {
    return compressed_size(block);
}
int32_t kolvanelz_compress(const uint8_t* input, uint8_t* output, int32_t length) {
    return compress(input, output, length);
}
