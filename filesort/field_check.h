// Bad fields in the inputs: records whose packed, zoned or decimal key holds bytes that
// are no value of its type. Found before any work, so that nothing is written.
#ifndef FIXREC_FILESORT_FIELD_CHECK_H
#define FIXREC_FILESORT_FIELD_CHECK_H

#include "filesort/file_sort.h"

namespace fixrec::filesort {

// Reads every input that is a regular file and throws FileError at the first bad field:
// "'PATH': record N, key K (TEXT): the field is no TYPE value", N and K counted from 1.
// Reads nothing when no key can hold a bad field. Standard input is left to the sort,
// which refuses the field when it meets it.
void CheckInputFields(const SortSettings& settings);

}  // namespace fixrec::filesort

#endif  // FIXREC_FILESORT_FIELD_CHECK_H
