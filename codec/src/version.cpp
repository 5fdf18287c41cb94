// kolvanelz_version(): the version of the library that is actually loaded.
#include "kolvanelz.h"

extern "C" KOLVANELZ_API const char* KOLVANELZ_CALL kolvanelz_version(void) {
    return KOLVANELZ_VERSION_STRING;
}
