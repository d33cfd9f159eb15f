/*
 * Turns a list of copied ranges and constants into pieces once, then builds each new record by
 * walking the pieces in order. The constructor makes the checks and Apply makes none, so the
 * caller must pass a record of at least inputLength bytes and a dest with room for outputLength().
 */
#include "batch/record_build.h"

#include <cstring>

#include "batch/record_condition.h"
#include "sortlib/sortlib.h"

namespace fixrec::batch {

RecordBuild::RecordBuild(const BuildList& items, size_t inputLength, const char* recordName,
                         const TextPlace& statement) {
  for (const BuildItem& item : items) {
    if (item.copy) {
      FieldRef field{item.position, item.length, FieldFormat::Characters, item.place};
      CheckFieldInside(field, inputLength, recordName);
      pieces_.push_back({item.position, item.length, true, item.table});
      length_ += item.length;
    } else {
      // The size before the append is where this constant starts. An offset stays good when
      // constants_ grows and moves its bytes; a pointer would not.
      pieces_.push_back({constants_.size(), item.bytes.size(), false, nullptr});
      constants_ += item.bytes;
      length_ += item.bytes.size();
    }
    if (length_ > SORT_MAX_RECORD_LENGTH) {
      ThrowAt(item.place, "the new record would be longer than " +
                              std::to_string(SORT_MAX_RECORD_LENGTH) + " bytes");
    }
  }
  if (length_ == 0) ThrowAt(statement, "the new record would be empty");
}

void RecordBuild::Apply(const uint8_t* record, uint8_t* dest) const {
  const auto* constants = reinterpret_cast<const uint8_t*>(constants_.data());
  for (const Piece& piece : pieces_) {
    const uint8_t* from = (piece.fromRecord ? record : constants) + piece.position;
    if (piece.table != nullptr) {
      for (size_t i = 0; i < piece.length; ++i) dest[i] = (*piece.table)[from[i]];
    } else {
      // dest must not overlap the record, since a later piece may copy bytes that an earlier one
      // would have overwritten.
      std::memcpy(dest, from, piece.length);
    }
    dest += piece.length;
  }
}

}  // namespace fixrec::batch
