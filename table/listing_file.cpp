#include "table/listing_file.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

namespace fixrec {
namespace {

// Buffered output that remembers whether every write reached the file. Owns the file.
class ListingWriter {
 public:
  static constexpr size_t BufferBytes = size_t{1} << 18;

  explicit ListingWriter(std::FILE* file)
      : file_(file), buffer_(new (std::nothrow) char[BufferBytes]), ok_(buffer_ != nullptr) {}
  ListingWriter(const ListingWriter&) = delete;
  ListingWriter& operator=(const ListingWriter&) = delete;
  ~ListingWriter() {
    if (file_ != nullptr) std::fclose(file_);
  }

  bool ok() const { return ok_; }

  // Room for one more line, at least ListingLineCapacity bytes. Only while ok().
  char* Reserve() {
    if (BufferBytes - used_ < ListingLineCapacity) Flush();
    return buffer_.get() + used_;
  }
  void Commit(size_t bytes) { used_ += bytes; }

  bool Finish() {
    if (ok_) Flush();
    const bool closed = std::fclose(std::exchange(file_, nullptr)) == 0;
    return ok_ && closed;
  }

 private:
  void Flush() {
    if (used_ > 0 && std::fwrite(buffer_.get(), 1, used_, file_) != used_) ok_ = false;
    used_ = 0;
  }

  std::FILE* file_;
  std::unique_ptr<char[]> buffer_;
  size_t used_ = 0;
  bool ok_;
};

// Writes the header and the record lines into file and closes it. True when every byte
// reached the file.
bool WriteListing(std::FILE* file, const TableRecord* table, int32_t recordCount,
                  const KeyMarkArray& keyMarks) {
  ListingWriter writer(file);
  if (!writer.ok()) return writer.Finish();
  const std::string header = FormatListingHeader(keyMarks);
  std::memcpy(writer.Reserve(), header.data(), header.size());
  writer.Commit(header.size());
  if (table != nullptr) {
    for (int32_t i = 0; i < recordCount; ++i) {
      writer.Commit(FormatListingRecord(table[i], writer.Reserve()));
    }
  }
  return writer.Finish();
}

}  // namespace

ListingFileStatus WriteListingFile(const char* fileName, const TableRecord* table,
                                   int32_t recordCount, const KeyMarkArray& keyMarks) {
  std::FILE* file = std::fopen(fileName, "w");
  if (file == nullptr) return ListingFileStatus::NotOpened;
  return WriteListing(file, table, recordCount, keyMarks) ? ListingFileStatus::Written
                                                          : ListingFileStatus::WriteFailed;
}

}  // namespace fixrec
