// A caller's choice of the records that go on into a sort, merge or copy of
// variable-length records (INCLUDE or OMIT of the batch step).
#ifndef FIXREC_FILESORT_RECORD_FILTER_H
#define FIXREC_FILESORT_RECORD_FILTER_H

#include <cstddef>
#include <cstdint>

namespace fixrec::filesort {

class RecordFilter {
 public:
  virtual ~RecordFilter() = default;
  // Whether the record (`length` bytes: a VB record with its descriptor word, a line
  // without its newline) is kept. Called from several threads at once. Throws
  // std::runtime_error with the reason when the record cannot be judged (a bad field);
  // the caller adds the input and the record.
  virtual bool Keep(const uint8_t* record, size_t length) const = 0;
};

}  // namespace fixrec::filesort

#endif  // FIXREC_FILESORT_RECORD_FILTER_H
