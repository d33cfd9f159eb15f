// One pass over neighbouring keys, and the reversal of a table sorted the other way.
#include "sortlib/input_run.h"

#include <algorithm>
#include <atomic>

#include "sortlib/key_window.h"
#include "sortlib/worker_threads.h"

namespace fixrec::sort {
namespace {

// Records asked for this many ahead of the pass: it reads only the keys of records that
// lie apart, which the processor does not foresee on its own.
constexpr size_t ReadAhead = 64;

// The order of two neighbours: +1 when the pair is in order, -1 when reversed, 0 for
// equal keys. A greater normalized key sorts first, so records in order have windows
// that do not rise from one record to the next.
int32_t PairOrder(const SortContext& context, uint64_t previous, uint64_t window,
                  const uint8_t* record, const uint8_t* next) {
  if (window != previous) return window < previous ? 1 : -1;
  return context.keyWidth > 8 ? -CompareRecords(context, record, next) : 0;
}

// The run that the first pair begins: with tie -1 and 0, equal neighbours are in order
// and end a reverse run; with tie 1 (equal keys reversed) they end an ordered run and
// belong to a reverse one. Exactly one run is still possible after any first pair.
struct Run {
  bool inOrder;
  int32_t tieOrder;

  bool KeptBy(int32_t order) const {
    if (inOrder) return tieOrder > 0 ? order > 0 : order >= 0;
    return tieOrder > 0 ? order <= 0 : order < 0;
  }
};

// Whether every pair of neighbours from (from - 1, from) up to the record before `to`
// keeps the run. `read` gives a record's window; pairs of equal windows, which are rare,
// go the slow way through the whole key.
template <typename ReadWindow>
bool RunGoesOn(const SortContext& context, const Run& run, size_t from, size_t to,
               const ReadWindow& read) {
  if (from >= to) return true;
  const size_t length = context.recordLength;
  const uint8_t* record = context.table + (from - 1) * length;
  const uint8_t* keyStart = context.table + context.keys[0].position;
  uint64_t previous = read(record);
  for (size_t i = from; i < to; ++i) {
    if (i + ReadAhead < to) __builtin_prefetch(keyStart + (i + ReadAhead) * length);
    const uint8_t* next = record + length;
    const uint64_t window = read(next);
    if (window != previous) {
      if ((window < previous) != run.inOrder) return false;
    } else if (!run.KeptBy(PairOrder(context, previous, window, record, next))) {
      return false;
    }
    previous = window;
    record = next;
  }
  return true;
}

// Pairs checked on the calling thread before any other thread is asked: most tables that are
// neither show it within them. The rest is checked in pieces of PairsPerPiece, taken as the
// group's threads free up; a piece not yet begun is skipped once one has found the run broken.
constexpr size_t PairsAlone = size_t{1} << 15;
constexpr size_t PairsPerPiece = size_t{1} << 14;

// RunGoesOn on the threads of the group.
template <typename ReadWindow>
bool RunGoesOnThreads(const SortContext& context, const Run& run, size_t from, size_t to,
                      const ReadWindow& read, WorkerThreads& threads) {
  const size_t alone = std::min(to, from + PairsAlone);
  if (!RunGoesOn(context, run, from, alone, read)) return false;
  const size_t rest = to - alone;
  const size_t pieces = (rest + PairsPerPiece - 1) / PairsPerPiece;
  std::atomic<bool> broken{false};
  auto check = [&](size_t piece) {
    if (broken.load(std::memory_order_relaxed)) return;
    const size_t begin = alone + PartStart(rest, pieces, piece);
    const size_t end = alone + PartStart(rest, pieces, piece + 1);
    if (!RunGoesOn(context, run, begin, end, read)) broken.store(true, std::memory_order_relaxed);
  };
  threads.Run(pieces, check);
  return !broken.load(std::memory_order_relaxed);
}

}  // namespace

InputRun FindInputRun(const SortContext& context, int32_t tieOrder, WorkerThreads& threads) {
  const size_t count = context.recordCount;
  if (count < 2) return InputRun::InOrder;
  // The top eight bytes of the normalized key decide most neighbours; the whole key is
  // compared only when they are equal and the key goes on.
  KeyWindow top;
  top.Plan(context, 0);
  const uint8_t* second = context.table + context.recordLength;
  const int32_t first =
      PairOrder(context, top.Read(context.table), top.Read(second), context.table, second);
  const Run run{first > 0 || (first == 0 && tieOrder <= 0), tieOrder};
  const InputRun found = run.inOrder ? InputRun::InOrder : InputRun::Reversed;
  const auto readAny = [&top](const uint8_t* record) { return top.Read(record); };
  if (!top.IsOneRun()) {
    return RunGoesOnThreads(context, run, 2, count, readAny, threads) ? found : InputRun::Neither;
  }
  // A key read straight from the record is read with one load of the eight bytes that end
  // where it ends; records too near the table's start for that are read the general way.
  const KeyWindow::EndingLoad load(top);
  const size_t loadFrom = std::clamp<size_t>(load.FirstRecord(context.recordLength) + 1, 2, count);
  const auto readEnding = [load](const uint8_t* record) { return load.Read(record); };
  return RunGoesOn(context, run, 2, loadFrom, readAny) &&
                 RunGoesOnThreads(context, run, loadFrom, count, readEnding, threads)
             ? found
             : InputRun::Neither;
}

void ReverseRecords(const SortContext& context, WorkerThreads& threads) {
  const size_t count = context.recordCount;
  const size_t length = context.recordLength;
  const size_t pairs = count / 2;
  const size_t parts =
      std::min(PartsPerThread * threads.Size(), 2 * pairs / LeastRecordsPerThread + 1);
  // The loop's values are taken by value: read through references they would be loaded from
  // the calling thread's stack after every exchange, from lines that thread keeps writing as
  // it runs parts of its own.
  auto exchange = [table = context.table, count, length, pairs, parts](size_t part) {
    for (size_t i = PartStart(pairs, parts, part); i < PartStart(pairs, parts, part + 1); ++i) {
      SwapBytes(table + i * length, table + (count - 1 - i) * length, length);
    }
  };
  threads.Run(parts, exchange);
  for (int32_t m = 0; m < context.markCount; ++m) {
    const auto mark = static_cast<size_t>(context.marks[m]);
    if (mark < count) context.marks[m] = static_cast<int32_t>(count - 1 - mark);
  }
}

}  // namespace fixrec::sort
