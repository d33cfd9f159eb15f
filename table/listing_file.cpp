#include "table/listing_file.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "program_support/whole_file.h"

namespace fixrec {
namespace {

// Buffered output into a file that remembers the first failure. Does not own the file.
class ListingWriter {
 public:
  static constexpr size_t BufferBytes = size_t{1} << 18;

  explicit ListingWriter(int fd)
      : fd_(fd), buffer_(new (std::nothrow) char[BufferBytes]), error_(buffer_ ? 0 : ENOMEM) {}

  int error() const { return error_; }
  uint64_t written() const { return written_; }

  // Room for one more line, at least ListingLineCapacity bytes. Only while error() is 0.
  char* Reserve() {
    if (BufferBytes - used_ < ListingLineCapacity) Flush();
    return buffer_.get() + used_;
  }
  void Commit(size_t bytes) { used_ += bytes; }

  // Writes what is buffered; the first failure's errno value, or 0.
  int Finish() {
    Flush();
    return error_;
  }

 private:
  void Flush() {
    if (error_ == 0 && used_ > 0) error_ = WriteFully(fd_, buffer_.get(), used_);
    if (error_ == 0) written_ += used_;
    used_ = 0;
  }

  int fd_;
  std::unique_ptr<char[]> buffer_;
  size_t used_ = 0;
  uint64_t written_ = 0;
  int error_;
};

// Writes the header and the record lines into the file; 0 or the errno value of the first
// failure. `written` gets the bytes written.
int WriteListing(int fd, const TableRecord* table, int32_t recordCount,
                 const KeyMarkArray& keyMarks, uint64_t& written) {
  ListingWriter writer(fd);
  if (writer.error() != 0) return writer.error();
  const std::string header = FormatListingHeader(keyMarks);
  std::memcpy(writer.Reserve(), header.data(), header.size());
  writer.Commit(header.size());
  if (table != nullptr) {
    for (int32_t i = 0; i < recordCount && writer.error() == 0; ++i) {
      writer.Commit(FormatListingRecord(table[i], writer.Reserve()));
    }
  }
  const int error = writer.Finish();
  written = writer.written();
  return error;
}

}  // namespace

ListingFileStatus WriteListingFile(const char* fileName, const TableRecord* table,
                                   int32_t recordCount, const KeyMarkArray& keyMarks, int* reason) {
  int ignored = 0;
  int& error = reason != nullptr ? *reason : ignored;
  WholeFile file;
  const WholeFile::Failure opened = file.Open(fileName);
  if (opened.error != 0) {
    error = opened.error;
    return ListingFileStatus::NotOpened;
  }
  uint64_t written = 0;
  error = WriteListing(file.fd(), table, recordCount, keyMarks, written);
  if (error == 0) error = file.Commit(written).error;
  if (error != 0) {
    file.Abandon();
    return ListingFileStatus::WriteFailed;
  }
  return ListingFileStatus::Written;
}

}  // namespace fixrec
