// kolvanelz_error_text(): the English text of each kolvanelz_error code, for
// every function that returns one.
#include "kolvanelz.h"

// Maps a result code to a string literal, which has static storage: the pointer stays valid for
// the whole program and the caller must not free it.
extern "C" KOLVANELZ_API const char* KOLVANELZ_CALL kolvanelz_error_text(int32_t code) {
    // Tested before the switch, so a non-negative result, such as a packed length, can be passed
    // in unfiltered.
    if (code >= 0) return "no error";
    switch (code) {
        case KOLVANELZ_ERROR_TRUNCATED_HEADER:
            return "the block ends inside its header";
        case KOLVANELZ_ERROR_TRUNCATED_BODY:
            return "the block's body runs past its end";
        case KOLVANELZ_ERROR_MATCH_BEFORE_START:
            return "a match reaches before the start of the output";
        case KOLVANELZ_ERROR_OUTPUT_TOO_SMALL:
            return "the output does not fit the output buffer";
        case KOLVANELZ_ERROR_NO_MEMORY:
            return "out of memory";
        case KOLVANELZ_ERROR_BAD_ARGUMENT:
            return "an argument is out of range";
        // Any other negative value ends here, so the result is never null.
        default:
            return "unknown error";
    }
}
