// The one-call hash search over one field of a table, with the GIL released while the
// library runs. The index is built over its own copy of the key bytes, so it answers as
// the field was when built, whatever later happens to the records.
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

#include "python/binding.h"
#include "python/memory_use.h"
#include "searchlib/searchlib.h"

namespace fixrec::python {
namespace {

int32_t Clamp(int64_t v) {
  return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : v));
}

// An index over a copy of the key bytes of every record: keyLength bytes per record, in
// table order. A handle carries the cursor of one search, so its searches and its
// release take turns; the library's outcome code is per thread and read right after
// each call.
class SearchIndex {
 public:
  SearchIndex(std::unique_ptr<uint8_t[]> keys, HashSearch* search, int32_t keyLength)
      : keys_(std::move(keys)), search_(search), keyLength_(keyLength) {}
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
      if (closed_) {
        status = HASH_BAD_PARAMETER;
      } else if (search_ == nullptr) {  // a table without records
        status = HASH_OK;
      } else {
        const void* record = HashFind(search_, bytes.data(), static_cast<int32_t>(bytes.size()));
        while (HashLastError == HASH_OK) {
          found.push_back((static_cast<const uint8_t*>(record) - keys_.get()) / keyLength_);
          record = HashFindNext(search_);
        }
        status = HashLastError == HASH_END_OF_LIST ? HASH_OK : HashLastError;
      }
    }
    if (status != HASH_OK) return Outcome(status);
    py::array_t<int64_t> indices(static_cast<py::ssize_t>(found.size()));
    std::copy(found.begin(), found.end(), indices.mutable_data());
    return Outcome(HASH_OK, indices);
  }

  // Releases the handle and the key copy; further finds report HASH_BAD_PARAMETER.
  void Close() {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (search_ != nullptr) HashSearchFree(search_);
    search_ = nullptr;
    keys_.reset();
    closed_ = true;
  }

  bool Closed() const { return closed_; }
  int32_t KeyLength() const { return keyLength_; }

 private:
  std::mutex mutex_;
  std::unique_ptr<uint8_t[]> keys_;
  HashSearch* search_;
  int32_t keyLength_;
  bool closed_ = false;
};

// The library's verdict on the record length, key position and key length, from an index
// of one scratch record.
int32_t CheckIndexArguments(size_t recordLength, int64_t keyPosition, int64_t keyLength) {
  const int32_t length = Clamp(static_cast<int64_t>(recordLength));
  std::vector<uint8_t> scratch(length <= HASH_MAX_RECORD_LENGTH ? recordLength : 1);
  HashSearch* search =
      HashSearchBuild(scratch.data(), length, 1, Clamp(keyPosition), Clamp(keyLength));
  const int32_t status = HashLastError;
  if (search == nullptr) return status;
  HashSearchFree(search);
  return HASH_OK;
}

// (status, index): an index over keyLength bytes at keyPosition of every record, or None
// with the library's code. An empty table gives an index that finds nothing.
py::tuple Build(const py::array& view, int64_t recordLength, int64_t keyPosition,
                int64_t keyLength) {
  const Table table = TableOf(view, recordLength, false);
  if (table.recordCount > INT32_MAX) return Outcome(HASH_BAD_RECORD_COUNT);
  int32_t status = CheckIndexArguments(table.recordLength, keyPosition, keyLength);
  if (status != HASH_OK) return Outcome(status);
  const auto length = static_cast<size_t>(keyLength);
  std::unique_ptr<uint8_t[]> keys(new (std::nothrow) uint8_t[table.recordCount * length + 1]);
  if (!keys) return Outcome(HASH_OUT_OF_MEMORY);
  HashSearch* search = nullptr;
  {
    py::gil_scoped_release unlocked;
    {
      const MemoryUse use(table.data, table.recordLength * table.recordCount,
                          MemoryUse::Access::Reads);
      const uint8_t* from = table.data + keyPosition;
      for (size_t i = 0; i < table.recordCount; ++i, from += table.recordLength) {
        std::memcpy(keys.get() + i * length, from, length);
      }
    }
    if (table.recordCount > 0) {
      search =
          HashSearchBuild(keys.get(), static_cast<int32_t>(length),
                          static_cast<int32_t>(table.recordCount), 0, static_cast<int32_t>(length));
      status = HashLastError;
    }
  }
  if (table.recordCount > 0 && search == nullptr) return Outcome(status);
  return Outcome(HASH_OK, py::cast(std::make_unique<SearchIndex>(std::move(keys), search,
                                                                 static_cast<int32_t>(length))));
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
