// The process-wide list of claimed byte ranges behind MemoryUse. Calls are few and long
// (a whole sort), so one mutex and a list scan cost nothing next to the work they guard.
#include "python/memory_use.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace fixrec::python {
namespace {

struct Claims {
  std::mutex mutex;
  std::condition_variable released;
  std::list<MemoryClaim> held;
};

Claims& TheClaims() {
  static Claims claims;  // never destroyed before the module's last call returns
  return claims;
}

bool Conflicts(const MemoryClaim& a, const MemoryClaim& b) {
  return (a.writes || b.writes) && a.begin < b.end && b.begin < a.end;
}

}  // namespace

MemoryUse::MemoryUse(const void* data, size_t bytes, Access access) {
  const auto begin = reinterpret_cast<uintptr_t>(data);
  // An empty range still claims one byte, so that a writer of nothing is ordered too.
  const MemoryClaim wanted{begin, begin + std::max<size_t>(bytes, 1), access == Access::Writes};
  Claims& claims = TheClaims();
  std::unique_lock<std::mutex> lock(claims.mutex);
  claims.released.wait(lock, [&] {
    return std::none_of(claims.held.begin(), claims.held.end(),
                        [&](const MemoryClaim& held) { return Conflicts(held, wanted); });
  });
  claim_ = claims.held.insert(claims.held.end(), wanted);
}

MemoryUse::~MemoryUse() {
  Claims& claims = TheClaims();
  {
    const std::lock_guard<std::mutex> lock(claims.mutex);
    claims.held.erase(claim_);
  }
  claims.released.notify_all();
}

}  // namespace fixrec::python
