// The text form of sort keys and tie orders, shared by every front end of the file sort
// (the fixrec program and any other caller that must order records exactly as it does).
//
// A key is written POSITION,LENGTH,TYPE[,DIRECTION]:
//   POSITION   byte offset of the key's first byte in the record, counted from 0
//   LENGTH     key length in bytes, at least 1
//   TYPE       char  the bytes compared one by one from the first, as unsigned bytes
//              uint  a little-endian unsigned integer of LENGTH bytes (any length)
//              int   a little-endian two's-complement integer of LENGTH bytes (any length)
//   DIRECTION  asc (default): smaller first; desc: larger first
// POSITION and LENGTH are decimal without sign; no blanks anywhere. Key 1 is the most
// significant; a later key decides only between records whose earlier keys are all equal.
// Keys may overlap. At most SORT_MAX_KEY_COUNT keys; POSITION + LENGTH must not exceed the
// record length.
//
// The tie order fixes the order of records whose keys are all equal:
//   input    as they stand in the input (stable; several inputs count as one concatenated
//            input, in the order given)
//   reverse  the exact reverse of that order
//   speed    any order (the fastest)
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sortlib/sortlib.h"

namespace fixrec::filesort {

// Parses one key. On failure returns nullopt and puts the reason (without the key text)
// into `error`.
std::optional<SortKey> ParseKeyText(std::string_view text, std::string& error);

// The text form of a key, as ParseKeyText reads it (direction always written).
std::string FormatKeyText(const SortKey& key);

// Checks a key list against a record length: the count (1 .. SORT_MAX_KEY_COUNT) and that
// every key lies inside the record. Returns an empty string or the reason, naming the key.
std::string CheckKeys(const std::vector<SortKey>& keys, size_t recordLength);

// "input" -> SORT_TIE_INPUT_ORDER, "reverse" -> SORT_TIE_REVERSE_ORDER,
// "speed" -> SORT_TIE_SPEED; nullopt for anything else.
std::optional<int32_t> ParseTieOrder(std::string_view text);

}  // namespace fixrec::filesort
