// The sort library against what a user would pick instead, on a table of 199,999
// records of 196 bytes with about 20% repeated field values:
//   S1  ID (4-byte unsigned) descending
//   S2  CHAR(3) ascending, SIN(INT) descending, USIN(31) ascending
//   S3  CHAR(120) ascending
// Ours: QuickSortKeys (cutoff 32), QuickSortFastKeys with tie -1 and tie 0.
// Alternatives: qsort over the records, std::sort and std::stable_sort over an index
// array followed by one pass that moves the records, and memcpy of the table as floor.
// Every case restores the unsorted table outside the timed region; each case runs five
// repetitions of three calls, and the ratios compare medians.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "sortlib/sort_internal.h"
#include "sortlib/sortlib.h"
#include "table/generate_table.h"

namespace {

constexpr size_t RecordLength = 196;
constexpr size_t RecordCount = 199999;

// The demo's own table: random records with about 20% repeated field values.
const std::vector<uint8_t>& Input() {
  static const std::vector<uint8_t> table = [] {
    std::vector<uint8_t> t(RecordLength * RecordCount, 0);
    fixrec::RandomSource source;
    fixrec::SeedRandom(source, 1);
    fixrec::GenerateTable(source, reinterpret_cast<fixrec::TableRecord*>(t.data()), RecordCount,
                          20);
    return t;
  }();
  return table;
}

struct Case {
  const char* name;
  std::vector<SortKey> keys;
};
const Case Cases[] = {
    {"S1", {{0, 4, SORT_KEY_UNSIGNED, SORT_DESCENDING}}},
    {"S2",
     {{72, 3, SORT_KEY_CHARACTERS, SORT_ASCENDING},
      {4, 4, SORT_KEY_SIGNED, SORT_DESCENDING},
      {35, 31, SORT_KEY_UNSIGNED, SORT_ASCENDING}}},
    {"S3", {{75, 120, SORT_KEY_CHARACTERS, SORT_ASCENDING}}},
};

// The comparator a user would write for each case: <0 when a sorts first.
int UnsignedLe(const uint8_t* a, const uint8_t* b, size_t n) {
  for (size_t k = n; k-- > 0;) {
    if (a[k] != b[k]) return a[k] < b[k] ? -1 : 1;
  }
  return 0;
}
int UserCompare(int which, const void* pa, const void* pb) {
  const auto* a = static_cast<const uint8_t*>(pa);
  const auto* b = static_cast<const uint8_t*>(pb);
  switch (which) {
    case 0: {
      uint32_t x, y;
      std::memcpy(&x, a, 4);
      std::memcpy(&y, b, 4);
      return x > y ? -1 : (x < y ? 1 : 0);
    }
    case 1: {
      if (const int r = std::memcmp(a + 72, b + 72, 3); r != 0) return r;
      int32_t x, y;
      std::memcpy(&x, a + 4, 4);
      std::memcpy(&y, b + 4, 4);
      if (x != y) return x > y ? -1 : 1;
      return UnsignedLe(a + 35, b + 35, 31);
    }
    default:
      return std::memcmp(a + 75, b + 75, 120);
  }
}
template <int Which>
int QsortCompare(const void* a, const void* b) {
  return UserCompare(Which, a, b);
}
using QsortComparator = int (*)(const void*, const void*);
const QsortComparator QsortComparators[] = {QsortCompare<0>, QsortCompare<1>, QsortCompare<2>};

class Workspace {
 public:
  Workspace() : table_(Input().size()) {}
  void Reset(benchmark::State& state) {
    state.PauseTiming();
    std::memcpy(table_.data(), Input().data(), table_.size());
    state.ResumeTiming();
  }
  uint8_t* data() { return table_.data(); }
  std::vector<uint8_t>& table() { return table_; }

 private:
  std::vector<uint8_t> table_;
};

void RunOurs(benchmark::State& state, int which, int tie, bool fast) {
  const Case& c = Cases[which];
  Workspace work;
  for (auto _ : state) {
    work.Reset(state);
    const int32_t status =
        fast ? QuickSortFastKeys(work.data(), RecordLength, RecordCount,
                                 static_cast<int32_t>(c.keys.size()), c.keys.data(), 0, nullptr,
                                 tie, 32)
             : QuickSortKeys(work.data(), RecordLength, RecordCount,
                             static_cast<int32_t>(c.keys.size()), c.keys.data(), 0, nullptr, 32);
    if (status != SORT_OK) state.SkipWithError("sort failed");
  }
  if (SortCheckKeys(work.data(), RecordLength, RecordCount, static_cast<int32_t>(c.keys.size()),
                    c.keys.data()) != 1) {
    state.SkipWithError("result not in order");
  }
}

void RunQsort(benchmark::State& state, int which) {
  Workspace work;
  for (auto _ : state) {
    work.Reset(state);
    std::qsort(work.data(), RecordCount, RecordLength, QsortComparators[which]);
  }
}

// The index array and the output buffer are obtained once, outside the timed region: the
// strictest form of the alternative (our sorts obtain their work areas in every call).
void RunIndexSort(benchmark::State& state, int which, bool stable) {
  Workspace work;
  std::vector<uint32_t> order(RecordCount);
  std::vector<uint8_t> sorted(work.table().size(), 0);
  for (auto _ : state) {
    work.Reset(state);
    std::iota(order.begin(), order.end(), 0u);
    const uint8_t* base = work.data();
    auto less = [&](uint32_t x, uint32_t y) {
      return UserCompare(which, base + size_t{x} * RecordLength, base + size_t{y} * RecordLength) <
             0;
    };
    if (stable) {
      std::stable_sort(order.begin(), order.end(), less);
    } else {
      std::sort(order.begin(), order.end(), less);
    }
    for (size_t p = 0; p < RecordCount; ++p) {
      std::memcpy(&sorted[p * RecordLength], base + size_t{order[p]} * RecordLength, RecordLength);
    }
    benchmark::DoNotOptimize(sorted.data());
  }
}

void RunMemcpy(benchmark::State& state) {
  Workspace work;
  std::vector<uint8_t> copy(work.table().size());
  for (auto _ : state) {
    std::memcpy(copy.data(), Input().data(), copy.size());
    benchmark::DoNotOptimize(copy.data());
  }
}

// Collects the mean time of every case and prints the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (!run.error_occurred && run.aggregate_name == "median") {
        times_[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    }
  }
  void PrintRatios() const {
    std::printf("\nRatios (ours / alternative, same run):\n");
    for (const char* s : {"S1", "S2", "S3"}) {
      const std::string p = std::string(s) + "/";
      auto t = [&](const char* name) {
        auto it = times_.find(p + name);
        return it == times_.end() ? 0.0 : it->second;
      };
      std::printf(
          "%s  fast tie 0 / std::sort+move %.2f   fast tie -1 / std::stable_sort+move %.2f   "
          "quick / qsort %.2f   quick / std::sort+move %.2f\n",
          s, t("QuickSortFast_tie0") / t("std_sort_index_move"),
          t("QuickSortFast_tie-1") / t("std_stable_sort_index_move"),
          t("QuickSortKeys") / t("qsort"), t("QuickSortKeys") / t("std_sort_index_move"));
    }
  }

 private:
  std::map<std::string, double> times_;
};

void PrintFastSortPeakMemory() {
  static size_t live = 0;
  static size_t peak = 0;
  static std::map<void*, size_t> sizes;
  fixrec::sort::SetAllocationHooks(
      [](size_t bytes) -> void* {
        void* block = std::malloc(bytes);
        sizes[block] = bytes;
        live += bytes;
        peak = std::max(peak, live);
        return block;
      },
      [](void* block) {
        live -= sizes[block];
        sizes.erase(block);
        std::free(block);
      });
  std::vector<uint8_t> table = Input();
  const Case& c = Cases[1];
  for (int tie : {0, -1}) {
    peak = 0;
    QuickSortFastKeys(table.data(), RecordLength, RecordCount, 3, c.keys.data(), 0, nullptr, tie,
                      32);
    std::printf("QuickSortFastKeys S2 tie %d: peak extra memory %zu bytes (%.1f bytes/record)\n",
                tie, peak, static_cast<double>(peak) / RecordCount);
  }
  fixrec::sort::SetAllocationHooks(nullptr, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  for (int which = 0; which < 3; ++which) {
    const std::string s = Cases[which].name;
    auto add = [&](const std::string& name, auto fn) {
      benchmark::RegisterBenchmark((s + "/" + name).c_str(), fn)
          ->Unit(benchmark::kMillisecond)
          ->Iterations(3)
          ->Repetitions(5)
          ->ReportAggregatesOnly(true);
    };
    add("QuickSortKeys", [=](benchmark::State& st) { RunOurs(st, which, 0, false); });
    add("QuickSortFast_tie-1", [=](benchmark::State& st) { RunOurs(st, which, -1, true); });
    add("QuickSortFast_tie0", [=](benchmark::State& st) { RunOurs(st, which, 0, true); });
    add("qsort", [=](benchmark::State& st) { RunQsort(st, which); });
    add("std_sort_index_move", [=](benchmark::State& st) { RunIndexSort(st, which, false); });
    add("std_stable_sort_index_move", [=](benchmark::State& st) { RunIndexSort(st, which, true); });
  }
  benchmark::RegisterBenchmark("memcpy_table", RunMemcpy)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(5);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  PrintFastSortPeakMemory();
  benchmark::Shutdown();
  return 0;
}
