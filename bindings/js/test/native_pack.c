/*
 * native_pack.c - packs files with the native library, for the tests that
 * compare the WebAssembly build's bytes with the native ones.
 *
 * native_pack FILE...: for each FILE writes FILE.exact (compress) and
 * FILE.optimal (kolvanelz_compress_optimal) beside it. The output buffers
 * start zeroed, so a pad byte that no trial writes is 0 on both sides.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define KOLVANELZ_NO_SHORT_NAMES
#include <kolvanelz.h>

static int write_file(const char* path, const char* suffix, const uint8_t* bytes, int32_t length) {
    char name[4096];
    snprintf(name, sizeof name, "%s%s", path, suffix);
    FILE* file = fopen(name, "wb");
    if (file == NULL) return -1;
    const size_t written = fwrite(bytes, 1, (size_t)length, file);
    return fclose(file) == 0 && written == (size_t)length ? 0 : -1;
}

int main(int argc, char** argv) {
    static uint8_t input[KOLVANELZ_MAX_UNPACKED_SIZE + 1];
    for (int i = 1; i < argc; ++i) {
        FILE* file = fopen(argv[i], "rb");
        if (file == NULL) return perror(argv[i]), 1;
        const int32_t length = (int32_t)fread(input, 1, sizeof input, file);
        fclose(file);
        uint8_t* output = calloc((size_t)kolvanelz_compress_bound(length) + 1, 1);
        if (output == NULL) return 1;
        if (write_file(argv[i], ".exact", output, kolvanelz_compress(input, output, length)) != 0) return 1;
        memset(output, 0, (size_t)kolvanelz_compress_bound(length));
        if (write_file(argv[i], ".optimal", output, kolvanelz_compress_optimal(input, output, length)) != 0) return 1;
        free(output);
    }
    return 0;
}
