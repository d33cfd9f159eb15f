/*
 * Checks the listing text column by column. Separators finds the " : " marks in a line and Columns
 * cuts the line at them, so a test can compare one column without counting offsets. ExampleRecord
 * supplies extreme values whose text is known by hand. Header and record lines must share one
 * length and the same separator positions, or the listing would not line up.
 */
#include "table/listing_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "table/generate_table.h"

namespace fixrec {
namespace {

// Positions of every " : " in a line.
std::vector<size_t> Separators(const std::string& line) {
  std::vector<size_t> positions;
  for (size_t at = line.find(" : "); at != std::string::npos; at = line.find(" : ", at + 1)) {
    positions.push_back(at);
  }
  return positions;
}

std::vector<std::string> Columns(const std::string& line) {
  // A line is " " + columns joined by " : " + "  ".
  std::vector<std::string> columns;
  // Skips the leading blank; later starts lie 3 past each separator, and the last column ends 2
  // short of the line because of the trailing blanks. Callers strip the newline first, or the last
  // column would keep one blank too many.
  size_t start = 1;
  for (size_t at : Separators(line)) {
    columns.push_back(line.substr(start, at - start));
    start = at + 3;
  }
  columns.push_back(line.substr(start, line.size() - 2 - start));
  return columns;
}

TableRecord ExampleRecord() {
  // Value-initialised so that bytes not set below are zero: usin31 then reads as 42 and char120
  // ends after its 119 letters.
  TableRecord record{};
  record.id = 0;
  record.sinInt = -1;
  record.usinInt = 4294967295u;
  std::memset(record.sin23, 0xFF, sizeof record.sin23);  // -1
  record.usin31[0] = 42;
  record.sin3[2] = 0x80;  // -8388608
  std::memcpy(record.char1, "a", 1);
  std::memcpy(record.char2, "bc", 2);
  std::memcpy(record.char3, "def", 3);
  std::memset(record.char120, 'q', 119);
  return record;
}

TEST(ColumnMarkerTest, Examples) {
  EXPECT_EQ(ColumnMarker(0, 2), "|--      --|");
  EXPECT_EQ(ColumnMarker(1, 2), "|-- Key1 --|");
  EXPECT_EQ(ColumnMarker(2, 1), "| Key2 |");
  EXPECT_EQ(ColumnMarker(3, 6), "|-- Key3 -|");
  EXPECT_EQ(ColumnMarker(0, 7), " ");
  EXPECT_EQ(ColumnMarker(0, 9), "   ");
  // Columns of 1, 2 and 3 characters have no room for the bars, so the label shrinks to the number
  // alone, K and the number, or Ke and the number.
  EXPECT_EQ(ColumnMarker(1, 7), "1");
  EXPECT_EQ(ColumnMarker(2, 8), "K2");
  EXPECT_EQ(ColumnMarker(3, 9), "Ke3");
  const std::string key3 = ColumnMarker(3, 10);
  // 1 + 55 + 6 + 56 + 1 = 119 characters. The odd dash falls right of the label here, but left of
  // it in column 6.
  EXPECT_EQ(key3, std::string("|").append(55, '-').append(" Key3 ").append(56, '-').append("|"));
}

TEST(ListingHeaderTest, NoKeysGivesRowZeroThroughout) {
  const std::string header = FormatListingHeader(KeyMarkArray{});
  ASSERT_EQ(header.size(), ListingLineLength + 1);
  EXPECT_EQ(header.back(), '\n');
  const std::vector<std::string> columns = Columns(header.substr(0, ListingLineLength));
  ASSERT_EQ(columns.size(), 10u);
  // The widths add up to 326. The leading blank, nine separators of 3 and two trailing blanks
  // bring a line to 356 characters before its newline.
  const size_t widths[] = {8, 12, 12, 63, 95, 11, 1, 2, 3, 119};
  for (size_t c = 0; c < 10; ++c) {
    EXPECT_EQ(columns[c].size(), widths[c]) << c;
    EXPECT_EQ(columns[c].find("Key"), std::string::npos);
  }
  EXPECT_EQ(columns[6], " ");
  EXPECT_EQ(columns[7], "  ");
  EXPECT_EQ(columns[8], "   ");
  EXPECT_EQ(columns[1], "|--      --|");
}

TEST(ListingHeaderTest, MarksTheKeyColumns) {
  KeyMarkArray marks{};
  marks[2] = 1;   // sinInt
  marks[9] = 2;   // char3
  marks[10] = 3;  // char120
  const std::vector<std::string> columns =
      Columns(FormatListingHeader(marks).substr(0, ListingLineLength));
  ASSERT_EQ(columns.size(), 10u);
  EXPECT_EQ(columns[1], "|-- Key1 --|");
  EXPECT_EQ(columns[8], "Ke2");
  EXPECT_EQ(columns[9], ColumnMarker(3, 10));
  EXPECT_EQ(columns[0], ColumnMarker(0, 1));
  EXPECT_EQ(columns[2], ColumnMarker(0, 3));
  EXPECT_EQ(columns[7], "  ");
}

TEST(ListingRecordTest, FieldsInTheirColumns) {
  char line[ListingLineCapacity];
  const size_t length = FormatListingRecord(ExampleRecord(), line);
  const std::string text(line, length);
  ASSERT_EQ(length, ListingLineLength + 1);
  EXPECT_EQ(text.substr(0, 1 + 8 + 3 + 12 + 3 + 12), "        0 :           -1 :   4294967295");
  const std::vector<std::string> columns = Columns(text.substr(0, ListingLineLength));
  ASSERT_EQ(columns.size(), 10u);
  EXPECT_EQ(columns[3], std::string(61, ' ') + "-1");
  EXPECT_EQ(columns[4], std::string(93, ' ') + "42");
  EXPECT_EQ(columns[5], "   -8388608");
  EXPECT_EQ(columns[6], "a");
  EXPECT_EQ(columns[7], "bc");
  EXPECT_EQ(columns[8], "def");
  EXPECT_EQ(columns[9], std::string(119, 'q'));
  EXPECT_EQ(text.substr(ListingLineLength - 2), "  \n");
}

TEST(ListingRecordTest, HeaderAndRecordLinesLineUp) {
  RandomSource source{31};
  const TableBlock table = GenerateTable(source, 50, 30);
  KeyMarkArray marks{};
  marks[4] = 1;
  const std::string header = FormatListingHeader(marks);
  for (int32_t i = 0; i < table.recordCount(); ++i) {
    char line[ListingLineCapacity];
    const std::string text(line, FormatListingRecord(table.data()[i], line));
    ASSERT_EQ(text.size(), header.size());
    // Generated letters run from a to z, so no text field can hold a false separator.
    EXPECT_EQ(Separators(text), Separators(header));
  }
}

}  // namespace
}  // namespace fixrec
