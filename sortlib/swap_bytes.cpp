// Exchange of two records' bytes, widest words first.
#include "sortlib/sort_internal.h"

namespace fixrec::sort {

void SwapBytes(uint8_t* a, uint8_t* b, size_t n) {
  size_t k = 0;
  for (; k + 32 <= n; k += 32) {
    uint8_t t[32];
    std::memcpy(t, a + k, 32);
    std::memcpy(a + k, b + k, 32);
    std::memcpy(b + k, t, 32);
  }
  for (; k + 8 <= n; k += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + k, 8);
    std::memcpy(&y, b + k, 8);
    std::memcpy(a + k, &y, 8);
    std::memcpy(b + k, &x, 8);
  }
  for (; k < n; ++k) {
    const uint8_t t = a[k];
    a[k] = b[k];
    b[k] = t;
  }
}

}  // namespace fixrec::sort
