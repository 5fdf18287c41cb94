/*
 * native_timing.c - the C library's side of the bindings' benchmarks: times
 * the very calls the bindings make (a kept compressor object's compress, the
 * bounded decoder) on the same inputs.
 *
 * Built two ways from this one file:
 *   - a shared library that the Python benchmark loads with ctypes, so that
 *     batches of C calls and batches of Python calls take turns in one
 *     thread, on one core, moments apart: native_batch_ns();
 *   - a program for the Node benchmark: native_timing FILE... prints one
 *     JSON object a line, {"file": "...", "compress_ns": N,
 *     "decompress_ns": N}, each the fastest of ten batches of at least 0.1 s.
 *
 * Time is CPU time of the calling thread, so that the moments a busy
 * machine gives the core to another program count on neither side.
 */
#define _POSIX_C_SOURCE 199309L
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#define KOLVANELZ_NO_SHORT_NAMES
#include <kolvanelz.h>

static double cpu_ns(void) {
    struct timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec * 1e9 + (double)t.tv_nsec;
}

static kolvanelz_compressor* compressor;
static uint8_t packed[KOLVANELZ_MAX_UNPACKED_SIZE + 4 + 512 + 2];
static uint8_t unpacked[KOLVANELZ_MAX_UNPACKED_SIZE + KOLVANELZ_MAX_OVERSHOOT];

enum { OPERATION_COMPRESS = 0, OPERATION_DECOMPRESS = 1 };

/*
 * Runs `calls` calls of the operation on input[0, length) and returns their
 * CPU time in nanoseconds; decompress unpacks the block compress makes of
 * the input. -1 when the compressor cannot be had or a round trip fails.
 */
__attribute__((visibility("default"))) double native_batch_ns(int operation, const uint8_t* input, int32_t length,
                                                              long calls) {
    if (compressor == NULL && (compressor = kolvanelz_alloc_compressor()) == NULL) return -1;
    const int32_t packed_length = kolvanelz_compressor_compress(compressor, input, packed, length);
    const double start = cpu_ns();
    for (long i = 0; i < calls; ++i) {
        if (operation == OPERATION_COMPRESS) {
            kolvanelz_compressor_compress(compressor, input, packed, length);
        } else if (kolvanelz_decompress_bounded(packed, packed_length, unpacked, (int32_t)sizeof unpacked) != length) {
            return -1;
        }
    }
    return cpu_ns() - start;
}

#ifndef NATIVE_TIMING_LIBRARY
static double time_per_call(int operation, const uint8_t* input, int32_t length) {
    long calls = 1;
    while (native_batch_ns(operation, input, length, calls) < 1e8) calls *= 2;
    double best = 1e300;
    for (int batch = 0; batch < 10; ++batch) {
        const double per_call = native_batch_ns(operation, input, length, calls) / (double)calls;
        if (per_call < 0) exit(1);
        if (per_call < best) best = per_call;
    }
    return best;
}

int main(int argc, char** argv) {
    static uint8_t input[KOLVANELZ_MAX_UNPACKED_SIZE];
    for (int i = 1; i < argc; ++i) {
        FILE* file = fopen(argv[i], "rb");
        if (file == NULL) return perror(argv[i]), 1;
        const int32_t length = (int32_t)fread(input, 1, sizeof input, file);
        fclose(file);
        printf("{\"file\": \"%s\", \"compress_ns\": %.0f, \"decompress_ns\": %.0f}\n", argv[i],
               time_per_call(OPERATION_COMPRESS, input, length), time_per_call(OPERATION_DECOMPRESS, input, length));
        fflush(stdout);
    }
    kolvanelz_free_compressor(compressor);
    return 0;
}
#endif
