/* Stands in for the first version of the library at link time: the three
 * short names without symbol versions, as a program built back then imports
 * them. The program is then run against the library of this build. */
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
