// The records of a buffer of variable-length records (VB records, text lines), found and
// checked by the file sort's own scanner, so that Python reads them as the program does.
#include <string>

#include "filesort/file_error.h"
#include "filesort/record_format.h"
#include "filesort/record_scanner.h"
#include "python/binding.h"

namespace fixrec::python {
namespace {

// (None, offsets, lengths) of every record of a one-dimensional uint8 view, as int64
// arrays, or (reason, None, None) for a bad record, the reason naming `name` and the
// record. `format`: "VB", "V" or "lines"; maxLength 0: lines of any length.
py::tuple ScanRecords(const py::array& view, const std::string& format, int64_t maxLength,
                      const std::string& name) {
  const Table table = TableOf(view, 1, false);
  const auto parsed = filesort::ParseRecordFormat(format);
  if (!parsed || *parsed == filesort::RecordFormat::Fixed) {
    throw py::value_error("record_format '" + format + "' is not VB, V or lines");
  }
  filesort::RecordBytes input;
  input.name = name;
  input.data = table.data;
  input.size = table.recordCount;
  std::vector<int64_t> offsets;
  std::vector<int64_t> lengths;
  try {
    filesort::RecordScanner scanner(input, *parsed, static_cast<size_t>(maxLength));
    for (size_t length; (length = scanner.Next()) != 0;) {
      offsets.push_back(static_cast<int64_t>(scanner.offset()));
      lengths.push_back(static_cast<int64_t>(length));
    }
  } catch (const filesort::FileError& error) {
    return py::make_tuple(std::string(error.what()), py::none(), py::none());
  }
  py::array_t<int64_t> offsetArray(static_cast<py::ssize_t>(offsets.size()), offsets.data());
  py::array_t<int64_t> lengthArray(static_cast<py::ssize_t>(lengths.size()), lengths.data());
  return py::make_tuple(py::none(), offsetArray, lengthArray);
}

}  // namespace

void AddRecordScanBindings(py::module_& module) {
  module.def("scan_records", &ScanRecords, py::arg("view"), py::arg("record_format"),
             py::arg("max_length"), py::arg("name"));
}

}  // namespace fixrec::python
