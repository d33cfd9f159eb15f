#include "filesort/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "filesort/cleanup.h"
#include "filesort/file_error.h"

namespace fixrec::filesort {
namespace {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

unsigned DefaultMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666u & ~static_cast<unsigned>(mask);
}

}  // namespace

OutputFile::OutputFile(const std::string& path) : path_(DisplayName(path)) {
  if (path.empty() || path == "-") {
    fd_ = STDOUT_FILENO;
    return;
  }
  target_ = path;
  struct stat info {};
  if (lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    // Replace the file the link points to, not the link.
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) != nullptr) target_ = resolved;
  }
  mode_ = DefaultMode();
  if (stat(target_.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) {
      errno = EISDIR;
      ThrowSystemError("cannot write", path_);
    }
    if (!S_ISREG(info.st_mode)) {  // a device or a pipe: no rename possible
      file_ = FileDescriptor(open(target_.c_str(), O_WRONLY | O_CLOEXEC));
      if (file_.get() < 0) ThrowSystemError("cannot open", path_);
      fd_ = file_.get();
      return;
    }
    if (access(target_.c_str(), W_OK) != 0) ThrowSystemError("cannot write", path_);
    mode_ = info.st_mode & 07777;
  }
  const std::string folder = FolderOf(target_);
  std::string pattern = folder + "/." + NameOf(target_) + ".fixrec-XXXXXX";
  file_ = FileDescriptor(mkostemp(pattern.data(), O_CLOEXEC));
  if (file_.get() < 0) ThrowSystemError("cannot create a temporary file in", folder);
  temporary_ = pattern;
  cleanupSlot_ = RegisterCleanupPath(temporary_);
  fd_ = file_.get();
}

OutputFile::~OutputFile() {
  if (committed_ || temporary_.empty()) return;
  file_ = FileDescriptor();
  unlink(temporary_.c_str());
  UnregisterCleanupPath(cleanupSlot_);
}

void OutputFile::Append(iovec* pieces, int count, size_t bytes) {
  if (temporary_.empty()) {
    WriteGatherAll(fd_, pieces, count, -1, path_);
    return;
  }
  WriteGatherAll(fd_, pieces, count, static_cast<int64_t>(size_), path_);
  size_ += bytes;
}

int64_t OutputFile::Reserve(uint64_t bytes) {
  if (temporary_.empty()) return -1;  // standard output, a device or a pipe
  const auto offset = static_cast<int64_t>(size_);
  size_ += bytes;
  return offset;
}

void OutputFile::WriteAt(iovec* pieces, int count, int64_t offset) {
  WriteGatherAll(fd_, pieces, count, offset, path_);
}

void OutputFile::Commit() {
  if (temporary_.empty()) {
    committed_ = true;
    return;
  }
  if (fchmod(file_.get(), mode_) != 0) ThrowSystemError("cannot set the permissions of", path_);
  if (close(file_.Release()) != 0) ThrowSystemError("cannot write", path_);
  // Exchanging the two names and then removing the old content replaces the output as
  // atomically as a rename over it, but some file systems (ext4) write a file renamed over
  // another out to disk at once, which makes the rename wait for all of it.
  if (renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) == 0) {
    committed_ = true;
    unlink(temporary_.c_str());
    UnregisterCleanupPath(cleanupSlot_);
    return;
  }
  if (rename(temporary_.c_str(), target_.c_str()) != 0) ThrowSystemError("cannot replace", path_);
  committed_ = true;
  UnregisterCleanupPath(cleanupSlot_);
}

}  // namespace fixrec::filesort
