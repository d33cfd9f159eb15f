/*
 * Holds up to eight paths that a signal handler unlinks before it lets the signal end the process.
 * Registration claims a free slot in normal code, and the handler reads the slots without locks,
 * relying on each slot's atomic flag.
 */
#include "filesort/cleanup.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>

namespace fixrec::filesort {
namespace {

constexpr int kSlots = 8;

struct Slot {
  std::atomic<bool> used{false};
  char path[PATH_MAX];
};
Slot g_slots[kSlots];
std::atomic<bool> g_installed{false};

const int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

extern "C" void RemoveAndReraise(int signal) {
  for (Slot& slot : g_slots) {
    if (slot.used.load(std::memory_order_acquire)) unlink(slot.path);
  }
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  // Stays pending while the handler runs, since its own signal is blocked, and takes the default
  // action on return.
  raise(signal);
}

}  // namespace

void InstallCleanupHandlers() {
  if (g_installed.exchange(true)) return;
  struct sigaction action {};
  action.sa_handler = RemoveAndReraise;
  sigemptyset(&action.sa_mask);
  // Each handled signal blocks the others, so the removal is not interrupted by a second one.
  for (int signal : kSignals) sigaddset(&action.sa_mask, signal);
  for (int signal : kSignals) {
    struct sigaction previous {};
    sigaction(signal, nullptr, &previous);
    // A signal the caller's parent chose to ignore (nohup, background jobs) stays ignored.
    if (previous.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

int RegisterCleanupPath(const std::string& path) {
  // Equal length is refused too, because the terminating zero needs the last byte.
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kSlots; ++i) {
    Slot& slot = g_slots[i];
    if (slot.used.load(std::memory_order_acquire)) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    // Published after the copy, so the handler does not unlink a half-written path.
    slot.used.store(true, std::memory_order_release);
    return i;
  }
  return -1;
}

void UnregisterCleanupPath(int slot) {
  if (slot >= 0 && slot < kSlots) g_slots[slot].used.store(false, std::memory_order_release);
}

}  // namespace fixrec::filesort
