// One pass over neighbouring keys, and the reversal of a table sorted the other way.
#include "sortlib/input_run.h"

#include "sortlib/key_window.h"

namespace fixrec::sort {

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
  for (size_t i = 1; i < count && (inOrder || reversed); ++i) {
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

void ReverseRecords(const SortContext& context) {
  const size_t count = context.recordCount;
  const size_t length = context.recordLength;
  for (size_t i = 0, j = count - 1; i < j; ++i, --j) {
    SwapBytes(context.table + i * length, context.table + j * length, length);
  }
  for (int32_t m = 0; m < context.markCount; ++m) {
    const auto mark = static_cast<size_t>(context.marks[m]);
    if (mark < count) context.marks[m] = static_cast<int32_t>(count - 1 - mark);
  }
}

}  // namespace fixrec::sort
