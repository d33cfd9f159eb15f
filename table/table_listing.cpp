/*
 * Turns a block of records into a column-aligned text file and passes it to a viewer.
 * ListTableCommand goes through ListBlock, whose state decides between writing and merely
 * reopening, to WriteTableListing, which reports failures through the port. WriteListing formats
 * the header and the records straight into the buffer of a ListingWriter, which owns the open file
 * and remembers write errors until Finish. The header markers are built once from ColumnShapes,
 * whose widths must agree with those in FormatListingRecord, or headings and data drift apart.
 */
#include "table/table_listing.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <utility>

#include "table/wide_integer.h"

namespace fixrec {
namespace {

constexpr int32_t MarkerRows = 4;

// A wide marker is two bars, six centre characters and its dashes, so sin23 comes to 2 + 6 + 28 +
// 27 = 63. The ten widths add up to 326; nine separators of 3 and three blanks bring the line to
// 356.
struct ColumnShape {
  bool wide;           // bars, dashes and a six-character centre
  int32_t leftDashes;  // wide columns only
  int32_t rightDashes;
  int32_t width;  // narrow columns only
};

// Columns 1 to 10 (index 0 to 9).
constexpr std::array<ColumnShape, FieldCount> ColumnShapes{{
    {true, 0, 0, 0},    // id, width 8
    {true, 2, 2, 0},    // sinInt, width 12
    {true, 2, 2, 0},    // usinInt, width 12
    {true, 28, 27, 0},  // sin23, width 63
    {true, 44, 43, 0},  // usin31, width 95
    {true, 2, 1, 0},    // sin3, width 11
    {false, 0, 0, 1},   // char1
    {false, 0, 0, 2},   // char2
    {false, 0, 0, 3},   // char3
    {true, 55, 56, 0},  // char120, width 119
}};

std::string BuildMarker(int32_t row, const ColumnShape& shape) {
  if (shape.wide) {
    static constexpr std::array<std::string_view, MarkerRows> centres{"      ", " Key1 ", " Key2 ",
                                                                      " Key3 "};
    std::string marker = "|";
    marker.append(static_cast<size_t>(shape.leftDashes), '-');
    marker += centres[static_cast<size_t>(row)];
    marker.append(static_cast<size_t>(shape.rightDashes), '-');
    marker += '|';
    return marker;
  }
  if (row == 0) return std::string(static_cast<size_t>(shape.width), ' ');
  // "1", "K1", "Ke1" and so on: the start of "Key" cut to leave room for the number.
  return std::string("Key").substr(0, static_cast<size_t>(shape.width - 1)) + std::to_string(row);
}

using MarkerTable = std::array<std::array<std::string, FieldCount>, MarkerRows>;

const MarkerTable& ColumnMarkers() {
  // Built on the first call and kept until the program ends, so the references ColumnMarker
  // returns stay valid.
  static const MarkerTable markers = [] {
    MarkerTable table;
    for (int32_t row = 0; row < MarkerRows; ++row) {
      for (int32_t column = 0; column < FieldCount; ++column) {
        table[static_cast<size_t>(row)][static_cast<size_t>(column)] =
            BuildMarker(row, ColumnShapes[static_cast<size_t>(column)]);
      }
    }
    return table;
  }();
  return markers;
}

// Appends value in decimal, right-aligned in at least width characters, like "%*d" / "%*u".
char* PutInteger(char* out, int64_t value, int width) {
  char digits[24];
  int count = 0;
  // The callers' 32-bit values are widened to int64_t, so negating -2147483648 does not overflow.
  uint64_t magnitude = value < 0 ? static_cast<uint64_t>(-value) : static_cast<uint64_t>(value);
  // Runs at least once, so 0 still gives a digit. Digits arrive lowest first: -42 is stored as
  // "24-" and copied out backwards. A number longer than width is not cut.
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) digits[count++] = '-';
  for (int pad = width - count; pad > 0; --pad) *out++ = ' ';
  while (count > 0) *out++ = digits[--count];
  return out;
}

char* PutText(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

char* PutSeparator(char* out) { return PutText(out, " : "); }

// Buffered output that remembers whether every write reached the file. Owns the file.
class ListingWriter {
 public:
  static constexpr size_t BufferBytes = size_t{1} << 18;

  explicit ListingWriter(std::FILE* file)
      : file_(file), buffer_(new (std::nothrow) char[BufferBytes]), ok_(buffer_ != nullptr) {}
  ListingWriter(const ListingWriter&) = delete;
  ListingWriter& operator=(const ListingWriter&) = delete;
  ~ListingWriter() {
    if (file_ != nullptr) std::fclose(file_);
  }

  bool ok() const { return ok_; }

  // Room for one more line, at least ListingLineCapacity bytes. Only while ok().
  char* Reserve() {
    // Flushing rewinds to the start of the buffer, so a pointer from an earlier Reserve must not
    // be used afterwards. Bytes written there count only after Commit.
    if (BufferBytes - used_ < ListingLineCapacity) Flush();
    return buffer_.get() + used_;
  }
  void Commit(size_t bytes) { used_ += bytes; }

  bool Finish() {
    if (ok_) Flush();
    // Closing belongs to the check, because stdio may hold data that fails only when fclose writes
    // it out. The exchange keeps the destructor from closing again; call Finish only once.
    const bool closed = std::fclose(std::exchange(file_, nullptr)) == 0;
    return ok_ && closed;
  }

 private:
  void Flush() {
    if (used_ > 0 && std::fwrite(buffer_.get(), 1, used_, file_) != used_) ok_ = false;
    // Reset even after a short write, so later lines still find room; the failure lives on in ok_.
    used_ = 0;
  }

  std::FILE* file_;
  std::unique_ptr<char[]> buffer_;
  size_t used_ = 0;
  // Must stay declared after buffer_, from which the constructor derives it, since members are
  // initialised in declaration order. Once false, it stays false.
  bool ok_;
};

// Writes the header and the record lines into file and closes it. True when every byte
// reached the file.
bool WriteListing(std::FILE* file, const TableRecord* table, int32_t recordCount,
                  const KeyMarkArray& keyMarks) {
  ListingWriter writer(file);
  // Without a buffer, Finish still closes the file and returns false.
  if (!writer.ok()) return writer.Finish();
  const std::string header = FormatListingHeader(keyMarks);
  std::memcpy(writer.Reserve(), header.data(), header.size());
  writer.Commit(header.size());
  // A null table gives a listing of the header alone.
  if (table != nullptr) {
    for (int32_t i = 0; i < recordCount; ++i) {
      writer.Commit(FormatListingRecord(table[i], writer.Reserve()));
    }
  }
  return writer.Finish();
}

std::string FormatFileMessage(const char* format, const char* fileName) {
  std::string text(format);
  // The format must contain "%s"; otherwise find returns npos and replace throws
  // std::out_of_range.
  text.replace(text.find("%s"), 2, fileName);
  return text;
}

}  // namespace

const std::string& ColumnMarker(int32_t row, int32_t column) {
  if (row < 0 || row >= MarkerRows) row = 0;
  return ColumnMarkers()[static_cast<size_t>(row)][static_cast<size_t>(column - 1)];
}

std::string FormatListingHeader(const KeyMarkArray& keyMarks) {
  std::string line = " ";
  for (int32_t column = 1; column <= FieldCount; ++column) {
    if (column > 1) line += " : ";
    line += ColumnMarker(keyMarks[static_cast<size_t>(column)], column);
  }
  line += "  \n";
  return line;
}

size_t FormatListingRecord(const TableRecord& record, char* line) {
  char sin23[64];
  char usin31[96];
  char sin3[12];
  // Fields of 23, 31 and 3 bytes fit the formatter's stack work area, so these calls cannot return
  // 0. The texts fill 63, 95 and 11 characters, one less than each buffer.
  FormatWideSigned(sin23, sizeof sin23, record.sin23, sizeof record.sin23);
  FormatWideUnsigned(usin31, sizeof usin31, record.usin31, sizeof record.usin31);
  FormatWideSigned(sin3, sizeof sin3, record.sin3, sizeof record.sin3);

  char* out = line;
  *out++ = ' ';
  out = PutInteger(out, static_cast<int32_t>(record.id), 8);
  out = PutSeparator(out);
  out = PutInteger(out, record.sinInt, 12);
  out = PutSeparator(out);
  out = PutInteger(out, record.usinInt, 12);
  out = PutSeparator(out);
  out = PutText(out, {sin23, sizeof sin23 - 1});
  out = PutSeparator(out);
  out = PutText(out, {usin31, sizeof usin31 - 1});
  out = PutSeparator(out);
  out = PutText(out, {sin3, sizeof sin3 - 1});
  out = PutSeparator(out);
  // Explicit lengths are needed here: a view built from the bare pointer would run on into the
  // following fields.
  out = PutText(out, {record.char1, 1});
  out = PutSeparator(out);
  out = PutText(out, {record.char2, 2});
  out = PutSeparator(out);
  out = PutText(out, {record.char3, 3});
  out = PutSeparator(out);
  // Takes at most 119 characters even if no zero byte is found. A shorter text is not padded and
  // shortens the line.
  out = PutText(out, {record.char120, strnlen(record.char120, sizeof record.char120 - 1)});
  out = PutText(out, "  \n");
  return static_cast<size_t>(out - line);
}

bool WriteListingFile(const char* fileName, const TableRecord* table, int32_t recordCount,
                      const KeyMarkArray& keyMarks) {
  std::FILE* file = std::fopen(fileName, "w");
  if (file == nullptr) return false;
  return WriteListing(file, table, recordCount, keyMarks);
}

int32_t WriteTableListing(ListingPort& port, const TableRecord* table, int32_t recordCount,
                          const char* fileName, int32_t writeFlag, const KeyMarkArray& keyMarks) {
  if (writeFlag == 1) {
    // Opening with "w" empties an existing file at once, so a write that fails later does not
    // bring the previous listing back.
    std::FILE* file = std::fopen(fileName, "w");
    if (file == nullptr) {
      port.ShowMessage({FormatFileMessage("%s のファイルが使用中です。", fileName), ""});
      return 0;
    }
    if (!WriteListing(file, table, recordCount, keyMarks)) {
      port.ShowMessage({FormatFileMessage("%s のファイルに書き込めませんでした。", fileName), ""});
      return 0;
    }
  }
  port.OpenInTextViewer(fileName);
  return 1;
}

int32_t ListBlock(ListingPort& port, const TableBlock& block, ListingState& state,
                  const char* fileName, const KeyMarkArray& keyMarks,
                  const DialogMessage& noBlockMessage) {
  // An empty block is refused whatever its state says.
  if (!block || state == ListingState::None) {
    port.ShowMessage(noBlockMessage);
    return 0;
  }
  if (state == ListingState::Pending) {
    const int32_t written =
        WriteTableListing(port, block.data(), block.recordCount(), fileName, 1, keyMarks);
    // Only a listing that reached the file counts; a failed one is written again next time.
    if (written == 1) state = ListingState::Listed;
    return written;
  }
  // With flag 0 neither the records nor the key marks are read; the file appears as last written.
  return WriteTableListing(port, block.data(), block.recordCount(), fileName, 0, keyMarks);
}

// TableState is passed by reference, so the step from Pending to Listed persists between calls.
// Code that changes the table or its key marks has to set Pending again, or the old file is shown.
int32_t ListTableCommand(ListingPort& port, DemoState& state) {
  return ListBlock(port, state.Table, state.TableState, TableListingFile, state.KeyMarks,
                   {NoTableMessage, TableListingCaption});
}

}  // namespace fixrec
