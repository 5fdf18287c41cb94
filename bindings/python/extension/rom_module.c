/*
 * rom_module.c - the kolvanelz._rom extension: the ROM-editing library
 * (kolvanelz_rom.h) for the kolvanelz package. Its parts add their own
 * functions, records and constants: rom_editing.c (blocks at an offset,
 * free space, pointers, the Mega Drive header, putting blocks back),
 * rom_patches.c (IPS and BPS) and rom_tiles.c (tiles and palettes).
 *
 * Errors are the package's kolvanelz.Error, the class the codec's extension
 * made, so one except clause catches both; its .code is then one of the
 * ROM_ERROR_ constants and its message the library's text.
 */
#include "rom_common.h"

static struct PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT, "kolvanelz._rom", "The Kolvane LZ ROM-editing library.", -1, NULL, NULL, NULL, NULL, NULL};

/* kolvanelz.Error, from the codec's extension. 0 or -1. */
static int take_error_class(void) {
    if (rom_error_class != NULL) return 0;
    PyObject* codec = PyImport_ImportModule("kolvanelz._kolvanelz");
    if (codec == NULL) return -1;
    rom_error_class = PyObject_GetAttrString(codec, "Error");
    Py_DECREF(codec);
    if (rom_error_class == NULL) return -1;
    /* Every Error has .refusals: insert_blocks() sets its own, every other
     * error keeps this empty one. */
    PyObject* none = PyTuple_New(0);
    const int set = none == NULL ? -1 : PyObject_SetAttrString(rom_error_class, "refusals", none);
    Py_XDECREF(none);
    return set;
}

PyMODINIT_FUNC PyInit__rom(void) {
    if (take_error_class() < 0) return NULL;
    PyObject* module = PyModule_Create(&module_def);
    if (module == NULL) return NULL;
    if (rom_editing_add(module) < 0 || rom_patches_add(module) < 0 || rom_tiles_add(module) < 0 ||
        PyModule_AddStringConstant(module, "rom_library_version", kolvanelz_rom_version()) < 0) {
        Py_DECREF(module);
        return NULL;
    }
    return module;
}
