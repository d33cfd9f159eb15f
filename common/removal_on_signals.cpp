/*
 * Keeps a fixed table of paths that signal handlers unlink before the process ends. Normal code
 * fills and clears slots, and an atomic flag in each slot tells a handler whether its path is
 * complete. The mapped file's name is handed over the same way and decides how a SIGBUS ends the
 * process.
 */
#include "common/removal_on_signals.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>

namespace fixrec {
namespace {

constexpr int Slots = 8;

struct Slot {
  std::atomic<bool> used{false};
  char path[PATH_MAX];
};
Slot slots[Slots];
std::atomic<bool> installed{false};
const char* programName = "";

// The mapped file's name; written only while mappedNameSet is false.
char mappedName[PATH_MAX];
std::atomic<bool> mappedNameSet{false};

const int EndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGXCPU, SIGPIPE};

void Say(const char* text) {
  const ssize_t ignored = write(STDERR_FILENO, text, std::strlen(text));
  (void)ignored;
}

void RemoveRegistered() {
  for (Slot& slot : slots) {
    if (slot.used.load(std::memory_order_acquire)) unlink(slot.path);
  }
}

// The signal is blocked while its own handler runs, so the raised one stays pending and ends the
// process when the handler returns.
void Reraise(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  raise(signal);
}

extern "C" void RemoveAndReraise(int signal) {
  if (signal != SIGPIPE) {
    Say(programName);
    Say(": interrupted, removing temporary files\n");
  }
  RemoveRegistered();
  Reraise(signal);
}

extern "C" void EndOnBusError(int signal) {
  if (!mappedNameSet.load(std::memory_order_acquire)) {
    RemoveRegistered();
    Reraise(signal);
    return;
  }
  RemoveRegistered();
  Say(programName);
  Say(": '");
  Say(mappedName);
  Say("': input changed while it was read\n");
  // _exit runs no exit handlers or static destructors, which are not async-signal-safe.
  _exit(2);
}

void Handle(int signal, void (*handler)(int)) {
  struct sigaction previous {};
  sigaction(signal, nullptr, &previous);
  if (previous.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // Blocks the other ending signals during the handler, so a second Ctrl-C cannot cut the removal
  // short.
  for (int other : EndingSignals) sigaddset(&action.sa_mask, other);
  sigaction(signal, &action, nullptr);
}

}  // namespace

void InstallRemovalOnSignals(const char* program) {
  if (installed.exchange(true)) return;
  // Set before any handler is installed, since the handlers print it.
  programName = program;
  for (int signal : EndingSignals) Handle(signal, RemoveAndReraise);
  Handle(SIGBUS, EndOnBusError);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, nullptr);
}

int RegisterRemovalOnSignal(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < Slots; ++i) {
    Slot& slot = slots[i];
    if (slot.used.load(std::memory_order_acquire)) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    // The flag is stored last, with release order, so a handler that sees it also sees the whole
    // path with its terminating zero.
    slot.used.store(true, std::memory_order_release);
    return i;
  }
  return -1;
}

void UnregisterRemovalOnSignal(int slot) {
  if (slot >= 0 && slot < Slots) slots[slot].used.store(false, std::memory_order_release);
}

void SetMappedFileName(const std::string& name) {
  // Cleared before the bytes change, so the SIGBUS handler does not print a half-written name. An
  // empty or overlong name leaves it cleared.
  mappedNameSet.store(false, std::memory_order_release);
  if (name.empty() || name.size() >= PATH_MAX) return;
  std::memcpy(mappedName, name.c_str(), name.size() + 1);
  mappedNameSet.store(true, std::memory_order_release);
}

}  // namespace fixrec
