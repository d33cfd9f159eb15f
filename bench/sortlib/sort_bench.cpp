// The sort library against what a user would pick instead, on a table of 199,999
// records of 196 bytes with about 20% repeated field values:
//   S1  ID (4-byte unsigned) descending
//   S2  CHAR(3) ascending, SIN(INT) descending, USIN(31) ascending
//   S3  CHAR(120) ascending
//   S0  ID ascending: the table is already in this order
// Ours: QuickSortKeys (cutoff 32), QuickSortFastKeys with tie -1 and tie 0.
// Alternatives: qsort over the records, std::sort and std::stable_sort over an index
// array followed by one pass that moves the records, and memcpy of the table as floor.
// Every case restores the unsorted table outside the timed region; each case runs five
// repetitions of three calls, and the ratios compare medians (of wall time and of CPU
// time, which a machine shared with other work disturbs less).
//
// --cold[=N] measures instead each call in a fresh process, N times per case (default
// 5): the program starts itself once per measured call, so that the sort pays for its
// own fresh work memory as the first sort of a program does, while the baselines are
// given their index array and output buffer already obtained and touched. The ratios
// compare medians of the CPU time of the call, page faults included.
//
// At the end: the peak work memory of each of our sorts per record, for every case.
//
// Typed keys: the same table with its 120-byte character field overwritten, per record,
// by fields derived from one random number of the record (so equal numbers repeat as
// the table's fields do): an 8-byte integer, an 8-byte float, a 5-byte packed decimal and
// an 11-byte decimal text, all in the same order. The fast quick sort with tie -1 on each
// of the last three is compared with the integer key in the same run, and the work
// memory per record of each on the radix (tie -1) and partition (tie 0) paths is printed.
//
// Threads: QuickSortFastKeysThreads with 1, 2 and 4 threads on 1,000,000 random records of
// 64 bytes keyed by an 8-byte character field and a 4-byte integer (wall time, since the
// work is shared among threads), and the ratios of 2 and 4 threads to 1.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "sortlib/sort_internal.h"
#include "sortlib/sortlib.h"
#include "sortlib/worker_threads.h"
#include "table/generate_table.h"
#include "thread_table.h"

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

// The table with typed fields at 75 (8-byte integer), 83 (float), 91 (packed, 5 bytes),
// 96 (decimal text, 11 bytes) and 107 (11-byte integer, the text key's width), all ordered
// alike.
const std::vector<uint8_t>& TypedInput() {
  static const std::vector<uint8_t> table = [] {
    std::vector<uint8_t> t = Input();
    for (size_t i = 0; i < RecordCount; ++i) {
      uint8_t* record = &t[i * RecordLength];
      uint64_t v;
      std::memcpy(&v, record + 35, 8);
      const int64_t number = static_cast<int64_t>(v % 2000000000) - 1000000000;
      std::memcpy(record + 75, &number, 8);
      const double real = static_cast<double>(number) / 100;
      std::memcpy(record + 83, &real, 8);
      uint64_t magnitude = static_cast<uint64_t>(number < 0 ? -number : number);
      uint8_t packed[5];
      packed[4] = static_cast<uint8_t>((magnitude % 10) << 4 | (number < 0 ? 0xD : 0xC));
      magnitude /= 10;
      for (int k = 3; k >= 0; --k) {
        packed[k] = static_cast<uint8_t>((magnitude / 10 % 10) << 4 | magnitude % 10);
        magnitude /= 100;
      }
      std::memcpy(record + 91, packed, 5);
      char text[16];
      std::snprintf(text, sizeof text, "%11.2f", static_cast<double>(number) / 100);
      std::memcpy(record + 96, text, 11);
      const uint8_t extension = number < 0 ? 0xFF : 0x00;
      std::memset(record + 107, extension, 11);
      std::memcpy(record + 107, &number, 8);
    }
    return t;
  }();
  return table;
}

struct Case {
  const char* name;
  std::vector<SortKey> keys;
};
const Case TypedCases[] = {
    {"int8", {{75, 8, SORT_KEY_SIGNED, SORT_ASCENDING}}},
    {"float8", {{83, 8, SORT_KEY_FLOAT, SORT_ASCENDING}}},
    {"packed5", {{91, 5, SORT_KEY_PACKED, SORT_ASCENDING}}},
    {"decimal11", {{96, 11, SORT_KEY_DECIMAL, SORT_ASCENDING}}},
    {"int11", {{107, 11, SORT_KEY_SIGNED, SORT_ASCENDING}}},
};
const Case Cases[] = {
    {"S1", {{0, 4, SORT_KEY_UNSIGNED, SORT_DESCENDING}}},
    {"S2",
     {{72, 3, SORT_KEY_CHARACTERS, SORT_ASCENDING},
      {4, 4, SORT_KEY_SIGNED, SORT_DESCENDING},
      {35, 31, SORT_KEY_UNSIGNED, SORT_ASCENDING}}},
    {"S3", {{75, 120, SORT_KEY_CHARACTERS, SORT_ASCENDING}}},
    {"S0", {{0, 4, SORT_KEY_UNSIGNED, SORT_ASCENDING}}},
};
constexpr int CaseCount = static_cast<int>(std::size(Cases));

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
    case 2:
      return std::memcmp(a + 75, b + 75, 120);
    default: {
      uint32_t x, y;
      std::memcpy(&x, a, 4);
      std::memcpy(&y, b, 4);
      return x < y ? -1 : (x > y ? 1 : 0);
    }
  }
}
template <int Which>
int QsortCompare(const void* a, const void* b) {
  return UserCompare(Which, a, b);
}
using QsortComparator = int (*)(const void*, const void*);
const QsortComparator QsortComparators[] = {QsortCompare<0>, QsortCompare<1>, QsortCompare<2>,
                                            QsortCompare<3>};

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

// One call of our quick sort (fast or not) on the case's keys.
int32_t SortOnce(int which, uint8_t* table, int tie, bool fast) {
  const Case& c = Cases[which];
  const auto keyCount = static_cast<int32_t>(c.keys.size());
  return fast ? QuickSortFastKeys(table, RecordLength, RecordCount, keyCount, c.keys.data(), 0,
                                  nullptr, tie, 32)
              : QuickSortKeys(table, RecordLength, RecordCount, keyCount, c.keys.data(), 0, nullptr,
                              32);
}

void RunOurs(benchmark::State& state, int which, int tie, bool fast) {
  const Case& c = Cases[which];
  Workspace work;
  for (auto _ : state) {
    work.Reset(state);
    if (SortOnce(which, work.data(), tie, fast) != SORT_OK) state.SkipWithError("sort failed");
  }
  if (SortCheckKeys(work.data(), RecordLength, RecordCount, static_cast<int32_t>(c.keys.size()),
                    c.keys.data()) != 1) {
    state.SkipWithError("result not in order");
  }
}

// The fast quick sort on one typed key of the typed table.
void RunTyped(benchmark::State& state, const Case& c, int tie) {
  std::vector<uint8_t> table(TypedInput().size());
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(table.data(), TypedInput().data(), table.size());
    state.ResumeTiming();
    if (QuickSortFastKeys(table.data(), RecordLength, RecordCount, 1, c.keys.data(), 0, nullptr,
                          tie, 32) != SORT_OK) {
      state.SkipWithError("sort failed");
    }
  }
  if (SortCheckKeys(table.data(), RecordLength, RecordCount, 1, c.keys.data()) != 1) {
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

// std::sort or std::stable_sort of an index array with the user's comparator, then one
// pass that moves the records into the output buffer.
void SortIndexAndMove(int which, bool stable, const uint8_t* base, std::vector<uint32_t>& order,
                      std::vector<uint8_t>& sorted) {
  std::iota(order.begin(), order.end(), 0u);
  auto less = [&](uint32_t x, uint32_t y) {
    return UserCompare(which, base + size_t{x} * RecordLength, base + size_t{y} * RecordLength) < 0;
  };
  if (stable) {
    std::stable_sort(order.begin(), order.end(), less);
  } else {
    std::sort(order.begin(), order.end(), less);
  }
  for (size_t p = 0; p < RecordCount; ++p) {
    std::memcpy(&sorted[p * RecordLength], base + size_t{order[p]} * RecordLength, RecordLength);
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
    SortIndexAndMove(which, stable, work.data(), order, sorted);
    benchmark::DoNotOptimize(sorted.data());
  }
}

void RunMemcpy(benchmark::State& state) {
  std::vector<uint8_t> copy(Input().size(), 0);
  for (auto _ : state) {
    std::memcpy(copy.data(), Input().data(), copy.size());
    benchmark::DoNotOptimize(copy.data());
  }
}

// ---- Threads ---------------------------------------------------------------------------
using fixrec::bench::ThreadKeys;
using fixrec::bench::ThreadRecordLength;
constexpr size_t ThreadRecordCount = 1000000;

const std::vector<uint8_t>& ThreadInput() {
  static const std::vector<uint8_t> table = fixrec::bench::MakeThreadTable(ThreadRecordCount);
  return table;
}

void RunThreads(benchmark::State& state, int threads) {
  std::vector<uint8_t> table(ThreadInput().size());
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(table.data(), ThreadInput().data(), table.size());
    state.ResumeTiming();
    if (QuickSortFastKeysThreads(table.data(), ThreadRecordLength, ThreadRecordCount, 2, ThreadKeys,
                                 0, nullptr, -1, 32, threads) != SORT_OK) {
      state.SkipWithError("sort failed");
    }
  }
}

// The floor of the thread figures: the table copied by as many threads, each its part,
// started and joined per copy as the sort's are. Work that only moves bytes gains no more
// from threads than this.
void RunThreadCopy(benchmark::State& state, size_t threads) {
  const std::vector<uint8_t>& input = ThreadInput();
  std::vector<uint8_t> copy(input.size(), 0);
  for (auto _ : state) {
    auto part = [&](size_t p) {
      const size_t begin = fixrec::sort::PartStart(input.size(), threads, p);
      const size_t end = fixrec::sort::PartStart(input.size(), threads, p + 1);
      std::memcpy(copy.data() + begin, input.data() + begin, end - begin);
    };
    fixrec::sort::WorkerThreads group(threads);
    group.Run(threads, part);
    benchmark::DoNotOptimize(copy.data());
  }
}

// Prints the ratios of one set of times, named "S1/QuickSortKeys" and so on.
void PrintRatios(const char* title, const std::map<std::string, double>& times) {
  std::printf("\nRatios (ours / alternative, same run), %s:\n", title);
  const double copy = times.count("memcpy_table") ? times.at("memcpy_table") : 0.0;
  for (const char* s : {"S1", "S2", "S3", "S0"}) {
    const std::string p = std::string(s) + "/";
    auto t = [&](const char* name) {
      auto it = times.find(p + name);
      return it == times.end() ? 0.0 : it->second;
    };
    std::printf(
        "%s  fast tie 0 / std::sort+move %.2f   fast tie -1 / std::stable_sort+move %.2f   "
        "quick / qsort %.2f   quick / std::sort+move %.2f\n",
        s, t("QuickSortFast_tie0") / t("std_sort_index_move"),
        t("QuickSortFast_tie-1") / t("std_stable_sort_index_move"), t("QuickSortKeys") / t("qsort"),
        t("QuickSortKeys") / t("std_sort_index_move"));
    if (copy > 0) {
      std::printf("%s  fast tie 0 / memcpy of the table %.2f   fast tie -1 / memcpy %.2f\n", s,
                  t("QuickSortFast_tie0") / copy, t("QuickSortFast_tie-1") / copy);
    }
  }
}

// Collects the median times of every case and prints the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (!run.error_occurred && run.aggregate_name == "median") {
        wall_[run.run_name.function_name] = run.GetAdjustedRealTime();
        cpu_[run.run_name.function_name] = run.GetAdjustedCPUTime();
      }
    }
  }
  void PrintAllRatios() const {
    PrintRatios("wall time", wall_);
    PrintRatios("CPU time", cpu_);
    PrintTypedRatios("wall time", wall_);
    PrintTypedRatios("CPU time", cpu_);
    auto t = [&](const char* name) {
      auto it = wall_.find(name);
      return it == wall_.end() ? 0.0 : it->second;
    };
    std::printf(
        "\nThreads, wall time (1,000,000 x 64 bytes): 2 threads / 1 %.2f   "
        "4 threads / 1 %.2f\n",
        t("P64/threads:2") / t("P64/threads:1"), t("P64/threads:4") / t("P64/threads:1"));
    std::printf(
        "Copy of that table, the floor for moving bytes: 2 threads / 1 %.2f   "
        "4 threads / 1 %.2f\n",
        t("P64/copy_threads:2") / t("P64/copy_threads:1"),
        t("P64/copy_threads:4") / t("P64/copy_threads:1"));
  }

  // Each typed key against the 8-byte integer key, fast quick sort, same run.
  static void PrintTypedRatios(const char* title, const std::map<std::string, double>& times) {
    std::printf("\nTyped keys / 8-byte integer key (fast quick sort, same run), %s:\n", title);
    for (const char* tie : {"tie-1", "tie0"}) {
      const auto integer = times.find(std::string("T/int8/QuickSortFast_") + tie);
      if (integer == times.end()) continue;
      for (const char* name : {"float8", "packed5", "decimal11"}) {
        const auto typed = times.find(std::string("T/") + name + "/QuickSortFast_" + tie);
        if (typed == times.end()) continue;
        std::printf("  %-10s %-6s %.2f\n", name, tie, typed->second / integer->second);
      }
      // The text key beside an integer key of its own width, which also spans two windows.
      const auto wide = times.find(std::string("T/int11/QuickSortFast_") + tie);
      const auto text = times.find(std::string("T/decimal11/QuickSortFast_") + tie);
      if (wide != times.end() && text != times.end()) {
        std::printf("  %-10s %-6s %.2f  (/ 11-byte integer key)\n", "decimal11", tie,
                    text->second / wide->second);
      }
    }
  }

 private:
  std::map<std::string, double> wall_;
  std::map<std::string, double> cpu_;
};

void PrintPeakWorkMemory() {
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
  std::printf("\nPeak work memory per record (%zu records):\n", RecordCount);
  for (int which = 0; which < CaseCount; ++which) {
    const Case& c = Cases[which];
    const auto keyCount = static_cast<int32_t>(c.keys.size());
    std::printf("%s ", c.name);
    for (int tie : {0, -1, 1}) {
      std::vector<uint8_t> table = Input();
      peak = 0;
      QuickSortFastKeys(table.data(), RecordLength, RecordCount, keyCount, c.keys.data(), 0,
                        nullptr, tie, 32);
      std::printf("  fast tie %2d: %5.1f bytes", tie, static_cast<double>(peak) / RecordCount);
    }
    std::vector<uint8_t> table = Input();
    peak = 0;
    QuickSortKeys(table.data(), RecordLength, RecordCount, keyCount, c.keys.data(), 0, nullptr, 32);
    std::printf("  quick: %5.2f bytes\n", static_cast<double>(peak) / RecordCount);
  }
  // Tie -1 takes the radix path; tie 0 meets the table's equal keys and partitions.
  for (const Case& c : TypedCases) {
    std::printf("T/%-10s", c.name);
    for (int tie : {-1, 0}) {
      std::vector<uint8_t> table = TypedInput();
      peak = 0;
      QuickSortFastKeys(table.data(), RecordLength, RecordCount, 1, c.keys.data(), 0, nullptr, tie,
                        32);
      std::printf("  fast tie %2d (%s): %5.1f bytes", tie, tie == 0 ? "partition" : "radix",
                  static_cast<double>(peak) / RecordCount);
    }
    std::printf("\n");
  }
  fixrec::sort::SetAllocationHooks(nullptr, nullptr);
}

// ---- Cold mode: one measured call in a fresh process ------------------------------------

const char* const MethodNames[] = {
    "QuickSortKeys",       "QuickSortFast_tie-1",        "QuickSortFast_tie0", "qsort",
    "std_sort_index_move", "std_stable_sort_index_move", "memcpy_table"};

double ProcessCpuMilliseconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// In a child process: one call of one method on the case's table, its CPU time printed in
// milliseconds. The table and, for the index sorts, the index array and the output
// buffer are touched before the clock starts; our sorts obtain their work areas inside.
int RunColdChild(int which, const std::string& method) {
  std::vector<uint8_t> table = Input();
  const bool indexSort = method.rfind("std_", 0) == 0;
  const bool copy = method == "memcpy_table";
  std::vector<uint32_t> order(indexSort ? RecordCount : 0, 0);
  std::vector<uint8_t> sorted(indexSort || copy ? table.size() : 0, 0);
  const double start = ProcessCpuMilliseconds();
  if (copy) {
    std::memcpy(sorted.data(), table.data(), table.size());
  } else if (method == "qsort") {
    std::qsort(table.data(), RecordCount, RecordLength, QsortComparators[which]);
  } else if (indexSort) {
    SortIndexAndMove(which, method == "std_stable_sort_index_move", table.data(), order, sorted);
  } else if (SortOnce(which, table.data(), method == "QuickSortFast_tie-1" ? -1 : 0,
                      method != "QuickSortKeys") != SORT_OK) {
    return 1;
  }
  const double elapsed = ProcessCpuMilliseconds() - start;
  benchmark::DoNotOptimize(sorted.data());
  std::printf("%.3f\n", elapsed);
  return 0;
}

// Starts this program as a cold child for one call and returns the CPU milliseconds it
// reports, or a negative value when the child fails.
double RunColdOnce(int which, const char* method) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return -1;
  const std::string argument = "--cold-child=" + std::to_string(which) + ":" + method;
  const pid_t child = fork();
  if (child == 0) {
    dup2(pipeEnds[1], STDOUT_FILENO);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    execl("/proc/self/exe", "sort_bench", argument.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeEnds[1]);
  std::string output;
  char buffer[64];
  for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) output.append(buffer, n);
  close(pipeEnds[0]);
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    return -1;
  }
  return std::atof(output.c_str());
}

int RunCold(int runs) {
  std::map<std::string, double> medians;
  std::printf("Cold: CPU ms of one call in a fresh process, median of %d processes\n", runs);
  for (int which = 0; which < CaseCount; ++which) {
    for (const char* method : MethodNames) {
      std::vector<double> times;
      for (int r = 0; r < runs; ++r) {
        const double ms = RunColdOnce(which, method);
        if (ms < 0) {
          std::fprintf(stderr, "sort_bench: cold run of %s/%s failed\n", Cases[which].name, method);
          return 1;
        }
        times.push_back(ms);
      }
      std::sort(times.begin(), times.end());
      const std::string name = std::string(Cases[which].name) + "/" + method;
      medians[name] = times[times.size() / 2];
      if (std::strcmp(method, "memcpy_table") == 0) medians[method] = medians[name];
      std::printf("  %-32s %8.2f ms  (fastest %.2f)\n", name.c_str(), medians[name], times[0]);
    }
  }
  PrintRatios("cold, CPU time", medians);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // --cold[=N] and the child runs it starts are handled before Google Benchmark's flags.
  if (argc == 2 && std::strncmp(argv[1], "--cold-child=", 13) == 0) {
    const char* text = argv[1] + 13;
    const char* colon = std::strchr(text, ':');
    if (colon == nullptr) return 2;
    return RunColdChild(std::atoi(text), colon + 1);
  }
  if (argc == 2 && std::strncmp(argv[1], "--cold", 6) == 0) {
    const int runs = argv[1][6] == '=' ? std::atoi(argv[1] + 7) : 5;
    if (runs < 1) {
      std::fprintf(stderr, "sort_bench: --cold=N needs N of at least 1\n");
      return 2;
    }
    const int status = RunCold(runs);
    PrintPeakWorkMemory();
    return status;
  }
  benchmark::Initialize(&argc, argv);
  for (int which = 0; which < CaseCount; ++which) {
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
  for (const Case& c : TypedCases) {
    for (int tie : {-1, 0}) {
      const std::string name =
          std::string("T/") + c.name + "/QuickSortFast_" + (tie == 0 ? "tie0" : "tie-1");
      benchmark::RegisterBenchmark(name.c_str(),
                                   [&c, tie](benchmark::State& st) { RunTyped(st, c, tie); })
          ->Unit(benchmark::kMillisecond)
          ->Iterations(3)
          ->Repetitions(5)
          ->ReportAggregatesOnly(true);
    }
  }
  benchmark::RegisterBenchmark("memcpy_table", RunMemcpy)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(3)
      ->Repetitions(5)
      ->ReportAggregatesOnly(true);
  // The sort and the plain copy on 1, 2 and 4 threads.
  for (int threads : {1, 2, 4}) {
    const std::string count = std::to_string(threads);
    const auto sort = [=](benchmark::State& st) { RunThreads(st, threads); };
    const auto copy = [=](benchmark::State& st) {
      RunThreadCopy(st, static_cast<size_t>(threads));
    };
    for (const auto& [name, run] : {std::pair<std::string, std::function<void(benchmark::State&)>>{
                                        "P64/threads:" + count, sort},
                                    {"P64/copy_threads:" + count, copy}}) {
      benchmark::RegisterBenchmark(name.c_str(), run)
          ->Unit(benchmark::kMillisecond)
          ->Iterations(3)
          ->Repetitions(5)
          ->UseRealTime()
          ->ReportAggregatesOnly(true);
    }
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintAllRatios();
  PrintPeakWorkMemory();
  benchmark::Shutdown();
  return 0;
}
