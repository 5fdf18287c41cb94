/*
 * rom_common.c - errors, integer arguments and records shared by the parts
 * of the kolvanelz._rom extension (see rom_common.h).
 *
 * Integers are read through __index__ as Python ints of any size and range
 * checked here, so a negative offset or a byte of 256 gets a word of its
 * own instead of wrapping around into a valid-looking value.
 */
#include "rom_common.h"

#include <stdarg.h>

/* Carries values and errors between Python objects and the ROM library's C types. Errors other
   than a lack of memory pass through raise_with_code, which needs rom_error_class set beforehand
   and returns NULL, so callers can return its result directly. Integer arguments pass through
   as_int and bounded_argument; the converters built on them return 1 or 0, while uint64_sequence
   and add_record_type return 0 or -1. Functions that take over references drop them on failure
   too, so their callers have nothing to clean up. */
PyObject* rom_error_class;

/* Raises kolvanelz.Error(message) with .code and, when `name` is not NULL,
 * the attribute `name` set to `value` (a new reference it takes over). */
static PyObject* raise_with_code(int32_t code, PyObject* message, const char* name, PyObject* value) {
    /* A NULL here means that making the object failed with an exception already set; that
       exception is left to reach the caller. */
    if (message == NULL || (name != NULL && value == NULL)) {
        Py_XDECREF(message);
        Py_XDECREF(value);
        return NULL;
    }
    PyObject* error = PyObject_CallOneArg(rom_error_class, message);
    Py_DECREF(message);
    if (error == NULL) {
        Py_XDECREF(value);
        return NULL;
    }
    PyObject* code_object = PyLong_FromLong(code);
    if (code_object == NULL || PyObject_SetAttrString(error, "code", code_object) < 0) {
        Py_XDECREF(code_object);
        Py_XDECREF(value);
        Py_DECREF(error);
        return NULL;
    }
    Py_DECREF(code_object);
    /* Setting an attribute takes a reference of its own, so the one held on `value` is dropped
       whether or not it succeeded. */
    if (name != NULL) {
        const int set = PyObject_SetAttrString(error, name, value);
        Py_DECREF(value);
        if (set < 0) {
            Py_DECREF(error);
            return NULL;
        }
    }
    PyErr_SetObject(rom_error_class, error);
    Py_DECREF(error);
    return NULL;
}

PyObject* raise_rom_error(const kolvanelz_rom_error* error) {
    return raise_rom_error_with(error, NULL, NULL);
}

PyObject* raise_rom_error_with(const kolvanelz_rom_error* error, const char* name, PyObject* value) {
    /* Becomes a plain MemoryError; `value` is dropped here because raise_with_code, which would
       otherwise do so, is not reached. */
    if (error->code == KOLVANELZ_ROM_E_NO_MEMORY) {
        Py_XDECREF(value);
        return PyErr_NoMemory();
    }
    return raise_with_code(error->code, PyUnicode_FromString(error->text), name, value);
}

PyObject* raise_rom_message(int32_t code, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    PyObject* message = PyUnicode_FromFormatV(format, arguments);
    va_end(arguments);
    return raise_with_code(code, message, NULL, NULL);
}

/* The int behind `object` (through __index__), new reference, or NULL. */
static PyObject* as_int(PyObject* object) {
    /* bool is a subclass of int and would pass PyIndex_Check, so it is refused by name; otherwise
       True would be read as 1. */
    if (object == Py_None || PyBool_Check(object) || !PyIndex_Check(object)) {
        PyErr_Format(PyExc_TypeError, "an int is needed, not %.100s", Py_TYPE(object)->tp_name);
        return NULL;
    }
    return PyNumber_Index(object);
}

/* The value of `object` from 0 to `maximum`, into *value. 1, or 0 with an
 * exception set. */
static int bounded_argument(PyObject* object, uint64_t maximum, uint64_t* value) {
    PyObject* number = as_int(object);
    if (number == NULL) return 0;
    int overflow = 0;
    const long long small = PyLong_AsLongLongAndOverflow(number, &overflow);
    /* -1 is both a legal result and the error mark, so only a pending exception tells them apart. */
    if (overflow == 0 && small == -1 && PyErr_Occurred()) {
        Py_DECREF(number);
        return 0;
    }
    if (overflow < 0 || (overflow == 0 && small < 0)) {
        PyErr_Format(PyExc_ValueError, "%R is negative", number);
        Py_DECREF(number);
        return 0;
    }
    /* Values from 2^63 to 2^64 - 1 overflow the signed read but fit the unsigned one. From 2^64 on
       that read fails too, and its exception is replaced by one naming the caller's maximum, such
       as 255 for a byte. */
    const unsigned long long large = overflow == 0 ? (unsigned long long)small : PyLong_AsUnsignedLongLong(number);
    if (overflow > 0 && PyErr_Occurred()) {
        PyErr_Clear();
        PyErr_Format(PyExc_OverflowError, "%R is above %llu", number, (unsigned long long)maximum);
        Py_DECREF(number);
        return 0;
    }
    if (large > maximum) {
        PyErr_Format(PyExc_OverflowError, "%R is above %llu", number, (unsigned long long)maximum);
        Py_DECREF(number);
        return 0;
    }
    Py_DECREF(number);
    *value = large;
    return 1;
}

int uint64_argument(PyObject* object, void* value) {
    return bounded_argument(object, UINT64_MAX, (uint64_t*)value);
}

int byte_argument(PyObject* object, void* value) {
    uint64_t wide;
    /* Narrowing waits for the range check, so 256 raises OverflowError instead of becoming 0, and
       a failure leaves the target unwritten. */
    if (!bounded_argument(object, 255, &wide)) return 0;
    *(uint8_t*)value = (uint8_t)wide;
    return 1;
}

int uint32_argument(PyObject* object, void* value) {
    uint64_t wide;
    if (!bounded_argument(object, UINT32_MAX, &wide)) return 0;
    *(uint32_t*)value = (uint32_t)wide;
    return 1;
}

int optional_uint64_argument(PyObject* object, void* optional) {
    optional_uint64* target = optional;
    target->given = object != Py_None;
    return object == Py_None ? 1 : uint64_argument(object, &target->value);
}

int uint64_sequence(PyObject* sequence, const char* what, uint64_t** values, uint64_t* count) {
    *values = NULL;
    *count = 0;
    if (sequence == Py_None) return 0;
    PyObject* items = PySequence_Fast(sequence, what);
    if (items == NULL) return -1;
    const Py_ssize_t length = PySequence_Fast_GET_SIZE(items);
    /* An empty sequence still gets one element, so it yields a non-NULL array with count 0, unlike
       None, which yields NULL. The caller releases the array with PyMem_Free. */
    uint64_t* array = PyMem_Calloc(length > 0 ? (size_t)length : 1, sizeof *array);
    if (array == NULL) {
        Py_DECREF(items);
        PyErr_NoMemory();
        return -1;
    }
    for (Py_ssize_t i = 0; i < length; ++i) {
        if (!uint64_argument(PySequence_Fast_GET_ITEM(items, i), &array[i])) {
            PyMem_Free(array);
            Py_DECREF(items);
            return -1;
        }
    }
    Py_DECREF(items);
    *values = array;
    *count = (uint64_t)length;
    return 0;
}

PyObject* bytes_from_library(kolvanelz_rom_bytes* bytes) {
    PyObject* result = PyBytes_FromStringAndSize((const char*)bytes->data, (Py_ssize_t)bytes->size);
    /* The bytes object holds its own copy, so the library's buffer can go even when making that
       object failed. */
    kolvanelz_rom_bytes_free(bytes);
    return result;
}

PyObject* bytes_or_error(int32_t status, kolvanelz_rom_bytes* bytes, const kolvanelz_rom_error* error) {
    return status == KOLVANELZ_ROM_OK ? bytes_from_library(bytes) : raise_rom_error(error);
}

PyObject* new_record(PyTypeObject* type, PyObject** items, Py_ssize_t count) {
    PyObject* record = NULL;
    /* Checking here lets callers fill `items` with unchecked constructor calls and test only the
       record. */
    for (Py_ssize_t i = 0; i < count; ++i) {
        if (items[i] == NULL) goto fail;
    }
    record = PyStructSequence_New(type);
    if (record == NULL) goto fail;
    /* Each slot takes over its item's reference without a bounds check, so `count` must not exceed
       the type's fields. */
    for (Py_ssize_t i = 0; i < count; ++i) PyStructSequence_SET_ITEM(record, i, items[i]);
    return record;
fail:
    for (Py_ssize_t i = 0; i < count; ++i) Py_XDECREF(items[i]);
    return NULL;
}

int add_record_type(PyObject* module, PyTypeObject* type, PyStructSequence_Desc* desc, const char* name) {
    /* A static type has no tp_name until its first initialization, so a repeated call only adds it
       to the module again. */
    if (type->tp_name == NULL && PyStructSequence_InitType2(type, desc) < 0) return -1;
    /* PyModule_AddObject takes over a reference only when it succeeds, hence the release on
       failure. */
    Py_INCREF(type);
    if (PyModule_AddObject(module, name, (PyObject*)type) < 0) {
        Py_DECREF(type);
        return -1;
    }
    return 0;
}
