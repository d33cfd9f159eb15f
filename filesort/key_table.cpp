/*
 * Builds short entries that stand in for records in a sort: MakeKeyTableLayout places the keys and
 * the index, and FillKeyTable copies them in by that layout.
 */
#include "filesort/key_table.h"

#include <cstring>

namespace fixrec::filesort {

KeyTableLayout MakeKeyTableLayout(const std::vector<SortKey>& keys) {
  KeyTableLayout layout;
  int32_t position = 0;
  for (const SortKey& key : keys) {
    // Keys of 8 bytes at 10 and 4 bytes at 40 move to 0 and 8; the index then lies at 12 and the
    // width is 16, which KeyTablePays accepts for records from 32 bytes.
    layout.keys.push_back({position, key.length, key.type, key.direction});
    position += key.length;
  }
  layout.indexOffset = static_cast<size_t>(position);
  layout.width = layout.indexOffset + 4;
  return layout;
}

bool KeyTablePays(const KeyTableLayout& layout, size_t recordLength) {
  return 2 * layout.width <= recordLength;
}

void FillKeyTable(const uint8_t* records, uint64_t count, size_t recordLength,
                  const std::vector<SortKey>& recordKeys, const KeyTableLayout& layout,
                  uint8_t* entries) {
  const size_t width = layout.width;
  for (uint64_t i = 0; i < count; ++i) {
    const uint8_t* record = records + i * recordLength;
    uint8_t* entry = entries + i * width;
    for (size_t k = 0; k < recordKeys.size(); ++k) {
      // Key k of the layout is paired with key k of the record, so the layout must come from these
      // same keys in the same order.
      std::memcpy(entry + layout.keys[k].position, record + recordKeys[k].position,
                  static_cast<size_t>(recordKeys[k].length));
    }
    const auto index = static_cast<uint32_t>(i);
    // Written low byte first on any machine, as EntryIndex reads it back.
    const uint8_t bytes[4] = {static_cast<uint8_t>(index), static_cast<uint8_t>(index >> 8),
                              static_cast<uint8_t>(index >> 16), static_cast<uint8_t>(index >> 24)};
    std::memcpy(entry + layout.indexOffset, bytes, 4);
  }
}

}  // namespace fixrec::filesort
