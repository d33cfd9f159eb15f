// The records of one input of a join, in the order of its keys: those its INCLUDE/OMIT
// keeps, each key checked to hold a value of its format. An input that is not SORTED is
// sorted stably as the file sort sorts (in runs within the memory limit), into memory
// when it is a file small enough, else into a temporary file that has no name (it goes
// with the process however it ends); a SORTED one is read as it stands and checked to be
// in order, unless NOSEQCK.
#ifndef FIXREC_BATCH_JOIN_SIDE_RECORDS_H
#define FIXREC_BATCH_JOIN_SIDE_RECORDS_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "batch/join/join_cursor.h"
#include "batch/join/join_plan.h"
#include "filesort/file_sort.h"
#include "filesort/input_files.h"
#include "filesort/record_order.h"
#include "filesort/record_source.h"
#include "filesort/run_store.h"

namespace fixrec::batch {

// The kept records of the input, as they stand in it. Throws FileError: an unreadable
// input, a bad key field ("'PATH': record N, key K ..."), a condition's field that holds
// no value, and with the order check "'PATH': record N is out of order" (N from 1 among
// the input's records).
class KeptSideRecords : public filesort::RecordSource {
 public:
  KeptSideRecords(const JoinSidePlan& side, bool checkOrder);
  size_t Read(uint8_t* dest, size_t records) override;
  bool AtEnd() override;
  std::optional<uint64_t> MostRecords() const override { return mostRecords_; }
  // Refuses an output written in place into this input ("cannot join into ...") while some
  // of it is still to be read.
  void RefuseOutput(const filesort::ByteSink& output) const override;

 private:
  // Keeps or drops the record that was the input's record-th; throws at a fault.
  bool Keep(const uint8_t* record, uint64_t number);

  const JoinSidePlan& side_;
  std::string name_;
  filesort::InputSet input_;
  uint64_t read_ = 0;  // records read from the input
  bool checkKeys_ = false;
  std::optional<filesort::RecordOrder> order_;
  std::vector<uint8_t> previous_;
  bool havePrevious_ = false;
  std::vector<uint8_t> lookahead_;
  bool haveLookahead_ = false;
  bool atEnd_ = false;
  std::optional<uint64_t> mostRecords_;
};

// The input's kept records in key order, read one at a time.
class SideRecords : public JoinCursor {
 public:
  // Sorts the input now unless it is SORTED; `files` gives the memory limit, the
  // temporary folders and the threads, of which `held` bytes are taken by others. The
  // sorted records stay in memory when the input is a file of at most `inMemory` bytes.
  // With mayMap, the file sort may read the input itself, through a mapping; only one
  // thread of the process may map an input at a time (the name a SIGBUS reports is one).
  // Throws FileError.
  SideRecords(const JoinSidePlan& side, const filesort::SortSettings& files, size_t held,
              size_t inMemory, bool mayMap);
  // The memory the sorted records take while they are read.
  size_t HeldBytes() const { return memoryBytes_; }

  // The sorted records when they stay in memory (null otherwise), and how many there are.
  const uint8_t* MemoryRecords() const { return inMemory_ ? memory_.get() : nullptr; }
  size_t MemoryRecordCount() const { return inMemory_ ? memoryUsed_ / length_ : 0; }

  // The next record, or null at the end; it stays valid until the next call.
  const uint8_t* Next() override;
  // Refuses an output written in place into an input read as it stands (SORTED); a sorted
  // input has been read whole.
  void RefuseOutput(const filesort::ByteSink& output) const override {
    if (kept_) kept_->RefuseOutput(output);
  }

 private:
  void Refill();

  size_t length_;
  std::optional<KeptSideRecords> kept_;       // read as it stands (SORTED)
  std::optional<filesort::RunStore> sorted_;  // or sorted into this
  bool inMemory_ = false;                     // or into memory_
  std::unique_ptr<uint8_t[]> memory_;         // of memoryBytes_, untouched until sorted into
  size_t memoryBytes_ = 0;
  size_t memoryUsed_ = 0;
  size_t memoryNext_ = 0;  // the offset of its next record
  uint64_t sortedRecords_ = 0;
  uint64_t sortedNext_ = 0;  // records of sorted_ read so far
  std::vector<uint8_t> chunk_;
  size_t count_ = 0;
  size_t next_ = 0;
  bool ended_ = false;
};

}  // namespace fixrec::batch

#endif  // FIXREC_BATCH_JOIN_SIDE_RECORDS_H
