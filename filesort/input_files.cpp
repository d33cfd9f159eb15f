#include "filesort/input_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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
  const uint64_t now =
      fstat(input.fd, &info) == 0 && static_cast<uint64_t>(info.st_size) > input.start
          ? static_cast<uint64_t>(info.st_size) - input.start
          : 0;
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
  if (S_ISDIR(info.st_mode)) {
    errno = EISDIR;
    ThrowSystemError("cannot read", input.name);
  }
  if (S_ISREG(info.st_mode)) {
    // Standard input may be a file read from its current position.
    const off_t position = lseek(input.fd, 0, SEEK_CUR);
    input.start = static_cast<uint64_t>(position > 0 ? position : 0);
    input.size = static_cast<uint64_t>(info.st_size) - input.start;
    if (*input.size % recordLength != 0) ThrowPartialRecord(input.name, *input.size, recordLength);
  }
  return input;
}

InputSet::InputSet(const std::vector<std::string>& paths, size_t recordLength)
    : recordLength_(recordLength), lookahead_(recordLength) {
  if (paths.empty()) {
    inputs_.push_back(OpenInput("-", recordLength));
  } else {
    for (const std::string& path : paths) inputs_.push_back(OpenInput(path, recordLength));
  }
}

size_t InputSet::ReadBytes(uint8_t* dest, size_t bytes) {
  size_t total = 0;
  while (total < bytes && current_ < inputs_.size()) {
    InputFile& input = inputs_[current_];
    const size_t got = ReadUpTo(input.fd, dest + total, bytes - total, input.name);
    total += got;
    currentBytes_ += got;
    if (total < bytes) {  // this input has ended
      CheckUnchanged(input, currentBytes_, true);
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
  if (records == 0) return 0;
  size_t done = 0;
  if (haveLookahead_) {
    std::memcpy(dest, lookahead_.data(), recordLength_);
    haveLookahead_ = false;
    done = 1;
  }
  const size_t bytes = ReadBytes(dest + done * recordLength_, (records - done) * recordLength_);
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
