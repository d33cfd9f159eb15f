// Record comparison under a key list, on the sort library's internals.
#include "filesort/record_order.h"

#include <utility>

#include "sortlib/sort_internal.h"

namespace fixrec::filesort {
namespace {

// The library's context for a key list: all that its comparison and windows read.
sort::SortContext KeyContext(const std::vector<SortKey>& keys, size_t keyWidth) {
  sort::SortContext context;
  context.keyCount = static_cast<int32_t>(keys.size());
  context.keys = keys.data();
  context.keyWidth = keyWidth;
  return context;
}

}  // namespace

RecordOrder::RecordOrder(std::vector<SortKey> keys)
    : keys_(std::move(keys)),
      keyWidth_(sort::KeyWidth(keys_.data(), static_cast<int32_t>(keys_.size()))) {
  const sort::SortContext context = KeyContext(keys_, keyWidth_);
  window_.Plan(context, 0);
  secondWindow_.Plan(context, 8);
  prefixDecides_ = keyWidth_ <= 8;
  secondPrefixDecides_ = keyWidth_ <= 16;
}

int RecordOrder::Compare(const uint8_t* a, const uint8_t* b) const {
  return sort::CompareRecords(KeyContext(keys_, keyWidth_), a, b);
}

}  // namespace fixrec::filesort
