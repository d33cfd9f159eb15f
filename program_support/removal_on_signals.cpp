#include "program_support/removal_on_signals.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <new>

namespace fixrec {
namespace {

// Paths per chunk of the table; a chunk is 512 bytes of pointers.
constexpr int ChunkSlots = 64;

struct Chunk {
  std::atomic<char*> paths[ChunkSlots] = {};
  std::atomic<Chunk*> next{nullptr};
  int base = 0;  // the slot number of its first place
};
Chunk firstChunk;

// Where a registration starts to look for a free slot.
std::atomic<Chunk*> searchFrom{&firstChunk};

std::atomic<bool> installed{false};
const char* programName = "";

// Who ends the process: nobody yet, a handler (which says its message), or the program
// with its own message. A path taken out of the table once the end is claimed is not
// freed, since a handler may be reading it.
enum End : int { NoEnd, HandlerEnds, ProgramEnds };
std::atomic<int> endClaim{NoEnd};
// How many EndingSignalsHeldBack live, and the first signal that arrived meanwhile.
std::atomic<int> holders{0};
std::atomic<int> heldSignal{0};

// The mapped file's name; written only while mappedNameSet is false.
char mappedName[PATH_MAX];
std::atomic<bool> mappedNameSet{false};

const int EndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGXCPU, SIGPIPE};

// Says the texts as one line in one write, so that nothing else can come between them.
void Say(const char* first, const char* second = "", const char* third = "",
         const char* fourth = "") {
  static char line[PATH_MAX + 256];
  size_t used = 0;
  for (const char* text : {first, second, third, fourth}) {
    const size_t length = std::strlen(text);
    const size_t room = sizeof line - used;
    const size_t taken = length < room ? length : room;
    std::memcpy(line + used, text, taken);
    used += taken;
  }
  const ssize_t ignored = write(STDERR_FILENO, line, used);
  (void)ignored;
}

void RemoveRegistered() {
  for (Chunk* chunk = &firstChunk; chunk != nullptr;
       chunk = chunk->next.load(std::memory_order_acquire)) {
    for (std::atomic<char*>& slot : chunk->paths) {
      if (const char* path = slot.load()) unlink(path);
    }
  }
}

void Reraise(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  raise(signal);
}

// For a handler: true when it is the first to end the process and says its message. When
// another handler ends it, this one waits for that end (a handler that returned would let
// its thread go on, or fault again on SIGBUS); when the program ends with its own message,
// the handler goes on without one, so that the signal is not lost.
bool ClaimTheEnd() {
  int claimed = NoEnd;
  if (endClaim.compare_exchange_strong(claimed, HandlerEnds)) return true;
  if (claimed == HandlerEnds) {
    for (;;) pause();
  }
  return false;
}

// Ends the process for an ending signal: the message, the removal, the signal again.
void EndFor(int signal) {
  const bool speak = ClaimTheEnd();
  if (speak && signal != SIGPIPE) Say(programName, ": interrupted, removing temporary files\n");
  RemoveRegistered();
  Reraise(signal);
}

extern "C" void RemoveAndReraise(int signal) {
  if (holders.load() > 0) {
    int none = 0;
    heldSignal.compare_exchange_strong(none, signal);
    // The holder may have ended meanwhile without seeing the signal: act here then.
    if (holders.load() > 0) return;
    if (heldSignal.exchange(0) == 0) return;  // the holder took it
  }
  EndFor(signal);
}

extern "C" void EndOnBusError(int signal) {
  const bool speak = ClaimTheEnd();
  RemoveRegistered();
  if (!mappedNameSet.load(std::memory_order_acquire)) {
    Reraise(signal);
    return;
  }
  if (speak) Say(programName, ": '", mappedName, "': input changed while it was read\n");
  _exit(2);
}

void Handle(int signal, void (*handler)(int)) {
  struct sigaction previous {};
  sigaction(signal, nullptr, &previous);
  if (previous.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  for (int other : EndingSignals) sigaddset(&action.sa_mask, other);
  sigaction(signal, &action, nullptr);
}

// The slot of `path` in the first free place from `chunk` on, or -1 past the last chunk.
int TakeFreeSlot(Chunk* chunk, char* path) {
  for (; chunk != nullptr; chunk = chunk->next.load(std::memory_order_acquire)) {
    for (int i = 0; i < ChunkSlots; ++i) {
      char* expected = nullptr;
      if (chunk->paths[i].compare_exchange_strong(expected, path)) {
        searchFrom.store(chunk);
        return chunk->base + i;
      }
    }
  }
  return -1;
}

}  // namespace

void InstallRemovalOnSignals(const char* program) {
  if (installed.exchange(true)) return;
  programName = program;
  for (int signal : EndingSignals) Handle(signal, RemoveAndReraise);
  Handle(SIGBUS, EndOnBusError);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, nullptr);
}

int RegisterRemovalOnSignal(const std::string& path) {
  char* copy = new (std::nothrow) char[path.size() + 1];
  if (copy == nullptr) return -1;
  std::memcpy(copy, path.c_str(), path.size() + 1);
  // From the chunk that took the last name, so that many names registered one after
  // another are not each a walk over all before them; then from the start.
  for (;;) {
    int slot = TakeFreeSlot(searchFrom.load(), copy);
    if (slot < 0) slot = TakeFreeSlot(&firstChunk, copy);
    if (slot >= 0) return slot;
    // Every chunk is full: add one at the end (another thread may add one first).
    Chunk* last = &firstChunk;
    while (Chunk* next = last->next.load(std::memory_order_acquire)) last = next;
    auto* grown = new (std::nothrow) Chunk;
    if (grown == nullptr) {
      delete[] copy;
      return -1;
    }
    grown->base = last->base + ChunkSlots;
    Chunk* none = nullptr;
    if (!last->next.compare_exchange_strong(none, grown)) delete grown;
  }
}

void UnregisterRemovalOnSignal(int slot) {
  if (slot < 0) return;
  Chunk* chunk = &firstChunk;
  for (int base = ChunkSlots; slot >= base && chunk != nullptr; base += ChunkSlots) {
    chunk = chunk->next.load(std::memory_order_acquire);
  }
  if (chunk == nullptr) return;
  char* path = chunk->paths[slot % ChunkSlots].exchange(nullptr);
  // Once a thread ends the process, its handler may still be reading the path.
  if (endClaim.load() == NoEnd) delete[] path;
}

void SetMappedFileName(const std::string& name) {
  mappedNameSet.store(false, std::memory_order_release);
  if (name.empty() || name.size() >= PATH_MAX) return;
  std::memcpy(mappedName, name.c_str(), name.size() + 1);
  mappedNameSet.store(true, std::memory_order_release);
}

void EndingWithAMessage() {
  int claimed = NoEnd;
  if (!endClaim.compare_exchange_strong(claimed, ProgramEnds) && claimed == HandlerEnds) {
    for (;;) pause();  // a handler in another thread is ending the process
  }
}

EndingSignalsHeldBack::EndingSignalsHeldBack() { holders.fetch_add(1); }

EndingSignalsHeldBack::~EndingSignalsHeldBack() {
  if (holders.fetch_sub(1) != 1) return;
  if (const int signal = heldSignal.exchange(0)) EndFor(signal);
}

}  // namespace fixrec
