// Records moved along the cycles of a permutation: each record moves once, and several
// cursors walk at the same time so that their waits for memory overlap.
#include "sortlib/apply_permutation.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cassert>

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
// Each thread starts cursors at the positions of its own share of the table, but a cycle
// runs through every share, so the threads claim positions in the shared index array:
// a walk takes the position whose record it moves next (Taken), and a cursor's start is
// first Reserved, then, once its record waits in a buffer, marked with that buffer. A walk
// that reaches a marked start fills its hole from that buffer and ends. Only one walk ever
// wants a given record, so the claims never conflict but with a start: then the walk
// looks again on its next turn. A buffer is reused only after the walk that reached it has
// emptied it; every walk ends without waiting for anything but a start being buffered.
constexpr uint32_t Taken = UINT32_MAX;
constexpr uint32_t Reserved = UINT32_MAX - 1;
constexpr uint32_t BufferedStart = 0x80000000u;  // | the buffer's number

class SharedMove {
 public:
  SharedMove(uint32_t* indices, uint8_t* table, size_t recordLength, size_t recordCount,
             size_t parts, size_t cursorLimit, uint8_t* buffers)
      : indices_(indices),
        table_(table),
        recordLength_(recordLength),
        recordCount_(recordCount),
        parts_(parts),
        cursorLimit_(cursorLimit),
        buffers_(buffers) {
    for (auto& free : bufferFree_) free.store(true, std::memory_order_relaxed);
  }

  void Run() { RunParts(parts_, *this); }

  // Keeps up to cursorLimit_ walks of this part in flight: a cursor whose walk has ended
  // starts again at the next position of the part as soon as its buffer is free.
  void operator()(size_t part) {
    const size_t end = PartStart(recordCount_, parts_, part + 1);
    const size_t firstBuffer = part * cursorLimit_;
    Cursor cursors[MostCursors] = {};
    for (size_t next = PartStart(recordCount_, parts_, part);;) {
      size_t moving = 0;
      for (size_t k = 0; k < cursorLimit_; ++k) {
        Cursor& cursor = cursors[k];
        if (!cursor.moving) {
          if (next >= end || !bufferFree_[firstBuffer + k].load(std::memory_order_acquire)) {
            continue;
          }
          while (next < end && !Start(next, firstBuffer + k, cursor)) ++next;
          if (!cursor.moving) continue;
          ++next;
        }
        if (Step(cursor)) ++moving;
      }
      if (moving == 0) {
        if (next >= end) return;
        sched_yield();  // every buffer waits for a walk of another thread to empty it
      }
    }
  }

 private:
  std::atomic_ref<uint32_t> Slot(size_t position) { return std::atomic_ref(indices_[position]); }
  uint8_t* Record(size_t position) { return table_ + position * recordLength_; }
  uint8_t* Buffer(size_t number) { return buffers_ + number * recordLength_; }

  // Starts a cursor at a position not yet claimed; false when there is nothing to start
  // (claimed already, or its record is in place).
  bool Start(size_t position, size_t buffer, Cursor& cursor) {
    auto slot = Slot(position);
    uint32_t source = slot.load(std::memory_order_relaxed);
    if ((source & BufferedStart) != 0) return false;  // taken, reserved or buffered
    if (source == position) {                         // in place: nothing moves
      slot.compare_exchange_strong(source, Taken);
      return false;
    }
    if (!slot.compare_exchange_strong(source, Reserved, std::memory_order_acquire)) return false;
    std::memcpy(Buffer(buffer), Record(position), recordLength_);
    bufferFree_[buffer].store(false, std::memory_order_relaxed);
    slot.store(BufferedStart | static_cast<uint32_t>(buffer), std::memory_order_release);
    cursor = {position, position, source, true};
    return true;
  }

  // One move of a cursor; false when its walk has ended.
  bool Step(Cursor& cursor) {
    auto slot = Slot(cursor.source);
    uint32_t next = slot.load(std::memory_order_acquire);
    if (next == Reserved) return true;  // a start whose record is on its way to a buffer
    assert(next != Taken);              // only this walk wants this record
    if ((next & BufferedStart) != 0) {
      const size_t buffer = next & ~BufferedStart;
      std::memcpy(Record(cursor.hole), Buffer(buffer), recordLength_);
      slot.store(Taken, std::memory_order_relaxed);
      bufferFree_[buffer].store(true, std::memory_order_release);
      cursor.moving = false;
      return false;
    }
    if (!slot.compare_exchange_strong(next, Taken, std::memory_order_acq_rel)) return true;
    std::memcpy(Record(cursor.hole), Record(cursor.source), recordLength_);
    cursor.hole = cursor.source;
    cursor.source = next;
    __builtin_prefetch(Record(next));
    __builtin_prefetch(&indices_[next]);
    return true;
  }

  uint32_t* indices_;
  uint8_t* table_;
  size_t recordLength_;
  size_t recordCount_;
  size_t parts_;
  size_t cursorLimit_;
  uint8_t* buffers_;
  std::atomic<bool> bufferFree_[MostThreads * MostCursors];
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
                         int32_t* marks, int32_t markCount, size_t threads) {
  const size_t parts = std::min(threads, recordCount / LeastRecordsPerThread);
  const size_t cursorLimit = std::clamp<size_t>(CursorBufferBytes / recordLength, 1, MostCursors);
  if (parts > 1) {
    WorkArea buffers = ObtainWorkArea(parts * cursorLimit * recordLength);
    if (buffers) {
      FollowMarks(indices, recordCount, marks, markCount);
      SharedMove(indices, table, recordLength, recordCount, parts, cursorLimit, buffers.get())
          .Run();
      return SORT_OK;
    }
  }
  return MoveOnOneThread(indices, table, recordLength, recordCount, marks, markCount);
}

}  // namespace fixrec::sort
