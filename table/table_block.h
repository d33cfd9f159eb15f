// An owned block of table records that knows how many records it holds.
//
// The current table and every sorted copy of it are TableBlocks, so a listing, check or
// comparison of a copy always stays within the records that copy was made with, even after a
// new table of another size has been made.
#ifndef FIXREC_TABLE_TABLE_BLOCK_H
#define FIXREC_TABLE_TABLE_BLOCK_H

#include <cstddef>
#include <cstdint>

#include "table/table_record.h"

namespace fixrec {

class TableBlock {
 public:
  TableBlock() = default;
  TableBlock(const TableBlock&) = delete;
  TableBlock& operator=(const TableBlock&) = delete;
  TableBlock(TableBlock&& other) noexcept;
  TableBlock& operator=(TableBlock&& other) noexcept;
  ~TableBlock();

  // A block of recordCount uninitialised records, or an empty block when recordCount is below 1
  // or the memory cannot be obtained. Never throws.
  static TableBlock Allocate(int32_t recordCount);

  // A byte-for-byte copy of recordCount records starting at records, or an empty block when
  // records is null, recordCount is below 1 or the memory cannot be obtained.
  static TableBlock CopyOf(const TableRecord* records, int32_t recordCount);
  static TableBlock CopyOf(const TableBlock& block) {
    return CopyOf(block.data(), block.recordCount());
  }

  TableRecord* data() { return records_; }
  const TableRecord* data() const { return records_; }
  int32_t recordCount() const { return recordCount_; }
  size_t byteCount() const { return TableByteCount(static_cast<size_t>(recordCount_)); }
  bool empty() const { return records_ == nullptr; }
  explicit operator bool() const { return records_ != nullptr; }

  // Frees the records and leaves the block empty.
  void Reset();

 private:
  TableBlock(TableRecord* records, int32_t recordCount)
      : records_(records), recordCount_(recordCount) {}

  TableRecord* records_ = nullptr;
  int32_t recordCount_ = 0;
};

// Every table block is obtained through this function, so that a test can make an allocation
// fail. The function must return memory that std::free releases, or null. Passing null
// restores the default (std::malloc). Returns the previous function.
using TableAllocFunction = void* (*)(size_t byteCount);
TableAllocFunction SetTableAllocFunction(TableAllocFunction allocate);

}  // namespace fixrec

#endif  // FIXREC_TABLE_TABLE_BLOCK_H
