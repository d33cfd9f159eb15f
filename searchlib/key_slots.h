// The index behind the one-call search: an open-addressing table with one slot per
// distinct key of a table's key field, sized to the record count, and one link per
// record that chains the records of equal key in table order. Not installed.
#ifndef FIXREC_SEARCHLIB_KEY_SLOTS_H
#define FIXREC_SEARCHLIB_KEY_SLOTS_H

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace fixrec::search {

// A record index that no table has: the end of a chain, or no record found.
inline constexpr uint32_t NoRecord = UINT32_MAX;

// Plain data, so that it can live in a block from the allocation seam; Build fills
// every field, Release gives back what Build obtained.
class KeySlots {
 public:
  // Indexes recordCount records (at most 2^31 - 1) of recordLength bytes from table
  // on by the keyLength bytes at keyPosition. false when memory runs out, with
  // nothing held. The table is read, never written, and must stay unchanged while
  // the index is used.
  bool Build(const uint8_t* table, size_t recordLength, size_t recordCount, size_t keyPosition,
             size_t keyLength);
  void Release();

  // The first record, in table order, whose key equals the keyLength bytes at key,
  // or NoRecord.
  uint32_t Find(const uint8_t* key) const;
  // The record after `record` with the same key, in table order, or NoRecord.
  uint32_t Next(uint32_t record) const { return links_[record]; }
  void* Record(uint32_t record) const {
    return const_cast<uint8_t*>(table_ + size_t{record} * recordLength_);
  }

 private:
  struct Slot {
    uint32_t tag;    // low half of the key's hash
    uint32_t first;  // first record with the key, plus one; 0 marks an empty slot
  };

  const uint8_t* KeyOf(uint32_t record) const {
    return table_ + size_t{record} * recordLength_ + keyPosition_;
  }
  bool SameKey(uint32_t record, const uint8_t* key) const {
    return std::memcmp(KeyOf(record), key, keyLength_) == 0;
  }

  const uint8_t* table_;
  size_t recordLength_;
  size_t recordCount_;
  size_t keyPosition_;
  size_t keyLength_;
  Slot* slots_;  // owned, slotCount_ entries, a power of two
  size_t slotCount_;
  uint32_t homeShift_;  // 64 - log2(slotCount_): a hash's top bits name its home slot
  uint32_t* links_;     // owned, one per record
};

}  // namespace fixrec::search

#endif  // FIXREC_SEARCHLIB_KEY_SLOTS_H
