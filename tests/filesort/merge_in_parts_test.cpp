// The merge in parts must give exactly the bytes of one merge: every part boundary falls
// where the total order (keys, then sequence, then place) puts it, also among equal keys.
#include "filesort/merge_in_parts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <numeric>
#include <string>

#include "filesort/file_error.h"
#include "filesort/record_merger.h"

namespace fixrec::filesort {
namespace {

constexpr size_t Length = 8;  // key byte, sequence number, place in the sequence (6 bytes)

// Sorted sequences held in memory, each record in its own place (order is the identity).
class MemorySources : public MergeSources {
 public:
  // With a combiner, every part is merged through it.
  MemorySources(const std::vector<std::vector<uint8_t>>& keys, const RecordOrder& order,
                bool laterFirst, const RecordCombiner* combiner = nullptr)
      : order_(order), laterFirst_(laterFirst), combiner_(combiner) {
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
    RecordWriter writer(sink, 64 * Length, offset);
    if (combiner_ != nullptr) {
      MergeRecords(cursors, order_, laterFirst_, *combiner_, false, true, writer, onProgress);
    } else {
      MergeRecords(cursors, order_, laterFirst_, Length, writer, onProgress);
    }
    writer.Flush();
  }

 private:
  const RecordOrder& order_;
  bool laterFirst_;
  const RecordCombiner* combiner_;
  std::vector<std::vector<uint8_t>> records_;
  std::vector<std::vector<int32_t>> identity_;
};

// A sink in memory that takes writes at offsets.
class MemorySink : public ByteSink {
 public:
  void Append(const uint8_t* data, size_t count) override {
    bytes.insert(bytes.end(), data, data + count);
  }
  int64_t Reserve(uint64_t count) override {
    const auto offset = static_cast<int64_t>(bytes.size());
    bytes.resize(bytes.size() + count);
    return offset;
  }
  void WriteAt(const uint8_t* data, size_t count, int64_t offset) override {
    std::memcpy(bytes.data() + offset, data, count);
  }
  std::vector<uint8_t> bytes;
};

// A sink that can only be appended to, as a pipe.
class AppendOnlySink : public MemorySink {
 public:
  int64_t Reserve(uint64_t) override { return -1; }
};

// Writes the first record of each group of equal keys with its place replaced by the size
// of the group; a record with a key of `failing` ends the stage with a FileError naming it.
class CountingCombiner : public RecordCombiner {
 public:
  explicit CountingCombiner(std::vector<uint8_t> failing = {}) : failing_(std::move(failing)) {}
  class CountingStage : public Stage {
   public:
    CountingStage(RecordWriter& writer, const std::vector<uint8_t>& failing)
        : writer_(writer), failing_(failing) {}
    void Take(const uint8_t* record, size_t) override {
      if (std::find(failing_.begin(), failing_.end(), record[0]) != failing_.end()) {
        throw FileError("key " + std::to_string(record[0]));
      }
      if (count_ > 0 && record[0] == kept_[0]) {
        ++count_;
        return;
      }
      Finish();
      std::memcpy(kept_, record, Length);
      count_ = 1;
    }
    uint64_t Finish() override {
      if (count_ == 0) return written_;
      std::memcpy(kept_ + 2, &count_, 6);
      writer_.Put(kept_, Length);
      count_ = 0;
      return ++written_;
    }

   private:
    RecordWriter& writer_;
    const std::vector<uint8_t>& failing_;
    uint8_t kept_[Length] = {};
    uint64_t count_ = 0;
    uint64_t written_ = 0;
  };
  std::unique_ptr<Stage> Begin(RecordWriter& writer, bool, bool) const override {
    return std::make_unique<CountingStage>(writer, failing_);
  }
  bool CombinesInParts() const override { return true; }

 private:
  std::vector<uint8_t> failing_;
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

// The one merge combined by CountingCombiner: the first record of each key, with its
// place replaced by the size of its group.
std::vector<uint8_t> ExpectedCountedMerge(const MemorySources& sources, bool laterFirst) {
  const std::vector<uint8_t> merged = ExpectedMerge(sources, laterFirst);
  std::vector<uint8_t> bytes;
  for (size_t at = 0; at < merged.size();) {
    size_t end = at;
    while (end < merged.size() && merged[end] == merged[at]) end += Length;
    bytes.insert(bytes.end(), merged.begin() + at, merged.begin() + at + 2);
    const uint64_t count = (end - at) / Length;
    bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(&count),
                 reinterpret_cast<const uint8_t*>(&count) + 6);
    at = end;
  }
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

// Every group of equal keys falls whole into one part: all the records before a cut have
// keys below those of all the records after it, in every sequence.
TEST(CutBetweenGroups, GroupsOfEqualKeysStayWithinOnePart) {
  const RecordOrder order(KeyByte);
  for (const CutCase& c : CutCases()) {
    for (unsigned parts : {1u, 2u, 3u, 7u}) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(parts) + " parts");
      const MemorySources sources(c.keys, order, false);
      const std::vector<Cuts> cuts = CutBetweenGroups(sources, order, Length, parts);
      ASSERT_EQ(cuts.size(), parts + 1);
      MemorySink sink;
      for (unsigned t = 0; t < parts; ++t) {
        int highest = -1;  // the highest key of part t
        int lowest = 256;  // the lowest key of the parts after it
        for (size_t j = 0; j < sources.count(); ++j) {
          ASSERT_LE(cuts[t][j], cuts[t + 1][j]);
          if (cuts[t + 1][j] > cuts[t][j])
            highest = std::max<int>(highest, c.keys[j][cuts[t + 1][j] - 1]);
          if (cuts[t + 1][j] < c.keys[j].size())
            lowest = std::min<int>(lowest, c.keys[j][cuts[t + 1][j]]);
        }
        EXPECT_LT(highest, lowest) << "part " << t;
        sources.MergePart(cuts[t], cuts[t + 1], parts, sink, -1, {});
      }
      EXPECT_EQ(sink.bytes, ExpectedMerge(sources, false));
    }
  }
}

std::vector<std::vector<uint8_t>> GroupedKeys(size_t count) {
  // Groups of every size, from one record to thousands, and a key in all sequences.
  std::vector<uint8_t> small(count / 2);
  for (size_t p = 0; p < small.size(); ++p) small[p] = static_cast<uint8_t>(p * 250 / small.size());
  return {Steps(count, count / 40), small, Repeat(count / 4, 100), Steps(count / 3, 997)};
}

// Combined in parts on threads, into a sink that takes ranges or one that only appends:
// the bytes of one combined merge, with every part counted in the progress.
TEST(MergeGroupsInParts, PartsCombinedOnThreadsGiveTheOneCombinedMerge) {
  const RecordOrder order(KeyByte);
  const CountingCombiner combiner;
  for (bool laterFirst : {false, true}) {
    for (unsigned threads : {1u, 2u, 5u}) {
      for (bool appendOnly : {false, true}) {
        SCOPED_TRACE(std::to_string(threads) + " threads" + (laterFirst ? ", later first" : "") +
                     (appendOnly ? ", appended" : ", ranges"));
        const MemorySources sources(GroupedKeys(ParallelMergeMinimum), order, laterFirst,
                                    &combiner);
        std::unique_ptr<MemorySink> sink =
            appendOnly ? std::make_unique<AppendOnlySink>() : std::make_unique<MemorySink>();
        uint64_t progress = 0;
        // Parts of a few thousand bytes: many more parts than threads.
        MergeGroupsInParts(sources, order, Length, threads, 4096, *sink,
                           [&](uint64_t merged) { progress = std::max(progress, merged); });
        EXPECT_EQ(sink->bytes, ExpectedCountedMerge(sources, laterFirst));
        EXPECT_GT(progress, 0u);
        EXPECT_LE(progress, ExpectedMerge(sources, laterFirst).size() / Length);
      }
    }
  }
}

// Two parts fail: the error is the first one's in order, and what reached the sink is the
// combined merge up to a point before that part's records.
TEST(MergeGroupsInParts, TheFirstFailingPartInOrderIsReportedAndNothingAfterItIsWritten) {
  const RecordOrder order(KeyByte);
  const CountingCombiner plain;
  const MemorySources plainSources(GroupedKeys(ParallelMergeMinimum), order, false, &plain);
  const std::vector<uint8_t> expected = ExpectedCountedMerge(plainSources, false);
  size_t before = 0;  // the bytes of the combined merge before the first failing key
  while (before < expected.size() && expected[before] < 120) before += Length;
  ASSERT_LT(before, expected.size());
  const CountingCombiner combiner({240, 120});
  const MemorySources sources(GroupedKeys(ParallelMergeMinimum), order, false, &combiner);
  for (unsigned threads : {1u, 4u}) {
    for (bool appendOnly : {false, true}) {
      SCOPED_TRACE(std::to_string(threads) + " threads" + (appendOnly ? ", appended" : ", ranges"));
      std::unique_ptr<MemorySink> sink =
          appendOnly ? std::make_unique<AppendOnlySink>() : std::make_unique<MemorySink>();
      try {
        MergeGroupsInParts(sources, order, Length, threads, 4096, *sink);
        ADD_FAILURE() << "no error";
      } catch (const FileError& error) {
        EXPECT_STREQ(error.what(), "key 120");
      }
      ASSERT_LE(sink->bytes.size(), before);
      EXPECT_TRUE(std::equal(sink->bytes.begin(), sink->bytes.end(), expected.begin()));
    }
  }
}

}  // namespace
}  // namespace fixrec::filesort
