// The index behind the one-call search: an open-addressing table with one slot per
// distinct key of a table's key field, sized to the record count, and one link per
// record that chains the records of equal key in table order. The slots come in
// groups of 16; a one-byte tag per slot, kept apart from the slots' records, lets a
// search test a whole group with one comparison and read a record only where a tag
// matches. Keys of up to eight bytes are also kept in their slots, as numbers beside the
// slot's first record, so that neither a search nor the build reads a record to compare
// them and one cache line holds both. Not installed.
#ifndef FIXREC_SEARCHLIB_KEY_SLOTS_H
#define FIXREC_SEARCHLIB_KEY_SLOTS_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/byte_loads.h"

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

  // The first record, in table order, whose key equals the keyLength bytes at key
  // (NoRecord when none does), and the record after it with the same key (NoRecord
  // when there is none).
  struct Match {
    uint32_t first;
    uint32_t next;
  };
  Match Find(const uint8_t* key) const {
    return shortSlots_ != nullptr ? FindShort(key) : FindLong(key);
  }
  // The record after `record` with the same key, in table order, or NoRecord.
  uint32_t Next(uint32_t record) const { return links_[record]; }
  void* Record(uint32_t record) const {
    return const_cast<uint8_t*>(table_ + size_t{record} * recordLength_);
  }

 private:
  Match FindShort(const uint8_t* key) const;
  Match FindLong(const uint8_t* key) const;
  // The match of the slot Locate found (slotCount_: none).
  Match MatchAt(size_t slot) const;
  // The slot holding the key, probing group by group from the hash's home group;
  // slotCount_ when the key is absent, and `free` then names the slot it would take.
  // isKey(slot) tells whether the slot's key is the one looked for.
  template <typename IsKey>
  size_t LocateWhere(uint64_t hash, IsKey isKey, size_t& free) const;
  size_t Locate(uint64_t hash, const uint8_t* key, size_t& free) const;
  // The number a key of at most eight bytes is kept as in its slot.
  uint64_t ShortKeyOf(const uint8_t* key) const { return LoadSmall(key, keyLength_); }
  // The slot's first record, with LoneRecord set while it is the only one of its key.
  uint32_t& FirstAt(size_t slot) const {
    return shortSlots_ != nullptr ? shortSlots_[slot].first : firsts_[slot];
  }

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
  void* block_;    // owned: the tags, the firsts, then any short keys, each on a
                   // cache-line boundary
  uint8_t* tags_;  // slotCount_ entries: 0 empty, else 0x80 | seven bits of the hash
  // A slot of a key of up to eight bytes: the key's number (ShortKeyOf) and its first
  // record, in 16 bytes, so that four slots share a cache line.
  struct ShortSlot {
    uint64_t key;
    uint32_t first;
    uint32_t unused;
  };
  ShortSlot* shortSlots_;  // slotCount_ entries for keys of up to eight bytes, else null
  uint32_t* firsts_;       // slotCount_ entries (FirstAt) for longer keys, else null
  size_t slotCount_;       // a power of two, at least two groups
  size_t groupMask_;       // groups - 1
  uint32_t homeShift_;     // 64 - log2(groups): a hash's top bits name its home group
  uint32_t* links_;        // owned, one per record
};

}  // namespace fixrec::search

#endif  // FIXREC_SEARCHLIB_KEY_SLOTS_H
