/*
 * Turns table records and key marks into the text lines of a listing, with no state beyond one
 * marker table built on first use. The header joins ten ready-made markers, while a record line is
 * written through an output pointer that the Put helpers return advanced. Both rely on the same
 * column widths and separators, so a width changed on one side must change on the other too.
 */
#include "table/listing_format.h"

#include <cstring>
#include <string_view>

#include "table/wide_integer.h"

namespace fixrec {
namespace {

constexpr int32_t MarkerRows = 4;

// A wide marker takes 2 bars, 6 centre characters and the dashes: sin23 gives 1 + 28 + 6 + 27 + 1
// = 63, the width of its data.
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
  // Row 0 needs its own branch: the return below would print the digit 0 over a column that is no
  // key.
  if (row == 0) return std::string(static_cast<size_t>(shape.width), ' ');
  // "1", "K1", "Ke1" and so on: the start of "Key" cut to leave room for the number.
  return std::string("Key").substr(0, static_cast<size_t>(shape.width - 1)) + std::to_string(row);
}

using MarkerTable = std::array<std::array<std::string, FieldCount>, MarkerRows>;

const MarkerTable& ColumnMarkers() {
  // Built once, on the first call, and kept until the program ends, which is what lets
  // ColumnMarker hand out references.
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
  uint64_t magnitude = value < 0 ? static_cast<uint64_t>(-value) : static_cast<uint64_t>(value);
  // Digits come out lowest first and are copied back in reverse; the do loop runs once even for 0.
  // For -45 at width 8, digits holds 5, 4 and the sign, and five blanks go first.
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
  // These buffers are one byte longer than their columns (63, 95 and 11), and that last byte is
  // left out when the text is put into the line.
  char sin23[64];
  char usin31[96];
  char sin3[12];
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
  out = PutText(out, {record.char1, 1});
  out = PutSeparator(out);
  out = PutText(out, {record.char2, 2});
  out = PutSeparator(out);
  out = PutText(out, {record.char3, 3});
  out = PutSeparator(out);
  // The length stops at 119, so a char120 without a zero byte is not read past its end; a shorter
  // text makes the line shorter, as nothing pads it.
  out = PutText(out, {record.char120, strnlen(record.char120, sizeof record.char120 - 1)});
  out = PutText(out, "  \n");
  return static_cast<size_t>(out - line);
}

}  // namespace fixrec
