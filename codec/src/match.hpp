// What a match finder answers at one position: the match the packers encode.
#pragma once

#include <cstdint>

namespace kolvanelz {

// The longest earlier repeat found at a position: `length` bytes from input
// index `source`. length < the method's shortest match means none; Match{} is
// none. Positions fit 16 bits (inputs hold at most 65536 bytes), and the type
// stays trivial, so that a table of a match per input byte is small and needs
// no filling before the finders write it.
struct Match {
    uint16_t length;
    uint16_t source;
};

}  // namespace kolvanelz
