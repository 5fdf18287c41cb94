/*
 * rom_editing.c - blocks at an offset, free space, pointers, the Mega Drive
 * header and putting edited blocks back, over kolvanelz_rom.h.
 *
 * insert() and insert_blocks() both end in one kolvanelz_rom_put_blocks()
 * call: every check (offsets, spaces, pointers, free ranges), the choice of
 * block, the placement of moved blocks and the header fields are the
 * library's, so the texts of its refusals are the command line's. The ROM
 * and every edit's data are read in place through the buffer protocol, with
 * the GIL released while the library packs.
 */
#include "rom_common.h"

#include <stdio.h>
#include <string.h>

/* ---- Records ------------------------------------------------------------ */

static PyTypeObject block_info_type;
/* py_block_at() passes its values to new_record() by position alone, so this order is also the
   order of its items array. A field added, dropped or moved here needs the same change there, and
   in the 11 of both the description and the new_record() call. */
static PyStructSequence_Field block_info_fields[] = {
    {"offset", "where the block starts"},
    {"method", "its method byte as a one-character str: \"1\", \"2\" or \"3\" (stored)"},
    {"packed", "its length, header included, without a pad byte: its space as found"},
    {"unpacked", "the unpacked size its header gives"},
    {"produced", "the bytes its tokens make (above unpacked when the last token runs past it)"},
    {"stored", "True for a stored block, which the scan never lists"},
    {"literal_runs", "literal tokens"},
    {"literal_bytes", "bytes the literal tokens carry"},
    {"matches", "match tokens"},
    {"longest_match", "bytes of the longest match; 0 without matches"},
    {"farthest_distance", "bytes back of the farthest match; 0 without matches"},
    {NULL, NULL}};
/* The last number is how many fields count as tuple items. With all 11 counted, a BlockInfo
   unpacks and indexes as an 11-tuple as well as answering to its field names; a lower number would
   leave the last fields reachable by name alone. */
static PyStructSequence_Desc block_info_desc = {"kolvanelz.BlockInfo", "The block block_at() found at an offset.",
                                                block_info_fields, 11};

/* The record types are static storage that add_record_type() is given, with their descriptions,
   from rom_editing_add(). That has to have run before ref_record() can make a Ref. */
static PyTypeObject ref_type;
static PyStructSequence_Field ref_fields[] = {
    {"at", "the even offset of the 32-bit big-endian value"},
    {"context", "\"absolute-long operand\", \"pointer table\" or \"bare value\""},
    {NULL, NULL}};
static PyStructSequence_Desc ref_desc = {"kolvanelz.Ref", "A place of the ROM that holds a block's offset.", ref_fields,
                                         2};

static PyTypeObject free_range_type;
/* start and end must stay the first two fields: free_ranges_argument() reads items 0 and 1 of each
   range, which is what lets the result of free_ranges() or .free_left go straight back in as
   free=. The range is inclusive, so 0x100 to 0x1FF has length 0x100. */
static PyStructSequence_Field free_range_fields[] = {{"start", "the range's first byte"},
                                                     {"end", "the range's last byte"},
                                                     {"length", "end - start + 1"},
                                                     {"byte", "the byte it is made of (0x00 or 0xFF)"},
                                                     {NULL, NULL}};
static PyStructSequence_Desc free_range_desc = {"kolvanelz.FreeRange", "A run of one repeated byte: free space.",
                                                free_range_fields, 4};

static PyTypeObject header_type;
/* new_header() fills these in this order. The two checksums stand side by side so that a caller
   can compare them; reading a header does not fail here because they differ. */
static PyStructSequence_Field header_fields[] = {{"stored_checksum", "the checksum at 0x18E"},
                                                 {"computed_checksum", "the sum of the words from 0x200"},
                                                 {"rom_start", "the ROM start address at 0x1A0"},
                                                 {"rom_end", "the ROM end address at 0x1A4 (of its last byte)"},
                                                 {NULL, NULL}};
static PyStructSequence_Desc header_desc = {"kolvanelz.MegaDriveHeader", "The Mega Drive header's fields.",
                                            header_fields, 4};

static PyTypeObject placed_type;
/* list_of_placed() fills these eight by position. old_offset and offset are both kept, so a caller
   can match a result to its edit even after the block has moved. */
static PyStructSequence_Field placed_fields[] = {
    {"old_offset", "the edit's offset"},
    {"offset", "where the block is now"},
    {"space", "its space now (a moved block: its even length)"},
    {"packed", "the new block's length, without a pad byte"},
    {"method", "the new block's method: \"1\", \"2\" or \"3\" (stored, which the scan never lists)"},
    {"optimal", "True when the smallest block was used"},
    {"moved", "True when the block moved to offset"},
    {"changed", "True when the ROM's bytes of this block changed"},
    {NULL, NULL}};
static PyStructSequence_Desc placed_desc = {"kolvanelz.Placed", "What became of one edit.", placed_fields, 8};

static PyTypeObject pointer_change_type;
static PyStructSequence_Field pointer_change_fields[] = {{"at", "the pointer's offset"},
                                                         {"old_value", "the old block's offset it held"},
                                                         {"new_value", "the moved block's offset it holds now"},
                                                         {NULL, NULL}};
static PyStructSequence_Desc pointer_change_desc = {"kolvanelz.PointerChange", "A pointer rewritten to a moved block.",
                                                    pointer_change_fields, 3};

static PyTypeObject refusal_type;
/* list_of_refusals() fills these. index is the position in the sequence of edits the caller gave,
   not a position among the refusals: if just the third edit is refused, the one record has index
   2. */
static PyStructSequence_Field refusal_fields[] = {{"index", "the edit's index"},
                                                  {"offset", "the edit's offset"},
                                                  {"code", "a negative ROM_ERROR_ constant"},
                                                  {"message", "the library's text"},
                                                  {NULL, NULL}};
static PyStructSequence_Desc refusal_desc = {"kolvanelz.Refusal", "Why insert_blocks() refused one edit.",
                                             refusal_fields, 4};

static PyTypeObject insert_result_type;
/* py_insert() picks the ROM and the notes out of this record by the fixed indexes 0 and 10, so
   moving "rom" or "notes" means changing it as well as the items array in put_blocks(). */
static PyStructSequence_Field insert_result_fields[] = {
    {"rom", "the edited ROM (bytes)"},
    {"blocks", "a Placed for each edit, in the edits' order"},
    {"pointers", "every PointerChange, in the order of the edits and their pointers"},
    {"free_left", "the free ranges given and the old spaces of moved blocks, less what they took"},
    {"mega_drive", "True when the ROM has a Mega Drive header"},
    {"checksum_updated", "True when the checksum at 0x18E was stored"},
    {"rom_end_updated", "True when the ROM grew and its end address at 0x1A4 was stored"},
    {"past_mapped_size", "True when the ROM is now above 4 MiB (the console needs a bank mapper)"},
    {"header_before", "the MegaDriveHeader before the edits (None without a header)"},
    {"header_after", "the MegaDriveHeader after them (None without a header)"},
    {"notes", "what a user should know (a block that comes out stored), one str each"},
    {NULL, NULL}};
static PyStructSequence_Desc insert_result_desc = {"kolvanelz.InsertResult", "What insert_blocks() did.",
                                                   insert_result_fields, 11};

/* kolvanelz.Note: the warning insert() gives for each note. */
static PyObject* note_class;

/* The method byte is itself a character code, so it becomes a str without a table: 0x31 gives "1"
   and 0x33 gives "3". */
static PyObject* method_text(uint8_t method) {
    return PyUnicode_FromOrdinal(method);
}

/* Shared by free_ranges() and the free_left of an insert, so both give the same record. The length
   is the library's own figure and is not worked out again here. */
static PyObject* new_free_range(const kolvanelz_rom_range* range) {
    PyObject* items[] = {PyLong_FromUnsignedLongLong(range->start), PyLong_FromUnsignedLongLong(range->end),
                         PyLong_FromUnsignedLongLong(range->length), PyLong_FromLong(range->byte)};
    /* The items are new references that are neither tested for NULL nor released here. The code
       leaves both to new_record(), as does every other place in this part that builds a record. */
    return new_record(&free_range_type, items, 4);
}

static PyObject* new_header(const kolvanelz_rom_mega_drive* header) {
    PyObject* items[] = {PyLong_FromLong(header->stored_checksum), PyLong_FromLong(header->computed_checksum),
                         PyLong_FromUnsignedLong(header->rom_start), PyLong_FromUnsignedLong(header->rom_end)};
    return new_record(&header_type, items, 4);
}

/* ---- A block at an offset ------------------------------------------------- */

static PyObject* py_block_at(PyObject* module, PyObject* args, PyObject* kwargs) {
    (void)module;
    static char* keywords[] = {"rom", "offset", "typed", "trust_offset", NULL};
    Py_buffer rom;
    uint64_t offset;
    const char* typed = NULL;
    int trust_offset = 0;
    /* After the $ the arguments are by keyword only. O& takes two C arguments, the converter and
       the place it writes to. typed points into the caller's str, which the argument objects keep
       alive until this function returns. */
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "y*O&|$zp:block_at", keywords, &rom, uint64_argument, &offset,
                                     &typed, &trust_offset)) {
        return NULL;
    }
    kolvanelz_token_stats stats;
    kolvanelz_rom_error error;
    int32_t status;
    Py_BEGIN_ALLOW_THREADS;
    /* No Python object may be touched between the two thread macros, so the call gets plain
       pointers and numbers only. The buffer taken by y* stays held meanwhile, which keeps rom.buf
       valid while other threads run. */
    status = kolvanelz_rom_block_at(rom.buf, (uint64_t)rom.len, offset, typed,
                                    trust_offset ? KOLVANELZ_ROM_TRUST_OFFSET : 0u, &stats, &error);
    Py_END_ALLOW_THREADS;
    /* Released before the status is looked at, so the refusal and the success path both give the
       buffer back. Nothing after this line reads the ROM: stats and error are local structs. */
    PyBuffer_Release(&rom);
    if (status != KOLVANELZ_ROM_OK) return raise_rom_error(&error);
    /* The offset is the caller's own argument; the other ten values come from stats. They are read
       only after the status check, since a refused call need not have filled stats. */
    PyObject* items[] = {PyLong_FromUnsignedLongLong(offset),     method_text(stats.method),
                         PyLong_FromLong(stats.packed_length),    PyLong_FromLong(stats.unpacked_length),
                         PyLong_FromLong(stats.produced_length),  PyBool_FromLong(stats.stored),
                         PyLong_FromLong(stats.literal_runs),     PyLong_FromLong(stats.literal_bytes),
                         PyLong_FromLong(stats.matches),          PyLong_FromLong(stats.longest_match),
                         PyLong_FromLong(stats.farthest_distance)};
    return new_record(&block_info_type, items, 11);
}

/* ---- Free space and pointers ---------------------------------------------- */

/* A list that the library fills in two calls: once to count, once with room
 * for them all. `find` is one of the find_* wrappers below; `convert` makes
 * each item's record. The list, or NULL with the error set. */
typedef int32_t (*find_items)(const Py_buffer* rom, uint64_t argument, void* items, uint64_t capacity, uint64_t* count,
                              kolvanelz_rom_error* error);
/* Takes a const void pointer because found_list() steps through the array by item_size without
   knowing the item's type. free_range_record() and ref_record() turn it back into the real struct. */
typedef PyObject* (*item_record)(const void* item);

/* argument is the one number the two searches differ in: a minimum run length for find_free(), the
   offset looked for by find_refs(). item_size must be the size of the struct that find writes and
   convert reads, or the steps through the array go wrong. */
static PyObject* found_list(const Py_buffer* rom, uint64_t argument, find_items find, size_t item_size,
                            item_record convert) {
    PyObject* result = NULL;
    char* items = NULL;
    kolvanelz_rom_error error;
    uint64_t count = 0;
    int32_t status;
    Py_BEGIN_ALLOW_THREADS;
    /* With no array and a capacity of 0 this call only sets count. The ROM is searched a second
       time for the items, which avoids guessing a size or growing an array while the GIL is
       released. */
    status = find(rom, argument, NULL, 0, &count, &error);
    Py_END_ALLOW_THREADS;
    /* With nothing found the second search is skipped, items stays NULL, and the code below
       returns an empty list. That is a normal answer, not an error. */
    if (status == KOLVANELZ_ROM_OK && count > 0) {
        items = PyMem_Calloc((size_t)count, item_size);
        if (items == NULL) return PyErr_NoMemory();
        /* The second call writes to count again, so the size of the array has to be remembered
           apart from it. */
        const uint64_t capacity = count;
        Py_BEGIN_ALLOW_THREADS;
        status = find(rom, argument, items, capacity, &count, &error);
        Py_END_ALLOW_THREADS;
        /* A writable buffer such as a bytearray can be changed by another thread while the GIL is
           released, so the second search may find more than the first. If it counts 5 where the
           first counted 3, only the 3 items there is room for are read. If it counts fewer, the
           smaller count stands. */
        if (count > capacity) count = capacity;
    }
    /* Tests the status of whichever call ran last, so a failure of either search ends here. Both
       paths meet at done, where freeing items is harmless even if it was never allocated. */
    if (status != KOLVANELZ_ROM_OK) {
        raise_rom_error(&error);
        goto done;
    }
    result = PyList_New((Py_ssize_t)count);
    for (uint64_t i = 0; result != NULL && i < count; ++i) {
        /* convert makes Python objects, so this loop runs with the GIL held. Item i starts i *
           item_size bytes into the array. */
        PyObject* record = convert(items + i * item_size);
        /* The slots not yet filled are NULL, which a list allows when it is destroyed. Clearing
           result drops the records made so far and leaves NULL to be returned with the exception
           still set. */
        if (record == NULL) {
            Py_CLEAR(result);
            break;
        }
        /* Takes over the reference to record, so it is not released here. */
        PyList_SET_ITEM(result, (Py_ssize_t)i, record);
    }
done:
    PyMem_Free(items);
    return result;
}

/* Gives the typed library call the one signature that found_list() calls through. The void pointer
   converts to the range array by itself in C; casting the library's function pointer to another
   type instead would make the call undefined. */
static int32_t find_free(const Py_buffer* rom, uint64_t min_size, void* ranges, uint64_t capacity, uint64_t* count,
                         kolvanelz_rom_error* error) {
    return kolvanelz_rom_find_free(rom->buf, (uint64_t)rom->len, min_size, ranges, capacity, count, error);
}

/* The same adapter for the pointer search. target is the offset whose 32-bit big-endian value is
   looked for. */
static int32_t find_refs(const Py_buffer* rom, uint64_t target, void* refs, uint64_t capacity, uint64_t* count,
                         kolvanelz_rom_error* error) {
    return kolvanelz_rom_find_refs(rom->buf, (uint64_t)rom->len, target, refs, capacity, count, error);
}

static PyObject* free_range_record(const void* range) {
    return new_free_range(range);
}

/* The context arrives as a code and leaves as the library's word for it, so the strings listed in
   ref_fields have to match what kolvanelz_rom_ref_context_name() gives. */
static PyObject* ref_record(const void* item) {
    const kolvanelz_rom_ref* ref = item;
    PyObject* items[] = {PyLong_FromUnsignedLongLong(ref->at),
                         PyUnicode_FromString(kolvanelz_rom_ref_context_name(ref->context))};
    return new_record(&ref_type, items, 2);
}

static PyObject* py_free_ranges(PyObject* module, PyObject* args, PyObject* kwargs) {
    (void)module;
    static char* keywords[] = {"rom", "min_size", NULL};
    Py_buffer rom;
    /* Set before parsing, because the parser leaves the variable alone when an optional argument
       is absent. */
    uint64_t min_size = KOLVANELZ_ROM_DEFAULT_FREE_MIN_SIZE;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "y*|O&:free_ranges", keywords, &rom, uint64_argument, &min_size)) {
        return NULL;
    }
    /* The buffer must stay held through both searches, so it is released only after found_list()
       returns, whether that gave a list or NULL. */
    PyObject* result = found_list(&rom, min_size, find_free, sizeof(kolvanelz_rom_range), free_range_record);
    PyBuffer_Release(&rom);
    return result;
}

static PyObject* py_refs(PyObject* module, PyObject* args, PyObject* kwargs) {
    (void)module;
    static char* keywords[] = {"rom", "offset", NULL};
    Py_buffer rom;
    uint64_t target;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "y*O&:refs", keywords, &rom, uint64_argument, &target)) {
        return NULL;
    }
    PyObject* result = found_list(&rom, target, find_refs, sizeof(kolvanelz_rom_ref), ref_record);
    PyBuffer_Release(&rom);
    return result;
}

/* ---- The Mega Drive header ------------------------------------------------ */

static PyObject* py_is_mega_drive(PyObject* module, PyObject* args, PyObject* kwargs) {
    (void)module;
    static char* keywords[] = {"rom", NULL};
    Py_buffer rom;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "y*:is_mega_drive", keywords, &rom)) return NULL;
    const int32_t answer = kolvanelz_rom_is_mega_drive(rom.buf, (uint64_t)rom.len);
    PyBuffer_Release(&rom);
    /* Compared with 1 rather than passed on, since PyBool_FromLong() makes True of every non-zero
       number. An answer other than 1, a negative code for instance, therefore comes out as False
       instead of raising. */
    return PyBool_FromLong(answer == 1);
}

/* The header of `rom`, or NULL with kolvanelz.Error set. */
static PyObject* read_header(PyObject* args, PyObject* kwargs, const char* format, int computed_alone) {
    static char* keywords[] = {"rom", NULL};
    Py_buffer rom;
    /* The text after the colon in format is the function name Python puts in its argument errors.
       Passing the format in lets two Python functions share this body and still be named
       correctly. */
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, format, keywords, &rom)) return NULL;
    kolvanelz_rom_mega_drive header;
    kolvanelz_rom_error error;
    int32_t status;
    Py_BEGIN_ALLOW_THREADS;
    status = kolvanelz_rom_mega_drive_read(rom.buf, (uint64_t)rom.len, &header, &error);
    Py_END_ALLOW_THREADS;
    PyBuffer_Release(&rom);
    if (status != KOLVANELZ_ROM_OK) return raise_rom_error(&error);
    /* Both callers need the same full read, which works out the sum along the way.
       mega_drive_checksum() gives that one int, while mega_drive_header() gives the whole record.
       A ROM the read refuses raises for both. */
    return computed_alone ? PyLong_FromLong(header.computed_checksum) : new_header(&header);
}

static PyObject* py_mega_drive_header(PyObject* module, PyObject* args, PyObject* kwargs) {
    (void)module;
    return read_header(args, kwargs, "y*:mega_drive_header", 0);
}

static PyObject* py_mega_drive_checksum(PyObject* module, PyObject* args, PyObject* kwargs) {
    (void)module;
    return read_header(args, kwargs, "y*:mega_drive_checksum", 1);
}

static PyObject* py_fix_mega_drive_header(PyObject* module, PyObject* args, PyObject* kwargs) {
    (void)module;
    static char* keywords[] = {"rom", "checksum", "rom_end", NULL};
    Py_buffer rom;
    /* These are the defaults when the keywords are left out: the checksum is stored, the end
       address is not. The signature text in editing_methods repeats them and has to change with
       them. */
    int checksum = 1;
    int rom_end = 0;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "y*|$pp:fix_mega_drive_header", keywords, &rom, &checksum,
                                     &rom_end)) {
        return NULL;
    }
    /* The edit is made on a copy, so the caller's object keeps its bytes and may be read-only. The
       buffer can be released at once because nothing after this reads the original. */
    PyObject* result = PyBytes_FromStringAndSize(rom.buf, rom.len);
    PyBuffer_Release(&rom);
    if (result == NULL) return NULL;
    /* The two choices are separate bits. With the defaults only the checksum bit is set;
       checksum=False and rom_end=False together give 0, which asks for neither field. */
    const uint32_t flags =
        (checksum ? KOLVANELZ_ROM_MEGA_DRIVE_SET_CHECKSUM : 0u) | (rom_end ? KOLVANELZ_ROM_MEGA_DRIVE_SET_ROM_END : 0u);
    kolvanelz_rom_error error;
    int32_t status;
    uint8_t* copy = (uint8_t*)PyBytes_AS_STRING(result);
    const uint64_t size = (uint64_t)PyBytes_GET_SIZE(result);
    Py_BEGIN_ALLOW_THREADS;
    /* Writes straight into the storage of the new bytes object. bytes are immutable to everyone
       else, so this has to happen before the object is returned. NULL is passed because the
       header's values are not wanted here. */
    status = kolvanelz_rom_mega_drive_update(copy, size, flags, NULL, &error);
    Py_END_ALLOW_THREADS;
    /* A refusal drops the copy, so a caller gets either a finished ROM or an exception, never a
       half-edited one. */
    if (status != KOLVANELZ_ROM_OK) {
        Py_DECREF(result);
        return raise_rom_error(&error);
    }
    return result;
}

/* ---- Putting blocks back -------------------------------------------------- */

/* The library's edits and what keeps their memory alive until the call
 * returns: the data's buffers and the objects their texts point into. */
typedef struct edit_list {
    kolvanelz_rom_edit* edits;
    /* Buffer i belongs to edits[i]; its data pointer and size are copied into that edit. Until it
       is released, the exporter keeps the memory in place, so a bytearray cannot be resized during
       the call. */
    Py_buffer* buffers;
    PyObject** texts; /* two a edit: name and typed offset (new references or NULL) */
    Py_ssize_t count;
    /* How many buffers, counted from the front, are really held. The list may be abandoned half
       filled, and only those may be released. */
    Py_ssize_t buffers_taken;
} edit_list;

/* Works on a list in any state that edit_list_allocate() and edit_list_set() leave behind. The
   arrays start zeroed, so slots not reached hold NULL, which PyMem_Free() and Py_XDECREF() accept.
   The NULL tests cover an allocation that failed for just one of the arrays. */
static void edit_list_free(edit_list* list) {
    for (Py_ssize_t i = 0; i < list->buffers_taken; ++i) PyBuffer_Release(&list->buffers[i]);
    /* Each pointers array was made by uint64_sequence() for this edit and is owned by the list.
       The cast only takes off the const that the edit's field carries. */
    for (Py_ssize_t i = 0; list->edits != NULL && i < list->count; ++i) PyMem_Free((void*)list->edits[i].pointers);
    for (Py_ssize_t i = 0; list->texts != NULL && i < 2 * list->count; ++i) Py_XDECREF(list->texts[i]);
    PyMem_Free(list->edits);
    PyMem_Free(list->buffers);
    PyMem_Free(list->texts);
    /* Leaves NULL pointers and zero counts, so freeing the list a second time does nothing. */
    memset(list, 0, sizeof *list);
}

/* On failure it has already freed what it got and set MemoryError, so the caller must not free
   again but only return. On success the caller owes one edit_list_free(). */
static int edit_list_allocate(edit_list* list, Py_ssize_t count) {
    memset(list, 0, sizeof *list);
    /* An empty sequence of edits still gets room for one, so the arrays exist and a NULL below can
       only mean that memory ran out. count itself stays 0. */
    const size_t room = count > 0 ? (size_t)count : 1;
    list->edits = PyMem_Calloc(room, sizeof *list->edits);
    list->buffers = PyMem_Calloc(room, sizeof *list->buffers);
    list->texts = PyMem_Calloc(2 * room, sizeof *list->texts);
    list->count = count;
    if (list->edits == NULL || list->buffers == NULL || list->texts == NULL) {
        edit_list_free(list);
        PyErr_NoMemory();
        return -1;
    }
    return 0;
}

/* A str argument (None: NULL) whose UTF-8 lives as long as texts[slot]. */
static int text_field(edit_list* list, Py_ssize_t slot, PyObject* value, const char* what, const char** text) {
    *text = NULL;
    /* NULL is a field the edit does not have, None one it leaves open. Both end with a NULL text,
       which is not an error. */
    if (value == NULL || value == Py_None) return 0;
    if (!PyUnicode_Check(value)) {
        PyErr_Format(PyExc_TypeError, "%s must be a str or None, not %.100s", what, Py_TYPE(value)->tp_name);
        return -1;
    }
    *text = PyUnicode_AsUTF8(value);
    /* Fails with the exception set when the str has no UTF-8 form, as with a lone surrogate. */
    if (*text == NULL) return -1;
    /* The UTF-8 is kept inside the str object and dies with it. An edit's attributes may be made
       on the fly and released right after edit_list_set(), so the list keeps its own reference. */
    list->texts[slot] = Py_NewRef(value);
    return 0;
}

/* Fills edit i of the list. Every part but the data may be None: no space
 * given, no pointers, no name. */
static int edit_list_set(edit_list* list, Py_ssize_t i, uint64_t offset, PyObject* data, PyObject* space,
                         PyObject* pointers, int trust_offset, PyObject* name, PyObject* typed) {
    kolvanelz_rom_edit* edit = &list->edits[i];
    edit->offset = offset;
    /* uint64_argument() follows the converter convention: 0 is failure and non-zero success, the
       opposite sense of the functions here that return -1. With no space given the field keeps the
       0 it was allocated with. */
    if (space != NULL && space != Py_None && !uint64_argument(space, &edit->space)) return -1;
    /* 0 in the struct already stands for no space given, so a caller's own 0 would be taken for
       that. It is refused here instead. */
    if (space != NULL && space != Py_None && edit->space == 0) {
        PyErr_SetString(PyExc_ValueError, "a space holds at least 1 byte");
        return -1;
    }
    uint64_t* positions;
    /* A missing field is passed on as None, so an Edit without pointers and one with pointers=None
       take the same path. If this fails, edit->pointers is still NULL and there is nothing to free
       for this edit. */
    if (uint64_sequence(pointers == NULL ? Py_None : pointers, "pointers must be a sequence of offsets", &positions,
                        &edit->pointer_count) < 0) {
        return -1;
    }
    /* From here the array belongs to the list, so the early returns below do not free it. */
    edit->pointers = positions;
    edit->flags = trust_offset ? KOLVANELZ_ROM_TRUST_OFFSET : 0u;
    /* Two text slots belong to each edit: 2 * i for the name and 2 * i + 1 for the typed offset.
       Edit 3, for instance, uses slots 6 and 7. */
    if (text_field(list, 2 * i, name, "name", &edit->name) < 0) return -1;
    if (text_field(list, 2 * i + 1, typed, "typed", &edit->typed_offset) < 0) return -1;
    /* Taken last, so that no failure above can leave a buffer held but not counted. PyBUF_SIMPLE
       asks for one contiguous run of bytes and does not need it to be writable. */
    if (PyObject_GetBuffer(data, &list->buffers[i], PyBUF_SIMPLE) < 0) return -1;
    /* Right only because edits are filled in order from 0: i + 1 then says that buffers 0 to i are
       all held. */
    list->buffers_taken = i + 1;
    edit->data = list->buffers[i].buf;
    edit->data_size = (uint64_t)list->buffers[i].len;
    return 0;
}

/* A field of one of insert_blocks()'s edits: an attribute (Edit, a
 * dataclass) or a key (a dict). New reference; NULL without an exception
 * when it is missing. */
static PyObject* edit_field(PyObject* edit, const char* name) {
    /* A dict lookup gives a borrowed reference while an attribute lookup gives a new one. Taking a
       reference here makes both alike, so the caller can release every field in the same way. */
    if (PyDict_Check(edit)) return Py_XNewRef(PyDict_GetItemString(edit, name));
    PyObject* value = PyObject_GetAttrString(edit, name);
    /* Only a missing attribute is forgiven. An exception of another kind, raised by a property for
       example, stays set and is found by the PyErr_Occurred() test in edit_list_from_objects(). */
    if (value == NULL && PyErr_ExceptionMatches(PyExc_AttributeError)) PyErr_Clear();
    return value;
}

/* Returns 0 with a list the caller must free, or -1 with an exception set and the list already
   freed. The first edit that cannot be read ends the loop, whereas refusals by the library come
   later, from put_blocks(), and are gathered for all edits. */
static int edit_list_from_objects(edit_list* list, PyObject* edits) {
    /* Accepts any iterable: a list or tuple is used as it is, anything else is first made into a
       list. The items read from it below are borrowed references. */
    PyObject* items = PySequence_Fast(edits, "edits must be a sequence of Edit");
    if (items == NULL) return -1;
    const Py_ssize_t count = PySequence_Fast_GET_SIZE(items);
    if (edit_list_allocate(list, count) < 0) {
        Py_DECREF(items);
        return -1;
    }
    int result = 0;
    for (Py_ssize_t i = 0; result == 0 && i < count; ++i) {
        PyObject* edit = PySequence_Fast_GET_ITEM(items, i);
        /* The positions matter below: 0 offset, 1 data, 2 space, 3 pointers, 4 trust_offset, 5
           name, 6 typed. Only the first two are required; a NULL in another place means that the
           edit does not say. */
        PyObject* fields[] = {edit_field(edit, "offset"),   edit_field(edit, "data"),         edit_field(edit, "space"),
                              edit_field(edit, "pointers"), edit_field(edit, "trust_offset"), edit_field(edit, "name"),
                              edit_field(edit, "typed")};
        uint64_t offset = 0;
        int trust = 0;
        if (PyErr_Occurred()) {
            result = -1;
        } else if (fields[0] == NULL || fields[1] == NULL) {
            PyErr_Format(PyExc_TypeError, "edit %zd has no %s", i, fields[0] == NULL ? "offset" : "data");
            result = -1;
        } else if (!uint64_argument(fields[0], &offset) ||
                   (fields[4] != NULL && (trust = PyObject_IsTrue(fields[4])) < 0)) {
            result = -1;
        } else {
            /* trust is 0 when the field is missing and otherwise the truth of whatever object was
               given, so it need not be a bool. */
            result = edit_list_set(list, i, offset, fields[1], fields[2], fields[3], trust, fields[5], fields[6]);
        }
        /* Errors of the library's own class keep their type and attributes; all others are raised
           again with the edit's index in front. A space of 0 in edit 2 becomes a ValueError
           reading "edit 2: a space holds at least 1 byte". */
        if (result < 0 && !PyErr_ExceptionMatches(rom_error_class)) {
            /* Which edit was wrong, before what was wrong with it. */
            PyObject *type, *value, *traceback;
            /* Fetching clears the current exception and hands over its three references, which is
               why they are released below. Normalizing makes value a real exception object, so
               that %S prints its message. */
            PyErr_Fetch(&type, &value, &traceback);
            PyErr_NormalizeException(&type, &value, &traceback);
            PyErr_Format(type, "edit %zd: %S", i, value);
            Py_XDECREF(type);
            Py_XDECREF(value);
            Py_XDECREF(traceback);
        }
        /* Can be done after every edit, good or bad: a held buffer keeps its own reference to the
           data, texts holds the strings, and the numbers have been copied. */
        for (size_t f = 0; f < sizeof fields / sizeof fields[0]; ++f) Py_XDECREF(fields[f]);
    }
    Py_DECREF(items);
    if (result < 0) edit_list_free(list);
    return result;
}

/* The free ranges given: a sequence of (start, end) pairs, end the range's
 * last byte (a FreeRange is one). *ranges is NULL for None. */
static int free_ranges_argument(PyObject* free, kolvanelz_rom_range** ranges, uint64_t* count) {
    *ranges = NULL;
    *count = 0;
    /* With None the count stays 0 and the pointer NULL, which the caller can pass on and free
       without a test. */
    if (free == Py_None) return 0;
    PyObject* items = PySequence_Fast(free, "free must be a sequence of (start, end) ranges");
    if (items == NULL) return -1;
    const Py_ssize_t length = PySequence_Fast_GET_SIZE(items);
    /* Room for at least one, so an empty sequence is not mistaken for a failed allocation. On
       success the caller owns the array and frees it with PyMem_Free(). */
    kolvanelz_rom_range* array = PyMem_Calloc(length > 0 ? (size_t)length : 1, sizeof *array);
    if (array == NULL) {
        Py_DECREF(items);
        PyErr_NoMemory();
        return -1;
    }
    for (Py_ssize_t i = 0; i < length; ++i) {
        PyObject* range = PySequence_Fast_GET_ITEM(items, i);
        /* At least two items, not exactly two, so a FreeRange with its four fields passes and its
           length and byte are ignored. An item that is no sequence, or is too short, gives NULL
           without an exception. */
        PyObject* start = PySequence_Check(range) && PySequence_Size(range) >= 2 ? PySequence_GetItem(range, 0) : NULL;
        PyObject* end = start != NULL ? PySequence_GetItem(range, 1) : NULL;
        /* The tests stop at the first failure, so a missing start or end is never given to
           uint64_argument(). */
        const int good = start != NULL && end != NULL && uint64_argument(start, &array[i].start) &&
                         uint64_argument(end, &array[i].end);
        Py_XDECREF(start);
        Py_XDECREF(end);
        if (!good) {
            /* An exception already set, such as that of a bad number, says more and is kept. The
               general text is only for an item that was not a pair at all. */
            if (!PyErr_Occurred()) PyErr_SetString(PyExc_TypeError, "a free range is a (start, end) pair");
            PyMem_Free(array);
            Py_DECREF(items);
            return -1;
        }
        /* The end is inclusive: start 0x8000 and end 0x80FF give 0x100 bytes. A range whose end
           lies before its start keeps length 0 instead of wrapping round to a huge unsigned
           number, and goes on to the library as given. */
        if (array[i].end >= array[i].start) array[i].length = array[i].end - array[i].start + 1;
    }
    Py_DECREF(items);
    *ranges = array;
    *count = (uint64_t)length;
    return 0;
}

/* The options both insert() and insert_blocks() take. */
typedef struct put_arguments {
    /* The switches are int and not bool because the p format of the argument parser writes an int. */
    int optimal;
    uint8_t fill;
    /* Named the opposite way to the library's flag: put_blocks() sets
       KOLVANELZ_ROM_PUT_KEEP_CHECKSUM when this is 0. A zeroed struct would thus leave the
       checksum alone, so both callers set this to 1 before parsing. */
    int fix_checksum;
    int relocate;
    /* Borrowed from the call's arguments and never NULL: the callers start it as None, which
       free_ranges_argument() tests for. */
    PyObject* free;
    int append;
    uint32_t threads;
} put_arguments;

/* The command line's note for a block that comes out stored, in the
 * binding's words for its option. */
static PyObject* notes_of(const kolvanelz_rom_put_result* put, const edit_list* list) {
    PyObject* notes = PyList_New(0);
    for (uint64_t i = 0; notes != NULL && i < put->block_count; ++i) {
        const kolvanelz_rom_placed* placed = &put->blocks[i];
        /* Only stored blocks give a note, so the list may well be empty, and its indexes do not
           match those of the edits. */
        if (placed->method != KOLVANELZ_METHOD_STORED) continue;
        /* Long enough for the longest case: "0x", 16 hexadecimal digits for a 64-bit offset and
           the closing zero make 19 characters. */
        char offset[24];
        snprintf(offset, sizeof offset, "0x%llX", (unsigned long long)placed->offset);
        /* Blocks and edits share their index, which is how a block gets its name. An edit without
           one is called "the data"; insert() gives no name, so its warnings read like "offset
           0x1A40: the data: comes out as a stored block". */
        const char* name =
            (Py_ssize_t)i < list->count && list->edits[i].name != NULL ? list->edits[i].name : "the data";
        PyObject* note = PyUnicode_FromFormat(
            "offset %s: %s: comes out as a stored block (method '3'), which scan does not list; give "
            "trust_offset=True to reach it again",
            offset, name);
        /* Appending takes its own reference, so note is released below in either case. Clearing
           notes also ends the loop through its condition and returns NULL. */
        if (note == NULL || PyList_Append(notes, note) < 0) Py_CLEAR(notes);
        Py_XDECREF(note);
    }
    return notes;
}

/* Block i of the library's result answers edit i, so filling the list in index order gives the
   edits' order that the InsertResult promises. */
static PyObject* list_of_placed(const kolvanelz_rom_put_result* put) {
    PyObject* list = PyList_New((Py_ssize_t)put->block_count);
    for (uint64_t i = 0; list != NULL && i < put->block_count; ++i) {
        const kolvanelz_rom_placed* placed = &put->blocks[i];
        PyObject* items[] = {PyLong_FromUnsignedLongLong(placed->old_offset),
                             PyLong_FromUnsignedLongLong(placed->offset),
                             PyLong_FromUnsignedLongLong(placed->space),
                             PyLong_FromLong(placed->packed_length),
                             method_text(placed->method),
                             PyBool_FromLong(placed->optimal),
                             PyBool_FromLong(placed->moved),
                             PyBool_FromLong(placed->changed)};
        PyObject* record = new_record(&placed_type, items, 8);
        if (record == NULL) {
            Py_CLEAR(list);
            break;
        }
        PyList_SET_ITEM(list, (Py_ssize_t)i, record);
    }
    return list;
}

/* One flat list for all edits together. A change does not say which edit it belongs to; old_value,
   the old block's offset, is what ties it to a Placed record's old_offset. */
static PyObject* list_of_pointer_changes(const kolvanelz_rom_put_result* put) {
    PyObject* list = PyList_New((Py_ssize_t)put->pointer_count);
    for (uint64_t i = 0; list != NULL && i < put->pointer_count; ++i) {
        const kolvanelz_rom_pointer_change* change = &put->pointers[i];
        PyObject* items[] = {PyLong_FromUnsignedLongLong(change->at), PyLong_FromUnsignedLong(change->old_value),
                             PyLong_FromUnsignedLong(change->new_value)};
        PyObject* record = new_record(&pointer_change_type, items, 3);
        if (record == NULL) {
            Py_CLEAR(list);
            break;
        }
        PyList_SET_ITEM(list, (Py_ssize_t)i, record);
    }
    return list;
}

static PyObject* list_of_free_left(const kolvanelz_rom_put_result* put) {
    PyObject* list = PyList_New((Py_ssize_t)put->free_left_count);
    for (uint64_t i = 0; list != NULL && i < put->free_left_count; ++i) {
        PyObject* range = new_free_range(&put->free_left[i]);
        if (range == NULL) {
            Py_CLEAR(list);
            break;
        }
        PyList_SET_ITEM(list, (Py_ssize_t)i, range);
    }
    return list;
}

/* The refusal of each edit that has one, for the Error's .refusals. */
static PyObject* list_of_refusals(const kolvanelz_rom_put_result* put) {
    /* Starts empty and grows, unlike the lists above, because the number of refused edits is not
       known before the loop. */
    PyObject* list = PyList_New(0);
    for (uint64_t i = 0; list != NULL && i < put->block_count; ++i) {
        const kolvanelz_rom_placed* placed = &put->blocks[i];
        /* A status of 0 or more is no refusal, so edits that were fine in themselves are left out
           even though the whole call failed. */
        if (placed->status >= 0) continue;
        /* The text is copied into a new str, so the record stays valid after put_blocks() frees
           the library's result. */
        PyObject* items[] = {PyLong_FromUnsignedLongLong(i), PyLong_FromUnsignedLongLong(placed->old_offset),
                             PyLong_FromLong(placed->status), PyUnicode_FromString(placed->text)};
        PyObject* record = new_record(&refusal_type, items, 4);
        if (record == NULL || PyList_Append(list, record) < 0) Py_CLEAR(list);
        Py_XDECREF(record);
    }
    return list;
}

static PyObject* header_or_none(const kolvanelz_rom_put_result* put, const kolvanelz_rom_mega_drive* header) {
    /* Without a Mega Drive header the two header structs hold nothing to show, so None is given,
       as a new reference because the record takes over its items. */
    return put->mega_drive ? new_header(header) : Py_NewRef(Py_None);
}

/* Runs kolvanelz_rom_put_blocks() over the list: the InsertResult, or NULL
 * with kolvanelz.Error set (its .refusals every refused edit). */
static PyObject* put_blocks(Py_buffer* rom, const edit_list* list, const put_arguments* arguments) {
    kolvanelz_rom_put_options options = {0};
    /* Each option adds its own bit, the checksum one reversed. With relocate=True and everything
       else at its default, only KOLVANELZ_ROM_PUT_RELOCATE is set. */
    options.flags = (arguments->optimal ? KOLVANELZ_ROM_PUT_OPTIMAL : 0u) |
                    (arguments->relocate ? KOLVANELZ_ROM_PUT_RELOCATE : 0u) |
                    (arguments->append ? KOLVANELZ_ROM_PUT_APPEND : 0u) |
                    (arguments->fix_checksum ? 0u : KOLVANELZ_ROM_PUT_KEEP_CHECKSUM);
    options.fill = arguments->fill;
    options.threads = arguments->threads;
    kolvanelz_rom_range* ranges = NULL;
    /* Read before the library is called, while an exception can still be returned with nothing to
       undo: on failure no array is left behind and put has not been filled. */
    if (free_ranges_argument(arguments->free, &ranges, &options.free_count) < 0) return NULL;
    options.free_ranges = ranges;

    kolvanelz_rom_put_result put;
    /* Zeroed so that the counts are 0 and the pointers NULL if the library refuses before it fills
       anything. list_of_refusals() and kolvanelz_rom_put_result_free() run on that path too. */
    memset(&put, 0, sizeof put);
    kolvanelz_rom_error error;
    int32_t status;
    Py_BEGIN_ALLOW_THREADS;
    /* With the GIL released, everything the library reads is kept alive from outside: the ROM's
       buffer by the caller, the data and texts by the edit list, the free ranges by this function. */
    status = kolvanelz_rom_put_blocks(rom->buf, (uint64_t)rom->len, list->edits, (uint64_t)list->count, &options, &put,
                                      &error);
    Py_END_ALLOW_THREADS;
    /* Needed only during the call; what is still free afterwards comes back in put.free_left. */
    PyMem_Free(ranges);
    PyObject* result = NULL;
    if (status != KOLVANELZ_ROM_OK) {
        /* The refusals are built first, as an argument, and only then is the exception raised with
           them attached. Both need put, so it has to be freed after this. */
        raise_rom_error_with(&error, "refusals", list_of_refusals(&put));
    } else {
        /* Must follow the order of insert_result_fields. Everything is turned into Python objects
           here because put is freed right after. */
        PyObject* items[] = {bytes_from_library(&put.rom),
                             list_of_placed(&put),
                             list_of_pointer_changes(&put),
                             list_of_free_left(&put),
                             PyBool_FromLong(put.mega_drive),
                             PyBool_FromLong(put.checksum_updated),
                             PyBool_FromLong(put.rom_end_updated),
                             PyBool_FromLong(put.past_mapped_size),
                             header_or_none(&put, &put.header_before),
                             header_or_none(&put, &put.header_after),
                             notes_of(&put, list)};
        result = new_record(&insert_result_type, items, 11);
    }
    /* Reached on success and on refusal alike, so what the library allocated for put is given back
       either way. */
    kolvanelz_rom_put_result_free(&put);
    return result;
}

static PyObject* py_insert(PyObject* module, PyObject* args, PyObject* kwargs) {
    (void)module;
    static char* keywords[] = {"rom",    "offset",       "data",         "space",    "optimal",
                               "fill",   "trust_offset", "fix_checksum", "relocate", "free",
                               "append", "pointers",     "typed",        "threads",  NULL};
    PyObject* rom_object;
    uint64_t offset;
    PyObject* data;
    PyObject* space = Py_None;
    PyObject* pointers = Py_None;
    PyObject* typed = Py_None;
    int trust_offset = 0;
    /* Members not named start as 0: not optimal, fill byte 0, no relocation, no appending. The
       signature texts in editing_methods give the same defaults. */
    put_arguments arguments = {.fix_checksum = 1, .free = Py_None, .threads = 1};
    /* The format, the keywords and the addresses have to agree in order and kind. space, pointers
       and typed are taken as plain objects because edit_list_set() checks them, just as it does
       for insert_blocks(). */
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "OO&O|$OpO&pppOpOOO&:insert", keywords, &rom_object, uint64_argument,
                                     &offset, &data, &space, &arguments.optimal, byte_argument, &arguments.fill,
                                     &trust_offset, &arguments.fix_checksum, &arguments.relocate, &arguments.free,
                                     &arguments.append, &pointers, &typed, uint32_argument, &arguments.threads)) {
        return NULL;
    }
    Py_buffer rom;
    if (PyObject_GetBuffer(rom_object, &rom, PyBUF_SIMPLE) < 0) return NULL;
    edit_list list;
    PyObject* result = NULL;
    /* A single insert is a list of one edit, so it goes through the same put_blocks(). The list is
       freed whether or not the edit could be filled, since edit_list_set() leaves its partial work
       to the caller. */
    if (edit_list_allocate(&list, 1) == 0) {
        if (edit_list_set(&list, 0, offset, data, space, pointers, trust_offset, Py_None, typed) == 0) {
            result = put_blocks(&rom, &list, &arguments);
        }
        edit_list_free(&list);
    }
    PyBuffer_Release(&rom);
    /* Every failure above arrives here with its exception set and the ROM's buffer already
       released. */
    if (result == NULL) return NULL;
    /* insert() gives the ROM alone: its notes become warnings. */
    PyObject* notes = PyStructSequence_GET_ITEM(result, 10);
    /* The note objects are borrowed from the result, so result has to live until the loop is done. */
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(notes); ++i) {
        const char* note = PyUnicode_AsUTF8(PyList_GET_ITEM(notes, i));
        /* A warning filter set to "error" turns the note into an exception, which shows as a
           negative return. Then the edited ROM is dropped and insert() raises. Level 1 makes the
           warning point at the Python line that called insert(). */
        if (note == NULL || PyErr_WarnEx(note_class, note, 1) < 0) {
            Py_DECREF(result);
            return NULL;
        }
    }
    /* The item is only borrowed from the record, so a reference is taken before the record is
       released; the other order could free the ROM that is about to be returned. */
    PyObject* edited = Py_NewRef(PyStructSequence_GET_ITEM(result, 0));
    Py_DECREF(result);
    return edited;
}

static PyObject* py_insert_blocks(PyObject* module, PyObject* args, PyObject* kwargs) {
    (void)module;
    static char* keywords[] = {"rom",      "edits", "optimal", "fill",    "fix_checksum",
                               "relocate", "free",  "append",  "threads", NULL};
    PyObject* rom_object;
    PyObject* edits;
    put_arguments arguments = {.fix_checksum = 1, .free = Py_None, .threads = 1};
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "OO|$pO&ppOpO&:insert_blocks", keywords, &rom_object, &edits,
                                     &arguments.optimal, byte_argument, &arguments.fill, &arguments.fix_checksum,
                                     &arguments.relocate, &arguments.free, &arguments.append, uint32_argument,
                                     &arguments.threads)) {
        return NULL;
    }
    Py_buffer rom;
    if (PyObject_GetBuffer(rom_object, &rom, PyBUF_SIMPLE) < 0) return NULL;
    edit_list list;
    PyObject* result = NULL;
    /* On failure the list has already been freed, which is why edit_list_free() is called only
       inside this branch. */
    if (edit_list_from_objects(&list, edits) == 0) {
        result = put_blocks(&rom, &list, &arguments);
        edit_list_free(&list);
    }
    PyBuffer_Release(&rom);
    return result;
}

/* ---- The part's functions ------------------------------------------------- */

#define FUNCTION(name, c_function, doc) \
    { name, (PyCFunction)(void (*)(void))c_function, METH_VARARGS | METH_KEYWORDS, doc }

/* The first line of each text, up to the "--" line, is a signature that Python's inspect and
   help() read. It does not affect parsing, so it has to be kept in step by hand with the keywords,
   formats and defaults of the function it describes. */
static PyMethodDef editing_methods[] = {
    FUNCTION("block_at", py_block_at,
             "block_at($module, /, rom, offset, *, typed=None, trust_offset=False)\n--\n\n"
             "The block that starts at offset of rom, by the scan's rules for a candidate whatever its size; "
             "kolvanelz.Error naming the nearest blocks when none does. typed: the offset as the user typed it, "
             "for the hint when it was read as decimal. trust_offset: take the header there as a block anyway "
             "(a stored block), which must still decode."),
    FUNCTION("free_ranges", py_free_ranges,
             "free_ranges($module, /, rom, min_size=256)\n--\n\n"
             "Candidate free space: every run of at least min_size bytes of 0x00 or of 0xFF, by offset."),
    FUNCTION("refs", py_refs,
             "refs($module, /, rom, offset)\n--\n\n"
             "Every even place of rom holding offset as a 32-bit big-endian value (a pointer to the block there, "
             "or chance), with a word for its context."),
    FUNCTION("is_mega_drive", py_is_mega_drive,
             "is_mega_drive($module, /, rom)\n--\n\n"
             "Whether rom has a Mega Drive header: \"SEGA\" at 0x100 and at least 0x200 bytes."),
    FUNCTION("mega_drive_header", py_mega_drive_header,
             "mega_drive_header($module, /, rom)\n--\n\n"
             "The Mega Drive header's checksum and ROM addresses, and the checksum the data sums to."),
    FUNCTION("mega_drive_checksum", py_mega_drive_checksum,
             "mega_drive_checksum($module, /, rom)\n--\n\n"
             "The checksum rom's data sums to: the 16-bit sum of the big-endian words from 0x200."),
    FUNCTION("fix_mega_drive_header", py_fix_mega_drive_header,
             "fix_mega_drive_header($module, /, rom, *, checksum=True, rom_end=False)\n--\n\n"
             "A copy of rom with the computed checksum stored at 0x18E and, with rom_end, its last byte's "
             "offset at 0x1A4."),
    FUNCTION("insert", py_insert,
             "insert($module, /, rom, offset, data, *, space=None, optimal=False, fill=0, trust_offset=False, "
             "fix_checksum=True, relocate=False, free=None, append=False, pointers=None, typed=None, threads=1)"
             "\n--\n\n"
             "A copy of rom with data packed and put where the block at offset is: within its space (space bytes, "
             "or the block's packed length), the rest filled with fill; with optimal the smallest block when the "
             "exact one does not fit; with relocate a block that still does not fit moves into the free ranges "
             "(start, end) given or, with append, past the ROM's end, and the pointers (offsets holding the old "
             "offset) are rewritten. The Mega Drive checksum is fixed unless fix_checksum is False. A block that "
             "comes out stored gives a kolvanelz.Note warning."),
    FUNCTION("insert_blocks", py_insert_blocks,
             "insert_blocks($module, /, rom, edits, *, optimal=False, fill=0, fix_checksum=True, relocate=False, "
             "free=None, append=False, threads=1)\n--\n\n"
             "Puts every Edit back into a copy of rom at once, all or none, as insert() puts one; the old spaces "
             "of moved blocks are free space for the others. Returns an InsertResult: the ROM, where each block "
             "went, the pointers rewritten, the free space left, the header before and after, the notes. On a "
             "refusal the Error's .refusals lists every refused edit."),
    {NULL, NULL, 0, NULL}};

/* Adds the record types, the Note warning, the constants and the functions to the module. Returns
   -1 with an exception set at the first step that fails. */
int rom_editing_add(PyObject* module) {
    /* One row for each record type; a new type needs a row here before new_record() can use it.
       The name given is the module attribute and matches the part after the dot in the
       description's name. */
    struct {
        PyTypeObject* type;
        PyStructSequence_Desc* desc;
        const char* name;
    } records[] = {
        {&block_info_type, &block_info_desc, "BlockInfo"},
        {&ref_type, &ref_desc, "Ref"},
        {&free_range_type, &free_range_desc, "FreeRange"},
        {&header_type, &header_desc, "MegaDriveHeader"},
        {&placed_type, &placed_desc, "Placed"},
        {&pointer_change_type, &pointer_change_desc, "PointerChange"},
        {&refusal_type, &refusal_desc, "Refusal"},
        {&insert_result_type, &insert_result_desc, "InsertResult"},
    };
    for (size_t i = 0; i < sizeof records / sizeof records[0]; ++i) {
        if (add_record_type(module, records[i].type, records[i].desc, records[i].name) < 0) return -1;
    }
    /* Made only once: if this runs again in the same process, the class is kept, so that filters
       and except clauses naming it go on matching. Being a UserWarning, it is shown by default. */
    if (note_class == NULL) {
        note_class = PyErr_NewExceptionWithDoc(
            "kolvanelz.Note", "A note an edit left: a block that comes out stored, which the scan will not list.",
            PyExc_UserWarning, NULL);
        if (note_class == NULL) return -1;
    }
    /* PyModule_AddObject() takes over the reference only when it succeeds, so the extra one is
       given back on failure. The static variable keeps its own reference for py_insert(). */
    if (PyModule_AddObject(module, "Note", Py_NewRef(note_class)) < 0) {
        Py_DECREF(note_class);
        return -1;
    }
    /* The negative codes are what a Refusal's code field holds, so a caller can compare it with
       these names instead of matching on the message. */
    static const struct {
        const char* name;
        long value;
    } constants[] = {
        {"ROM_ERROR_NO_MEMORY", KOLVANELZ_ROM_E_NO_MEMORY},
        {"ROM_ERROR_ARGUMENT", KOLVANELZ_ROM_E_ARGUMENT},
        {"ROM_ERROR_NO_BLOCK", KOLVANELZ_ROM_E_NO_BLOCK},
        {"ROM_ERROR_PAST_END", KOLVANELZ_ROM_E_PAST_END},
        {"ROM_ERROR_NOT_A_BLOCK", KOLVANELZ_ROM_E_NOT_A_BLOCK},
        {"ROM_ERROR_NOT_MEGA_DRIVE", KOLVANELZ_ROM_E_NOT_MEGA_DRIVE},
        {"ROM_ERROR_BAD_EDIT", KOLVANELZ_ROM_E_BAD_EDIT},
        {"ROM_ERROR_DOES_NOT_FIT", KOLVANELZ_ROM_E_DOES_NOT_FIT},
        {"ROM_ERROR_NO_POINTER", KOLVANELZ_ROM_E_NO_POINTER},
        {"ROM_ERROR_BAD_FREE_RANGE", KOLVANELZ_ROM_E_BAD_FREE_RANGE},
        {"ROM_ERROR_TOO_LARGE", KOLVANELZ_ROM_E_TOO_LARGE},
        {"ROM_ERROR_PACK", KOLVANELZ_ROM_E_PACK},
        {"FREE_DEFAULT_MIN_SIZE", KOLVANELZ_ROM_DEFAULT_FREE_MIN_SIZE},
        {"MEGA_DRIVE_MAPPED_SIZE", KOLVANELZ_ROM_MEGA_DRIVE_MAPPED_SIZE},
    };
    for (size_t i = 0; i < sizeof constants / sizeof constants[0]; ++i) {
        if (PyModule_AddIntConstant(module, constants[i].name, constants[i].value) < 0) return -1;
    }
    return PyModule_AddFunctions(module, editing_methods);
}
