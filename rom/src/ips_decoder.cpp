// Applying an IPS patch: records one after the other onto a copy of the
// ROM, each checked to lie inside the patch before any of its bytes is read;
// a record past the ROM's end makes the copy longer, zeros between. The
// patch must end in "EOF", followed by nothing or by the 3-byte cut size;
// a cut size past the patched ROM's end is refused rather than taken as
// growth, since no writer makes one.
#include <cstring>

#include "ips_format.hpp"
#include "ips_patch.hpp"
#include "kolvanelz_rom.h"
#include "patch_error.hpp"

namespace kolvanelz_rom::patches::ips {

namespace {

uint64_t get_be(const uint8_t* bytes, int count) {
    uint64_t value = 0;
    for (int i = 0; i < count; ++i) value = value << 8 | bytes[i];
    return value;
}

[[noreturn]] void malformed(const std::string& what) {
    fail(KOLVANELZ_ROM_E_PATCH_MALFORMED, "the IPS patch is malformed: " + what);
}

}  // namespace

std::vector<uint8_t> apply(std::span<const uint8_t> rom, std::span<const uint8_t> patch) {
    std::vector<uint8_t> out(rom.begin(), rom.end());
    const auto reach = [&out](uint64_t end) {
        if (out.size() < end) out.resize(static_cast<size_t>(end), 0);
    };
    size_t at = magic.size();
    for (;;) {
        const size_t left = patch.size() - at;
        if (left < end_marker.size()) malformed("it ends without its \"EOF\" marker");
        if (std::memcmp(patch.data() + at, end_marker.data(), end_marker.size()) == 0) break;
        if (left < record_header_size) malformed("its record at patch offset " + hex(at) + " is cut short");
        const uint64_t offset = get_be(patch.data() + at, 3);
        const uint64_t size = get_be(patch.data() + at + 3, 2);
        const size_t record = at;
        at += record_header_size;
        if (size == 0) {
            if (patch.size() - at < 3) malformed("its run record at patch offset " + hex(record) + " is cut short");
            const uint64_t length = get_be(patch.data() + at, 2);
            const uint8_t value = patch[at + 2];
            at += 3;
            if (length > 0) {  // an empty run writes nothing, nor makes the ROM longer
                reach(offset + length);
                std::memset(out.data() + offset, value, static_cast<size_t>(length));
            }
        } else {
            if (patch.size() - at < size) {
                malformed("its record at patch offset " + hex(record) + " holds " + std::to_string(size) +
                          " bytes, past the patch's end");
            }
            reach(offset + size);
            std::memcpy(out.data() + offset, patch.data() + at, static_cast<size_t>(size));
            at += static_cast<size_t>(size);
        }
    }
    at += end_marker.size();
    const size_t after_end = patch.size() - at;
    if (after_end == 3) {
        const uint64_t cut = get_be(patch.data() + at, 3);
        if (cut > out.size()) {
            malformed("it cuts the ROM to " + hex(cut) + " bytes, past the patched ROM's end at " + hex(out.size()));
        }
        out.resize(static_cast<size_t>(cut));
    } else if (after_end != 0) {
        malformed(std::to_string(after_end) + (after_end == 1 ? " byte follows" : " bytes follow") +
                  " its \"EOF\" marker, where only a 3-byte cut size may");
    }
    return out;
}

}  // namespace kolvanelz_rom::patches::ips
