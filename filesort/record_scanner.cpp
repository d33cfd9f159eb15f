/*
 * Walks a buffer of VB records or text lines one record at a time. Each call of Next starts where
 * the last record ended, works out the length from the descriptor word or the newline, checks it
 * and remembers the following place. A record that breaks a rule ends the scan with a FileError
 * naming the input and the record number.
 */
#include "filesort/record_scanner.h"

#include <cstring>

#include "common/byte_loads.h"
#include "filesort/file_error.h"

namespace fixrec::filesort {
namespace {

// The length stated by the record at `offset`: its descriptor word's, or up to and with
// the next newline (to the end of the input when none follows).
size_t RecordLengthAt(const uint8_t* data, uint64_t size, uint64_t offset, RecordFormat format) {
  if (format == RecordFormat::Variable) return LoadBigEndian16(data + offset);
  const void* newline = std::memchr(data + offset, '\n', static_cast<size_t>(size - offset));
  // In "ab\ncd" the record at 0 has length 3, newline included, and the one at 3 has length 2.
  return newline == nullptr
             ? static_cast<size_t>(size - offset)
             : static_cast<size_t>(static_cast<const uint8_t*>(newline) - (data + offset)) + 1;
}

}  // namespace

void ThrowLongLine(const std::string& name, uint64_t number, size_t length, size_t maxLength) {
  throw FileError("'" + name + "': record " + std::to_string(number) + " is a line of " +
                  std::to_string(length) + " bytes, longer than " +
                  (maxLength == 0 ? "an entry of the sort takes"
                                  : "the record length " + std::to_string(maxLength)));
}

void RecordScanner::Fail(const std::string& reason) const {
  throw FileError("'" + input_.name + "': record " + std::to_string(number_) + " " + reason);
}

size_t RecordScanner::DataLength(size_t length) const {
  // Looks at the byte before the record's end from offset_, so the length must be that of the
  // record Next gave last.
  if (format_ == RecordFormat::Lines && length > 0 && input_.data[offset_ + length - 1] == '\n') {
    return length - 1;
  }
  return length;
}

size_t RecordScanner::Next() {
  offset_ = next_;
  const uint64_t left = input_.size - offset_;
  if (left == 0) return 0;
  // Counted before the checks, so that their messages name the record at hand.
  ++number_;
  const uint8_t* at = input_.data + offset_;
  size_t length = 0;
  if (format_ == RecordFormat::Variable) {
    if (left < DescriptorBytes) {
      Fail("is cut: the file ends inside its record descriptor word (" + std::to_string(left) +
           " of 4 bytes)");
    }
    length = RecordLengthAt(input_.data, input_.size, offset_, format_);
    if (at[2] != 0 || at[3] != 0) {
      Fail("has a record descriptor word whose bytes 3 and 4 are not zero (no VB record)");
    }
    // A length of 0 would also read as the end of the input to the caller.
    if (length < DescriptorBytes) {
      Fail("has the length " + std::to_string(length) +
           " in its record descriptor word, less than the word's 4 bytes");
    }
    if (length > maxLength_) {
      Fail("is " + std::to_string(length) + " bytes long, longer than the record length " +
           std::to_string(maxLength_));
    }
    if (length > left) {
      Fail("is cut: the file ends after " + std::to_string(left) + " of its " +
           std::to_string(length) + " bytes");
    }
  } else {
    length = RecordLengthAt(input_.data, input_.size, offset_, format_);
    // The newline does not count towards the limit: with a limit of 80, a line of 80 bytes plus
    // newline passes.
    if (maxLength_ != 0 && DataLength(length) > maxLength_) {
      ThrowLongLine(input_.name, number_, DataLength(length), maxLength_);
    }
  }
  next_ = offset_ + length;
  return length;
}

}  // namespace fixrec::filesort
