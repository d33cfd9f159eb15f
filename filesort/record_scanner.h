// Finding the records of a buffer of variable-length records (VB records, text lines;
// see record_format.h) and checking each on the way, for the file sort and for any front
// end that reads such records as the program does.
#ifndef FIXREC_FILESORT_RECORD_SCANNER_H
#define FIXREC_FILESORT_RECORD_SCANNER_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "filesort/record_format.h"

namespace fixrec::filesort {

// The bytes of one input and its name for messages (not owned).
struct RecordBytes {
  std::string name;
  const uint8_t* data = nullptr;
  uint64_t size = 0;
};

// Where the records of one input lie and how long each is, checked record by record.
class RecordScanner {
 public:
  // maxLength: the longest record allowed (0: no limit, lines only). Scanning begins at
  // `offset`, the place of record `number` + 1 (from 1).
  RecordScanner(const RecordBytes& input, RecordFormat format, size_t maxLength,
                uint64_t offset = 0, uint64_t number = 0)
      : input_(input),
        format_(format),
        maxLength_(maxLength),
        offset_(offset),
        next_(offset),
        number_(number) {}

  // The length of the next record (its newline or descriptor word included), or 0 at the
  // end; offset() is then its place. Throws FileError naming the record.
  size_t Next();
  uint64_t offset() const { return offset_; }
  uint64_t number() const { return number_; }  // of the record Next gave, from 1
  // The bytes of a record of `length` that keys may cover: all but a line's newline.
  size_t DataLength(size_t length) const;

 private:
  [[noreturn]] void Fail(const std::string& reason) const;

  const RecordBytes& input_;
  RecordFormat format_;
  size_t maxLength_;
  uint64_t offset_;
  uint64_t next_;
  uint64_t number_;
};

// Throws FileError "'NAME': record N is a line of L bytes, longer than the record length M"
// (M 0: longer than the sort's entries take).
[[noreturn]] void ThrowLongLine(const std::string& name, uint64_t number, size_t length,
                                size_t maxLength);

}  // namespace fixrec::filesort

#endif  // FIXREC_FILESORT_RECORD_SCANNER_H
