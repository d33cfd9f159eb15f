// Parsing of the key and tie order texts.
#include "filesort/key_text.h"

#include <strings.h>

#include <cstring>

#include "sortlib/key_types.h"

namespace fixrec::filesort {
namespace {

// The parts are views into the caller's text and live no longer than it. Empty parts are kept:
// "0,,char" gives three parts and an empty text gives one, so a missing value is reported by its
// own check instead of shifting the others.
std::vector<std::string_view> SplitCommas(std::string_view text) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    // Without a further comma, npos - start still reaches past the rest, and substr stops at the
    // end.
    parts.push_back(text.substr(start, comma - start));
    if (comma == std::string_view::npos) return parts;
    start = comma + 1;
  }
}

// A key's position or length: a number within int32_t.
std::optional<int32_t> ParseCount(std::string_view text) {
  const std::optional<uint64_t> value = ParseNumber(text, INT32_MAX);
  if (!value) return std::nullopt;
  return static_cast<int32_t>(*value);
}

// "char, uint, ... or time": every name, for the reason of an unknown type.
std::string TypeNameList() {
  std::string list;
  for (size_t i = 0; i < KeyTypeNameCount; ++i) {
    if (i > 0) list += i + 1 == KeyTypeNameCount ? " or " : ", ";
    list += KeyTypeNames[i].name;
  }
  return list;
}

// True when text is name in any case ("CHAR", "Char" for "char").
bool IsNameInAnyCase(std::string_view text, const char* name) {
  // The sizes are compared first because a view need not end in a null, and because strncasecmp
  // over the text's length alone would accept "cha" for "char".
  return text.size() == std::strlen(name) && strncasecmp(text.data(), name, text.size()) == 0;
}

}  // namespace

const KeyTypeName* FindKeyTypeName(std::string_view name) {
  for (const KeyTypeName& entry : KeyTypeNames) {
    if (IsNameInAnyCase(name, entry.name)) return &entry;
  }
  return nullptr;
}

std::optional<uint64_t> ParseNumber(std::string_view text, uint64_t most) {
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<uint64_t>(c - '0');
    // Tests the next value before computing it, so nothing overflows even when most is UINT64_MAX.
    // With most 25, "25" passes since 2 <= (25 - 5) / 10, and "26" fails since 2 > (25 - 6) / 10 =
    // 1. The digit test comes first to keep most - digit from wrapping.
    if (digit > most || value > (most - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

const char* KeyTypeText(int32_t type) {
  for (const KeyTypeName& entry : KeyTypeNames) {
    if (entry.type == type) return entry.name;
  }
  return "?";
}

// Stops at the first fault, going from left to right, and writes error only when it fails.
std::optional<SortKey> ParseKeyText(std::string_view text, std::string& error) {
  const std::vector<std::string_view> parts = SplitCommas(text);
  if (parts.size() < 3 || parts.size() > 4) {
    error = "expected POSITION,LENGTH,TYPE[,DIRECTION]";
    // Other sort programs' keys are fields and characters ("2,2", "1.3n") without a type.
    if (parts.size() < 3) error += " (bytes from 0 and a type, not fields of a line)";
    return std::nullopt;
  }
  SortKey key{};
  const auto position = ParseCount(parts[0]);
  if (!position) {
    error = "the position '" + std::string(parts[0]) + "' is not a number from 0";
    return std::nullopt;
  }
  const auto length = ParseCount(parts[1]);
  if (!length || *length == 0) {
    error = "the length '" + std::string(parts[1]) + "' is not a number from 1";
    return std::nullopt;
  }
  key.position = *position;
  key.length = *length;
  const KeyTypeName* type = FindKeyTypeName(parts[2]);
  if (type == nullptr) {
    error = "the type '" + std::string(parts[2]) + "' is not " + TypeNameList();
    return std::nullopt;
  }
  // Needs the type, so it follows the lookup although the length was read earlier: "0,3,float" is
  // refused here with the lengths from the type's table entry.
  if (!sort::KeyLengthFits(type->type, key.length)) {
    error = "a " + std::string(type->name) + " key is " + type->lengths + " long, not " +
            std::to_string(key.length);
    return std::nullopt;
  }
  key.type = type->type;
  key.direction = SORT_ASCENDING;
  if (parts.size() == 4) {
    if (IsNameInAnyCase(parts[3], "desc") || IsNameInAnyCase(parts[3], "d")) {
      key.direction = SORT_DESCENDING;
    } else if (!IsNameInAnyCase(parts[3], "asc") && !IsNameInAnyCase(parts[3], "a")) {
      error = "the direction '" + std::string(parts[3]) + "' is not asc (a) or desc (d)";
      return std::nullopt;
    }
  }
  return key;
}

std::string FormatKeyText(const SortKey& key) {
  return std::to_string(key.position) + "," + std::to_string(key.length) + "," +
         KeyTypeText(key.type) + "," + (key.direction == SORT_DESCENDING ? "desc" : "asc");
}

// The record length must lie within int32_t, because the cast does not check it.
SortKey WholeRecordKey(size_t recordLength) {
  return {0, static_cast<int32_t>(recordLength), SORT_KEY_CHARACTERS, SORT_ASCENDING};
}

std::string CheckKeys(const std::vector<SortKey>& keys, size_t recordLength) {
  if (keys.empty()) return "at least one --key is needed";
  if (keys.size() > SORT_MAX_KEY_COUNT) {
    return "at most " + std::to_string(SORT_MAX_KEY_COUNT) + " keys are allowed, not " +
           std::to_string(keys.size());
  }
  for (const SortKey& key : keys) {
    // Widened before adding, as two int32_t values near their maximum would overflow. In a record
    // of 100 bytes, a key at 92 of length 8 ends at 100 and fits; one at 96 ends at 104 and is
    // named in the reason. Positions and lengths must not be negative, which ParseKeyText ensures
    // for the keys it makes.
    const uint64_t end = uint64_t(key.position) + uint64_t(key.length);
    if (end > recordLength) {
      return "key '" + FormatKeyText(key) + "' ends at byte " + std::to_string(end) +
             ", outside the record of " + std::to_string(recordLength) + " bytes";
    }
  }
  return {};
}

// Unlike type and direction names, these must match in case: "Speed" gives nullopt.
std::optional<int32_t> ParseTieOrder(std::string_view text) {
  if (text == "input") return SORT_TIE_INPUT_ORDER;
  if (text == "reverse") return SORT_TIE_REVERSE_ORDER;
  if (text == "speed") return SORT_TIE_SPEED;
  return std::nullopt;
}

}  // namespace fixrec::filesort
