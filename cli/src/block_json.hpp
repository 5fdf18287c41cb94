// The JSON form of a found block, as scan --json prints it and
// unpack --all writes it to blocks.json:
//   {"offset": 4096, "method": "1", "packed": 522, "unpacked": 919, "exact": true}
#pragma once

#include <nlohmann/json.hpp>

#include "kolvanelz.h"

namespace kolvanelz_cli {

using Json = nlohmann::ordered_json;

Json block_json(const kolvanelz_block& block);

// "1", "2" for the token methods; "stored" for any other method byte.
const char* method_name(uint8_t method);

}  // namespace kolvanelz_cli
