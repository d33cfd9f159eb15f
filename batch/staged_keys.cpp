/*
 * Rewrites key fields into bytes that sort as plain characters and lays them behind the record.
 * Adding a key reserves the room for its copy and returns the character key that reads it; Fill
 * later writes the copies for one record. Keys must be added before sortedLength is used to size
 * buffers, since each one lengthens the record.
 */
#include "batch/staged_keys.h"

#include <cassert>
#include <string>

#include "batch/record_condition.h"

namespace fixrec::batch {

SortKey StagedKeys::Add(const SortKey& field, size_t copyLength, DateFormat date,
                        int centuryStart) {
  // The copy starts where the earlier copies end: with records of 80 bytes, a first AQ key of 4
  // bytes is staged at 80 and the next key at 84.
  staged_.push_back({static_cast<size_t>(field.position), static_cast<size_t>(field.length),
                     recordLength_ + stagedBytes_, date, centuryStart});
  stagedBytes_ += copyLength;
  return SortKey{static_cast<int32_t>(staged_.back().at), static_cast<int32_t>(copyLength),
                 SORT_KEY_CHARACTERS, field.direction};
}

SortKey StagedKeys::AddMapped(const SortKey& field) {
  return Add(field, static_cast<size_t>(field.length), DateFormat::None, 0);
}

SortKey StagedKeys::AddDate(const SortKey& field, DateFormat format, int centuryStart) {
  assert(format != DateFormat::None);
  return Add(field, DateKeyBytes, format, centuryStart);
}

void StagedKeys::Fill(uint8_t* record) const {
  for (const Staged& key : staged_) {
    const uint8_t* from = record + key.position;
    uint8_t* to = record + key.at;
    if (key.date == DateFormat::None) {
      for (size_t i = 0; i < key.length; ++i) to[i] = table_[from[i]];
      continue;
    }
    DateKey date;
    if (!ReadDateKey(key.date, from, key.length, key.centuryStart, *text_, date)) {
      FieldRef field;
      field.position = key.position;
      field.length = key.length;
      field.date = key.date;
      throw BadFieldError(DescribeField(field) + ", a key, holds no date");
    }
    // rank, then year and other digits (each below 10,000) big-endian: bytes that order
    // as DateKey::Compare does
    to[0] = static_cast<uint8_t>(date.rank);
    // 2027 is X'07EB', stored as 07 then EB, so comparing bytes from the left compares the
    // numbers.
    to[1] = static_cast<uint8_t>(date.year >> 8);
    to[2] = static_cast<uint8_t>(date.year & 0xFF);
    to[3] = static_cast<uint8_t>(date.rest >> 8);
    to[4] = static_cast<uint8_t>(date.rest & 0xFF);
  }
}

std::vector<SortKey> StagedKeys::OnFields(const std::vector<SortKey>& keys) const {
  std::vector<SortKey> onFields = keys;
  for (SortKey& key : onFields) {
    for (const Staged& field : staged_) {
      // Copies start at the record's length or later, so a key that lies on the record itself
      // matches none and is kept as it is.
      if (static_cast<size_t>(key.position) == field.at) {
        key.position = static_cast<int32_t>(field.position);
        key.length = static_cast<int32_t>(field.length);
      }
    }
  }
  return onFields;
}

}  // namespace fixrec::batch
