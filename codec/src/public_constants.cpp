// The format facts that kolvanelz.h gives its users as KOLVANELZ_ constants
// (a C header cannot include block_format.hpp), tied here to the facts the
// library itself works with: a change to one side that the other does not
// follow stops the build.
#include <algorithm>

#include "block_format.hpp"
#include "kolvanelz.h"

namespace kolvanelz::format {

static_assert(KOLVANELZ_HEADER_SIZE == header_size);
static_assert(KOLVANELZ_MAX_UNPACKED_SIZE == max_unpacked_size);
static_assert(KOLVANELZ_METHOD_SHORT == method_short);
static_assert(KOLVANELZ_METHOD_LONG == method_long);
static_assert(KOLVANELZ_METHOD_STORED == method_stored);
static_assert(KOLVANELZ_MAX_OVERSHOOT == std::max(max_overshoot_short, max_overshoot_long));

}  // namespace kolvanelz::format
