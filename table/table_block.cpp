/*
 * Owns a heap array of records together with its count: Allocate obtains the memory through the
 * replaceable tableAlloc, moves hand it on, and Reset returns it. Null records with a zero count
 * form the empty state, which is also how a failed allocation is reported.
 */
#include "table/table_block.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace fixrec {
namespace {

void* DefaultAlloc(size_t byteCount) { return std::malloc(byteCount); }

TableAllocFunction tableAlloc = DefaultAlloc;

}  // namespace

TableAllocFunction SetTableAllocFunction(TableAllocFunction allocate) {
  TableAllocFunction previous = tableAlloc;
  tableAlloc = allocate != nullptr ? allocate : DefaultAlloc;
  return previous;
}

TableBlock::TableBlock(TableBlock&& other) noexcept
    : records_(std::exchange(other.records_, nullptr)),
      recordCount_(std::exchange(other.recordCount_, 0)) {}

TableBlock& TableBlock::operator=(TableBlock&& other) noexcept {
  // Without this test a self-move would free the records in Reset and leave the block empty.
  if (this != &other) {
    Reset();
    records_ = std::exchange(other.records_, nullptr);
    recordCount_ = std::exchange(other.recordCount_, 0);
  }
  return *this;
}

TableBlock::~TableBlock() { Reset(); }

void TableBlock::Reset() {
  std::free(records_);
  records_ = nullptr;
  recordCount_ = 0;
}

TableBlock TableBlock::Allocate(int32_t recordCount) {
  // Also keeps a negative count from becoming a huge size_t in the cast below.
  if (recordCount < 1) return {};
  void* memory = tableAlloc(TableByteCount(static_cast<size_t>(recordCount)));
  if (memory == nullptr) return {};
  return TableBlock(static_cast<TableRecord*>(memory), recordCount);
}

TableBlock TableBlock::CopyOf(const TableRecord* records, int32_t recordCount) {
  if (records == nullptr) return {};
  TableBlock copy = Allocate(recordCount);
  if (copy) std::memcpy(copy.data(), records, copy.byteCount());
  return copy;
}

}  // namespace fixrec
