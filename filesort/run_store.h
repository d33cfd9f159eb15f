// Sorted runs kept in temporary files, one after another.
//
// The runs lie in one range of bytes, striped over one or more files: writes from several
// threads into one file wait for each other in the system (it takes one file's writes one
// at a time), writes into different files do not. Each file is removed from its folder as
// soon as it is created: it takes no name that could be left behind by a crash or a
// signal, and the space returns to the system when the process ends, however it ends. A
// fixed number of descriptors serves every run, so the number of runs is bounded by the
// disk, never by the limit on open files.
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

  // The bytes of one file between those of the next (a multiple of the page size).
  static constexpr uint64_t StripeBytes = uint64_t{1} << 20;

  // The most files one store takes: enough for the threads of a machine to write at once
  // without waiting, few against the limit on open files.
  static constexpr unsigned MaxStripes = 16;

  // Creates the files in folder: `stripes` of them (at most MaxStripes), or as many as the
  // system allows, one at least. Throws FileError when the folder is missing or not writable.
  RunStore(const std::string& folder, size_t recordLength, unsigned stripes = 1);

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

  // Reads exactly `bytes` at offset. Throws FileError.
  void ReadAt(uint8_t* data, size_t bytes, uint64_t offset) const;
  // Gives the whole pages of [offset, offset + bytes) back to the system (see
  // ReleaseFileRange), once they are read for the last time.
  void Release(uint64_t offset, uint64_t bytes) const;

  const std::vector<Run>& runs() const { return runs_; }
  size_t stripes() const { return files_.size(); }
  // The one file of a store made with one stripe, whose offsets are the store's.
  int fd() const { return files_.front().get(); }
  const std::string& name() const { return name_; }

 private:
  // Calls act(fd, piece, bytes, fileOffset) for each piece of [offset, offset + bytes) that
  // lies in one file, in order; `piece` counts from the range's start.
  template <typename Act>
  void ForEachPiece(uint64_t offset, uint64_t bytes, Act act) const;

  size_t recordLength_;
  std::string name_;  // the path its first file was created under, for messages
  std::vector<FileDescriptor> files_;
  uint64_t size_ = 0;
  uint64_t runStart_ = 0;
  std::vector<Run> runs_;
};

}  // namespace fixrec::filesort

#endif  // FIXREC_FILESORT_RUN_STORE_H
