/*
 * rom_tiles.c - the console's 8x8 tiles and palettes, over kolvanelz_rom.h:
 * tile bytes to a sheet of indices or RGBA pixels and back, RGB pixels to
 * indices through a palette, palettes from the console's colour words.
 *
 * A palette goes in as 64 bytes (16 RGBA entries, what the library reads)
 * or as 16 colours of 3 or 4 ints; it comes out as a list of 16 (r, g, b,
 * a) tuples. A sprite layout is a (width, height) pair of tiles.
 */
#include "rom_common.h"

#include <string.h>

/* Static and therefore zeroed until rom_tiles_add() hands it to add_record_type(). new_sheet()
   makes its records from it, so that step has to come before any tiles are rendered. */
static PyTypeObject tile_sheet_type;
/* The order here is the order of the record's items, and new_sheet() fills them by position: a
   field moved here must move there too. */
static PyStructSequence_Field tile_sheet_fields[] = {
    {"pixels", "bytes, rows top to bottom: one index a pixel, or four bytes (RGBA)"},
    {"width", "in pixels"},
    {"height", "in pixels"},
    {NULL, NULL}};
/* The count at the end is how many fields show in the tuple form. With all three, a sheet unpacks
   as pixels, width, height. */
static PyStructSequence_Desc tile_sheet_desc = {"kolvanelz.TileSheet", "Tiles laid out as an image.", tile_sheet_fields,
                                                3};

/* The sprite layout: None (1x1, the plain one) or a (width, height) pair. */
static int sprite_argument(PyObject* sprite, uint32_t* width, uint32_t* height) {
    *width = 1;
    *height = 1;
    /* None keeps the 1x1 set above, so callers can use both sides without asking whether a sprite
       was given. */
    if (sprite == Py_None) return 0;
    /* Copying into a tuple fixes the length and the items, so the size check and the two reads
       below see the same values even if the caller passed a list. */
    PyObject* sides = PySequence_Check(sprite) ? PySequence_Tuple(sprite) : NULL;
    if (sides == NULL || PyTuple_GET_SIZE(sides) != 2) {
        Py_XDECREF(sides);
        /* PySequence_Tuple() may have left an exception of its own. It is dropped so that a
           non-sequence, a failed copy and a wrong count all give the same TypeError. */
        PyErr_Clear();
        PyErr_SetString(PyExc_TypeError, "sprite must be None or a (width, height) pair of tiles");
        return -1;
    }
    /* uint32_argument() returns nonzero for success, as an O& converter does, while this function
       returns 0 for it. The second side is not converted when the first fails. */
    const int good =
        uint32_argument(PyTuple_GET_ITEM(sides, 0), width) && uint32_argument(PyTuple_GET_ITEM(sides, 1), height);
    /* The items read above are borrowed from sides, so it can be released only after both
       conversions. */
    Py_DECREF(sides);
    return good ? 0 : -1;
}

/* One colour of a palette given as a sequence: 3 or 4 ints from 0 to 255. */
static int colour_argument(PyObject* colour, uint8_t* rgba) {
    PyObject* channels = PySequence_Check(colour) ? PySequence_Tuple(colour) : NULL;
    /* A count of 0 stands for "no tuple at all" as well as for an empty one, so the single test
       below covers both. */
    const Py_ssize_t count = channels == NULL ? 0 : PyTuple_GET_SIZE(channels);
    if (count != 3 && count != 4) {
        Py_XDECREF(channels);
        PyErr_Clear();
        PyErr_SetString(PyExc_TypeError, "a palette's colour is (r, g, b) or (r, g, b, a)");
        return -1;
    }
    /* Opaque unless the colour says otherwise: (255, 0, 0) leaves this 255 in place, while (255,
       0, 0, 128) has it overwritten with 128 by the loop's fourth turn. */
    rgba[3] = 255;
    for (Py_ssize_t i = 0; i < count; ++i) {
        if (!byte_argument(PyTuple_GET_ITEM(channels, i), &rgba[i])) {
            Py_DECREF(channels);
            return -1;
        }
    }
    Py_DECREF(channels);
    return 0;
}

/* A palette into 64 RGBA bytes: None (the grey ramp), 64 bytes, or 16
 * colours. */
static int palette_argument(PyObject* palette, uint8_t rgba[KOLVANELZ_ROM_PALETTE_RGBA_SIZE]) {
    /* The three accepted forms are tried in a fixed order. On failure rgba may be partly written,
       so a caller must not use it after -1. */
    kolvanelz_rom_error error;
    if (palette == Py_None) {
        if (kolvanelz_rom_palette_grey(rgba, &error) != KOLVANELZ_ROM_OK) {
            raise_rom_error(&error);
            return -1;
        }
        return 0;
    }
    /* This test must come before the sequence one, because a bytes object is a sequence too: its
       64 bytes would be counted there as 64 colours and refused. */
    if (PyObject_CheckBuffer(palette)) {
        Py_buffer bytes;
        if (PyObject_GetBuffer(palette, &bytes, PyBUF_SIMPLE) < 0) return -1;
        /* The length counts bytes, not items, so an array of wider numbers is measured by its
           memory. The copy is made only when exactly 64 bytes are there to read. */
        const int good = bytes.len == KOLVANELZ_ROM_PALETTE_RGBA_SIZE;
        if (good) memcpy(rgba, bytes.buf, KOLVANELZ_ROM_PALETTE_RGBA_SIZE);
        PyBuffer_Release(&bytes);
        if (!good) {
            PyErr_Format(PyExc_ValueError, "a palette of bytes holds %d (16 RGBA colours), not %zd",
                         KOLVANELZ_ROM_PALETTE_RGBA_SIZE, bytes.len);
            return -1;
        }
        return 0;
    }
    /* A list or tuple is used as it is, and another iterable is first collected into a list. The
       items read from it below are borrowed and need no release of their own. */
    PyObject* colours = PySequence_Fast(palette, "palette must be None, 64 RGBA bytes or 16 colours");
    if (colours == NULL) return -1;
    if (PySequence_Fast_GET_SIZE(colours) != KOLVANELZ_ROM_PALETTE_COLOURS) {
        PyErr_Format(PyExc_ValueError, "a palette holds %d colours, not %zd", KOLVANELZ_ROM_PALETTE_COLOURS,
                     PySequence_Fast_GET_SIZE(colours));
        Py_DECREF(colours);
        return -1;
    }
    for (Py_ssize_t i = 0; i < KOLVANELZ_ROM_PALETTE_COLOURS; ++i) {
        /* Each colour fills four bytes of its own: colour 5 goes to bytes 20 to 23, and colour 15
           ends at byte 63. */
        if (colour_argument(PySequence_Fast_GET_ITEM(colours, i), rgba + 4 * i) < 0) {
            Py_DECREF(colours);
            return -1;
        }
    }
    Py_DECREF(colours);
    return 0;
}

/* Turns the library's 64 bytes into the form palette_argument() accepts as 16 colours, so a
   palette that was returned, or an edited copy of it, can be passed back in. */
static PyObject* palette_list(const uint8_t rgba[KOLVANELZ_ROM_PALETTE_RGBA_SIZE]) {
    PyObject* list = PyList_New(KOLVANELZ_ROM_PALETTE_COLOURS);
    /* The test of list also covers a failed PyList_New(): the loop is skipped and NULL is returned
       with the exception already set. */
    for (Py_ssize_t i = 0; list != NULL && i < KOLVANELZ_ROM_PALETTE_COLOURS; ++i) {
        const uint8_t* c = rgba + 4 * i;
        PyObject* colour = Py_BuildValue("(iiii)", c[0], c[1], c[2], c[3]);
        if (colour == NULL) {
            /* The slots not yet filled are NULL, which a list's deallocation allows for, so a
               half-built list can simply be dropped. */
            Py_CLEAR(list);
            break;
        }
        /* PyList_SET_ITEM() takes over the reference to colour, so there is no Py_DECREF after it. */
        PyList_SET_ITEM(list, i, colour);
    }
    return list;
}

static PyObject* py_palette_from_words(PyObject* module, PyObject* args, PyObject* kwargs) {
    (void)module;
    static char* keywords[] = {"data", "offset", NULL};
    Py_buffer data;
    uint64_t offset = 0;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "y*|O&:palette_from_words", keywords, &data, uint64_argument,
                                     &offset)) {
        return NULL;
    }
    uint8_t rgba[KOLVANELZ_ROM_PALETTE_RGBA_SIZE];
    kolvanelz_rom_error error;
    const uint64_t size = (uint64_t)data.len;
    /* Past the end the library sees no bytes at all and says how few. */
    const uint64_t start = offset < size ? offset : size;
    /* For 40 bytes of data, offset 8 passes on 32 bytes, and offset 100 becomes start 40 with 0
       bytes. Without that limit, size - offset would wrap round to a huge unsigned length. */
    const int32_t status =
        kolvanelz_rom_palette_from_words((const uint8_t*)data.buf + start, size - start, rgba, &error);
    PyBuffer_Release(&data);
    if (status != KOLVANELZ_ROM_OK) return raise_rom_error(&error);
    return palette_list(rgba);
}

/* Asks the same library function as palette_argument() does for None, so this list shows the
   colours that a call without a palette uses. Every call builds a new list. */
static PyObject* py_grey_palette(PyObject* module, PyObject* unused) {
    (void)module;
    (void)unused;
    uint8_t rgba[KOLVANELZ_ROM_PALETTE_RGBA_SIZE];
    kolvanelz_rom_error error;
    if (kolvanelz_rom_palette_grey(rgba, &error) != KOLVANELZ_ROM_OK) return raise_rom_error(&error);
    return palette_list(rgba);
}

static PyObject* new_sheet(kolvanelz_rom_bytes* pixels, uint32_t width, uint32_t height) {
    /* The items stand in the order of tile_sheet_fields. An allocation that fails puts a NULL
       among them, and the array goes to new_record() without a check here. */
    PyObject* items[] = {bytes_from_library(pixels), PyLong_FromUnsignedLong(width), PyLong_FromUnsignedLong(height)};
    return new_record(&tile_sheet_type, items, 3);
}

/* render_tiles() and render_tiles_rgba(): the same arguments, one more
 * (the palette) for RGBA. */
static PyObject* render(PyObject* args, PyObject* kwargs, int rgba) {
    /* The keyword list and the format string below are both chosen by rgba and must agree: the
       parser requires one name for each unit of the format. */
    static char* keywords[] = {"data", "width", "sprite", "palette", NULL};
    static char* keywords_without_palette[] = {"data", "width", "sprite", NULL};
    Py_buffer data;
    uint32_t width_tiles = 16;
    PyObject* sprite = Py_None;
    PyObject* palette = Py_None;
    /* For the plain variant the format has no unit for palette, so the trailing &palette is never
       read and palette= is refused as an unknown keyword. */
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, rgba ? "y*|O&$OO:render_tiles_rgba" : "y*|O&$O:render_tiles",
                                     rgba ? keywords : keywords_without_palette, &data, uint32_argument, &width_tiles,
                                     &sprite, &palette)) {
        return NULL;
    }
    uint32_t sprite_width;
    uint32_t sprite_height;
    uint8_t colours[KOLVANELZ_ROM_PALETTE_RGBA_SIZE];
    /* The order matters for rgba = 0: the palette is then not looked at, and colours stays unset,
       which the plain library call below never receives. */
    if (sprite_argument(sprite, &sprite_width, &sprite_height) < 0 ||
        (rgba && palette_argument(palette, colours) < 0)) {
        PyBuffer_Release(&data);
        return NULL;
    }
    kolvanelz_rom_bytes pixels = {NULL, 0};
    kolvanelz_rom_error error;
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t status;
    Py_BEGIN_ALLOW_THREADS;
    /* Both calls write their results into C locals, and the palette was copied into colours
       beforehand, so no Python object is needed while the GIL is released. */
    status = rgba ? kolvanelz_rom_render_tiles_rgba(data.buf, (uint64_t)data.len, width_tiles, sprite_width,
                                                    sprite_height, colours, &pixels, &width, &height, NULL, &error)
                  : kolvanelz_rom_render_tiles(data.buf, (uint64_t)data.len, width_tiles, sprite_width, sprite_height,
                                               &pixels, &width, &height, NULL, &error);
    Py_END_ALLOW_THREADS;
    PyBuffer_Release(&data);
    if (status != KOLVANELZ_ROM_OK) return raise_rom_error(&error);
    return new_sheet(&pixels, width, height);
}

static PyObject* py_render_tiles(PyObject* module, PyObject* args, PyObject* kwargs) {
    (void)module;
    return render(args, kwargs, 0);
}

static PyObject* py_render_tiles_rgba(PyObject* module, PyObject* args, PyObject* kwargs) {
    (void)module;
    return render(args, kwargs, 1);
}

/* The pixels given are exactly width * height * channels bytes. */
static int image_size_matches(const Py_buffer* pixels, uint32_t width, uint32_t height, uint32_t channels) {
    /* The cast comes first so that the product is formed in 64 bits: 65536 x 65536 pixels of one
       byte give 4294967296, where 32-bit arithmetic would give 0. An 8x8 RGBA image gives 256. */
    const unsigned long long expected = (unsigned long long)width * height * channels;
    if ((unsigned long long)pixels->len == expected) return 1;
    PyErr_Format(PyExc_ValueError, "an image of %lux%lu pixels of %lu bytes holds %llu bytes, not %zd",
                 (unsigned long)width, (unsigned long)height, (unsigned long)channels, expected, pixels->len);
    return 0;
}

static PyObject* py_tiles_from_indices(PyObject* module, PyObject* args, PyObject* kwargs) {
    (void)module;
    static char* keywords[] = {"indices", "width", "height", "sprite", NULL};
    Py_buffer indices;
    uint32_t width;
    uint32_t height;
    PyObject* sprite = Py_None;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "y*O&O&|$O:tiles_from_indices", keywords, &indices, uint32_argument,
                                     &width, uint32_argument, &height, &sprite)) {
        return NULL;
    }
    uint32_t sprite_width;
    uint32_t sprite_height;
    /* The library call below gets a pointer, a width and a height but no length, so this check is
       what ties the stated size to the bytes really given. */
    if (sprite_argument(sprite, &sprite_width, &sprite_height) < 0 || !image_size_matches(&indices, width, height, 1)) {
        PyBuffer_Release(&indices);
        return NULL;
    }
    kolvanelz_rom_bytes tiles = {NULL, 0};
    kolvanelz_rom_error error;
    int32_t status;
    Py_BEGIN_ALLOW_THREADS;
    status = kolvanelz_rom_tiles_from_indices(indices.buf, width, height, sprite_width, sprite_height, &tiles, &error);
    Py_END_ALLOW_THREADS;
    PyBuffer_Release(&indices);
    return bytes_or_error(status, &tiles, &error);
}

static PyObject* py_indices_from_rgb(PyObject* module, PyObject* args, PyObject* kwargs) {
    (void)module;
    static char* keywords[] = {"pixels", "width", "height", "channels", "palette", NULL};
    Py_buffer pixels;
    uint32_t width;
    uint32_t height;
    /* Four bytes a pixel by default, the layout render_tiles_rgba() returns, so its pixels can be
       passed back without naming channels. */
    uint32_t channels = 4;
    PyObject* palette = Py_None;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "y*O&O&|$O&O:indices_from_rgb", keywords, &pixels, uint32_argument,
                                     &width, uint32_argument, &height, uint32_argument, &channels, &palette)) {
        return NULL;
    }
    uint8_t colours[KOLVANELZ_ROM_PALETTE_RGBA_SIZE];
    /* The byte count is compared only for 3 or 4 channels. Another value goes to the library as
       given, so its error is about the channels and not about a size computed from them. */
    if (palette_argument(palette, colours) < 0 ||
        ((channels == 3 || channels == 4) && !image_size_matches(&pixels, width, height, channels))) {
        PyBuffer_Release(&pixels);
        return NULL;
    }
    kolvanelz_rom_bytes indices = {NULL, 0};
    kolvanelz_rom_error error;
    int32_t status;
    Py_BEGIN_ALLOW_THREADS;
    status = kolvanelz_rom_indices_from_rgb(pixels.buf, width, height, channels, colours, &indices, &error);
    Py_END_ALLOW_THREADS;
    PyBuffer_Release(&pixels);
    return bytes_or_error(status, &indices, &error);
}

/* Lets a three-parameter function stand in a PyMethodDef, whose pointer type has two. It goes with
   METH_KEYWORDS only: grey_palette takes no arguments, already fits the type and is listed without
   it. */
#define FUNCTION(name, c_function, doc) \
    { name, (PyCFunction)(void (*)(void))c_function, METH_VARARGS | METH_KEYWORDS, doc }

static PyMethodDef tile_methods[] = {
    FUNCTION("palette_from_words", py_palette_from_words,
             "palette_from_words($module, /, data, offset=0)\n--\n\n"
             "The 16 colours of the 32 bytes at offset of data (a ROM or colour RAM): big-endian words 0000 BBB0 "
             "GGG0 RRR0, each 3-bit channel v becoming round(v * 255 / 7); a list of (r, g, b, a) tuples."),
    {"grey_palette", py_grey_palette, METH_NOARGS,
     "grey_palette($module, /)\n--\n\n"
     "The default palette: a grey ramp from index 0 black to 15 white; a list of (r, g, b, a) tuples."},
    FUNCTION("render_tiles", py_render_tiles,
             "render_tiles($module, /, data, width=16, *, sprite=None)\n--\n\n"
             "The tile bytes of data (32 a tile) laid out width tiles to a row as an image of one index a pixel: "
             "a TileSheet (pixels, width, height). sprite: (w, h) tiles, each sprite's tiles column by column. "
             "A last partial tile is completed with index 0."),
    FUNCTION("render_tiles_rgba", py_render_tiles_rgba,
             "render_tiles_rgba($module, /, data, width=16, *, sprite=None, palette=None)\n--\n\n"
             "The same sheet as render_tiles() in RGBA pixels through palette (16 colours or 64 RGBA bytes; None: "
             "the grey ramp)."),
    FUNCTION("tiles_from_indices", py_tiles_from_indices,
             "tiles_from_indices($module, /, indices, width, height, *, sprite=None)\n--\n\n"
             "The inverse of render_tiles(): the tile bytes of an image of one index (0 to 15) a pixel, width and "
             "height multiples of the sprite's size in pixels."),
    FUNCTION("indices_from_rgb", py_indices_from_rgb,
             "indices_from_rgb($module, /, pixels, width, height, *, channels=4, palette=None)\n--\n\n"
             "The index image of RGB (channels=3) or RGBA pixels through palette by exact colour (alpha 0: index "
             "0); the first pixel whose colour is not in it is refused with its x and y."),
    {NULL, NULL, 0, NULL}};

/* The record type comes first, since the functions added at the end create instances of it. Any
   step that fails returns -1 with its exception set, and PyInit__rom() then discards the module
   with whatever was already added. */
int rom_tiles_add(PyObject* module) {
    if (add_record_type(module, &tile_sheet_type, &tile_sheet_desc, "TileSheet") < 0) return -1;
    static const struct {
        const char* name;
        long value;
    } constants[] = {
        {"ROM_ERROR_TILE_LAYOUT", KOLVANELZ_ROM_E_TILE_LAYOUT},
        {"ROM_ERROR_TILE_IMAGE_SIZE", KOLVANELZ_ROM_E_TILE_IMAGE_SIZE},
        {"ROM_ERROR_TILE_INDEX", KOLVANELZ_ROM_E_TILE_INDEX},
        {"ROM_ERROR_TILE_COLOUR", KOLVANELZ_ROM_E_TILE_COLOUR},
        {"ROM_ERROR_PALETTE_SHORT", KOLVANELZ_ROM_E_PALETTE_SHORT},
        {"ROM_ERROR_TILE_TOO_LARGE", KOLVANELZ_ROM_E_TILE_TOO_LARGE},
        {"TILE_BYTES", KOLVANELZ_ROM_TILE_BYTES},
    };
    for (size_t i = 0; i < sizeof constants / sizeof constants[0]; ++i) {
        if (PyModule_AddIntConstant(module, constants[i].name, constants[i].value) < 0) return -1;
    }
    return PyModule_AddFunctions(module, tile_methods);
}
