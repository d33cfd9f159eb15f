// Where the file sort takes its records from: the input files (InputSet), or a caller's
// stage that shapes records on their way in (selects, reformats them).
#ifndef FIXREC_FILESORT_RECORD_SOURCE_H
#define FIXREC_FILESORT_RECORD_SOURCE_H

#include <cstddef>
#include <cstdint>
#include <optional>

namespace fixrec::filesort {

class RecordSource {
 public:
  virtual ~RecordSource() = default;
  // Reads up to `records` whole records of the sort's record length into dest; returns
  // how many (0 only at the end). Throws FileError.
  virtual size_t Read(uint8_t* dest, size_t records) = 0;
  // True when no record remains; may read ahead to find out. Throws FileError.
  virtual bool AtEnd() = 0;
  // At most how many records Read will give in all, when known (so that a small input
  // gets a small block); nullopt when unknown.
  virtual std::optional<uint64_t> MostRecords() const { return std::nullopt; }
};

}  // namespace fixrec::filesort

#endif  // FIXREC_FILESORT_RECORD_SOURCE_H
