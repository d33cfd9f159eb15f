// Radix order for the fast quick sort. With tie order -1 or 1 the normalized keys, tie
// index included, are all distinct, so every correct sort gives the same order; tie order
// 0 leaves equal keys to the library and takes the order of tie -1, the cheapest. This one
// sorts the normalized keys (tie index aside) most significant byte first, eight bytes at
// a time read from the records, each pass stable, starting from the records in input order
// (tie -1 and 0) or in reverse (tie 1): equal keys keep that order without their tie
// indices ever being compared.
#include "sortlib/radix_sort.h"

#include <algorithm>
#include <functional>
#include <numeric>

#include "sortlib/first_pass_key.h"
#include "sortlib/key_tail.h"
#include "sortlib/key_window.h"
#include "sortlib/worker_threads.h"

namespace fixrec::sort {
namespace {

// One radix digit is a byte: each pass deals the entries into this many buckets.
constexpr size_t ByteValues = 256;

struct Entry {
  uint32_t high, low;  // a window of the record's normalized key as two words
  uint32_t index;      // the record, and GroupStart on the first entry of each group
};

// Marks the first entry of a group: entries whose windows so far are all equal, which the
// next window must order. Record indices stay below it.
constexpr uint32_t GroupStart = 0x80000000u;

// Records read this many ahead of their use when they are read in sequence.
constexpr size_t ReadAhead = 16;

// Ranges of at most this many entries are finished by insertion.
constexpr size_t InsertionLimit = 32;

inline uint64_t WindowOf(const Entry& e) { return (uint64_t{e.high} << 32) | e.low; }
inline void SetWindow(Entry& e, uint64_t window) {
  e.high = static_cast<uint32_t>(window >> 32);
  e.low = static_cast<uint32_t>(window);
}
inline size_t RecordIndex(const Entry& e) { return e.index & ~GroupStart; }

// Greater windows first: a byte of a window as a bucket number counts down.
inline size_t BucketOf(uint64_t window, int byte) {
  return static_cast<size_t>(~window >> (8 * byte)) & 0xFF;
}

// Stable insertion sort: an entry moves only past entries it sorts strictly before.
template <class Before>
void InsertionSortBy(Entry* a, size_t n, Before sortsBefore) {
  for (size_t i = 1; i < n; ++i) {
    const Entry x = a[i];
    size_t j = i;
    for (; j > 0 && sortsBefore(x, a[j - 1]); --j) a[j] = a[j - 1];
    a[j] = x;
  }
}

// Marks the first entry of each run of equal windows in a[0, n) as a group start and calls
// visit(start, size) for the run.
template <class Visit>
void ForEachRun(Entry* a, size_t n, Visit visit) {
  size_t start = 0;
  for (size_t p = 1; p <= n; ++p) {
    if (p < n && WindowOf(a[p]) == WindowOf(a[p - 1])) continue;
    a[start].index |= GroupStart;
    visit(start, p - start);
    start = p;
  }
}

// Sorts the entries by their windows, most significant byte first, each pass stable.
// Only the buckets other than the largest are sorted by a nested call, so the nesting
// stays below log2(n) whatever the keys.
class WindowSorter {
 public:
  // Sorts a[0, n), whose windows agree above `byte` and outside `varying`, with b[0, n)
  // as scratch; the result ends in a when intoA, else in b.
  void Sort(Entry* a, Entry* b, size_t n, int byte, uint64_t varying, bool intoA) {
    for (;;) {
      while (byte >= 0 && ((varying >> (8 * byte)) & 0xFF) == 0) --byte;
      if (byte < 0) break;  // equal windows
      if (n <= InsertionLimit) {
        InsertionSortBy(a, n,
                        [](const Entry& x, const Entry& y) { return WindowOf(x) > WindowOf(y); });
        break;
      }
      uint32_t counts[ByteValues] = {};
      for (size_t i = 0; i < n; ++i) ++counts[Bucket(a[i], byte)];
      if (counts[Bucket(a[0], byte)] == n) {  // one bucket: nothing to move at this byte
        --byte;
        continue;
      }
      uint32_t next[ByteValues];
      uint32_t start = 0;
      size_t largest = 0;
      for (size_t d = 0; d < ByteValues; ++d) {
        next[d] = start;
        start += counts[d];
        if (counts[d] > counts[largest]) largest = d;
      }
      for (size_t i = 0; i < n; ++i) b[next[Bucket(a[i], byte)]++] = a[i];
      for (size_t d = 0; d < ByteValues; ++d) {
        if (d != largest && counts[d] != 0) {
          const size_t first = next[d] - counts[d];
          Sort(b + first, a + first, counts[d], byte - 1, varying, !intoA);
        }
      }
      const size_t first = next[largest] - counts[largest];
      Entry* const from = b + first;
      b = a + first;
      a = from;
      n = counts[largest];
      --byte;
      intoA = !intoA;
    }
    if (!intoA) std::memcpy(b, a, n * sizeof(Entry));
  }

 private:
  static size_t Bucket(const Entry& e, int byte) { return BucketOf(WindowOf(e), byte); }
};

// The whole sort, one window of eight key bytes at a time: all entries by the first-pass
// key, then (unless it packs the whole key) each group of entries still equal by the next
// window, until no group is left or the key ends. When the entries cover the whole table, a window
// is read from the records in record order when many entries need it, so that memory is read in
// sequence.
class RadixOrder {
 public:
  // Sorts `count` entries that name records of the context's table, all of them when
  // wholeTable; scratch holds as many entries.
  RadixOrder(const SortContext& context, const KeyTail& tail, Entry* entries, Entry* scratch,
             size_t count, bool wholeTable)
      : context_(context),
        tail_(tail),
        entries_(entries),
        scratch_(scratch),
        count_(count),
        wholeTable_(wholeTable) {}

  // Sorts the entries, reading their first-pass keys from the records; with checkFields,
  // checks the fields as it reads them, and false (nothing sorted) when one is bad.
  bool Sort(bool checkFields) {
    FirstPassKey first;
    if (checkFields) first.CheckFieldsAsRead(context_);
    first.Plan(context_, count_, [&](size_t p) { return RecordOf(entries_[p]); });
    FirstPassKey::Seen seen = ReadFirstPass(first);
    if (seen.badField) return false;
    if (!first.Orders(seen)) {
      first.Unpack();
      seen = ReadFirstPass(first);
    }
    SortByFirstPass(first.packed(), seen.keys.Bits());
    return true;
  }

  // Sorts entries that hold their first-pass keys already, which differ in the bits of
  // `varying`; `packed` when those keys order the whole key.
  void SortByFirstPass(bool packed, uint64_t varying) {
    sorter_.Sort(entries_, scratch_, count_, 7, varying, true);
    SortByLaterWindows(packed);
  }

  // As SortByFirstPass for entries already dealt into buckets by the byte `byte` of their
  // first-pass keys, above which the keys do not differ: bucketSizes[0, bucketCount) gives
  // the entries of each bucket in turn, greatest keys first.
  void SortDealtByFirstPass(bool packed, uint64_t varying, int byte, const uint32_t* bucketSizes,
                            size_t bucketCount) {
    size_t first = 0;
    for (size_t d = 0; d < bucketCount; ++d) {
      if (bucketSizes[d] > 1) {
        sorter_.Sort(entries_ + first, scratch_ + first, bucketSizes[d], byte - 1, varying, true);
      }
      first += bucketSizes[d];
    }
    SortByLaterWindows(packed);
  }

 private:
  // Orders the groups that the first-pass key left equal by the windows below it.
  void SortByLaterWindows(bool packed) {
    if (packed) return;
    size_t open = MarkGroups(entries_, count_);
    for (size_t depth = 1; open != 0 && context_.keyWidth > 8 * depth; ++depth) {
      window_.Plan(context_, 8 * depth);
      ReadWindows(open);
      open = SortGroups(depth);
    }
    // Groups left when the key has ended hold equal keys, in the order they started in.
  }

  // Reads the first-pass key of every record into the entries, in their order.
  FirstPassKey::Seen ReadFirstPass(const FirstPassKey& first) {
    const size_t count = count_;
    FirstPassKey::Seen seen;
    for (size_t p = 0; p < count; ++p) {
      // The records are read in sequence, but far apart: ask for them a little ahead.
      if (p + ReadAhead < count) __builtin_prefetch(RecordOf(entries_[p + ReadAhead]) + keyStart_);
      SetWindow(entries_[p], first.Read(RecordOf(entries_[p]), seen));
    }
    return seen;
  }

  const uint8_t* RecordOf(const Entry& e) const {
    return context_.table + RecordIndex(e) * context_.recordLength;
  }

  // Marks the first entry of a[0, n) and every entry whose window differs from the one
  // before; returns the number of entries in groups of two or more.
  static size_t MarkGroups(Entry* a, size_t n) {
    size_t open = 0;
    ForEachRun(a, n, [&](size_t, size_t size) {
      if (size > 1) open += size;
    });
    return open;
  }

  // Reads the planned window of every entry in a group (and, when many need it, of the
  // others too, which no longer matters for them).
  void ReadWindows(size_t open) {
    const size_t count = count_;
    if (wholeTable_ && open >= count / 4) {
      // Through each record's position, in record order: scratch holds the positions.
      auto* positions = reinterpret_cast<uint32_t*>(scratch_);
      for (size_t p = 0; p < count; ++p)
        positions[RecordIndex(entries_[p])] = static_cast<uint32_t>(p);
      const uint8_t* record = context_.table;
      for (size_t i = 0; i < count; ++i, record += context_.recordLength) {
        if (i + ReadAhead < count) {
          __builtin_prefetch(record + ReadAhead * context_.recordLength + keyStart_);
        }
        SetWindow(entries_[positions[i]], window_.Read(record));
      }
      return;
    }
    ForEachGroup([&](size_t first, size_t n) {
      for (size_t p = first; p < first + n; ++p)
        SetWindow(entries_[p], window_.Read(RecordOf(entries_[p])));
    });
  }

  // Sorts every group by its new windows and marks the groups within it; returns the
  // number of entries still in groups of two or more. A small group that stays equal
  // while its key goes on is finished at once from the rest of its records' keys, whose
  // records have just been read.
  size_t SortGroups(size_t depth) {
    const bool keyGoesOn = context_.keyWidth > 8 * (depth + 1);
    size_t open = 0;
    ForEachGroup([&](size_t first, size_t n) {
      Entry* group = entries_ + first;
      DifferingBits differing;
      for (size_t p = 0; p < n; ++p) differing.Add(WindowOf(group[p]));
      // The stable sort keeps the group's first entry first among its equals, so its
      // mark still starts a group afterwards.
      sorter_.Sort(group, scratch_ + first, n, 7, differing.Bits(), true);
      ForEachRun(group, n, [&](size_t start, size_t size) {
        if (size > 1 && keyGoesOn && size <= InsertionLimit) {
          FinishByRest(group + start, size);
        } else if (size > 1) {
          open += size;
        }
      });
    });
    return open;
  }

  // Orders entries with equal windows by the key bytes below the first eight, compared
  // from the records, and marks each as a group of its own.
  void FinishByRest(Entry* a, size_t n) {
    InsertionSortBy(a, n, [&](const Entry& x, const Entry& y) {
      return tail_.Compare(RecordOf(x), RecordOf(y)) > 0;
    });
    for (size_t p = 0; p < n; ++p) a[p].index |= GroupStart;
  }

  // Calls visit(first, n) for every group of two or more entries.
  template <class Visit>
  void ForEachGroup(Visit visit) {
    const size_t count = count_;
    size_t first = 0;
    for (size_t p = 1; p <= count; ++p) {
      if (p < count && (entries_[p].index & GroupStart) == 0) continue;
      if (p - first > 1) visit(first, p - first);
      first = p;
    }
  }

  const SortContext& context_;
  const KeyTail& tail_;  // the key bytes below the first eight
  Entry* entries_;
  Entry* scratch_;
  size_t count_;
  bool wholeTable_;
  size_t keyStart_ = static_cast<size_t>(context_.keys[0].position);  // prefetches aim here
  KeyWindow window_;
  WindowSorter sorter_;
};

// ---- Several threads -----------------------------------------------------------------
// The records are cut into parts, several per thread, taken by the threads as they free up;
// each part's first-pass keys are read in record order. The entries are then dealt by those
// keys into ranges of the key, each in the order the single sort starts from, and every range
// is sorted on its own from the keys already read, the largest first, each by the next thread
// free. A thread held up elsewhere on a shared machine thus delays the reading, counting and
// dealing by one small part, and the sorting by its own range. Equal keys share a
// range and each range keeps the starting order, so the ranges side by side are exactly the
// single sort's result.
//
// When the most significant byte in which the keys differ spreads them evenly enough, the
// deal is by that byte and the highest bits below it in which the keys differ (DealBits in
// all), and a range is a run of its buckets, several per share: each range then sorts its
// buckets from the next byte, and the deal takes the place of the single sort's first step
// instead of adding a pass. The bits below cut a byte value that many keys share (a letter,
// say) into buckets small enough for the ranges to come out even; since the keys agree in
// every bit between the two, the buckets still follow the order of the keys. Otherwise the
// ranges are bounded by sampled keys, one per share.
//
// The ranges are counted in shares, one per thread that sorts them; the parts that read,
// count and deal are PartsPerThread times as many.

// Shares at most, and parts of the records at most.
constexpr size_t MostShares = 16;
constexpr size_t MostParts = PartsPerThread * MostShares;
// The bits of a deal by buckets, and its buckets.
constexpr int DealBits = 11;
constexpr size_t DealValues = size_t{1} << DealBits;
// Ranges of buckets per share, and at most: small enough that the threads finish together.
constexpr size_t BucketRangesPerShare = 8;
constexpr size_t MostRanges = BucketRangesPerShare * MostShares;
// First-pass keys sampled per share to choose the ranges.
constexpr size_t SamplesPerShare = 256;
// A deal by buckets is taken when no range gets more than this many times a share of the
// sampled keys: one bucket larger than that would hold up the thread that sorts it.
constexpr double MostBucketRangeShare = 1.25;

class RangeDeal {
 public:
  // `shares` at most MostShares, the parts PartsPerThread times as many; `places` holds
  // PlacesSize(PartsOf(shares)) bytes.
  RangeDeal(const SortContext& context, const KeyTail& tail, Entry* entries, Entry* scratch,
            size_t shares, bool reversed, uint8_t* places, WorkerThreads& threads)
      : context_(context),
        tail_(tail),
        entries_(entries),
        scratch_(scratch),
        shares_(shares),
        parts_(PartsOf(shares)),
        ranges_(shares),
        reversed_(reversed),
        threads_(threads),
        bucketPlace_(reinterpret_cast<uint32_t*>(places)) {}

  // The parts of the records for `shares` shares.
  static size_t PartsOf(size_t shares) { return PartsPerThread * shares; }
  // The bytes of each part's count and then place in each bucket of the deal, and of each
  // bucket's size.
  static size_t PlacesSize(size_t parts) { return (parts + 1) * DealValues * sizeof(uint32_t); }

  // As RadixOrder::Sort.
  bool Sort(bool checkFields) {
    if (checkFields) first_.CheckFieldsAsRead(context_);
    first_.Plan(context_, Count(), [&](size_t i) { return RecordAt(i); });
    RunEach([&](size_t part) { ReadFirstPass(part); });
    if (AllSeen().badField) return false;
    if (!first_.Orders(AllSeen())) {  // a record the sample missed differs elsewhere
      first_.Unpack();
      RunEach([&](size_t part) { ReadFirstPass(part); });
    }
    const uint64_t varying = AllSeen().keys.Bits();
    if (ChooseBucketRanges(varying)) {
      RunEach([&](size_t part) { CountBuckets(part); });
      PlaceBuckets();
      RunEach([&](size_t part) { DealBuckets(part); });
      RunLargestFirst([&](size_t range) {
        const size_t firstBucket = firstBucket_[range];
        RadixOrder order(context_, tail_, entries_ + start_[range], scratch_ + start_[range],
                         size_[range], false);
        order.SortDealtByFirstPass(first_.packed(), varying, topByte_, bucketSizes_ + firstBucket,
                                   firstBucket_[range + 1] - firstBucket);
      });
      return true;
    }
    ChooseBounds();
    RunEach([&](size_t part) { CountRanges(part); });
    PlaceRanges();
    RunEach([&](size_t part) { Deal(part); });
    RunLargestFirst([&](size_t range) {
      RadixOrder order(context_, tail_, entries_ + start_[range], scratch_ + start_[range],
                       size_[range], false);
      order.SortByFirstPass(first_.packed(), varying);
    });
    return true;
  }

 private:
  // work(part) for every part.
  template <class Work>
  void RunEach(Work work) {
    threads_.Run(parts_, work);
  }
  // sort(range) for every range, the largest taken first.
  template <class Sort>
  void RunLargestFirst(Sort sort) {
    size_t bySize[MostRanges];
    std::iota(bySize, bySize + ranges_, size_t{0});
    // std::sort, which obtains no memory (a stable sort may, past the allocation seam).
    std::sort(bySize, bySize + ranges_, [&](size_t x, size_t y) {
      return size_[x] != size_[y] ? size_[x] > size_[y] : x < y;
    });
    auto work = [&](size_t k) {
      if (size_[bySize[k]] != 0) sort(bySize[k]);
    };
    threads_.Run(ranges_, work);
  }
  size_t Count() const { return context_.recordCount; }
  size_t PartBegin(size_t part) const { return PartStart(Count(), parts_, part); }

  const uint8_t* RecordAt(size_t i) const { return context_.table + i * context_.recordLength; }

  void ReadFirstPass(size_t part) {
    // Gathered in a local first: the parts' entries of seen_ may share a cache line, and
    // threads updating it for every record would take that line from each other.
    FirstPassKey::Seen seen;
    const uint8_t* record = RecordAt(PartBegin(part));
    for (size_t i = PartBegin(part); i < PartBegin(part + 1); ++i) {
      SetWindow(scratch_[i], first_.Read(record, seen));
      scratch_[i].index = static_cast<uint32_t>(i);
      record += context_.recordLength;
    }
    seen_[part] = seen;
  }

  FirstPassKey::Seen AllSeen() const {
    FirstPassKey::Seen all;
    for (size_t part = 0; part < parts_; ++part) all.Add(seen_[part]);
    return all;
  }

  size_t SampleCount() const { return SamplesPerShare * shares_; }
  uint64_t SampledWindow(size_t k) const { return WindowOf(scratch_[k * Count() / SampleCount()]); }

  // The bucket of a window in the deal by buckets: greater windows first, as BucketOf.
  size_t DealBucketOf(uint64_t window) const {
    const uint64_t order = ~window;
    const auto top = static_cast<size_t>(order >> (8 * topByte_)) & 0xFF;
    return (top << lowBits_) |
           (static_cast<size_t>(order >> lowShift_) & ((size_t{1} << lowBits_) - 1));
  }
  uint32_t* PlacesOf(size_t part) const { return bucketPlace_ + part * DealValues; }

  // Ranges as runs of the buckets of the bits from the most significant byte in which the
  // keys differ, BucketRangesPerShare per share, cut where the sampled keys reach each range's
  // share; false (the ranges as they were) when the keys are all equal or some range would
  // get too many of the samples.
  bool ChooseBucketRanges(uint64_t varying) {
    if (varying == 0) return false;
    topByte_ = (63 - __builtin_clzll(varying)) / 8;
    // The bits below the top byte from the highest one in which the keys differ.
    const uint64_t below = varying & ((uint64_t{1} << (8 * topByte_)) - 1);
    const int highestBelow = below == 0 ? -1 : 63 - __builtin_clzll(below);
    lowBits_ = std::min(DealBits - 8, highestBelow + 1);
    lowShift_ = highestBelow + 1 - lowBits_;
    dealValues_ = size_t{256} << lowBits_;
    uint32_t sampled[DealValues] = {};
    for (size_t k = 0; k < SampleCount(); ++k) ++sampled[DealBucketOf(SampledWindow(k))];
    const size_t ranges = BucketRangesPerShare * shares_;
    const double rangeShare = static_cast<double>(SampleCount()) / static_cast<double>(ranges);
    const double mostInRange = MostBucketRangeShare * SamplesPerShare;
    size_t range = 0;
    size_t inRange = 0;
    size_t reached = 0;
    firstBucket_[0] = 0;
    for (size_t d = 0; d < dealValues_; ++d) {
      inRange += sampled[d];
      reached += sampled[d];
      if (static_cast<double>(inRange) > mostInRange) return false;
      if (range + 1 < ranges &&
          static_cast<double>(reached) >= static_cast<double>(range + 1) * rangeShare) {
        firstBucket_[++range] = d + 1;
        inRange = 0;
      }
    }
    while (range < ranges) firstBucket_[++range] = dealValues_;
    ranges_ = ranges;
    return true;
  }

  // Counted like the ranges, in locals stored once.
  void CountBuckets(size_t part) {
    uint32_t counts[DealValues] = {};
    for (size_t i = PartBegin(part); i < PartBegin(part + 1); ++i) {
      ++counts[DealBucketOf(WindowOf(scratch_[i]))];
    }
    std::copy(counts, counts + dealValues_, PlacesOf(part));
  }

  // Bucket by bucket, the parts in the starting order within each; the counts become the
  // places where each part's entries of each bucket go. Each part's counts are visited in
  // sequence (the buckets' sizes first, then the places, part after part in the starting
  // order), not bucket by bucket across the parts, whose counts lie far apart.
  void PlaceBuckets() {
    std::fill(bucketSizes_, bucketSizes_ + dealValues_, 0u);
    for (size_t part = 0; part < parts_; ++part) {
      const uint32_t* counts = PlacesOf(part);
      for (size_t d = 0; d < dealValues_; ++d) bucketSizes_[d] += counts[d];
    }
    uint32_t next[DealValues];
    uint32_t start = 0;
    for (size_t d = 0; d < dealValues_; ++d) {
      next[d] = start;
      start += bucketSizes_[d];
    }
    for (size_t k = 0; k < parts_; ++k) {
      uint32_t* places = PlacesOf(reversed_ ? parts_ - 1 - k : k);
      for (size_t d = 0; d < dealValues_; ++d) {
        const uint32_t count = places[d];
        places[d] = next[d];
        next[d] += count;
      }
    }
    size_t bucketStart = 0;
    for (size_t r = 0; r < ranges_; ++r) {
      start_[r] = bucketStart;
      for (size_t d = firstBucket_[r]; d < firstBucket_[r + 1]; ++d) bucketStart += bucketSizes_[d];
      size_[r] = bucketStart - start_[r];
    }
  }

  void DealBuckets(size_t part) {
    uint32_t place[DealValues];
    std::copy(PlacesOf(part), PlacesOf(part) + dealValues_, place);
    DealPart(part, place, [&](uint64_t window) { return DealBucketOf(window); });
  }

  // Bounds from keys sampled evenly, greatest first; equal keys fall in one range.
  void ChooseBounds() {
    uint64_t samples[SamplesPerShare * MostShares];
    const size_t sampleCount = SampleCount();
    for (size_t k = 0; k < sampleCount; ++k) samples[k] = SampledWindow(k);
    std::sort(samples, samples + sampleCount, std::greater<>());
    for (size_t r = 0; r + 1 < ranges_; ++r) bounds_[r] = samples[(r + 1) * SamplesPerShare];
  }
  // Range r holds the windows below the first r bounds and not below bound r.
  size_t RangeOf(uint64_t window) const {
    size_t r = 0;
    while (r + 1 < ranges_ && window < bounds_[r]) ++r;
    return r;
  }

  // Like the other per-record tallies of the parts, counted in a local array and stored
  // once, so that parts running at once never write one cache line record by record.
  void CountRanges(size_t part) {
    size_t counts[MostShares] = {};
    for (size_t i = PartBegin(part); i < PartBegin(part + 1); ++i) {
      ++counts[RangeOf(WindowOf(scratch_[i]))];
    }
    std::copy(counts, counts + ranges_, counts_[part]);
  }

  // Where each part's records of each range go: range by range, and within a range the
  // parts in the order the single sort starts from (reversed for tie order 1).
  void PlaceRanges() {
    size_t next = 0;
    for (size_t r = 0; r < ranges_; ++r) {
      start_[r] = next;
      for (size_t k = 0; k < parts_; ++k) {
        const size_t part = reversed_ ? parts_ - 1 - k : k;
        place_[part][r] = next;
        next += counts_[part][r];
      }
      size_[r] = next - start_[r];
    }
  }

  void Deal(size_t part) {
    size_t place[MostShares];
    std::copy(place_[part], place_[part] + ranges_, place);
    DealPart(part, place, [&](uint64_t window) { return RangeOf(window); });
  }

  // Moves the part's entries, in the order the single sort starts from, each to the next
  // place of its slot: place[slotOf(window)], a local copy of the part's places.
  template <class Place, class SlotOf>
  void DealPart(size_t part, Place* place, SlotOf slotOf) {
    const size_t begin = PartBegin(part);
    const size_t end = PartBegin(part + 1);
    for (size_t k = begin; k < end; ++k) {
      const Entry& e = scratch_[reversed_ ? end - 1 - (k - begin) : k];
      entries_[place[slotOf(WindowOf(e))]++] = e;
    }
  }

  const SortContext& context_;
  const KeyTail& tail_;
  Entry* entries_;
  Entry* scratch_;
  size_t shares_;
  size_t parts_;
  size_t ranges_;  // as many as shares when bounded by sampled keys, more when by buckets
  bool reversed_;
  WorkerThreads& threads_;
  FirstPassKey first_;
  FirstPassKey::Seen seen_[MostParts];
  // The deal by sampled keys: the bounds, and each part's count and then place in each range.
  uint64_t bounds_[MostShares] = {};
  size_t counts_[MostParts][MostShares] = {};
  size_t place_[MostParts][MostShares] = {};
  size_t start_[MostRanges] = {};
  size_t size_[MostRanges] = {};
  // The deal by buckets: the most significant byte in which the keys differ, the bits below
  // it that the deal takes too and the lowest of them, the deal's buckets, each range's first
  // bucket (and dealValues_ after the last), each part's count and then place in each bucket, and
  // each bucket's size.
  int topByte_ = 0;
  int lowBits_ = 0;
  int lowShift_ = 0;
  size_t dealValues_ = 0;
  size_t firstBucket_[MostRanges + 1] = {};
  uint32_t* bucketPlace_;
  uint32_t* bucketSizes_ = bucketPlace_ + parts_ * DealValues;
};

}  // namespace

int32_t RadixSortIndices(const SortContext& context, int32_t tieOrder, WorkerThreads& threads,
                         SortedIndices& sorted) {
  // The fields are checked as the first pass reads the keys, unless too many can be bad;
  // without memory they are checked before that is said.
  FirstPassKey fieldCheck;
  const bool checkAsRead = fieldCheck.CheckFieldsAsRead(context);
  if (!checkAsRead) {
    if (const int32_t status = CheckFields(context); status != SORT_OK) return status;
  }
  const auto outOfMemory = [&] {
    return checkAsRead && CheckFields(context) != SORT_OK ? SORT_BAD_FIELD : SORT_OUT_OF_MEMORY;
  };
  const size_t count = context.recordCount;
  WorkArea plan = ObtainWorkArea(KeyTail::AreaSize(context.keyCount));
  if (!plan) return outOfMemory();
  KeyTail tail;
  tail.Plan(context, context.keyWidth, plan.get());
  // Both areas at once, so that their pages are backed in one phase.
  WorkArea areas[2];
  if (!ObtainWorkAreas(count * sizeof(Entry), threads, areas, 2)) return outOfMemory();
  WorkArea& first = areas[0];
  WorkArea& second = areas[1];
  auto* entries = reinterpret_cast<Entry*>(first.get());
  auto* scratch = reinterpret_cast<Entry*>(second.get());
  const size_t shares = std::min({threads.Size(), count / LeastRecordsPerThread, MostShares});
  const size_t parts = RangeDeal::PartsOf(shares);
  bool good;
  if (shares > 1) {
    WorkArea places = ObtainWorkArea(RangeDeal::PlacesSize(parts));
    if (!places) return outOfMemory();
    good = RangeDeal(context, tail, entries, scratch, shares, tieOrder > 0, places.get(), threads)
               .Sort(checkAsRead);
  } else {
    for (size_t i = 0; i < count; ++i) {
      entries[i].index = static_cast<uint32_t>(tieOrder <= 0 ? i : count - 1 - i);
    }
    good = RadixOrder(context, tail, entries, scratch, count, true).Sort(checkAsRead);
  }
  if (!good) return SORT_BAD_FIELD;
  if (shares > 1) {
    // The indices go to the scratch area, which no entry needs any more, each thread its
    // share at once; the entries' area goes back instead.
    auto* indices = reinterpret_cast<uint32_t*>(scratch);
    auto pack = [&](size_t part) {
      for (size_t p = PartStart(count, parts, part); p < PartStart(count, parts, part + 1); ++p) {
        indices[p] = static_cast<uint32_t>(RecordIndex(entries[p]));
      }
    };
    threads.Run(parts, pack);
    first.reset();
    sorted.indices = indices;
    sorted.area = std::move(second);
    return SORT_OK;
  }
  second.reset();
  sorted.indices =
      PackIndicesInPlace(entries, count, [](const Entry& e) { return RecordIndex(e); });
  sorted.area = std::move(first);
  return SORT_OK;
}

}  // namespace fixrec::sort
