// SUM over runs of records with equal keys: the first record of each run is kept, the
// summed fields of the others are added into it and written back in their own format.
#ifndef FIXREC_BATCH_RECORD_SUM_H
#define FIXREC_BATCH_RECORD_SUM_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "batch/job_statements.h"
#include "sortlib/sortlib.h"

namespace fixrec::batch {

class RecordSum {
 public:
  // Checks the sum fields for records of recordLength bytes: inside the record, of a
  // summable format and length, overlapping neither each other nor a key. Throws
  // StatementError at the field at fault. No fields: FIELDS=NONE.
  RecordSum(const std::vector<FieldRef>& fields, const std::vector<SortKey>& keys,
            size_t recordLength);

  bool summing() const { return !fields_.empty(); }
  // The bytes of the work area that Add takes.
  size_t WorkBytes() const;

  // Adds the fields of `record` into `kept` (both of the record length), making the totals
  // in `work` (WorkBytes long; one per thread). Returns false, changing nothing, when a
  // field's total would not fit its field: the caller then keeps `record` apart. Throws
  // BadFieldError when a field cannot be read.
  bool Add(uint8_t* kept, const uint8_t* record, uint8_t* work) const;

 private:
  std::vector<FieldRef> fields_;
};

}  // namespace fixrec::batch

#endif  // FIXREC_BATCH_RECORD_SUM_H
