// Whole reads and writes on file descriptors, retried on interruption and short counts.
// Every failure throws FileError naming the path and the system's reason.
#ifndef FIXREC_FILESORT_FILE_IO_H
#define FIXREC_FILESORT_FILE_IO_H

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace fixrec::filesort {

// Writes all bytes at offset, or at the descriptor's position when offset < 0.
void WriteOrThrow(int fd, const uint8_t* data, size_t bytes, int64_t offset,
                  const std::string& path);

// Reads until `bytes` are read or the end of the file; returns the number read.
size_t ReadUpTo(int fd, uint8_t* data, size_t bytes, const std::string& path);

// Reads exactly `bytes` at offset; an early end of the file is an error.
void ReadAllAt(int fd, uint8_t* data, size_t bytes, uint64_t offset, const std::string& path);

// Gives the whole pages inside [offset, offset + bytes) of a file back to the system (a
// hole is punched; the file keeps its size). Only advice: a file system that cannot
// punch holes keeps the pages.
void ReleaseFileRange(int fd, uint64_t offset, uint64_t bytes);

// Gives a file the disk blocks of [offset, offset + bytes) before they are written, its size
// unchanged: buffered writes into blocks already given cost the file system far less than
// writes that must find blocks as they go. Only advice: where blocks cannot be given ahead
// (the disk is full, the file system cannot), the writes find them as before, and fail as
// before.
void AllocateFileRange(int fd, uint64_t offset, uint64_t bytes);

// Starts writing [offset, offset + bytes) of a file to the disk without waiting, so that a
// later fsync finds most of it written already. Only advice: errors surface at the fsync.
void StartWriteback(int fd, uint64_t offset, uint64_t bytes);

// Owns a file descriptor; closes it on destruction (errors ignored: nothing was written
// through it that a caller has not already checked, or it is being abandoned).
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.Release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  ~FileDescriptor();
  int get() const { return fd_; }
  int Release();

 private:
  int fd_ = -1;
};

// A read-only view of bytes [offset, offset + bytes) of a regular file, released when it
// goes. With `populate` its pages are all mapped when it is made, by the calling thread;
// without, each page is mapped when it is first read, by the thread that reads it, which
// spreads the mapping over threads that read the window in parallel. Throws FileError when
// the file cannot be mapped.
class MappedWindow {
 public:
  MappedWindow(int fd, uint64_t offset, size_t bytes, const std::string& path,
               bool populate = true);
  ~MappedWindow();
  MappedWindow(const MappedWindow&) = delete;
  MappedWindow& operator=(const MappedWindow&) = delete;
  const uint8_t* data() const { return data_; }

 private:
  void* mapping_ = nullptr;
  size_t mappedBytes_ = 0;
  const uint8_t* data_ = nullptr;
};

}  // namespace fixrec::filesort

#endif  // FIXREC_FILESORT_FILE_IO_H
