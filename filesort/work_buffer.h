// A block of memory for records or I/O, obtained without throwing std::bad_alloc: a
// refusal becomes a FileError that says what the memory was for.
#ifndef FIXREC_FILESORT_WORK_BUFFER_H
#define FIXREC_FILESORT_WORK_BUFFER_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "common/free_deleter.h"
#include "common/huge_pages.h"
#include "filesort/file_error.h"

namespace fixrec::filesort {

using WorkBuffer = std::unique_ptr<uint8_t[], FreeDeleter>;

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

#endif  // FIXREC_FILESORT_WORK_BUFFER_H
