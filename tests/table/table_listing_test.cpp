/*
 * Covers the path from a table in memory to a text file opened in the viewer. RecordingPort takes
 * the place of the user interface, so a test can tell a shown listing from a reported failure. The
 * formatting tests take lines apart by column; the file tests work in a private current directory
 * because the commands write under relative names. ListTableCommand and ListBlock go by a
 * ListingState: Pending means the file must be written, Listed means it is just opened again, and
 * a successful write moves Pending to Listed.
 */
#include "table/table_listing.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "table/generate_table.h"

namespace fixrec {
namespace {

namespace fs = std::filesystem;

// Both vectors keep the order of the calls, and an empty one proves that no such call was made.
class RecordingPort : public ListingPort {
 public:
  void ShowMessage(const DialogMessage& message) override { messages.push_back(message); }
  void OpenInTextViewer(const std::string& fileName) override { opened.push_back(fileName); }

  std::vector<DialogMessage> messages;
  std::vector<std::string> opened;
};

std::string ReadFile(const fs::path& path) {
  // Binary mode keeps line ends as written, so sizes can be compared byte for byte.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // getline drops the newline, so tests add it back before comparing. The newline at the end of
  // the file yields no extra empty line.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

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
  size_t start = 1;
  for (size_t at : Separators(line)) {
    columns.push_back(line.substr(start, at - start));
    start = at + 3;
  }
  // The line must come without its newline: two characters are dropped here, and they are meant to
  // be the trailing blanks.
  columns.push_back(line.substr(start, line.size() - 2 - start));
  return columns;
}

TableRecord ExampleRecord() {
  TableRecord record{};
  record.id = 0;
  record.sinInt = -1;
  record.usinInt = 4294967295u;
  std::memset(record.sin23, 0xFF, sizeof record.sin23);  // -1
  record.usin31[0] = 42;
  // This is the highest of three bytes stored lowest first. 0x800000 has the sign bit of a 24-bit
  // number set, so the value is 8388608 - 16777216.
  record.sin3[2] = 0x80;  // -8388608
  std::memcpy(record.char1, "a", 1);
  std::memcpy(record.char2, "bc", 2);
  std::memcpy(record.char3, "def", 3);
  // The byte after the 119 letters stays zero from the initialisation and ends the text.
  std::memset(record.char120, 'q', 119);
  return record;
}

// The first argument is the key number, 0 for none, and the second the field number, which sets
// the width. Field 1 has 8 characters and no room for dashes, field 6 has 11 and takes three of
// them.
TEST(ColumnMarkerTest, Examples) {
  EXPECT_EQ(ColumnMarker(0, 2), "|--      --|");
  EXPECT_EQ(ColumnMarker(1, 2), "|-- Key1 --|");
  EXPECT_EQ(ColumnMarker(2, 1), "| Key2 |");
  EXPECT_EQ(ColumnMarker(3, 6), "|-- Key3 -|");
  EXPECT_EQ(ColumnMarker(0, 7), " ");
  EXPECT_EQ(ColumnMarker(0, 9), "   ");
  EXPECT_EQ(ColumnMarker(1, 7), "1");
  EXPECT_EQ(ColumnMarker(2, 8), "K2");
  EXPECT_EQ(ColumnMarker(3, 9), "Ke3");
  const std::string key3 = ColumnMarker(3, 10);
  EXPECT_EQ(key3, std::string("|").append(55, '-').append(" Key3 ").append(56, '-').append("|"));
}

TEST(ListingHeaderTest, NoKeysGivesRowZeroThroughout) {
  const std::string header = FormatListingHeader(KeyMarkArray{});
  ASSERT_EQ(header.size(), ListingLineLength + 1);
  EXPECT_EQ(header.back(), '\n');
  const std::vector<std::string> columns = Columns(header.substr(0, ListingLineLength));
  ASSERT_EQ(columns.size(), 10u);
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
  // The index is the field number and the value the key number. Columns are counted from 0, so
  // marks[9] shows up in columns[8].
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
    EXPECT_EQ(Separators(text), Separators(header));
  }
}

class ListingFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous = fs::current_path();
    directory = fs::temp_directory_path() /
                ("fixrec-listing-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(directory);
    // Keeps NewRecord.txt and the other relative names out of the folder the tests were started
    // in. The change affects the whole process, which is why previous was saved first.
    fs::current_path(directory);
    ResetDemoState(state);
  }
  void TearDown() override {
    // Leaves the directory before deleting it: some systems refuse to remove the current
    // directory, and on others the next test would start in one that no longer exists.
    fs::current_path(previous);
    fs::remove_all(directory);
  }

  // A failed ASSERT leaves just this helper; the test that called it carries on.
  void MakeTable(int32_t count) {
    ASSERT_EQ(ApplyCountChoice(state, PackCountChoice(count, 20)).status,
              CreateTableStatus::Created);
  }

  fs::path previous;
  fs::path directory;
  DemoState state;
  RecordingPort port;
};

TEST_F(ListingFileTest, WritesHeaderAndOneLinePerRecordThenOpensTheViewer) {
  MakeTable(3);
  EXPECT_EQ(WriteTableListing(port, state.Table.data(), 3, "out.txt", 1, state.KeyMarks), 1);
  EXPECT_EQ(port.opened, std::vector<std::string>{"out.txt"});
  EXPECT_TRUE(port.messages.empty());
  const std::string text = ReadFile("out.txt");
  // The header and three records make four lines of one fixed length, each with its newline.
  EXPECT_EQ(text.size(), 4 * (ListingLineLength + 1));
  const std::vector<std::string> lines = Lines(text);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0] + "\n", FormatListingHeader(state.KeyMarks));
  char line[ListingLineCapacity];
  EXPECT_EQ(lines[3] + "\n", std::string(line, FormatListingRecord(state.Table.data()[2], line)));
}

TEST_F(ListingFileTest, OtherWriteFlagsOnlyOpenTheViewer) {
  MakeTable(3);
  EXPECT_EQ(WriteTableListing(port, state.Table.data(), 3, "out.txt", 0, state.KeyMarks), 1);
  // Flag 1 writes the file; 0 and 2 both go straight to the viewer, even though the file does not
  // exist.
  EXPECT_EQ(WriteTableListing(port, state.Table.data(), 3, "out.txt", 2, state.KeyMarks), 1);
  EXPECT_FALSE(fs::exists("out.txt"));
  EXPECT_EQ(port.opened.size(), 2u);
}

TEST_F(ListingFileTest, FileThatCannotBeOpenedIsReportedAndNotShown) {
  MakeTable(3);
  const char* name = "missing-folder/out.txt";
  EXPECT_EQ(WriteTableListing(port, state.Table.data(), 3, name, 1, state.KeyMarks), 0);
  EXPECT_EQ(port.messages,
            (std::vector<DialogMessage>{{"missing-folder/out.txt のファイルが使用中です。", ""}}));
  EXPECT_TRUE(port.opened.empty());
}

TEST_F(ListingFileTest, FailedWriteIsReportedAndNotShown) {
  // /dev/full can be opened but refuses the data with a no-space error, which reaches the failure
  // that comes after opening. Systems without it skip the test.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  MakeTable(3);
  EXPECT_EQ(WriteTableListing(port, state.Table.data(), 3, "/dev/full", 1, state.KeyMarks), 0);
  EXPECT_EQ(port.messages,
            (std::vector<DialogMessage>{{"/dev/full のファイルに書き込めませんでした。", ""}}));
  EXPECT_TRUE(port.opened.empty());
}

TEST_F(ListingFileTest, CommandWithoutTableShowsItsMessage) {
  EXPECT_EQ(ListTableCommand(port, state), 0);
  EXPECT_EQ(port.messages,
            (std::vector<DialogMessage>{{"レコードが作成されていません！", "レコード表示"}}));
  EXPECT_TRUE(port.opened.empty());
  EXPECT_FALSE(fs::exists("NewRecord.txt"));
}

TEST_F(ListingFileTest, CommandRewritesTheFileOnlyWhenTheStateSaysSo) {
  MakeTable(4);
  EXPECT_EQ(ListTableCommand(port, state), 1);
  EXPECT_EQ(state.TableState, ListingState::Listed);
  const std::string first = ReadFile("NewRecord.txt");
  EXPECT_EQ(first.size(), 5 * (ListingLineLength + 1));

  // Serves as a marker: if the second command wrote the file again, this text would be gone.
  std::ofstream("NewRecord.txt") << "changed by hand";
  EXPECT_EQ(ListTableCommand(port, state), 1);
  EXPECT_EQ(ReadFile("NewRecord.txt"), "changed by hand");

  // A key change marks the table Pending: the header must show the new key.
  state.KeyMarks[1] = 1;
  // Setting KeyMarks does not touch TableState, so the test has to set it as well. Left at Listed,
  // the command would open the file with its old content.
  state.TableState = ListingState::Pending;
  EXPECT_EQ(ListTableCommand(port, state), 1);
  const std::string rewritten = ReadFile("NewRecord.txt");
  EXPECT_EQ(rewritten.substr(0, ListingLineLength + 1), FormatListingHeader(state.KeyMarks));
  // Three calls, three openings: the one that skipped writing still showed the file.
  EXPECT_EQ(port.opened, (std::vector<std::string>(3, "NewRecord.txt")));
}

TEST_F(ListingFileTest, FailedListingStaysPendingAndIsWrittenNextTime) {
  MakeTable(2);
  fs::create_directory("NewRecord.txt");  // cannot be opened as a file
  EXPECT_EQ(ListTableCommand(port, state), 0);
  // Staying Pending is what makes the next command try again; Listed would open a listing that was
  // never written.
  EXPECT_EQ(state.TableState, ListingState::Pending);
  ASSERT_EQ(port.messages.size(), 1u);
  EXPECT_EQ(port.messages[0].text, "NewRecord.txt のファイルが使用中です。");

  fs::remove("NewRecord.txt");
  EXPECT_EQ(ListTableCommand(port, state), 1);
  EXPECT_EQ(state.TableState, ListingState::Listed);
  EXPECT_EQ(ReadFile("NewRecord.txt").size(), 3 * (ListingLineLength + 1));
}

TEST_F(ListingFileTest, ResultCopyIsListedWithItsOwnRecordCount) {
  MakeTable(6);
  // The copy must hold its own records, since the next MakeTable replaces state.Table.
  state.QuickResult = TableBlock::CopyOf(state.Table);
  state.QuickState = ListingState::Pending;
  MakeTable(2);  // a new table with fewer records; the copy keeps its six
  EXPECT_EQ(ListBlock(port, state.QuickResult, state.QuickState, QuickListingFile, state.KeyMarks,
                      {"not run", "caption"}),
            1);
  // Seven lines are the header and six records. Going by state.RecordCount, now 2, would give
  // three.
  EXPECT_EQ(ReadFile(QuickListingFile).size(), 7 * (ListingLineLength + 1));
  EXPECT_EQ(state.QuickState, ListingState::Listed);
}

}  // namespace
}  // namespace fixrec
