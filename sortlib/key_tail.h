// The normalized key of a record in two parts, for the fast quick sort's wide keys: its
// top eight bytes (the prefix), which travel with the record's index, and the rest (the
// tail), which is never stored but compared straight from the records, with the outcome
// the comparison of the stored normalized keys would have. Not installed.
#ifndef FIXREC_SORTLIB_KEY_TAIL_H
#define FIXREC_SORTLIB_KEY_TAIL_H

#include "sortlib/key_window.h"
#include "sortlib/sort_internal.h"

namespace fixrec::sort {

// Plain data over a work area: Plan fills it. The plan lists, from the most
// significant down, the stretches of key bytes below the prefix and how each compares.
class KeyTail {
 public:
  // Bytes of work area the plan needs for a key list of keyCount keys.
  static size_t AreaSize(int32_t keyCount);

  // Plans the split of normalized keys of width4 bytes of the context's keys: the keys,
  // then zero bytes above up to width4. area holds AreaSize(keyCount) bytes and stays
  // owned by the caller.
  void Plan(const SortContext& context, size_t width4, uint8_t* area);

  // The top eight bytes of the record's normalized key, as one number.
  uint64_t Prefix(const uint8_t* record) const {
    return top_.Read(record) >> (8 * paddingBytes_);  // the padding bytes are zero
  }
  // The top eight bytes of a normalized key.
  uint64_t PrefixOfNormalized(const uint8_t* normalized) const {
    return Load64(normalized + width4_ - 8);
  }

  // Compares the tails of two records' normalized keys: +1 when a's is greater, -1 when
  // smaller, 0 when equal.
  int32_t Compare(const uint8_t* a, const uint8_t* b) const;

  // Bytes of an image: the tail of one normalized key laid out as record bytes (as
  // the low bytes of the value's number, for an encoded key).
  size_t ImageSize() const { return imageSize_; }
  // Writes the tail of a normalized key (width4 bytes) into image (ImageSize bytes).
  void MakeImage(uint8_t* image, const uint8_t* normalized) const;
  // Compares the tail of the record's normalized key with an image's.
  int32_t CompareToImage(const uint8_t* record, const uint8_t* image) const;

 private:
  // Bytes of one key below the prefix, compared as type reads them; for an encoded key,
  // the low `length` bytes of its value's number.
  struct Segment {
    const SortKey* key;
    uint32_t offsetInKey;      // first compared byte, counted from the key's first byte
    uint32_t length;           // bytes compared
    uint32_t imageOffset;      // where they stand in an image
    uint32_t normalizedStart;  // where the whole key stands in a normalized key
    int32_t type;              // how they compare (SORT_KEY_...)
    bool descending;
  };

  Segment* segments_;
  int32_t segmentCount_;
  KeyWindow top_;          // the key's top eight bytes, padding not counted
  uint32_t paddingBytes_;  // zero bytes at the top of every normalized key
  size_t width4_;
  size_t imageSize_;  // the segments' bytes
};

}  // namespace fixrec::sort

#endif  // FIXREC_SORTLIB_KEY_TAIL_H
