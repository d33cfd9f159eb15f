// The merge in parts must give exactly the bytes of one merge: every part boundary falls
// where the total order (keys, then sequence, then place) puts it, also among equal keys.
#include "filesort/merge_in_parts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>

#include "filesort/record_merger.h"

namespace fixrec::filesort {
namespace {

constexpr size_t Length = 8;  // key byte, sequence number, place in the sequence (6 bytes)

// Sorted sequences held in memory, each record in its own place (order is the identity).
class MemorySources : public MergeSources {
 public:
  MemorySources(const std::vector<std::vector<uint8_t>>& keys, const RecordOrder& order,
                bool laterFirst)
      : order_(order), laterFirst_(laterFirst) {
    for (size_t j = 0; j < keys.size(); ++j) {
      std::vector<uint8_t> records;
      for (size_t p = 0; p < keys[j].size(); ++p) {
        uint8_t record[Length] = {keys[j][p], static_cast<uint8_t>(j)};
        const uint64_t place = p;
        std::memcpy(record + 2, &place, 6);
        records.insert(records.end(), record, record + Length);
      }
      records_.push_back(records);
      identity_.emplace_back(keys[j].size());
      std::iota(identity_.back().begin(), identity_.back().end(), 0);
    }
  }
  size_t count() const override { return records_.size(); }
  uint64_t records(size_t j) const override { return records_[j].size() / Length; }
  const uint8_t* RecordAt(size_t j, uint64_t p, uint8_t*) const override {
    return records_[j].data() + p * Length;
  }
  void MergePart(const Cuts& from, const Cuts& to, unsigned, ByteSink& sink, int64_t offset,
                 const std::function<void(uint64_t)>& onProgress) const override {
    std::vector<RecordCursor> cursors;
    for (size_t j = 0; j < records_.size(); ++j) {
      cursors.push_back(RecordCursor::InOrder(records_[j].data(), identity_[j].data() + from[j],
                                              to[j] - from[j], Length));
    }
    GatherWriter writer(sink, 64 * Length, offset);
    MergeRecords(cursors, order_, laterFirst_, Length, writer, onProgress);
  }

 private:
  const RecordOrder& order_;
  bool laterFirst_;
  std::vector<std::vector<uint8_t>> records_;
  std::vector<std::vector<int32_t>> identity_;
};

// A sink in memory that takes writes at offsets.
class MemorySink : public ByteSink {
 public:
  void Append(iovec* pieces, int count, size_t) override {
    for (int i = 0; i < count; ++i) {
      const auto* data = static_cast<const uint8_t*>(pieces[i].iov_base);
      bytes.insert(bytes.end(), data, data + pieces[i].iov_len);
    }
  }
  int64_t Reserve(uint64_t count) override {
    const auto offset = static_cast<int64_t>(bytes.size());
    bytes.resize(bytes.size() + count);
    return offset;
  }
  void WriteAt(iovec* pieces, int count, int64_t offset) override {
    for (int i = 0; i < count; ++i) {
      std::memcpy(bytes.data() + offset, pieces[i].iov_base, pieces[i].iov_len);
      offset += static_cast<int64_t>(pieces[i].iov_len);
    }
  }
  std::vector<uint8_t> bytes;
};

// The one merge by its definition: every record, ordered by key, then sequence (reversed
// with laterFirst), then place.
std::vector<uint8_t> ExpectedMerge(const MemorySources& sources, bool laterFirst) {
  std::vector<const uint8_t*> all;
  for (size_t j = 0; j < sources.count(); ++j) {
    for (uint64_t p = 0; p < sources.records(j); ++p)
      all.push_back(sources.RecordAt(j, p, nullptr));
  }
  std::stable_sort(all.begin(), all.end(), [&](const uint8_t* a, const uint8_t* b) {
    if (a[0] != b[0]) return a[0] < b[0];
    return laterFirst ? a[1] > b[1] : a[1] < b[1];
  });
  std::vector<uint8_t> bytes;
  for (const uint8_t* record : all) bytes.insert(bytes.end(), record, record + Length);
  return bytes;
}

std::vector<uint8_t> Repeat(size_t count, uint8_t key) { return std::vector<uint8_t>(count, key); }

std::vector<uint8_t> Steps(size_t count, size_t stepLength) {
  std::vector<uint8_t> keys(count);
  for (size_t p = 0; p < count; ++p) keys[p] = static_cast<uint8_t>(p / stepLength);
  return keys;
}

struct CutCase {
  const char* name;
  std::vector<std::vector<uint8_t>> keys;  // per sequence, sorted
};

const std::vector<CutCase>& CutCases() {
  static const std::vector<CutCase> cases = {
      {"all keys equal, longest in the middle", {Repeat(40, 7), Repeat(100, 7), Repeat(30, 7)}},
      {"all keys equal, an empty sequence", {Repeat(50, 1), {}, Repeat(90, 1), Repeat(5, 1)}},
      {"long runs of equal keys", {Steps(120, 40), Steps(60, 15), Steps(90, 30)}},
      {"one sequence", {Steps(77, 10)}},
      {"distinct keys", {Steps(64, 1), Steps(64, 1)}},
  };
  return cases;
}

const std::vector<SortKey> KeyByte = {{0, 1, SORT_KEY_CHARACTERS, SORT_ASCENDING}};

TEST(CutAtSplitters, PartsMergedOneAfterAnotherGiveTheOneMerge) {
  const RecordOrder order(KeyByte);
  for (const CutCase& c : CutCases()) {
    for (bool laterFirst : {false, true}) {
      for (unsigned parts : {1u, 2u, 3u, 7u}) {
        SCOPED_TRACE(std::string(c.name) + (laterFirst ? ", later first" : "") + ", " +
                     std::to_string(parts) + " parts");
        const MemorySources sources(c.keys, order, laterFirst);
        const std::vector<Cuts> cuts = CutAtSplitters(sources, order, laterFirst, Length, parts);
        ASSERT_EQ(cuts.size(), parts + 1);
        MemorySink sink;
        for (unsigned t = 0; t < parts; ++t) {
          for (size_t j = 0; j < sources.count(); ++j) ASSERT_LE(cuts[t][j], cuts[t + 1][j]);
          sources.MergePart(cuts[t], cuts[t + 1], parts, sink, -1, {});
        }
        EXPECT_EQ(sink.bytes, ExpectedMerge(sources, laterFirst));
      }
    }
  }
}

// With every key equal the order is sequence, then place: a splitter at place p of the
// longest sequence s takes all of the sequences that come before s and none of those after.
TEST(CutAtSplitters, EqualKeysCutWholeSequencesAroundTheSplitter) {
  const RecordOrder order(KeyByte);
  const MemorySources sources({Repeat(40, 7), Repeat(100, 7), Repeat(30, 7)}, order, false);
  EXPECT_EQ(CutAtSplitters(sources, order, false, Length, 2)[1], (Cuts{40, 50, 0}));
  const MemorySources reversed({Repeat(40, 7), Repeat(100, 7), Repeat(30, 7)}, order, true);
  EXPECT_EQ(CutAtSplitters(reversed, order, true, Length, 2)[1], (Cuts{0, 50, 30}));
}

TEST(MergeInParts, ThreadsWritingTheirPartsAtOffsetsGiveTheOneMerge) {
  const RecordOrder order(KeyByte);
  const size_t count = ParallelMergeMinimum / 2;  // three sequences: enough to share
  for (bool laterFirst : {false, true}) {
    SCOPED_TRACE(laterFirst ? "later first" : "earlier first");
    const MemorySources sources({Steps(count, count / 3), Repeat(count, 0), Steps(count / 2, 99)},
                                order, laterFirst);
    MemorySink sink;
    MergeInParts(sources, order, laterFirst, Length, 4, sink);
    EXPECT_EQ(sink.bytes, ExpectedMerge(sources, laterFirst));
  }
}

}  // namespace
}  // namespace fixrec::filesort
