/*
 * Runs small shell scripts in place of the text viewer and reads back the arguments they record. A
 * test points the viewer variable at a script, calls OpenInTextViewer, and lets the script go on
 * by creating the file "go". The later tests cover the handover to a fallback viewer and the start
 * and reaping of a single process. The variable and the fallback outlive a test body, so the
 * fixture resets both.
 */
#include "app/core/text_viewer.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <thread>

namespace fixrec {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Waits up to ten seconds for a file to appear; the viewer runs in its own process.
bool WaitForFile(const fs::path& path) {
  for (int i = 0; i < 1000; ++i) {
    if (fs::exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

class TextViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep the directories of parallel runs and of different
    // tests apart.
    directory = fs::temp_directory_path() /
                ("fixrec-viewer-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(directory);
  }
  void TearDown() override {
    // The environment and the fallback belong to the whole process; left set, they would choose
    // the viewer for the next test.
    unsetenv(ViewerVariable);
    SetFallbackViewer({});
    fs::remove_all(directory);
  }

  // A script that waits (at most ten seconds) for the file "go", then writes its arguments
  // into <name>.record.
  fs::path WriteRecordingScript(const std::string& name, int exitStatus) {
    // The shell's printf repeats its format for every argument, so each one ends in "|" and two
    // arguments give "view|PicUpDump.txt|". The record is written under a .tmp name and then
    // renamed, so WaitForFile cannot see it half written.
    const fs::path script = directory / name;
    // The temporary stream closes at the end of this statement, so the whole script is on disk
    // before anything runs it.
    std::ofstream(script) << "#!/bin/sh\n"
                          << "i=0\n"
                          << "while [ ! -e '" << (directory / "go").string()
                          << "' ] && [ $i -lt 1000 ]; do sleep 0.01; i=$((i+1)); done\n"
                          << "printf '%s|' \"$@\" > '" << (directory / (name + ".tmp")).string()
                          << "'\n"
                          << "mv '" << (directory / (name + ".tmp")).string() << "' '"
                          << (directory / (name + ".record")).string() << "'\n"
                          << "exit " << exitStatus << "\n";
    fs::permissions(script, fs::perms::owner_all);
    return script;
  }

  fs::path directory;
};

TEST_F(TextViewerTest, ViewerPathIsXdgOpenUnlessTheVariableNamesAnother) {
  char path[ViewerPathCapacity];
  unsetenv(ViewerVariable);
  EXPECT_EQ(BuildViewerPath(path), 1);
  EXPECT_STREQ(path, "xdg-open");
  // A variable that is set but empty counts as unset.
  setenv(ViewerVariable, "", 1);
  EXPECT_EQ(BuildViewerPath(path), 1);
  EXPECT_STREQ(path, "xdg-open");
  setenv(ViewerVariable, "/opt/viewer --flag", 1);
  EXPECT_EQ(BuildViewerPath(path), 1);
  EXPECT_STREQ(path, "/opt/viewer --flag");  // one program name, never split by a shell
  // A name of exactly ViewerPathCapacity characters leaves no room for the terminating null; the
  // call then returns 0 and leaves an empty string.
  setenv(ViewerVariable, std::string(ViewerPathCapacity, 'v').c_str(), 1);
  EXPECT_EQ(BuildViewerPath(path), 0);
  EXPECT_STREQ(path, "");
}

TEST_F(TextViewerTest, ReturnsAtOnceAndTheViewerReceivesTheFileName) {
  const fs::path script = WriteRecordingScript("viewer", 0);
  setenv(ViewerVariable, script.c_str(), 1);
  // The script cannot finish before "go" exists, so a call that waited would never return.
  EXPECT_EQ(OpenInTextViewer("NewRecord.txt"), 1);
  // Releases the script, which has been polling for this file since it was started.
  std::ofstream(directory / "go").put('\n');
  ASSERT_TRUE(WaitForFile(directory / "viewer.record"));
  EXPECT_EQ(ReadFile(directory / "viewer.record"), "NewRecord.txt|");
}

TEST_F(TextViewerTest, FileNameWithBlanksAndQuotesStaysOneArgument) {
  const fs::path script = WriteRecordingScript("viewer", 0);
  setenv(ViewerVariable, script.c_str(), 1);
  // "go" exists before the launch here, so the script records its arguments without waiting.
  std::ofstream(directory / "go").put('\n');
  EXPECT_EQ(OpenInTextViewer("a b'; touch x.txt"), 1);
  ASSERT_TRUE(WaitForFile(directory / "viewer.record"));
  // A shell would split this name at the blanks and end the command at the semicolon; the single
  // "|" at the end shows one argument.
  EXPECT_EQ(ReadFile(directory / "viewer.record"), "a b'; touch x.txt|");
}

TEST_F(TextViewerTest, FailingViewerHandsTheFileToTheFallback) {
  // This script starts normally and fails only by its exit status 3, so the handover has to come
  // after the program has ended.
  setenv(ViewerVariable, WriteRecordingScript("viewer", 3).c_str(), 1);
  const fs::path fallback = WriteRecordingScript("fallback", 0);
  // The first element is the program and the rest are its leading arguments; the file name is
  // added after them.
  SetFallbackViewer({fallback.string(), "view"});
  std::ofstream(directory / "go").put('\n');
  EXPECT_EQ(OpenInTextViewer("PicUpDump.txt"), 1);
  ASSERT_TRUE(WaitForFile(directory / "fallback.record"));
  EXPECT_EQ(ReadFile(directory / "fallback.record"), "view|PicUpDump.txt|");
}

TEST_F(TextViewerTest, MissingViewerHandsTheFileToTheFallback) {
  setenv(ViewerVariable, (directory / "no-such-viewer").c_str(), 1);
  const fs::path fallback = WriteRecordingScript("fallback", 0);
  SetFallbackViewer({fallback.string(), "view"});
  std::ofstream(directory / "go").put('\n');
  // The result is 1 although the named viewer does not exist.
  EXPECT_EQ(OpenInTextViewer("HashReadMe.txt"), 1);
  ASSERT_TRUE(WaitForFile(directory / "fallback.record"));
  EXPECT_EQ(ReadFile(directory / "fallback.record"), "view|HashReadMe.txt|");
}

TEST_F(TextViewerTest, StartedProgramIsReapedAndReportsItsExit) {
  const char* argv[] = {"sh", "-c", "exit 4", nullptr};
  pid_t pid = 0;
  std::promise<bool> exited;
  // The callback holds a reference to the promise, so the test waits for the result before the
  // promise goes out of scope. Exit status 4 arrives as false.
  ASSERT_EQ(StartProgram(argv, &pid, [&exited](bool ok) { exited.set_value(ok); }), 1);
  EXPECT_GT(pid, 0);
  std::future<bool> result = exited.get_future();
  ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_FALSE(result.get());
  // Once reaped, no zombie entry is left for the process.
  const fs::path entry = "/proc/" + std::to_string(pid);
  // A zombie keeps its /proc entry until its parent waits for it. The loop gives the entry up to
  // ten seconds to go after the callback has run.
  for (int i = 0; i < 1000 && fs::exists(entry); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(fs::exists(entry));
}

TEST_F(TextViewerTest, ProgramThatCannotBeStartedReturnsZero) {
  const char* argv[] = {"/nonexistent/program", nullptr};
  pid_t pid = 0;
  EXPECT_EQ(StartProgram(argv, &pid), 0);
  // The id stays 0, so a failed start cannot be taken for a running process.
  EXPECT_EQ(pid, 0);
}

}  // namespace
}  // namespace fixrec
