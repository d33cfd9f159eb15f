// Sort, order and order check of a table, with the GIL released while the library runs.
#include <algorithm>
#include <limits>
#include <new>

#include "python/binding.h"
#include "python/memory_use.h"

namespace fixrec::python {
namespace {

constexpr int32_t PickupCutoff = 32;  // the library's usual cutoff
constexpr size_t MaxRecordCount = std::numeric_limits<int32_t>::max();

// Sorts the table in place on up to `threads` threads (0: one per processor); SORT_OK or
// the library's code, the table unchanged on error.
int32_t Sort(const py::array& view, int64_t recordLength, const py::sequence& keySequence,
             int32_t tie, int32_t threads) {
  const Table table = TableOf(view, recordLength, true);
  const std::vector<SortKey> keys = SortKeysOf(keySequence);
  if (table.recordCount > MaxRecordCount) return SORT_BAD_RECORD_COUNT;
  if (table.recordCount == 0) return CheckKeys(table.recordLength, keys, tie);
  py::gil_scoped_release unlocked;
  const MemoryUse use(table.data, table.recordLength * table.recordCount,
                      MemoryUse::Access::Writes);
  return QuickSortFastKeysThreads(
      table.data, ClampLength(table.recordLength), static_cast<int32_t>(table.recordCount),
      static_cast<int32_t>(keys.size()), keys.data(), 0, nullptr, tie, PickupCutoff, threads);
}

// The library's sorted order of the records, widened to NumPy's index type.
int32_t OrderOf(const Table& table, const std::vector<SortKey>& keys, int32_t tie, int32_t threads,
                int64_t* order) {
  auto* narrow =
      static_cast<int32_t*>(::operator new(table.recordCount * sizeof(int32_t), std::nothrow));
  if (narrow == nullptr) return SORT_OUT_OF_MEMORY;
  const int32_t status = SortOrderKeysThreads(
      table.data, ClampLength(table.recordLength), static_cast<int32_t>(table.recordCount),
      static_cast<int32_t>(keys.size()), keys.data(), tie, narrow, threads);
  if (status == SORT_OK) std::copy(narrow, narrow + table.recordCount, order);
  ::operator delete(narrow);
  return status;
}

// (status, order): the record indices in sorted order, or None with the library's code.
py::tuple ArgSort(const py::array& view, int64_t recordLength, const py::sequence& keySequence,
                  int32_t tie, int32_t threads) {
  const Table table = TableOf(view, recordLength, false);
  const std::vector<SortKey> keys = SortKeysOf(keySequence);
  if (table.recordCount > MaxRecordCount) return Outcome(SORT_BAD_RECORD_COUNT);
  const int32_t checked = CheckKeys(table.recordLength, keys, tie);
  if (checked != SORT_OK) return Outcome(checked);
  py::array_t<int64_t> order(static_cast<py::ssize_t>(table.recordCount));
  if (table.recordCount == 0) return Outcome(SORT_OK, order);
  int64_t* out = order.mutable_data();
  int32_t status;
  {
    py::gil_scoped_release unlocked;
    const MemoryUse use(table.data, table.recordLength * table.recordCount,
                        MemoryUse::Access::Reads);
    status = OrderOf(table, keys, tie, threads, out);
  }
  if (status != SORT_OK) return Outcome(status);
  return Outcome(SORT_OK, order);
}

// 1 in order, 0 not, or a negative code for keys the sorts would refuse or a field that
// holds no value of its key's type (SORT_BAD_FIELD).
int32_t IsSorted(const py::array& view, int64_t recordLength, const py::sequence& keySequence) {
  const Table table = TableOf(view, recordLength, false);
  const std::vector<SortKey> keys = SortKeysOf(keySequence);
  if (table.recordCount > MaxRecordCount) return SORT_BAD_RECORD_COUNT;
  const int32_t checked = CheckKeys(table.recordLength, keys, SORT_TIE_SPEED);
  if (checked != SORT_OK) return checked;
  if (table.recordCount == 0) return 1;
  py::gil_scoped_release unlocked;
  const MemoryUse use(table.data, table.recordLength * table.recordCount, MemoryUse::Access::Reads);
  const auto length = ClampLength(table.recordLength);
  const auto count = static_cast<int32_t>(table.recordCount);
  const auto keyCount = static_cast<int32_t>(keys.size());
  if (SortCheckKeys(table.data, length, count, keyCount, keys.data()) == 1) return 1;
  // Out of order, or a field that holds no value of its type: an error, not an answer.
  return SortFindBadField(table.data, length, count, keys.data(), keyCount, nullptr, nullptr) ==
                 SORT_BAD_FIELD
             ? SORT_BAD_FIELD
             : 0;
}

// (status, record, key): SORT_BAD_FIELD with the first record (from 0) whose field of a
// key (from 0) holds no value of the key's type, SORT_OK with (-1, -1) when there is none,
// or another code of the library's for arguments it refuses.
py::tuple FindBadField(const py::array& view, int64_t recordLength,
                       const py::sequence& keySequence) {
  const Table table = TableOf(view, recordLength, false);
  const std::vector<SortKey> keys = SortKeysOf(keySequence);
  if (table.recordCount > MaxRecordCount) return py::make_tuple(SORT_BAD_RECORD_COUNT, -1, -1);
  int64_t record = -1;
  int32_t key = -1;
  int32_t status;
  {
    py::gil_scoped_release unlocked;
    const MemoryUse use(table.data, table.recordLength * table.recordCount,
                        MemoryUse::Access::Reads);
    status = SortFindBadField(table.data, ClampLength(table.recordLength),
                              static_cast<int32_t>(table.recordCount), keys.data(),
                              static_cast<int32_t>(keys.size()), &record, &key);
  }
  if (status != SORT_BAD_FIELD) record = key = -1;
  return py::make_tuple(status, record, key);
}

py::str SortErrorTextOf(int32_t code) {
  const char* text = SortErrorText(code);
  return py::str(text == nullptr ? "" : text);
}

}  // namespace

// A sort of one scratch record gives the verdict: zero bytes are no value of some key
// types, and that verdict comes only after every argument passed.
int32_t CheckKeys(size_t recordLength, const std::vector<SortKey>& keys, int32_t tie) {
  const int32_t length = ClampLength(recordLength);
  std::vector<uint8_t> scratch(length <= SORT_MAX_RECORD_LENGTH ? recordLength : 1);
  const int32_t status =
      QuickSortFastKeys(scratch.data(), length, 1, static_cast<int32_t>(keys.size()), keys.data(),
                        0, nullptr, tie, PickupCutoff);
  return status == SORT_BAD_FIELD ? SORT_OK : status;
}

void AddSortBindings(py::module_& module) {
  module.def("sort", &Sort, py::arg("view"), py::arg("record_length"), py::arg("keys"),
             py::arg("tie"), py::arg("threads") = 1);
  module.def("argsort", &ArgSort, py::arg("view"), py::arg("record_length"), py::arg("keys"),
             py::arg("tie"), py::arg("threads") = 1);
  module.def("is_sorted", &IsSorted, py::arg("view"), py::arg("record_length"), py::arg("keys"));
  module.def("find_bad_field", &FindBadField, py::arg("view"), py::arg("record_length"),
             py::arg("keys"));
  module.def("sort_error_text", &SortErrorTextOf, py::arg("code"));
}

}  // namespace fixrec::python
