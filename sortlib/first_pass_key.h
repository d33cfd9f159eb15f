// The key the radix sort's first pass orders by: the first window of a record's normalized
// key, or, when the bytes in which records differ within the first few windows span at
// most eight bytes in all (say text fields whose first characters are the same everywhere,
// or short integers), those spans side by side, which order the whole key in one pass.
// One thread or several read it from the records the same way. As it reads a record it
// can also check the fields that may hold bytes of no value, so that no second pass over
// the table is needed for them. Not installed.
#ifndef FIXREC_SORTLIB_FIRST_PASS_KEY_H
#define FIXREC_SORTLIB_FIRST_PASS_KEY_H

#include <algorithm>

#include "sortlib/key_window.h"

namespace fixrec::sort {

// The bits in which a series of windows differ.
struct DifferingBits {
  uint64_t any = 0;
  uint64_t all = ~uint64_t{0};
  void Add(uint64_t window) {
    any |= window;
    all &= window;
  }
  void Add(const DifferingBits& other) {
    any |= other.any;
    all &= other.all;
  }
  uint64_t Bits() const { return any ^ all; }
};

class FirstPassKey {
 public:
  // Up to this many first windows are read when records are sampled, to see whether
  // their differing bytes fit one window.
  static constexpr size_t MostPackedWindows = 3;
  // Records sampled evenly: the bytes in which they differ tell how keys might pack.
  static constexpr size_t SampledRecords = 4096;

  // What reading the key of many records saw: the bits in which each window differed, so
  // that a packing the sample chose can be checked against every record read.
  struct Seen {
    DifferingBits windows[MostPackedWindows];
    DifferingBits keys;     // the first-pass keys themselves
    bool badField = false;  // a checked field held no value of its type
    void Add(const Seen& other) {
      for (size_t w = 0; w < MostPackedWindows; ++w) windows[w].Add(other.windows[w]);
      keys.Add(other.keys);
      badField = badField || other.badField;
    }
  };

  // Keys that can hold bad fields which Read checks at most.
  static constexpr size_t MostCheckedKeys = 8;

  // Has Read check every field that can be bad (CanHoldBadField); false, asking nothing,
  // when the keys hold more such fields than MostCheckedKeys. Such keys are all encoded:
  // those that a window read covers are checked as their numbers are worked out, the
  // others on their own.
  bool CheckFieldsAsRead(const SortContext& context) {
    checkedCount_ = 0;
    size_t keyTop = 0;
    for (int32_t k = 0; k < context.keyCount; ++k) {
      const SortKey& key = context.keys[k];
      if (CanHoldBadField(key.type)) {
        if (checkedCount_ == MostCheckedKeys) {
          checkedCount_ = 0;
          return false;
        }
        checked_[checkedCount_++] = {key, keyTop};
      }
      keyTop += static_cast<size_t>(key.length);
    }
    return true;
  }

  // Plans the key for `count` records of a checked context, of which recordAt(i) gives
  // the i-th in the order sampled; packs when the sampled records allow it.
  template <class RecordAt>
  void Plan(const SortContext& context, size_t count, RecordAt recordAt) {
    windowCount_ =
        context.keyWidth <= 8 * MostPackedWindows ? (context.keyWidth + 7) / 8 : size_t{1};
    for (size_t w = 0; w < windowCount_; ++w) windows_[w].Plan(context, 8 * w);
    packed_ = false;
    if (windowCount_ < 2 || count == 0) return;
    const size_t samples = std::min(count, SampledRecords);
    DifferingBits differing[MostPackedWindows];
    for (size_t k = 0; k < samples; ++k) {
      const uint8_t* record = recordAt(k * count / samples);
      KeyWindow::EncodedKeys numbers;  // an encoded key spanning windows is worked out once
      for (size_t w = 0; w < windowCount_; ++w) differing[w].Add(windows_[w].Read(record, numbers));
    }
    uint32_t total = 0;
    for (size_t w = 0; w < windowCount_; ++w) {
      const uint64_t varying = differing[w].Bits();
      shift_[w] = 0;
      bits_[w] = 0;
      if (varying == 0) continue;
      const auto low = static_cast<uint32_t>(__builtin_ctzll(varying)) / 8 * 8;
      const auto high = static_cast<uint32_t>(63 - __builtin_clzll(varying)) / 8 * 8 + 8;
      shift_[w] = low;
      bits_[w] = high - low;
      total += high - low;
    }
    packed_ = total <= 64;
  }

  // True when the key packs several windows and so orders the whole key.
  bool packed() const { return packed_; }

  // The record's first-pass key; `seen` learns what was read.
  uint64_t Read(const uint8_t* record, Seen& seen) const {
    // An encoded key spanning windows is worked out once.
    KeyWindow::EncodedKeys numbers(checkedCount_ != 0);
    const uint64_t key = ReadKey(record, numbers, seen);
    const size_t windowsRead = packed_ ? windowCount_ : 1;
    for (size_t c = 0; c < checkedCount_; ++c) {
      const SortKey& k = checked_[c].key;
      if (checked_[c].keyTop >= 8 * windowsRead &&
          !IsGoodField(k.type, record + k.position, static_cast<size_t>(k.length))) {
        seen.badField = true;
      }
    }
    if (numbers.badField()) seen.badField = true;
    return key;
  }

  // False when a packed key was read from a record that differs outside the spans (the
  // sample missed it): the packed keys then do not order the records, and the key must
  // be unpacked and read again.
  bool Orders(const Seen& seen) const {
    if (!packed_) return true;
    for (size_t w = 0; w < windowCount_; ++w) {
      if ((seen.windows[w].Bits() & ~SpanMask(w)) != 0) return false;
    }
    return true;
  }

  // Falls back to the first window alone.
  void Unpack() { packed_ = false; }

 private:
  // The fields Read checks, and where each key starts below the top of the normalized key.
  struct CheckedKey {
    SortKey key;
    size_t keyTop;
  };

  uint64_t ReadKey(const uint8_t* record, KeyWindow::EncodedKeys& numbers, Seen& seen) const {
    if (!packed_) {
      const uint64_t window = windows_[0].Read(record, numbers);
      seen.keys.Add(window);
      return window;
    }
    uint64_t key = 0;
    for (size_t w = 0; w < windowCount_; ++w) {
      const uint64_t window = windows_[w].Read(record, numbers);
      seen.windows[w].Add(window);
      if (bits_[w] == 0) continue;
      const uint64_t span = window >> shift_[w];
      key = bits_[w] == 64 ? span : (key << bits_[w]) | (span & ((uint64_t{1} << bits_[w]) - 1));
    }
    seen.keys.Add(key);
    return key;
  }

  // The bits of window w inside its span.
  uint64_t SpanMask(size_t w) const {
    if (bits_[w] == 0) return 0;
    return bits_[w] == 64 ? ~uint64_t{0} : ((uint64_t{1} << bits_[w]) - 1) << shift_[w];
  }

  KeyWindow windows_[MostPackedWindows];
  size_t windowCount_ = 0;
  bool packed_ = false;
  uint32_t shift_[MostPackedWindows] = {};  // the span's lowest bit
  uint32_t bits_[MostPackedWindows] = {};   // the span's width in bits, 0 to 64
  CheckedKey checked_[MostCheckedKeys] = {};
  size_t checkedCount_ = 0;
};

}  // namespace fixrec::sort

#endif  // FIXREC_SORTLIB_FIRST_PASS_KEY_H
