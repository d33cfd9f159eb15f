// The one-call hash search over one field of a table, with the GIL released while the
// library runs.
#include <memory>
#include <mutex>
#include <utility>

#include "python/binding.h"
#include "searchlib/searchlib.h"

namespace fixrec::python {
namespace {

// An index over the key bytes at one position of every record. Keeps the view it was
// built on (and so the records' buffer) for as long as it lives. A handle carries the
// cursor of one search, so its searches and its release take turns; the library's
// outcome code is per thread and read right after each call.
class SearchIndex {
 public:
  SearchIndex(py::object view, const Table& table, HashSearch* search, int32_t keyLength)
      : view_(std::move(view)), table_(table), search_(search), keyLength_(keyLength) {}
  SearchIndex(const SearchIndex&) = delete;
  SearchIndex& operator=(const SearchIndex&) = delete;
  ~SearchIndex() { Close(); }

  // (status, indices): every record whose key bytes equal key, in table order, with
  // HASH_OK; or None with the library's code.
  py::tuple Find(const py::bytes& key) {
    const std::string bytes = key;
    std::vector<int64_t> found;
    int32_t status;
    {
      py::gil_scoped_release unlocked;
      const std::lock_guard<std::mutex> lock(mutex_);
      if (search_ == nullptr) {
        status = HASH_BAD_PARAMETER;
      } else {
        const void* record = HashFind(search_, bytes.data(), static_cast<int32_t>(bytes.size()));
        while (HashLastError == HASH_OK) {
          found.push_back(static_cast<const uint8_t*>(record) - table_.data);
          record = HashFindNext(search_);
        }
        status = HashLastError == HASH_END_OF_LIST ? HASH_OK : HashLastError;
      }
    }
    if (status != HASH_OK) return Outcome(status);
    py::array_t<int64_t> indices(static_cast<py::ssize_t>(found.size()));
    int64_t* out = indices.mutable_data();
    for (size_t i = 0; i < found.size(); ++i) {
      out[i] = found[i] / static_cast<int64_t>(table_.recordLength);
    }
    return Outcome(HASH_OK, indices);
  }

  // Releases the handle and the view; further finds report HASH_BAD_PARAMETER.
  void Close() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (search_ != nullptr) HashSearchFree(search_);
      search_ = nullptr;
    }
    if (view_) {
      py::gil_scoped_acquire locked;
      view_ = py::object();
    }
  }

  bool Closed() const { return search_ == nullptr; }
  int32_t KeyLength() const { return keyLength_; }

 private:
  std::mutex mutex_;
  py::object view_;
  Table table_;
  HashSearch* search_;
  int32_t keyLength_;
};

// (status, index): an index over keyLength bytes at keyPosition of every record, or None
// with the library's code.
py::tuple Build(const py::array& view, int64_t recordLength, int64_t keyPosition,
                int64_t keyLength) {
  const Table table = TableOf(view, recordLength, false);
  const auto clamp = [](int64_t v) {
    return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : v));
  };
  if (table.recordCount > INT32_MAX) return Outcome(HASH_BAD_RECORD_COUNT);
  const int32_t length = clamp(static_cast<int64_t>(table.recordLength));
  HashSearch* search;
  int32_t status;
  {
    py::gil_scoped_release unlocked;
    search = HashSearchBuild(table.data, length, static_cast<int32_t>(table.recordCount),
                             clamp(keyPosition), clamp(keyLength));
    status = HashLastError;
  }
  if (search == nullptr) return Outcome(status);
  return Outcome(HASH_OK,
                 py::cast(std::make_unique<SearchIndex>(view, table, search, clamp(keyLength))));
}

py::str SearchErrorTextOf(int32_t code) {
  const char* text = SearchErrorText(code);
  return py::str(text == nullptr ? "" : text);
}

}  // namespace

void AddSearchBindings(py::module_& module) {
  py::class_<SearchIndex>(module, "SearchIndex")
      .def("find", &SearchIndex::Find, py::arg("key"))
      .def("close", &SearchIndex::Close)
      .def_property_readonly("closed", &SearchIndex::Closed)
      .def_property_readonly("key_length", &SearchIndex::KeyLength);
  module.def("build_search_index", &Build, py::arg("view"), py::arg("record_length"),
             py::arg("key_position"), py::arg("key_length"));
  module.def("search_error_text", &SearchErrorTextOf, py::arg("code"));
}

}  // namespace fixrec::python
