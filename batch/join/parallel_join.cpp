#include "batch/join/parallel_join.h"

#include <algorithm>
#include <vector>

#include "batch/join/join_cursor.h"
#include "batch/join/join_key_images.h"
#include "batch/join/joined_records.h"
#include "batch/output_stage.h"
#include "batch/parallel_output.h"
#include "filesort/run_on_threads.h"

namespace fixrec::batch {
namespace {

// Parts per thread: parts of different cost (keys of many pairs) even out among them.
constexpr size_t PartsPerThread = 4;
// Joined records are made this many bytes at a time before they are written.
constexpr size_t WriteChunkBytes = size_t{1} << 20;

// The first of `count` records of input `side` (in key order) whose key is not below the
// key image `image`.
size_t LowerBound(const JoinKeyImages& images, size_t side, const uint8_t* records, size_t count,
                  size_t length, const uint8_t* image, JoinKeyImages::Prefixes prefixes,
                  std::vector<uint8_t>& scratch) {
  size_t low = 0;
  size_t high = count;
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    const JoinKeyImages::Prefixes at =
        images.Image(side, records + middle * length, scratch.data());
    if (images.Compare(scratch.data(), at, image, prefixes) < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

}  // namespace

std::vector<JoinPart> CutJoin(const JoinPlan& join, const std::array<const uint8_t*, 2>& records,
                              const std::array<size_t, 2>& counts, size_t parts) {
  const JoinKeyImages images(join);
  const std::array<size_t, 2> lengths{join.sides[0].recordLength, join.sides[1].recordLength};
  // The cuts fall at keys of the larger input, evenly spaced among its records, each at the
  // first record of its key on both sides.
  const size_t larger = counts[1] > counts[0] ? 1 : 0;
  parts = std::max<size_t>(1, std::min(parts, counts[larger]));
  std::vector<uint8_t> cut(join.imageLength);
  std::vector<uint8_t> scratch(join.imageLength);
  std::vector<JoinPart> cuts;
  JoinPart part;
  for (size_t k = 1; k <= parts; ++k) {
    std::array<size_t, 2> end = counts;
    if (k < parts) {
      const size_t at = counts[larger] / parts * k + std::min(k, counts[larger] % parts);
      const JoinKeyImages::Prefixes prefixes =
          images.Image(larger, records[larger] + at * lengths[larger], cut.data());
      for (size_t side = 0; side < 2; ++side) {
        end[side] = LowerBound(images, side, records[side], counts[side], lengths[side], cut.data(),
                               prefixes, scratch);
      }
    }
    part.end = end;
    // A key of many records may swallow the cuts that fall inside it.
    if (part.end != part.begin) {
      cuts.push_back(part);
      part.begin = part.end;
    }
  }
  if (cuts.empty()) cuts.push_back(part);
  return cuts;
}

std::optional<JobResult> RunParallelJoin(const JoinPlan& join, const JobPlan& plan,
                                         const SideRecords& first, const SideRecords& second,
                                         unsigned threads) {
  if (threads < 2 || first.MemoryRecords() == nullptr || second.MemoryRecords() == nullptr ||
      plan.ordering != Ordering::Copy || !ReadsPlainRecords(plan) || plan.sum ||
      plan.variableRecords || !ParallelOutput::Fits(plan)) {
    return std::nullopt;
  }
  const std::array<const uint8_t*, 2> records{first.MemoryRecords(), second.MemoryRecords()};
  const std::array<size_t, 2> counts{first.MemoryRecordCount(), second.MemoryRecordCount()};
  const std::vector<JoinPart> parts = CutJoin(join, records, counts, threads * PartsPerThread);
  const auto spans = [&](const JoinPart& part, size_t side) {
    const size_t length = join.sides[side].recordLength;
    return JoinSpan(records[side] + part.begin[side] * length, part.end[side] - part.begin[side],
                    length);
  };
  // Each part's place in the output: the joined records of the parts before it.
  std::vector<uint64_t> starts(parts.size() + 1, 0);
  filesort::RunOnThreads(parts.size(), threads, [&](size_t p) {
    JoinSpan one = spans(parts[p], 0);
    JoinSpan two = spans(parts[p], 1);
    starts[p + 1] = JoinedRecords(join, one, two).CountRest();
  });
  for (size_t p = 0; p < parts.size(); ++p) starts[p + 1] += starts[p];
  const size_t length = join.joinedLength;
  OutputStage outputs(plan);
  const uint64_t total = starts.back();
  const size_t chunkRecords = std::max<size_t>(WriteChunkBytes / length, 1);
  if (total > 0 && outputs.Reserve(total * length) == 0) {
    filesort::RunOnThreads(parts.size(), threads, [&](size_t p) {
      JoinSpan one = spans(parts[p], 0);
      JoinSpan two = spans(parts[p], 1);
      JoinedRecords joined(join, one, two);
      std::vector<uint8_t> chunk(chunkRecords * length);
      auto offset = static_cast<int64_t>(starts[p] * length);
      while (const size_t made = joined.Read(chunk.data(), chunkRecords)) {
        outputs.WriteAt(chunk.data(), made * length, offset);
        offset += static_cast<int64_t>(made * length);
      }
    });
  } else if (total > 0) {
    // An output that takes records in order only (a pipe): the parts one after another.
    std::vector<uint8_t> chunk(chunkRecords * length);
    for (const JoinPart& part : parts) {
      JoinSpan one = spans(part, 0);
      JoinSpan two = spans(part, 1);
      JoinedRecords joined(join, one, two);
      while (const size_t made = joined.Read(chunk.data(), chunkRecords)) {
        for (size_t i = 0; i < made; ++i) outputs.Take(chunk.data() + i * length);
      }
    }
  }
  std::vector<std::string> empty = outputs.Finish();
  return JobResult{0, std::move(empty)};
}

}  // namespace fixrec::batch
