// Shared declarations of the _fixrec binding module. The module is a thin layer: the
// Python package validates arrays, fields and keys and turns results into exceptions;
// these functions take a contiguous uint8 view of the records and return the libraries'
// status codes.
#ifndef FIXREC_PYTHON_BINDING_H
#define FIXREC_PYTHON_BINDING_H

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sortlib/sortlib.h"

namespace fixrec::python {

namespace py = pybind11;

// A table as the libraries see it: the records' first byte, record length, count.
struct Table {
  uint8_t* data;
  size_t recordLength;
  size_t recordCount;
};

// The table behind a one-dimensional, C-contiguous uint8 view. Throws ValueError for
// any other view, a record length below 1, or a size that is not whole records; with
// writable, also for a read-only view.
Table TableOf(const py::array& view, int64_t recordLength, bool writable);

// Key tuples (position, length, type, direction) as the sort library's key array.
std::vector<SortKey> SortKeysOf(const py::sequence& keys);

// A record length as the library's int32_t: one it refuses when it is past its limit.
inline int32_t ClampLength(size_t recordLength) {
  return recordLength > SORT_MAX_RECORD_LENGTH ? SORT_MAX_RECORD_LENGTH + 1
                                               : static_cast<int32_t>(recordLength);
}

// The library's verdict on the keys and tie order for this record length, as a sort of
// any table of that length would give it: how an empty table gets the same errors as any
// other. SORT_OK or the library's code; a bad field is no verdict on the keys.
int32_t CheckKeys(size_t recordLength, const std::vector<SortKey>& keys, int32_t tie);

// A (code, value) pair: how the module hands a status code and a result to Python.
inline py::tuple Outcome(int32_t code, py::object value = py::none()) {
  return py::make_tuple(code, std::move(value));
}

void AddSortBindings(py::module_& module);
void AddSearchBindings(py::module_& module);
void AddJoinBindings(py::module_& module);
void AddKeyTextBindings(py::module_& module);
void AddRecordScanBindings(py::module_& module);
void AddDistinctObjectBindings(py::module_& module);
void AddConstants(py::module_& module);

// A C-contiguous uint8 copy of the records of a one-dimensional array of any strides,
// read under a MemoryUse claim so that a concurrent sort never shows half-moved records.
py::array CopyRecords(const py::array& records);

}  // namespace fixrec::python

#endif  // FIXREC_PYTHON_BINDING_H
