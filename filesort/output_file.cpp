#include "filesort/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "filesort/file_error.h"

namespace fixrec::filesort {

namespace {

bool IsNullDevice(const struct stat& info) {
  struct stat null {};
  return S_ISCHR(info.st_mode) && stat("/dev/null", &null) == 0 && info.st_rdev == null.st_rdev;
}

}  // namespace

std::optional<OutputPlace> PlaceOfOutput(const std::string& path) {
  struct stat info {};
  if (path.empty() || path == "-") {
    if (fstat(STDOUT_FILENO, &info) != 0) return std::nullopt;
    return OutputPlace{info.st_dev, info.st_ino, "", IsNullDevice(info)};
  }
  // The system follows the links, also those of /proc (/dev/stdout to a pipe).
  if (stat(path.c_str(), &info) == 0) {
    return OutputPlace{info.st_dev, info.st_ino, "", IsNullDevice(info)};
  }
  std::string target = path;  // missing, or a link to a file that does not exist yet
  if (errno != ENOENT || FollowLinks(target) != 0) return std::nullopt;
  if (stat(FolderOf(target).c_str(), &info) != 0) return std::nullopt;
  return OutputPlace{info.st_dev, info.st_ino, NameOf(target), false};
}

OutputFile::OutputFile(const std::string& path, bool sync) : path_(DisplayName(path)), sync_(sync) {
  if (path.empty() || path == "-") {
    direct_ = true;
    fd_ = STDOUT_FILENO;
    return;
  }
  // A link planted in a shared folder is refused also on the way to a device or a pipe,
  // as WholeFile refuses it.
  std::string target = path;
  if (FollowLinks(target) == EACCES) {
    errno = EACCES;
    ThrowSystemError("cannot write", path_);
  }
  struct stat info {};
  if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
    // A device or a pipe: no file to replace.
    device_ = FileDescriptor(open(path.c_str(), O_WRONLY | O_CLOEXEC));
    if (device_.get() < 0) ThrowSystemError("cannot open", path_);
    direct_ = true;
    fd_ = device_.get();
    return;
  }
  const WholeFile::Failure failure = file_.Open(path);
  if (failure.error != 0) Fail(failure);
  fd_ = file_.fd();
}

void OutputFile::Fail(const WholeFile::Failure& failure) const {
  errno = failure.error;
  const std::string what = failure.path == path_ || failure.path.empty() ? path_ : failure.path;
  // An in-place target has already lost its old content, so the message must say that it is
  // incomplete.
  if (file_.inPlace()) {
    const int error = errno;
    throw FileError(std::string(failure.action) + " '" + what + "': " + std::strerror(error) +
                    " (it was being written in place and is incomplete)");
  }
  ThrowSystemError(failure.action, what);
}

void OutputFile::Write(const uint8_t* data, size_t bytes, int64_t offset) {
  if (const int error = WriteFully(fd_, data, bytes, offset)) Fail({error, "cannot write", path_});
  // The file goes to the disk before it takes its name: its writing starts as it is
  // written, while the records still being gathered keep the processors busy, so that the
  // last fsync waits for little.
  if (sync_ && !direct_) StartWriteback(fd_, static_cast<uint64_t>(offset), bytes);
}

void OutputFile::Append(const uint8_t* data, size_t bytes) {
  // Direct targets are written at their current position, since a pipe has no offsets.
  Write(data, bytes, direct_ ? -1 : static_cast<int64_t>(size_));
  size_ += bytes;
}

int64_t OutputFile::Reserve(uint64_t bytes) {
  if (direct_) return -1;  // standard output, a device or a pipe
  const auto offset = static_cast<int64_t>(size_);
  AllocateFileRange(fd_, size_, bytes);
  size_ += bytes;
  return offset;
}

// Leaves size_ alone because Reserve has already counted these bytes.
void OutputFile::WriteAt(const uint8_t* data, size_t bytes, int64_t offset) {
  Write(data, bytes, offset);
}

void OutputFile::Commit() {
  if (direct_) return;
  // size_ includes reserved ranges, so they must all be written before this call.
  const WholeFile::Failure failure = file_.Commit(size_, sync_);
  if (failure.error != 0) Fail(failure);
}

void OutputFile::Complete() {
  if (direct_) return;
  const WholeFile::Failure failure = file_.Complete(size_, sync_);
  if (failure.error != 0) Fail(failure);
}

void OutputFile::Publish() {
  if (direct_) return;
  const WholeFile::Failure failure = file_.Publish(sync_);
  if (failure.error != 0) Fail(failure);
}

}  // namespace fixrec::filesort
