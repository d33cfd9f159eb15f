// Exchange of two records' bytes, widest words first.
#include "sortlib/sort_internal.h"

namespace fixrec::sort {

void SwapBytes(uint8_t* a, uint8_t* b, size_t n) {
  size_t k = 0;
  // k carries on from loop to loop, so each starts where the last stopped: for n = 196, six blocks
  // cover 192 bytes and the byte loop exchanges the last 4.
  for (; k + 32 <= n; k += 32) {
    uint8_t t[32];
    std::memcpy(t, a + k, 32);
    std::memcpy(a + k, b + k, 32);
    std::memcpy(b + k, t, 32);
  }
  for (; k + 8 <= n; k += 8) {
    const uint64_t x = Load64(a + k);
    const uint64_t y = Load64(b + k);
    Store64(a + k, y);
    Store64(b + k, x);
  }
  for (; k < n; ++k) {
    const uint8_t t = a[k];
    a[k] = b[k];
    b[k] = t;
  }
}

}  // namespace fixrec::sort
