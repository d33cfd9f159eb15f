// The whole-or-absent file on its own: paths split into folder and name, links followed,
// the old content kept until Commit and replaced whole by it, the old file's permissions
// kept, nothing left after an abandoned or failed file, and the file written in place where
// it has other links.
#include "program_support/whole_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fixrec {
namespace {

TEST(WholeFilePaths, FolderAndName) {
  const struct {
    const char* path;
    const char* folder;
    const char* name;
  } cases[] = {
      {"out.dat", ".", "out.dat"},   {"a/out.dat", "a", "out.dat"},
      {"/out.dat", "/", "out.dat"},  {"/a/b/out.dat", "/a/b", "out.dat"},
      {"./out.dat", ".", "out.dat"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FolderOf(c.path), c.folder) << c.path;
    EXPECT_EQ(NameOf(c.path), c.name) << c.path;
  }
}

class WholeFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/fixrec-whole-file-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { ASSERT_EQ(std::system(("rm -rf '" + folder_ + "'").c_str()), 0); }

  std::string Path(const std::string& name) const { return folder_ + "/" + name; }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder_.c_str())) {
      while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
      }
      closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // Opens path, writes text, and commits (or abandons) it.
  static WholeFile::Failure Replace(const std::string& path, const std::string& text, bool commit) {
    WholeFile file;
    WholeFile::Failure failure = file.Open(path);
    if (failure.error != 0) return failure;
    EXPECT_EQ(WriteFully(file.fd(), text.data(), text.size(), 0), 0);
    if (!commit) return {};
    return file.Commit(text.size());
  }

  std::string folder_;
};

// The path keeps its old content, or stays absent, until Commit; then it holds the whole new
// content. An abandoned file leaves nothing behind, whatever the path held.
TEST_F(WholeFileTest, OldContentUntilCommitThenTheWholeNewOne) {
  const struct {
    const char* why;
    bool existed;
    bool commit;
    const char* expected;  // the content afterwards; null: the path is absent
  } cases[] = {
      {"a new file committed", false, true, "new content"},
      {"an old file replaced", true, true, "new content"},
      {"a new file abandoned", false, false, nullptr},
      {"an old file kept when abandoned", true, false, "old"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string path = Path("out.dat");
    unlink(path.c_str());
    if (c.existed) Write(path, "old");
    {
      WholeFile file;
      ASSERT_EQ(file.Open(path).error, 0);
      const std::string text = "new content";
      ASSERT_EQ(WriteFully(file.fd(), text.data(), text.size(), 0), 0);
      // Not yet: the path still holds what it held.
      EXPECT_EQ(access(path.c_str(), F_OK) == 0, c.existed);
      if (c.existed) {
        EXPECT_EQ(Read(path), "old");
      }
      if (c.commit) {
        ASSERT_EQ(file.Commit(text.size()).error, 0);
      }
    }
    if (c.expected == nullptr) {
      EXPECT_NE(access(path.c_str(), F_OK), 0);
    } else {
      EXPECT_EQ(Read(path), c.expected);
    }
    EXPECT_EQ(Names(), c.expected == nullptr ? std::vector<std::string>{}
                                             : std::vector<std::string>{"out.dat"});
  }
}

// The new file takes the old one's permissions; a link is followed to its target, which is
// replaced while the link stays a link.
TEST_F(WholeFileTest, PermissionsKeptAndLinksFollowed) {
  Write(Path("target.dat"), "old");
  ASSERT_EQ(chmod(Path("target.dat").c_str(), 0600), 0);
  ASSERT_EQ(symlink("target.dat", Path("link.dat").c_str()), 0);
  ASSERT_EQ(Replace(Path("link.dat"), "new", true).error, 0);
  EXPECT_EQ(Read(Path("target.dat")), "new");
  struct stat info {};
  ASSERT_EQ(lstat(Path("link.dat").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  ASSERT_EQ(stat(Path("target.dat").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);

  // A link to a file that does not exist yet makes the file where it points.
  ASSERT_EQ(symlink("later.dat", Path("dangling.dat").c_str()), 0);
  ASSERT_EQ(Replace(Path("dangling.dat"), "made", true).error, 0);
  EXPECT_EQ(Read(Path("later.dat")), "made");
}

// A file with another hard link is written in place, so that every name of it sees the new
// content.
TEST_F(WholeFileTest, AFileWithOtherLinksIsWrittenInPlace) {
  Write(Path("a.dat"), "old old");
  ASSERT_EQ(link(Path("a.dat").c_str(), Path("b.dat").c_str()), 0);
  WholeFile file;
  ASSERT_EQ(file.Open(Path("a.dat")).error, 0);
  EXPECT_TRUE(file.inPlace());
  ASSERT_EQ(WriteFully(file.fd(), "new", 3, 0), 0);
  ASSERT_EQ(file.Commit(3).error, 0);
  EXPECT_EQ(Read(Path("a.dat")), "new");
  EXPECT_EQ(Read(Path("b.dat")), "new");
}

// Paths that cannot be replaced fail at Open with the system's reason, leaving nothing.
TEST_F(WholeFileTest, RefusedPaths) {
  ASSERT_EQ(mkdir(Path("folder").c_str(), 0755), 0);
  ASSERT_EQ(symlink("loop2", Path("loop1").c_str()), 0);
  ASSERT_EQ(symlink("loop1", Path("loop2").c_str()), 0);
  const struct {
    std::string path;
    int error;
    const char* why;
  } cases[] = {
      {Path("folder"), EISDIR, "a folder"},
      {Path("missing/out.dat"), ENOENT, "a folder that does not exist"},
      {Path("loop1"), ELOOP, "links that point at each other"},
  };
  for (const auto& c : cases) {
    WholeFile file;
    EXPECT_EQ(file.Open(c.path).error, c.error) << c.why;
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"folder", "loop1", "loop2"}));
}

}  // namespace
}  // namespace fixrec
