// The one-call search's index: building it in one pass over the table, and finding
// the first record of a key.
#include "searchlib/key_slots.h"

#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/huge_pages.h"
#include "searchlib/search_internal.h"
#include "searchlib/slot_hash.h"

namespace fixrec::search {
namespace {

// At least this many slots per record: with every key distinct, at most 5 of 7
// slots are taken, so a search almost always ends in its home group.
constexpr size_t SlotsPerRecordNumerator = 7;
constexpr size_t SlotsPerRecordDenominator = 5;
constexpr size_t GroupSlots = 16;
// Two groups at least, so that the home group takes at least one bit of the hash
// (a shift by 64 would be undefined).
constexpr size_t MinSlots = 2 * GroupSlots;
constexpr size_t CacheLine = 64;
inline size_t RoundUpToLine(size_t bytes) { return (bytes + CacheLine - 1) & ~(CacheLine - 1); }
// Keys up to this long are kept in their slots (KeySlots::ShortKeyOf).
constexpr size_t ShortKeyBytes = 8;
// How many records ahead the build hashes a key and asks for its home group, so that
// the group's cache lines are on their way when the record's turn comes; and how
// many ahead it reads that group's tags and asks for the record a matching tag
// names, since the key compare with it would otherwise wait on a random read of
// the table (every record whose key came before, and each false tag match).
constexpr size_t Lookahead = 32;
constexpr size_t CandidateLookahead = 12;
static_assert(CandidateLookahead < Lookahead);
// And how many ahead it asks for the lines of the key it will hash: the records are read
// from the last to the first, 196 or so bytes apart, a pattern the hardware's own
// prefetch follows too late, so that the hash waited on the table.
constexpr size_t KeyLookahead = 2 * Lookahead;

// Set in a slot's first record while no other record has its key: a search for a key
// of one record (the common case) then need not read that record's link. Record
// numbers are below 2^31, so the bit is free.
constexpr uint32_t LoneRecord = uint32_t{1} << 31;

constexpr uint8_t EmptyTag = 0;
// Full slots have the top bit set; the other seven come from the hash's low bits,
// which the home group (its top bits) does not use.
inline uint8_t TagOf(uint64_t hash) { return static_cast<uint8_t>(0x80 | (hash & 0x7F)); }

// One bit per slot of the group of 16 tags at `tags`, for the tags equal to `tag`.
inline uint32_t MatchTags(const uint8_t* tags, uint8_t tag) {
#if defined(__SSE2__)
  const __m128i group = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tags));
  return static_cast<uint32_t>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(group, _mm_set1_epi8(static_cast<char>(tag)))));
#else
  uint32_t bits = 0;
  for (size_t i = 0; i < GroupSlots; ++i) bits |= uint32_t{tags[i] == tag} << i;
  return bits;
#endif
}

size_t SlotCountFor(size_t recordCount) {
  const size_t wanted = recordCount / SlotsPerRecordDenominator * SlotsPerRecordNumerator +
                        recordCount % SlotsPerRecordDenominator + 1;
  return std::bit_ceil(wanted < MinSlots ? MinSlots : wanted);
}

}  // namespace

bool KeySlots::Build(const uint8_t* table, size_t recordLength, size_t recordCount,
                     size_t keyPosition, size_t keyLength) {
  table_ = table;
  recordLength_ = recordLength;
  recordCount_ = recordCount;
  keyPosition_ = keyPosition;
  keyLength_ = keyLength;
  slotCount_ = SlotCountFor(recordCount);
  groupMask_ = slotCount_ / GroupSlots - 1;
  homeShift_ = static_cast<uint32_t>(64 - std::countr_zero(slotCount_ / GroupSlots));
  // Tags, then firsts or short slots, in one block, each part on a cache-line boundary,
  // so that a group's 16 firsts share one cache line; all zero, so every tag reads empty.
  const bool keepsKeys = keyLength <= ShortKeyBytes;
  const size_t slotsOffset = RoundUpToLine(slotCount_);
  const size_t blockBytes =
      slotsOffset + CheckedBytes(slotCount_, keepsKeys ? sizeof(ShortSlot) : sizeof(uint32_t)) +
      CacheLine;
  block_ = AllocateBlock(blockBytes, 1, /*zeroed=*/true);
  links_ = AllocateArray<uint32_t>(recordCount);
  if (block_ == nullptr || links_ == nullptr) {
    Release();
    return false;
  }
  AdviseHugePages(block_, blockBytes);
  AdviseHugePages(links_, recordCount * sizeof(uint32_t));
  const auto start = (reinterpret_cast<uintptr_t>(block_) + CacheLine - 1) & ~(CacheLine - 1);
  tags_ = reinterpret_cast<uint8_t*>(start);
  shortSlots_ = keepsKeys ? reinterpret_cast<ShortSlot*>(tags_ + slotsOffset) : nullptr;
  firsts_ = keepsKeys ? nullptr : reinterpret_cast<uint32_t*>(tags_ + slotsOffset);

  // From the last record to the first, so that each record goes to the front of its
  // key's chain and the chain ends up in table order.
  uint64_t ahead[Lookahead];
  const auto hashAhead = [&](size_t record) {
    const uint64_t h = SlotHash(KeyOf(static_cast<uint32_t>(record)), keyLength);
    const size_t group = (h >> homeShift_) * GroupSlots;
    __builtin_prefetch(&tags_[group], 1);
    if (firsts_ != nullptr) {
      __builtin_prefetch(&firsts_[group], 1);
    } else {
      // The group's short slots fill four cache lines. A group fills from its first slot
      // and at the usual load holds fewer than eight keys, so the first two lines hold
      // most slots a record takes or meets; the other two are left to be read on demand.
      __builtin_prefetch(&shortSlots_[group], 1);
      __builtin_prefetch(&shortSlots_[group + CacheLine / sizeof(ShortSlot)], 1);
    }
    return h;
  };
  // A long key's compare reads the record the first matching tag names: asked for once
  // the group's tags are in.
  const auto askForCandidate = [&](uint64_t h) {
    const size_t group = (h >> homeShift_) * GroupSlots;
    if (const uint32_t bits = MatchTags(tags_ + group, TagOf(h)); bits != 0) {
      const uint32_t first = firsts_[group + static_cast<size_t>(std::countr_zero(bits))];
      __builtin_prefetch(KeyOf(first & ~LoneRecord));
    }
  };
  for (size_t k = 0; k < Lookahead && k < recordCount; ++k) {
    ahead[k] = hashAhead(recordCount - 1 - k);
  }
  for (size_t n = 0; n < recordCount; ++n) {
    const auto record = static_cast<uint32_t>(recordCount - 1 - n);
    const uint64_t h = ahead[n % Lookahead];
    if (n + Lookahead < recordCount) ahead[n % Lookahead] = hashAhead(record - Lookahead);
    if (n + KeyLookahead < recordCount) {
      const uint8_t* const key = KeyOf(record - KeyLookahead);
      __builtin_prefetch(key);
      __builtin_prefetch(key + keyLength - 1);
    }
    if (firsts_ != nullptr && n + CandidateLookahead < recordCount) {
      askForCandidate(ahead[(n + CandidateLookahead) % Lookahead]);
    }
    size_t free = 0;
    const size_t slot = Locate(h, KeyOf(record), free);
    if (slot == slotCount_) {
      tags_[free] = TagOf(h);
      FirstAt(free) = record | LoneRecord;
      if (shortSlots_ != nullptr) shortSlots_[free].key = ShortKeyOf(KeyOf(record));
      links_[record] = NoRecord;
    } else {
      links_[record] = FirstAt(slot) & ~LoneRecord;
      FirstAt(slot) = record;
    }
  }
  return true;
}

void KeySlots::Release() {
  ReleaseBlock(block_);
  ReleaseBlock(links_);
  block_ = nullptr;
  links_ = nullptr;
}

template <typename IsKey>
inline size_t KeySlots::LocateWhere(uint64_t hash, IsKey isKey, size_t& free) const {
  const uint8_t tag = TagOf(hash);
  // The table always has an empty slot (more slots than records), so the loop ends.
  for (size_t group = hash >> homeShift_;; group = (group + 1) & groupMask_) {
    const uint8_t* const tags = tags_ + group * GroupSlots;
    for (uint32_t bits = MatchTags(tags, tag); bits != 0; bits &= bits - 1) {
      const size_t slot = group * GroupSlots + static_cast<size_t>(std::countr_zero(bits));
      if (isKey(slot)) return slot;
    }
    // Nothing is ever removed, so a group with an empty slot ends every probe that
    // reaches it: a key stored beyond it would have taken that slot.
    if (const uint32_t empty = MatchTags(tags, EmptyTag); empty != 0) {
      free = group * GroupSlots + static_cast<size_t>(std::countr_zero(empty));
      return slotCount_;
    }
  }
}

inline size_t KeySlots::Locate(uint64_t hash, const uint8_t* key, size_t& free) const {
  if (shortSlots_ != nullptr) {
    const uint64_t number = ShortKeyOf(key);
    return LocateWhere(
        hash, [&](size_t slot) { return shortSlots_[slot].key == number; }, free);
  }
  return LocateWhere(
      hash, [&](size_t slot) { return SameKey(firsts_[slot] & ~LoneRecord, key); }, free);
}

// Each kind of key has a function of its own (Find picks one), so that the search for a
// short key runs without the registers and branches the long keys' hash takes.
KeySlots::Match KeySlots::FindShort(const uint8_t* key) const {
  size_t free = 0;
  const uint64_t number = ShortKeyOf(key);
  return MatchAt(LocateWhere(
      SlotHashUpToSixteen(key, keyLength_),
      [this, number](size_t slot) { return shortSlots_[slot].key == number; }, free));
}

KeySlots::Match KeySlots::FindLong(const uint8_t* key) const {
  size_t free = 0;
  return MatchAt(Locate(SlotHash(key, keyLength_), key, free));
}

inline KeySlots::Match KeySlots::MatchAt(size_t slot) const {
  if (slot == slotCount_) return {NoRecord, NoRecord};
  const uint32_t first = FirstAt(slot);
  if (first & LoneRecord) return {first & ~LoneRecord, NoRecord};
  return {first, links_[first]};
}

}  // namespace fixrec::search
