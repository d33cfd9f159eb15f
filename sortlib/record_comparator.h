// A callable form of CompareRecords bound to one call's key list, so that the sorts'
// inner loops can take it by value.
#pragma once

#include "sortlib/sort_internal.h"

namespace fixrec::sort {

class RecordComparator {
 public:
  explicit RecordComparator(const SortContext& context) : context_(&context) {}
  int32_t operator()(const uint8_t* a, const uint8_t* b) const {
    return CompareRecords(*context_, a, b);
  }

 private:
  const SortContext* context_;
};

}  // namespace fixrec::sort
