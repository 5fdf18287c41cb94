// block_json(): see block_json.hpp.
#include "block_json.hpp"

namespace kolvanelz_cli {

// The two token methods are told apart by explicit tests and everything else falls through, so the
// result is never null and can go straight to printf's %s.
const char* method_name(uint8_t method) {
    if (method == KOLVANELZ_METHOD_SHORT) return "1";
    if (method == KOLVANELZ_METHOD_LONG) return "2";
    return "stored";
}

// Keys print in the order assigned here, since Json is ordered.
Json block_json(const kolvanelz_block& block) {
    Json entry;
    entry["offset"] = block.offset;
    entry["method"] = method_name(block.method);
    entry["packed"] = block.packed_length;
    entry["unpacked"] = block.unpacked_length;
    entry["exact"] = block.exact == 1;
    return entry;
}

}  // namespace kolvanelz_cli
