// One pass over neighbouring keys, and the reversal of a table sorted the other way.
#include "sortlib/input_run.h"

#include <algorithm>

#include "sortlib/key_window.h"
#include "sortlib/worker_threads.h"

namespace fixrec::sort {
namespace {

// Records asked for this many ahead of the pass: it reads only the keys of records that
// lie apart, which the processor does not foresee on its own.
constexpr size_t ReadAhead = 64;

}  // namespace

InputRun FindInputRun(const SortContext& context, int32_t tieOrder) {
  const size_t count = context.recordCount;
  // The top eight bytes of the normalized key decide most neighbours; the whole key is
  // compared only when they are equal and the key goes on.
  KeyWindow top;
  top.Plan(context, 0);
  const bool keyGoesOn = context.keyWidth > 8;
  // A greater normalized key sorts first, so records in order have windows that do not
  // rise from one record to the next.
  bool inOrder = true;
  bool reversed = true;
  const uint8_t* record = context.table;
  uint64_t previous = top.Read(record);
  const uint8_t* keyStart = context.table + context.keys[0].position;
  for (size_t i = 1; i < count && (inOrder || reversed); ++i) {
    if (i + ReadAhead < count)
      __builtin_prefetch(keyStart + (i + ReadAhead) * context.recordLength);
    const uint8_t* next = record + context.recordLength;
    const uint64_t window = top.Read(next);
    int32_t order;  // +1 when the pair is in order, -1 when reversed, 0 equal keys
    if (window != previous) {
      order = window < previous ? 1 : -1;
    } else {
      order = keyGoesOn ? CompareRecords(context, record, next) : 0;
    }
    if (tieOrder > 0) {
      inOrder = inOrder && order > 0;
      reversed = reversed && order <= 0;
    } else {
      inOrder = inOrder && order >= 0;
      reversed = reversed && order < 0;
    }
    previous = window;
    record = next;
  }
  if (inOrder) return InputRun::InOrder;
  return reversed ? InputRun::Reversed : InputRun::Neither;
}

void ReverseRecords(const SortContext& context, size_t threads) {
  const size_t count = context.recordCount;
  const size_t length = context.recordLength;
  const size_t pairs = count / 2;
  const size_t parts = std::min(threads, 2 * pairs / LeastRecordsPerThread + 1);
  auto exchange = [&](size_t part) {
    for (size_t i = PartStart(pairs, parts, part); i < PartStart(pairs, parts, part + 1); ++i) {
      SwapBytes(context.table + i * length, context.table + (count - 1 - i) * length, length);
    }
  };
  RunParts(parts, exchange);
  for (int32_t m = 0; m < context.markCount; ++m) {
    const auto mark = static_cast<size_t>(context.marks[m]);
    if (mark < count) context.marks[m] = static_cast<int32_t>(count - 1 - mark);
  }
}

}  // namespace fixrec::sort
