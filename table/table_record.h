// The test record of the demo tables and the catalogue of its ten fields.
//
// A table is one contiguous block of records of TableRecordSize bytes each; record k starts at
// byte k * 196. The ten fields fill bytes 0 to 194 without gaps and byte 195 is padding. Binary
// fields are little-endian (signed ones two's complement over their full width); character
// fields are single bytes, and char120 always ends in a zero byte.
#ifndef FIXREC_TABLE_TABLE_RECORD_H
#define FIXREC_TABLE_TABLE_RECORD_H

#include <array>
#include <cstddef>
#include <cstdint>

#include "sortlib/sortlib.h"

namespace fixrec {

inline constexpr int32_t TableRecordSize = 196;

struct TableRecord {
  uint32_t id;         // record number in generation order, never duplicated
  int32_t sinInt;      // signed 32-bit
  uint32_t usinInt;    // unsigned 32-bit
  uint8_t sin23[23];   // signed 184-bit, little-endian
  uint8_t usin31[31];  // unsigned 248-bit, little-endian
  uint8_t sin3[3];     // signed 24-bit, little-endian
  char char1[1];       // no terminator
  char char2[2];       // no terminator
  char char3[3];       // no terminator
  char char120[120];   // 119 letters and a zero byte
  uint8_t padding;     // read by nothing, carried along by copies
};

static_assert(sizeof(TableRecord) == TableRecordSize);
static_assert(alignof(TableRecord) == 4);
static_assert(offsetof(TableRecord, id) == 0);
static_assert(offsetof(TableRecord, sinInt) == 4);
static_assert(offsetof(TableRecord, usinInt) == 8);
static_assert(offsetof(TableRecord, sin23) == 12);
static_assert(offsetof(TableRecord, usin31) == 35);
static_assert(offsetof(TableRecord, sin3) == 66);
static_assert(offsetof(TableRecord, char1) == 69);
static_assert(offsetof(TableRecord, char2) == 70);
static_assert(offsetof(TableRecord, char3) == 72);
static_assert(offsetof(TableRecord, char120) == 75);
static_assert(offsetof(TableRecord, padding) == 195);

// Field numbers 1 to 10 name the fields in record order; 0 means "no field".
using FieldNumber = int32_t;
inline constexpr FieldNumber FirstFieldNumber = 1;
inline constexpr FieldNumber LastFieldNumber = 10;
inline constexpr int32_t FieldCount = 10;

// The fields by number.
inline constexpr FieldNumber NoField = 0;
inline constexpr FieldNumber IdField = 1;        // id
inline constexpr FieldNumber SinIntField = 2;    // sinInt
inline constexpr FieldNumber UsinIntField = 3;   // usinInt
inline constexpr FieldNumber Sin23Field = 4;     // sin23
inline constexpr FieldNumber Usin31Field = 5;    // usin31
inline constexpr FieldNumber Sin3Field = 6;      // sin3
inline constexpr FieldNumber Char1Field = 7;     // char1
inline constexpr FieldNumber Char2Field = 8;     // char2
inline constexpr FieldNumber Char3Field = 9;     // char3
inline constexpr FieldNumber Char120Field = 10;  // char120

struct FieldInfo {
  const char* label;  // caption of the field on the key dialogs (UTF-8)
  int32_t position;   // byte offset in the record, -1 for "none"
  int32_t length;     // bytes, -1 for "none"
  int32_t type;       // SORT_KEY_UNSIGNED, SORT_KEY_SIGNED or SORT_KEY_CHARACTERS
};

// Indexed by FieldNumber 0 to 10. Entry 0 is the choice "none"; a SortKey slot whose position
// is -1 is unused.
inline constexpr std::array<FieldInfo, 11> FieldCatalogue{{
    {"なし", -1, -1, SORT_KEY_UNSIGNED},
    {"ID", 0, 4, SORT_KEY_UNSIGNED},
    {"SIN(INT)", 4, 4, SORT_KEY_SIGNED},
    {"USIN(INT)", 8, 4, SORT_KEY_UNSIGNED},
    {"SIN(23)", 12, 23, SORT_KEY_SIGNED},
    {"USIN(31)", 35, 31, SORT_KEY_UNSIGNED},
    {"SIN(3)", 66, 3, SORT_KEY_SIGNED},
    {"CHAR(1)", 69, 1, SORT_KEY_CHARACTERS},
    {"CHAR(2)", 70, 2, SORT_KEY_CHARACTERS},
    {"CHAR(3)", 72, 3, SORT_KEY_CHARACTERS},
    {"CHAR(120)", 75, 120, SORT_KEY_CHARACTERS},
}};

// The catalogue entry of a field number 0 .. 10.
constexpr const FieldInfo& Field(FieldNumber number) {
  return FieldCatalogue[static_cast<size_t>(number)];
}

// The catalogue states the record layout once more; both must agree.
static_assert(Field(IdField).position == offsetof(TableRecord, id));
static_assert(Field(SinIntField).position == offsetof(TableRecord, sinInt));
static_assert(Field(UsinIntField).position == offsetof(TableRecord, usinInt));
static_assert(Field(Sin23Field).position == offsetof(TableRecord, sin23));
static_assert(Field(Usin31Field).position == offsetof(TableRecord, usin31));
static_assert(Field(Sin3Field).position == offsetof(TableRecord, sin3));
static_assert(Field(Char1Field).position == offsetof(TableRecord, char1));
static_assert(Field(Char2Field).position == offsetof(TableRecord, char2));
static_assert(Field(Char3Field).position == offsetof(TableRecord, char3));
static_assert(Field(Char120Field).position == offsetof(TableRecord, char120));
static_assert(Field(Char120Field).position + Field(Char120Field).length ==
              offsetof(TableRecord, padding));

// Bytes of the table of recordCount records, computed in size_t.
constexpr size_t TableByteCount(size_t recordCount) {
  return recordCount * static_cast<size_t>(TableRecordSize);
}

}  // namespace fixrec

#endif  // FIXREC_TABLE_TABLE_RECORD_H
