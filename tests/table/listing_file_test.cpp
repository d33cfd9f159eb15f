/*
 * Runs WriteListingFile against real files and compares the result with text built from
 * FormatListingHeader and FormatListingRecord. The fixture gives each test its own directory, a
 * table of four records and one marked key column, then removes the directory again. Both the
 * returned status and what is left on disk are checked.
 */
#include "table/listing_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "table/generate_table.h"

namespace fixrec {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class ListingFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep runs that share the temp folder apart.
    directory = fs::temp_directory_path() /
                ("fixrec-listing-file-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(directory);
    marks[3] = 1;
  }
  void TearDown() override { fs::remove_all(directory); }

  fs::path directory;
  RandomSource source{5};
  // Initialised from source, so source must stay declared above it.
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
    // The call that fills line runs before append reads it, since arguments are evaluated first.
    expected.append(line, FormatListingRecord(table.data()[i], line));
  }
  EXPECT_EQ(ReadFile(file), expected);
}

TEST_F(ListingFileTest, NoTableGivesTheHeaderOnly) {
  const fs::path file = directory / "header.txt";
  // The count of 4 has no effect when the table pointer is null.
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
  // The one entry is the folder itself: neither refused call left a file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(directory), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace fixrec
