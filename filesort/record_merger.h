// K-way merge of sorted record sequences through a loser tree.
//
// The sequences come in the order of the input they were cut from; among records whose
// keys are all equal, the earlier sequence's record comes first (or, with laterFirst, the
// later sequence's). A merge of consecutive pieces of one input therefore keeps the exact
// tie order that the pieces were sorted with: input order, or its reverse.
#ifndef FIXREC_FILESORT_RECORD_MERGER_H
#define FIXREC_FILESORT_RECORD_MERGER_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "filesort/byte_sink.h"
#include "filesort/record_combiner.h"
#include "filesort/record_order.h"
#include "filesort/record_source.h"

namespace fixrec::filesort {

class FieldChecker;  // field_check.h

// One sorted sequence of records: records in memory taken in a given order, a segment of
// a file read with pread, or a stream read to its end. File cursors read through a buffer of the
// caller's.
class RecordCursor {
 public:
  // With releaseRead, each stretch of the file is given back to the system once it is
  // read (its whole pages are punched out), so that the pages of a temporary file that
  // is read only once serve the merge's own writes.
  static RecordCursor FileSegment(int fd, uint64_t offset, uint64_t count, size_t recordLength,
                                  uint8_t* buffer, size_t bufferBytes, std::string name,
                                  bool releaseRead = false);
  // A stream read to its end; each read has `fields` (when not null) check its records.
  static RecordCursor Stream(int fd, size_t recordLength, uint8_t* buffer, size_t bufferBytes,
                             std::string name, FieldChecker* fields = nullptr);
  // Records in memory taken in a sorted order: order[0 .. count-1] are the indices of
  // the records at `records` in the order to merge them.
  // Records read from a caller's stream to its end.
  static RecordCursor FromSource(RecordSource& source, size_t recordLength, uint8_t* buffer,
                                 size_t bufferBytes);
  static RecordCursor InOrder(const uint8_t* records, const int32_t* order, uint64_t count,
                              size_t recordLength);

  // Makes Advance check that each record is in order after its predecessor, throwing
  // FileError "'NAME': record N is out of order" (N counted from 1) when one is not.
  void VerifyOrder(const RecordOrder* order);

  // The current record, or null when the sequence is exhausted.
  const uint8_t* current() const { return current_; }
  void Advance();
  // True when the next Advance reads into the buffer, overwriting the current record.
  bool RefillsOnAdvance() const {
    return (fd_ >= 0 || source_ != nullptr) && current_ + recordLength_ == end_;
  }

 private:
  RecordCursor() = default;
  void Refill();

  const uint8_t* current_ = nullptr;
  const uint8_t* end_ = nullptr;
  size_t recordLength_ = 0;
  // Records taken in a sorted order (null otherwise): the next indices and their end.
  const uint8_t* records_ = nullptr;
  const int32_t* order_ = nullptr;
  const int32_t* orderEnd_ = nullptr;
  RecordSource* source_ = nullptr;  // a caller's stream, read through the buffer
  // File backing (fd_ < 0 for memory).
  int fd_ = -1;
  bool positional_ = false;
  bool releaseRead_ = false;
  uint64_t offset_ = 0;
  uint64_t remainingBytes_ = 0;  // still in the file segment
  uint64_t streamBytes_ = 0;     // read so far from a stream
  uint8_t* buffer_ = nullptr;
  size_t bufferBytes_ = 0;
  std::string name_;
  // Field and order verification.
  FieldChecker* fields_ = nullptr;
  const RecordOrder* verify_ = nullptr;
  std::vector<uint8_t> previous_;
  uint64_t index_ = 0;  // of the current record in its sequence
};

// Merges the cursors into the writer. `onProgress` (may be empty) is called now and then
// with the number of records written so far. Throws FileError from the cursors or sink.
// The writer is flushed before a cursor refills its buffer, so records are written from
// where they lie.
void MergeRecords(std::vector<RecordCursor>& cursors, const RecordOrder& order, bool laterFirst,
                  size_t recordLength, RecordWriter& writer,
                  const std::function<void(uint64_t)>& onProgress = {});

// The same merge through a stage of the combiner (begun with sourcesCombined and last, see
// record_combiner.h): each record goes to the stage with the index of its cursor, and what
// the stage writes goes to the writer, which is flushed at the end.
void MergeRecords(std::vector<RecordCursor>& cursors, const RecordOrder& order, bool laterFirst,
                  const RecordCombiner& combiner, bool sourcesCombined, bool last,
                  RecordWriter& writer, const std::function<void(uint64_t)>& onProgress = {});

}  // namespace fixrec::filesort

#endif  // FIXREC_FILESORT_RECORD_MERGER_H
