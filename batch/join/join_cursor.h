// Where a join reads one input's records, in key order, one at a time.
#ifndef FIXREC_BATCH_JOIN_JOIN_CURSOR_H
#define FIXREC_BATCH_JOIN_JOIN_CURSOR_H

#include <cstddef>
#include <cstdint>

#include "filesort/byte_sink.h"

namespace fixrec::batch {

class JoinCursor {
 public:
  virtual ~JoinCursor() = default;
  // The next record, or null at the end; it stays valid until the next call. Throws
  // FileError.
  virtual const uint8_t* Next() = 0;
  // Throws FileError when the records are still read from a file that `output` is written
  // in place into (see filesort::RefuseWritingInto).
  virtual void RefuseOutput(const filesort::ByteSink& output) const { (void)output; }
};

// A stretch of records in memory (not owned): `records` records of `length` bytes.
class JoinSpan : public JoinCursor {
 public:
  JoinSpan(const uint8_t* first, size_t records, size_t length)
      : at_(first), end_(first + records * length), length_(length) {}
  const uint8_t* Next() override {
    if (at_ == end_) return nullptr;
    at_ += length_;
    return at_ - length_;
  }

 private:
  const uint8_t* at_;
  const uint8_t* end_;
  size_t length_;
};

}  // namespace fixrec::batch

#endif  // FIXREC_BATCH_JOIN_JOIN_CURSOR_H
