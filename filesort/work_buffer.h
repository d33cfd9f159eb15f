// A block of memory for records or I/O, obtained without throwing std::bad_alloc: a
// refusal becomes a FileError that says what the memory was for.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "filesort/file_error.h"

namespace fixrec::filesort {

struct FreeDeleter {
  void operator()(uint8_t* p) const { std::free(p); }
};
using WorkBuffer = std::unique_ptr<uint8_t[], FreeDeleter>;

// Asks for huge pages over a large block: one fault then maps 2 MiB instead of 4 KiB,
// which matters when hundreds of megabytes are filled once. Only advice; ignored when
// the system does not offer it.
inline void AdviseHugePages(void* block, size_t bytes) {
  constexpr uintptr_t kHuge = uintptr_t{2} << 20;
  if (bytes < 2 * kHuge) return;
  const uintptr_t start = (reinterpret_cast<uintptr_t>(block) + kHuge - 1) & ~(kHuge - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(kHuge - 1);
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

// Pages are not touched here, so a block larger than what is later used costs only
// address space.
inline WorkBuffer AllocateBuffer(size_t bytes, const std::string& purpose) {
  auto* p = static_cast<uint8_t*>(std::malloc(bytes == 0 ? 1 : bytes));
  if (p == nullptr) {
    throw FileError("not enough memory for " + purpose + " (" + std::to_string(bytes) +
                    " bytes); give a smaller --memory");
  }
  AdviseHugePages(p, bytes);
  return WorkBuffer(p);
}

}  // namespace fixrec::filesort
