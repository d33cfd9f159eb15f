// SUM over runs of records with equal keys: the first record of each run is kept, the
// summed fields of the others are added into it and written back in their own format.
#ifndef FIXREC_BATCH_RECORD_SUM_H
#define FIXREC_BATCH_RECORD_SUM_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "batch/job_statements.h"
#include "filesort/file_sort.h"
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
  // The end of the last sum field (0 for FIELDS=NONE): a record of varying length
  // shorter than this does not wholly hold every sum field.
  size_t FieldsEnd() const;
  // Throws BadFieldError at the first sum field of `record` that holds no value.
  void Check(const uint8_t* record) const;
  // The sum fields whose bytes can be no value (packed, zoned), for the file sort to check
  // with the keys when it reads the inputs itself.
  std::vector<filesort::ValueField> CheckedFields() const;
  // The bytes of the work area that Add takes.
  size_t WorkBytes() const;
  // True when some sum field is a float: its values are added in one place only, the last
  // stage, so that a group's total does not depend on how the sort split the input.
  bool HasFloat() const { return floatFields_ > 0; }
  // The float sum fields: the group's running totals are kept beside the kept record, one
  // double each, so that the values are added in input order at double precision and
  // rounded to the field's width as each is added.
  size_t FloatFields() const { return floatFields_; }
  // Sets `totals` (FloatFields() long) to the float fields of a group's first record.
  void StartTotals(const uint8_t* record, double* totals) const;

  // Adds the fields of `record` into `kept` (both of the record length) and `totals`,
  // making the totals in `work` (WorkBytes long; one per thread). Returns false, changing
  // nothing, when a field's total would not fit its field (for a float, a finite total
  // that becomes infinite; an infinity or NaN in a record carries into the total): the
  // caller then keeps `record` apart. Throws BadFieldError when a field cannot be read.
  bool Add(uint8_t* kept, const uint8_t* record, uint8_t* work, double* totals) const;

 private:
  std::vector<FieldRef> fields_;
  size_t floatFields_ = 0;
};

}  // namespace fixrec::batch

#endif  // FIXREC_BATCH_RECORD_SUM_H
