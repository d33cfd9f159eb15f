// Records moved along the cycles of a permutation: each record moves once, and several
// cursors walk at the same time so that their waits for memory overlap.
#include "sortlib/apply_permutation.h"

#include <algorithm>
#include <atomic>
#include <bit>

#include "sortlib/sort_internal.h"
#include "sortlib/worker_threads.h"

namespace fixrec::sort {
namespace {

constexpr uint32_t Cleared = UINT32_MAX;  // an index no table can have
constexpr uint32_t MovedMark = 0x80000000u;

// Rewrites the marks equal to `from` to `to`, flagged so that a later move in the same
// pass cannot match them again.
inline void MoveMarks(int32_t* marks, int32_t markCount, uint32_t from, uint32_t to) {
  for (int32_t m = 0; m < markCount; ++m) {
    if (static_cast<uint32_t>(marks[m]) == from) {
      marks[m] = static_cast<int32_t>(to | MovedMark);
    }
  }
}

// Cursors that move records at the same time, and the buffer space they may share: each
// cursor waits on its own records, which lie anywhere, so their waits overlap.
constexpr size_t MostCursors = 16;
constexpr size_t CursorBufferBytes = size_t{64} << 10;

// One walk along a cycle of the permutation: from its start, whose record waits in the
// cursor's buffer, filling each hole with the record that belongs there, until the record
// needed is one that waits in a buffer.
struct Cursor {
  size_t start;
  size_t hole;
  size_t source;  // the position whose record belongs in the hole
  bool moving;
};

// Moves record indices[p] to position p for every p, and rewrites the marks. Cursors
// start in batches at positions not yet moved; all starts of a batch are cleared before
// any record moves, so a cursor that reaches a start knows its record waits in a buffer.
// The cursors of a batch cut its cycles into pieces and walk them in turn, and every
// record moves once. Needs at most 64 KiB of buffers (one record at the least);
// returns SORT_OUT_OF_MEMORY, with nothing moved, when they cannot be obtained.
int32_t MoveOnOneThread(uint32_t* indices, uint8_t* table, size_t recordLength, size_t recordCount,
                        int32_t* marks, int32_t markCount) {
  const size_t cursorLimit = std::clamp<size_t>(CursorBufferBytes / recordLength, 1, MostCursors);
  WorkArea buffers = ObtainWorkArea(cursorLimit * recordLength);
  if (!buffers) return SORT_OUT_OF_MEMORY;
  auto record = [&](size_t position) { return table + position * recordLength; };
  Cursor cursors[MostCursors];
  for (size_t next = 0;;) {
    size_t cursorCount = 0;
    for (; cursorCount < cursorLimit && next < recordCount; ++next) {
      if (indices[next] == Cleared) continue;
      cursors[cursorCount] = {next, next, indices[next], true};
      std::memcpy(buffers.get() + cursorCount * recordLength, record(next), recordLength);
      indices[next] = Cleared;
      ++cursorCount;
    }
    if (cursorCount == 0) break;
    for (size_t moving = cursorCount; moving > 0;) {
      for (size_t k = 0; k < cursorCount; ++k) {
        Cursor& cursor = cursors[k];
        if (!cursor.moving) continue;
        const size_t source = cursor.source;
        if (indices[source] == Cleared) {  // a start of this batch: its record waits
          size_t owner = 0;
          while (cursors[owner].start != source) ++owner;
          std::memcpy(record(cursor.hole), buffers.get() + owner * recordLength, recordLength);
          MoveMarks(marks, markCount, static_cast<uint32_t>(source),
                    static_cast<uint32_t>(cursor.hole));
          cursor.moving = false;
          --moving;
          continue;
        }
        std::memcpy(record(cursor.hole), record(source), recordLength);
        MoveMarks(marks, markCount, static_cast<uint32_t>(source),
                  static_cast<uint32_t>(cursor.hole));
        cursor.hole = source;
        cursor.source = indices[source];
        indices[source] = Cleared;
        // Both wanted when this cursor's turn comes again.
        __builtin_prefetch(record(cursor.source));
        __builtin_prefetch(&indices[cursor.source]);
      }
    }
  }
  buffers.reset();
  for (int32_t m = 0; m < markCount; ++m) {
    marks[m] = static_cast<int32_t>(static_cast<uint32_t>(marks[m]) & ~MovedMark);
  }
  return SORT_OK;
}

// ---- Several threads --------------------------------------------------------------------
// The positions that are multiples of a stride (the cuts) cut every cycle through them into
// segments. Before any record moves, the record at each cut is copied into a buffer of its
// own; a segment then runs from its cut along the cycle to the next cut, filling each hole
// with the record that belongs there and its last hole from that cut's buffer. Segments are
// disjoint, so the threads that walk them share nothing but the buffers, all filled before
// any walk starts and each read by the one walk that ends at it. A cycle through no cut (a
// short one, mostly) is moved afterwards by the thread in whose share its smallest position
// lies; one that is long as well is left to a last pass on one thread.
// The cut stride: a power of two of at least 64, and at least the record length, so that the
// buffers take at most one byte per record.
inline size_t CutStride(size_t recordLength) {
  return std::bit_ceil(std::max<size_t>(64, recordLength));
}

// A check of whether a position is the smallest of its cycle gives up after this many
// steps, leaving the cycle to the last pass.
constexpr size_t LongestCheck = 1024;

class SegmentMove {
 public:
  // `buffers` holds BufferCount records.
  SegmentMove(uint32_t* indices, uint8_t* table, size_t recordLength, size_t recordCount,
              size_t parts, size_t cursorLimit, uint8_t* buffers, WorkerThreads& threads)
      : indices_(indices),
        table_(table),
        recordLength_(recordLength),
        recordCount_(recordCount),
        parts_(parts),
        cursorLimit_(cursorLimit),
        stride_(CutStride(recordLength)),
        cutBuffers_(buffers + parts * recordLength),
        cycleBuffers_(buffers),
        threads_(threads) {}

  // One record per cut, and one per part for the cycles through no cut.
  static size_t BufferCount(size_t recordCount, size_t recordLength, size_t parts) {
    return parts + (recordCount + CutStride(recordLength) - 1) / CutStride(recordLength);
  }

  void Run() {
    const size_t cuts = (recordCount_ + stride_ - 1) / stride_;
    auto keepCuts = [&](size_t part) {
      for (size_t c = PartStart(cuts, parts_, part); c < PartStart(cuts, parts_, part + 1); ++c) {
        std::memcpy(CutBuffer(c), Record(c * stride_), recordLength_);
      }
    };
    threads_.Run(parts_, keepCuts);
    // Segments are disjoint, so they may be cut into any number of parts.
    const size_t walkParts = std::min(PartsPerThread * parts_, cuts);
    auto walkSegments = [&](size_t part) {
      WalkSegments(PartStart(cuts, walkParts, part), PartStart(cuts, walkParts, part + 1));
    };
    threads_.Run(walkParts, walkSegments);
    auto moveUncut = [&](size_t part) {
      MoveUncutCycles(PartStart(recordCount_, parts_, part),
                      PartStart(recordCount_, parts_, part + 1), CycleBuffer(part));
    };
    threads_.Run(parts_, moveUncut);
    // The long cycles through no cut, moved on one thread from the first position of one,
    // which the threads look for in their shares.
    size_t firstLeft[SORT_MAX_THREAD_COUNT];
    auto findLeft = [&](size_t part) {
      const size_t end = PartStart(recordCount_, parts_, part + 1);
      size_t p = PartStart(recordCount_, parts_, part);
      while (p < end && (Load(p) == Cleared || Load(p) == p)) ++p;
      firstLeft[part] = p < end ? p : recordCount_;
    };
    threads_.Run(parts_, findLeft);
    const size_t from = *std::min_element(firstLeft, firstLeft + parts_);
    for (size_t p = from; p < recordCount_; ++p) {
      if (Load(p) != Cleared && Load(p) != p) MoveCycle(p, CycleBuffer(0));
    }
  }

 private:
  struct Walk {
    size_t hole;
    size_t source;  // the position whose record belongs in the hole
  };

  uint8_t* Record(size_t position) const { return table_ + position * recordLength_; }
  uint8_t* CutBuffer(size_t cut) const { return cutBuffers_ + cut * recordLength_; }
  uint8_t* CycleBuffer(size_t part) const { return cycleBuffers_ + part * recordLength_; }
  // The indices are read by other threads while a cycle through no cut moves.
  uint32_t Load(size_t p) const {
    return std::atomic_ref(indices_[p]).load(std::memory_order_relaxed);
  }
  void Store(size_t p, uint32_t value) const {
    std::atomic_ref(indices_[p]).store(value, std::memory_order_relaxed);
  }

  // Walks the segments that start at cuts [first, end), several at a time so that their
  // waits for memory overlap.
  void WalkSegments(size_t first, size_t end) const {
    Walk walks[MostCursors];
    size_t active = 0;
    size_t next = first;
    for (; active < cursorLimit_ && next < end; ++active, ++next) walks[active] = Begin(next);
    while (active > 0) {
      for (size_t k = 0; k < active;) {
        if (Step(walks[k])) {
          ++k;
        } else if (next < end) {
          walks[k] = Begin(next++);
        } else {
          walks[k] = walks[--active];
        }
      }
    }
  }

  Walk Begin(size_t cut) const {
    const size_t position = cut * stride_;
    const Walk walk{position, indices_[position]};
    indices_[position] = Cleared;
    return walk;
  }

  // One move of a walk; false when its segment has ended.
  bool Step(Walk& walk) const {
    const size_t source = walk.source;
    if ((source & (stride_ - 1)) == 0) {  // the next cut: its record waits in its buffer
      std::memcpy(Record(walk.hole), CutBuffer(source / stride_), recordLength_);
      return false;
    }
    std::memcpy(Record(walk.hole), Record(source), recordLength_);
    walk.hole = source;
    walk.source = indices_[source];
    indices_[source] = Cleared;
    __builtin_prefetch(Record(walk.source));
    __builtin_prefetch(&indices_[walk.source]);
    return true;
  }

  // Moves every cycle that no segment walked and whose smallest position lies in
  // [first, end), unless it is too long to check; `buffer` holds one record.
  void MoveUncutCycles(size_t first, size_t end, uint8_t* buffer) const {
    for (size_t p = first; p < end; ++p) {
      uint32_t next = Load(p);
      if (next == Cleared || next == p) continue;
      size_t steps = 0;
      while (next != p && next != Cleared && next > p && ++steps < LongestCheck) {
        next = Load(next);
      }
      if (next == p) MoveCycle(p, buffer);
    }
  }

  // Moves the cycle through p, the record at p waiting in `buffer`, and marks its
  // positions walked.
  void MoveCycle(size_t p, uint8_t* buffer) const {
    std::memcpy(buffer, Record(p), recordLength_);
    size_t hole = p;
    for (size_t source = Load(p); source != p; source = Load(hole)) {
      std::memcpy(Record(hole), Record(source), recordLength_);
      Store(hole, Cleared);
      hole = source;
    }
    std::memcpy(Record(hole), buffer, recordLength_);
    Store(hole, Cleared);
  }

  uint32_t* indices_;
  uint8_t* table_;
  size_t recordLength_;
  size_t recordCount_;
  size_t parts_;
  size_t cursorLimit_;
  size_t stride_;
  uint8_t* cutBuffers_;
  uint8_t* cycleBuffers_;
  WorkerThreads& threads_;
};

// The new position of every mark's record, found before the records move.
void FollowMarks(const uint32_t* indices, size_t recordCount, int32_t* marks, int32_t markCount) {
  if (markCount <= 0) return;
  int32_t moved[SORT_MAX_MARK_COUNT];
  std::copy(marks, marks + markCount, moved);
  for (size_t p = 0; p < recordCount; ++p) {
    for (int32_t m = 0; m < markCount; ++m) {
      if (static_cast<uint32_t>(marks[m]) == indices[p]) moved[m] = static_cast<int32_t>(p);
    }
  }
  std::copy(moved, moved + markCount, marks);
}

}  // namespace

int32_t ApplyPermutation(uint32_t* indices, uint8_t* table, size_t recordLength, size_t recordCount,
                         int32_t* marks, int32_t markCount, WorkerThreads& threads) {
  const size_t parts = std::min(threads.Size(), recordCount / LeastRecordsPerThread);
  const size_t cursorLimit = std::clamp<size_t>(CursorBufferBytes / recordLength, 1, MostCursors);
  if (parts > 1) {
    WorkArea buffers = ObtainWorkArea(
        SegmentMove::BufferCount(recordCount, recordLength, parts) * recordLength, threads);
    if (buffers) {
      FollowMarks(indices, recordCount, marks, markCount);
      SegmentMove(indices, table, recordLength, recordCount, parts, cursorLimit, buffers.get(),
                  threads)
          .Run();
      return SORT_OK;
    }
  }
  return MoveOnOneThread(indices, table, recordLength, recordCount, marks, markCount);
}

}  // namespace fixrec::sort
