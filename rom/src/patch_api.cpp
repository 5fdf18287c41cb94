// The C entry points of the patches: arguments checked, the format told by
// its magic, the work done by the IPS and BPS code in C++, whose PatchError
// (or a failed allocation) becomes the result code and the error's text.
// Results are copied into memory from malloc(), which
// kolvanelz_rom_bytes_free() gives back.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>
#include <stdexcept>
#include <vector>

#include "bps_format.hpp"
#include "bps_patch.hpp"
#include "ips_format.hpp"
#include "ips_patch.hpp"
#include "kolvanelz_rom.h"
#include "patch_error.hpp"

namespace kolvanelz_rom::patches {

namespace {

// Gives back the code it was handed, so a caller can store the failure and leave with one return
// statement. A null `error` just drops the text.
int32_t report(kolvanelz_rom_error* error, int32_t code, const char* text) {
    if (error != nullptr) {
        error->code = code;
        // The "%s" keeps a percent sign inside the text from being read as a format. A text longer
        // than the array is cut and still ends in a zero.
        std::snprintf(error->text, sizeof error->text, "%s", text);
    }
    return code;
}

// Runs the work; its bytes into *out.
template <typename Work>
int32_t run(kolvanelz_rom_bytes* out, kolvanelz_rom_error* error, Work work) {
    // The work is called in here and not before, so that what it throws is turned into a result
    // code and doesn't cross the C boundary. *out is written only once the copy is complete; a
    // failure leaves it as the entry point cleared it.
    try {
        const std::vector<uint8_t> bytes = work();
        // One byte at least: an empty result still gets memory of its own.
        auto* data = static_cast<uint8_t*>(std::malloc(bytes.empty() ? 1 : bytes.size()));
        if (data == nullptr) return report(error, KOLVANELZ_ROM_E_NO_MEMORY, "out of memory");
        if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
        out->data = data;
        out->size = bytes.size();
        return KOLVANELZ_ROM_OK;
    } catch (const PatchError& failure) {
        return report(error, failure.code(), failure.what());
    } catch (const std::bad_alloc&) {
        return report(error, KOLVANELZ_ROM_E_NO_MEMORY, "out of memory");
    } catch (const std::length_error&) {
        // std::vector throws this, not bad_alloc, when asked for more elements than it could ever
        // hold.
        return report(error, KOLVANELZ_ROM_E_NO_MEMORY, "out of memory");
    }
}

// A null pointer is fine with size 0: that is an empty input. The second test matters where size_t
// has 32 bits: there 0x100000000 would become 0 in the cast that view() makes.
bool bad_bytes(const uint8_t* data, uint64_t size) {
    return (data == nullptr && size > 0) || size > SIZE_MAX;
}

// Call it after bad_bytes(), which makes the cast lossless. With size 0 the pointer is ignored,
// null or not.
std::span<const uint8_t> view(const uint8_t* data, uint64_t size) {
    return size == 0 ? std::span<const uint8_t>() : std::span<const uint8_t>(data, static_cast<size_t>(size));
}

// `n` comes from the magic's own type, and the size is compared before any byte is read: a 4-byte
// input is refused for the 5-byte "PATCH" without touching memory past its end.
template <size_t n>
bool starts_with(const uint8_t* data, uint64_t size, const std::array<uint8_t, n>& magic) {
    return data != nullptr && size >= n && std::memcmp(data, magic.data(), n) == 0;
}

}  // namespace

}  // namespace kolvanelz_rom::patches

using namespace kolvanelz_rom::patches;

// Looks at the first bytes alone, so a buffer of just "PATCH" counts as IPS; whether the rest is
// well formed shows only when it is applied. A null or too short buffer is unknown, not an error.
extern "C" KOLVANELZ_ROM_API int32_t kolvanelz_rom_patch_format(const uint8_t* patch, uint64_t patch_size) {
    if (starts_with(patch, patch_size, ips::magic)) return KOLVANELZ_ROM_PATCH_IPS;
    if (starts_with(patch, patch_size, bps::magic)) return KOLVANELZ_ROM_PATCH_BPS;
    return KOLVANELZ_ROM_PATCH_UNKNOWN;
}

extern "C" KOLVANELZ_ROM_API int32_t kolvanelz_rom_make_patch(int32_t format, const uint8_t* original,
                                                              uint64_t original_size, const uint8_t* edited,
                                                              uint64_t edited_size, kolvanelz_rom_bytes* patch,
                                                              kolvanelz_rom_error* error) {
    if (patch == nullptr) return report(error, KOLVANELZ_ROM_E_ARGUMENT, "no place for the patch was given");
    // Cleared before the other checks, so that every later failure leaves an empty result and no
    // stale pointer.
    patch->data = nullptr;
    patch->size = 0;
    if (bad_bytes(original, original_size) || bad_bytes(edited, edited_size)) {
        return report(error, KOLVANELZ_ROM_E_ARGUMENT, "a ROM was given without its bytes");
    }
    const std::span<const uint8_t> before = view(original, original_size);
    const std::span<const uint8_t> after = view(edited, edited_size);
    switch (format) {
        case KOLVANELZ_ROM_PATCH_IPS:
            // Capturing by reference is enough: run() calls the lambda before it returns.
            return run(patch, error, [&] { return ips::make(before, after); });
        case KOLVANELZ_ROM_PATCH_BPS:
            // This limit is for making BPS patches only; ips::make() reports its own limits with a
            // PatchError.
            if (original_size > KOLVANELZ_ROM_PATCH_MAX_SIZE || edited_size > KOLVANELZ_ROM_PATCH_MAX_SIZE) {
                return report(error, KOLVANELZ_ROM_E_PATCH_TOO_LARGE, "BPS patches are made for ROMs of up to 1 GiB");
            }
            return run(patch, error, [&] { return bps::make(before, after); });
        default:
            return report(error, KOLVANELZ_ROM_E_ARGUMENT, "unknown patch format (IPS or BPS)");
    }
}

extern "C" KOLVANELZ_ROM_API int32_t kolvanelz_rom_apply_patch(const uint8_t* rom, uint64_t rom_size,
                                                               const uint8_t* patch, uint64_t patch_size,
                                                               uint32_t flags, kolvanelz_rom_bytes* out,
                                                               kolvanelz_rom_error* error) {
    if (out == nullptr) return report(error, KOLVANELZ_ROM_E_ARGUMENT, "no place for the patched ROM was given");
    out->data = nullptr;
    out->size = 0;
    if (bad_bytes(rom, rom_size) || bad_bytes(patch, patch_size)) {
        return report(error, KOLVANELZ_ROM_E_ARGUMENT, "a ROM or patch was given without its bytes");
    }
    // An unknown bit is refused, not ignored, so a caller learns that the option it asked for had
    // no effect.
    if ((flags & ~KOLVANELZ_ROM_PATCH_IGNORE_CRC) != 0) {
        return report(error, KOLVANELZ_ROM_E_ARGUMENT, "unknown flags (only KOLVANELZ_ROM_PATCH_IGNORE_CRC)");
    }
    const std::span<const uint8_t> source = view(rom, rom_size);
    const std::span<const uint8_t> bytes = view(patch, patch_size);
    // The patch's own bytes choose the code to run, and this is also the magic check that
    // ips::apply() relies on. The CRC flag is accepted with an IPS patch too, but only the BPS
    // code receives it.
    switch (kolvanelz_rom_patch_format(patch, patch_size)) {
        case KOLVANELZ_ROM_PATCH_IPS:
            return run(out, error, [&] { return ips::apply(source, bytes); });
        case KOLVANELZ_ROM_PATCH_BPS:
            return run(out, error,
                       [&] { return bps::apply(source, bytes, (flags & KOLVANELZ_ROM_PATCH_IGNORE_CRC) != 0); });
        default:
            return report(error, KOLVANELZ_ROM_E_PATCH_FORMAT,
                          "not an IPS or BPS patch: it starts with neither \"PATCH\" nor \"BPS1\"");
    }
}
