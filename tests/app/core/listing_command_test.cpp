/*
 * Checks how a table is written to a text file and handed to the viewer, and when an existing file
 * is reused. WriteTableListing does the writing, while ListTableCommand and ListBlock decide from
 * the listing state whether it is needed: Pending writes, Listed only opens the viewer. A listing
 * that succeeds moves the state to Listed, and one that fails leaves it Pending, so that the next
 * command tries again. The files have relative names, so each test works in a current directory of
 * its own.
 */
#include "app/core/listing_command.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/core/create_table_command.h"

namespace fixrec {
namespace {

namespace fs = std::filesystem;

// Stands in for the screen: it keeps messages and opened file names in call order, so a test can
// also prove that nothing was shown.
class RecordingPort : public ListingPort {
 public:
  void ShowMessage(const DialogMessage& message) override { messages.push_back(message); }
  void OpenInTextViewer(const std::string& fileName) override { opened.push_back(fileName); }

  std::vector<DialogMessage> messages;
  std::vector<std::string> opened;
};

// Reads in binary mode, so that the size is the exact number of bytes in the file. A file that
// cannot be opened gives an empty string.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The line feeds are dropped, which is why the comparisons add "\n" again.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class ListingCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous = fs::current_path();
    // Process id and test name together keep tests that run at the same time apart.
    directory = fs::temp_directory_path() /
                ("fixrec-listing-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(directory);
    fs::current_path(directory);
    ResetDemoState(state);
  }
  void TearDown() override {
    // The old directory comes first: the test's folder should not be the current one while it is
    // removed.
    fs::current_path(previous);
    fs::remove_all(directory);
  }

  // A failed ASSERT here leaves only this helper, not the test that called it.
  void MakeTable(int32_t count) {
    ASSERT_EQ(ApplyCountChoice(state, PackCountChoice(count, 20)).status,
              CreateTableStatus::Created);
  }

  fs::path previous;
  fs::path directory;
  DemoState state;
  RecordingPort port;
};

TEST_F(ListingCommandTest, WritesHeaderAndOneLinePerRecordThenOpensTheViewer) {
  MakeTable(3);
  EXPECT_EQ(WriteTableListing(port, state.Table.data(), 3, "out.txt", 1, state.KeyMarks), 1);
  EXPECT_EQ(port.opened, std::vector<std::string>{"out.txt"});
  EXPECT_TRUE(port.messages.empty());
  const std::string text = ReadFile("out.txt");
  // One header and three records, each with a line feed that ListingLineLength does not count.
  EXPECT_EQ(text.size(), 4 * (ListingLineLength + 1));
  const std::vector<std::string> lines = Lines(text);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0] + "\n", FormatListingHeader(state.KeyMarks));
  char line[ListingLineCapacity];
  EXPECT_EQ(lines[3] + "\n", std::string(line, FormatListingRecord(state.Table.data()[2], line)));
}

// Only flag 1 writes. With 0 or 2 the viewer is opened and success returned although the file does
// not exist.
TEST_F(ListingCommandTest, OtherWriteFlagsOnlyOpenTheViewer) {
  MakeTable(3);
  EXPECT_EQ(WriteTableListing(port, state.Table.data(), 3, "out.txt", 0, state.KeyMarks), 1);
  EXPECT_EQ(WriteTableListing(port, state.Table.data(), 3, "out.txt", 2, state.KeyMarks), 1);
  EXPECT_FALSE(fs::exists("out.txt"));
  EXPECT_EQ(port.opened.size(), 2u);
}

TEST_F(ListingCommandTest, FileThatCannotBeOpenedIsReportedAndNotShown) {
  MakeTable(3);
  const char* name = "missing-folder/out.txt";
  EXPECT_EQ(WriteTableListing(port, state.Table.data(), 3, name, 1, state.KeyMarks), 0);
  EXPECT_EQ(
      port.messages,
      (std::vector<DialogMessage>{
          {"missing-folder/out.txt のファイルを作成できませんでした（No such file or directory）。",
           ""}}));
  EXPECT_TRUE(port.opened.empty());
}

TEST_F(ListingCommandTest, FailedWriteLeavesTheEarlierFileAndNoPartOfTheNewOne) {
  MakeTable(20);  // a listing of 21 lines of 357 bytes
  std::ofstream("NewRecord.txt") << "earlier listing";
  // A file size limit makes the disk "full" after 4096 bytes: a real failing write.
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // The default action of this signal ends the process. Ignored, it lets the write fail with the
  // error "File too large" instead.
  const auto savedAction = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // The whole listing needs 21 * 357 = 7497 bytes, so the write breaks off part way. Only the soft
  // limit is lowered, which lets the process raise it again.
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The result is checked only after limit and signal are restored, so that the test's own output
  // is not written under the small limit.
  const int32_t result = ListTableCommand(port, state);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, savedAction);

  EXPECT_EQ(result, 0);
  EXPECT_EQ(port.messages,
            (std::vector<DialogMessage>{
                {"NewRecord.txt のファイルに書き込めませんでした（File too large）。", ""}}));
  EXPECT_TRUE(port.opened.empty());
  EXPECT_EQ(state.TableState, ListingState::Pending) << "the next command writes again";
  EXPECT_EQ(ReadFile("NewRecord.txt"), "earlier listing");
  // NewRecord.txt is the only entry left, so no temporary file remains either.
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1)
      << "the unfinished listing was not removed";

  // With room again, the next command replaces the file with the whole listing.
  EXPECT_EQ(ListTableCommand(port, state), 1);
  EXPECT_EQ(ReadFile("NewRecord.txt").size(), 21 * (ListingLineLength + 1));
}

TEST_F(ListingCommandTest, CommandWithoutTableShowsItsMessage) {
  EXPECT_EQ(ListTableCommand(port, state), 0);
  EXPECT_EQ(port.messages,
            (std::vector<DialogMessage>{{"レコードが作成されていません！", "レコード表示"}}));
  EXPECT_TRUE(port.opened.empty());
  EXPECT_FALSE(fs::exists("NewRecord.txt"));
}

TEST_F(ListingCommandTest, CommandRewritesTheFileOnlyWhenTheStateSaysSo) {
  MakeTable(4);
  EXPECT_EQ(ListTableCommand(port, state), 1);
  EXPECT_EQ(state.TableState, ListingState::Listed);
  const std::string first = ReadFile("NewRecord.txt");
  EXPECT_EQ(first.size(), 5 * (ListingLineLength + 1));

  // Acts as a marker: a command that wrote the file again would wipe out this text.
  std::ofstream("NewRecord.txt") << "changed by hand";
  EXPECT_EQ(ListTableCommand(port, state), 1);
  EXPECT_EQ(ReadFile("NewRecord.txt"), "changed by hand");

  // A key change marks the table Pending: the header must show the new key.
  state.KeyMarks[1] = 1;
  state.TableState = ListingState::Pending;
  EXPECT_EQ(ListTableCommand(port, state), 1);
  const std::string rewritten = ReadFile("NewRecord.txt");
  EXPECT_EQ(rewritten.substr(0, ListingLineLength + 1), FormatListingHeader(state.KeyMarks));
  // The viewer opens for each of the three commands, though only the first and the last wrote the
  // file.
  EXPECT_EQ(port.opened, (std::vector<std::string>(3, "NewRecord.txt")));
}

TEST_F(ListingCommandTest, FailedListingStaysPendingAndIsWrittenNextTime) {
  MakeTable(2);
  fs::create_directory("NewRecord.txt");  // cannot be opened as a file
  EXPECT_EQ(ListTableCommand(port, state), 0);
  EXPECT_EQ(state.TableState, ListingState::Pending);
  ASSERT_EQ(port.messages.size(), 1u);
  EXPECT_EQ(port.messages[0].text,
            "NewRecord.txt のファイルを作成できませんでした（Is a directory）。");

  // Works only because the directory is still empty. It clears the name for the second try.
  fs::remove("NewRecord.txt");
  EXPECT_EQ(ListTableCommand(port, state), 1);
  EXPECT_EQ(state.TableState, ListingState::Listed);
  EXPECT_EQ(ReadFile("NewRecord.txt").size(), 3 * (ListingLineLength + 1));
}

TEST_F(ListingCommandTest, ResultCopyIsListedWithItsOwnRecordCount) {
  MakeTable(6);
  // The result must own its records, because the table it was copied from is replaced two lines
  // further down.
  state.QuickResult = TableBlock::CopyOf(state.Table);
  state.QuickState = ListingState::Pending;
  MakeTable(2);  // a new table with fewer records; the copy keeps its six
  EXPECT_EQ(ListBlock(port, state.QuickResult, state.QuickState, QuickListingFile, state.KeyMarks,
                      {"not run", "caption"}),
            1);
  // The header and the six records of the copy, not the two of the new table.
  EXPECT_EQ(ReadFile(QuickListingFile).size(), 7 * (ListingLineLength + 1));
  EXPECT_EQ(state.QuickState, ListingState::Listed);
}

}  // namespace
}  // namespace fixrec
