// Prefix and tail of the fast quick sort's wide normalized keys, computed and compared
// from the records.
#include "sortlib/key_tail.h"

#include <algorithm>
#include <cassert>

#include "sortlib/key_types.h"

namespace fixrec::sort {
namespace {

// The key's byte j (in record orientation) from the key's normalized form; for an
// encoded key, byte j of its value's number.
inline uint8_t RecordByte(const SortKey& key, const uint8_t* normalized, size_t j) {
  const KeyByteMap map = ByteMapOf(key);
  const size_t partByte = map.FieldByte(j);
  return static_cast<uint8_t>(normalized[partByte] ^ map.Flip(partByte));
}

// Compares the low `length` bytes of the numbers of two encoded fields.
inline int32_t CompareNumberTails(int32_t type, const uint8_t* a, const uint8_t* b,
                                  size_t keyLength, size_t length) {
  uint8_t x[MaxEncodedLength];
  uint8_t y[MaxEncodedLength];
  // Both fields are encoded whole although only low bytes are compared, as those bytes depend on
  // the whole field.
  EncodeKeyValue(type, x, a, keyLength);
  EncodeKeyValue(type, y, b, keyLength);
  return CompareUnsignedBytes(x, y, length);
}

}  // namespace

size_t KeyTail::AreaSize(int32_t keyCount) {
  // Room for the worst case: a key gives at most one segment, since only its part below the prefix
  // is planned.
  return static_cast<size_t>(keyCount) * sizeof(Segment);
}

void KeyTail::Plan(const SortContext& context, size_t width4, uint8_t* area) {
  width4_ = width4;
  paddingBytes_ = static_cast<uint32_t>(width4 - context.keyWidth);
  // The segments are built in the caller's area, which must be aligned for Segment and outlive the
  // plan.
  segments_ = reinterpret_cast<Segment*>(area);
  segmentCount_ = 0;
  top_.Plan(context, 0);
  size_t fromTop = paddingBytes_;  // where the key starts, counted from the top byte
  size_t imageOffset = 0;
  for (int32_t k = 0; k < context.keyCount; ++k) {
    const SortKey& key = context.keys[k];
    const auto length = static_cast<size_t>(key.length);
    // With width4 12 and keys of 4 and 6 bytes, two padding bytes lead: the first key fills prefix
    // bytes 2 to 5 and the second gives 2 bytes to the prefix and 4 to the tail. The test for 8
    // keeps the unsigned subtraction from wrapping.
    const size_t inPrefix = fromTop >= 8 ? 0 : std::min<size_t>(8 - fromTop, length);
    if (inPrefix < length) {
      Segment& s = segments_[segmentCount_++];
      // Points into the context's key list, which must stay in place while the plan is used.
      s.key = &key;
      s.descending = key.direction == SORT_DESCENDING;
      s.normalizedStart = static_cast<uint32_t>(width4 - fromTop - length);
      s.imageOffset = static_cast<uint32_t>(imageOffset);
      s.length = static_cast<uint32_t>(length - inPrefix);
      switch (LayoutOf(key.type)) {
        case KeyLayout::InOrder:  // the first bytes, sign included, are above
          s.offsetInKey = static_cast<uint32_t>(inPrefix);
          s.type = inPrefix == 0 ? key.type : SORT_KEY_CHARACTERS;
          break;
        case KeyLayout::LittleEndian:  // the top bytes, sign included, are above
          s.offsetInKey = 0;
          // The top bit of a cut-off low part is no sign: 0x80 must rank above 0x01 there.
          s.type = inPrefix == 0 ? key.type : SORT_KEY_UNSIGNED;
          break;
        case KeyLayout::Encoded:  // the low bytes of the value's number
          s.offsetInKey = 0;
          s.type = key.type;
          break;
      }
      imageOffset += s.length;
    }
    fromTop += length;
  }
  assert(segmentCount_ <= context.keyCount);
  imageSize_ = imageOffset;
}

int32_t KeyTail::Compare(const uint8_t* a, const uint8_t* b) const {
  for (int32_t s = 0; s < segmentCount_; ++s) {
    const Segment& segment = segments_[s];
    const size_t offset = static_cast<size_t>(segment.key->position) + segment.offsetInKey;
    const int32_t r =
        LayoutOf(segment.type) == KeyLayout::Encoded
            ? CompareNumberTails(segment.type, a + offset, b + offset,
                                 static_cast<size_t>(segment.key->length), segment.length)
            : CompareKeyValues(segment.type, a + offset, b + offset, segment.length);
    // A greater value means a greater normalized key only for descending keys, hence the negation
    // for the others.
    if (r != 0) return segment.descending ? r : -r;
  }
  return 0;
}

void KeyTail::MakeImage(uint8_t* image, const uint8_t* normalized) const {
  for (int32_t s = 0; s < segmentCount_; ++s) {
    const Segment& segment = segments_[s];
    for (size_t j = 0; j < segment.length; ++j) {
      // RecordByte gets the start of the whole key, not of the segment, because it mirrors
      // positions over the key's full length.
      image[segment.imageOffset + j] =
          RecordByte(*segment.key, normalized + segment.normalizedStart, segment.offsetInKey + j);
    }
  }
}

int32_t KeyTail::CompareToImage(const uint8_t* record, const uint8_t* image) const {
  for (int32_t s = 0; s < segmentCount_; ++s) {
    const Segment& segment = segments_[s];
    const uint8_t* bytes = record + segment.key->position + segment.offsetInKey;
    const uint8_t* imageBytes = image + segment.imageOffset;
    int32_t r;
    if (LayoutOf(segment.type) == KeyLayout::Encoded) {
      uint8_t number[MaxEncodedLength];
      // Only the record's side is encoded; the image already holds the low bytes of the number.
      EncodeKeyValue(segment.type, number, bytes, static_cast<size_t>(segment.key->length));
      r = CompareUnsignedBytes(number, imageBytes, segment.length);
    } else {
      r = CompareKeyValues(segment.type, bytes, imageBytes, segment.length);
    }
    if (r != 0) return segment.descending ? r : -r;
  }
  return 0;
}

}  // namespace fixrec::sort
