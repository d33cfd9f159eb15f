// The threads of one call, shared by its phases. A phase runs work(part) for its parts, taken
// one at a time by whichever thread of the group is free (the calling thread among them), and
// ends when every part has: the next phase starts only then, as after a barrier. The caller
// waits for the parts, not for the helpers: a helper that wakes late (its core busy with other
// work) finds the phase over and waits for the next, instead of holding the call up. Helpers are
// started when a phase first needs them, each once, and end with the group, so nothing is
// kept between calls. They are started as a tree: the calling thread starts two, and each
// helper starts up to two more before it takes parts, so that the last of many helpers starts
// after a few thread starts rather than after all of them one by one, and the calling thread
// takes parts after two. The group obtains no memory from the heap (its state lives where the
// group does, normally on the caller's stack), so the libraries' allocation hooks still see
// every allocation a call makes. A helper the system refuses (too many threads, no memory for
// its stack) leaves its share to the threads that exist, the calling thread at least, so the
// work is done in full whatever the system grants.
//
// Built with FIXREC_PHASE_TRACE defined (the CMake option of that name), a group also times
// each phase and each thread's share of it, and prints them to stderr when it ends: where a
// call's time goes, the gaps between phases being the calling thread's own work.
#ifndef FIXREC_COMMON_THREAD_GROUP_H
#define FIXREC_COMMON_THREAD_GROUP_H

#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstddef>
#include <cstdint>
#ifdef FIXREC_PHASE_TRACE
#include <time.h>

#include <cstdio>
#endif

namespace fixrec {

// At most MostThreads threads, the calling thread included.
template <size_t MostThreads>
class ThreadGroup {
  static_assert(MostThreads >= 2, "a group of one thread needs no helpers");
  static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t), "a futex word");

 public:
  // A group of up to `threads` threads (clamped to 1 .. MostThreads); no helper starts yet.
  // Each helper gets a stack of `stackBytes` (0: the system's default size).
  explicit ThreadGroup(size_t threads, size_t stackBytes = 0)
      : size_(std::clamp<size_t>(threads, 1, MostThreads)), stackBytes_(stackBytes) {}
  ThreadGroup(const ThreadGroup&) = delete;
  ThreadGroup& operator=(const ThreadGroup&) = delete;

  // Ends the helpers and waits for them.
  ~ThreadGroup() {
#ifdef FIXREC_PHASE_TRACE
    PrintTrace();
#endif
    if (launched_ == 0) return;
    stopping_.store(true, std::memory_order_relaxed);
    generation_.fetch_add(2, std::memory_order_release);  // a change that opens no phase
    WakeAll(generation_);
    // Every helper's starts have been tried, and their outcomes recorded, once none is left.
    // A helper still starting others may be waiting for a core: this thread gives up its own.
    while (launching_.load(std::memory_order_acquire) != 0) sched_yield();
    size_t joined = 0;
    for (size_t t = 0; t < launched_; ++t) {
      if (!helpers_[t].running) continue;
      pthread_join(helpers_[t].thread, nullptr);
      ++joined;
    }
    if (chosenAttributes_ != nullptr) pthread_attr_destroy(chosenAttributes_);
#ifdef FIXREC_PHASE_TRACE
    std::fprintf(stderr, "  %zu helpers joined after %.3f ms\n", joined,
                 static_cast<double>(Clock() - made_) * 1e-6);
#endif
  }

  // The threads the group may use, the calling thread included.
  size_t Size() const { return size_; }

  // Runs work(part) for every part in [0, parts) and returns when all have returned. The parts
  // run on up to min(parts, Size()) threads at once, in no fixed assignment to threads, so no
  // part may wait for another. work must not throw; parts stays below 2^32.
  template <class Work>
  void Run(size_t parts, Work& work) {
    Run(
        parts, [](void* state, size_t part) { (*static_cast<Work*>(state))(part); }, &work);
  }

  void Run(size_t parts, void (*run)(void* state, size_t part), void* state) {
    const size_t threads = std::min(parts, size_);
#ifdef FIXREC_PHASE_TRACE
    BeginTrace(parts);
#endif
    if (threads > 1) StartHelpers(threads - 1);
    if (threads <= 1 || !haveHelpers_) {
      for (size_t part = 0; part < parts; ++part) run(state, part);
#ifdef FIXREC_PHASE_TRACE
      EndTrace();
#endif
      return;
    }
    run_ = run;
    state_ = state;
    parts_ = parts;
    next_.store(0, std::memory_order_relaxed);
    done_.store(0, std::memory_order_relaxed);
    generation_.fetch_add(1, std::memory_order_seq_cst);  // odd: the phase is open
    WakeAll(generation_);
    TakeParts(0);
    const auto all = static_cast<uint32_t>(parts);
    for (uint32_t done; (done = done_.load(std::memory_order_acquire)) != all;) {
      if (!SpinWhile(done_, done)) Sleep(done_, done);
    }
    // Closed (even again): a helper that enters from now on sees it and takes no part. The
    // phase's description may change once the helpers inside it have left.
    generation_.fetch_add(1, std::memory_order_seq_cst);
    while (active_.load(std::memory_order_seq_cst) != 0) Pause();
#ifdef FIXREC_PHASE_TRACE
    EndTrace();
#endif
  }

 private:
  struct Helper {
    ThreadGroup* group;
    uint32_t seen;   // the value of generation_ it last acted on, or found when it started
    size_t slot;     // 1 + its place among the helpers (0 is the calling thread)
    size_t treeEnd;  // it starts the helpers of places [slot, treeEnd)
    pthread_t thread;
    bool running;  // started: set by the thread that started it, read once all starts are over
  };

  // Checks this many times whether a value changed before sleeping on it: a phase that ends
  // within a few microseconds of the last is then taken without a sleep and a wake-up.
  static constexpr int SpinChecks = 4096;

  static void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }

  // Whether `value` left `old` within the spin.
  static bool SpinWhile(const std::atomic<uint32_t>& value, uint32_t old) {
    for (int i = 0; i < SpinChecks; ++i) {
      if (value.load(std::memory_order_acquire) != old) return true;
      Pause();
    }
    return false;
  }

  // Sleeps until `value` may have left `old` (the system's futex: no heap, no C++ runtime, so
  // that the libraries stay linkable from C). A wake-up that comes first is not lost: the
  // wait returns at once when the value has moved on already.
  static void Sleep(std::atomic<uint32_t>& value, uint32_t old) {
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&value), FUTEX_WAIT_PRIVATE, old, nullptr,
            nullptr, 0);
  }
  static void WakeAll(std::atomic<uint32_t>& value) {
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&value), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr,
            nullptr, 0);
  }

  // Starts helpers until `helpers` have been started, unless the system has refused one before.
  void StartHelpers(size_t helpers) {
    helpers = std::min(helpers, MostThreads - 1);
    if (launched_ >= helpers || refused_.load(std::memory_order_relaxed)) return;
    if (!attributesChosen_) {
      attributesChosen_ = true;
      // A size the system does not take leaves its default.
      if (stackBytes_ != 0 && pthread_attr_init(&attributes_) == 0) {
        if (pthread_attr_setstacksize(&attributes_, stackBytes_) == 0) {
          chosenAttributes_ = &attributes_;
        } else {
          pthread_attr_destroy(&attributes_);
        }
      }
    }
    // Not running until started: a helper that stops early leaves the starts below it untried.
    for (size_t t = launched_; t < helpers; ++t) helpers_[t].running = false;
    haveHelpers_ |= StartTree(launched_, helpers, generation_.load(std::memory_order_relaxed));
    launched_ = helpers;
  }

  // Starts the helpers of places [first, end): the first of them and the one in the middle,
  // each to start the rest of its half. Whether either started.
  bool StartTree(size_t first, size_t end, uint32_t seen) {
    if (first >= end) return false;
    const size_t middle = first + (end - first + 1) / 2;
    bool started = StartOne(first, middle, seen);
    if (middle < end) started |= StartOne(middle, end, seen);
    return started;
  }

  // Starts the helper of place `place`, to start those of (place, treeEnd) in turn.
  bool StartOne(size_t place, size_t treeEnd, uint32_t seen) {
    Helper& helper = helpers_[place];
    helper.group = this;
    helper.seen = seen;
    helper.slot = place + 1;
    helper.treeEnd = treeEnd;
    // Held until the helper has tried its own starts; the thread starting it holds its own
    // until after it has recorded the outcome, so the count reaches zero only when every
    // start is over.
    launching_.fetch_add(1, std::memory_order_relaxed);
    if (pthread_create(&helper.thread, chosenAttributes_, HelperMain, &helper) != 0) {
      // EAGAIN and the like: the threads that exist share the parts, and no more are asked for.
      refused_.store(true, std::memory_order_relaxed);
      launching_.fetch_sub(1, std::memory_order_release);
      return false;
    }
    helper.running = true;
    return true;
  }

  static void* HelperMain(void* argument) {
    Helper& helper = *static_cast<Helper*>(argument);
    ThreadGroup& group = *helper.group;
    if (!group.stopping_.load(std::memory_order_relaxed) &&
        !group.refused_.load(std::memory_order_relaxed)) {
      group.StartTree(helper.slot, helper.treeEnd, helper.seen);
    }
    group.launching_.fetch_sub(1, std::memory_order_release);
    for (;;) {
      uint32_t now;
      while ((now = group.generation_.load(std::memory_order_acquire)) == helper.seen) {
        if (!SpinWhile(group.generation_, helper.seen)) Sleep(group.generation_, helper.seen);
      }
      helper.seen = now;
      if (group.stopping_.load(std::memory_order_relaxed)) return nullptr;
      if ((now & 1) == 0) continue;  // a phase closed before this helper came to it
      // Inside the phase only while it is still open: the caller closes it before it waits
      // for active_ to fall to zero, so either it sees this helper or this helper sees it
      // closed.
      group.active_.fetch_add(1, std::memory_order_seq_cst);
      if (group.generation_.load(std::memory_order_seq_cst) == now) group.TakeParts(helper.slot);
      group.active_.fetch_sub(1, std::memory_order_release);
    }
  }

  // Runs parts of the phase under way on the thread in `slot` until none is left.
  void TakeParts([[maybe_unused]] size_t slot) {
#ifdef FIXREC_PHASE_TRACE
    const uint64_t began = Clock();
    size_t taken = 0;
#endif
    uint32_t ran = 0;
    for (size_t part; (part = next_.fetch_add(1, std::memory_order_relaxed)) < parts_;) {
      run_(state_, part);
      ++ran;
#ifdef FIXREC_PHASE_TRACE
      ++taken;
#endif
    }
    // The thread that completes the phase wakes the caller (itself, when it is the caller).
    if (ran != 0 && done_.fetch_add(ran, std::memory_order_acq_rel) + ran == parts_) {
      WakeAll(done_);
    }
#ifdef FIXREC_PHASE_TRACE
    if (traced_ <= MostTracedPhases && traced_ > 0) {
      trace_[traced_ - 1].busy[slot] = Clock() - began;
      trace_[traced_ - 1].taken[slot] = taken;
    }
#endif
  }

#ifdef FIXREC_PHASE_TRACE
  static constexpr size_t MostTracedPhases = 48;
  struct PhaseTrace {
    uint64_t start, end;  // ns since the group was made
    size_t parts;
    uint64_t busy[MostThreads];  // ns each thread spent on parts
    size_t taken[MostThreads];   // parts each thread ran
  };
  static uint64_t Clock() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1000000000u + static_cast<uint64_t>(t.tv_nsec);
  }
  void BeginTrace(size_t parts) {
    if (traced_ < MostTracedPhases) {
      PhaseTrace& phase = trace_[traced_];
      phase = PhaseTrace{};
      phase.start = Clock() - made_;
      phase.parts = parts;
    }
    ++traced_;
  }
  void EndTrace() {
    if (traced_ <= MostTracedPhases) trace_[traced_ - 1].end = Clock() - made_;
  }
  void PrintTrace() const {
    const double ms = 1e-6;
    std::fprintf(stderr, "group of %zu: %zu phases, %.3f ms\n", size_, traced_,
                 static_cast<double>(Clock() - made_) * ms);
    uint64_t last = 0;
    for (size_t k = 0; k < std::min(traced_, MostTracedPhases); ++k) {
      const PhaseTrace& phase = trace_[k];
      std::fprintf(stderr, "  phase %2zu after %7.3f alone: %7.3f ms, %4zu parts; busy ms:", k,
                   static_cast<double>(phase.start - last) * ms,
                   static_cast<double>(phase.end - phase.start) * ms, phase.parts);
      for (size_t t = 0; t <= launched_; ++t) {
        std::fprintf(stderr, " %.2f/%zu", static_cast<double>(phase.busy[t]) * ms, phase.taken[t]);
      }
      std::fprintf(stderr, "\n");
      last = phase.end;
    }
  }
  const uint64_t made_ = Clock();
  size_t traced_ = 0;
  PhaseTrace trace_[MostTracedPhases];
#endif

  const size_t size_;
  const size_t stackBytes_;
  // The calling thread's own: the places of helpers whose start has been asked for, whether
  // one of the helpers it started itself runs, and the attributes of every helper's thread.
  size_t launched_ = 0;
  bool haveHelpers_ = false;
  bool attributesChosen_ = false;
  pthread_attr_t attributes_;
  pthread_attr_t* chosenAttributes_ = nullptr;  // null: the system's default
  std::atomic<bool> refused_{false};
  std::atomic<bool> stopping_{false};
  std::atomic<uint32_t> launching_{0};  // helpers not yet through their own starts
  // The phase under way: set before generation_ moves on, read by helpers after.
  void (*run_)(void*, size_t) = nullptr;
  void* state_ = nullptr;
  size_t parts_ = 0;
  alignas(64) std::atomic<size_t> next_{0};  // the next part to take
  // Odd while a phase is open; moves on when one opens, when it closes, and at the end.
  alignas(64) std::atomic<uint32_t> generation_{0};
  alignas(64) std::atomic<uint32_t> done_{0};    // parts of the phase that have returned
  alignas(64) std::atomic<uint32_t> active_{0};  // helpers inside the phase
  Helper helpers_[MostThreads - 1];
};

}  // namespace fixrec

#endif  // FIXREC_COMMON_THREAD_GROUP_H
