#include "table/listing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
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

  // Writes what is buffered, pushes it to the disk and closes the file. True when every byte
  // reached it.
  bool Finish() {
    if (ok_) Flush();
    if (ok_ && (std::fflush(file_) != 0 || ::fsync(::fileno(file_)) != 0)) ok_ = false;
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

// The name of the listing file being written, for RemoveListingInProgress. Written only while
// inProgress is 0, so a signal handler never sees a half-written name.
char inProgressName[4096];
volatile std::sig_atomic_t inProgress = 0;

void SetInProgress(const std::string& name) {
  if (name.size() >= sizeof inProgressName) return;
  std::memcpy(inProgressName, name.c_str(), name.size() + 1);
  inProgress = 1;
}

// True when fileName names nothing yet, or a regular file this process may write: what
// opening the file itself for writing would have allowed.
bool MayReplace(const char* fileName) {
  struct stat status {};
  if (::stat(fileName, &status) != 0) return errno == ENOENT;
  return S_ISREG(status.st_mode) && ::access(fileName, W_OK) == 0;
}

// Creates a new, empty file beside fileName ("<fileName>.partial-<pid>-<n>") and returns it
// open for writing, with its name in temporaryName; null when none can be created.
std::FILE* CreateTemporaryBeside(const char* fileName, std::string& temporaryName) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporaryName = std::string(fileName) + ".partial-" + std::to_string(::getpid()) + "-" +
                    std::to_string(counter++);
    const int descriptor =
        ::open(temporaryName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor >= 0) {
      std::FILE* file = ::fdopen(descriptor, "w");
      if (file != nullptr) return file;
      ::close(descriptor);
      std::remove(temporaryName.c_str());
      return nullptr;
    }
    if (errno != EEXIST) return nullptr;
  }
  return nullptr;
}

}  // namespace

ListingFileStatus WriteListingFile(const char* fileName, const TableRecord* table,
                                   int32_t recordCount, const KeyMarkArray& keyMarks) {
  if (!MayReplace(fileName)) return ListingFileStatus::NotOpened;
  std::string temporaryName;
  std::FILE* file = CreateTemporaryBeside(fileName, temporaryName);
  if (file == nullptr) return ListingFileStatus::NotOpened;
  SetInProgress(temporaryName);
  // The listing takes fileName only once it is whole; until then an earlier listing of that
  // name stays as it was, and a failed one leaves nothing behind.
  const bool written = WriteListing(file, table, recordCount, keyMarks) &&
                       std::rename(temporaryName.c_str(), fileName) == 0;
  if (!written) std::remove(temporaryName.c_str());
  inProgress = 0;
  return written ? ListingFileStatus::Written : ListingFileStatus::WriteFailed;
}

void RemoveListingInProgress() {
  if (inProgress != 0) ::unlink(inProgressName);
}

}  // namespace fixrec
