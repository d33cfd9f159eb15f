/*
 * Wraps the system's file calls so that callers see either a finished transfer or a FileError.
 * Reads loop over short counts and interruptions; the calls that only advise the system about disk
 * space and writeback ignore their results. FileDescriptor and MappedWindow tie a descriptor and a
 * mapping to an object's lifetime. A mapping also registers its path for the message given if the
 * file shrinks while mapped.
 */
#include "filesort/file_io.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

#include "filesort/file_error.h"
#include "program_support/removal_on_signals.h"
#include "program_support/whole_file.h"

namespace fixrec::filesort {

void WriteOrThrow(int fd, const uint8_t* data, size_t bytes, int64_t offset,
                  const std::string& path) {
  // WriteFully returns the error number, while ThrowSystemError reads errno.
  if (const int error = WriteFully(fd, data, bytes, offset)) {
    errno = error;
    ThrowSystemError("cannot write", path);
  }
}

size_t ReadUpTo(int fd, uint8_t* data, size_t bytes, const std::string& path) {
  size_t total = 0;
  while (total < bytes) {
    const size_t want = bytes - total < LargestTransfer ? bytes - total : LargestTransfer;
    const ssize_t got = read(fd, data + total, want);
    if (got < 0) {
      if (errno == EINTR) continue;
      ThrowSystemError("cannot read", path);
    }
    // Zero bytes means the end of the file, or of a pipe whose writers have closed it; the caller
    // sees a short total.
    if (got == 0) break;
    total += static_cast<size_t>(got);
  }
  return total;
}

void ReleaseFileRange(int fd, uint64_t offset, uint64_t bytes) {
  constexpr uint64_t PageBytes = 4096;
  // Rounds inward, so bytes outside the range are never lost: offset 5000 with 10000 bytes
  // releases 8192 to 12288. A range without a whole page releases nothing. Released bytes read as
  // zeros afterwards.
  const uint64_t start = (offset + PageBytes - 1) / PageBytes * PageBytes;
  const uint64_t end = (offset + bytes) / PageBytes * PageBytes;
  if (end > start) {
    fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(start),
              static_cast<off_t>(end - start));
  }
}

void AllocateFileRange(int fd, uint64_t offset, uint64_t bytes) {
  if (bytes > 0) {
    fallocate(fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset), static_cast<off_t>(bytes));
  }
}

void StartWriteback(int fd, uint64_t offset, uint64_t bytes) {
  // To sync_file_range a count of 0 means everything up to the end of the file.
  if (bytes > 0) {
    sync_file_range(fd, static_cast<off_t>(offset), static_cast<off_t>(bytes),
                    SYNC_FILE_RANGE_WRITE);
  }
}

void ReadAllAt(int fd, uint8_t* data, size_t bytes, uint64_t offset, const std::string& path) {
  while (bytes > 0) {
    // pread leaves the descriptor's position alone, so threads can read through one descriptor at
    // once.
    const ssize_t got = pread(fd, data, bytes < LargestTransfer ? bytes : LargestTransfer,
                              static_cast<off_t>(offset));
    if (got < 0) {
      if (errno == EINTR) continue;
      ThrowSystemError("cannot read", path);
    }
    if (got == 0) throw FileError("cannot read '" + path + "': the file ended early");
    data += got;
    offset += static_cast<uint64_t>(got);
    bytes -= static_cast<size_t>(got);
  }
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  // Without this test, assigning an object to itself would close the descriptor it goes on
  // holding.
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = other.Release();
  }
  return *this;
}

FileDescriptor::~FileDescriptor() {
  if (fd_ >= 0) close(fd_);
}

int FileDescriptor::Release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

MappedWindow::MappedWindow(int fd, uint64_t offset, size_t bytes, const std::string& path,
                           bool populate) {
  const auto page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  // mmap takes only offsets at a page border. With 4096-byte pages, offset 10000 and 500 bytes map
  // 2308 bytes from 8192, and data_ points 1808 bytes in.
  const uint64_t start = offset / page * page;
  mappedBytes_ = static_cast<size_t>(offset - start) + bytes;
  mapping_ = mmap(nullptr, mappedBytes_, PROT_READ, MAP_PRIVATE | (populate ? MAP_POPULATE : 0), fd,
                  static_cast<off_t>(start));
  if (mapping_ == MAP_FAILED) {
    mapping_ = nullptr;
    ThrowSystemError("cannot map", path);
  }
  data_ = static_cast<const uint8_t*>(mapping_) + (offset - start);
  // A file that shrinks under the mapping ends the process on SIGBUS with this name.
  SetMappedFileName(path);
}

MappedWindow::~MappedWindow() {
  if (mapping_ == nullptr) return;
  SetMappedFileName("");
  munmap(mapping_, mappedBytes_);
}

}  // namespace fixrec::filesort
