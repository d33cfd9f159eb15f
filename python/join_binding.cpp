// The join of two tables on their keys, with the GIL released while it runs: each side's
// key bytes are gathered into a table of their own, ordered stably by the sort library, and
// the two orders are merged in one pass under the library's record comparison.
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "filesort/record_order.h"
#include "python/binding.h"
#include "python/memory_use.h"

namespace fixrec::python {
namespace {

constexpr size_t MaxRecordCount = std::numeric_limits<int32_t>::max();
constexpr int64_t Unpaired = -1;  // the index of the side a record has no partner on

// One side of a join: its key bytes side by side (width bytes per record, in table
// order), the keys moved onto them, and the records' indices in key order.
struct KeySide {
  std::unique_ptr<uint8_t[]> keyBytes;
  size_t width = 0;
  size_t count = 0;
  std::vector<SortKey> movedKeys;
  std::vector<int32_t> order;

  const uint8_t* KeyOf(size_t rank) const {
    return keyBytes.get() + static_cast<size_t>(order[rank]) * width;
  }
};

// The keys of the table moved to consecutive columns, in their order.
std::vector<SortKey> MovedKeys(const std::vector<SortKey>& keys) {
  std::vector<SortKey> moved;
  int32_t column = 0;
  for (const SortKey& key : keys) {
    moved.push_back(SortKey{column, key.length, key.type, key.direction});
    column += key.length;
  }
  return moved;
}

// Copies one side's key bytes: SORT_OK, or SORT_OUT_OF_MEMORY.
int32_t GatherKeys(const Table& table, const std::vector<SortKey>& keys, KeySide& side) {
  side.movedKeys = MovedKeys(keys);
  side.count = table.recordCount;
  for (const SortKey& key : keys) side.width += static_cast<size_t>(key.length);
  if (side.count == 0) return SORT_OK;
  side.keyBytes.reset(new (std::nothrow) uint8_t[side.count * side.width]);
  if (!side.keyBytes) return SORT_OUT_OF_MEMORY;
  uint8_t* to = side.keyBytes.get();
  for (size_t record = 0; record < side.count; ++record) {
    const uint8_t* from = table.data + record * table.recordLength;
    for (const SortKey& key : keys) {
      std::memcpy(to, from + key.position, static_cast<size_t>(key.length));
      to += key.length;
    }
  }
  return SORT_OK;
}

// Orders one side's records stably by their gathered keys: SORT_OK, or the library's code
// for a field that is no value of its type (SORT_BAD_FIELD) or memory that ran out.
int32_t OrderSide(int32_t threads, KeySide& side) {
  if (side.count == 0) return SORT_OK;
  side.order.resize(side.count);
  return SortOrderKeysThreads(side.keyBytes.get(), ClampLength(side.width),
                              static_cast<int32_t>(side.count),
                              static_cast<int32_t>(side.movedKeys.size()), side.movedKeys.data(),
                              SORT_TIE_INPUT_ORDER, side.order.data(), threads);
}

// The index pairs of the join, in key order: for a key on both sides every left × right
// pair, left records the major order; records without a partner where keepLeft or
// keepRight asks for them, paired with Unpaired.
class PairMerge {
 public:
  PairMerge(const KeySide& left, const KeySide& right)
      : left_(left), right_(right), order_(left.movedKeys) {}

  void Run(bool keepLeft, bool keepRight) {
    size_t l = 0;
    size_t r = 0;
    while (l < left_.count && r < right_.count) {
      const int sign = Compare(left_.KeyOf(l), right_.KeyOf(r));
      if (sign < 0) {
        if (keepLeft) Emit(left_.order[l], Unpaired);
        ++l;
      } else if (sign > 0) {
        if (keepRight) Emit(Unpaired, right_.order[r]);
        ++r;
      } else {
        const size_t leftEnd = GroupEnd(left_, l);
        const size_t rightEnd = GroupEnd(right_, r);
        for (; l < leftEnd; ++l) {
          for (size_t pair = r; pair < rightEnd; ++pair) Emit(left_.order[l], right_.order[pair]);
        }
        r = rightEnd;
      }
    }
    for (; keepLeft && l < left_.count; ++l) Emit(left_.order[l], Unpaired);
    for (; keepRight && r < right_.count; ++r) Emit(Unpaired, right_.order[r]);
  }

  std::vector<int64_t> leftIndices;
  std::vector<int64_t> rightIndices;

 private:
  // memcmp's sign under the keys; records whose first eight normalized bytes differ are
  // told apart by those alone.
  int Compare(const uint8_t* a, const uint8_t* b) const {
    const uint64_t prefixA = order_.Prefix(a);
    const uint64_t prefixB = order_.Prefix(b);
    if (prefixA != prefixB) return prefixA < prefixB ? -1 : 1;
    return order_.PrefixDecides() ? 0 : order_.Compare(a, b);
  }

  // The rank past the last record of side, from first on, whose keys equal first's.
  size_t GroupEnd(const KeySide& side, size_t first) const {
    size_t end = first + 1;
    while (end < side.count && Compare(side.KeyOf(first), side.KeyOf(end)) == 0) ++end;
    return end;
  }

  void Emit(int64_t left, int64_t right) {
    leftIndices.push_back(left);
    rightIndices.push_back(right);
  }

  const KeySide& left_;
  const KeySide& right_;
  filesort::RecordOrder order_;
};

py::array_t<int64_t> ArrayOf(const std::vector<int64_t>& values) {
  py::array_t<int64_t> array(static_cast<py::ssize_t>(values.size()));
  if (!values.empty()) {
    std::memcpy(array.mutable_data(), values.data(), values.size() * sizeof(int64_t));
  }
  return array;
}

// The checks of one side before anything runs: SORT_OK or the library's code.
int32_t CheckSide(const Table& table, const std::vector<SortKey>& keys) {
  if (table.recordCount > MaxRecordCount) return SORT_BAD_RECORD_COUNT;
  return CheckKeys(table.recordLength, keys, SORT_TIE_INPUT_ORDER);
}

// (status, side, left indices, right indices): SORT_OK with side -1 and the index pairs,
// or the library's code with the side (0 left, 1 right) it is about and no indices. Both
// key lists must describe the same keys (lengths, types and directions), at positions of
// their own tables.
py::tuple Join(const py::array& leftView, int64_t leftLength, const py::sequence& leftKeySequence,
               const py::array& rightView, int64_t rightLength,
               const py::sequence& rightKeySequence, bool keepLeft, bool keepRight,
               int32_t threads) {
  const Table tables[2] = {TableOf(leftView, leftLength, false),
                           TableOf(rightView, rightLength, false)};
  const std::vector<SortKey> keys[2] = {SortKeysOf(leftKeySequence), SortKeysOf(rightKeySequence)};
  bool sameKeys = keys[0].size() == keys[1].size();
  for (size_t i = 0; sameKeys && i < keys[0].size(); ++i) {
    sameKeys = keys[0][i].length == keys[1][i].length && keys[0][i].type == keys[1][i].type &&
               keys[0][i].direction == keys[1][i].direction;
  }
  if (!sameKeys) throw py::value_error("the two sides' keys differ in length, type or direction");
  for (int side = 0; side < 2; ++side) {
    const int32_t status = CheckSide(tables[side], keys[side]);
    if (status != SORT_OK) return py::make_tuple(status, side, py::none(), py::none());
  }
  KeySide sides[2];
  std::vector<int64_t> pairs[2];
  int32_t status = SORT_OK;
  int failed = -1;
  {
    py::gil_scoped_release unlocked;
    for (int side = 0; side < 2 && status == SORT_OK; ++side) {
      // Only the gathering reads the records; one claim at a time, so that claims never
      // wait on each other in a circle.
      {
        const MemoryUse use(tables[side].data, tables[side].recordLength * tables[side].recordCount,
                            MemoryUse::Access::Reads);
        status = GatherKeys(tables[side], keys[side], sides[side]);
      }
      if (status == SORT_OK) status = OrderSide(threads, sides[side]);
      if (status != SORT_OK) failed = side;
    }
    if (status == SORT_OK) {
      PairMerge merge(sides[0], sides[1]);
      merge.Run(keepLeft, keepRight);
      pairs[0] = std::move(merge.leftIndices);
      pairs[1] = std::move(merge.rightIndices);
    }
  }
  if (status != SORT_OK) return py::make_tuple(status, failed, py::none(), py::none());
  return py::make_tuple(static_cast<int32_t>(SORT_OK), -1, ArrayOf(pairs[0]), ArrayOf(pairs[1]));
}

}  // namespace

void AddJoinBindings(py::module_& module) {
  module.def("join", &Join, py::arg("left_view"), py::arg("left_record_length"),
             py::arg("left_keys"), py::arg("right_view"), py::arg("right_record_length"),
             py::arg("right_keys"), py::arg("keep_left"), py::arg("keep_right"),
             py::arg("threads") = 1);
}

}  // namespace fixrec::python
