#include "filesort/run_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "filesort/file_error.h"
#include "program_support/removal_on_signals.h"

namespace fixrec::filesort {

RunStore::RunStore(const std::string& folder, size_t recordLength) : recordLength_(recordLength) {
  std::string pattern = (folder.empty() ? std::string(".") : folder) + "/fixrec-runs-XXXXXX";
  // It has a name only for a moment, during which a signal waits.
  {
    const EndingSignalsHeldBack held;
    file_ = FileDescriptor(mkostemp(pattern.data(), O_CLOEXEC));
    if (file_.get() >= 0) unlink(pattern.c_str());
  }
  if (file_.get() < 0) ThrowSystemError("cannot create a temporary file in", folder);
  name_ = pattern;
}

void RunStore::Append(const uint8_t* data, size_t bytes) {
  WriteOrThrow(file_.get(), data, bytes, static_cast<int64_t>(size_), name_);
  size_ += bytes;
}

int64_t RunStore::Reserve(uint64_t bytes) {
  const auto offset = static_cast<int64_t>(size_);
  size_ += bytes;
  return offset;
}

void RunStore::WriteAt(const uint8_t* data, size_t bytes, int64_t offset) {
  WriteOrThrow(file_.get(), data, bytes, offset, name_);
}

void RunStore::EndRun() {
  if (size_ > runStart_) runs_.push_back({runStart_, (size_ - runStart_) / recordLength_});
  runStart_ = size_;
}

void RunStore::Shorten(size_t run, uint64_t records) {
  runs_[run].records = std::min(runs_[run].records, records);
}

void RunStore::Clear() {
  if (ftruncate(file_.get(), 0) != 0) ThrowSystemError("cannot empty temporary file", name_);
  size_ = runStart_ = 0;
  runs_.clear();
}

}  // namespace fixrec::filesort
