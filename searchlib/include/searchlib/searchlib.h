/* fixrec search library: hash search over the key bytes of fixed-length records.
 *
 * Conventions
 * -----------
 * Three layers, each usable on its own:
 *   - KeyHash and HashList: a 16-bit hash of any run of key bytes names one of
 *     65536 buckets; a HashList keeps, per bucket, the record pointers the caller
 *     registered, in registration order. The library never reads a record here:
 *     the caller hashes, registers, walks a bucket and compares the key bytes.
 *   - PackedIndex: a filled HashList frozen into one array in which each
 *     bucket's record pointers stand side by side, followed by a NULL slot.
 *   - HashSearch: one call indexes a whole table by one key field; HashFind and
 *     HashFindNext then return every record whose key bytes equal a search key,
 *     in table order, comparing the bytes themselves. Its index is its own, sized
 *     to the table (not the 65536 buckets above), so searches keep their speed
 *     at millions of records.
 *
 * Ownership: the caller owns the HashList control block (normally on its stack),
 * the records, the table and every key it passes. The library owns the memory it
 * obtains for a list, an index or a search handle until the matching ...Free
 * call. Record pointers are stored, never dereferenced, except by HashSearch,
 * which reads key bytes: the table must stay in place with its key bytes
 * unchanged until HashSearchFree. Keys passed to a call are read only during it.
 *
 * Results: list and free operations return 1 (success) or 0; the others return
 * a pointer or NULL. The reason is always in HashLastError, which every
 * operation except KeyHash and PackedIndexBucket overwrites: HASH_OK (0) on
 * success, a negative code below otherwise. HASH_END_OF_LIST (-1) is the normal
 * end of a walk or a search, not a fault. Pass any other code to
 * ShowSearchError to show its text through the message handler.
 *
 * Memory: every block comes from malloc-style allocation that returns NULL on
 * failure; nothing throws. When memory runs out an operation releases what it
 * obtained and reports HASH_OUT_OF_MEMORY. No operation allocates per record.
 *
 * Threads: HashLastError is per thread, as errno is: each thread reads the
 * outcome of its own last call, whatever other threads do meanwhile. Any number
 * of threads may use different lists, indexes and search handles at once, and
 * may search one finished PackedIndex at once (PackedIndexBucket only reads it).
 * A HashList or a HashSearch carries a walk cursor, so one list or one handle
 * belongs to one thread at a time: two threads that walk, add to, search or
 * free the same one must take turns (a lock of the caller's). KeyHash,
 * SearchErrorText, ShowSearchError and SetSearchMessageHandler may be called
 * from any thread at any time; an installed handler must itself be safe to call
 * from every thread that shows messages. The table read by a HashSearch may be
 * read by other threads, but not written, while the handle lives.
 */
#ifndef FIXREC_SEARCHLIB_H
#define FIXREC_SEARCHLIB_H

#include <stdint.h>

/* Entries are exported from the shared library, whose other symbols stay hidden. */
#if defined(__GNUC__)
#define SEARCHLIB_API __attribute__((visibility("default")))
#else
#define SEARCHLIB_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Outcome codes left in HashLastError. */
enum {
  HASH_OK = 0,                   /* success */
  HASH_END_OF_LIST = -1,         /* no (further) record in the bucket or search */
  HASH_LIST_FULL = -2,           /* HashListAdd with all capacity nodes in use */
  HASH_BUCKET_OUT_OF_RANGE = -3, /* never produced: bucket numbers are 16-bit;
                                    only ShowSearchError knows its text */
  HASH_OUT_OF_MEMORY = -4,       /* a block could not be obtained */
  HASH_BAD_PARAMETER = -5,       /* NULL pointer, list not set up, or capacity below 1 */
  HASH_BAD_KEY_LENGTH = -6,      /* keyLength outside 1 .. recordLength */
  HASH_KEY_OUTSIDE_RECORD = -7,  /* keyPosition outside 0 .. recordLength, or
                                    keyPosition + keyLength above recordLength */
  HASH_BAD_RECORD_COUNT = -8,    /* recordCount below 1 */
  HASH_BAD_RECORD_LENGTH = -9,   /* recordLength outside 1 .. 1048575 */
  HASH_NULL_TABLE = -10,         /* table is NULL */
  HASH_KEY_LENGTH_MISMATCH = -11 /* HashFind key length differs from the built one */
};

/* Limits. */
enum {
  HASH_BUCKET_COUNT = 65536,       /* buckets of every list and index */
  HASH_MAX_RECORD_LENGTH = 1048575 /* largest recordLength of HashSearchBuild */
};

/* Thread storage for HashLastError in C11 and C++. */
#ifdef __cplusplus
#define SEARCHLIB_THREAD_LOCAL thread_local
#else
#define SEARCHLIB_THREAD_LOCAL _Thread_local
#endif

/* The outcome of the calling thread's last library operation (0 when the thread
 * starts). An int32_t lvalue that callers may read and write. */
extern SEARCHLIB_API SEARCHLIB_THREAD_LOCAL int32_t HashLastError;

/* ---- Key hash ----------------------------------------------------------------
 * KeyHash(key, keyLength): the bucket number (0 .. 65535) of keyLength bytes
 * starting at key, read from any address. An empty key (keyLength 0) hashes to
 * 0; a negative keyLength or a NULL key also gives 0 without reading anything.
 * Leaves HashLastError alone. */
SEARCHLIB_API uint16_t KeyHash(const void* key, int32_t keyLength);

/* ---- Bucket lists ------------------------------------------------------------
 * A HashList is a control block the caller keeps; HashListInit fills it and
 * obtains its bucket table (65536 buckets) and a pool of capacity nodes, one per
 * record that can be registered. The fields are visible so that the block can
 * live on the stack; treat them as read-only. */
typedef struct HashNode {
  void* record;          /* the pointer the caller registered */
  struct HashNode* next; /* next node of the same bucket, or NULL */
} HashNode;

typedef struct HashBucket {
  HashNode** tail; /* link the next node of this bucket is stored into */
  HashNode* first; /* first node of the bucket, or NULL */
} HashBucket;

typedef struct HashList {
  HashBucket* buckets; /* owned table of HASH_BUCKET_COUNT buckets, or NULL */
  HashNode* nodes;     /* owned pool of capacity nodes, or NULL */
  HashNode* nextFree;  /* next node to hand out; nodes go out in pool order */
  HashNode* cursor;    /* next node of the walk under way, or NULL */
  int32_t capacity;    /* nodes in the pool */
  HashNode* poolEnd;   /* one past the last node of the pool */
} HashList;

/* Sets up list for capacity records. 1: ready, HashLastError 0. 0 with
 * HASH_BAD_PARAMETER (list NULL or capacity below 1) or HASH_OUT_OF_MEMORY;
 * on failure nothing stays allocated and a non-NULL list is left empty, so
 * HashListFree on it is harmless.
 * The control block is the caller's memory, so the library cannot tell a list
 * that holds a bucket table and a pool from a fresh block: every field is
 * overwritten, and an earlier set-up is lost (leaked), never released. To set
 * up a list again, call HashListFree on it first. */
SEARCHLIB_API int32_t HashListInit(HashList* list, int32_t capacity);

/* Releases the bucket table and the node pool; the control block stays with the
 * caller and registered records are not touched. 1 with HASH_OK (also for a list
 * released before), 0 with HASH_BAD_PARAMETER for a NULL list. */
SEARCHLIB_API int32_t HashListFree(HashList* list);

/* Appends record (any pointer, NULL included) to the end of bucket. 1 with
 * HASH_OK; 0 with HASH_BAD_PARAMETER (list NULL) or HASH_LIST_FULL (all capacity
 * nodes in use, or the list released), the list unchanged. */
SEARCHLIB_API int32_t HashListAdd(HashList* list, uint16_t bucket, void* record);

/* Starts a walk of bucket: returns its first record with HASH_OK, or NULL with
 * HASH_END_OF_LIST when the bucket is empty (an earlier walk is then kept), or
 * NULL with HASH_BAD_PARAMETER when list is NULL or not set up. */
SEARCHLIB_API void* HashListFirst(HashList* list, uint16_t bucket);

/* Continues the walk: the next record with HASH_OK, or NULL with
 * HASH_END_OF_LIST after the last one (and on every further call), or NULL with
 * HASH_BAD_PARAMETER for a NULL list. Since NULL records may be registered, test
 * HashLastError, not the pointer, for the end. */
SEARCHLIB_API void* HashListNext(HashList* list);

/* ---- Packed index ------------------------------------------------------------
 * A frozen copy of a filled list: for every bucket, its record pointers in
 * registration order followed by one NULL slot. Owned by the caller of
 * PackedIndexBuild until PackedIndexFree; it keeps no reference into the list,
 * which may be released right after the build. */
typedef struct PackedIndex PackedIndex;

/* Packs every record registered in list so far. Returns the new index with
 * HASH_OK; the list is unchanged except that its walk cursor is NULL. NULL with
 * HASH_BAD_PARAMETER (list NULL or not set up) or HASH_OUT_OF_MEMORY (nothing
 * left allocated, list untouched). */
SEARCHLIB_API PackedIndex* PackedIndexBuild(HashList* list);

/* Releases index. 1 with HASH_OK; 0 with HASH_BAD_PARAMETER for NULL. The
 * handle is gone after the call: passing it to any call again, PackedIndexFree
 * included, is undefined behaviour (the library cannot detect it). */
SEARCHLIB_API int32_t PackedIndexFree(PackedIndex* index);

/* The first slot of bucket: its records follow one another and end in a NULL
 * slot. Stores the bucket's record count through count unless count is NULL.
 * index must come from PackedIndexBuild and not be released; it is not checked.
 * The slots belong to the index. Leaves HashLastError alone. */
SEARCHLIB_API void* const* PackedIndexBucket(const PackedIndex* index, uint16_t bucket,
                                             int32_t* count);

/* ---- One-call search ---------------------------------------------------------
 * A HashSearch indexes recordCount records of recordLength bytes starting at
 * table by the keyLength bytes at keyPosition of each record. Keys are compared
 * byte for byte, untyped. Owned by the caller until HashSearchFree. The handle
 * holds about 15 to 27 bytes per record: a slot table of 1.4 to 2.8 slots per
 * record (8 bytes each, a power of two) and a 4-byte link per record. */
typedef struct HashSearch HashSearch;

/* Indexes the table. Arguments are checked in this order, the first failure
 * deciding: table NULL (HASH_NULL_TABLE), recordLength outside 1 .. 1048575
 * (HASH_BAD_RECORD_LENGTH), recordCount below 1 (HASH_BAD_RECORD_COUNT),
 * keyPosition outside 0 .. recordLength (HASH_KEY_OUTSIDE_RECORD), keyLength
 * outside 1 .. recordLength (HASH_BAD_KEY_LENGTH), keyPosition + keyLength
 * above recordLength (HASH_KEY_OUTSIDE_RECORD); nothing is obtained then.
 * Returns the handle with HASH_OK, or NULL with one of those codes or
 * HASH_OUT_OF_MEMORY (nothing left allocated). The table is never changed. */
SEARCHLIB_API HashSearch* HashSearchBuild(const void* table, int32_t recordLength,
                                          int32_t recordCount, int32_t keyPosition,
                                          int32_t keyLength);

/* Starts a search: the first record, in table order, whose key bytes equal the
 * keyLength bytes at key, with HASH_OK; NULL with HASH_END_OF_LIST when none.
 * The key is copied, so it may change after the call. NULL with
 * HASH_BAD_PARAMETER (search or key NULL) or HASH_KEY_LENGTH_MISMATCH (keyLength
 * not the built one; the search under way is kept). */
SEARCHLIB_API void* HashFind(HashSearch* search, const void* key, int32_t keyLength);

/* The next matching record of the search under way, in table order, with
 * HASH_OK; NULL with HASH_END_OF_LIST when there is none (also before the first
 * HashFind and on every further call), or NULL with HASH_BAD_PARAMETER. */
SEARCHLIB_API void* HashFindNext(HashSearch* search);

/* Releases the handle and its index. 1 with HASH_OK; 0 with HASH_BAD_PARAMETER
 * for NULL. The handle is gone after the call: passing it to any call again,
 * HashSearchFree included, is undefined behaviour (the library cannot detect
 * it); set your pointer to NULL if it outlives the handle. */
SEARCHLIB_API int32_t HashSearchFree(HashSearch* search);

/* ---- Messages ----------------------------------------------------------------
 * ShowSearchError(code): for -11 .. -1 hands an empty caption and the code's
 * fixed Japanese text (UTF-8) to the message handler, for 0 the library's
 * one-line banner; any other code shows nothing. Always returns 1.
 *
 * The handler receives UTF-8 caption and text, both valid only during the call.
 * The default handler writes "caption: text" (or just the text when the caption
 * is empty) and a line feed to standard error. SetSearchMessageHandler installs
 * a handler (NULL restores the default) and returns the previous one. */
typedef void (*SearchMessageHandler)(const char* caption, const char* text);
SEARCHLIB_API SearchMessageHandler SetSearchMessageHandler(SearchMessageHandler handler);
SEARCHLIB_API int32_t ShowSearchError(int32_t code);

/* The text ShowSearchError shows for code (-11 .. 0, the banner for 0), or NULL
 * for any other code. The string is static and owned by the library. Unlike
 * SortErrorText, which gives NULL for 0, this returns the banner for HASH_OK. */
SEARCHLIB_API const char* SearchErrorText(int32_t code);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* FIXREC_SEARCHLIB_H */
