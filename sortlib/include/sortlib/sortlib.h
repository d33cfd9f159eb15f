/* fixrec sort library: in-place sorts of tables of fixed-length records.
 *
 * Conventions
 * -----------
 * A table is one block of memory holding recordCount records of recordLength
 * bytes each, without gaps. The caller owns the table, the key array and the
 * marks; the library never keeps a pointer to them after a call returns, keeps
 * no state between calls, and releases every work area it obtains before it
 * returns, on success and on failure alike.
 *
 * A key is described by a SortKey: the byte position of its first byte in the
 * record, its length in bytes, its type (SORT_KEY_UNSIGNED ... SORT_KEY_DECIMAL_EBCDIC,
 * listed below with the lengths each can have) and its direction
 * (SORT_ASCENDING, SORT_DESCENDING). Key 1 is the most significant; a later key
 * decides only between records whose earlier keys are all equal. Keys need not
 * be disjoint.
 *
 * Keys of the packed, zoned and decimal types can hold bytes that are no value
 * of their type (a bad field). Every sort refuses a table with a bad field with
 * SORT_BAD_FIELD after the argument checks and before it obtains memory or moves
 * anything; SortFindBadField names the record and the key.
 *
 * Marks are record indices (from 0) that the caller wants to follow: after a
 * successful sort every mark holds the new index of the record that stood at
 * its index before the call. A mark not below the record count is left as it
 * is. The general forms (...Keys) take markCount and a mark array; the one-,
 * two- and three-key forms take a pointer to one mark, or NULL for none.
 *
 * Every sort returns a SortStatus: SORT_OK or a negative code. Arguments are
 * checked in the order of the codes below before anything is obtained or
 * touched, so on a parameter error the table and marks are unchanged; a key's
 * SORT_BAD_KEY_TYPE_LENGTH comes right after its type check, and
 * SORT_BAD_FIELD after every argument check. Pass a code to ShowSortError to
 * show its text through the message handler.
 *
 * Threads: the library keeps no state between calls, and every call obtains its
 * own work areas, so any number of threads may sort, order and check different
 * tables at once with every entry. Several threads may also check, or take the
 * order of (SortOrderKeys), one table at once, as long as no thread writes it
 * meanwhile. A call that moves records (every sort and ApplySortOrder) needs
 * its table and its marks to itself: no other thread may read or write them
 * until it returns. Key arrays, and the order array of ApplySortOrder, are only
 * read and may be shared by calls running at once. SortErrorText, ShowSortError
 * and SetSortMessageHandler may be called from any thread at any time; an
 * installed handler must itself be safe to call from every thread that shows
 * messages.
 */
#ifndef FIXREC_SORTLIB_H
#define FIXREC_SORTLIB_H

#include <stdint.h>

/* Entries are exported from the shared library, whose other symbols stay hidden. */
#if defined(__GNUC__)
#define SORTLIB_API __attribute__((visibility("default")))
#else
#define SORTLIB_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct SortKey {
  int32_t position;  /* byte offset in the record: 0 .. recordLength - length */
  int32_t length;    /* bytes, at least 1 */
  int32_t type;      /* SORT_KEY_UNSIGNED .. SORT_KEY_MAX_TYPE */
  int32_t direction; /* SORT_ASCENDING or SORT_DESCENDING */
} SortKey;

/* KeyType and KeyDirection of a SortKey. */
typedef int32_t KeyType;
typedef int32_t KeyDirection;
enum {
  SORT_KEY_UNSIGNED = 0,        /* little-endian unsigned integer of any length */
  SORT_KEY_SIGNED = 1,          /* little-endian two's-complement integer of any length */
  SORT_KEY_CHARACTERS = 2,      /* bytes compared one by one from the first, unsigned */
  SORT_KEY_UNSIGNED_BE = 3,     /* big-endian unsigned integer of any length */
  SORT_KEY_SIGNED_BE = 4,       /* big-endian two's-complement integer of any length */
  SORT_KEY_FLOAT = 5,           /* little-endian IEEE 754 binary16, 32 or 64 (length 2, 4, 8):
                                   -0 equals +0, every NaN equals every other and sorts
                                   above +infinity */
  SORT_KEY_FLOAT_BE = 6,        /* the same, big-endian */
  SORT_KEY_PACKED = 7,          /* packed decimal, length 1 .. 16: two digits a byte, the last
                                   byte's low half the sign (A, C, E, F positive; B, D
                                   negative); -0 equals +0 */
  SORT_KEY_ZONED = 8,           /* zoned decimal, length 1 .. 31: one digit a byte ('0'..'9'
                                   or 0xF0..0xF9), the last byte also the sign: positive
                                   0x30..0x39, 0xF0..0xF9, 0xC0..0xC9, '{' (0) and 'A'..'I'
                                   (1..9); negative 0x70..0x79, 0xD0..0xD9, '}' (0) and
                                   'J'..'R' (1..9); -0 equals +0 */
  SORT_KEY_DECIMAL = 9,         /* numeric text, length 1 .. 64: blanks (0x20), an optional
                                   '+' or '-' touching the digits before or after them,
                                   digits with at most one '.', blanks; all blanks is 0.
                                   Ordered by value: "1.5" equals " +1.50" */
  SORT_KEY_TIME = 10,           /* little-endian signed 64-bit count (length 8), by value,
                                   except that the most negative value (not a time) sorts
                                   after every other */
  SORT_KEY_DECIMAL_EBCDIC = 11, /* numeric text in EBCDIC, length 1 .. 64: as
                               SORT_KEY_DECIMAL with blank 0x40, '+' 0x4E, '-' 0x60,
                               '.' 0x4B and digits 0xF0..0xF9 (the same in every
                               EBCDIC code page) */
  SORT_KEY_MAX_TYPE = 11,       /* the last type code: types are 0 .. SORT_KEY_MAX_TYPE */
  SORT_ASCENDING = 0,
  SORT_DESCENDING = 1
};

/* The longest packed, zoned and decimal keys, in bytes. */
enum { SORT_MAX_PACKED_LENGTH = 16, SORT_MAX_ZONED_LENGTH = 31, SORT_MAX_DECIMAL_LENGTH = 64 };

/* SortStatus: the result of every sort entry (an int32_t). The constants carry a
 * SORT_ prefix so that they cannot clash with a caller's names: SORT_OK is Ok,
 * SORT_NULL_TABLE is NullTable, and so on down to SORT_OUT_OF_MEMORY (OutOfMemory). */
typedef int32_t SortStatus;
enum {
  SORT_OK = 0,                    /* success */
  SORT_NULL_TABLE = -1,           /* table is NULL */
  SORT_BAD_RECORD_LENGTH = -2,    /* recordLength outside 1 .. 1048576 */
  SORT_BAD_RECORD_COUNT = -3,     /* recordCount below 1 */
  SORT_BAD_KEY_COUNT = -4,        /* keyCount outside 1 .. 1000, or keys is NULL */
  SORT_KEY_OUTSIDE_RECORD = -5,   /* a key's position outside 0 .. recordLength, or
                                     position + length above recordLength */
  SORT_BAD_KEY_LENGTH = -6,       /* a key's length outside 1 .. recordLength */
  SORT_BAD_KEY_DIRECTION = -7,    /* a key's direction neither 0 nor 1 */
  SORT_BAD_KEY_TYPE = -8,         /* a key's type outside 0 .. SORT_KEY_MAX_TYPE */
  SORT_BAD_MARK_COUNT = -9,       /* markCount outside -1 .. 100 */
  SORT_BAD_MARK_POINTER = -10,    /* markCount not 0 and marks NULL */
  SORT_BAD_MARK_VALUE = -11,      /* one of the first markCount marks below 0 */
  SORT_BAD_TIE_ORDER = -12,       /* tieOrder not -1, 0 or 1 (fast quick sort only) */
  SORT_BAD_PICKUP_CUTOFF = -13,   /* pickupCutoff outside 8 .. 128 (quick sorts only) */
  SORT_OUT_OF_MEMORY = -14,       /* a work area could not be obtained (quick sorts and the
                                     sort order entries only) */
  SORT_NULL_ORDER = -15,          /* order is NULL (sort order entries only) */
  SORT_BAD_ORDER = -16,           /* order is not a permutation of 0 .. recordCount - 1
                                     (ApplySortOrder only) */
  SORT_BAD_FIELD = -17,           /* a key's bytes in some record are no value of its type
                                     (packed, zoned and decimal keys only) */
  SORT_BAD_KEY_TYPE_LENGTH = -18, /* a key's length is one its type cannot have (checked
                                    right after its type) */
  SORT_BAD_THREAD_COUNT = -19     /* threadCount outside 0 .. SORT_MAX_THREAD_COUNT (the
                                    entries that take a thread count only) */
};

/* Limits, all inclusive. */
enum {
  SORT_MAX_RECORD_LENGTH = 1048576,
  SORT_MAX_KEY_COUNT = 1000,
  SORT_MAX_MARK_COUNT = 100,
  SORT_MIN_PICKUP_CUTOFF = 8,
  SORT_MAX_PICKUP_CUTOFF = 128,
  SORT_MAX_THREAD_COUNT = 256
};

/* tieOrder of the fast quick sort: the order of records whose keys are all equal. */
enum {
  SORT_TIE_INPUT_ORDER = -1, /* as they stood before the call (stable) */
  SORT_TIE_SPEED = 0,        /* some order the library finds fastest: the same table, keys
                                and cutoff always give the same bytes, and a table already
                                in order (all keys equal included) stays as it is */
  SORT_TIE_REVERSE_ORDER = 1 /* the reverse of how they stood */
};

/* ---- Quick sort --------------------------------------------------------------
 * Partitions around the mean of eight sampled keys and moves whole records by
 * swapping; ranges of at most pickupCutoff (8 .. 128) records are finished by
 * the pickup sort. Equal-key records end in an order that depends only on the
 * input. Results: SORT_OK, -1 .. -11, -13, SORT_BAD_KEY_TYPE_LENGTH or
 * SORT_BAD_FIELD (table and marks untouched), or SORT_OUT_OF_MEMORY, after which
 * the table holds the same records (partly sorted) and the marks still name
 * their records. */
SORTLIB_API int32_t QuickSortKeys(void* table, int32_t recordLength, int32_t recordCount,
                                  int32_t keyCount, const SortKey* keys, int32_t markCount,
                                  int32_t* marks, int32_t pickupCutoff);
SORTLIB_API int32_t QuickSort1(void* table, int32_t recordLength, int32_t recordCount,
                               int32_t position, int32_t length, int32_t type, int32_t direction,
                               int32_t* marks, int32_t pickupCutoff);
SORTLIB_API int32_t QuickSort2(void* table, int32_t recordLength, int32_t recordCount,
                               int32_t position1, int32_t length1, int32_t type1,
                               int32_t direction1, int32_t position2, int32_t length2,
                               int32_t type2, int32_t direction2, int32_t* marks,
                               int32_t pickupCutoff);
SORTLIB_API int32_t QuickSort3(void* table, int32_t recordLength, int32_t recordCount,
                               int32_t position1, int32_t length1, int32_t type1,
                               int32_t direction1, int32_t position2, int32_t length2,
                               int32_t type2, int32_t direction2, int32_t position3,
                               int32_t length3, int32_t type3, int32_t direction3, int32_t* marks,
                               int32_t pickupCutoff);

/* ---- Fast quick sort ---------------------------------------------------------
 * Sorts the records' normalized keys, then moves every record once into place.
 * tieOrder (-1, 0, 1) fixes the order of equal-key records: -1 keeps their input
 * order, 1 reverses it, 0 leaves it to the library (see SORT_TIE_SPEED; marks follow
 * their records as always). One pass over the keys comes first and takes no memory:
 * a table already in order for the tie order is left as it is, and one in the
 * reverse order is reversed in place (for tie -1 and 0 the reverse must be strict;
 * for tie 1 equal neighbours may stand in it). Otherwise a stable radix sort over the
 * normalized keys gives the order, in 24 bytes of work memory per record. Only tie
 * order 0 without memory for it partitions the keys around the mean of eight samples
 * instead, which needs recordCount x (W + 4) bytes, W being the key width rounded up
 * to 4, while W is below 16, and 12 bytes per record for wider keys. Work areas of
 * 2 MiB and more ask the system for huge pages (a hint). Results: SORT_OK, -1 .. -13,
 * SORT_BAD_KEY_TYPE_LENGTH, SORT_BAD_FIELD, or SORT_OUT_OF_MEMORY; after any of them
 * but SORT_OK the table and marks are exactly as passed. */
SORTLIB_API int32_t QuickSortFastKeys(void* table, int32_t recordLength, int32_t recordCount,
                                      int32_t keyCount, const SortKey* keys, int32_t markCount,
                                      int32_t* marks, int32_t tieOrder, int32_t pickupCutoff);
SORTLIB_API int32_t QuickSortFast1(void* table, int32_t recordLength, int32_t recordCount,
                                   int32_t position, int32_t length, int32_t type,
                                   int32_t direction, int32_t* marks, int32_t tieOrder,
                                   int32_t pickupCutoff);
SORTLIB_API int32_t QuickSortFast2(void* table, int32_t recordLength, int32_t recordCount,
                                   int32_t position1, int32_t length1, int32_t type1,
                                   int32_t direction1, int32_t position2, int32_t length2,
                                   int32_t type2, int32_t direction2, int32_t* marks,
                                   int32_t tieOrder, int32_t pickupCutoff);
SORTLIB_API int32_t QuickSortFast3(void* table, int32_t recordLength, int32_t recordCount,
                                   int32_t position1, int32_t length1, int32_t type1,
                                   int32_t direction1, int32_t position2, int32_t length2,
                                   int32_t type2, int32_t direction2, int32_t position3,
                                   int32_t length3, int32_t type3, int32_t direction3,
                                   int32_t* marks, int32_t tieOrder, int32_t pickupCutoff);

/* ---- Sorted order without moving records -----------------------------------
 * SortOrderKeys fills order[0 .. recordCount-1] with record indices in sorted
 * order: order[i] is the index of the record that belongs at position i. It
 * never writes the table; keys and tieOrder mean what they mean to
 * QuickSortFastKeys, and applying the order gives exactly the table that
 * QuickSortFastKeys gives with the same keys, tieOrder and a pickupCutoff of 32.
 * Arguments are checked as by QuickSortFastKeys (-1 .. -8, then -12), then a
 * NULL order gives SORT_NULL_ORDER. Needs the fast quick sort's work memory.
 * Results: SORT_OK, those codes, SORT_BAD_FIELD, or SORT_OUT_OF_MEMORY, each
 * failure with order untouched. */
SORTLIB_API int32_t SortOrderKeys(const void* table, int32_t recordLength, int32_t recordCount,
                                  int32_t keyCount, const SortKey* keys, int32_t tieOrder,
                                  int32_t* order);

/* ---- Several threads -----------------------------------------------------------
 * QuickSortFastKeysThreads and SortOrderKeysThreads do what QuickSortFastKeys and
 * SortOrderKeys do, sharing the work among up to threadCount threads (0: one per
 * processor online) that they start and join before they return. The thread count
 * goes with each call and nothing is kept, so calls at once in one process do not
 * disturb each other. The table, marks and order that result are byte for byte those
 * of the one-thread entry, for every thread count and tie order. Small tables, or
 * parts too small to pay for a thread, use fewer threads; a thread the system refuses
 * leaves its share to the calling thread. Arguments are checked as by the one-thread
 * entry, then a threadCount outside 0 .. SORT_MAX_THREAD_COUNT gives
 * SORT_BAD_THREAD_COUNT. Work memory is the one-thread entry's, plus up to 64 KiB of
 * record buffers per thread while records move (without them the records move on one
 * thread). Results: those of the one-thread entry, and SORT_BAD_THREAD_COUNT. */
SORTLIB_API int32_t QuickSortFastKeysThreads(void* table, int32_t recordLength, int32_t recordCount,
                                             int32_t keyCount, const SortKey* keys,
                                             int32_t markCount, int32_t* marks, int32_t tieOrder,
                                             int32_t pickupCutoff, int32_t threadCount);
SORTLIB_API int32_t SortOrderKeysThreads(const void* table, int32_t recordLength,
                                         int32_t recordCount, int32_t keyCount, const SortKey* keys,
                                         int32_t tieOrder, int32_t* order, int32_t threadCount);

/* ApplySortOrder moves the records in place into the order that order gives
 * (order[i] is the index of the record that belongs at position i), moving each
 * record at most once. Checks, in this order: table NULL (-1), recordLength
 * outside 1 .. 1048576 (-2), recordCount below 1 (-3), order NULL
 * (SORT_NULL_ORDER), then, after obtaining recordCount / 8 bytes
 * (SORT_OUT_OF_MEMORY when it cannot), that order holds each of 0 .. recordCount-1
 * exactly once (SORT_BAD_ORDER). On every failure the table is untouched. The
 * order array is only read. */
SORTLIB_API int32_t ApplySortOrder(void* table, int32_t recordLength, int32_t recordCount,
                                   const int32_t* order);

/* ---- Pickup (selection) sort -------------------------------------------------
 * At most one swap per position; equal-key records may change their order.
 * Obtains no memory. Results: SORT_OK, -1 .. -11, SORT_BAD_KEY_TYPE_LENGTH or
 * SORT_BAD_FIELD. */
SORTLIB_API int32_t PicUpSortKeys(void* table, int32_t recordLength, int32_t recordCount,
                                  int32_t keyCount, const SortKey* keys, int32_t markCount,
                                  int32_t* marks);
SORTLIB_API int32_t PicUpSort1(void* table, int32_t recordLength, int32_t recordCount,
                               int32_t position, int32_t length, int32_t type, int32_t direction,
                               int32_t* marks);
SORTLIB_API int32_t PicUpSort2(void* table, int32_t recordLength, int32_t recordCount,
                               int32_t position1, int32_t length1, int32_t type1,
                               int32_t direction1, int32_t position2, int32_t length2,
                               int32_t type2, int32_t direction2, int32_t* marks);
SORTLIB_API int32_t PicUpSort3(void* table, int32_t recordLength, int32_t recordCount,
                               int32_t position1, int32_t length1, int32_t type1,
                               int32_t direction1, int32_t position2, int32_t length2,
                               int32_t type2, int32_t direction2, int32_t position3,
                               int32_t length3, int32_t type3, int32_t direction3, int32_t* marks);

/* ---- Bubble sort -------------------------------------------------------------
 * Stable: equal-key records keep their order. Always n(n-1)/2 comparisons.
 * Obtains no memory. Results: SORT_OK, -1 .. -11, SORT_BAD_KEY_TYPE_LENGTH or
 * SORT_BAD_FIELD. */
SORTLIB_API int32_t BubleSortKeys(void* table, int32_t recordLength, int32_t recordCount,
                                  int32_t keyCount, const SortKey* keys, int32_t markCount,
                                  int32_t* marks);
SORTLIB_API int32_t BubleSort1(void* table, int32_t recordLength, int32_t recordCount,
                               int32_t position, int32_t length, int32_t type, int32_t direction,
                               int32_t* marks);
SORTLIB_API int32_t BubleSort2(void* table, int32_t recordLength, int32_t recordCount,
                               int32_t position1, int32_t length1, int32_t type1,
                               int32_t direction1, int32_t position2, int32_t length2,
                               int32_t type2, int32_t direction2, int32_t* marks);
SORTLIB_API int32_t BubleSort3(void* table, int32_t recordLength, int32_t recordCount,
                               int32_t position1, int32_t length1, int32_t type1,
                               int32_t direction1, int32_t position2, int32_t length2,
                               int32_t type2, int32_t direction2, int32_t position3,
                               int32_t length3, int32_t type3, int32_t direction3, int32_t* marks);

/* ---- Bad fields --------------------------------------------------------------
 * SortFindBadField looks for the first record, from the top, with a key whose
 * bytes are no value of its type (within a record, key 1 first). Checks the
 * table and keys as the sorts do (-1 .. -8, SORT_BAD_KEY_TYPE_LENGTH). Results:
 * SORT_OK when every field is good, with *record and *key set to -1; SORT_BAD_FIELD
 * with *record the record's index (from 0) and *key the key's index in keys (from
 * 0); or the check's code, leaving both untouched. record and key may be NULL
 * when the caller does not need them. Reads the table only and obtains no memory. */
SORTLIB_API int32_t SortFindBadField(const void* table, int32_t recordLength, int32_t recordCount,
                                     const SortKey* keys, int32_t keyCount, int64_t* record,
                                     int32_t* key);

/* ---- Order check -------------------------------------------------------------
 * Returns 1 when every record compares in order with its successor (equal keys
 * count as in order; a single record is in order), else 0. Changes nothing and
 * shows no message. It validates before it reads: a NULL table, a record length
 * outside 1 .. 1048576, a record count below 1, a key count outside 1 .. 1000,
 * a NULL key array, or a key that the sorts would refuse (-5 .. -8, -18) gives 0
 * without reading the table; a bad field anywhere in the table gives 0 too. */
SORTLIB_API int32_t SortCheckKeys(const void* table, int32_t recordLength, int32_t recordCount,
                                  int32_t keyCount, const SortKey* keys);
SORTLIB_API int32_t SortCheck1(const void* table, int32_t recordLength, int32_t recordCount,
                               int32_t position, int32_t length, int32_t type, int32_t direction);
SORTLIB_API int32_t SortCheck2(const void* table, int32_t recordLength, int32_t recordCount,
                               int32_t position1, int32_t length1, int32_t type1,
                               int32_t direction1, int32_t position2, int32_t length2,
                               int32_t type2, int32_t direction2);
SORTLIB_API int32_t SortCheck3(const void* table, int32_t recordLength, int32_t recordCount,
                               int32_t position1, int32_t length1, int32_t type1,
                               int32_t direction1, int32_t position2, int32_t length2,
                               int32_t type2, int32_t direction2, int32_t position3,
                               int32_t length3, int32_t type3, int32_t direction3);

/* ---- Messages ----------------------------------------------------------------
 * ShowSortError(code): for -19 .. -1 hands caption "SortError" and the code's
 * fixed Japanese text (UTF-8) to the message handler and returns 1; for 0 hands
 * an empty caption and a one-line banner naming the library and returns 0; any
 * other code shows nothing and returns 0.
 *
 * The handler receives UTF-8 caption and text, both valid only during the call.
 * The default handler writes "caption: text" (or just the text when the caption
 * is empty) and a line feed to standard error. SetSortMessageHandler installs
 * a handler (NULL restores the default) and returns the previous one. */
typedef void (*SortMessageHandler)(const char* caption, const char* text);
SORTLIB_API SortMessageHandler SetSortMessageHandler(SortMessageHandler handler);
SORTLIB_API int32_t ShowSortError(int32_t code);

/* The fixed text of a code (-19 .. -1), or NULL for any other code. The string
 * is static and owned by the library. SORT_OK (0) has no text and gives NULL,
 * although ShowSortError(0) shows the banner; SearchErrorText(0), by contrast,
 * returns the search library's banner. */
SORTLIB_API const char* SortErrorText(int32_t code);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* FIXREC_SORTLIB_H */
