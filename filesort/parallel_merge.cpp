#include "filesort/parallel_merge.h"

#include <algorithm>
#include <exception>
#include <thread>

#include "filesort/merge_split.h"
#include "filesort/record_merger.h"

namespace fixrec::filesort {
namespace {

// Below this many records one thread merges faster than several start.
constexpr uint64_t kParallelMinimum = uint64_t{1} << 16;

using Cuts = std::vector<uint64_t>;  // per piece: how many of its records come before

// The record at position p of a sorted piece.
const uint8_t* RecordAt(const SortedPiece& piece, uint64_t p, size_t recordLength) {
  return piece.records + static_cast<size_t>(piece.order[p]) * recordLength;
}

// The number of records of piece j that come before position p of piece s in the total
// order.
uint64_t CountBefore(const std::vector<SortedPiece>& pieces, size_t j, size_t s, uint64_t p,
                     const RecordOrder& order, bool laterFirst, size_t recordLength) {
  if (j == s) return p;
  const auto recordAt = [&](uint64_t q) { return RecordAt(pieces[j], q, recordLength); };
  return filesort::CountBefore(pieces[j].count, recordAt, j, s,
                               RecordAt(pieces[s], p, recordLength), order, laterFirst);
}

void MergePart(const std::vector<SortedPiece>& pieces, const Cuts& from, const Cuts& to,
               const RecordOrder& order, bool laterFirst, size_t recordLength, size_t writeBuffer,
               ByteSink& sink, int64_t offset) {
  std::vector<RecordCursor> cursors;
  for (size_t j = 0; j < pieces.size(); ++j) {
    const SortedPiece& piece = pieces[j];
    cursors.push_back(
        RecordCursor::InOrder(piece.records, piece.order + from[j], to[j] - from[j], recordLength));
  }
  GatherWriter writer(sink, writeBuffer, offset);
  MergeRecords(cursors, order, laterFirst, recordLength, writer);
}

}  // namespace

void MergePieces(const std::vector<SortedPiece>& pieces, const RecordOrder& order, bool laterFirst,
                 size_t recordLength, unsigned threads, size_t writeBuffer, ByteSink& sink) {
  uint64_t total = 0;
  size_t largest = 0;
  for (size_t j = 0; j < pieces.size(); ++j) {
    total += pieces[j].count;
    if (pieces[j].count > pieces[largest].count) largest = j;
  }
  Cuts none(pieces.size(), 0);
  Cuts all(pieces.size());
  for (size_t j = 0; j < pieces.size(); ++j) all[j] = pieces[j].count;
  const int64_t base = threads > 1 && total >= kParallelMinimum && pieces[largest].count >= threads
                           ? sink.Reserve(total * recordLength)
                           : -1;
  if (base < 0) {
    MergePart(pieces, none, all, order, laterFirst, recordLength, writeBuffer, sink, -1);
    return;
  }
  std::vector<Cuts> cuts(threads + 1, none);
  cuts[threads] = all;
  for (unsigned t = 1; t < threads; ++t) {
    const uint64_t p = pieces[largest].count * t / threads;
    for (size_t j = 0; j < pieces.size(); ++j) {
      cuts[t][j] = CountBefore(pieces, j, largest, p, order, laterFirst, recordLength);
    }
  }
  std::vector<std::exception_ptr> failures(threads);
  std::vector<std::thread> pool;
  int64_t offset = base;
  for (unsigned t = 0; t < threads; ++t) {
    auto part = [&, t, offset] {
      try {
        MergePart(pieces, cuts[t], cuts[t + 1], order, laterFirst, recordLength, writeBuffer, sink,
                  offset);
      } catch (...) {
        failures[t] = std::current_exception();
      }
    };
    uint64_t records = 0;
    for (size_t j = 0; j < pieces.size(); ++j) records += cuts[t + 1][j] - cuts[t][j];
    offset += static_cast<int64_t>(records * recordLength);
    if (t + 1 < threads) {
      pool.emplace_back(part);
    } else {
      part();
    }
  }
  for (std::thread& thread : pool) thread.join();
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

}  // namespace fixrec::filesort
