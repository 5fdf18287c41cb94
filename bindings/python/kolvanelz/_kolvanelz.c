/*
 * _kolvanelz.c - the CPython extension behind the kolvanelz package: the
 * packers, the bounded decoder and the block scan of the C library.
 *
 * Inputs come through the buffer protocol (bytes, bytearray, memoryview,
 * mmap, array), read in place: a ROM of any size is never copied. Results
 * are new bytes objects that the library writes into directly, sized by the
 * library's own bounds and shrunk to the count it returns.
 *
 * The GIL is released while the library runs, so threads pack and scan in
 * parallel. A buffer export pins its memory meanwhile: a bytearray cannot be
 * resized nor an mmap closed while it is exported.
 *
 * Packing reuses compressor objects: a small pool, guarded by the GIL, hands
 * one to each call and takes it back afterwards, so concurrent calls never
 * share one and a single-threaded program allocates it once.
 */
#define PY_SSIZE_T_CLEAN
#include <Python.h>
#include <string.h>

#define KOLVANELZ_NO_SHORT_NAMES
#include <kolvanelz.h>

/* ---- Errors ------------------------------------------------------------- */

static PyObject* kolvanelz_error_class;

/* Raises kolvanelz.Error with a code and a message. Returns NULL. */
static PyObject* raise_error(int64_t code, PyObject* message) {
    if (message == NULL) return NULL;
    PyObject* error = PyObject_CallOneArg(kolvanelz_error_class, message);
    Py_DECREF(message);
    if (error == NULL) return NULL;
    PyObject* code_object = PyLong_FromLongLong(code);
    if (code_object == NULL || PyObject_SetAttrString(error, "code", code_object) < 0) {
        Py_XDECREF(code_object);
        Py_DECREF(error);
        return NULL;
    }
    Py_DECREF(code_object);
    PyErr_SetObject(kolvanelz_error_class, error);
    Py_DECREF(error);
    return NULL;
}

/* kolvanelz.Error for a code the library returned: its text is the message. */
static PyObject* raise_library_error(int64_t code) {
    return raise_error(code, PyUnicode_FromString(kolvanelz_error_text((int32_t)code)));
}

/* ---- Compressor pool ------------------------------------------------------ */

/* Compressors kept between calls; more concurrent calls allocate their own
 * and free them afterwards. */
#define POOL_CAPACITY 8
static kolvanelz_compressor* pool[POOL_CAPACITY];
static int pool_count;

/* Called with the GIL held. NULL (MemoryError set) when none can be had. */
static kolvanelz_compressor* take_compressor(void) {
    if (pool_count > 0) return pool[--pool_count];
    kolvanelz_compressor* compressor = kolvanelz_alloc_compressor();
    if (compressor == NULL) PyErr_NoMemory();
    return compressor;
}

/* Called with the GIL held. */
static void give_back_compressor(kolvanelz_compressor* compressor) {
    if (pool_count < POOL_CAPACITY) {
        pool[pool_count++] = compressor;
    } else {
        kolvanelz_free_compressor(compressor);
    }
}

static void free_pool(void* module) {
    (void)module;
    while (pool_count > 0) kolvanelz_free_compressor(pool[--pool_count]);
}

/* ---- Packing -------------------------------------------------------------- */

typedef int32_t (*pack_function)(kolvanelz_compressor*, const uint8_t*, uint8_t*, int32_t);

static PyObject* pack(PyObject* data, pack_function function) {
    Py_buffer input;
    if (PyObject_GetBuffer(data, &input, PyBUF_SIMPLE) < 0) return NULL;
    PyObject* result = NULL;
    if (input.len > KOLVANELZ_MAX_UNPACKED_SIZE) {
        raise_error(KOLVANELZ_ERROR_BAD_ARGUMENT,
                    PyUnicode_FromFormat("the input has %zd bytes; one block holds at most %d", input.len,
                                         KOLVANELZ_MAX_UNPACKED_SIZE));
        goto done;
    }
    const int32_t length = (int32_t)input.len;
    const int32_t bound = kolvanelz_compress_bound(length);
    result = PyBytes_FromStringAndSize(NULL, bound);
    if (result == NULL) goto done;
    /* A pad byte that no trial writes keeps the buffer's byte: 0, always. */
    memset(PyBytes_AS_STRING(result), 0, (size_t)bound);
    kolvanelz_compressor* compressor = take_compressor();
    if (compressor == NULL) {
        Py_CLEAR(result);
        goto done;
    }
    int32_t packed;
    Py_BEGIN_ALLOW_THREADS;
    packed = function(compressor, (const uint8_t*)input.buf, (uint8_t*)PyBytes_AS_STRING(result), length);
    Py_END_ALLOW_THREADS;
    give_back_compressor(compressor);
    if (packed <= 0) {
        /* The length was checked: only the optimal packer's memory can fail. */
        Py_CLEAR(result);
        raise_library_error(KOLVANELZ_ERROR_NO_MEMORY);
        goto done;
    }
    _PyBytes_Resize(&result, packed);
done:
    PyBuffer_Release(&input);
    return result;
}

static PyObject* py_compress(PyObject* module, PyObject* data) {
    (void)module;
    return pack(data, kolvanelz_compressor_compress);
}

static PyObject* py_compress_optimal(PyObject* module, PyObject* data) {
    (void)module;
    return pack(data, kolvanelz_compressor_compress_optimal);
}

/* ---- Unpacking ------------------------------------------------------------ */

/* The block at `offset` of a buffer: a pointer to it and the bytes from it
 * to the buffer's end (at most what a 32-bit length carries, far more than
 * any block needs). 0 on success; -1 with kolvanelz.Error set for an offset
 * outside the buffer. */
static int locate_block(const Py_buffer* buffer, Py_ssize_t offset, const uint8_t** block, int32_t* block_length) {
    if (offset < 0 || offset > buffer->len) {
        raise_error(KOLVANELZ_ERROR_BAD_ARGUMENT,
                    PyUnicode_FromFormat("offset %zd lies outside the data's %zd bytes", offset, buffer->len));
        return -1;
    }
    const Py_ssize_t rest = buffer->len - offset;
    *block = (const uint8_t*)buffer->buf + offset;
    *block_length = rest > INT32_MAX ? INT32_MAX : (int32_t)rest;
    return 0;
}

/* The arguments (data, offset=0, *, keep_overshoot=False) of decompress() and
 * (data, offset=0) of compressed_size() (keep_overshoot NULL), from a
 * vectorcall: positional ones parsed directly (the common call, where
 * parsing would cost as much as unpacking a small block), keywords through
 * the general parser. 0 on success, with `data` to be released. */
static int parse_block_arguments(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames, const char* format,
                                 Py_buffer* data, Py_ssize_t* offset, int* keep_overshoot) {
    *offset = 0;
    if (keep_overshoot != NULL) *keep_overshoot = 0;
    if (kwnames == NULL && (nargs == 1 || nargs == 2)) {
        if (nargs == 2) {
            *offset = PyNumber_AsSsize_t(args[1], PyExc_OverflowError);
            if (*offset == -1 && PyErr_Occurred()) return -1;
        }
        return PyObject_GetBuffer(args[0], data, PyBUF_SIMPLE);
    }
    static char* decompress_keywords[] = {"data", "offset", "keep_overshoot", NULL};
    static char* size_keywords[] = {"data", "offset", NULL};
    char** keywords = keep_overshoot != NULL ? decompress_keywords : size_keywords;
    PyObject* positional = PyTuple_New(nargs);
    PyObject* named = kwnames == NULL ? NULL : PyDict_New();
    int result = -1;
    if (positional == NULL || (kwnames != NULL && named == NULL)) goto done;
    for (Py_ssize_t i = 0; i < nargs; ++i) PyTuple_SET_ITEM(positional, i, Py_NewRef(args[i]));
    for (Py_ssize_t i = 0; kwnames != NULL && i < PyTuple_GET_SIZE(kwnames); ++i) {
        if (PyDict_SetItem(named, PyTuple_GET_ITEM(kwnames, i), args[nargs + i]) < 0) goto done;
    }
    result = (keep_overshoot != NULL
                  ? PyArg_ParseTupleAndKeywords(positional, named, format, keywords, data, offset, keep_overshoot)
                  : PyArg_ParseTupleAndKeywords(positional, named, format, keywords, data, offset))
                 ? 0
                 : -1;
done:
    Py_XDECREF(positional);
    Py_XDECREF(named);
    return result;
}

static PyObject* py_decompress(PyObject* module, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    (void)module;
    Py_buffer data;
    Py_ssize_t offset;
    int keep_overshoot;
    if (parse_block_arguments(args, nargs, kwnames, "y*|n$p:decompress", &data, &offset, &keep_overshoot) < 0) {
        return NULL;
    }
    PyObject* result = NULL;
    const uint8_t* block;
    int32_t block_length;
    if (locate_block(&data, offset, &block, &block_length) < 0) goto done;
    const int32_t size = kolvanelz_unpacked_size(block, block_length);
    if (size < 0) {
        raise_library_error(size);
        goto done;
    }
    /* Room for the unpacked size and the most the last token can add; a
     * stored block has no tokens, and its bytes are the result's size. */
    const int tokens = block[1] == KOLVANELZ_METHOD_SHORT || block[1] == KOLVANELZ_METHOD_LONG;
    const int32_t capacity = size + (tokens ? KOLVANELZ_MAX_OVERSHOOT : 0);
    result = PyBytes_FromStringAndSize(NULL, capacity);
    if (result == NULL) goto done;
    int32_t written;
    uint8_t* output = (uint8_t*)PyBytes_AS_STRING(result);
    if (tokens) {
        Py_BEGIN_ALLOW_THREADS;
        written = kolvanelz_decompress_bounded(block, block_length, output, capacity);
        Py_END_ALLOW_THREADS;
    } else {
        /* A stored block is one copy: quicker than handing the GIL over and back. */
        written = kolvanelz_decompress_bounded(block, block_length, output, capacity);
    }
    if (written < 0) {
        Py_CLEAR(result);
        raise_library_error(written);
        goto done;
    }
    /* The data is the unpacked size; what a last token wrote past it only on
     * request (the console tool writes it to its file). */
    _PyBytes_Resize(&result, keep_overshoot ? written : size);
done:
    PyBuffer_Release(&data);
    return result;
}

static PyObject* py_compressed_size(PyObject* module, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    (void)module;
    Py_buffer data;
    Py_ssize_t offset;
    if (parse_block_arguments(args, nargs, kwnames, "y*|n:compressed_size", &data, &offset, NULL) < 0) return NULL;
    PyObject* result = NULL;
    const uint8_t* block;
    int32_t block_length;
    if (locate_block(&data, offset, &block, &block_length) == 0) {
        const int32_t size = kolvanelz_compressed_size_bounded(block, block_length);
        result = size < 0 ? raise_library_error(size) : PyLong_FromLong(size);
    }
    PyBuffer_Release(&data);
    return result;
}

/* ---- Scan ----------------------------------------------------------------- */

static PyTypeObject block_type;

static PyStructSequence_Field block_fields[] = {
    {"offset", "offset of the block's header from the start of the data"},
    {"method", "\"1\" (short window) or \"2\" (long window)"},
    {"packed", "the block's length, header included, without a pad byte"},
    {"unpacked", "the unpacked size its header gives"},
    {"exact", "True when compress() of the unpacked bytes gives this very block, None when not checked"},
    {NULL, NULL}};

static PyStructSequence_Desc block_desc = {"kolvanelz.Block", "A packed block that scan() found.", block_fields, 5};

static PyObject* new_block(const kolvanelz_block* found) {
    PyObject* block = PyStructSequence_New(&block_type);
    if (block == NULL) return NULL;
    const char method = found->method == KOLVANELZ_METHOD_SHORT ? '1' : '2';
    PyObject* exact = found->exact < 0 ? Py_None : found->exact ? Py_True : Py_False;
    Py_INCREF(exact);
    PyObject* items[] = {PyLong_FromUnsignedLongLong(found->offset), PyUnicode_FromStringAndSize(&method, 1),
                         PyLong_FromLong(found->packed_length), PyLong_FromLong(found->unpacked_length), exact};
    for (Py_ssize_t i = 0; i < 5; ++i) {
        if (items[i] == NULL) {
            for (Py_ssize_t j = 0; j < 5; ++j) Py_XDECREF(items[j]);
            Py_DECREF(block);
            return NULL;
        }
    }
    for (Py_ssize_t i = 0; i < 5; ++i) PyStructSequence_SET_ITEM(block, i, items[i]);
    return block;
}

static PyObject* py_scan(PyObject* module, PyObject* args, PyObject* kwargs) {
    (void)module;
    static char* keywords[] = {"data", "min_size", "check_exact", NULL};
    Py_buffer data;
    int min_size = KOLVANELZ_SCAN_DEFAULT_MIN_SIZE;
    int check_exact = 1;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "y*|$ip:scan", keywords, &data, &min_size, &check_exact)) {
        return NULL;
    }
    PyObject* result = NULL;
    const uint32_t flags = check_exact ? KOLVANELZ_SCAN_CHECK_EXACT : 0u;
    kolvanelz_block* blocks = NULL;
    /* A guess at the count; a second pass with room for all when it is short. */
    int64_t capacity = 64;
    int64_t found;
    for (;;) {
        kolvanelz_block* grown = PyMem_Realloc(blocks, (size_t)capacity * sizeof *blocks);
        if (grown == NULL) {
            PyErr_NoMemory();
            goto done;
        }
        blocks = grown;
        Py_BEGIN_ALLOW_THREADS;
        found = kolvanelz_scan((const uint8_t*)data.buf, (uint64_t)data.len, min_size, flags, blocks, capacity);
        Py_END_ALLOW_THREADS;
        if (found < 0) {
            raise_library_error(found);
            goto done;
        }
        if (found <= capacity) break;
        capacity = found;
    }
    result = PyList_New((Py_ssize_t)found);
    if (result == NULL) goto done;
    for (int64_t i = 0; i < found; ++i) {
        PyObject* block = new_block(&blocks[i]);
        if (block == NULL) {
            Py_CLEAR(result);
            goto done;
        }
        PyList_SET_ITEM(result, (Py_ssize_t)i, block);
    }
done:
    PyMem_Free(blocks);
    PyBuffer_Release(&data);
    return result;
}

/* ---- Module --------------------------------------------------------------- */

static PyMethodDef methods[] = {
    /* Each docstring starts with the function's text signature, which
     * inspect.signature() and help() show: "name($module, ...)\n--\n\n". */
    {"compress", py_compress, METH_O,
     "compress($module, data, /)\n--\n\n"
     "One packed block of data (at most 65535 bytes), exactly as the format's original packer writes it; its "
     "length is even."},
    {"compress_optimal", py_compress_optimal, METH_O,
     "compress_optimal($module, data, /)\n--\n\n"
     "The smallest block the format can hold for data (at most 65535 bytes)."},
    {"decompress", (PyCFunction)(void (*)(void))py_decompress, METH_FASTCALL | METH_KEYWORDS,
     "decompress($module, /, data, offset=0, *, keep_overshoot=False)\n--\n\n"
     "Unpacks the block at offset of data, never reading past data's end. Returns exactly the unpacked size its "
     "header gives; with keep_overshoot=True, every byte the decoder writes, as the console tool does (more when the "
     "block's last token runs past the size)."},
    {"compressed_size", (PyCFunction)(void (*)(void))py_compressed_size, METH_FASTCALL | METH_KEYWORDS,
     "compressed_size($module, /, data, offset=0)\n--\n\n"
     "The length of the block at offset of data, header included."},
    {"scan", (PyCFunction)(void (*)(void))py_scan, METH_VARARGS | METH_KEYWORDS,
     "scan($module, /, data, *, min_size=16, check_exact=True)\n--\n\n"
     "Every credible packed block of methods \"1\" and \"2\" in data, sorted by offset, none overlapping "
     "another."},
    {NULL, NULL, 0, NULL}};

static struct PyModuleDef module_def = {PyModuleDef_HEAD_INIT,
                                        "kolvanelz._kolvanelz",
                                        "The Kolvane LZ codec library.",
                                        -1,
                                        methods,
                                        NULL,
                                        NULL,
                                        NULL,
                                        free_pool};

static int add_constants(PyObject* module) {
    static const struct {
        const char* name;
        long value;
    } constants[] = {
        {"ERROR_TRUNCATED_HEADER", KOLVANELZ_ERROR_TRUNCATED_HEADER},
        {"ERROR_TRUNCATED_BODY", KOLVANELZ_ERROR_TRUNCATED_BODY},
        {"ERROR_MATCH_BEFORE_START", KOLVANELZ_ERROR_MATCH_BEFORE_START},
        {"ERROR_OUTPUT_TOO_SMALL", KOLVANELZ_ERROR_OUTPUT_TOO_SMALL},
        {"ERROR_NO_MEMORY", KOLVANELZ_ERROR_NO_MEMORY},
        {"ERROR_BAD_ARGUMENT", KOLVANELZ_ERROR_BAD_ARGUMENT},
        {"MAX_UNPACKED_SIZE", KOLVANELZ_MAX_UNPACKED_SIZE},
        {"SCAN_DEFAULT_MIN_SIZE", KOLVANELZ_SCAN_DEFAULT_MIN_SIZE},
    };
    for (size_t i = 0; i < sizeof constants / sizeof constants[0]; ++i) {
        if (PyModule_AddIntConstant(module, constants[i].name, constants[i].value) < 0) return -1;
    }
    return PyModule_AddStringConstant(module, "library_version", kolvanelz_version());
}

PyMODINIT_FUNC PyInit__kolvanelz(void) {
    PyObject* module = PyModule_Create(&module_def);
    if (module == NULL) return NULL;
    if (block_type.tp_name == NULL && PyStructSequence_InitType2(&block_type, &block_desc) < 0) goto fail;
    Py_INCREF(&block_type);
    if (PyModule_AddObject(module, "Block", (PyObject*)&block_type) < 0) {
        Py_DECREF(&block_type);
        goto fail;
    }
    if (kolvanelz_error_class == NULL) {
        kolvanelz_error_class = PyErr_NewExceptionWithDoc(
            "kolvanelz.Error", "A library error: .code is its code (a negative ERROR_ constant), the message its text.",
            PyExc_ValueError, NULL);
        if (kolvanelz_error_class == NULL) goto fail;
    }
    Py_INCREF(kolvanelz_error_class);
    if (PyModule_AddObject(module, "Error", kolvanelz_error_class) < 0) {
        Py_DECREF(kolvanelz_error_class);
        goto fail;
    }
    if (add_constants(module) < 0) goto fail;
    return module;
fail:
    Py_DECREF(module);
    return NULL;
}
