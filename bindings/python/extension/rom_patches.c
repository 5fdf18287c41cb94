/*
 * rom_patches.c - IPS and BPS patches, over kolvanelz_rom.h: making the
 * patch from one ROM to another, telling a patch's format, applying one.
 * Every record, action and CRC check is the library's; the format is named
 * here by the same words as the command line's extensions ("ips", "bps").
 */
#include "rom_common.h"

#include <string.h>

/* The one table that ties the Python words to the library's constants. py_make_patch() reads it
   from word to constant and py_patch_format() from constant to word, so a row added here serves
   both directions. */
static const struct {
    const char* name;
    int32_t format;
} formats[] = {{"ips", KOLVANELZ_ROM_PATCH_IPS}, {"bps", KOLVANELZ_ROM_PATCH_BPS}};

/* Looks the format word up first, and only a known word reaches the library. Both outcomes then
   meet at the two releases, so the buffers are given back whether a patch was made or not. */
static PyObject* py_make_patch(PyObject* module, PyObject* args, PyObject* kwargs) {
    (void)module;
    static char* keywords[] = {"original", "edited", "format", NULL};
    Py_buffer original;
    Py_buffer edited;
    const char* name = "bps";
    /* A failed parse needs no release here: CPython's parser gives back a y* buffer it has already
       filled when a later argument turns out wrong. */
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "y*y*|s:make_patch", keywords, &original, &edited, &name)) {
        return NULL;
    }
    int32_t format = KOLVANELZ_ROM_PATCH_UNKNOWN;
    for (size_t i = 0; i < sizeof formats / sizeof formats[0]; ++i) {
        /* The comparison is exact, case included: "ips" finds its row, while "IPS" leaves format
           at KOLVANELZ_ROM_PATCH_UNKNOWN and ends in the ValueError below. */
        if (strcmp(name, formats[i].name) == 0) format = formats[i].format;
    }
    PyObject* result = NULL;
    if (format == KOLVANELZ_ROM_PATCH_UNKNOWN) {
        PyErr_Format(PyExc_ValueError, "format must be \"bps\" or \"ips\", not \"%s\"", name);
    } else {
        kolvanelz_rom_bytes patch = {NULL, 0};
        kolvanelz_rom_error error;
        int32_t status;
        /* No Python object may be touched without the GIL, so the call works only on C locals and
           the two exported buffers. A failure waits in status and error until bytes_or_error()
           runs with the GIL held again. */
        Py_BEGIN_ALLOW_THREADS;
        status = kolvanelz_rom_make_patch(format, original.buf, (uint64_t)original.len, edited.buf,
                                          (uint64_t)edited.len, &patch, &error);
        Py_END_ALLOW_THREADS;
        result = bytes_or_error(status, &patch, &error);
    }
    PyBuffer_Release(&original);
    PyBuffer_Release(&edited);
    return result;
}

static PyObject* py_patch_format(PyObject* module, PyObject* args, PyObject* kwargs) {
    (void)module;
    static char* keywords[] = {"patch", NULL};
    Py_buffer patch;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "y*:patch_format", keywords, &patch)) return NULL;
    const int32_t format = kolvanelz_rom_patch_format(patch.buf, (uint64_t)patch.len);
    /* Only an integer is kept from the patch, so the buffer can go before the lookup and neither
       return below needs any cleanup. */
    PyBuffer_Release(&patch);
    for (size_t i = 0; i < sizeof formats / sizeof formats[0]; ++i) {
        if (format == formats[i].format) return PyUnicode_FromString(formats[i].name);
    }
    /* A value without a row in formats becomes None, not an exception, so callers have to test for
       it. */
    Py_RETURN_NONE;
}

static PyObject* py_apply_patch(PyObject* module, PyObject* args, PyObject* kwargs) {
    (void)module;
    static char* keywords[] = {"rom", "patch", "ignore_crc", NULL};
    Py_buffer rom;
    Py_buffer patch;
    int ignore_crc = 0;
    /* The p unit stores the argument's truth value as 0 or 1, and the $ before it makes ignore_crc
       keyword-only: a third positional argument is a TypeError. */
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "y*y*|$p:apply_patch", keywords, &rom, &patch, &ignore_crc)) {
        return NULL;
    }
    kolvanelz_rom_bytes out = {NULL, 0};
    kolvanelz_rom_error error;
    int32_t status;
    Py_BEGIN_ALLOW_THREADS;
    status = kolvanelz_rom_apply_patch(rom.buf, (uint64_t)rom.len, patch.buf, (uint64_t)patch.len,
                                       ignore_crc ? KOLVANELZ_ROM_PATCH_IGNORE_CRC : 0u, &out, &error);
    Py_END_ALLOW_THREADS;
    PyBuffer_Release(&rom);
    PyBuffer_Release(&patch);
    return bytes_or_error(status, &out, &error);
}

/* These functions take three parameters where PyCFunction has two. METH_KEYWORDS makes CPython
   call them with all three, and the step through void (*)(void) keeps compilers from warning about
   the mismatched cast. */
#define FUNCTION(name, c_function, doc) \
    { name, (PyCFunction)(void (*)(void))c_function, METH_VARARGS | METH_KEYWORDS, doc }

/* The table must stay static, because the function objects made from it keep pointing at its
   entries. The all-NULL row ends it. */
static PyMethodDef patch_methods[] = {
    FUNCTION("make_patch", py_make_patch,
             "make_patch($module, /, original, edited, format='bps')\n--\n\n"
             "The patch that turns original into edited: \"bps\" (with the CRC32s of both ROMs and of the patch) "
             "or \"ips\" (offsets below 16 MiB, run records, the truncation extension for a shorter ROM)."),
    FUNCTION("patch_format", py_patch_format,
             "patch_format($module, /, patch)\n--\n\n"
             "The patch's format by its first bytes: \"ips\", \"bps\", or None for neither."),
    FUNCTION("apply_patch", py_apply_patch,
             "apply_patch($module, /, rom, patch, *, ignore_crc=False)\n--\n\n"
             "rom with the patch applied (IPS or BPS, told by its first bytes). A BPS patch made for another ROM "
             "is refused unless ignore_crc; a damaged one always is."),
    {NULL, NULL, 0, NULL}};

/* Called from PyInit__rom() while the module is being built. It returns 0, or -1 with the
   exception set, upon which the caller drops the module. */
int rom_patches_add(PyObject* module) {
    static const struct {
        const char* name;
        long value;
    } constants[] = {
        {"ROM_ERROR_PATCH_FORMAT", KOLVANELZ_ROM_E_PATCH_FORMAT},
        {"ROM_ERROR_PATCH_MALFORMED", KOLVANELZ_ROM_E_PATCH_MALFORMED},
        {"ROM_ERROR_PATCH_IPS_LIMIT", KOLVANELZ_ROM_E_PATCH_IPS_LIMIT},
        {"ROM_ERROR_PATCH_SOURCE_CRC", KOLVANELZ_ROM_E_PATCH_SOURCE_CRC},
        {"ROM_ERROR_PATCH_SOURCE_SIZE", KOLVANELZ_ROM_E_PATCH_SOURCE_SIZE},
        {"ROM_ERROR_PATCH_TARGET_CRC", KOLVANELZ_ROM_E_PATCH_TARGET_CRC},
        {"ROM_ERROR_PATCH_DAMAGED", KOLVANELZ_ROM_E_PATCH_DAMAGED},
        {"ROM_ERROR_PATCH_TOO_LARGE", KOLVANELZ_ROM_E_PATCH_TOO_LARGE},
    };
    for (size_t i = 0; i < sizeof constants / sizeof constants[0]; ++i) {
        if (PyModule_AddIntConstant(module, constants[i].name, constants[i].value) < 0) return -1;
    }
    return PyModule_AddFunctions(module, patch_methods);
}
