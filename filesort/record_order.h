// The sort library's order of records under a key list, for the parts of the file sort
// that compare records themselves: the merge of sorted runs, the order check, the check
// of merge inputs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "sortlib/sortlib.h"

namespace fixrec::filesort {

// Compares records exactly as the sort library orders them: character keys as unsigned
// bytes from the first, integer keys as little-endian numbers of any length, each key in
// its direction, key 1 first. Keys must lie inside the records (see CheckKeys).
class RecordOrder {
 public:
  explicit RecordOrder(std::vector<SortKey> keys);

  // Negative when a belongs before b, positive when after, 0 when every key is equal.
  int Compare(const uint8_t* a, const uint8_t* b) const;

  // The first eight bytes of the record's normalized key as one number: the keys one
  // after the other, each as bytes that compare unsigned from the first in the key's
  // order, zero-filled past the last key. Records whose prefixes differ compare as their
  // prefixes do, so a merge compares mostly numbers.
  uint64_t Prefix(const uint8_t* record) const {
    if (leadingWord_) {
      uint64_t word;
      std::memcpy(&word, record + leadingPosition_, 8);
      if (leadingBytesReversed_) word = __builtin_bswap64(word);
      return word ^ leadingFlip_;
    }
    uint64_t prefix = 0;
    for (const PrefixByte& byte : prefixBytes_) {
      prefix = prefix << 8 | static_cast<uint8_t>(record[byte.position] ^ byte.flip);
    }
    return prefix << (8 * (8 - prefixBytes_.size()));
  }
  // True when the prefix holds every key byte: equal prefixes then mean equal keys.
  bool PrefixDecides() const { return prefixDecides_; }

  const std::vector<SortKey>& keys() const { return keys_; }

 private:
  struct PrefixByte {
    size_t position;  // in the record
    uint8_t flip;     // XORed in: descending keys and the sign of integers
  };

  std::vector<SortKey> keys_;
  std::vector<PrefixByte> prefixBytes_;  // at most eight
  bool prefixDecides_ = false;
  // When the first key spans the whole prefix, one load gives it.
  bool leadingWord_ = false;
  size_t leadingPosition_ = 0;
  bool leadingBytesReversed_ = false;  // bytes from the first (characters)
  uint64_t leadingFlip_ = 0;
};

}  // namespace fixrec::filesort
