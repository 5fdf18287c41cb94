// IPS and BPS patches on arbitrary bytes. The first byte picks the mode:
//   even: apply. Bytes 1-2 (little-endian) are the ROM's length, taken from
//         what follows, the rest is the patch; it is applied with and
//         without KOLVANELZ_ROM_PATCH_IGNORE_CRC (bit 1 picks the order).
//         Any result or error will do, but no read or write out of bounds,
//         and a BPS result has the size its header declares.
//   odd:  make -> apply. Bytes 1-2 are the original's length, then the
//         original; bytes 3-4 of what is left an offset into it (modulo its
//         length + 1), the rest the bytes laid over a copy of it from that
//         offset (bit 1: the copy ends where they end, a cut; else it keeps
//         its length or grows). Both formats must make a patch that applies
//         to exactly the edited bytes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "bps_format.hpp"
#include "kolvanelz_rom.h"

namespace {

// BPS patches that declare a large target are skipped: a few bytes of
// actions can write it all, which is the library's limit to enforce and
// not the fuzzer's time to spend.
constexpr uint64_t largest_target = uint64_t{1} << 20;

uint32_t two_bytes(const uint8_t* data) {
    return static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8;
}

// The target size a BPS patch declares; 0 for anything else.
uint64_t declared_target(std::span<const uint8_t> patch) {
    namespace bps = kolvanelz_rom::patches::bps;
    if (kolvanelz_rom_patch_format(patch.data(), patch.size()) != KOLVANELZ_ROM_PATCH_BPS) return 0;
    size_t at = bps::magic.size();
    uint64_t source_size = 0;
    uint64_t target_size = 0;
    return bps::get_number(patch, at, &source_size) && bps::get_number(patch, at, &target_size) ? target_size : 0;
}

std::vector<uint8_t> apply_or_abort(const std::vector<uint8_t>& rom, const kolvanelz_rom_bytes& patch, uint32_t flags) {
    kolvanelz_rom_bytes out{};
    if (kolvanelz_rom_apply_patch(rom.data(), rom.size(), patch.data, patch.size, flags, &out, nullptr) !=
        KOLVANELZ_ROM_OK) {
        std::abort();
    }
    std::vector<uint8_t> bytes(out.data, out.data + out.size);
    kolvanelz_rom_bytes_free(&out);
    return bytes;
}

void apply_arbitrary(const uint8_t* data, size_t size, bool ignore_first) {
    if (size < 2) return;
    const size_t rom_size = std::min<size_t>(two_bytes(data), size - 2);
    const std::vector<uint8_t> rom(data + 2, data + 2 + rom_size);
    // The patch in memory of its own size, so that a read past it is caught.
    const std::vector<uint8_t> patch(data + 2 + rom_size, data + size);
    const uint64_t target_size = declared_target(patch);
    if (target_size > largest_target) return;
    const bool bps = kolvanelz_rom_patch_format(patch.data(), patch.size()) == KOLVANELZ_ROM_PATCH_BPS;
    for (const uint32_t flags : ignore_first ? std::vector<uint32_t>{KOLVANELZ_ROM_PATCH_IGNORE_CRC, 0}
                                             : std::vector<uint32_t>{0, KOLVANELZ_ROM_PATCH_IGNORE_CRC}) {
        kolvanelz_rom_bytes out{};
        kolvanelz_rom_error error{};
        const int32_t code =
            kolvanelz_rom_apply_patch(rom.data(), rom.size(), patch.data(), patch.size(), flags, &out, &error);
        if (code == KOLVANELZ_ROM_OK) {
            if (error.text[0] != '\0' || (bps && out.size != target_size)) std::abort();
        } else if (code >= 0 || out.data != nullptr || out.size != 0 || error.code != code ||
                   std::strlen(error.text) == 0) {
            std::abort();
        }
        kolvanelz_rom_bytes_free(&out);
    }
}

void make_then_apply(const uint8_t* data, size_t size, bool cut) {
    if (size < 2) return;
    const size_t original_size = std::min<size_t>(two_bytes(data), size - 2);
    const std::vector<uint8_t> original(data + 2, data + 2 + original_size);
    const uint8_t* rest = data + 2 + original_size;
    const size_t rest_size = size - 2 - original_size;
    if (rest_size < 2) return;
    const size_t offset = two_bytes(rest) % (original_size + 1);
    const std::span<const uint8_t> laid(rest + 2, rest_size - 2);
    std::vector<uint8_t> edited = original;
    const size_t end = offset + laid.size();
    if (cut || edited.size() < end) edited.resize(end);
    std::copy(laid.begin(), laid.end(), edited.begin() + static_cast<std::ptrdiff_t>(offset));
    for (const int32_t format : {KOLVANELZ_ROM_PATCH_IPS, KOLVANELZ_ROM_PATCH_BPS}) {
        kolvanelz_rom_bytes patch{};
        if (kolvanelz_rom_make_patch(format, original.data(), original.size(), edited.data(), edited.size(), &patch,
                                     nullptr) != KOLVANELZ_ROM_OK) {
            std::abort();
        }
        if (kolvanelz_rom_patch_format(patch.data, patch.size) != format) std::abort();
        if (apply_or_abort(original, patch, 0) != edited) std::abort();
        if (apply_or_abort(original, patch, KOLVANELZ_ROM_PATCH_IGNORE_CRC) != edited) std::abort();
        kolvanelz_rom_bytes_free(&patch);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool bit1 = (data[0] & 2u) != 0;
    if ((data[0] & 1u) == 0) {
        apply_arbitrary(data + 1, size - 1, bit1);
    } else {
        make_then_apply(data + 1, size - 1, bit1);
    }
    return 0;
}
