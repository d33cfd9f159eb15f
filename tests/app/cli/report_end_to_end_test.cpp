// Runs the program's terminal mode as a user would and reads what it prints.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The status stays -1 when the pipe cannot be opened or the shell does not exit normally, so it
// can never pass for one of the exit codes 0, 1 and 2 that the tests expect.
struct Output {
  int status = -1;
  // Holds whatever reached the pipe, which is standard output by default and standard error when
  // the caller swaps the two.
  std::string out;
};

// Runs "fixrec-demo ARGS" in folder and reads its standard output, standard error
// discarded; or what `redirection` makes of the two (their places swapped, say).
Output RunProgram(const std::string& arguments, const std::string& folder,
                  const std::string& redirection = "2>/dev/null") {
  // The `cd` makes files written under bare names land in the test's folder, and `&&` keeps the
  // program from running anywhere else if it fails. The redirection stands last, so it applies to
  // the program alone.
  const std::string command =
      "cd '" + folder + "' && '" FIXREC_DEMO_PROGRAM "' " + arguments + " " + redirection;
  Output output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  size_t read = 0;
  while ((read = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.out.append(buffer, read);
  // The pipe is read to its end first, so the program is never cut off while still writing. pclose
  // then waits for the shell and returns a wait status, not an exit code: the code has to be taken
  // out with WEXITSTATUS.
  const int status = pclose(pipe);
  output.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return output;
}

// Returns capture group 1 of each match, in text order, so the pattern needs at least one group.
// The text `"ran":true,"ran":false` with the pattern `"ran":(\w+)` gives {"true", "false"}.
std::vector<std::string> AllMatches(const std::string& text, const std::string& pattern) {
  std::vector<std::string> found;
  // A named object, because the iterators keep a pointer to the expression while the loop runs.
  const std::regex expression(pattern);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), expression);
       it != std::sregex_iterator(); ++it) {
    found.push_back((*it)[1]);
  }
  return found;
}

// Gives each test an empty folder of its own, so listings left by one test cannot be seen by
// another.
class TerminalMode : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/fixrec-report-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
  }
  // The removal is recursive because some tests put a directory inside the folder.
  void TearDown() override { std::system(("rm -rf '" + folder + "'").c_str()); }
  std::string folder;
};

TEST_F(TerminalMode, JsonShowsEveryRunAndEqualSearchCounts) {
  const Output first = RunProgram("report --records 2000 --seed 7 --json", folder);
  ASSERT_EQ(first.status, 0);
  EXPECT_EQ(
      AllMatches(first.out, "\"algorithm\":\"([^\"]*)\""),
      (std::vector<std::string>{"quick sort", "fast quick sort", "pickup sort", "bubble sort"}));
  // Eight runs: the four sorts and the four searches.
  EXPECT_EQ(AllMatches(first.out, "\"ran\":(\\w+)"), std::vector<std::string>(8, "true"));
  EXPECT_EQ(AllMatches(first.out, "\"in_order\":(\\w+)"), std::vector<std::string>(4, "true"));
  EXPECT_EQ(AllMatches(first.out, "\"mark_ok\":(\\w+)"), std::vector<std::string>(4, "true"));
  // Only the number of comparisons is checked here. Their values are held against those of the
  // second run below.
  EXPECT_EQ(AllMatches(first.out, "\"equal\":(\\w+)").size(), 3u);
  EXPECT_EQ(AllMatches(first.out, "\"method\":\"([^\"]*)\""),
            (std::vector<std::string>{"hash search", "fast hash search", "fast simple hash search",
                                      "normal search"}));
  const std::vector<std::string> matches = AllMatches(first.out, "\"matches\":(\\d+)");
  ASSERT_EQ(matches.size(), 4u);
  // Repeating the first count four times demands that all four methods agree, and the next check
  // rules out agreement on zero.
  EXPECT_EQ(matches, std::vector<std::string>(4, matches[0]));
  EXPECT_GT(std::stoi(matches[0]), 0);
  EXPECT_NE(first.out.find("\"seed\":7"), std::string::npos);

  // The same seed gives the same tables and keys, so the same outcomes.
  const Output second = RunProgram("report --records 2000 --seed 7 --json", folder);
  EXPECT_EQ(AllMatches(second.out, "\"matches\":(\\d+)"), matches);
  EXPECT_EQ(AllMatches(second.out, "\"equal\":(\\w+)"), AllMatches(first.out, "\"equal\":(\\w+)"));
}

// With a limit of 0 seconds even the smallest estimate is too high, since whole seconds are
// truncated plus one: a run of a few milliseconds is shown as 1.
TEST_F(TerminalMode, EstimatesAboveTheLimitAreDeclined) {
  const Output output =
      RunProgram("report --records 300 --searches 200 --seed 1 --max-seconds 0 --json", folder);
  ASSERT_EQ(output.status, 0) << "declined runs are no failure";
  // The order is four sorts, three hash searches, then the normal search, the only one that runs.
  EXPECT_EQ(
      AllMatches(output.out, "\"skipped\":(\\w+)"),
      (std::vector<std::string>{"true", "true", "true", "true", "true", "true", "true", "false"}));
  EXPECT_EQ(AllMatches(output.out, "\"estimate_seconds\":(\\d+)"),
            std::vector<std::string>(8, "1"));
  EXPECT_EQ(AllMatches(output.out, "\"equal\":(\\w+)"), std::vector<std::string>(3, "null"));
  // The hash runs always ask and are declined; the normal run asks only above 5 seconds.
  EXPECT_EQ(AllMatches(output.out, "\"matches\":(\\w+)"),
            (std::vector<std::string>{"null", "null", "null",
                                      AllMatches(output.out, "\"matches\":(\\w+)").back()}));
  // The list above takes its last element from the output itself and so accepts any value there.
  // This line makes sure that the normal search did report a count.
  EXPECT_NE(AllMatches(output.out, "\"matches\":(\\w+)").back(), "null");
}

TEST_F(TerminalMode, ListWritesTheFourListings) {
  const Output output = RunProgram("report --records 50 --searches 10 --seed 3 --list", folder);
  ASSERT_EQ(output.status, 0);
  EXPECT_NE(output.out.find("bubble sort"), std::string::npos);
  for (const char* name :
       {"NewRecord.txt", "QuickSortDump.txt", "PicUpDump.txt", "BubleDump.txt"}) {
    std::ifstream file(folder + "/" + name);
    ASSERT_TRUE(file) << name;
    std::string line;
    int lines = 0;
    while (std::getline(file, line)) {
      // getline drops the line feed, so a full line takes 357 bytes in the file.
      EXPECT_EQ(line.size(), 356u) << name;
      ++lines;
    }
    // One header line and 50 records.
    EXPECT_EQ(lines, 51) << name;
  }
}

TEST_F(TerminalMode, EachRunShowsItsEstimateBesideItsTimeAndTheirRatio) {
  // No estimate is declined, however a loaded machine stretches the timed samples.
  const Output output = RunProgram(
      "report --records 3000 --searches 3000 --seed 5 --max-seconds 2147483647 --json", folder);
  ASSERT_EQ(output.status, 0);
  // Groups: 1 whole seconds, 2 estimate in milliseconds, 3 measured milliseconds under either
  // name, 4 ratio. The name alternatives are a non-capturing group, so that the numbering holds.
  const std::regex run(
      "\"estimate_seconds\":(\\d+),\"estimate_ms\":([0-9.]+),\"ran\":true,.*"
      "\"(?:milliseconds|search_ms)\":(\\d+),.*\"measured_to_estimate\":([0-9.]+)");
  int runs = 0;
  std::istringstream lines(output.out);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    // Lines that show no run are passed over. The count after the loop catches a run whose line no
    // longer fits the expression.
    if (!std::regex_search(line, m, run)) continue;
    ++runs;
    const double estimateMs = std::stod(m[2]);
    // Whole seconds are the estimate truncated, plus one.
    EXPECT_EQ(std::stoi(m[1]), static_cast<int>(estimateMs / 1000) + 1) << line;
    // The tolerance has a fixed part and one that grows with the ratio: at a ratio of 4 it is
    // 0.0006 + 0.004 = 0.0046.
    EXPECT_NEAR(std::stod(m[4]), std::stod(m[3]) / estimateMs, 0.0006 + 1e-3 * std::stod(m[4]))
        << line;
  }
  EXPECT_EQ(runs, 8) << output.out;

  const Output table = RunProgram("report --records 300 --searches 300 --seed 5", folder);
  EXPECT_NE(table.out.find("est. ms"), std::string::npos);
  EXPECT_NE(table.out.find("ratio"), std::string::npos);
}

TEST_F(TerminalMode, FailuresExitWithOneAndAreRecorded) {
  // The sorts refuse a cutoff above 128; the report is still printed in full.
  const Output refused =
      RunProgram("report --records 300 --searches 100 --seed 2 --cutoff 200 --json", folder);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(AllMatches(refused.out, "\"algorithm\":\"([^\"]*)\"").size(), 4u);
  EXPECT_NE(refused.out.find("\"failed\":true"), std::string::npos);
  EXPECT_NE(AllMatches(refused.out, "\"status\":(-?\\d+)")[0], "0");

  // A folder where the table's listing cannot be written.
  ASSERT_EQ(::mkdir((folder + "/NewRecord.txt").c_str(), 0755), 0);
  const Output unlisted =
      RunProgram("report --records 50 --searches 10 --seed 3 --list --json", folder);
  EXPECT_EQ(unlisted.status, 1);
  // One listing that fails does not stop the later ones, yet it is enough to turn the exit code
  // into 1.
  EXPECT_NE(unlisted.out.find("{\"file\":\"NewRecord.txt\",\"written\":false}"), std::string::npos);
  EXPECT_NE(unlisted.out.find("{\"file\":\"BubleDump.txt\",\"written\":true}"), std::string::npos);

  // The directory named NewRecord.txt is still there, but without --list it does no harm.
  const Output fine = RunProgram("report --records 50 --searches 10 --seed 3", folder);
  EXPECT_EQ(fine.status, 0);
}

// A bad option has its own exit code, apart from the 1 of a failed run. The help is found although
// standard error is discarded, so it goes to standard output.
TEST_F(TerminalMode, BadOptionExitsWithTwo) {
  EXPECT_EQ(RunProgram("report --hits 101", folder).status, 2);
  EXPECT_EQ(RunProgram("report --help", folder).status, 0);
  EXPECT_NE(RunProgram("report --help", folder).out.find("--max-seconds"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(TerminalMode, AReportThatCannotBeWrittenIsAFailure) {
  const std::pair<const char*, const char*> cases[] = {
      {"report --records 1000 --seed 3", "fixrec-demo report"},
      {"report --records 1000 --seed 3 --json", "fixrec-demo report"},
      {"report --help", "fixrec-demo report"},
      {"--help", "fixrec-demo"},
  };
  for (const auto& [arguments, program] : cases) {
    SCOPED_TRACE(arguments);
    // The order of the redirections matters: standard error is first pointed at the pipe, then
    // standard output alone at /dev/full, where each write fails for lack of space. The other way
    // round, both would end in /dev/full and nothing could be read.
    const Output output = RunProgram(arguments, folder, "2>&1 >/dev/full");
    EXPECT_EQ(output.status, 1);
    EXPECT_EQ(output.out,
              std::string(program) + ": cannot write standard output: No space left on device\n");
  }
}

// A listing that cannot be made names the file and the system's reason.
TEST_F(TerminalMode, AListingThatCannotBeMadeSaysWhy) {
  if (geteuid() == 0) {
    // Root writes into any folder; make the listing's name a folder instead.
    mkdir((folder + "/NewRecord.txt").c_str(), 0755);
  } else {
    // Without write permission on the folder no new file can be created in it.
    chmod(folder.c_str(), 0555);
  }
  const Output output =
      RunProgram("report --records 500 --seed 3 --list", folder, "2>&1 >/dev/null");
  // Restored before the checks, so that TearDown can delete whatever the folder holds.
  chmod(folder.c_str(), 0755);
  EXPECT_EQ(output.status, 1);
  // Must follow the same branch as the setup above: opening a directory for writing and creating a
  // file in a read-only folder fail with different system errors.
  const std::string reason = geteuid() == 0 ? "Is a directory" : "Permission denied";
  EXPECT_NE(output.out.find("NewRecord.txt のファイルを作成できませんでした（" + reason + "）。"),
            std::string::npos)
      << output.out;
}

}  // namespace
