// The pass over the inputs that finds bad fields, a block of records at a time.
#include "filesort/field_check.h"

#include <algorithm>
#include <vector>

#include "filesort/file_error.h"
#include "filesort/input_files.h"
#include "filesort/key_text.h"
#include "sortlib/key_types.h"

namespace fixrec::filesort {
namespace {

// Bytes read at a time: large enough that the reads cost little, small beside any
// memory limit.
constexpr size_t CheckBlockBytes = size_t{4} << 20;

void CheckOneInput(const std::string& path, const SortSettings& settings) {
  const size_t length = settings.recordLength;
  InputSet input({path}, length);
  const size_t blockRecords = std::max<size_t>(1, CheckBlockBytes / length);
  std::vector<uint8_t> block(blockRecords * length);
  const auto keyCount = static_cast<int32_t>(settings.keys.size());
  uint64_t first = 0;  // index of the block's first record in the file
  for (size_t count; (count = input.Read(block.data(), blockRecords)) != 0; first += count) {
    int64_t record = -1;
    int32_t key = -1;
    const int32_t status =
        SortFindBadField(block.data(), static_cast<int32_t>(length), static_cast<int32_t>(count),
                         settings.keys.data(), keyCount, &record, &key);
    if (status == SORT_OK) continue;
    if (status != SORT_BAD_FIELD) {
      throw FileError("the sort library refused the keys (status " + std::to_string(status) + ")");
    }
    const SortKey& bad = settings.keys[static_cast<size_t>(key)];
    throw FileError("'" + DisplayName(path) + "': record " +
                    std::to_string(first + static_cast<uint64_t>(record) + 1) + ", key " +
                    std::to_string(key + 1) + " (" + FormatKeyText(bad) + "): the field is no " +
                    KeyTypeText(bad.type) + " value");
  }
}

}  // namespace

void CheckInputFields(const SortSettings& settings) {
  if (std::none_of(settings.keys.begin(), settings.keys.end(),
                   [](const SortKey& key) { return sort::CanHoldBadField(key.type); })) {
    return;
  }
  for (const std::string& path : settings.inputs) {
    if (path.empty() || path == "-") continue;
    CheckOneInput(path, settings);
  }
}

}  // namespace fixrec::filesort
