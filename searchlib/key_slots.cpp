// The one-call search's index: building it in one pass over the table, and finding
// the first record of a key.
#include "searchlib/key_slots.h"

#include <bit>

#include "common/byte_loads.h"
#include "common/huge_pages.h"
#include "searchlib/search_internal.h"

namespace fixrec::search {
namespace {

// At least this many slots per record: with every key distinct, a search that finds
// nothing then reads about two slots, mostly in one cache line.
constexpr size_t SlotsPerRecordNumerator = 7;
constexpr size_t SlotsPerRecordDenominator = 5;
constexpr size_t MinSlots = 16;
// How many records ahead the build hashes a key and asks for its home slot, so that
// the slot's cache line is on its way when the record's turn comes.
constexpr size_t Lookahead = 8;

// The two halves of the 128-bit product folded together: every bit of either factor
// reaches every bit of the result.
inline uint64_t FoldMultiply(uint64_t a, uint64_t b) {
  const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
  return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
}

constexpr uint64_t Seed = 0x9E3779B97F4A7C15u;
constexpr uint64_t Multiplier = 0xBF58476D1CE4E5B9u;

// A 64-bit hash of any run of bytes, eight at a time; the last word overlaps the one
// before it when the length is not a multiple of eight. Only this process's index
// and searches ever compare its values.
inline uint64_t SlotHash(const uint8_t* key, size_t n) {
  uint64_t h = Seed ^ n;
  if (n >= 8) {
    const uint8_t* const last = key + n - 8;
    for (; key < last; key += 8) h = FoldMultiply(h ^ Load64(key), Multiplier);
    h = FoldMultiply(h ^ Load64(last), Multiplier);
  } else if (n >= 4) {
    h = FoldMultiply(h ^ (Load32(key) | uint64_t{Load32(key + n - 4)} << 32), Multiplier);
  } else {
    h = FoldMultiply(
        h ^ (uint64_t{key[0]} | uint64_t{key[n / 2]} << 8 | uint64_t{key[n - 1]} << 16),
        Multiplier);
  }
  return FoldMultiply(h, Seed);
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
  homeShift_ = static_cast<uint32_t>(64 - std::countr_zero(slotCount_));
  slots_ = AllocateArray<Slot>(slotCount_, /*zeroed=*/true);  // all empty
  links_ = AllocateArray<uint32_t>(recordCount);
  if (slots_ == nullptr || links_ == nullptr) {
    Release();
    return false;
  }
  AdviseHugePages(slots_, slotCount_ * sizeof(Slot));
  AdviseHugePages(links_, recordCount * sizeof(uint32_t));

  // From the last record to the first, so that each record goes to the front of its
  // key's chain and the chain ends up in table order.
  const size_t mask = slotCount_ - 1;
  uint64_t ahead[Lookahead];
  const auto hashOf = [&](size_t record) {
    return SlotHash(KeyOf(static_cast<uint32_t>(record)), keyLength);
  };
  for (size_t k = 0; k < Lookahead && k < recordCount; ++k) {
    ahead[k] = hashOf(recordCount - 1 - k);
    __builtin_prefetch(&slots_[ahead[k] >> homeShift_]);
  }
  for (size_t n = 0; n < recordCount; ++n) {
    const auto record = static_cast<uint32_t>(recordCount - 1 - n);
    const uint64_t h = ahead[n % Lookahead];
    if (n + Lookahead < recordCount) {
      const uint64_t later = hashOf(recordCount - 1 - n - Lookahead);
      ahead[n % Lookahead] = later;
      __builtin_prefetch(&slots_[later >> homeShift_], 1);
    }
    const auto tag = static_cast<uint32_t>(h);
    const uint8_t* key = KeyOf(record);
    for (size_t s = h >> homeShift_;; s = (s + 1) & mask) {
      Slot& slot = slots_[s];
      if (slot.first == 0) {
        slot = {tag, record + 1};
        links_[record] = NoRecord;
        break;
      }
      if (slot.tag == tag && SameKey(slot.first - 1, key)) {
        links_[record] = slot.first - 1;
        slot.first = record + 1;
        break;
      }
    }
  }
  return true;
}

void KeySlots::Release() {
  ReleaseBlock(slots_);
  ReleaseBlock(links_);
  slots_ = nullptr;
  links_ = nullptr;
}

uint32_t KeySlots::Find(const uint8_t* key) const {
  const uint64_t h = SlotHash(key, keyLength_);
  const auto tag = static_cast<uint32_t>(h);
  const size_t mask = slotCount_ - 1;
  for (size_t s = h >> homeShift_;; s = (s + 1) & mask) {
    const Slot& slot = slots_[s];
    if (slot.first == 0) return NoRecord;
    if (slot.tag == tag && SameKey(slot.first - 1, key)) return slot.first - 1;
  }
}

}  // namespace fixrec::search
