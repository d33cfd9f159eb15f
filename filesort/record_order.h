// The sort library's order of records under a key list, for the parts of the file sort
// that compare records themselves: the merge of sorted runs, the order check, the check
// of merge inputs. Every key type's order comes from the library's one transform.
#ifndef FIXREC_FILESORT_RECORD_ORDER_H
#define FIXREC_FILESORT_RECORD_ORDER_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sortlib/key_window.h"
#include "sortlib/sortlib.h"

namespace fixrec::filesort {

// Compares records exactly as the sort library orders them, through the library's own
// comparison. Keys must lie inside the records (see CheckKeys) and the records' fields
// must be good (SortFindBadField).
class RecordOrder {
 public:
  explicit RecordOrder(std::vector<SortKey> keys);

  // memcmp's sign: negative when a belongs before b, positive when after, 0 when every
  // key is equal.
  int Compare(const uint8_t* a, const uint8_t* b) const;

  // The first eight bytes of the record's normalized key as one number that is smaller
  // for the record that sorts first, zero-filled past the last key. Records whose
  // prefixes differ compare as their prefixes do, so a merge compares mostly numbers.
  uint64_t Prefix(const uint8_t* record) const { return ~window_.Read(record); }
  // True when the prefix holds every key byte: equal prefixes then mean equal keys.
  bool PrefixDecides() const { return prefixDecides_; }
  // The next eight bytes of the normalized key, as Prefix gives the first eight: records
  // whose prefixes are equal compare as their second prefixes do when these differ.
  uint64_t SecondPrefix(const uint8_t* record) const { return ~secondWindow_.Read(record); }
  // True when the two prefixes hold every key byte.
  bool SecondPrefixDecides() const { return secondPrefixDecides_; }

  const std::vector<SortKey>& keys() const { return keys_; }

 private:
  std::vector<SortKey> keys_;
  size_t keyWidth_;               // of the normalized key, in bytes
  sort::KeyWindow window_;        // the top eight bytes of the normalized key
  sort::KeyWindow secondWindow_;  // the eight below them
  bool prefixDecides_ = false;
  bool secondPrefixDecides_ = false;
};

}  // namespace fixrec::filesort

#endif  // FIXREC_FILESORT_RECORD_ORDER_H
