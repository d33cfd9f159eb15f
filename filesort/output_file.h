// The output of a sort or merge, replaced atomically.
//
// For a path that names a regular file, or nothing yet, the data goes into a temporary
// file in the same folder ("." + name + ".fixrec-XXXXXX"), which Commit renames over the
// path; until then the path keeps its old content, so a failure never leaves a truncated
// output and the output may be one of the inputs. Standard output ("-" or an empty path)
// and paths that name devices or pipes are written directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "filesort/byte_sink.h"
#include "filesort/file_io.h"

namespace fixrec::filesort {

class OutputFile : public ByteSink {
 public:
  // Creates the temporary file (or opens the direct target). Throws FileError, e.g. when
  // the folder does not exist or is not writable. The temporary file is registered for
  // removal on SIGINT/SIGTERM (see cleanup.h).
  explicit OutputFile(const std::string& path);
  // Removes the temporary file unless Commit succeeded.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void Append(iovec* pieces, int count, size_t bytes) override;
  int64_t Reserve(uint64_t bytes) override;
  void WriteAt(iovec* pieces, int count, int64_t offset) override;
  // Completes the output: gives the temporary file the old file's permissions (or the
  // default ones), closes it and renames it over the path. Throws FileError.
  void Commit();

  const std::string& path() const { return path_; }

 private:
  std::string path_;       // as the user gave it (for messages)
  std::string target_;     // where the result goes (symbolic links resolved)
  std::string temporary_;  // empty when written directly
  FileDescriptor file_;
  int fd_ = -1;        // file_ or standard output
  unsigned mode_ = 0;  // permissions for the finished file
  uint64_t size_ = 0;  // bytes written to the temporary file
  int cleanupSlot_ = -1;
  bool committed_ = false;
};

}  // namespace fixrec::filesort
