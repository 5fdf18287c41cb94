/*
 * zlib.h - the one zlib function the ROM library calls (crc32(), for BPS
 * patches), for its WebAssembly build, where no zlib is compiled in: the
 * function is an import of the module, which index.js gives it from
 * zlib's own CRC-32 as pako ports it (dist/zlib_crc32.js). The native
 * builds include the system's zlib.h and never see this one.
 */
#ifndef KOLVANELZ_WASM_ZLIB_H
#define KOLVANELZ_WASM_ZLIB_H

#ifdef __cplusplus
extern "C" {
#endif

typedef unsigned char Bytef;
typedef unsigned int uInt;
typedef unsigned long uLong;

#define Z_NULL 0

__attribute__((import_module("zlib"), import_name("crc32"))) uLong crc32(uLong crc, const Bytef* buf, uInt len);

#ifdef __cplusplus
}
#endif

#endif
