// How soon the threads of one call's group get to work: the time from a group's first phase
// to the calling thread's first part (the helper starts it makes before it works), to the end
// of that phase (4 parts per thread of 20 us of work each, taken as threads free up), and to
// the end of the group (the helpers joined). Each figure is the median of the rounds with the
// fastest and slowest beside it; every round makes a group of its own, as every call does.
//
//   group_start_bench [--threads 8,15] [--rounds 51]
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sortlib/worker_threads.h"

namespace {

double Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

constexpr size_t PartsPerThread = 4;
constexpr double PartMs = 0.02;

struct Round {
  double callerFirstPart;  // negative when the helpers took every part before the caller came
  double phase;
  double group;
};

Round TimeOneGroup(size_t threads) {
  Round round{-1, 0, 0};
  const double began = Now();
  {
    fixrec::sort::WorkerThreads group(threads, fixrec::sort::HelperStackBytes);
    const pthread_t caller = pthread_self();
    auto part = [&](size_t) {
      if (round.callerFirstPart < 0 && pthread_equal(pthread_self(), caller)) {
        round.callerFirstPart = Now() - began;
      }
      const double until = Now() + PartMs;
      while (Now() < until) {
      }
    };
    group.Run(PartsPerThread * threads, part);
    round.phase = Now() - began;
  }
  round.group = Now() - began;
  return round;
}

std::string Spread(std::vector<double> v) {
  if (v.empty()) return "none";
  std::sort(v.begin(), v.end());
  char text[80];
  std::snprintf(text, sizeof text, "%.3f [%.3f-%.3f]", v[v.size() / 2], v.front(), v.back());
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<size_t> threadCounts = {8, 15};
  int rounds = 51;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--threads") == 0) {
      threadCounts.clear();
      for (char* p = argv[i + 1]; *p != '\0';) {
        threadCounts.push_back(std::strtoul(p, &p, 10));
        if (*p == ',') ++p;
      }
    } else if (std::strcmp(argv[i], "--rounds") == 0) {
      rounds = std::max(1, std::atoi(argv[i + 1]));
    } else {
      std::fprintf(stderr, "usage: group_start_bench [--threads 8,15] [--rounds 51]\n");
      return 2;
    }
  }
  double load = 0;
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &load) != 1) load = 0;
    std::fclose(f);
  }
  std::printf("nproc %ld, load %.2f, %d rounds; ms as median [fastest-slowest]\n",
              sysconf(_SC_NPROCESSORS_ONLN), load, rounds);
  for (const size_t threads : threadCounts) {
    std::vector<double> callerFirst, phase, group;
    for (int r = 0; r < rounds; ++r) {
      const Round round = TimeOneGroup(threads);
      if (round.callerFirstPart >= 0) callerFirst.push_back(round.callerFirstPart);
      phase.push_back(round.phase);
      group.push_back(round.group);
    }
    std::printf("T=%-3zu caller's first part %s (%zu rounds)  phase %s  group %s\n", threads,
                Spread(callerFirst).c_str(), callerFirst.size(), Spread(phase).c_str(),
                Spread(group).c_str());
  }
  return 0;
}
