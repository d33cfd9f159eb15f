// The fixrec program run end to end: sort, merge and check against an independent stable
// sort, GNU sort's stable order, errors with their messages and exit codes, atomic output
// and the removal of temporary files, also on a signal.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <random>
#include <thread>

#include "../sortlib/sort_test_support.h"
#include "run_program.h"

namespace fixrec::test {
namespace {

// Records with few distinct byte values, so that equal keys are common and the tie order
// shows.
Table TieRichRecords(size_t recordLength, size_t count, uint32_t seed) {
  std::mt19937 random(seed);
  // The 3 is the number of distinct byte values. A 4-byte key then has at most 81 values, so among
  // 5000 records each comes about 60 times and a wrong tie order shows.
  return RandomTable(random, recordLength, count, 3);
}

// Copies every byte, zero bytes included, so that a table can be compared with a file's content or
// captured output.
std::string Bytes(const Table& table) { return std::string(table.begin(), table.end()); }

// The expected output: a stable sort of the records, or for reverse ties the stable sort of
// the records in reverse order (equal records then come last-first).
Table Expected(Table records, size_t recordLength, const std::vector<SortKey>& keys, bool reverse) {
  // Take A1 B A2, where A1 and A2 have equal keys. Turned round they read A2 B A1, and the stable
  // sort then gives A2 A1 B: keys in order, equal records last-first. Sorting first and turning
  // round afterwards would reverse the keys as well.
  if (reverse) {
    const size_t count = records.size() / recordLength;
    Table reversed(records.size());
    for (size_t i = 0; i < count; ++i) {
      std::memcpy(&reversed[i * recordLength], &records[(count - 1 - i) * recordLength],
                  recordLength);
    }
    records = reversed;
  }
  return Permute(records, recordLength, StableOrder(records, recordLength, keys));
}

class FixrecProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/fixrec-tool-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    tempFolder = folder + "/tmp";
    ASSERT_EQ(mkdir(tempFolder.c_str(), 0755), 0);
  }
  void TearDown() override {
    std::system(("rm -rf '" + folder + "'").c_str());
    if (!programCopyFolder.empty()) std::system(("rm -rf '" + programCopyFolder + "'").c_str());
  }

  // A copy of the program that any user may start: the build folder may lie where others
  // cannot enter (a clone in a private folder). Empty when no copy could be made.
  std::string ProgramForAnyUser() {
    char pattern[] = "/tmp/fixrec-tool-program-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return "";
    programCopyFolder = pattern;
    const std::string copy = programCopyFolder + "/fixrec";
    WriteWholeFile(copy, ReadWholeFile(FIXREC_PROGRAM));
    if (chmod(programCopyFolder.c_str(), 0755) != 0 || chmod(copy.c_str(), 0755) != 0) return "";
    return copy;
  }

  std::string Path(const std::string& name) const { return folder + "/" + name; }

  // Names in a folder (without "." and ".."), sorted.
  static std::vector<std::string> List(const std::string& path) {
    // Names that begin with a dot are listed too, so a hidden temporary file counts as left
    // behind. A folder that can't be opened gives an empty list. readdir promises no order, hence
    // the sort before the names are compared.
    std::vector<std::string> names;
    if (DIR* dir = opendir(path.c_str())) {
      while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
      }
      closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // Splits records into `parts` files in.0, in.1, ... of unequal sizes; returns their paths.
  std::vector<std::string> WriteInputs(const Table& records, size_t recordLength, int parts) {
    std::vector<std::string> paths;
    const size_t count = records.size() / recordLength;
    size_t start = 0;
    for (int p = 0; p < parts; ++p) {
      // Each part but the last takes a growing share, and the last takes the rest. 6000 records in
      // three parts give 6000 * 1 / 7 = 857, then 6000 * 2 / 7 = 1714, then 3429. The parts stay
      // in order, so read one after another they are the original table, from which the expected
      // output is computed.
      const size_t end = p + 1 == parts ? count : start + count * (p + 1) / (parts * 2 + 1);
      paths.push_back(Path("in." + std::to_string(p)));
      WriteWholeFile(paths.back(), std::string(records.begin() + start * recordLength,
                                               records.begin() + end * recordLength));
      start = end;
    }
    return paths;
  }

  ProgramResult Run(std::vector<std::string> args, const std::string& stdinPath = "/dev/null",
                    const std::function<void()>& inChild = {}, const std::string& stdoutPath = "",
                    const std::string& program = FIXREC_PROGRAM) {
    return RunProgram(args, folder, stdinPath, inChild, stdoutPath, program);
  }

  std::string folder;
  std::string tempFolder;
  std::string programCopyFolder;  // made by ProgramForAnyUser
};

struct SortCase {
  const char* name;
  size_t recordLength;
  // keyTexts and keys must describe the same keys in the same order. The numbers in keys are
  // position, length, type and direction, so "4,2,int,desc" is {4, 2, 1, 1}.
  std::vector<const char*> keyTexts;
  std::vector<SortKey> keys;  // the same keys, for the independent oracle
  // "input" keeps records with equal keys in the order they were read, and "reverse" gives them in
  // exactly the opposite order.
  const char* tie;
  const char* memory;  // null: the default (everything in memory)
  const char* threads;
  int inputs;
  // The total over all inputs, which WriteInputs divides among the files.
  size_t records;
};

// With --memory 64K the data get at most half of it: a few hundred records per run, two
// runs per merge, so these inputs pass through dozens of runs and several merge passes.
const SortCase SortCases[] = {
    {"one character key in memory",
     16,
     {"0,4,char"},
     {{0, 4, 2, 0}},
     "input",
     nullptr,
     "2",
     1,
     5000},
    {"mixed types and directions, three inputs",
     24,
     {"4,2,int,desc", "0,3,uint", "10,5,char,desc"},
     {{4, 2, 1, 1}, {0, 3, 0, 0}, {10, 5, 2, 1}},
     "input",
     nullptr,
     "2",
     3,
     6000},
    {"reverse ties in memory", 16, {"2,3,char"}, {{2, 3, 2, 0}}, "reverse", nullptr, "2", 2, 5000},
    {"runs and merge passes, input ties",
     24,
     {"4,2,int,desc", "0,3,uint"},
     {{4, 2, 1, 1}, {0, 3, 0, 0}},
     "input",
     "64K",
     "2",
     2,
     20000},
    {"runs and merge passes, reverse ties, three inputs",
     24,
     {"1,3,char,desc"},
     {{1, 3, 2, 1}},
     "reverse",
     "64K",
     "3",
     3,
     20000},
    {"keys filling the record: the records themselves are sorted",
     8,
     {"0,8,uint,desc"},
     {{0, 8, 0, 1}},
     "input",
     "64K",
     "2",
     1,
     20000},
    // From 65536 records on, the last merge of runs is cut among the threads at splitter
    // records; with three distinct keys every cut falls inside a long run of equal keys.
    {"three keys in all, runs merged on two threads, input ties",
     8,
     {"0,1,uint"},
     {{0, 1, 0, 0}},
     "input",
     "1M",
     "2",
     1,
     70000},
    {"three keys in all, runs merged on three threads, reverse ties",
     8,
     {"0,1,uint"},
     {{0, 1, 0, 0}},
     "reverse",
     "1M",
     "3",
     2,
     70000},
    {"equal key prefixes with differing tails, merge passes on two threads",
     16,
     {"0,12,char"},
     {{0, 12, 2, 0}},
     "reverse",
     "64K",
     "2",
     1,
     70000},
    {"big-endian, float and time keys through runs",
     24,
     {"0,2,int-be", "4,8,float,desc", "12,8,time", "20,4,uint-be"},
     {{0, 2, SORT_KEY_SIGNED_BE, 0},
      {4, 8, SORT_KEY_FLOAT, 1},
      {12, 8, SORT_KEY_TIME, 0},
      {20, 4, SORT_KEY_UNSIGNED_BE, 0}},
     "input",
     "64K",
     "2",
     2,
     8000},
    {"a wide signed key through runs, one thread",
     40,
     {"3,20,int"},
     {{3, 20, 1, 0}},
     "reverse",
     "64K",
     "1",
     1,
     5000},
};

TEST_F(FixrecProgram, SortsStablyOrExactlyReversedInMemoryAndThroughRuns) {
  uint32_t seed = 1;
  for (const SortCase& c : SortCases) {
    SCOPED_TRACE(c.name);
    const Table records = TieRichRecords(c.recordLength, c.records, seed++);
    const std::vector<std::string> inputs = WriteInputs(records, c.recordLength, c.inputs);
    std::vector<std::string> args = {"sort",
                                     "--record-length",
                                     std::to_string(c.recordLength),
                                     "--tie",
                                     c.tie,
                                     "--threads",
                                     c.threads,
                                     "-T",
                                     tempFolder,
                                     "-o",
                                     Path("out.dat")};
    for (const char* key : c.keyTexts) args.insert(args.end(), {"--key", key});
    // A limit of 64K is 65536 bytes, while 20000 records of 24 bytes are 480000, so such a case
    // can't be sorted in one piece.
    if (c.memory != nullptr) args.insert(args.end(), {"--memory", c.memory});
    args.insert(args.end(), inputs.begin(), inputs.end());

    const ProgramResult result = Run(args);
    // Stops here on failure, because the comparisons below need a complete output.
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");  // no progress when standard error is not a terminal
    const Table expected =
        Expected(records, c.recordLength, c.keys, std::string(c.tie) == "reverse");
    // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both contents on failure, up to a
    // megabyte each.
    EXPECT_TRUE(ReadWholeFile(Path("out.dat")) == Bytes(expected));
    EXPECT_EQ(List(tempFolder), std::vector<std::string>{});
    // With the test's own files removed, nothing but tmp may remain. This finds files left beside
    // the output and also clears the folder for the next case.
    for (const std::string& input : inputs) unlink(input.c_str());
    unlink(Path("out.dat").c_str());
    EXPECT_EQ(List(folder), std::vector<std::string>{"tmp"});
  }
}

TEST_F(FixrecProgram, SpeedTieGivesTheSameRecordsInOrder) {
  const std::vector<SortKey> keys = {{0, 2, SORT_KEY_SIGNED, SORT_DESCENDING}};
  const Table records = TieRichRecords(12, 8000, 7);
  WriteWholeFile(Path("in.dat"), Bytes(records));
  const ProgramResult result =
      Run({"sort", "--record-length", "12", "--key", "0,2,int,desc", "--tie", "speed", "--memory",
           "64K", "-T", tempFolder, Path("in.dat")});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const Table out(result.out.begin(), result.out.end());
  // With "speed" the order of equal records is left open, so there is no single right output to
  // compare with. Instead the keys must be in order, and the output must hold the same records as
  // the input.
  EXPECT_TRUE(InOrder(out, 12, keys));
  std::vector<std::string> a, b;
  for (size_t i = 0; i < records.size(); i += 12) {
    a.push_back(Bytes(Table(records.begin() + i, records.begin() + i + 12)));
    b.push_back(result.out.substr(i, 12));
  }
  // Sorting both lists of whole records removes the effect of the order, so a lost, doubled or
  // altered record makes them differ.
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  EXPECT_EQ(a, b);
}

// -r reverses the keys and keeps equal records in input order, as a stable reverse sort of
// other sort programs does, in memory and through runs and merge passes.
TEST_F(FixrecProgram, ReverseKeepsEqualRecordsInInputOrder) {
  const std::vector<SortKey> keys = {{0, 2, SORT_KEY_UNSIGNED, SORT_DESCENDING},
                                     {4, 1, SORT_KEY_CHARACTERS, SORT_ASCENDING}};
  const Table records = TieRichRecords(12, 6000, 11);
  WriteWholeFile(Path("in.dat"), Bytes(records));
  for (const char* memory : {"64M", "64K"}) {
    SCOPED_TRACE(memory);
    const ProgramResult result =
        Run({"sort", "--record-length", "12", "-r", "-k", "0,2,uint", "-k", "4,1,char,desc", "-S",
             memory, "-T", tempFolder, Path("in.dat")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(result.out == Bytes(Expected(records, 12, keys, false)));
  }
}

// Several -T folders are taken in turn: a sort whose runs need merge passes makes its
// second temporary file in the second folder, so a missing one is named; a sort of one
// block of runs never touches it.
TEST_F(FixrecProgram, SeveralTemporaryFoldersAreUsedInTurn) {
  const Table records = TieRichRecords(16, 20000, 12);
  WriteWholeFile(Path("in.dat"), Bytes(records));
  const std::string expected =
      Bytes(Expected(records, 16, {{0, 4, SORT_KEY_CHARACTERS, 0}}, false));
  auto sortWith = [&](const char* memory, const std::string& first, const std::string& second) {
    return Run({"sort", "--record-length", "16", "-k", "0,4,char", "-S", memory, "-T", first, "-T",
                second, Path("in.dat")});
  };
  const std::string missing = Path("missing");
  const ProgramResult passes = sortWith("64K", tempFolder, missing);
  EXPECT_EQ(passes.exitCode, 2);
  EXPECT_NE(passes.err.find(missing), std::string::npos) << passes.err;
  for (const char* memory : {"64M", "64K"}) {
    SCOPED_TRACE(memory);
    const ProgramResult result = sortWith(memory, tempFolder, memory[2] == 'M' ? missing : folder);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(result.out == expected);
  }
  EXPECT_EQ(List(tempFolder), std::vector<std::string>{});
  EXPECT_EQ(List(folder), (std::vector<std::string>{"in.dat", "tmp"}));
}

// -C and --check=quiet give the exit status alone; --check names the record as check does.
TEST_F(FixrecProgram, QuietCheckSetsTheExitStatusOnly) {
  WriteWholeFile(Path("out.dat"),
                 "ab"
                 "aa"
                 "ac");
  WriteWholeFile(Path("in.dat"),
                 "aa"
                 "ab"
                 "ac");
  const struct {
    const char* option;
    const char* file;
    int exitCode;
    std::string err;
  } cases[] = {
      {"-C", "out.dat", 1, ""},
      {"--check=quiet", "out.dat", 1, ""},
      {"--check", "out.dat", 1, "fixrec: '" + Path("out.dat") + "': record 2 is out of order\n"},
      {"-C", "in.dat", 0, ""},
      {"--check", "in.dat", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.option) + " " + c.file);
    const ProgramResult result = Run({"sort", "--record-length", "2", c.option, Path(c.file)});
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.out, "");
  }
}

TEST_F(FixrecProgram, ReadsStandardInputAmongFilesAndWritesStandardOutput) {
  const std::vector<SortKey> keys = {{0, 3, SORT_KEY_CHARACTERS, SORT_ASCENDING}};
  const Table records = TieRichRecords(10, 3000, 8);
  const std::vector<std::string> inputs = WriteInputs(records, 10, 2);
  // The "-" stands for the second part, given as standard input. Its place among the arguments
  // counts: without --tie, equal records follow the order of the inputs, so part 0 comes before
  // part 1.
  const ProgramResult result =
      Run({"sort", "--record-length", "10", "--key", "0,3,char", inputs[0], "-"}, inputs[1]);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(result.out == Bytes(Expected(records, 10, keys, false)));
}

// Text lines whose inputs end without a newline: a line that lacks one is given one where
// another line follows it, so that no two lines run together; the output's last line stays
// as it came.
TEST_F(FixrecProgram, ALineWithoutItsNewlineNeverRunsIntoTheNext) {
  WriteWholeFile(Path("a.txt"), "b\na");
  WriteWholeFile(Path("b.txt"), "c\nz");
  const struct {
    std::vector<std::string> args;
    const char* out;
  } cases[] = {
      {{"sort", Path("a.txt")}, "a\nb\n"},
      {{"sort", Path("a.txt"), Path("b.txt")}, "a\nb\nc\nz"},
      {{"sort", "-k", "0,1,char,desc", Path("a.txt"), Path("b.txt")}, "z\nc\nb\na"},
      {{"copy", Path("a.txt"), Path("b.txt")}, "b\na\nc\nz"},
      {{"copy", "-c", "INCLUDE COND=(1,1,CH,NE,C'z')", Path("b.txt"), Path("a.txt")}, "c\nb\na"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {c.args[0], "--record-format", "lines", "-o", Path("out")};
    args.insert(args.end(), c.args.begin() + 1, c.args.end());
    SCOPED_TRACE(testing::PrintToString(args));
    const ProgramResult result = Run(args);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(ReadWholeFile(Path("out")), c.out);
  }
}

// Variable-length records from a pipe are copied to a temporary file first (their records
// are gathered from it after the sort); it is gone when the program ends, also on an error.
TEST_F(FixrecProgram, VariableRecordsFromAPipe) {
  const auto vb = [](const std::string& data) {
    return std::string{static_cast<char>(0), static_cast<char>(data.size() + 4), 0, 0} + data;
  };
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    int exitCode;
    std::string out;
    const char* error;  // a part of standard error
  } cases[] = {
      {"VB sorted on the first data bytes",
       {"sort", "--record-format", "VB", "--record-length", "12", "-k", "4,2,char"},
       vb("pear") + vb("fig") + vb("apple") + vb("figs"),
       0,
       vb("apple") + vb("fig") + vb("figs") + vb("pear"),
       ""},
      {"VB sorted by record length, the descriptor word's first bytes",
       {"sort", "--record-format", "VB", "--record-length", "12", "-k", "0,2,uint-be,desc"},
       vb("ab") + vb("abcd") + vb("a") + vb("abc"),
       0,
       vb("abcd") + vb("abc") + vb("ab") + vb("a"),
       ""},
      {"lines",
       {"sort", "--record-format", "lines", "-k", "0,1,char", "--tie", "reverse"},
       "b1\na1\nb2\na2",
       0,
       "a2\na1\nb2\nb1\n",
       ""},
      {"lines checked",
       {"check", "--record-format", "lines"},
       "a\nc\nb\n",
       1,
       "",
       "'-': record 3 is out of order"},
      {"VB cut inside a record",
       {"sort", "--record-format", "VB", "--record-length", "12", "-o", Path("out")},
       vb("ab") + vb("abcd").substr(0, 5),
       2,
       "",
       "fixrec: '-': record 2 is cut: the file ends after 5 of its 8 bytes"},
      {"VB by a SORT statement: position 5 is the first data byte",
       {"sort", "--record-format", "VB", "--record-length", "12", "-c", "SORT FIELDS=(6,1,CH,D)"},
       vb("xa") + vb("yc") + vb("zb"),
       0,
       vb("yc") + vb("zb") + vb("xa"),
       ""},
      {"lines copied by statement",
       {"copy", "--record-format", "lines", "-c", "SORT FIELDS=COPY"},
       "b\na\n",
       0,
       "b\na\n",
       ""},
      {"VB too short for a sort field",
       {"sort", "--record-format", "VB", "--record-length", "12", "-c", "SORT FIELDS=(5,2,CH,A)"},
       vb("ab") + vb("a"),
       2,
       "",
       "'-': record 2 is 5 bytes long, too short for the keys"},
      {"VB padded by OPTION VLSHRT",
       {"sort", "--record-format", "VB", "--record-length", "12", "-c", "SORT FIELDS=(5,2,CH,A)",
        "-c", "OPTION EQUALS,VLSHRT"},
       vb("ab") + vb("a") + vb("a\1"),
       0,
       vb("a") + vb("a\1") + vb("ab"),
       ""},
      {"VB included: a field a record does not wholly hold is false",
       {"copy", "--record-format", "VB", "--record-length", "12", "-c",
        "INCLUDE COND=(6,2,CH,EQ,C'bc')"},
       vb("abc") + vb("ab") + vb("xbc") + vb("a"),
       0,
       vb("abc") + vb("xbc"),
       ""},
      {"VB omitted and sorted: a record too short for the field stays",
       {"sort", "--record-format", "VB", "--record-length", "12", "-c", "SORT FIELDS=(5,1,CH,D)",
        "-c", "OMIT COND=(6,2,CH,EQ,C'bc')"},
       vb("abc") + vb("ab") + vb("xbc") + vb("c"),
       0,
       vb("c") + vb("ab"),
       ""},
      {"lines included and merged; a field past a line's end is no match, even for NE",
       {"merge", "--record-format", "lines", "-c", "MERGE FIELDS=(1,1,CH,A)", "-c",
        "INCLUDE COND=(2,1,CH,NE,C'-')"},
       "a1\na-\nb\nb-\nc2\n",
       0,
       "a1\nc2\n",
       ""},
      {"VB with a BUILD that drops the descriptor word",
       {"copy", "--record-format", "VB", "--record-length", "12", "-c", "OUTREC BUILD=(5,2)"},
       vb("a"),
       2,
       "",
       "a BUILD of VB records starts with 1,4"},
      {"VB rebuilt by OUTREC: the descriptor word holds the new length",
       {"copy", "--record-format", "VB", "--record-length", "12", "-c",
        "OUTREC BUILD=(1,4,C'<',5)"},
       vb("a") + vb("") + vb("bcd"),
       0,
       vb("<a") + vb("<") + vb("<bcd"),
       ""},
      {"VB skipped and summed, staged from a pipe",
       {"sort", "--record-format", "VB", "--record-length", "12", "-c", "SORT FIELDS=(5,1,CH,A)",
        "-c", "OPTION SKIPREC=1", "-c", "SUM FIELDS=(6,1,ZD)"},
       vb("a9") + vb("b1") + vb("a2") + vb("b3") + vb("a4"),
       0,
       vb("a6") + vb("b4"),
       ""},
      {"VB with a bad packed field in a condition",
       {"copy", "--record-format", "VB", "--record-length", "12", "-c",
        "INCLUDE COND=(5,2,PD,GT,0)"},
       vb("\x12\x3C") + vb("\x1A\x3C"),
       2,
       "",
       "fixrec: '-': record 2: "},
      {"VB copy",
       {"copy", "--record-format", "VB", "--record-length", "8"},
       vb("abcd") + vb("") + vb("b"),
       0,
       vb("abcd") + vb("") + vb("b"),
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    ASSERT_EQ(write(pipeFds[1], c.input.data(), c.input.size()),
              static_cast<ssize_t>(c.input.size()));
    close(pipeFds[1]);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-T", tempFolder});
    const pid_t pid = fixrec::test::StartProgram(args, folder, pipeFds[0]);
    close(pipeFds[0]);
    const ProgramResult result = fixrec::test::FinishProgram(pid, folder);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    EXPECT_EQ(result.out, c.out);
    EXPECT_NE(result.err.find(c.error), std::string::npos) << result.err;
    EXPECT_TRUE(List(tempFolder).empty());
    EXPECT_TRUE(List(folder) == std::vector<std::string>{"tmp"});
  }
}

// Standard input that is a regular file read in part already (a header taken off by the
// shell) is sorted from where it stands, in one block and through runs.
TEST_F(FixrecProgram, StandardInputIsSortedFromItsCurrentPosition) {
  const std::vector<SortKey> keys = {{0, 3, SORT_KEY_CHARACTERS, SORT_ASCENDING}};
  const Table records = TieRichRecords(10, 3000, 8);
  const std::vector<std::string> inputs = WriteInputs(records, 10, 1);
  // Seven records of 10 bytes are passed over, so the sort must start at byte 70. The position
  // belongs to the open file and survives the start of the program; reading or mapping from byte 0
  // would bring the skipped records back.
  constexpr size_t Skipped = 7;
  const Table rest(records.begin() + Skipped * 10, records.end());
  for (const char* memory : {"64M", "64K"}) {
    SCOPED_TRACE(memory);
    const ProgramResult result =
        Run({"sort", "--record-length", "10", "--key", "0,3,char", "--memory", memory, "-T",
             tempFolder},
            inputs[0], [] { lseek(STDIN_FILENO, Skipped * 10, SEEK_SET); });
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(result.out == Bytes(Expected(rest, 10, keys, false)));
  }
}

TEST_F(FixrecProgram, MatchesGnuSortsStableOrderOnSortBenchmarkRecords) {
  // 100-byte records: a 10-byte printable key (often repeated), blanks, the record number,
  // filler, CR LF.
  std::mt19937 random(100);
  std::string data;
  for (int i = 0; i < 20000; ++i) {
    std::string record(100, ' ');
    for (int k = 0; k < 10; ++k) record[k] = static_cast<char>('A' + random() % 3);
    const std::string number = std::to_string(i);
    // The running number makes each record unique, so two records with the same key can be told
    // apart and their order checked.
    record.replace(12, number.size(), number);
    std::fill(record.begin() + 46, record.begin() + 98, static_cast<char>('a' + i % 26));
    record[98] = '\r';
    record[99] = '\n';
    data += record;
  }
  WriteWholeFile(Path("in.dat"), data);
  // LC_ALL=C compares plain bytes and -s keeps equal lines in input order. The separator is byte
  // 1, which the data don't contain, so the line is one field and the key is its first ten
  // characters. GNU sort works by lines, which fits because the one newline of a record is its
  // last byte.
  const std::string gnu = "LC_ALL=C sort -s -t \"$(printf '\\001')\" -k1.1,1.10 '" +
                          Path("in.dat") + "' > '" + Path("gnu.dat") + "'";
  ASSERT_EQ(std::system(gnu.c_str()), 0);
  // The data are 2000000 bytes: far below 1G, so they can be held at once, and far above 64K.
  for (const char* memory : {"1G", "64K"}) {
    const ProgramResult result =
        Run({"sort", "--record-length", "100", "--key", "0,10,char", "--memory", memory, "-T",
             tempFolder, "-o", Path("out.dat"), Path("in.dat")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(ReadWholeFile(Path("out.dat")) == ReadWholeFile(Path("gnu.dat"))) << memory;
  }
}

// The options borrowed from GNU sort give its bytes: lines of one length, keyed on a
// character (or whole), in memory and, with --buffer-size, through runs.
TEST_F(FixrecProgram, BorrowedOptionsGiveGnuSortsOutput) {
  std::mt19937 random(101);
  std::string data;
  for (int i = 0; i < 40000; ++i) {  // 120 KB: runs under --buffer-size=64K
    data += static_cast<char>('a' + random() % 3);
    data += static_cast<char>('x' + random() % 3);
    data += '\n';
  }
  WriteWholeFile(Path("in.txt"), data);
  const struct {
    std::vector<std::string> ours;
    const char* gnu;  // options of LC_ALL=C sort
  } cases[] = {
      {{"-r", "-k", "0,1,char"}, "-s -r -k1.1,1.1"},
      {{"--reverse", "--stable", "-k", "0,1,char"}, "-s -r -k1.1,1.1"},
      {{"-u", "-k", "0,1,char"}, "-s -u -k1.1,1.1"},
      {{"-u", "-r", "-k", "0,1,char"}, "-s -u -r -k1.1,1.1"},
      {{"-r"}, "-r"},
      {{"-u", "-r"}, "-u -r"},
      {{"-s", "--parallel=3", "--buffer-size=64K", "-k", "1,1,char,d"}, "-s -k1.2,1.2r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gnu);
    const std::string gnu = std::string("LC_ALL=C sort ") + c.gnu + " '" + Path("in.txt") +
                            "' > '" + Path("gnu.txt") + "'";
    ASSERT_EQ(std::system(gnu.c_str()), 0);
    std::vector<std::string> args = {"sort", "--record-length", "3", "-T", tempFolder};
    args.insert(args.end(), c.ours.begin(), c.ours.end());
    args.push_back(Path("in.txt"));
    const ProgramResult result = Run(args);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(result.out == ReadWholeFile(Path("gnu.txt")));
  }
}

TEST_F(FixrecProgram, OutputMayBeTheInput) {
  const std::vector<SortKey> keys = {{0, 4, SORT_KEY_UNSIGNED, SORT_ASCENDING}};
  const Table records = TieRichRecords(16, 10000, 9);
  WriteWholeFile(Path("data.dat"), Bytes(records));
  chmod(Path("data.dat").c_str(), 0640);
  for (const char* memory : {"1G", "64K"}) {
    // Written again for each limit, because the run before has replaced the file with sorted
    // records.
    WriteWholeFile(Path("data.dat"), Bytes(records));
    // The same path is input and output, so the old content must be read before the new one takes
    // its place.
    const ProgramResult result =
        Run({"sort", "--record-length", "16", "--key", "0,4,uint", "--memory", memory, "-T",
             tempFolder, "-o", Path("data.dat"), Path("data.dat")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(ReadWholeFile(Path("data.dat")) == Bytes(Expected(records, 16, keys, false)));
  }
  struct stat info {};
  ASSERT_EQ(stat(Path("data.dat").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);  // the replaced file keeps its permissions
  EXPECT_EQ(List(folder), (std::vector<std::string>{"data.dat", "tmp"}));
}

// An input that is also an output written in place (it has another hard link) is read
// whole before the output is written, with statements too: a mapping of it would see the
// output's first writes. More than one write buffer of records, so that writes come while
// the records are still merged.
TEST_F(FixrecProgram, AnOutputWrittenInPlaceIntoItsInputReadsTheInputFirst) {
  const std::vector<SortKey> keys = {{0, 4, SORT_KEY_UNSIGNED, SORT_ASCENDING}};
  const Table records = TieRichRecords(16, 200000, 13);  // 3.2 MB
  const Table sorted = Expected(records, 16, keys, false);
  Table unique;  // the first record of each key
  for (size_t i = 0; i < sorted.size(); i += 16) {
    if (i == 0 || std::memcmp(&sorted[i], &sorted[i - 16], 4) != 0) {
      unique.insert(unique.end(), sorted.begin() + i, sorted.begin() + i + 16);
    }
  }
  const struct {
    std::vector<std::string> job;
    const Table& expected;
  } cases[] = {
      {{}, sorted},
      {{"--unique"}, unique},
      {{"-c", " OUTFIL FNAMES=A", "--output", "A=" + Path("data.dat")}, sorted},
  };
  for (const auto& c : cases) {
    for (const char* memory : {"1G", "1M"}) {
      SCOPED_TRACE(testing::PrintToString(c.job) + " " + memory);
      WriteWholeFile(Path("data.dat"), Bytes(records));
      unlink(Path("other.dat").c_str());
      ASSERT_EQ(link(Path("data.dat").c_str(), Path("other.dat").c_str()), 0);
      std::vector<std::string> args = {"sort",     "--record-length", "16",   "--key",
                                       "0,4,uint", "--memory",        memory, "-T",
                                       tempFolder};
      args.insert(args.end(), c.job.begin(), c.job.end());
      if (c.job.size() < 2) {
        args.push_back("-o");
        args.push_back(Path("data.dat"));
      }
      args.push_back(Path("data.dat"));
      const ProgramResult result = Run(args);
      ASSERT_EQ(result.exitCode, 0) << result.err;
      EXPECT_TRUE(ReadWholeFile(Path("data.dat")) == Bytes(c.expected));
      EXPECT_TRUE(ReadWholeFile(Path("other.dat")) == Bytes(c.expected));
    }
  }
}

TEST_F(FixrecProgram, MergeEqualsOneSortOfTheConcatenatedInputs) {
  const std::vector<SortKey> keys = {{0, 2, SORT_KEY_UNSIGNED, SORT_DESCENDING},
                                     {5, 3, SORT_KEY_CHARACTERS, SORT_ASCENDING}};
  const Table records = TieRichRecords(20, 9000, 10);
  const std::vector<std::string> inputs = WriteInputs(records, 20, 3);
  for (const char* tie : {"input", "reverse"}) {
    for (const char* memory : {"1G", "64K"}) {  // 64K: more inputs than one merge takes
      SCOPED_TRACE(std::string(tie) + " " + memory);
      std::vector<std::string> merge = {"merge",
                                        "--record-length",
                                        "20",
                                        "--key",
                                        "0,2,uint,desc",
                                        "--key",
                                        "5,3,char",
                                        "--tie",
                                        tie,
                                        "--memory",
                                        memory,
                                        "-T",
                                        tempFolder,
                                        "-o",
                                        Path("out.dat")};
      for (size_t i = 0; i < inputs.size(); ++i) {
        const std::string sorted = Path("sorted." + std::to_string(i));
        // Each part keeps its input order: the merge's tie order then applies to the
        // inputs taken as one stream, so reverse gives its exact reverse.
        ASSERT_EQ(Run({"sort", "--record-length", "20", "--key", "0,2,uint,desc", "--key",
                       "5,3,char", "-o", sorted, inputs[i]})
                      .exitCode,
                  0);
        merge.push_back(sorted);
      }
      const ProgramResult result = Run(merge);
      ASSERT_EQ(result.exitCode, 0) << result.err;
      EXPECT_TRUE(ReadWholeFile(Path("out.dat")) ==
                  Bytes(Expected(records, 20, keys, std::string(tie) == "reverse")));
      EXPECT_EQ(List(tempFolder), std::vector<std::string>{});
    }
  }
}

// More inputs than the process may open at once are merged in groups within the limit of
// open files, and the result is the one merge of them all (ties to the earlier input); a
// merge with statements and a sort of as many inputs open each only while it is read.
TEST_F(FixrecProgram, MoreInputsThanOpenFilesAreMergedAndSortedWithinTheLimit) {
  const struct {
    int inputs;
    rlim_t openFiles;
  } cases[] = {
      {1500, 1024},  // a common default limit
      {120, 40},     // many groups, each of a few inputs
  };
  const std::vector<std::vector<std::string>> commands = {
      {"merge", "--key", "0,3,char"},
      {"merge", "-c", " MERGE FIELDS=(1,3,CH,A)"},
      {"sort", "--key", "0,3,char"},
  };
  const std::vector<SortKey> keys = {{0, 3, SORT_KEY_CHARACTERS, SORT_ASCENDING}};
  for (const auto& c : cases) {
    ASSERT_EQ(std::system(("rm -rf '" + Path("many") + "'").c_str()), 0);
    ASSERT_EQ(mkdir(Path("many").c_str(), 0755), 0);
    std::vector<std::string> inputs;
    Table all;
    for (int i = 0; i < c.inputs; ++i) {
      const Table records = TieRichRecords(8, 1 + i % 5, static_cast<uint32_t>(100 + i));
      const Table sorted = Expected(records, 8, keys, false);
      all.insert(all.end(), sorted.begin(), sorted.end());
      inputs.push_back(Path("many/" + std::to_string(i)));
      WriteWholeFile(inputs.back(), Bytes(sorted));
    }
    for (const std::vector<std::string>& command : commands) {
      SCOPED_TRACE(std::to_string(c.inputs) + " inputs, " + std::to_string(c.openFiles) +
                   " open files: " + testing::PrintToString(command));
      std::vector<std::string> args = command;
      for (const char* more : {"--record-length", "8", "-T"}) args.push_back(more);
      args.push_back(tempFolder);
      args.push_back("-o");
      args.push_back(Path("out.dat"));
      args.insert(args.end(), inputs.begin(), inputs.end());
      const rlim_t limit = c.openFiles;
      const ProgramResult result = Run(args, "/dev/null", [limit] {
        const rlimit files{limit, limit};
        setrlimit(RLIMIT_NOFILE, &files);
      });
      ASSERT_EQ(result.exitCode, 0) << result.err;
      EXPECT_TRUE(ReadWholeFile(Path("out.dat")) == Bytes(Expected(all, 8, keys, false)));
      EXPECT_EQ(List(tempFolder), std::vector<std::string>{});
      unlink(Path("out.dat").c_str());
    }
  }
}

// --tie reverse: equal keys in the exact reverse of the inputs taken as one stream, so
// --unique keeps the last record of the last input that holds the key.
TEST_F(FixrecProgram, MergeWithReverseTiesReversesTheWholeInputOrder) {
  WriteWholeFile(Path("a.dat"), "b1x1x2x3");
  WriteWholeFile(Path("b.dat"), "a9x4x5");
  const struct {
    std::vector<std::string> extra;
    const char* expected;
  } cases[] = {
      {{}, "a9b1x5x4x3x2x1"},
      {{"--unique"}, "a9b1x5"},
      {{"-c", "MERGE FIELDS=(1,1,CH,A)"}, "a9b1x5x4x3x2x1"},
      {{"-c", "MERGE FIELDS=(1,1,CH,A)", "-c", "OPTION STOPAFT=5"}, "a9b1x3x2x1"},
      {{"-c", "MERGE FIELDS=(1,1,CH,A)", "-c", "OPTION SKIPREC=1"}, "a9x5x4x3x2x1"},
      {{"-c", "MERGE FIELDS=(1,1,CH,A)", "-c", "SUM FIELDS=NONE"}, "a9b1x5"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"merge", "--record-length", "2", "--tie", "reverse"};
    if (c.extra.empty() || c.extra[0] != "-c") {
      args.insert(args.end(), {"--key", "0,1,char"});
    }
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    args.insert(args.end(), {"-o", Path("out.dat"), Path("a.dat"), Path("b.dat")});
    const ProgramResult result = Run(args);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(ReadWholeFile(Path("out.dat")), c.expected) << c.extra.size();
  }
}

// More inputs than one merge takes, all empty: the runs they leave are none at all.
TEST_F(FixrecProgram, MergeOfEmptyInputsThroughRunsWritesAnEmptyOutput) {
  std::vector<std::string> merge = {
      "merge", "--record-length", "20", "--key",        "0,2,char", "--memory", "64K",
      "-T",    tempFolder,        "-o", Path("out.dat")};
  for (int i = 0; i < 5; ++i) {
    // All five inputs exist but hold no records. That is a valid merge: exit code 0, no message
    // and an empty output.
    merge.push_back(Path("empty." + std::to_string(i)));
    WriteWholeFile(merge.back(), "");
  }
  const ProgramResult result = Run(merge);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(ReadWholeFile(Path("out.dat")), "");
}

TEST_F(FixrecProgram, MergeRefusesAnInputOutOfOrder) {
  Table sorted(10 * 200);
  for (size_t i = 0; i < 200; ++i) sorted[i * 10] = static_cast<uint8_t>(i);
  Table unsorted = sorted;
  unsorted[57 * 10] = 0;  // record 58 (from 1) now belongs before record 57
  WriteWholeFile(Path("a.dat"), Bytes(sorted));
  WriteWholeFile(Path("b.dat"), Bytes(unsorted));
  const ProgramResult result = Run({"merge", "--record-length", "10", "--key", "0,1,uint", "-o",
                                    Path("out.dat"), Path("a.dat"), Path("b.dat")});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.err, "fixrec: '" + Path("b.dat") + "': record 58 is out of order\n");
  EXPECT_EQ(List(folder), (std::vector<std::string>{"a.dat", "b.dat", "tmp"}));
}

TEST_F(FixrecProgram, CheckNamesTheFirstRecordOutOfOrder) {
  // 150000 records: more than one read buffer of 1 MiB (104857 records of 10 bytes).
  constexpr size_t Count = 150000;
  Table records(10 * Count);
  for (size_t i = 0; i < Count; ++i) {
    records[i * 10 + 2] = static_cast<uint8_t>(i >> 16);
    records[i * 10 + 1] = static_cast<uint8_t>(i >> 8);
    records[i * 10] = static_cast<uint8_t>(i);
  }
  WriteWholeFile(Path("sorted.dat"), Bytes(records));
  const std::vector<std::string> check = {"check", "--record-length", "10", "--key", "0,3,uint"};
  auto args = [&](const std::string& input) {
    std::vector<std::string> a = check;
    a.push_back(input);
    return a;
  };
  ProgramResult result = Run(args(Path("sorted.dat")));
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err, "");
  for (size_t bad : {size_t{2}, size_t{37}, size_t{104857}, Count - 1}) {
    Table broken = records;
    broken[bad * 10] = broken[bad * 10 + 1] = broken[bad * 10 + 2] = 0;  // before its predecessor
    WriteWholeFile(Path("broken.dat"), Bytes(broken));
    result = Run(args(Path("broken.dat")));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "fixrec: '" + Path("broken.dat") + "': record " +
                              std::to_string(bad + 1) + " is out of order\n");
  }
  result = Run(check, Path("broken.dat"));  // from standard input
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "fixrec: '-': record 150000 is out of order\n");
}

struct ErrorCase {
  const char* name;
  std::vector<std::string> args;  // {folder} stands for the test folder
  const char* message;            // the whole of standard error, {folder} replaced
};

TEST_F(FixrecProgram, ErrorsNameTheFileAndReasonAndLeaveNoOutput) {
  WriteWholeFile(Path("good.dat"), std::string(100, 'x'));
  WriteWholeFile(Path("partial.dat"), std::string(105, 'x'));
  WriteWholeFile(Path("out.dat"), "old");  // an earlier output that must survive
  const std::string usage = "\nTry 'fixrec --help' for more information.\n";
  const ErrorCase cases[] = {
      {"size not a multiple of the record length",
       {"sort", "--record-length", "10", "--key", "0,2,char", "-o", "{folder}/out.dat",
        "{folder}/good.dat", "{folder}/partial.dat"},
       "fixrec: '{folder}/partial.dat': size 105 bytes is not a multiple of the record length "
       "10 (5 bytes left over)\n"},
      {"key outside the record",
       {"sort", "--record-length", "10", "--key", "8,4,char", "-o", "{folder}/out.dat",
        "{folder}/good.dat"},
       "fixrec: key '8,4,char,asc' ends at byte 12, outside the record of 10 bytes{usage}"},
      {"bad key text",
       {"check", "--record-length", "10", "--key", "0,x,char", "{folder}/good.dat"},
       "fixrec: bad key '0,x,char': the length 'x' is not a number from 1{usage}"},
      {"bad record length",
       {"sort", "--record-length", "0", "--key", "0,1,char"},
       "fixrec: record length '0' is not a number from 1 to 1048576{usage}"},
      {"bad memory size",
       {"sort", "--record-length", "10", "--key", "0,1,char", "--memory", "12X"},
       "fixrec: memory size '12X' is not a byte count like 64M (suffixes K, M, G) or a "
       "percentage of the machine's memory from 1% to 100%{usage}"},
      {"speed ties in a merge",
       {"merge", "--record-length", "10", "--key", "0,1,char", "--tie", "speed"},
       "fixrec: tie order 'speed' is not input or reverse{usage}"},
      {"unreadable input",
       {"sort", "--record-length", "10", "--key", "0,2,char", "-o", "{folder}/out.dat",
        "{folder}/missing.dat"},
       "fixrec: cannot open '{folder}/missing.dat': No such file or directory\n"},
      {"output folder missing",
       {"sort", "--record-length", "10", "--key", "0,2,char", "-o", "{folder}/no/out.dat",
        "{folder}/good.dat"},
       "fixrec: cannot create a temporary file in '{folder}/no': No such file or directory\n"},
      {"output folder is a file",
       {"merge", "--record-length", "10", "--key", "0,2,char", "-o", "{folder}/good.dat/out",
        "{folder}/good.dat"},
       "fixrec: cannot create a temporary file in '{folder}/good.dat': Not a directory\n"},
      {"temporary folder missing",
       {"sort", "--record-length", "10", "--key", "0,2,char", "--memory", "512", "-T",
        "{folder}/none", "-o", "{folder}/out.dat", "{folder}/good.dat"},
       "fixrec: cannot create a temporary file in '{folder}/none': No such file or directory\n"},
      {"full disk",
       {"sort", "--record-length", "10", "--key", "0,2,char", "-o", "/dev/full",
        "{folder}/good.dat"},
       "fixrec: cannot write '/dev/full': No space left on device\n"},
  };
  auto expand = [&](std::string text) {
    for (size_t at; (at = text.find("{folder}")) != std::string::npos;) text.replace(at, 8, folder);
    for (size_t at; (at = text.find("{usage}")) != std::string::npos;) text.replace(at, 7, usage);
    return text;
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(expand(a));
    const ProgramResult result = Run(args);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err, expand(c.message));
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(ReadWholeFile(Path("out.dat")), "old");
    EXPECT_EQ(List(folder),
              (std::vector<std::string>{"good.dat", "out.dat", "partial.dat", "tmp"}));
  }
}

// Records of decimal text (5 bytes), a packed field (3 bytes) and a zoned field (2 bytes).
Table DecimalRecords(size_t count, uint32_t seed) {
  // Some texts write the same number differently, such as "  1.5", "+1.50" and "1.500", or "   -2"
  // and "   2-". Records then have equal keys but unlike bytes, so comparing by text or breaking
  // ties wrongly changes the output.
  static const char* const Texts[] = {"  1.5", "+1.50", "1.500", "   -2", "   2-", " -.25",
                                      "     ", "00000", "99999", "-9999", "  .01", "10.  "};
  static const uint8_t Packed[][3] = {{0x00, 0x12, 0x3C}, {0x00, 0x12, 0x3D}, {0x99, 0x99, 0x9D},
                                      {0x00, 0x00, 0x0D}, {0x00, 0x00, 0x0C}, {0x99, 0x99, 0x9F}};
  static const char* const Zoned[] = {"1{", "1}", "0A", "0J", "12", "9R"};
  std::mt19937 random(seed);
  Table table(count * 10);
  for (size_t i = 0; i < count; ++i) {
    uint8_t* record = &table[i * 10];
    // Copies exactly five characters without the closing zero byte. Each text must therefore have
    // five characters, blanks included, to fill the field.
    std::memcpy(record, Texts[random() % std::size(Texts)], 5);
    std::memcpy(record + 5, Packed[random() % std::size(Packed)], 3);
    std::memcpy(record + 8, Zoned[random() % std::size(Zoned)], 2);
  }
  return table;
}

TEST_F(FixrecProgram, DecimalPackedAndZonedKeysSortByValue) {
  const Table records = DecimalRecords(3000, 5);
  WriteWholeFile(Path("in.dat"), Bytes(records));
  const std::vector<SortKey> keys = {
      {8, 2, SORT_KEY_ZONED, 0}, {0, 5, SORT_KEY_DECIMAL, 1}, {5, 3, SORT_KEY_PACKED, 0}};
  const ProgramResult sorted =
      Run({"sort", "--record-length", "10", "--key", "8,2,zoned", "--key", "0,5,decimal,desc",
           "--key", "5,3,packed", "--memory", "64K", "-o", Path("out.dat"), Path("in.dat")});
  ASSERT_EQ(sorted.exitCode, 0) << sorted.err;
  EXPECT_EQ(ReadWholeFile(Path("out.dat")), Bytes(Expected(records, 10, keys, false)));
  // The program's own check must accept what its sort wrote under the same keys, so both have to
  // read the decimal fields alike.
  const ProgramResult checked =
      Run({"check", "--record-length", "10", "--key", "8,2,zoned", "--key", "0,5,decimal,desc",
           "--key", "5,3,packed", Path("out.dat")});
  EXPECT_EQ(checked.exitCode, 0) << checked.err;
}

TEST_F(FixrecProgram, ABadFieldStopsEveryCommandNamingFileRecordAndKey) {
  Table records = DecimalRecords(500, 6);
  // A blank between two digits makes the field invalid. These messages count records from 1, so
  // index 2 is record 3.
  std::memcpy(&records[2 * 10], "1 2  ", 5);  // record 3: no number
  WriteWholeFile(Path("bad.dat"), Bytes(records));
  // Key 2 is the second --key on the command line. The message shows it with its direction, asc,
  // though the argument left that out.
  const std::string detail =
      "': record 3, key 2 (0,5,decimal,asc): the field is no decimal value\n";
  // Standard input is read once, so its fields are checked as it is read.
  for (bool fromStandardInput : {false, true}) {
    // The records are in random order, so merge and check could also complain about the order; the
    // bad field is what they must report.
    for (const char* command : {"sort", "merge", "check"}) {
      SCOPED_TRACE(std::string(command) + (fromStandardInput ? " from standard input" : ""));
      WriteWholeFile(Path("out.dat"), "old");
      std::vector<std::string> args = {command,      "--record-length", "10",         "--key",
                                       "5,3,packed", "--key",           "0,5,decimal"};
      // check is run without memory and output options; it refuses -o, as it writes no records.
      if (std::string(command) != "check") {
        args.insert(args.end(), {"--memory", "64K", "-o", Path("out.dat")});
      }
      if (!fromStandardInput) args.push_back(Path("bad.dat"));
      const ProgramResult result = fromStandardInput ? Run(args, Path("bad.dat")) : Run(args);
      EXPECT_EQ(result.exitCode, 2);
      EXPECT_EQ(result.err,
                "fixrec: '" + (fromStandardInput ? std::string("-") : Path("bad.dat")) + detail);
      EXPECT_EQ(ReadWholeFile(Path("out.dat")), "old");
      EXPECT_EQ(List(folder), (std::vector<std::string>{"bad.dat", "out.dat", "tmp"}));
    }
  }
  // A bad field in a later block of standard input, after runs were written: counted
  // from the input's first record, and the runs are gone.
  Table later = DecimalRecords(5000, 6);
  // At 64K the data get at most 32768 bytes, or 3276 records of 10, so index 4000 can't be in the
  // first block. The number reported, 4001, must include the records of the earlier blocks.
  std::memcpy(&later[4000 * 10], "1 2  ", 5);
  WriteWholeFile(Path("bad.dat"), Bytes(later));
  const ProgramResult result = Run({"sort", "--record-length", "10", "--key", "0,5,decimal",
                                    "--memory", "64K", "-T", tempFolder, "-o", Path("out.dat")},
                                   Path("bad.dat"));
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.err,
            "fixrec: '-': record 4001, key 1 (0,5,decimal,asc): the field is no decimal value\n");
  EXPECT_EQ(ReadWholeFile(Path("out.dat")), "old");
  EXPECT_EQ(List(tempFolder), std::vector<std::string>{});
}

// A pipe named as an input can be read only once: the sort reads it whole, and its fields
// are checked as it is read.
TEST_F(FixrecProgram, APipeNamedAsAnInputIsReadOnceWithItsFieldsChecked) {
  const Table records = DecimalRecords(500, 9);
  const std::vector<SortKey> keys = {{0, 5, SORT_KEY_DECIMAL, 0}};
  for (bool withBadField : {false, true}) {
    SCOPED_TRACE(withBadField ? "a bad field" : "good fields");
    WriteWholeFile(Path("out.dat"), "old");
    std::string bytes = Bytes(records);
    if (withBadField) bytes.replace(2 * 10, 5, "1 2  ");  // record 3: no number
    int feed[2];
    // Close-on-exec: the program holds no writing end, so it sees the input end.
    ASSERT_EQ(pipe2(feed, O_CLOEXEC), 0);
    // The reading end becomes the program's standard input, and /dev/stdin names it like a file.
    // The program therefore meets a named input that it can't open a second time from the start,
    // and the message uses that name.
    const pid_t pid = StartProgram({"sort", "--record-length", "10", "--key", "0,5,decimal", "-o",
                                    Path("out.dat"), "/dev/stdin"},
                                   folder, feed[0]);
    close(feed[0]);
    // The 5000 bytes fit into a pipe's buffer on Linux, so a single write takes them all, even
    // before the program reads.
    ASSERT_EQ(write(feed[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    // This closes the last writing end, which is how the program learns that the input is
    // complete. It has to come before FinishProgram, which would otherwise wait for a program that
    // is itself waiting.
    close(feed[1]);
    const ProgramResult result = FinishProgram(pid, folder);
    if (withBadField) {
      EXPECT_EQ(result.exitCode, 2);
      EXPECT_EQ(result.err,
                "fixrec: '/dev/stdin': record 3, key 1 (0,5,decimal,asc): the field is no "
                "decimal value\n");
      EXPECT_EQ(ReadWholeFile(Path("out.dat")), "old");
    } else {
      EXPECT_EQ(result.exitCode, 0) << result.err;
      EXPECT_EQ(ReadWholeFile(Path("out.dat")), Bytes(Expected(records, 10, keys, false)));
    }
  }
}

// Every signal that ends a run leaves the earlier output as it was and nothing beside it:
// the handled ones remove what has a name and say so at once; SIGKILL finds nothing with a
// name, since the new output takes its name only when complete.
TEST_F(FixrecProgram, ASignalDuringARunLeavesNoTemporaryFile) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGXCPU, SIGKILL}) {
    SCOPED_TRACE(strsignal(signal));
    WriteWholeFile(Path("out.dat"), "old");
    int feed[2];
    // A plain pipe is enough here: the program isn't meant to reach the end of its input before
    // the signal arrives.
    ASSERT_EQ(pipe(feed), 0);
    const pid_t pid = StartProgram({"sort", "--record-length", "10", "--key", "0,4,char",
                                    "--memory", "64K", "-T", tempFolder, "-o", Path("out.dat")},
                                   folder, feed[0]);
    close(feed[0]);
    // Enough records for several runs; the input stays open, so the sort waits for more.
    const std::string records = Bytes(TieRichRecords(10, 20000, 11));
    // 200000 bytes are more than a pipe holds by default, so the write returns only after the
    // program has read a good part of them.
    ASSERT_EQ(write(feed[1], records.data(), records.size()), static_cast<ssize_t>(records.size()));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // let it read the records
    kill(pid, signal);
    // Closed after the signal is sent. Closing earlier would end the input, and the sort might
    // finish and replace out.dat.
    close(feed[1]);
    int status = 0;
    // Waits directly, because the test needs the raw status to see which signal ended the process.
    // The captured output files must then be read and removed by hand before the folder is listed.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The program must end by the signal itself even after its own handling, so that a calling
    // shell sees an interrupted run and not an ordinary exit code.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal);
    const std::string err = ReadWholeFile(Path(".stderr"));
    unlink(Path(".stdout").c_str());
    unlink(Path(".stderr").c_str());
    // SIGKILL can't be caught, so no message can be expected from it.
    if (signal != SIGKILL) {
      EXPECT_EQ(err, "fixrec: interrupted, removing temporary files\n");
    }
    EXPECT_EQ(List(folder), (std::vector<std::string>{"out.dat", "tmp"}));
    EXPECT_EQ(ReadWholeFile(Path("out.dat")), "old");
    EXPECT_EQ(List(tempFolder), std::vector<std::string>{});
  }
}

// A job with many outputs ended by a signal while they are completed and put in place:
// every hidden file is removed, however many there are, and the outputs are either all old
// or all new, never some of each. The signal is sent as soon as more hidden files are seen
// than a small fixed table would hold, SIGTERM and SIGINT in turn.
TEST_F(FixrecProgram, ASignalAmongManyOutputsLeavesAllOldOrAllNewAndNoTemporary) {
  constexpr int Outputs = 200;
  const Table records = TieRichRecords(10, 2000, 31);
  WriteWholeFile(Path("in.dat"), Bytes(records));
  const std::string sorted =
      Bytes(Expected(records, 10, {{0, 4, SORT_KEY_CHARACTERS, SORT_ASCENDING}}, false));
  ASSERT_EQ(mkdir(Path("outs").c_str(), 0755), 0);
  std::string control;
  std::vector<std::string> args = {"sort", "--record-length", "10", "--key", "0,4,char",
                                   "-T",   tempFolder};
  for (int i = 0; i < Outputs; ++i) {
    const std::string name = "O" + std::to_string(i);
    control += " OUTFIL FNAMES=" + name + "\n";
    args.push_back("--output");
    args.push_back(name + "=" + Path("outs/" + name));
  }
  args.push_back("-c");
  args.push_back(control);
  args.push_back(Path("in.dat"));
  int caught = 0;
  for (int attempt = 0; attempt < 30 && caught < 5; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    for (const std::string& name : List(Path("outs"))) unlink(Path("outs/" + name).c_str());
    for (int i = 0; i < Outputs; ++i) WriteWholeFile(Path("outs/O" + std::to_string(i)), "old");
    const int in = open("/dev/null", O_RDONLY);
    const pid_t pid = StartProgram(args, folder, in);
    close(in);
    bool signalled = false;
    while (!signalled && waitpid(pid, nullptr, WNOHANG) == 0) {
      const std::vector<std::string> names = List(Path("outs"));
      const auto hidden = std::count_if(names.begin(), names.end(),
                                        [](const std::string& n) { return n[0] == '.'; });
      if (hidden > 8) signalled = kill(pid, attempt % 2 == 0 ? SIGTERM : SIGINT) == 0;
    }
    const ProgramResult result = FinishProgram(pid, folder);
    if (!signalled) continue;  // it finished before the outputs could be caught
    ++caught;
    std::vector<std::string> expectedNames;
    int fresh = 0;
    for (int i = 0; i < Outputs; ++i) {
      expectedNames.push_back("O" + std::to_string(i));
      const std::string content = ReadWholeFile(Path("outs/O" + std::to_string(i)));
      EXPECT_TRUE(content == "old" || content == sorted) << i;
      fresh += content == sorted ? 1 : 0;
    }
    std::sort(expectedNames.begin(), expectedNames.end());
    EXPECT_EQ(List(Path("outs")), expectedNames);
    EXPECT_TRUE(fresh == 0 || fresh == Outputs) << fresh << " of " << Outputs << " are new";
    EXPECT_EQ(List(tempFolder), std::vector<std::string>{});
    EXPECT_TRUE(result.exitCode == 0 || result.err.find("interrupted") != std::string::npos)
        << result.err;
  }
  EXPECT_GT(caught, 0) << "no run was caught while its outputs were completed";
}

// An input cut short or grown while it is sorted ends the run with one whole message naming
// it, whether the single input is mapped or several are read, on two threads and on every
// core (each thread that meets a cut mapping would report it), and nothing is left beside
// the output.
TEST_F(FixrecProgram, AnInputChangedDuringTheSortIsReportedOnceAndLeavesNothing) {
  const std::string records = Bytes(TieRichRecords(100, 300000, 5));  // 30 MB
  struct ChangeCase {
    const char* name;
    std::vector<std::string> inputs;
    const char* sign;     // in /proc/PID/maps (a mapping) or among /proc/PID/fd (an open file)
    uint64_t sizeAfter;   // a.dat is cut to this size or grown to it
    const char* details;  // what the message must say besides the name (may be empty)
  };
  const ChangeCase cases[] = {
      {"one input, mapped, cut short", {"a.dat"}, "maps", 5000000, ""},
      {"two inputs, read, cut short",
       {"a.dat", "b.dat"},
       "fd",
       5000000,
       "(30000000 bytes when opened, 5000000 now)"},
      {"one input, mapped, grown",
       {"a.dat"},
       "maps",
       30010000,
       "(30000000 bytes when opened, 30010000 now)"},
      {"two inputs, read, grown", {"a.dat", "b.dat"}, "fd", 30010000, ""},
  };
  std::vector<unsigned> threadCounts = {2};
  if (std::thread::hardware_concurrency() > 2) {
    threadCounts.push_back(std::thread::hardware_concurrency());
  }
  for (const unsigned threads : threadCounts) {
    for (const ChangeCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads));
      unlink(Path("out.dat").c_str());  // a case that failed must not decide the next one
      std::vector<std::string> args = {"sort",         "--record-length", "100",
                                       "--key",        "0,10,char",       "--memory",
                                       "16M",          "--threads",       std::to_string(threads),
                                       "-T",           tempFolder,        "-o",
                                       Path("out.dat")};
      for (const std::string& input : c.inputs) {
        WriteWholeFile(Path(input), records);
        args.push_back(Path(input));
      }
      const int in = open("/dev/null", O_RDONLY);
      const pid_t pid = StartProgram(args, folder, in);
      close(in);
      // Once the program holds the first input, stop it, change the input and let it go on.
      const std::string proc = "/proc/" + std::to_string(pid);
      bool seen = false;
      for (int wait = 0; wait < 2000 && !seen; ++wait) {
        if (std::string(c.sign) == "maps") {
          seen = ReadWholeFile(proc + "/maps").find(Path("a.dat")) != std::string::npos;
        } else {
          for (const std::string& fd : List(proc + "/fd")) {
            char target[4096] = {};
            seen |= readlink((proc + "/fd/" + fd).c_str(), target, sizeof target - 1) > 0 &&
                    Path("a.dat") == target;
          }
        }
        if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      kill(pid, SIGSTOP);
      ASSERT_TRUE(seen);
      ASSERT_EQ(truncate(Path("a.dat").c_str(), static_cast<off_t>(c.sizeAfter)), 0);
      kill(pid, SIGCONT);
      const ProgramResult result = FinishProgram(pid, folder);
      EXPECT_EQ(result.exitCode, 2);
      const std::string said = "fixrec: '" + Path("a.dat") + "': input changed while it was read";
      EXPECT_EQ(result.err.rfind(said, 0), 0u) << result.err;
      EXPECT_EQ(result.err.find(said, 1), std::string::npos) << result.err;
      EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
      EXPECT_EQ(result.err.back(), '\n') << result.err;
      EXPECT_NE(result.err.find(c.details), std::string::npos) << result.err;
      std::vector<std::string> left = c.inputs;
      left.push_back("tmp");
      EXPECT_EQ(List(folder), left);
      EXPECT_EQ(List(tempFolder), std::vector<std::string>{});
      for (const std::string& input : c.inputs) unlink(Path(input).c_str());
    }
  }
}

// A limit that stops the run ends it with a message and exit 2, leaving nothing behind: the
// file size limit (a write fails), and a stack size so large that no thread can be made (the
// sort goes on with the threads it has).
TEST_F(FixrecProgram, LimitsEndTheRunCleanly) {
  const std::string records = Bytes(TieRichRecords(100, 30000, 9));  // 3 MB
  WriteWholeFile(Path("in.dat"), records);
  const std::vector<std::string> sort = {
      "sort", "--record-length", "100", "--key",         "0,4,char",    "--threads", "8",
      "-T",   tempFolder,        "-o",  Path("out.dat"), Path("in.dat")};
  const ProgramResult tooLarge = Run(sort, "/dev/null", [] {
    // 1 MiB is less than the 3000000 bytes of output, so writing must fail partway. Passing the
    // limit also sends SIGXFSZ, which ends a process by default, so the expected message requires
    // that the program outlives it. The limit is set in the child, and the test can still write
    // its own files.
    const rlimit small{1 << 20, 1 << 20};
    setrlimit(RLIMIT_FSIZE, &small);
  });
  EXPECT_EQ(tooLarge.exitCode, 2);
  EXPECT_EQ(tooLarge.err, "fixrec: cannot write '" + Path("out.dat") + "': File too large\n");
  EXPECT_EQ(List(folder), (std::vector<std::string>{"in.dat", "tmp"}));

  // Whether such a stack size can be set and whether threads then fail depends on the system, so
  // finishing and failing with exit code 2 are both accepted. What must hold either way is a
  // correct output or none.
  const ProgramResult noThreads = Run(sort, "/dev/null", [] {
    const rlimit huge{rlim_t{1} << 46, rlim_t{1} << 46};  // 64 TiB for every thread's stack
    setrlimit(RLIMIT_STACK, &huge);
  });
  EXPECT_TRUE(noThreads.exitCode == 0 || noThreads.exitCode == 2) << noThreads.err;
  if (noThreads.exitCode == 0) {
    // The same length, count and seed build the same table again, so it stands for the records
    // written to in.dat.
    EXPECT_EQ(ReadWholeFile(Path("out.dat")),
              Bytes(Expected(TieRichRecords(100, 30000, 9), 100,
                             {{0, 4, SORT_KEY_CHARACTERS, SORT_ASCENDING}}, false)));
    // Removed so that the listing below is the same for both outcomes.
    unlink(Path("out.dat").c_str());
  }
  EXPECT_EQ(List(folder), (std::vector<std::string>{"in.dat", "tmp"}));
}

// Standard output that cannot be written (a full disk) is an error with its reason.
TEST_F(FixrecProgram, AnUnwritableStandardOutputIsAnError) {
  WriteWholeFile(Path("in.dat"), Bytes(TieRichRecords(10, 100, 3)));
  const std::vector<std::string> cases[] = {
      {"--help"},
      {"sort", "--record-length", "10", "--key", "0,4,char", Path("in.dat")},
  };
  for (const std::vector<std::string>& args : cases) {
    SCOPED_TRACE(args[0]);
    // Writes to /dev/full fail with "No space left on device". Output may sit in a buffer until
    // the end, so a short text like the help can fail as late as the final flush, and the exit
    // code must still show it.
    const ProgramResult result = Run(args, "/dev/null", {}, "/dev/full");
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find("No space left on device"), std::string::npos) << result.err;
  }
}

// How an existing output is replaced: the sorted records land where a user expects them,
// with the old file's owner and permissions, and nothing else stays behind.
TEST_F(FixrecProgram, ReplacingTheOutputKeepsWhatAUserExpects) {
  const Table records = TieRichRecords(10, 5000, 21);
  const std::string sorted =
      Bytes(Expected(records, 10, {{0, 4, SORT_KEY_CHARACTERS, SORT_ASCENDING}}, false));
  const bool root = geteuid() == 0;
  struct ReplaceCase {
    const char* name;
    std::string output;             // the -o argument
    std::function<void()> prepare;  // makes the files beforehand
    std::function<void()> inChild;  // in the program's process before it starts
    std::function<void()> check;    // what must hold afterwards
    std::vector<std::string> left;  // the folder's names afterwards
    bool anotherUser = false;       // inChild becomes a user who may not enter the build
  };
  const std::string longName(250, 'n');
  std::vector<ReplaceCase> cases = {
      {"a dangling symbolic link is followed",
       Path("link.dat"),
       [&] { ASSERT_EQ(symlink("target.dat", Path("link.dat").c_str()), 0); },
       {},
       [&] {
         struct stat info {};
         ASSERT_EQ(lstat(Path("link.dat").c_str(), &info), 0);
         EXPECT_TRUE(S_ISLNK(info.st_mode));
         EXPECT_EQ(ReadWholeFile(Path("target.dat")), sorted);
       },
       {"in.dat", "link.dat", "target.dat", "tmp"}},
      {"a name of 250 bytes",
       Path(longName),
       [] {},
       {},
       [&] { EXPECT_EQ(ReadWholeFile(Path(longName)), sorted); },
       {"in.dat", longName, "tmp"}},
      {"every hard link sees the new content",
       Path("one.dat"),
       [&] {
         WriteWholeFile(Path("one.dat"), "old");
         ASSERT_EQ(link(Path("one.dat").c_str(), Path("two.dat").c_str()), 0);
       },
       {},
       [&] {
         EXPECT_EQ(ReadWholeFile(Path("one.dat")), sorted);
         EXPECT_EQ(ReadWholeFile(Path("two.dat")), sorted);
       },
       {"in.dat", "one.dat", "tmp", "two.dat"}},
      {"the permissions stay",
       Path("mode.dat"),
       [&] {
         WriteWholeFile(Path("mode.dat"), "old");
         chmod(Path("mode.dat").c_str(), 0640);
       },
       {},
       [&] {
         struct stat info {};
         ASSERT_EQ(stat(Path("mode.dat").c_str(), &info), 0);
         EXPECT_EQ(info.st_mode & 07777, 0640u);
         EXPECT_EQ(ReadWholeFile(Path("mode.dat")), sorted);
       },
       {"in.dat", "mode.dat", "tmp"}},
  };
  if (root) {
    cases.push_back({"the owner stays",
                     Path("owned.dat"),
                     [&] {
                       WriteWholeFile(Path("owned.dat"), "old");
                       ASSERT_EQ(chown(Path("owned.dat").c_str(), 1234, 5678), 0);
                     },
                     {},
                     [&] {
                       struct stat info {};
                       ASSERT_EQ(stat(Path("owned.dat").c_str(), &info), 0);
                       EXPECT_EQ(info.st_uid, 1234u);
                       EXPECT_EQ(info.st_gid, 5678u);
                     },
                     {"in.dat", "owned.dat", "tmp"}});
    // Another user who may write the file but not its folder: written in place.
    cases.push_back({"a writable output in a folder the user cannot write",
                     Path("locked/out.dat"),
                     [&] {
                       ASSERT_EQ(mkdir(Path("locked").c_str(), 0755), 0);
                       WriteWholeFile(Path("locked/out.dat"), "old");
                       ASSERT_EQ(chown(Path("locked/out.dat").c_str(), 65534, 65534), 0);
                       chmod(Path("in.dat").c_str(), 0644);
                       chmod(folder.c_str(), 0755);
                     },
                     [] {
                       if (setgid(65534) != 0 || setuid(65534) != 0) _exit(99);
                     },
                     [&] {
                       EXPECT_EQ(ReadWholeFile(Path("locked/out.dat")), sorted);
                       EXPECT_EQ(List(Path("locked")), std::vector<std::string>{"out.dat"});
                     },
                     {"in.dat", "locked", "tmp"},
                     true});
  }
  const std::string copy = root ? ProgramForAnyUser() : "";
  for (const ReplaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : List(folder)) {
      if (name != "tmp") std::system(("rm -rf '" + Path(name) + "'").c_str());
    }
    WriteWholeFile(Path("in.dat"), Bytes(records));
    c.prepare();
    const std::vector<std::string> args = {
        "sort", "--record-length", "10", "--key",  "0,4,char",
        "-T",   tempFolder,        "-o", c.output, Path("in.dat")};
    const ProgramResult result = c.anotherUser ? Run(args, "/dev/null", c.inChild, "", copy)
                                               : Run(args, "/dev/null", c.inChild);
    if (c.anotherUser && result.exitCode == 127) {
      // No place under /tmp from which that user may start a program (noexec, say).
      std::printf("note: case '%s' left out: user 65534 cannot start '%s'\n", c.name, copy.c_str());
      continue;
    }
    ASSERT_EQ(result.exitCode, 0) << result.err;
    c.check();
    EXPECT_EQ(List(folder), c.left);
  }
}

// Two outputs of a job that are one file, however the paths are spelled, are refused with
// exit 2 before anything is read or written: each pair would leave only one output's
// records. The null device takes any number of outputs.
TEST_F(FixrecProgram, OutputsThatAreOneFileAreRefusedBeforeAnyWork) {
  WriteWholeFile(Path("in.dat"), Bytes(TieRichRecords(10, 200, 41)));
  ASSERT_EQ(mkdir(Path("o").c_str(), 0755), 0);
  WriteWholeFile(Path("o/h1"), "old");
  ASSERT_EQ(link(Path("o/h1").c_str(), Path("o/h2").c_str()), 0);
  ASSERT_EQ(symlink("h1", Path("o/s1").c_str()), 0);
  ASSERT_EQ(symlink("new", Path("o/dangling").c_str()), 0);
  const std::vector<std::string> job = {"sort",     "--record-length", "10", "--key",
                                        "0,4,char", "--unique",        "-T", tempFolder};
  const std::string twoOutfils = " OUTFIL FNAMES=A\n OUTFIL FNAMES=B";
  struct OneFileCase {
    const char* name;
    std::vector<std::string> outputs;  // options naming the outputs
    std::string stdoutPath;            // where standard output goes (empty: a fresh file)
    const char* first;                 // the two paths the message names
    std::string second;
  };
  const OneFileCase cases[] = {
      {"a relative path and the same beginning with ./",
       {"--duplicates", "./main", "-o", "main"},
       "",
       "main",
       "./main"},
      {"a doubled slash", {"--duplicates", "o//x", "-o", "o/x"}, "", "o/x", "o//x"},
      {"a path and its absolute form",
       {"--duplicates", Path("o/x"), "-o", "o/x"},
       "",
       "o/x",
       Path("o/x")},
      {"hard links between two OUTFILs",
       {"-c", twoOutfils, "--output", "A=o/h1", "--output", "B=o/h2"},
       "",
       "o/h1",
       "o/h2"},
      {"a symbolic link and its target",
       {"-c", twoOutfils, "--output", "A=o/h1", "--output", "B=o/s1"},
       "",
       "o/h1",
       "o/s1"},
      {"a dangling link and the file it will make",
       {"--duplicates", "o/dangling", "-o", "o/new"},
       "",
       "o/new",
       "o/dangling"},
      {"/dev/stdout and standard output written into a file",
       {"--duplicates", "/dev/stdout", "-o", "-"},
       Path("std.out"),
       "-",
       "/dev/stdout"},
      {"standard output is the file of -o", {"--duplicates", "d.dat"}, Path("d.dat"), "-", "d.dat"},
  };
  for (const OneFileCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = job;
    args.insert(args.end(), c.outputs.begin(), c.outputs.end());
    args.push_back(Path("in.dat"));
    const int in = open("/dev/null", O_RDONLY);
    const std::string out = c.stdoutPath.empty() ? Path(".stdout") : c.stdoutPath;
    const auto inFolder = [&] {
      if (chdir(folder.c_str()) != 0) _exit(99);
    };
    const pid_t pid = StartProgram(args, folder, in, inFolder, out);
    close(in);
    const ProgramResult result = FinishProgram(pid, folder);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err, std::string("fixrec: two outputs go to one file: '") + c.first +
                              "' and '" + c.second +
                              "'; give each its own file\nTry 'fixrec --help' for more "
                              "information.\n");
    EXPECT_EQ(ReadWholeFile(Path("o/h1")), "old");
    EXPECT_EQ(List(Path("o")), (std::vector<std::string>{"dangling", "h1", "h2", "s1"}));
    unlink(Path("main").c_str());
    unlink(Path("d.dat").c_str());
    unlink(Path("std.out").c_str());
  }
  const ProgramResult dropped = Run({"sort", "--record-length", "10", "--unique", "--duplicates",
                                     "/dev/null", "-o", "/dev/null", Path("in.dat")});
  EXPECT_EQ(dropped.exitCode, 0) << dropped.err;
}

// A symbolic link in a sticky folder that everyone may write, owned by neither the user
// nor the folder's owner, is not followed (the system refuses to open such a link too): a
// link planted in a shared folder cannot make the output replace a file elsewhere.
TEST_F(FixrecProgram, ALinkPlantedInASharedFolderIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give links and folders other owners";
  const std::string records = Bytes(TieRichRecords(10, 100, 43));
  WriteWholeFile(Path("in.dat"), records);
  struct LinkCase {
    const char* name;
    mode_t folderMode;
    uid_t folderOwner;
    uid_t linkOwner;
    bool followed;
  };
  const LinkCase cases[] = {
      {"another user's link in a shared folder", 01777, 0, 1234, false},
      {"the user's own link in a shared folder", 01777, 0, 0, true},
      {"a link of the folder's owner", 01777, 1234, 1234, true},
      {"a folder without the sticky bit", 0777, 0, 1234, true},
      {"a sticky folder only its owner may write", 01755, 0, 1234, true},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::system(("rm -rf '" + Path("shared") + "'").c_str());
    ASSERT_EQ(mkdir(Path("shared").c_str(), 0755), 0);
    ASSERT_EQ(chmod(Path("shared").c_str(), c.folderMode), 0);
    ASSERT_EQ(chown(Path("shared").c_str(), c.folderOwner, 0), 0);
    WriteWholeFile(Path("victim.dat"), "root's file");
    ASSERT_EQ(symlink(Path("victim.dat").c_str(), Path("shared/out").c_str()), 0);
    ASSERT_EQ(lchown(Path("shared/out").c_str(), c.linkOwner, 0), 0);
    for (const std::vector<std::string>& outputs :
         {std::vector<std::string>{"-o", Path("shared/out")},
          std::vector<std::string>{"-c", " OUTFIL FNAMES=A", "--output",
                                   "A=" + Path("shared/out")}}) {
      SCOPED_TRACE(outputs[0]);
      WriteWholeFile(Path("victim.dat"), "root's file");
      std::vector<std::string> args = {"sort", "--record-length", "10", "--key", "0,4,char"};
      args.insert(args.end(), outputs.begin(), outputs.end());
      args.push_back(Path("in.dat"));
      const ProgramResult result = Run(args);
      if (c.followed) {
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(ReadWholeFile(Path("victim.dat")).size(), records.size());
      } else {
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.err,
                  "fixrec: cannot write '" + Path("shared/out") + "': Permission denied\n");
        EXPECT_EQ(ReadWholeFile(Path("victim.dat")), "root's file");
      }
      EXPECT_EQ(List(Path("shared")), std::vector<std::string>{"out"});
    }
  }
}

// Control statements are held in memory beside the records: a condition too large for the
// memory limit is refused with a clear message before it is parsed, and within the limit
// it works.
TEST_F(FixrecProgram, StatementsTooLargeForTheMemoryLimitAreRefusedBeforeTheyAreRead) {
  const Table records = TieRichRecords(10, 500, 47);
  WriteWholeFile(Path("in.dat"), Bytes(records));
  // 16,000 conditions ORed: about 300 KB of text, which the limit must hold many times.
  std::string condition = " INCLUDE COND=(1,1,CH,EQ,X'00'";
  for (int i = 1; i < 16000; ++i) condition += ",OR,1,1,CH,EQ,X'00'";
  condition += ")";
  WriteWholeFile(Path("cond.txt"), condition);
  const struct {
    const char* memory;
    bool refused;
  } cases[] = {{"16M", true}, {"512M", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.memory);
    const ProgramResult result =
        Run({"sort", "--record-length", "10", "--memory", c.memory, "--control", Path("cond.txt"),
             "-o", Path("out.dat"), Path("in.dat")});
    if (c.refused) {
      EXPECT_EQ(result.exitCode, 2);
      EXPECT_EQ(result.err.rfind("fixrec: the control statements (" +
                                     std::to_string(condition.size()) + " bytes) would take about ",
                                 0),
                0u)
          << result.err;
      EXPECT_NE(result.err.find("more than half of the memory limit of 16 MiB; give a larger "
                                "--memory or shorter statements\n"),
                std::string::npos)
          << result.err;
      EXPECT_EQ(List(folder), (std::vector<std::string>{"cond.txt", "in.dat", "tmp"}));
    } else {
      ASSERT_EQ(result.exitCode, 0) << result.err;
      // Only records whose first byte is zero are kept, in key order.
      Table kept;
      for (size_t i = 0; i < records.size(); i += 10) {
        if (records[i] == 0) kept.insert(kept.end(), records.begin() + i, records.begin() + i + 10);
      }
      ASSERT_FALSE(kept.empty());
      EXPECT_TRUE(ReadWholeFile(Path("out.dat")) ==
                  Bytes(Expected(kept, 10, {{0, 10, SORT_KEY_CHARACTERS, SORT_ASCENDING}}, false)));
      unlink(Path("out.dat").c_str());
    }
  }
}

TEST_F(FixrecProgram, HelpAndUsage) {
  ProgramResult result = Run({"--help"});
  EXPECT_EQ(result.exitCode, 0);
  for (const char* part : {"SYNOPSIS", "KEYS", "OPTIONS", "EXIT STATUS", "EXAMPLES"}) {
    EXPECT_NE(result.out.find(part), std::string::npos) << part;
  }
  // Help wins over the missing record length, and a command's help is the same text as the
  // program's.
  EXPECT_EQ(Run({"sort", "--help"}).out, result.out);
  result = Run({});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.err,
            "fixrec: a command is needed: sort, merge, copy or check\n"
            "Try 'fixrec --help' for more information.\n");
  // The other arguments are valid for check, so the refused option is the one reason for the
  // error.
  result = Run({"check", "--record-length", "4", "--key", "0,1,char", "--threads", "2"});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.err,
            "fixrec: check takes no option '--threads'\n"
            "Try 'fixrec --help' for more information.\n");
}

}  // namespace
}  // namespace fixrec::test
