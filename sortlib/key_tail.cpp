// Prefix and tail of the fast quick sort's wide normalized keys, computed and compared
// from the records.
#include "sortlib/key_tail.h"

#include <algorithm>

namespace fixrec::sort {
namespace {

// The key's byte j (in record orientation) from the key's normalized form.
inline uint8_t RecordByte(const SortKey& key, const uint8_t* normalized, size_t j) {
  const auto n = static_cast<size_t>(key.length);
  uint8_t v = key.type == SORT_KEY_CHARACTERS ? normalized[n - 1 - j] : normalized[j];
  if (key.direction != SORT_DESCENDING) v = static_cast<uint8_t>(~v);
  if (key.type == SORT_KEY_SIGNED && j == n - 1) v ^= 0x80;
  return v;
}

}  // namespace

size_t KeyTail::AreaSize(int32_t keyCount) {
  return static_cast<size_t>(keyCount) * sizeof(Segment);
}

void KeyTail::Plan(const SortContext& context, size_t width4, uint8_t* area) {
  width4_ = width4;
  paddingBytes_ = static_cast<uint32_t>(width4 - context.keyWidth);
  segments_ = reinterpret_cast<Segment*>(area);
  segmentCount_ = 0;
  top_.Plan(context, 0);
  size_t fromTop = paddingBytes_;  // where the key starts, counted from the top byte
  size_t imageOffset = 0;
  for (int32_t k = 0; k < context.keyCount; ++k) {
    const SortKey& key = context.keys[k];
    const auto length = static_cast<size_t>(key.length);
    const size_t inPrefix = fromTop >= 8 ? 0 : std::min<size_t>(8 - fromTop, length);
    if (inPrefix < length) {
      Segment& s = segments_[segmentCount_++];
      s.key = &key;
      s.descending = key.direction == SORT_DESCENDING;
      s.normalizedStart = static_cast<uint32_t>(width4 - fromTop - length);
      s.imageOffset = static_cast<uint32_t>(imageOffset);
      s.length = static_cast<uint32_t>(length - inPrefix);
      if (key.type == SORT_KEY_CHARACTERS) {
        s.offsetInKey = static_cast<uint32_t>(inPrefix);  // the first characters are above
        s.type = SORT_KEY_CHARACTERS;
      } else {
        s.offsetInKey = 0;  // the top bytes, sign included, are above; the rest is unsigned
        s.type = inPrefix == 0 ? key.type : SORT_KEY_UNSIGNED;
      }
      imageOffset += s.length;
    }
    fromTop += length;
  }
  imageSize_ = imageOffset;
}

int32_t KeyTail::Compare(const uint8_t* a, const uint8_t* b) const {
  for (int32_t s = 0; s < segmentCount_; ++s) {
    const Segment& segment = segments_[s];
    const size_t offset = static_cast<size_t>(segment.key->position) + segment.offsetInKey;
    const int32_t r = CompareKeyValues(segment.type, a + offset, b + offset, segment.length);
    if (r != 0) return segment.descending ? r : -r;
  }
  return 0;
}

void KeyTail::MakeImage(uint8_t* image, const uint8_t* normalized) const {
  for (int32_t s = 0; s < segmentCount_; ++s) {
    const Segment& segment = segments_[s];
    for (size_t j = 0; j < segment.length; ++j) {
      image[segment.imageOffset + j] =
          RecordByte(*segment.key, normalized + segment.normalizedStart, segment.offsetInKey + j);
    }
  }
}

int32_t KeyTail::CompareToImage(const uint8_t* record, const uint8_t* image) const {
  for (int32_t s = 0; s < segmentCount_; ++s) {
    const Segment& segment = segments_[s];
    const uint8_t* bytes = record + segment.key->position + segment.offsetInKey;
    const int32_t r =
        CompareKeyValues(segment.type, bytes, image + segment.imageOffset, segment.length);
    if (r != 0) return segment.descending ? r : -r;
  }
  return 0;
}

}  // namespace fixrec::sort
