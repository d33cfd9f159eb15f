/*
 * Merges sorted sequences of fixed-length records. A cursor hides where its records lie (file
 * segment, stream, caller's source or memory) behind one pointer to the current record, and a
 * tournament tree tells which cursor's record goes out next. Each round hands on the winner's
 * record, advances that cursor and then replays its matches; the tree must be replayed after the
 * advance because it reads the cursor's new record. Buffered cursors reuse one buffer, so whatever
 * still refers to a record must be done with it before the advance that refills.
 */
#include "filesort/record_merger.h"

#include <cstring>
#include <utility>

#include "common/prefetch.h"
#include "filesort/field_check.h"
#include "filesort/file_error.h"
#include "filesort/file_io.h"
#include "filesort/input_files.h"

namespace fixrec::filesort {

RecordCursor RecordCursor::FileSegment(int fd, uint64_t offset, uint64_t count, size_t recordLength,
                                       uint8_t* buffer, size_t bufferBytes, std::string name,
                                       bool releaseRead) {
  RecordCursor cursor;
  cursor.recordLength_ = recordLength;
  cursor.fd_ = fd;
  cursor.positional_ = true;
  cursor.releaseRead_ = releaseRead;
  cursor.offset_ = offset;
  cursor.remainingBytes_ = count * recordLength;
  cursor.buffer_ = buffer;
  // Rounded down to whole records so that none straddles two reads: 1000 bytes with records of 300
  // gives 900. The buffer must hold at least one record, or the cursor would look exhausted from
  // the start.
  cursor.bufferBytes_ = bufferBytes / recordLength * recordLength;
  cursor.name_ = std::move(name);
  cursor.Refill();
  return cursor;
}

RecordCursor RecordCursor::Stream(int fd, size_t recordLength, uint8_t* buffer, size_t bufferBytes,
                                  std::string name, FieldChecker* fields) {
  RecordCursor cursor;
  cursor.fields_ = fields;
  cursor.recordLength_ = recordLength;
  cursor.fd_ = fd;
  // The length of a stream is unknown, so this only means "not ended yet"; Refill sets it to 0 on
  // a short read.
  cursor.remainingBytes_ = UINT64_MAX;
  cursor.buffer_ = buffer;
  cursor.bufferBytes_ = bufferBytes / recordLength * recordLength;
  cursor.name_ = std::move(name);
  cursor.Refill();
  return cursor;
}

RecordCursor RecordCursor::FromSource(RecordSource& source, size_t recordLength, uint8_t* buffer,
                                      size_t bufferBytes) {
  RecordCursor cursor;
  cursor.recordLength_ = recordLength;
  cursor.source_ = &source;
  cursor.buffer_ = buffer;
  cursor.bufferBytes_ = bufferBytes / recordLength * recordLength;
  cursor.Refill();
  return cursor;
}

RecordCursor RecordCursor::InOrder(const uint8_t* records, const int32_t* order, uint64_t count,
                                   size_t recordLength) {
  RecordCursor cursor;
  cursor.recordLength_ = recordLength;
  cursor.records_ = records;
  cursor.order_ = order;
  cursor.orderEnd_ = order + count;
  // With a count of 0 the pointer stays null, which reads as exhausted, and order[0] is not
  // touched.
  if (count > 0) cursor.current_ = records + static_cast<size_t>(order[0]) * recordLength;
  return cursor;
}

// The order is kept by pointer and must outlive the cursor's use. Records in memory are not
// checked, as Advance returns before the comparison for them.
void RecordCursor::VerifyOrder(const RecordOrder* order) {
  verify_ = order;
  previous_.resize(recordLength_);
}

void RecordCursor::Refill() {
  // Cleared first, so that every way out without new bytes leaves the cursor exhausted.
  current_ = end_ = nullptr;
  if (source_ != nullptr) {
    const size_t got = source_->Read(buffer_, bufferBytes_ / recordLength_) * recordLength_;
    if (got > 0) end_ = (current_ = buffer_) + got;
    return;
  }
  if (fd_ < 0 || remainingBytes_ == 0) return;
  size_t got;
  if (positional_) {
    got = remainingBytes_ < bufferBytes_ ? static_cast<size_t>(remainingBytes_) : bufferBytes_;
    ReadAllAt(fd_, buffer_, got, offset_, name_);
    if (releaseRead_) ReleaseFileRange(fd_, offset_, got);
    offset_ += got;
    remainingBytes_ -= got;
  } else {
    got = ReadUpTo(fd_, buffer_, bufferBytes_, name_);
    if (fields_ != nullptr) fields_->Check(buffer_, got / recordLength_);
    streamBytes_ += got;
    // A short read marks the end. With records of 80 and a buffer of 800, a stream of 1650 bytes
    // arrives as 800, 800 and 50; 1650 % 80 leaves 50, so the last record is partial and the
    // cursor throws.
    if (got < bufferBytes_) {
      remainingBytes_ = 0;  // the stream has ended
      if (streamBytes_ % recordLength_ != 0) {
        ThrowPartialRecord(name_, streamBytes_, recordLength_);
      }
    }
  }
  if (got > 0) {
    current_ = buffer_;
    end_ = buffer_ + got;
  }
}

void RecordCursor::Advance() {
  const uint8_t* previous = current_;
  if (records_ != nullptr) {
    ++order_;
    current_ = order_ == orderEnd_ ? nullptr : records_ + size_t(*order_) * recordLength_;
    // The records lie scattered; ask for one a few places ahead so that it is in the cache
    // by the time it is compared and written.
    constexpr ptrdiff_t Ahead = 16;
    // The bound keeps the index inside the order: with 17 entries left, order_[16] is the last
    // one.
    if (orderEnd_ - order_ > Ahead) {
      const uint8_t* ahead = records_ + size_t(order_[Ahead]) * recordLength_;
      PrefetchForRead(ahead, recordLength_);
    }
    ++index_;
    return;
  }
  current_ += recordLength_;
  if (current_ == end_) {
    // The refill overwrites the buffer that holds the previous record, so it is copied out first.
    // Within a buffer the old pointer stays good and no copy is needed.
    if (verify_ != nullptr) {
      std::memcpy(previous_.data(), previous, recordLength_);
      previous = previous_.data();
    }
    Refill();
  }
  ++index_;
  // Equal neighbours pass. index_ counts from 0 and already belongs to the new record, so the
  // first Advance reports record 2.
  if (verify_ != nullptr && current_ != nullptr && verify_->Compare(previous, current_) > 0) {
    throw FileError("'" + name_ + "': record " + std::to_string(index_ + 1) + " is out of order");
  }
}

namespace {

// Tournament of losers: node n > 0 holds the loser of the match at n, node 0 the winner.
// Leaves are the cursors k .. 2k-1; exhausted cursors lose to every record. Each cursor's
// current record is represented by its key prefix, and records are compared in full only
// when prefixes are equal.
class LoserTree {
 public:
  // Plays all matches from the leaves up and needs at least one cursor. With three cursors the
  // leaves are 3, 4 and 5: node 2 matches cursors 1 and 2, then node 1 matches that winner with
  // cursor 0.
  LoserTree(std::vector<RecordCursor>& cursors, const RecordOrder& order, bool laterFirst)
      : cursors_(cursors),
        order_(order),
        laterFirst_(laterFirst),
        prefixDecides_(order.PrefixDecides()),
        nodes_(cursors.size()),
        prefixes_(cursors.size()) {
    const size_t k = cursors.size();
    for (size_t i = 0; i < k; ++i) Load(i);
    std::vector<size_t> winners(2 * k);
    for (size_t i = 0; i < k; ++i) winners[k + i] = i;
    for (size_t n = k - 1; n >= 1; --n) {
      const size_t a = winners[2 * n];
      const size_t b = winners[2 * n + 1];
      const bool aWins = Before(a, b);
      winners[n] = aWins ? a : b;
      nodes_[n] = aWins ? b : a;
    }
    nodes_[0] = k == 1 ? 0 : winners[1];
  }

  size_t Winner() const { return nodes_[0]; }

  // Plays the winner's new record up the tree.
  void Replay() {
    size_t winner = nodes_[0];
    Load(winner);
    // The cursor's leaf is its index plus k, and halving gives the parent. With k = 3, cursor 2
    // sits at leaf 5 and replays nodes 2 and 1; other matches are unaffected, since only this
    // record changed.
    for (size_t n = (winner + nodes_.size()) / 2; n > 0; n /= 2) {
      if (Before(nodes_[n], winner)) std::swap(nodes_[n], winner);
    }
    nodes_[0] = winner;
  }

 private:
  void Load(size_t i) {
    const uint8_t* record = cursors_[i].current();
    // The 0 for an exhausted cursor is never compared, because Before tests for null first.
    prefixes_[i] = record == nullptr ? 0 : order_.Prefix(record);
  }

  bool Before(size_t a, size_t b) const {
    const uint8_t* x = cursors_[a].current();
    const uint8_t* y = cursors_[b].current();
    if (x == nullptr) return false;
    if (y == nullptr) return true;
    if (prefixes_[a] != prefixes_[b]) return prefixes_[a] < prefixes_[b];
    if (!prefixDecides_) {
      const int c = order_.Compare(x, y);
      if (c != 0) return c < 0;
    }
    // Equal keys fall back on the cursor index, which keeps the input order of the sequences, or
    // its reverse.
    return laterFirst_ ? a > b : a < b;
  }

  std::vector<RecordCursor>& cursors_;
  const RecordOrder& order_;
  bool laterFirst_;
  bool prefixDecides_;
  std::vector<size_t> nodes_;
  std::vector<uint64_t> prefixes_;
};

constexpr uint64_t ProgressEvery = 1 << 16;

}  // namespace

void MergeRecords(std::vector<RecordCursor>& cursors, const RecordOrder& order, bool laterFirst,
                  size_t recordLength, RecordWriter& writer,
                  const std::function<void(uint64_t)>& onProgress) {
  if (cursors.empty()) return;
  if (cursors.size() == 1) {  // nothing to merge: the records go out in their order
    RecordCursor& cursor = cursors[0];
    uint64_t written = 0;
    for (const uint8_t* record; (record = cursor.current()) != nullptr;) {
      writer.Put(record, recordLength);
      // The writer may still refer to the record in the cursor's buffer, so it must write it out
      // before the refill.
      if (cursor.RefillsOnAdvance()) writer.Flush();
      cursor.Advance();
      if (++written % ProgressEvery == 0 && onProgress) onProgress(written);
    }
    writer.Flush();
    return;
  }
  LoserTree tree(cursors, order, laterFirst);
  uint64_t written = 0;
  for (;;) {
    RecordCursor& cursor = cursors[tree.Winner()];
    const uint8_t* record = cursor.current();
    // An exhausted cursor loses to any record, so one can win only when none has a record left.
    if (record == nullptr) break;  // every cursor is exhausted
    writer.Put(record, recordLength);
    if (cursor.RefillsOnAdvance()) writer.Flush();
    cursor.Advance();
    tree.Replay();
    if (++written % ProgressEvery == 0 && onProgress) onProgress(written);
  }
  writer.Flush();
}

void MergeRecords(std::vector<RecordCursor>& cursors, const RecordOrder& order, bool laterFirst,
                  const RecordCombiner& combiner, bool sourcesCombined, bool last,
                  RecordWriter& writer, const std::function<void(uint64_t)>& onProgress) {
  // The stage is begun and finished even without cursors, so the combiner sees an empty input too.
  const auto stage = combiner.Begin(writer, sourcesCombined, last);
  if (!cursors.empty()) {
    LoserTree tree(cursors, order, laterFirst);
    uint64_t taken = 0;
    for (size_t winner = tree.Winner(); cursors[winner].current() != nullptr;
         winner = tree.Winner()) {
      // No flush is needed before the advance here, as the stage reads the record during the call
      // only.
      stage->Take(cursors[winner].current(), winner);
      cursors[winner].Advance();
      tree.Replay();
      if (++taken % ProgressEvery == 0 && onProgress) onProgress(taken);
    }
  }
  // Finish may still write records the stage holds, so it must come before the flush.
  stage->Finish();
  writer.Flush();
}

}  // namespace fixrec::filesort
