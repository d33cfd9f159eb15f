// Planning a window of eight normalized-key bytes: which bytes of which keys it covers.
#include "sortlib/key_window.h"

#include <algorithm>
#include <cassert>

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
      assert(count >= 1 && count <= 8);
      const KeyLayout layout = LayoutOf(key.type);
      const KeyByteMap map = ByteMapOf(key);
      const bool inOrder = map.reversed;
      // The window takes the part's bytes [fromLow, fromLow + count): in order, the key's
      // bytes from the first; the others from the most significant, the key's last byte in
      // the record (or in its number).
      const size_t fromLow = n - skip - count;
      Part& part = parts_[partCount_++];
      part.count = static_cast<uint32_t>(count);
      part.reversed = inOrder;
      part.flip = map.Flips(fromLow, count);
      part.keyLength = static_cast<uint32_t>(n);
      if (layout == KeyLayout::Encoded) {
        part.offset = static_cast<uint32_t>(key.position);
        part.encodedType = key.type;
        part.numberOffset = static_cast<uint32_t>(fromLow);
      } else {
        part.offset =
            static_cast<uint32_t>(static_cast<size_t>(key.position) + (inOrder ? skip : fromLow));
        part.encodedType = -1;
        part.numberOffset = 0;
      }
      filled += count;
    }
    keyTop += n;
  }
  assert(filled <= 8);
  lowZeroBits_ = static_cast<uint32_t>(8 * (8 - filled));
}

}  // namespace fixrec::sort
