/*
 * rom_common.h - what the parts of the kolvanelz._rom extension share: the
 * package's Error raised with the ROM library's code and text, arguments
 * turned into the library's integers, and records (struct sequences) built
 * from new references.
 *
 * Every rule of editing, patching and tiles lives in the library
 * (kolvanelz_rom.h); these files only move arguments and results between
 * Python objects and its C types.
 */
#ifndef KOLVANELZ_PY_ROM_COMMON_H
#define KOLVANELZ_PY_ROM_COMMON_H

#define PY_SSIZE_T_CLEAN
#include <Python.h>
#include <stdint.h>

#define KOLVANELZ_NO_SHORT_NAMES
#include <kolvanelz_rom.h>

#if PY_VERSION_HEX < 0x030A0000
static inline PyObject* Py_NewRef(PyObject* object) {
    Py_INCREF(object);
    return object;
}
static inline PyObject* Py_XNewRef(PyObject* object) {
    Py_XINCREF(object);
    return object;
}
#endif

/* kolvanelz.Error, the class the codec's extension made; set once at import. */
extern PyObject* rom_error_class;

/* Raises kolvanelz.Error with the code and text the library gave. NULL. */
PyObject* raise_rom_error(const kolvanelz_rom_error* error);

/* The same with one more attribute `name` on the error, set to `value` (a
 * new reference that it takes over, NULL when making it failed). NULL. */
PyObject* raise_rom_error_with(const kolvanelz_rom_error* error, const char* name, PyObject* value);

/* Raises kolvanelz.Error with a code and a message of this module's own
 * (an argument the library cannot be handed at all). NULL. */
PyObject* raise_rom_message(int32_t code, const char* format, ...);

/* Converters for "O&": a non-negative int into uint64_t, an int from 0 to
 * 255 into uint8_t, and an int from 0 to UINT32_MAX into uint32_t. Zero
 * with TypeError, ValueError or OverflowError set when it is none. */
int uint64_argument(PyObject* object, void* value);
int byte_argument(PyObject* object, void* value);
int uint32_argument(PyObject* object, void* value);

/* The same for a value that may be None: *value is left alone then and
 * *given (the int that follows the value in the struct passed) is 0. */
typedef struct optional_uint64 {
    uint64_t value;
    int given;
} optional_uint64;
int optional_uint64_argument(PyObject* object, void* optional);

/* A sequence of non-negative ints (None: none) into a PyMem array of
 * uint64_t; *values is NULL for none. 0, or -1 with an exception set. */
int uint64_sequence(PyObject* sequence, const char* what, uint64_t** values, uint64_t* count);

/* bytes of what the library allocated; `bytes` is freed either way. */
PyObject* bytes_from_library(kolvanelz_rom_bytes* bytes);

/* What a call that fills `bytes` returned: its bytes when `status` is
 * KOLVANELZ_ROM_OK, else NULL with the library's error raised. */
PyObject* bytes_or_error(int32_t status, kolvanelz_rom_bytes* bytes, const kolvanelz_rom_error* error);

/* A new record of `type` from `count` new references (NULL ones mean an
 * exception is set), which it takes over either way. */
PyObject* new_record(PyTypeObject* type, PyObject** items, Py_ssize_t count);

/* Makes a struct sequence type once and adds it to the module. 0 or -1. */
int add_record_type(PyObject* module, PyTypeObject* type, PyStructSequence_Desc* desc, const char* name);

/* The parts' functions, types and constants, added to the module. 0 or -1. */
int rom_editing_add(PyObject* module);
int rom_patches_add(PyObject* module);
int rom_tiles_add(PyObject* module);

#endif
