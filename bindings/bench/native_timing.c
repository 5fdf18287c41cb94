/*
 * native_timing.c - the C library's side of the bindings' benchmarks: times
 * the very calls the bindings make (a kept compressor object's compress, the
 * bounded decoder) on each file named, and prints one JSON object a line:
 *   {"file": "...", "compress_ns": N, "decompress_ns": N}
 *
 * Method, the same as the Python and JavaScript sides': batches of calls
 * long enough to take at least 0.1 s, five batches, the fastest batch's time
 * per call. Time is CPU time of the calling thread (of the process in
 * Node), so that the moments a busy machine gives the core to another
 * program count on neither side.
 */
#define _POSIX_C_SOURCE 199309L
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#define KOLVANELZ_NO_SHORT_NAMES
#include <kolvanelz.h>

static double now_ns(void) {
    struct timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec * 1e9 + (double)t.tv_nsec;
}

typedef struct {
    kolvanelz_compressor* compressor;
    const uint8_t* input;
    uint8_t* packed;
    uint8_t* unpacked;
    int32_t length;
    int32_t packed_length;
} job;

static void run_compress(job* j) {
    j->packed_length = kolvanelz_compressor_compress(j->compressor, j->input, j->packed, j->length);
}

static void run_decompress(job* j) {
    if (kolvanelz_decompress_bounded(j->packed, j->packed_length, j->unpacked, j->length + KOLVANELZ_MAX_OVERSHOOT) !=
        j->length) {
        fprintf(stderr, "round trip failed\n");
        exit(1);
    }
}

static double time_per_call(void (*call)(job*), job* j) {
    long calls = 1;
    for (;;) {  // calibrate: enough calls for 0.1 s
        const double start = now_ns();
        for (long i = 0; i < calls; ++i) call(j);
        if (now_ns() - start >= 1e8) break;
        calls *= 2;
    }
    double best = 1e300;
    for (int batch = 0; batch < 5; ++batch) {
        const double start = now_ns();
        for (long i = 0; i < calls; ++i) call(j);
        const double per_call = (now_ns() - start) / (double)calls;
        if (per_call < best) best = per_call;
    }
    return best;
}

int main(int argc, char** argv) {
    static uint8_t input[KOLVANELZ_MAX_UNPACKED_SIZE];
    static uint8_t packed[KOLVANELZ_MAX_UNPACKED_SIZE + 4 + 512 + 2];
    static uint8_t unpacked[KOLVANELZ_MAX_UNPACKED_SIZE + KOLVANELZ_MAX_OVERSHOOT];
    job j = {kolvanelz_alloc_compressor(), input, packed, unpacked, 0, 0};
    if (j.compressor == NULL) return 1;
    for (int i = 1; i < argc; ++i) {
        FILE* file = fopen(argv[i], "rb");
        if (file == NULL) return perror(argv[i]), 1;
        j.length = (int32_t)fread(input, 1, sizeof input, file);
        fclose(file);
        const double compress_ns = time_per_call(run_compress, &j);
        const double decompress_ns = time_per_call(run_decompress, &j);
        printf("{\"file\": \"%s\", \"compress_ns\": %.0f, \"decompress_ns\": %.0f}\n", argv[i], compress_ns,
               decompress_ns);
        fflush(stdout);
    }
    kolvanelz_free_compressor(j.compressor);
    return 0;
}
