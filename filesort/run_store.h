// Sorted runs kept in one temporary file, one after another.
//
// The file is removed from its folder as soon as it is created: it takes no name that
// could be left behind by a crash or a signal, and the space returns to the system when
// the process ends, however it ends. One descriptor serves every run, so the number of
// runs is bounded by the disk, never by the limit on open files.
#ifndef FIXREC_FILESORT_RUN_STORE_H
#define FIXREC_FILESORT_RUN_STORE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "filesort/byte_sink.h"
#include "filesort/file_io.h"

namespace fixrec::filesort {

class RunStore : public ByteSink {
 public:
  struct Run {
    uint64_t offset = 0;  // of its first byte in the file
    uint64_t records = 0;
  };

  // Creates the file in folder. Throws FileError when the folder is missing or not
  // writable.
  RunStore(const std::string& folder, size_t recordLength);

  // Append, Reserve and WriteAt add to the run being written.
  void Append(const uint8_t* data, size_t bytes) override;
  int64_t Reserve(uint64_t bytes) override;
  void WriteAt(const uint8_t* data, size_t bytes, int64_t offset) override;
  // Ends the run being written (an empty run is not kept).
  void EndRun();
  // Records that the kept run `run` holds only its first `records` records (a run written
  // into a range reserved for more; the rest of the range is never written or read).
  void Shorten(size_t run, uint64_t records);
  // Forgets every run and empties the file, to be written again.
  void Clear();

  const std::vector<Run>& runs() const { return runs_; }
  int fd() const { return file_.get(); }
  const std::string& name() const { return name_; }

 private:
  size_t recordLength_;
  std::string name_;  // the path it was created under, for messages
  FileDescriptor file_;
  uint64_t size_ = 0;
  uint64_t runStart_ = 0;
  std::vector<Run> runs_;
};

}  // namespace fixrec::filesort

#endif  // FIXREC_FILESORT_RUN_STORE_H
