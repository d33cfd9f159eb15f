/*
 * Runs WriteListingFile against real files and compares what lands on disk with text built from
 * FormatListingHeader and FormatListingRecord, so writer and formatters must agree byte for byte.
 * The fixture gives each test its own temporary folder plus a four-record table and a mark array.
 * Names that cannot be opened must return NotOpened and leave the folder as it was, and a link is
 * judged by who owns it.
 */
#include "table/listing_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "table/generate_table.h"

namespace fixrec {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps line ends as written. A file that cannot be opened reads as an empty string.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class ListingFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests that run at the same time out of each other's
    // folders.
    directory = fs::temp_directory_path() /
                ("fixrec-listing-file-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(directory);
    marks[3] = 1;
  }
  void TearDown() override { fs::remove_all(directory); }

  fs::path directory;
  // Must stay above table: members are initialised in declaration order, and GenerateTable draws
  // from this source.
  RandomSource source{5};
  const TableBlock table = GenerateTable(source, 4, 20);
  KeyMarkArray marks{};
};

TEST_F(ListingFileTest, HeaderThenOneFormattedLinePerRecord) {
  const fs::path file = directory / "out.txt";
  std::ofstream(file) << std::string(5000, 'x');  // an older, longer file is truncated
  ASSERT_EQ(WriteListingFile(file.c_str(), table.data(), 4, marks), ListingFileStatus::Written);
  std::string expected = FormatListingHeader(marks);
  for (int32_t i = 0; i < 4; ++i) {
    char line[ListingLineCapacity];
    // FormatListingRecord fills line and returns the length to append, so no terminating zero is
    // needed.
    expected.append(line, FormatListingRecord(table.data()[i], line));
  }
  EXPECT_EQ(ReadFile(file), expected);
}

TEST_F(ListingFileTest, NoTableGivesTheHeaderOnly) {
  const fs::path file = directory / "header.txt";
  // The count of 4 must be ignored when the table is null.
  ASSERT_EQ(WriteListingFile(file.c_str(), nullptr, 4, marks), ListingFileStatus::Written);
  EXPECT_EQ(ReadFile(file), FormatListingHeader(marks));
}

TEST_F(ListingFileTest, NamesThatCannotBeWrittenAreRefusedUntouched) {
  const fs::path missing = directory / "missing-folder" / "out.txt";
  EXPECT_EQ(WriteListingFile(missing.c_str(), table.data(), 4, marks),
            ListingFileStatus::NotOpened);
  EXPECT_FALSE(fs::exists(missing));
  // A folder of that name is not replaced by the listing.
  const fs::path folder = directory / "NewRecord.txt";
  fs::create_directory(folder);
  EXPECT_EQ(WriteListingFile(folder.c_str(), table.data(), 4, marks), ListingFileStatus::NotOpened);
  EXPECT_TRUE(fs::is_directory(folder));
  // The one entry is the folder made above, so neither refused call left a file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(directory), fs::directory_iterator()), 1);
}

// A listing named through a symbolic link in a sticky folder that everyone may write is
// refused when the link belongs to neither the user nor the folder's owner (as the system
// refuses to open it), so a planted link cannot make the listing replace a file elsewhere.
TEST_F(ListingFileTest, ALinkPlantedInASharedFolderIsNotFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a link another owner";
  const fs::path shared = directory / "shared";
  const fs::path victim = directory / "victim.txt";
  const struct {
    const char* name;
    uid_t linkOwner;
    ListingFileStatus status;
  } cases[] = {
      {"another user's link", 1234, ListingFileStatus::NotOpened},
      {"the user's own link", 0, ListingFileStatus::Written},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(shared);
    fs::create_directory(shared);
    // Set by chmod because the mode given at creation is cut by the umask.
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    std::ofstream(victim) << "kept";
    const fs::path link = shared / "SortRecord.txt";
    fs::create_symlink(victim, link);
    // lchown changes the link itself, not the victim it points to.
    ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, 0), 0);
    int reason = 0;
    EXPECT_EQ(WriteListingFile(link.c_str(), table.data(), 4, marks, &reason), c.status);
    if (c.status == ListingFileStatus::NotOpened) {
      EXPECT_EQ(reason, EACCES);
      EXPECT_EQ(ReadFile(victim), "kept");
    } else {
      EXPECT_EQ(ReadFile(victim).rfind(FormatListingHeader(marks), 0), 0u);
    }
    // An accepted link is written through, not replaced by a regular file.
    EXPECT_TRUE(fs::is_symlink(link));
  }
}

}  // namespace
}  // namespace fixrec
