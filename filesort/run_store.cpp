/*
 * Spreads one growing range of bytes in stripes over nameless temporary files and lists the runs
 * that lie in it. ForEachPiece turns offsets of that range into places in files for WriteAt,
 * ReadAt and Release alike, so a byte is found where it was put. Bytes enter through Append, or
 * through Reserve and then WriteAt; EndRun closes them into a run. WriteAt leaves size_ and the
 * runs as they are, while Append, Reserve, EndRun and Clear change them without a lock.
 */
#include "filesort/run_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "filesort/file_error.h"
#include "program_support/removal_on_signals.h"

namespace fixrec::filesort {

namespace {

// A temporary file in folder, removed from it at once (-1 when none can be made); its path
// in `pattern`.
int MakeUnnamedFile(const std::string& folder, std::string& pattern) {
  pattern = (folder.empty() ? std::string(".") : folder) + "/fixrec-runs-XXXXXX";
  // It has a name only for a moment, during which a signal waits.
  const EndingSignalsHeldBack held;
  const int fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd >= 0) unlink(pattern.c_str());
  return fd;
}

}  // namespace

RunStore::RunStore(const std::string& folder, size_t recordLength, unsigned stripes)
    : recordLength_(recordLength) {
  FileDescriptor first(MakeUnnamedFile(folder, name_));
  if (first.get() < 0) ThrowSystemError("cannot create a temporary file in", folder);
  files_.push_back(std::move(first));
  // The further files get a path string of their own, so name_ keeps the first one's for messages.
  std::string pattern;
  // Fewer stripes only cost speed: a refused file (no descriptor left) ends the list.
  while (files_.size() < std::min(stripes, MaxStripes)) {
    FileDescriptor more(MakeUnnamedFile(folder, pattern));
    if (more.get() < 0) break;
    files_.push_back(std::move(more));
  }
}

// Cuts the range at stripe borders and deals the stripes to the files in turn. With 3 files, store
// offset 5 MiB + 100 is in stripe 5: file 5 % 3 = 2, at 5 / 3 = 1 stripe + 100 bytes.
template <typename Act>
void RunStore::ForEachPiece(uint64_t offset, uint64_t bytes, Act act) const {
  const uint64_t count = files_.size();
  uint64_t done = 0;
  while (done < bytes) {
    const uint64_t at = offset + done;
    const uint64_t stripe = at / StripeBytes;
    const uint64_t within = at % StripeBytes;
    const uint64_t piece = std::min(StripeBytes - within, bytes - done);
    act(files_[stripe % count].get(), done, piece, stripe / count * StripeBytes + within);
    done += piece;
  }
}

void RunStore::Append(const uint8_t* data, size_t bytes) {
  WriteAt(data, bytes, static_cast<int64_t>(size_));
  size_ += bytes;
}

int64_t RunStore::Reserve(uint64_t bytes) {
  const auto offset = static_cast<int64_t>(size_);
  size_ += bytes;
  return offset;
}

void RunStore::WriteAt(const uint8_t* data, size_t bytes, int64_t offset) {
  ForEachPiece(static_cast<uint64_t>(offset), bytes,
               [&](int fd, uint64_t from, uint64_t piece, uint64_t at) {
                 WriteOrThrow(fd, data + from, static_cast<size_t>(piece), static_cast<int64_t>(at),
                              name_);
               });
}

void RunStore::ReadAt(uint8_t* data, size_t bytes, uint64_t offset) const {
  ForEachPiece(offset, bytes, [&](int fd, uint64_t from, uint64_t piece, uint64_t at) {
    ReadAllAt(fd, data + from, static_cast<size_t>(piece), at, name_);
  });
}

void RunStore::Release(uint64_t offset, uint64_t bytes) const {
  ForEachPiece(offset, bytes, [&](int fd, uint64_t, uint64_t piece, uint64_t at) {
    ReleaseFileRange(fd, at, piece);
  });
}

// The count is a whole division: with records of 100 bytes, a run from 1000 to 1500 is kept as 5
// records.
void RunStore::EndRun() {
  if (size_ > runStart_) runs_.push_back({runStart_, (size_ - runStart_) / recordLength_});
  runStart_ = size_;
}

void RunStore::Shorten(size_t run, uint64_t records) {
  runs_[run].records = std::min(runs_[run].records, records);
}

void RunStore::Clear() {
  for (const FileDescriptor& file : files_) {
    if (ftruncate(file.get(), 0) != 0) ThrowSystemError("cannot empty temporary file", name_);
  }
  size_ = runStart_ = 0;
  runs_.clear();
}

}  // namespace fixrec::filesort
