// The threaded sorts against a parallel stable sort and against a copy of the same bytes, on
// a list of thread counts, side by side in one process:
//   moved    QuickSortFastKeysThreads, tie -1 and tie 0, in place
//   ordered  SortOrderKeysThreads, tie -1 and tie 0 (the order only)
//   peer     std::stable_sort(std::execution::par) of an index by the same keys, then the
//            records moved by it into a second table (for "ordered": the index sort only)
//   copy     the table copied by T threads, each its part: the floor for moving bytes
//   read     the first eight bytes of every record read by T threads, each its part: the
//            floor for a pass that reads the keys (every record's cache line) and writes
//            nothing, as the in-order check does
//   in order / reversed  QuickSortFastKeysThreads tie -1 on the table sorted, and sorted the
//            other way, against the copy
// Records of 64 bytes keyed by an 8-byte character field and a 4-byte integer. Every case
// runs once per round, the rounds interleave all cases and thread counts, and each figure is
// the median of the rounds with the fastest and slowest beside it.
//
//   thread_bench [--records N] [--threads 1,2,4,8] [--rounds 5] [--before none|tbb|omp]
//                [--only ours|peer|all] [--trace yes]
// --before runs a parallel sort of that runtime on every core before the first timed call, as
// a program that used it earlier would; --only leaves the other side out, so that each can be
// timed in a process of its own; --trace prints every call with its processor time and page
// faults.
#include <omp.h>
#include <sys/resource.h>
#include <tbb/global_control.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <execution>
#include <functional>
#include <map>
#include <numeric>
#include <parallel/algorithm>
#include <string>
#include <thread>
#include <vector>

#include "sortlib/sortlib.h"
#include "thread_table.h"

namespace {

using fixrec::bench::ThreadKeys;
constexpr size_t RecordLength = fixrec::bench::ThreadRecordLength;

struct Options {
  size_t records = 1000000;
  std::vector<int> threads = {1, 2, 4, 8};
  int rounds = 5;
  std::string before = "none";
  std::string only = "all";
  bool trace = false;
};

// The user's comparator for the keys: the text bytewise, then the little-endian integer.
bool RecordBefore(const uint8_t* a, const uint8_t* b) {
  if (const int c = std::memcmp(a, b, 8); c != 0) return c < 0;
  int32_t x, y;
  std::memcpy(&x, a + 8, 4);
  std::memcpy(&y, b + 8, 4);
  return x < y;
}

double Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// The parallel stable sort of an index on T threads, and with `move` the records moved by
// it into `out`.
void PeerSort(const std::vector<uint8_t>& table, size_t count, int threads, bool move,
              std::vector<uint32_t>& index, std::vector<uint8_t>& out) {
  tbb::global_control limit(tbb::global_control::max_allowed_parallelism,
                            static_cast<size_t>(threads));
  std::iota(index.begin(), index.end(), 0u);
  const uint8_t* base = table.data();
  std::stable_sort(std::execution::par, index.begin(), index.end(), [base](uint32_t x, uint32_t y) {
    return RecordBefore(base + size_t{x} * RecordLength, base + size_t{y} * RecordLength);
  });
  if (!move) return;
  std::for_each(std::execution::par, index.begin(), index.end(), [&](const uint32_t& i) {
    const size_t p = static_cast<size_t>(&i - index.data());
    std::memcpy(out.data() + p * RecordLength, base + size_t{i} * RecordLength, RecordLength);
  });
  (void)count;
}

// What a program that used another parallel runtime earlier leaves in the process.
void RunBefore(const std::string& runtime, const std::vector<uint8_t>& table, size_t count) {
  if (runtime == "none") return;
  std::vector<uint32_t> index(count);
  std::iota(index.begin(), index.end(), 0u);
  const uint8_t* base = table.data();
  auto before = [base](uint32_t x, uint32_t y) {
    return RecordBefore(base + size_t{x} * RecordLength, base + size_t{y} * RecordLength);
  };
  if (runtime == "tbb") {
    std::stable_sort(std::execution::par, index.begin(), index.end(), before);
  } else if (runtime == "omp") {
    omp_set_num_threads(static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)));
    __gnu_parallel::stable_sort(index.begin(), index.end(), before);
  } else {
    std::fprintf(stderr, "thread_bench: --before takes none, tbb or omp\n");
    std::exit(2);
  }
}

// The table copied by `threads` threads, each its part, started and joined per copy as the
// sort's threads are per call.
void CopyOnThreads(const std::vector<uint8_t>& from, std::vector<uint8_t>& to, size_t threads) {
  auto part = [&](size_t p) {
    const size_t begin = from.size() * p / threads;
    const size_t end = from.size() * (p + 1) / threads;
    std::memcpy(to.data() + begin, from.data() + begin, end - begin);
  };
  std::vector<std::thread> helpers;
  for (size_t p = 1; p < threads; ++p) helpers.emplace_back(part, p);
  part(0);
  for (std::thread& helper : helpers) helper.join();
}

// The first word of every record read by `threads` threads, each its part, started and
// joined per read as the copy's are; the sum keeps the reads from being left out.
uint64_t ReadOnThreads(const std::vector<uint8_t>& table, size_t threads) {
  const size_t count = table.size() / RecordLength;
  std::vector<uint64_t> sums(threads);
  auto part = [&](size_t p) {
    uint64_t sum = 0;
    for (size_t i = count * p / threads; i < count * (p + 1) / threads; ++i) {
      uint64_t word;
      std::memcpy(&word, &table[i * RecordLength], 8);
      sum += word;
    }
    sums[p] = sum;
  };
  std::vector<std::thread> helpers;
  for (size_t p = 1; p < threads; ++p) helpers.emplace_back(part, p);
  part(0);
  for (std::thread& helper : helpers) helper.join();
  return std::accumulate(sums.begin(), sums.end(), uint64_t{0});
}

std::vector<int> ParseList(const char* text) {
  std::vector<int> list;
  for (const char* p = text; *p != '\0';) {
    char* end;
    list.push_back(static_cast<int>(std::strtol(p, &end, 10)));
    p = *end == ',' ? end + 1 : end;
    if (end == p && *p != '\0') break;
  }
  return list;
}

Options ParseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    if (name == "--records") {
      o.records = std::strtoull(argv[i + 1], nullptr, 10);
    } else if (name == "--threads") {
      o.threads = ParseList(argv[i + 1]);
    } else if (name == "--rounds") {
      o.rounds = std::atoi(argv[i + 1]);
    } else if (name == "--before") {
      o.before = argv[i + 1];
    } else if (name == "--trace") {
      o.trace = std::string(argv[i + 1]) == "yes";
    } else if (name == "--only") {
      o.only = argv[i + 1];
    } else {
      std::fprintf(stderr, "thread_bench: unknown option %s\n", argv[i]);
      std::exit(2);
    }
  }
  return o;
}

struct Figure {
  double median, fastest, slowest;
};

Figure Summarize(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return {times[times.size() / 2], times.front(), times.back()};
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  const size_t count = options.records;
  const auto n = static_cast<int32_t>(count);
  const std::vector<uint8_t> input = fixrec::bench::MakeThreadTable(count);
  std::vector<uint8_t> work(input.size());
  std::vector<uint8_t> out(input.size());
  std::vector<uint32_t> index(count);
  std::vector<int32_t> order(count);
  const bool ours = options.only != "peer";
  const bool peer = options.only != "ours";

  std::vector<uint8_t> sorted = input;
  QuickSortFastKeysThreads(sorted.data(), RecordLength, n, 2, ThreadKeys, 0, nullptr, -1, 32, 0);
  std::vector<uint8_t> reversed(input.size());
  for (size_t i = 0; i < count; ++i) {
    std::memcpy(&reversed[i * RecordLength], &sorted[(count - 1 - i) * RecordLength], RecordLength);
  }
  RunBefore(options.before, input, count);

  uint64_t readSum = 0;
  // case name -> thread count -> one time per round
  std::map<std::string, std::map<int, std::vector<double>>> times;
  auto time = [&](const std::string& name, int threads, const std::function<void()>& call,
                  const std::vector<uint8_t>* start) {
    if (start != nullptr) std::memcpy(work.data(), start->data(), work.size());
    rusage r0, r1;
    getrusage(RUSAGE_SELF, &r0);
    const double t0 = Now();
    call();
    const double ms = Now() - t0;
    getrusage(RUSAGE_SELF, &r1);
    times[name][threads].push_back(ms);
    if (options.trace) {
      auto us = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e3 + t.tv_usec * 1e-3;
      };
      std::printf("trace %-14s T=%-3d %8.2f ms  user %8.2f  sys %8.2f  minflt %ld\n", name.c_str(),
                  threads, ms, us(r1.ru_utime) - us(r0.ru_utime), us(r1.ru_stime) - us(r0.ru_stime),
                  r1.ru_minflt - r0.ru_minflt);
    }
  };
  for (int round = 0; round < options.rounds; ++round) {
    for (int threads : options.threads) {
      if (ours) {
        for (int tie : {-1, 0}) {
          const std::string t = tie < 0 ? "tie -1" : "tie 0";
          time(
              "moved " + t, threads,
              [&] {
                if (QuickSortFastKeysThreads(work.data(), RecordLength, n, 2, ThreadKeys, 0,
                                             nullptr, tie, 32, threads) != SORT_OK) {
                  std::abort();
                }
              },
              &input);
          time(
              "ordered " + t, threads,
              [&] {
                if (SortOrderKeysThreads(work.data(), RecordLength, n, 2, ThreadKeys, tie,
                                         order.data(), threads) != SORT_OK) {
                  std::abort();
                }
              },
              &input);
        }
        for (auto [name, table] : {std::pair{"in order", &sorted}, {"reversed", &reversed}}) {
          time(
              name, threads,
              [&] {
                QuickSortFastKeysThreads(work.data(), RecordLength, n, 2, ThreadKeys, 0, nullptr,
                                         -1, 32, threads);
              },
              table);
        }
      }
      if (peer) {
        time(
            "peer moved", threads, [&] { PeerSort(input, count, threads, true, index, out); },
            nullptr);
        time(
            "peer ordered", threads, [&] { PeerSort(input, count, threads, false, index, out); },
            nullptr);
      }
      time(
          "copy", threads, [&] { CopyOnThreads(input, out, static_cast<size_t>(threads)); },
          nullptr);
      time(
          "read", threads, [&] { readSum += ReadOnThreads(input, static_cast<size_t>(threads)); },
          nullptr);
    }
  }

  double load[3] = {};
  getloadavg(load, 3);
  std::printf("%zu records of %zu bytes, %d rounds, nproc %ld, load %.2f, before: %s%s\n", count,
              RecordLength, options.rounds, sysconf(_SC_NPROCESSORS_ONLN), load[0],
              options.before.c_str(), readSum == 1 ? " " : "");
  std::printf("%-16s %7s %9s %17s %9s %9s %9s %9s\n", "case", "threads", "ms", "fastest-slowest",
              "speed-up", "/peer", "/copy", "/read");
  for (const auto& [name, byThreads] : times) {
    const double one = byThreads.count(1) ? Summarize(byThreads.at(1)).median : 0;
    for (const auto& [threads, list] : byThreads) {
      const Figure f = Summarize(list);
      const bool moved = name.rfind("ordered", 0) != 0 && name != "peer ordered";
      const auto& peerCase = times.find(moved ? "peer moved" : "peer ordered");
      double vsPeer = 0;
      if (peerCase != times.end() && peerCase->first != name && peerCase->second.count(threads)) {
        vsPeer = f.median / Summarize(peerCase->second.at(threads)).median;
      }
      const double copy = Summarize(times["copy"][threads]).median;
      const double read = Summarize(times["read"][threads]).median;
      std::printf("%-16s %7d %9.2f %8.2f-%-8.2f %9.2f %9.2f %9.2f %9.2f\n", name.c_str(), threads,
                  f.median, f.fastest, f.slowest, one > 0 ? one / f.median : 0.0, vsPeer,
                  f.median / copy, f.median / read);
    }
  }
  return 0;
}
