// Exclusion between binding calls on the same memory. The GIL is released while the
// libraries run, so two Python threads can reach one buffer at once; a call that moves
// records must run alone on its bytes, while calls that only read may share them.
#ifndef FIXREC_PYTHON_MEMORY_USE_H
#define FIXREC_PYTHON_MEMORY_USE_H

#include <cstddef>
#include <cstdint>
#include <list>

namespace fixrec::python {

// A claimed byte range [begin, end) and whether its holder writes it.
struct MemoryClaim {
  uintptr_t begin;
  uintptr_t end;
  bool writes;
};

// One call's claim on the bytes [data, data + bytes). Construction waits until no
// overlapping claim conflicts (a writer conflicts with every other claim, readers only
// with writers); destruction gives the bytes back. Each call claims one range, so claims
// cannot wait on each other in a circle. Construct it with the GIL released.
class MemoryUse {
 public:
  enum class Access { Reads, Writes };

  MemoryUse(const void* data, size_t bytes, Access access);
  MemoryUse(const MemoryUse&) = delete;
  MemoryUse& operator=(const MemoryUse&) = delete;
  ~MemoryUse();

 private:
  std::list<MemoryClaim>::iterator claim_;
};

}  // namespace fixrec::python

#endif  // FIXREC_PYTHON_MEMORY_USE_H
