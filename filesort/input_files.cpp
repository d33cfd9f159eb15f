/*
 * Turns a list of paths into one continuous stream of fixed-length records and watches that
 * regular files stay as they were when opened. OpenInput notes each file's identity, starting
 * offset and size; CloseForNow may then give up the descriptor, and Reopen gets it back only if
 * those notes still hold. ReadBytes walks the inputs in order, and both Read and AtEnd draw on it,
 * sharing a one-record lookahead that must be handed out before newer bytes. Failures leave as
 * exceptions.
 */
#include "filesort/input_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "filesort/file_error.h"

namespace fixrec::filesort {

void ThrowPartialRecord(const std::string& name, uint64_t size, size_t recordLength) {
  throw FileError("'" + name + "': size " + std::to_string(size) +
                  " bytes is not a multiple of the record length " + std::to_string(recordLength) +
                  " (" + std::to_string(size % recordLength) + " bytes left over)");
}

void CheckUnchanged(const InputFile& input, uint64_t bytes, bool atEnd) {
  if (!input.size) return;
  struct stat info {};
  // Counted from start, as size is. A failed fstat or a file cut to start or below gives 0, so the
  // subtraction cannot wrap.
  const uint64_t now =
      fstat(input.fd, &info) == 0 && static_cast<uint64_t>(info.st_size) > input.start
          ? static_cast<uint64_t>(info.st_size) - input.start
          : 0;
  // With 800 bytes at opening and all 800 read, a file now holding 880 fails at the end because
  // now differs from bytes. Before the end, only shrinking below what was read counts.
  if (now >= bytes && (!atEnd || (bytes == *input.size && now == bytes))) return;
  throw FileError("'" + input.name + "': input changed while it was read (" +
                  std::to_string(*input.size) + " bytes when opened, " + std::to_string(now) +
                  " now)");
}

InputFile OpenInput(const std::string& path, size_t recordLength) {
  InputFile input;
  input.name = DisplayName(path);
  if (path.empty() || path == "-") {
    input.fd = STDIN_FILENO;
  } else {
    input.file = FileDescriptor(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (input.file.get() < 0) ThrowSystemError("cannot open", path);
    input.fd = input.file.get();
  }
  struct stat info {};
  if (fstat(input.fd, &info) != 0) ThrowSystemError("cannot read", input.name);
  input.device = info.st_dev;
  input.inode = info.st_ino;
  if (S_ISDIR(info.st_mode)) {
    // Opening a directory read-only succeeds, and so did fstat, so the error code has to be set by
    // hand.
    errno = EISDIR;
    ThrowSystemError("cannot read", input.name);
  }
  if (S_ISREG(info.st_mode)) {
    // Standard input may be a file read from its current position.
    const off_t position = lseek(input.fd, 0, SEEK_CUR);
    // A failed lseek returns -1 and counts as offset 0. A 1000-byte file entered at offset 200
    // gets size 800, and only those 800 bytes must divide into records.
    input.start = static_cast<uint64_t>(position > 0 ? position : 0);
    input.size = static_cast<uint64_t>(info.st_size) - input.start;
    if (*input.size % recordLength != 0) ThrowPartialRecord(input.name, *input.size, recordLength);
  }
  return input;
}

size_t OpenFileRoom() {
  // The output, a run store, a second one for merge passes, a folder to sync, and some
  // for the libraries (a message catalogue, say).
  constexpr size_t Reserve = 16;
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return SIZE_MAX;
  size_t open = 0;
  if (DIR* folder = opendir("/proc/self/fd")) {
    while (const dirent* entry = readdir(folder)) open += entry->d_name[0] != '.' ? 1 : 0;
    closedir(folder);
    --open;  // the folder's own descriptor
  } else {
    open = 3;  // standard input, output and error
  }
  const auto most = static_cast<size_t>(limit.rlim_cur);
  // Comparing before subtracting keeps the result from wrapping: a limit of 1024 with 5 open gives
  // 1003, while a limit of 20 with 4 open gives the minimum of 2.
  return most > open + Reserve + 2 ? most - open - Reserve : 2;
}

void CloseForNow(InputFile& input) {
  if (input.file.get() < 0 || !input.size) return;  // standard input, a pipe
  input.file = FileDescriptor();
  // The mark by which Reopen knows that this input needs opening again.
  input.fd = -1;
}

void Reopen(InputFile& input, const std::string& path) {
  if (input.fd >= 0) return;
  input.file = FileDescriptor(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (input.file.get() < 0) ThrowSystemError("cannot open", path);
  input.fd = input.file.get();
  struct stat info {};
  if (fstat(input.fd, &info) != 0) ThrowSystemError("cannot read", input.name);
  if (info.st_dev != input.device || info.st_ino != input.inode) {
    throw FileError("'" + input.name +
                    "': input changed while it was read (another file took its name)");
  }
  // A new descriptor begins at offset 0, so an earlier start must be sought again.
  if (input.start > 0 && lseek(input.fd, static_cast<off_t>(input.start), SEEK_SET) < 0) {
    ThrowSystemError("cannot read", input.name);
  }
  // Passing the recorded size as the bytes read, with atEnd set, demands that the size now is
  // exactly the same.
  CheckUnchanged(input, input.size.value_or(0), true);
}

InputSet::InputSet(const std::vector<std::string>& paths, size_t recordLength, bool closeUntilRead)
    : recordLength_(recordLength),
      paths_(paths.empty() ? std::vector<std::string>{"-"} : paths),
      lookahead_(recordLength) {
  // (One input is always let stay open: the room is at least 2.)
  closeUntilRead = closeUntilRead || (paths_.size() > 1 && paths_.size() > OpenFileRoom());
  for (const std::string& path : paths_) {
    inputs_.push_back(OpenInput(path, recordLength));
    if (closeUntilRead) CloseForNow(inputs_.back());
  }
}

size_t InputSet::ReadBytes(uint8_t* dest, size_t bytes) {
  size_t total = 0;
  while (total < bytes && current_ < inputs_.size()) {
    InputFile& input = inputs_[current_];
    Reopen(input, paths_[current_]);
    const size_t got = ReadUpTo(input.fd, dest + total, bytes - total, input.name);
    total += got;
    currentBytes_ += got;
    // A request filled exactly at the end of an input does not come here: the next call reads 0
    // bytes from it, runs the end checks and moves on.
    if (total < bytes) {  // this input has ended
      CheckUnchanged(input, currentBytes_, true);
      // For a pipe this is the first chance to find a partial record, as it had no size at
      // opening.
      if (currentBytes_ % recordLength_ != 0) {
        ThrowPartialRecord(input.name, currentBytes_, recordLength_);
      }
      input.file = FileDescriptor();
      ++current_;
      currentBytes_ = 0;
    }
  }
  return total;
}

size_t InputSet::Read(uint8_t* dest, size_t records) {
  // Leaves the lookahead in place, since dest has no room for it.
  if (records == 0) return 0;
  size_t done = 0;
  if (haveLookahead_) {
    std::memcpy(dest, lookahead_.data(), recordLength_);
    haveLookahead_ = false;
    done = 1;
  }
  const size_t bytes = ReadBytes(dest + done * recordLength_, (records - done) * recordLength_);
  // The division is exact: every input left behind held whole records, so no record spans two
  // inputs.
  return done + bytes / recordLength_;
}

bool InputSet::AtEnd() {
  if (haveLookahead_) return false;
  haveLookahead_ = ReadBytes(lookahead_.data(), recordLength_) == recordLength_;
  return !haveLookahead_;
}

std::optional<uint64_t> InputSet::KnownTotalBytes() const {
  uint64_t total = 0;
  for (const InputFile& input : inputs_) {
    if (!input.size) return std::nullopt;
    total += *input.size;
  }
  return total;
}

}  // namespace fixrec::filesort
