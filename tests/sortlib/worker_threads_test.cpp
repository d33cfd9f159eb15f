// The thread group of one call: every part of every phase runs once, a phase starts only
// when the one before has ended, helpers start once and end with the group, and a helper
// the system refuses leaves its parts to the others. Thread creation passes through a
// stand-in for pthread_create in this program, which can refuse from some helper on.
#include "sortlib/worker_threads.h"

#include <dirent.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "sort_test_support.h"

namespace {

// Threads started so far, and from which one on they are refused (-1: none).
std::atomic<int> g_created{0};
std::atomic<int> g_refuseFrom{-1};
// The stack size the last thread created asked for (0: the system's default).
std::atomic<size_t> g_stackAsked{0};

}  // namespace

// Every thread of this program is created here: passed to the next definition (the
// sanitizer's or the C library's) unless refused.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                              void* (*start)(void*), void* argument) {
  using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static const auto next = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
  // Helpers start helpers, so several threads may be here at once: the count is taken by
  // exchange, so that no two of them take the last one allowed.
  const int refuseFrom = g_refuseFrom.load();
  for (int created = g_created.load();;) {
    if (refuseFrom >= 0 && created >= refuseFrom) return EAGAIN;
    if (g_created.compare_exchange_weak(created, created + 1)) break;
  }
  size_t stack = 0;
  if (attributes != nullptr) pthread_attr_getstacksize(attributes, &stack);
  g_stackAsked = stack;
  return next(thread, attributes, start, argument);
}

namespace fixrec::test {
namespace {

// Refuses every thread after the next `allowed` for the life of the object.
class RefuseThreads {
 public:
  explicit RefuseThreads(int allowed) { g_refuseFrom = g_created.load() + allowed; }
  ~RefuseThreads() { g_refuseFrom = -1; }
};

size_t TaskCount() {
  size_t tasks = 0;
  DIR* folder = opendir("/proc/self/task");
  if (folder == nullptr) return 0;
  while (const dirent* entry = readdir(folder)) tasks += entry->d_name[0] != '.';
  closedir(folder);
  return tasks;
}

// The task count once it has come down to `expected`, or after a second: a joined thread's
// entry can outlive its join by a moment while the system reaps it.
size_t TaskCountSettledAt(size_t expected) {
  size_t tasks = TaskCount();
  for (int i = 0; i < 1000 && tasks != expected; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    tasks = TaskCount();
  }
  return tasks;
}

// Runs the phases on one group; records how often each part of each phase ran, which OS
// threads ran them, and whether a part ever ran before the phase before it had ended.
struct PhaseLog {
  std::vector<std::vector<std::atomic<int>>> runs;
  std::mutex mutex;
  std::set<long> threadIds;
  std::atomic<bool> overlapped{false};

  explicit PhaseLog(const std::vector<size_t>& phases) : runs(phases.size()) {
    for (size_t k = 0; k < phases.size(); ++k) {
      runs[k] = std::vector<std::atomic<int>>(phases[k]);
    }
  }

  void RunAll(sort::WorkerThreads& group) {
    for (size_t k = 0; k < runs.size(); ++k) {
      auto part = [&, k](size_t p) {
        if (k > 0) {
          for (const std::atomic<int>& done : runs[k - 1]) {
            if (done.load() == 0) overlapped = true;
          }
        }
        // Long enough that a thread still in a part of this phase when the next one began
        // would be seen by the parts of the next.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        runs[k][p].fetch_add(1);
        const std::lock_guard<std::mutex> lock(mutex);
        threadIds.insert(syscall(SYS_gettid));
      };
      group.Run(runs[k].size(), part);
    }
  }

  bool EveryPartRanOnce() const {
    for (const auto& phase : runs) {
      for (const std::atomic<int>& count : phase) {
        if (count.load() != 1) return false;
      }
    }
    return true;
  }
};

TEST(WorkerThreads, EveryPartOfEveryPhaseRunsOnceAfterThePhaseBeforeOnTheGroupsOwnThreads) {
  struct Case {
    const char* why;
    size_t threads;
    std::vector<size_t> phases;  // the parts of each phase in turn
  };
  const Case cases[] = {
      {"one thread runs everything on the caller", 1, {3, 1, 5}},
      {"as many parts as threads, many phases", 4, {4, 4, 4, 4, 4, 4, 4, 4}},
      {"more parts than threads: taken as threads free up", 3, {50, 7, 200}},
      {"fewer parts than threads, then more", 8, {2, 1, 30, 3}},
      {"phases without parts between others", 5, {0, 6, 0, 6}},
      {"more threads than the limit asked for", SORT_MAX_THREAD_COUNT + 50, {10, 10}},
  };
  for (const Case& c : cases) {
    const size_t before = TaskCount();
    size_t most = 1;
    for (size_t parts : c.phases) most = std::max(most, parts);
    PhaseLog log(c.phases);
    {
      sort::WorkerThreads group(c.threads);
      EXPECT_EQ(group.Size(), std::min<size_t>(c.threads, SORT_MAX_THREAD_COUNT)) << c.why;
      log.RunAll(group);
      EXPECT_LE(TaskCount(), before + std::min(most, group.Size()) - 1) << c.why;
    }
    EXPECT_TRUE(log.EveryPartRanOnce()) << c.why;
    EXPECT_FALSE(log.overlapped.load()) << c.why;
    // Threads started per phase would show as new thread ids in every phase.
    EXPECT_LE(log.threadIds.size(), std::min(most, c.threads)) << c.why;
    EXPECT_EQ(TaskCountSettledAt(before), before) << c.why << ": a helper outlived its group";
  }
}

TEST(WorkerThreads, RefusedHelpersLeaveTheirPartsToTheThreadsThatExist) {
  struct Case {
    const char* why;
    int allowed;  // helpers the system grants
  };
  const Case cases[] = {
      {"no helper at all: the caller runs every part", 0},
      {"one of seven: the caller's second start and the first helper's own are refused", 1},
      {"two of seven helpers", 2},
      {"five of seven: refused among the starts the helpers make themselves", 5},
  };
  for (const Case& c : cases) {
    PhaseLog log({8, 40, 8});
    const int createdBefore = g_created.load();
    {
      const RefuseThreads refuse(c.allowed);
      sort::WorkerThreads group(8);
      log.RunAll(group);
    }
    EXPECT_EQ(g_created.load() - createdBefore, c.allowed) << c.why;
    EXPECT_TRUE(log.EveryPartRanOnce()) << c.why;
    EXPECT_FALSE(log.overlapped.load()) << c.why;
    EXPECT_LE(log.threadIds.size(), static_cast<size_t>(c.allowed) + 1) << c.why;
  }
}

// A group given a stack size gives it to every helper, and the sort entries give theirs the
// library's size, not the system's default (whose stacks the C library maps anew for every
// call beyond the first few).
TEST(WorkerThreads, HelpersRunOnTheStacksTheirGroupAsksFor) {
  constexpr size_t Asked = size_t{1} << 20;
  const pthread_t caller = pthread_self();
  std::mutex mutex;
  std::vector<size_t> sizes;  // of the helpers that ran a part
  auto part = [&](size_t) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    if (pthread_equal(pthread_self(), caller)) return;
    pthread_attr_t attributes;
    size_t size = 0;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
      pthread_attr_getstacksize(&attributes, &size);
      pthread_attr_destroy(&attributes);
    }
    const std::lock_guard<std::mutex> lock(mutex);
    sizes.push_back(size);
  };
  {
    sort::WorkerThreads group(4, Asked);
    group.Run(24, part);
  }
  ASSERT_FALSE(sizes.empty());
  for (size_t size : sizes) {
    EXPECT_GE(size, Asked / 2);  // the guard page may come out of it
    EXPECT_LT(size, 2 * Asked);
  }

  const SortKey key{0, 4, SORT_KEY_UNSIGNED, SORT_ASCENDING};
  constexpr int32_t Count = 4 * 32768;
  std::vector<uint8_t> table(size_t{4} * Count);
  for (int32_t i = 0; i < Count; ++i) {
    const uint32_t value = static_cast<uint32_t>(i) * 2654435761u;
    std::memcpy(&table[size_t(i) * 4], &value, 4);
  }
  std::vector<int32_t> order(Count);
  for (const bool moved : {false, true}) {
    const int createdBefore = g_created.load();
    g_stackAsked = 0;
    const int32_t status =
        moved ? QuickSortFastKeysThreads(table.data(), 4, Count, 1, &key, 0, nullptr, -1, 32, 4)
              : SortOrderKeysThreads(table.data(), 4, Count, 1, &key, -1, order.data(), 4);
    ASSERT_EQ(status, SORT_OK);
    EXPECT_GT(g_created.load(), createdBefore) << (moved ? "moved" : "ordered");
    EXPECT_EQ(g_stackAsked.load(), sort::HelperStackBytes) << (moved ? "moved" : "ordered");
  }
}

// A whole sort whose helpers the system partly refuses gives the bytes of one thread.
TEST(WorkerThreads, ASortWithRefusedHelpersGivesTheOneThreadBytes) {
  const SortKey keys[] = {{0, 6, SORT_KEY_CHARACTERS, SORT_ASCENDING},
                          {6, 4, SORT_KEY_SIGNED, SORT_DESCENDING}};
  constexpr int32_t Length = 16;
  constexpr int32_t Count = 200000;
  std::vector<uint8_t> input(size_t{Length} * Count);
  uint64_t state = 12345;
  for (uint8_t& b : input) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    b = static_cast<uint8_t>((state >> 59) + 'a');
  }
  std::vector<uint8_t> one = input;
  ASSERT_EQ(QuickSortFastKeysThreads(one.data(), Length, Count, 2, keys, 0, nullptr, -1, 32, 1),
            SORT_OK);
  for (int allowed : {0, 1, 3}) {
    std::vector<uint8_t> table = input;
    std::vector<int32_t> order(Count);
    {
      const RefuseThreads refuse(allowed);
      ASSERT_EQ(
          QuickSortFastKeysThreads(table.data(), Length, Count, 2, keys, 0, nullptr, -1, 32, 6),
          SORT_OK);
      ASSERT_EQ(SortOrderKeysThreads(input.data(), Length, Count, 2, keys, -1, order.data(), 6),
                SORT_OK);
    }
    EXPECT_TRUE(table == one) << allowed << " helpers granted";
    for (int32_t p = 0; p < Count; ++p) {
      ASSERT_EQ(std::memcmp(&input[size_t(order[p]) * Length], &one[size_t(p) * Length], Length), 0)
          << allowed << " helpers granted, position " << p;
    }
  }
}

}  // namespace
}  // namespace fixrec::test
