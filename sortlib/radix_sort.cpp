// Radix order for the tie orders that fix the order of equal keys. With tie order -1 or
// 1 the normalized keys, tie index included, are all distinct, so every correct sort of
// them gives the same order: this one sorts the records' key prefixes most significant
// byte first, each pass stable, starting from the records in input order (tie -1) or in
// reverse (tie 1), so that equal keys keep that order without comparing tie indices.
#include "sortlib/radix_sort.h"

#include "sortlib/key_tail.h"

namespace fixrec::sort {
namespace {

struct Entry {
  uint32_t high, low, index;  // the key prefix's two words, then the record
};

inline uint64_t PrefixOf(const Entry& e) { return (uint64_t{e.high} << 32) | e.low; }

// Ranges of at most this many entries are finished by insertion.
constexpr size_t InsertionLimit = 32;

class RadixSorter {
 public:
  // varying: the bits in which the prefixes of all entries are not all the same.
  RadixSorter(const SortContext& context, const KeyTail& tail, uint64_t varying)
      : context_(context), tail_(tail), varying_(varying) {}

  // Sorts a[0, n), whose prefixes agree above `byte`, with b[0, n) as scratch; the result
  // ends in a when intoA, else in b.
  void Sort(Entry* a, Entry* b, size_t n, int byte, bool intoA) {
    while (byte >= 0 && ((varying_ >> (8 * byte)) & 0xFF) == 0) --byte;
    if (n <= InsertionLimit) {
      InsertionSort(a, n);
    } else if (byte < 0) {  // equal prefixes: the rest of the key decides
      if (tail_.HasTail()) {
        MergeSort(a, b, n, intoA);
        return;
      }
    } else {
      SortByByte(a, b, n, byte, intoA);
      return;
    }
    if (!intoA) std::memcpy(b, a, n * sizeof(Entry));
  }

 private:
  // Greater prefixes first; the byte of a prefix as a bucket number counts down.
  static size_t Bucket(const Entry& e, int byte) {
    return static_cast<size_t>(~PrefixOf(e) >> (8 * byte)) & 0xFF;
  }

  // One stable counting pass on one byte from a into b, then each bucket on the bytes
  // below (ping-ponging between the two arrays).
  void SortByByte(Entry* a, Entry* b, size_t n, int byte, bool intoA) {
    size_t counts[256] = {};
    for (size_t i = 0; i < n; ++i) ++counts[Bucket(a[i], byte)];
    if (counts[Bucket(a[0], byte)] == n) {  // one bucket: nothing to move at this byte
      Sort(a, b, n, byte - 1, intoA);
      return;
    }
    size_t next[256];
    size_t start = 0;
    for (size_t d = 0; d < 256; ++d) {
      next[d] = start;
      start += counts[d];
    }
    for (size_t i = 0; i < n; ++i) b[next[Bucket(a[i], byte)]++] = a[i];
    start = 0;
    for (size_t d = 0; d < 256; ++d) {
      if (counts[d] != 0) Sort(b + start, a + start, counts[d], byte - 1, !intoA);
      start += counts[d];
    }
  }

  const uint8_t* RecordOf(const Entry& e) const {
    return context_.table + size_t{e.index} * context_.recordLength;
  }
  // x sorts strictly before y: a greater prefix, or an equal prefix and a greater rest.
  bool SortsBefore(const Entry& x, const Entry& y) const {
    const uint64_t px = PrefixOf(x);
    const uint64_t py = PrefixOf(y);
    if (px != py) return px > py;
    return tail_.HasTail() && tail_.Compare(RecordOf(x), 0, RecordOf(y), 0) > 0;
  }

  void InsertionSort(Entry* a, size_t n) const {
    for (size_t i = 1; i < n; ++i) {
      const Entry x = a[i];
      size_t j = i;
      for (; j > 0 && SortsBefore(x, a[j - 1]); --j) a[j] = a[j - 1];
      a[j] = x;
    }
  }

  // Stable merge sort of a[0, n) with b as scratch, the result in a when intoA, else in b:
  // runs finished by insertion, then merged in rounds that alternate between the arrays.
  void MergeSort(Entry* a, Entry* b, size_t n, bool intoA) const {
    for (size_t start = 0; start < n; start += InsertionLimit) {
      InsertionSort(a + start, std::min(InsertionLimit, n - start));
    }
    Entry* from = a;
    Entry* to = b;
    for (size_t run = InsertionLimit; run < n; run *= 2) {
      for (size_t start = 0; start < n; start += 2 * run) {
        const size_t middle = std::min(start + run, n);
        const size_t end = std::min(start + 2 * run, n);
        Merge(from + start, middle - start, from + middle, end - middle, to + start);
      }
      std::swap(from, to);
    }
    if ((from == a) != intoA) std::memcpy(intoA ? a : b, from, n * sizeof(Entry));
  }

  // Merges two sorted runs into out, the left run first among equals.
  void Merge(const Entry* left, size_t leftCount, const Entry* right, size_t rightCount,
             Entry* out) const {
    size_t i = 0;
    size_t j = 0;
    while (i < leftCount && j < rightCount) {
      *out++ = SortsBefore(right[j], left[i]) ? right[j++] : left[i++];
    }
    std::memcpy(out, left + i, (leftCount - i) * sizeof(Entry));
    out += leftCount - i;
    std::memcpy(out, right + j, (rightCount - j) * sizeof(Entry));
  }

  const SortContext& context_;
  const KeyTail& tail_;
  uint64_t varying_;
};

}  // namespace

int32_t RadixSortIndices(const SortContext& context, int32_t tieOrder, SortedIndices& sorted) {
  const size_t count = context.recordCount;
  WorkArea plan = ObtainWorkArea(KeyTail::AreaSize(context.keyCount));
  if (!plan) return SORT_OUT_OF_MEMORY;
  KeyTail tail;
  tail.Plan(context, context.keyWidth, 0, plan.get());  // no tie bytes: the order keeps ties
  WorkArea first = ObtainWorkArea(count * sizeof(Entry));
  if (!first) return SORT_OUT_OF_MEMORY;
  WorkArea second = ObtainWorkArea(count * sizeof(Entry));
  if (!second) return SORT_OUT_OF_MEMORY;

  auto* entries = reinterpret_cast<Entry*>(first.get());
  uint64_t any = 0;
  uint64_t all = ~uint64_t{0};
  for (size_t i = 0; i < count; ++i) {
    const size_t index = tieOrder < 0 ? i : count - 1 - i;
    const uint64_t prefix = tail.Prefix(context.table + index * context.recordLength);
    entries[i] = {static_cast<uint32_t>(prefix >> 32), static_cast<uint32_t>(prefix),
                  static_cast<uint32_t>(index)};
    any |= prefix;
    all &= prefix;
  }
  RadixSorter sorter(context, tail, any ^ all);
  sorter.Sort(entries, reinterpret_cast<Entry*>(second.get()), count, 7, true);
  second.reset();

  // The indices packed to the front of the entries' own memory: index p lands at byte 4p,
  // never beyond entry p, which has been read by then.
  for (size_t p = 0; p < count; ++p) Store32(first.get() + 4 * p, entries[p].index);
  sorted.indices = reinterpret_cast<uint32_t*>(first.get());
  sorted.area = std::move(first);
  return SORT_OK;
}

}  // namespace fixrec::sort
