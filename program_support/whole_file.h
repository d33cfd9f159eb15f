// A file written whole or not at all: what the listing files and the sorted files promise.
//
// The promise. Until Commit returns, the path keeps what it held before, or stays absent;
// once Commit has returned, the path holds the whole new content, written to the disk
// before it took the name (a power loss then leaves the old file or the whole new one),
// with the old file's permissions and, where this process may set it, its owner. On a
// failure, an exception or a signal that removal_on_signals.h handles, nothing new stays
// behind. Where the file system offers unnamed files (O_TMPFILE) the new file has no name
// until it is complete, so not even SIGKILL or a crash leaves a partial file; elsewhere it
// has a hidden name beside the path (".NAME.XXXXXX", shortened to fit the longest name)
// that only those can leave behind.
//
// Writing in place. When no file can be made beside the path (a folder this user may not
// write) but the path is a file this user may write, or when the file has other hard links
// that should see the new content, the content is written into the file itself. Callers
// write nothing before all their input is read; the promise then shrinks to this: the file
// keeps its old content until the first write, and a failure while writing leaves it
// incomplete (the caller says so). Owner, permissions and other links stay as they were.
#ifndef FIXREC_PROGRAM_SUPPORT_WHOLE_FILE_H
#define FIXREC_PROGRAM_SUPPORT_WHOLE_FILE_H

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace fixrec {

// The most bytes one read or write is asked to move: Linux transfers at most about 2 GiB
// per call, so larger transfers go in pieces.
constexpr size_t LargestTransfer = size_t{1} << 30;

// Writes all bytes at offset (appends at the descriptor's position when offset < 0),
// retrying interrupted and short writes. Returns 0 or the errno value of the failure.
int WriteFully(int fd, const void* data, size_t bytes, int64_t offset = -1);

// The folder of a path ("." for a bare name, "/" for one at the root) and its last name.
std::string FolderOf(const std::string& path);
std::string NameOf(const std::string& path);

// Follows the symbolic links that `path` names, one after another, also to a target that
// does not exist yet; `path` becomes the target. Returns 0 or an errno value: ELOOP after
// 40 links, EACCES for a link that the system would refuse to open (one in a sticky folder
// that everyone may write, owned by neither this user nor the folder's owner: a link
// planted in a shared folder such as /tmp).
int FollowLinks(std::string& path);

class WholeFile {
 public:
  // What failed, for messages: "cannot write" the path, or "cannot create a temporary file
  // in" its folder.
  struct Failure {
    int error = 0;  // an errno value; 0 when nothing failed
    const char* action = "";
    std::string path;
  };

  WholeFile() = default;
  // Abandons an uncommitted file.
  ~WholeFile();
  WholeFile(const WholeFile&) = delete;
  WholeFile& operator=(const WholeFile&) = delete;

  // Makes the file that will replace `path`, a regular file or nothing yet; a symbolic link
  // is followed to where it points, also when that does not exist yet (FollowLinks). A
  // folder or a path this user may not write fails (EISDIR, EACCES, ...).
  Failure Open(const std::string& path);

  int fd() const { return fd_; }
  bool inPlace() const { return inPlace_; }
  // The file that is replaced (links followed).
  const std::string& target() const { return target_; }
  // True when the file written in place is the one open as `other` (the same inode).
  bool InPlaceOver(int other) const;

  // Completes the file, `size` bytes long: written to the disk when sync (always before it
  // takes the name), given its permissions and owner, and named. After a failure the new
  // file is gone (in place: the file is incomplete).
  Failure Commit(uint64_t size, bool sync = true);

  // Commit in two steps, for files that must all take their names or none: Complete does
  // everything that can fail but the rename (the disk, permissions, owner, a hidden name
  // beside the path; a file written in place is then done), Publish renames the file over
  // the path. A caller completes every file before it publishes any.
  Failure Complete(uint64_t size, bool sync = true);
  Failure Publish(bool sync = true);

  // Closes and removes an uncommitted file. Idempotent.
  void Abandon();

 private:
  Failure TakeHiddenName();

  std::string target_;
  std::string temporary_;  // the name of a named temporary file, else empty
  int fd_ = -1;
  int removalSlot_ = -1;
  bool inPlace_ = false;
  bool unnamed_ = false;
  bool existed_ = false;
  uid_t owner_ = 0;
  gid_t group_ = 0;
  unsigned mode_ = 0;
};

}  // namespace fixrec

#endif  // FIXREC_PROGRAM_SUPPORT_WHOLE_FILE_H
