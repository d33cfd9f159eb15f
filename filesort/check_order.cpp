// The order check of one input, read through one buffer.
#include <algorithm>
#include <cstring>

#include "filesort/field_check.h"
#include "filesort/file_error.h"
#include "filesort/file_sort.h"
#include "filesort/input_files.h"
#include "filesort/record_order.h"
#include "filesort/variable_records.h"
#include "filesort/work_buffer.h"

namespace fixrec::filesort {

// Compares each record with its predecessor, across block borders too. Equal neighbours count as
// in order, since only a result above 0 ends the check.
std::optional<uint64_t> FindFirstOutOfOrder(const SortSettings& settings) {
  if (settings.recordFormat != RecordFormat::Fixed) return FindFirstVariableOutOfOrder(settings);
  constexpr size_t BufferBytes = size_t{1} << 20;
  const size_t length = settings.recordLength;
  if (settings.inputs.size() > 1) throw FileError("check takes one input");
  const std::string path = settings.inputs.empty() ? "-" : settings.inputs[0];
  InputFile input = OpenInput(path, length);
  FieldChecker fields(settings, input.name, CheckedAsRead(settings, path));
  const RecordOrder order(settings.keys);
  // Whole records only, and at least one, so that none straddles two reads: length 100 gives 10485
  // records, 1048500 bytes.
  const size_t capacity = std::max<size_t>(BufferBytes / length, 1) * length;
  WorkBuffer buffer = AllocateBuffer(capacity, "the read buffer");
  WorkBuffer previous = AllocateBuffer(length, "the read buffer");
  uint64_t index = 0;  // of the first record in the buffer
  for (;;) {
    const size_t got = ReadUpTo(input.fd, buffer.get(), capacity, input.name);
    const size_t records = got / length;
    fields.Check(buffer.get(), records);
    for (size_t i = 0; i < records; ++i) {
      const uint8_t* record = buffer.get() + i * length;
      // The first record of a later block is compared with the copy in previous; the very first
      // record of the input has no predecessor.
      const uint8_t* before = i > 0 ? record - length : previous.get();
      if ((index > 0 || i > 0) && order.Compare(before, record) > 0) return index + i;
    }
    // A short count means the input has ended. Its whole records were compared first, so a record
    // out of order is reported before a partial one.
    if (got < capacity) {
      if (got % length != 0) ThrowPartialRecord(input.name, index * length + got, length);
      return std::nullopt;
    }
    // The next read overwrites the buffer, so the last record is saved first.
    std::memcpy(previous.get(), buffer.get() + capacity - length, length);
    index += records;
  }
}

}  // namespace fixrec::filesort
