// Where the file sort takes its records from: the input files (InputSet), or a caller's
// stage that shapes records on their way in (selects, reformats them).
#ifndef FIXREC_FILESORT_RECORD_SOURCE_H
#define FIXREC_FILESORT_RECORD_SOURCE_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "filesort/byte_sink.h"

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
  // Called before anything is written to `output`: throws FileError when the source still
  // reads a file that the output is written in place into (RefuseWritingInto).
  virtual void RefuseOutput(const ByteSink& output) const { (void)output; }
};

// A source that makes its records one at a time (Next), with the one record of lookahead
// that AtEnd needs.
class RecordByRecordSource : public RecordSource {
 public:
  explicit RecordByRecordSource(size_t recordLength)
      : recordLength_(recordLength), lookahead_(recordLength) {}

  size_t Read(uint8_t* dest, size_t records) override {
    size_t done = 0;
    if (records > 0 && haveLookahead_) {
      std::memcpy(dest, lookahead_.data(), recordLength_);
      haveLookahead_ = false;
      done = 1;
    }
    while (done < records && Next(dest + done * recordLength_)) ++done;
    return done;
  }
  bool AtEnd() override {
    if (haveLookahead_) return false;
    haveLookahead_ = Next(lookahead_.data());
    return !haveLookahead_;
  }

 protected:
  // Writes the next record into dest; false at the end. Throws FileError.
  virtual bool Next(uint8_t* dest) = 0;

 private:
  size_t recordLength_;
  std::vector<uint8_t> lookahead_;
  bool haveLookahead_ = false;
};

}  // namespace fixrec::filesort

#endif  // FIXREC_FILESORT_RECORD_SOURCE_H
