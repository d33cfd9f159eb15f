// The threads of one call, shared by its phases. A phase runs work(part) for its parts, taken
// one at a time by whichever thread of the group is free (the calling thread among them), and
// ends when every part has: the next phase starts only then, as after a barrier. Helpers are
// started when a phase first needs them, each once, and end with the group, so nothing is
// kept between calls. The group obtains no memory from the heap (its state lives where the
// group does, normally on the caller's stack), so the libraries' allocation hooks still see
// every allocation a call makes. A helper the system refuses (too many threads, no memory for
// its stack) leaves its share to the threads that exist, the calling thread at least, so the
// work is done in full whatever the system grants.
#ifndef FIXREC_COMMON_THREAD_GROUP_H
#define FIXREC_COMMON_THREAD_GROUP_H

#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstddef>
#include <cstdint>

namespace fixrec {

// At most MostThreads threads, the calling thread included.
template <size_t MostThreads>
class ThreadGroup {
  static_assert(MostThreads >= 2, "a group of one thread needs no helpers");
  static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t), "a futex word");

 public:
  // A group of up to `threads` threads (clamped to 1 .. MostThreads); no helper starts yet.
  explicit ThreadGroup(size_t threads) : size_(std::clamp<size_t>(threads, 1, MostThreads)) {}
  ThreadGroup(const ThreadGroup&) = delete;
  ThreadGroup& operator=(const ThreadGroup&) = delete;

  // Ends the helpers and waits for them.
  ~ThreadGroup() {
    if (started_ == 0) return;
    stopping_ = true;
    generation_.fetch_add(1, std::memory_order_release);
    WakeAll(generation_);
    for (size_t t = 0; t < started_; ++t) pthread_join(helpers_[t].thread, nullptr);
  }

  // The threads the group may use, the calling thread included.
  size_t Size() const { return size_; }

  // Runs work(part) for every part in [0, parts) and returns when all have returned. The parts
  // run on up to min(parts, Size()) threads at once, in no fixed assignment to threads, so no
  // part may wait for another. work must not throw.
  template <class Work>
  void Run(size_t parts, Work& work) {
    Run(
        parts, [](void* state, size_t part) { (*static_cast<Work*>(state))(part); }, &work);
  }

  void Run(size_t parts, void (*run)(void* state, size_t part), void* state) {
    const size_t threads = std::min(parts, size_);
    if (threads > 1) StartHelpers(threads - 1);
    if (threads <= 1 || started_ == 0) {
      for (size_t part = 0; part < parts; ++part) run(state, part);
      return;
    }
    run_ = run;
    state_ = state;
    parts_ = parts;
    next_.store(0, std::memory_order_relaxed);
    pending_.store(static_cast<uint32_t>(started_), std::memory_order_relaxed);
    generation_.fetch_add(1, std::memory_order_release);
    WakeAll(generation_);
    TakeParts();
    for (uint32_t left; (left = pending_.load(std::memory_order_acquire)) != 0;) {
      if (!SpinWhile(pending_, left)) Sleep(pending_, left);
    }
  }

 private:
  struct Helper {
    ThreadGroup* group;
    uint32_t seen;  // the last phase it ran, or the one under way when it started
    pthread_t thread;
  };

  // Checks this many times whether a value changed before sleeping on it: a phase that ends
  // within a few microseconds of the last is then taken without a sleep and a wake-up.
  static constexpr int SpinChecks = 4096;

  // Whether `value` left `old` within the spin.
  static bool SpinWhile(const std::atomic<uint32_t>& value, uint32_t old) {
    for (int i = 0; i < SpinChecks; ++i) {
      if (value.load(std::memory_order_acquire) != old) return true;
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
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

  // Starts helpers until `helpers` run, unless the system has refused one before.
  void StartHelpers(size_t helpers) {
    helpers = std::min(helpers, MostThreads - 1);
    while (started_ < helpers && !refused_) {
      Helper& helper = helpers_[started_];
      helper.group = this;
      helper.seen = generation_.load(std::memory_order_relaxed);
      if (pthread_create(&helper.thread, nullptr, HelperMain, &helper) != 0) {
        refused_ = true;  // EAGAIN and the like: the threads that exist share the parts
        break;
      }
      ++started_;
    }
  }

  static void* HelperMain(void* argument) {
    Helper& helper = *static_cast<Helper*>(argument);
    ThreadGroup& group = *helper.group;
    for (;;) {
      uint32_t now;
      while ((now = group.generation_.load(std::memory_order_acquire)) == helper.seen) {
        if (!SpinWhile(group.generation_, helper.seen)) Sleep(group.generation_, helper.seen);
      }
      helper.seen = now;
      if (group.stopping_) return nullptr;
      group.TakeParts();
      if (group.pending_.fetch_sub(1, std::memory_order_acq_rel) == 1) WakeAll(group.pending_);
    }
  }

  void TakeParts() {
    for (size_t part; (part = next_.fetch_add(1, std::memory_order_relaxed)) < parts_;) {
      run_(state_, part);
    }
  }

  const size_t size_;
  size_t started_ = 0;
  bool refused_ = false;
  bool stopping_ = false;
  // The phase under way: set before generation_ moves on, read by helpers after.
  void (*run_)(void*, size_t) = nullptr;
  void* state_ = nullptr;
  size_t parts_ = 0;
  alignas(64) std::atomic<size_t> next_{0};          // the next part to take
  alignas(64) std::atomic<uint32_t> generation_{0};  // moves on once per phase and at the end
  alignas(64) std::atomic<uint32_t> pending_{0};     // helpers not yet done with the phase
  Helper helpers_[MostThreads - 1];
};

}  // namespace fixrec

#endif  // FIXREC_COMMON_THREAD_GROUP_H
