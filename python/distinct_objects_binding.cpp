// The distinct objects of an object array, told apart by identity, for the pandas front end:
// a column of a million strings often holds a few thousand string objects, each many times,
// and ranking those few by value costs far less than converting every row.
#include <cstdint>
#include <cstring>
#include <vector>

#include "python/binding.h"

namespace fixrec::python {
namespace {

// An open-addressing table from object address to the object's number, grown to stay at
// most half full so that a probe ends after a step or two.
class ObjectNumbers {
 public:
  // The number of `object`, giving it the next number when it is new.
  int64_t NumberOf(const PyObject* object) {
    if (2 * static_cast<size_t>(count_ + 1) > entries_.size()) Grow();
    size_t at = SlotOf(object);
    while (entries_[at].object != nullptr && entries_[at].object != object) {
      at = (at + 1) & (entries_.size() - 1);
    }
    if (entries_[at].object == nullptr) entries_[at] = Entry{object, count_++};
    return entries_[at].number;
  }

 private:
  struct Entry {
    const PyObject* object = nullptr;
    int64_t number = 0;
  };

  size_t SlotOf(const PyObject* object) const {
    // Fibonacci hashing of the address without its alignment bits.
    const uint64_t spread = (reinterpret_cast<uintptr_t>(object) >> 4) * 0x9E3779B97F4A7C15ULL;
    return static_cast<size_t>(spread >> shift_);
  }

  void Grow() {
    std::vector<Entry> old(entries_.size() < 1024 ? 2048 : 2 * entries_.size());
    old.swap(entries_);
    shift_ = 64;
    for (size_t size = entries_.size(); size > 1; size >>= 1) --shift_;
    for (const Entry& entry : old) {
      if (entry.object == nullptr) continue;
      size_t at = SlotOf(entry.object);
      while (entries_[at].object != nullptr) at = (at + 1) & (entries_.size() - 1);
      entries_[at] = entry;
    }
  }

  std::vector<Entry> entries_;
  int64_t count_ = 0;
  int shift_ = 64;
};

// (numbers, firsts) of a one-dimensional object array of any strides, as int64 arrays:
// numbers[i] is the number of the object at row i, objects numbered 0, 1, ... in the order
// they first appear, and firsts[j] the first row that holds object j. Equal values held by
// different objects get different numbers. ValueError for an array of another dtype or shape.
py::tuple DistinctObjects(const py::array& objects) {
  if (objects.ndim() != 1 || objects.dtype().kind() != 'O') {
    throw py::value_error("objects must be a one-dimensional array of dtype object");
  }
  const auto count = static_cast<size_t>(objects.shape(0));
  const py::ssize_t stride = objects.strides(0);
  const auto* first = static_cast<const char*>(objects.data());
  py::array_t<int64_t> numbers(static_cast<py::ssize_t>(count));
  int64_t* number = numbers.mutable_data();
  std::vector<int64_t> firsts;
  ObjectNumbers table;
  // Reads addresses only, under the GIL, so that no other thread changes the array meanwhile.
  for (size_t row = 0; row < count; ++row) {
    const PyObject* object;
    std::memcpy(&object, first + static_cast<py::ssize_t>(row) * stride, sizeof object);
    if (object == nullptr) object = Py_None;  // how NumPy reads an unset element
    number[row] = table.NumberOf(object);
    if (number[row] == static_cast<int64_t>(firsts.size())) {
      firsts.push_back(static_cast<int64_t>(row));
    }
  }
  py::array_t<int64_t> firstArray(static_cast<py::ssize_t>(firsts.size()), firsts.data());
  return py::make_tuple(numbers, firstArray);
}

}  // namespace

void AddDistinctObjectBindings(py::module_& module) {
  module.def("distinct_objects", &DistinctObjects, py::arg("objects"));
}

}  // namespace fixrec::python
