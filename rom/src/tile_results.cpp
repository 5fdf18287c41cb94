// Results of the tile functions: see tile_results.hpp.
#include "tile_results.hpp"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace kolvanelz_rom::tiles {

// Gives the tile functions one way to fail and one way to hand out memory. fail_argument() and
// allocate() both report through fail(), which returns the code it was given so that callers can
// report and return in one statement.
int32_t fail(kolvanelz_rom_error* error, int32_t code, const char* format, ...) {
    if (error == nullptr) return code;
    error->code = code;
    va_list arguments;
    va_start(arguments, format);
    // Text longer than the field is cut, and still ends in a null.
    std::vsnprintf(error->text, sizeof error->text, format, arguments);
    va_end(arguments);
    return code;
}

int32_t fail_argument(kolvanelz_rom_error* error, const char* what) {
    // Passed through "%s" so that a percent sign in the text stays plain text.
    return fail(error, KOLVANELZ_ROM_E_ARGUMENT, "%s", what);
}

int32_t allocate(uint64_t size, kolvanelz_rom_bytes* bytes, kolvanelz_rom_error* error) {
    // Cleared first, so a failed allocation leaves an empty result, not old values.
    bytes->data = nullptr;
    bytes->size = 0;
    if (size == 0) return KOLVANELZ_ROM_OK;
    void* data = size <= SIZE_MAX ? std::calloc(static_cast<size_t>(size), 1) : nullptr;
    if (data == nullptr) {
        return fail(error, KOLVANELZ_ROM_E_NO_MEMORY, "out of memory for %llu bytes",
                    static_cast<unsigned long long>(size));
    }
    bytes->data = static_cast<uint8_t*>(data);
    bytes->size = size;
    return KOLVANELZ_ROM_OK;
}

}  // namespace kolvanelz_rom::tiles
