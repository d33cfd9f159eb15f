// Planning a window of eight normalized-key bytes: which bytes of which keys it covers.
#include "sortlib/key_window.h"

#include <algorithm>

namespace fixrec::sort {

void KeyWindow::Plan(const SortContext& context, size_t fromTop) {
  partCount_ = 0;
  size_t filled = 0;
  size_t keyTop = 0;  // where the key starts, counted from the top byte
  for (int32_t k = 0; k < context.keyCount && filled < 8; ++k) {
    const SortKey& key = context.keys[k];
    const auto n = static_cast<size_t>(key.length);
    if (keyTop + n > fromTop) {
      const size_t skip = fromTop > keyTop ? fromTop - keyTop : 0;  // bytes above the window
      const size_t count = std::min(n - skip, 8 - filled);
      const bool characters = key.type == SORT_KEY_CHARACTERS;
      // Characters: the normalized bytes are the key's bytes from the first; integers:
      // from the most significant, the key's last byte in the record.
      const size_t offset = characters ? skip : n - skip - count;
      uint64_t flip = 0;
      if (key.direction != SORT_DESCENDING) {
        flip = count == 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * count)) - 1;
      }
      if (key.type == SORT_KEY_SIGNED && skip == 0) flip ^= uint64_t{0x80} << (8 * (count - 1));
      parts_[partCount_++] = {static_cast<uint32_t>(static_cast<size_t>(key.position) + offset),
                              static_cast<uint32_t>(count), characters, flip};
      filled += count;
    }
    keyTop += n;
  }
  lowZeroBits_ = static_cast<uint32_t>(8 * (8 - filled));
}

}  // namespace fixrec::sort
