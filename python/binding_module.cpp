// The _fixrec module: sortlib and searchlib for the fixrec Python package.
#include <algorithm>
#include <cstring>
#include <limits>

#include "python/binding.h"
#include "python/memory_use.h"

namespace fixrec::python {

// Turns NumPy views and Python key tuples into the plain structures the sort library takes, and
// assembles the extension module from the groups of bindings. TableOf copies nothing: its Table
// points into the view's buffer, so the view must outlive it. CopyRecords takes the strided arrays
// that TableOf refuses and returns packed bytes that TableOf accepts.
Table TableOf(const py::array& view, int64_t recordLength, bool writable) {
  if (view.ndim() != 1 || view.itemsize() != 1 || !(view.flags() & py::array::c_style)) {
    throw py::value_error("records must be one C-contiguous block of bytes");
  }
  if (writable && !view.writeable()) {
    throw py::value_error("the records are read-only");
  }
  if (recordLength < 1) throw py::value_error("record_length must be at least 1");
  const auto bytes = static_cast<size_t>(view.size());
  const auto length = static_cast<size_t>(recordLength);
  // The length is at least 1 here, so the remainder is defined; an empty buffer passes and gives a
  // table of 0 records.
  if (bytes % length != 0) {
    throw py::value_error("the buffer holds " + std::to_string(bytes) +
                          " bytes, not a whole number of " + std::to_string(length) +
                          "-byte records");
  }
  // A read-only view hands out const data; the sort entries that write check above.
  auto* data = static_cast<uint8_t*>(const_cast<void*>(view.data()));
  return Table{data, length, bytes / length};
}

std::vector<SortKey> SortKeysOf(const py::sequence& keys) {
  std::vector<SortKey> result;
  result.reserve(keys.size());
  for (const auto& item : keys) {
    const auto key = item.cast<std::tuple<int64_t, int64_t, int64_t, int64_t>>();
    // Values beyond 32 bits are clamped to a value the library refuses with its own code.
    const auto clamp = [](int64_t v) {
      constexpr int64_t lo = std::numeric_limits<int32_t>::min();
      constexpr int64_t hi = std::numeric_limits<int32_t>::max();
      // 3000000000 becomes 2147483647; a bare cast would wrap it to -1294967296.
      return static_cast<int32_t>(v < lo ? lo : (v > hi ? hi : v));
    };
    result.push_back(SortKey{clamp(std::get<0>(key)), clamp(std::get<1>(key)),
                             clamp(std::get<2>(key)), clamp(std::get<3>(key))});
  }
  return result;
}

py::array CopyRecords(const py::array& records) {
  if (records.ndim() != 1) throw py::value_error("records must be one-dimensional");
  const auto count = static_cast<size_t>(records.shape(0));
  const auto length = static_cast<size_t>(records.itemsize());
  const py::ssize_t stride = records.strides(0);
  py::array_t<uint8_t> copy(static_cast<py::ssize_t>(count * length));
  // With no records, count - 1 below would wrap around.
  if (count == 0) return copy;
  auto* to = copy.mutable_data();
  const auto* first = static_cast<const uint8_t*>(records.data());
  // The stride is negative for a reversed array, so last may lie below first.
  const uint8_t* last = first + static_cast<py::ssize_t>(count - 1) * stride;
  {
    py::gil_scoped_release unlocked;
    // Three 4-byte records at stride -8 claim 16 + 4 = 20 bytes, starting at last. The claim ends
    // before the GIL is taken back, since locals are destroyed in reverse order.
    const MemoryUse use(std::min(first, last),
                        static_cast<size_t>(std::max(first, last) - std::min(first, last)) + length,
                        MemoryUse::Access::Reads);
    for (size_t i = 0; i < count; ++i) {
      std::memcpy(to + i * length, first + static_cast<py::ssize_t>(i) * stride, length);
    }
  }
  return copy;
}

}  // namespace fixrec::python

PYBIND11_MODULE(_fixrec, module) {
  module.doc() = "fixrec sort and search libraries (internal; use the fixrec package)";
  fixrec::python::AddSortBindings(module);
  fixrec::python::AddSearchBindings(module);
  fixrec::python::AddJoinBindings(module);
  fixrec::python::AddKeyTextBindings(module);
  fixrec::python::AddRecordScanBindings(module);
  fixrec::python::AddDistinctObjectBindings(module);
  fixrec::python::AddConstants(module);
  // The py::array parameter accepts only NumPy arrays: a list raises TypeError before CopyRecords
  // runs.
  module.def("copy_records", &fixrec::python::CopyRecords, pybind11::arg("records"));
}
