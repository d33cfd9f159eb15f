#include "program_support/whole_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "program_support/removal_on_signals.h"

namespace fixrec {
namespace {

// A fresh hidden name that another process takes first is tried again, this many times.
constexpr int MaxNamingAttempts = 100;

// How many symbolic links are followed before the path counts as a loop (as the system).
constexpr int MostLinks = 40;
constexpr const char* TemporarySuffix = ".XXXXXX";

// The rule by which the system guards shared folders such as /tmp against planted links:
// a link in a sticky folder that everyone may write is followed only by its owner or when
// the folder's owner owns it too.
bool MayFollow(const std::string& link, const struct stat& linkInfo) {
  struct stat folder {};
  if (stat(FolderOf(link).c_str(), &folder) != 0) return true;  // the open fails then
  const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
  return !shared || linkInfo.st_uid == geteuid() || linkInfo.st_uid == folder.st_uid;
}

}  // namespace

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

int FollowLinks(std::string& path) {
  for (int followed = 0;; ++followed) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return 0;
    if (followed == MostLinks) return ELOOP;
    if (!MayFollow(path, info)) return EACCES;
    char text[PATH_MAX];
    const ssize_t length = readlink(path.c_str(), text, sizeof text - 1);
    if (length < 0) return errno;
    const std::string link(text, static_cast<size_t>(length));
    path = link.front() == '/' ? link : FolderOf(path) + "/" + link;
  }
}

namespace {

unsigned DefaultMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666u & ~static_cast<unsigned>(mask);
}

// A name for a temporary file beside target: "." + the target's name + ".XXXXXX", the name
// cut so that the whole stays within the folder's longest name.
std::string TemporaryPattern(const std::string& target) {
  const std::string folder = FolderOf(target);
  long longest = pathconf(folder.c_str(), _PC_NAME_MAX);
  if (longest <= 0) longest = NAME_MAX;
  const size_t room =
      static_cast<size_t>(longest) - 1 - std::char_traits<char>::length(TemporarySuffix);
  return folder + "/." + NameOf(target).substr(0, room) + TemporarySuffix;
}

bool CannotCreateBeside(int error) { return error == EACCES || error == EPERM || error == EROFS; }

}  // namespace

int WriteFully(int fd, const void* data, size_t bytes, int64_t offset) {
  const auto* next = static_cast<const uint8_t*>(data);
  while (bytes > 0) {
    const size_t want = bytes < LargestTransfer ? bytes : LargestTransfer;
    const ssize_t written = offset < 0 ? write(fd, next, want) : pwrite(fd, next, want, offset);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (written == 0) return EIO;
    next += written;
    bytes -= static_cast<size_t>(written);
    if (offset >= 0) offset += written;
  }
  return 0;
}

WholeFile::~WholeFile() { Abandon(); }

WholeFile::Failure WholeFile::Open(const std::string& path) {
  target_ = path;
  if (const int error = FollowLinks(target_)) return {error, "cannot write", path};
  const std::string folder = FolderOf(target_);
  mode_ = DefaultMode();
  struct stat info {};
  if (stat(target_.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return {EISDIR, "cannot write", path};
    if (!S_ISREG(info.st_mode)) return {EINVAL, "cannot write", path};
    if (access(target_.c_str(), W_OK) != 0) return {errno, "cannot write", path};
    existed_ = true;
    owner_ = info.st_uid;
    group_ = info.st_gid;
    mode_ = info.st_mode & 07777;
    inPlace_ = info.st_nlink > 1;                    // every name of the file sees the new content
  } else if (errno != ENOENT && errno != ENOTDIR) {  // a missing folder fails below
    return {errno, "cannot write", path};
  }
  if (!inPlace_) {
    fd_ = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    unnamed_ = fd_ >= 0;
    if (fd_ < 0 && !CannotCreateBeside(errno)) {  // no unnamed files here: a hidden name
      std::string pattern = TemporaryPattern(target_);
      const EndingSignalsHeldBack held;  // the name is registered before a signal acts
      fd_ = mkostemp(pattern.data(), O_CLOEXEC);
      if (fd_ >= 0) {
        temporary_ = pattern;
        removalSlot_ = RegisterRemovalOnSignal(temporary_);
      }
    }
    if (fd_ < 0) {
      if (!existed_ || !CannotCreateBeside(errno)) {
        return {errno, "cannot create a temporary file in", folder};
      }
      inPlace_ = true;
    }
  }
  if (inPlace_) {
    fd_ = open(target_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0) return {errno, "cannot write", path};
  }
  return {};
}

bool WholeFile::InPlaceOver(int other) const {
  struct stat mine {};
  struct stat theirs {};
  return inPlace_ && fstat(fd_, &mine) == 0 && fstat(other, &theirs) == 0 &&
         mine.st_dev == theirs.st_dev && mine.st_ino == theirs.st_ino;
}

WholeFile::Failure WholeFile::Commit(uint64_t size, bool sync) {
  const Failure completed = Complete(size, sync);
  if (completed.error != 0) return completed;
  return Publish(sync);
}

WholeFile::Failure WholeFile::Complete(uint64_t size, bool sync) {
  const std::string& path = target_;
  if (inPlace_) {
    if (ftruncate(fd_, static_cast<off_t>(size)) != 0 || (sync && fsync(fd_) != 0)) {
      return {errno, "cannot write", path};
    }
    const int closed = close(fd_);
    fd_ = -1;
    if (closed != 0) return {errno, "cannot write", path};
    return {};
  }
  if (sync && fsync(fd_) != 0) return {errno, "cannot write", path};
  if (existed_ && fchown(fd_, owner_, group_) != 0 && errno != EPERM) {
    return {errno, "cannot set the owner of", path};
  }
  if (fchmod(fd_, mode_) != 0) return {errno, "cannot set the permissions of", path};
  return TakeHiddenName();
}

WholeFile::Failure WholeFile::TakeHiddenName() {
  const std::string folder = FolderOf(target_);
  if (unnamed_) {
    // An unnamed file takes a hidden name first (link refuses to replace a name), which
    // Publish moves over the target at once.
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    for (int attempt = 0; temporary_.empty(); ++attempt) {
      std::string pattern = TemporaryPattern(target_);
      // From the probe to the registration a signal waits, so no name is left behind.
      const EndingSignalsHeldBack held;
      const int probe = mkstemp(pattern.data());  // a fresh name, given back at once
      if (probe < 0) return {errno, "cannot create a temporary file in", folder};
      close(probe);
      unlink(pattern.c_str());
      if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, pattern.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
          linkat(fd_, "", AT_FDCWD, pattern.c_str(), AT_EMPTY_PATH) == 0) {
        temporary_ = pattern;
        removalSlot_ = RegisterRemovalOnSignal(temporary_);
      } else if (errno != EEXIST || attempt == MaxNamingAttempts) {
        return {errno, "cannot name the new file in", folder};
      }
    }
  }
  return {};
}

WholeFile::Failure WholeFile::Publish(bool sync) {
  if (inPlace_ || fd_ < 0) return {};  // written in place: complete already
  const std::string folder = FolderOf(target_);
  if (rename(temporary_.c_str(), target_.c_str()) != 0) return {errno, "cannot replace", target_};
  UnregisterRemovalOnSignal(removalSlot_);
  removalSlot_ = -1;
  temporary_.clear();
  const int closed = close(fd_);
  fd_ = -1;
  if (closed != 0) return {errno, "cannot write", target_};
  if (sync) {  // the new name itself reaches the disk
    const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
      fsync(folderFd);
      close(folderFd);
    }
  }
  return {};
}

void WholeFile::Abandon() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) unlink(temporary_.c_str());
  temporary_.clear();
  UnregisterRemovalOnSignal(removalSlot_);
  removalSlot_ = -1;
}

}  // namespace fixrec
