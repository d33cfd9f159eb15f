// The fixrec command line read through its option table: accepted forms, and every refusal
// with its message.
#include "tool/command_line.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "tool/usage.h"

namespace fixrec::tool {
namespace {

// Parses the arguments as if typed after the program name, with fixed defaults: 1 << 20 bytes of
// memory, /tmp and 2 threads. args is a copy because the name is inserted in front. The tests read
// the Command after args and argv are gone, so it must not point into them.
Command Parse(std::vector<std::string> args) {
  args.insert(args.begin(), "fixrec");
  std::vector<const char*> argv;
  // These pointers lead into the strings of args, so args must not change from here on; that is
  // why the program name goes in first.
  for (const std::string& a : args) argv.push_back(a.c_str());
  const Defaults defaults{1 << 20, "/tmp", 2};
  return ParseCommandLine(static_cast<int>(argv.size()), argv.data(), defaults);
}

TEST(ToolCommandLine, AcceptedForms) {
  // The rows vary how a value is attached to its option: as the next argument, directly behind a
  // short name, or after = behind a long one. The record length is 10 in all of them, so it is
  // checked in the loop and has no column.
  const struct {
    const char* name;
    std::vector<std::string> args;
    // 1M is 1 << 20, the same as the default in Parse, and 2K is 2 * 1024 = 2048.
    size_t memory;
    // Empty means that no -o was given. A given dash is kept as it stands, which keeps the two
    // cases apart.
    std::string output;
    // After -- even a known option name such as --memory is an input.
    std::vector<std::string> inputs;
  } cases[] = {
      {"separate values",
       {"sort", "--record-length", "10", "-k", "0,2,char", "-S", "1M", "a"},
       1 << 20,
       "",
       {"a"}},
      {"attached short values",
       {"sort", "--record-length=10", "-k0,2,char", "-S1M", "-oout"},
       1 << 20,
       "out",
       {}},
      {"long values after =",
       {"sort", "--record-length=10", "--key=0,2,char", "--memory=2K"},
       2048,
       "",
       {}},
      {"dash is an input, -- ends the options",
       {"sort", "--record-length", "10", "-", "--", "--memory"},
       1 << 20,
       "",
       {"-", "--memory"}},
      {"dash as output",
       {"merge", "--record-length", "10", "-o", "-", "a", "b"},
       1 << 20,
       "-",
       {"a", "b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Command command = Parse(c.args);
    EXPECT_EQ(command.settings.recordLength, 10u);
    EXPECT_EQ(command.settings.memoryLimit, c.memory);
    EXPECT_EQ(command.settings.output, c.output);
    EXPECT_EQ(command.settings.inputs, c.inputs);
  }
}

TEST(ToolCommandLine, KeysRepeatInOrderAndDefaultToTheWholeRecord) {
  // A key text is position, length, type and an optional direction. The later key starts at a
  // lower position, so a parser that sorted keys by position would fail here.
  Command command =
      Parse({"sort", "--record-length", "10", "-k", "4,2,uint,desc", "--key=0,2,int"});
  // ASSERT stops the test here, as the lines below index the vector.
  ASSERT_EQ(command.settings.keys.size(), 2u);
  EXPECT_EQ(command.settings.keys[0].position, 4);
  EXPECT_EQ(command.settings.keys[0].direction, SORT_DESCENDING);
  EXPECT_EQ(command.settings.keys[1].type, SORT_KEY_SIGNED);
  for (const char* name : {"sort", "merge", "check"}) {
    // With no -k the key covers bytes 0 to 6. The length of 7 differs from the 10 used above, so
    // the key length must come from the record length.
    command = Parse({name, "--record-length", "7"});
    ASSERT_EQ(command.settings.keys.size(), 1u);
    const SortKey& key = command.settings.keys[0];
    EXPECT_EQ(key.position, 0);
    EXPECT_EQ(key.length, 7);
    EXPECT_EQ(key.type, SORT_KEY_CHARACTERS);
    EXPECT_EQ(key.direction, SORT_ASCENDING);
  }
}

// One long command line mixes the batch options, so that a value stored in the wrong place or
// order shows up. Giving any of these options makes the control statements the source of the keys,
// which is why the key list must stay empty although no -k is given.
TEST(ToolCommandLine, BatchOptionsKeepTheirOrderAndLeaveTheKeysToTheStatements) {
  const Command command = Parse({"sort",
                                 "--record-length",
                                 "10",
                                 "-c",
                                 "SORT FIELDS=(1,2,CH,A)",
                                 "--control",
                                 "job",
                                 "--output",
                                 "east=e.dat",
                                 "-o",
                                 "all=x.dat",
                                 "--output",
                                 "Out_1=o.dat",
                                 "--unique",
                                 "--duplicates",
                                 "d.dat",
                                 "--skip",
                                 "3",
                                 "--stop-after",
                                 "9"});
  const BatchRequest& batch = command.batch;
  // Texts given with -c and files given with --control share one list in command line order;
  // isFile tells them apart.
  ASSERT_EQ(batch.controls.size(), 2u);
  EXPECT_FALSE(batch.controls[0].isFile);
  EXPECT_EQ(batch.controls[0].value, "SORT FIELDS=(1,2,CH,A)");
  EXPECT_TRUE(batch.controls[1].isFile);
  // -o always names the main output, even with a '=' in it; --output NAME=PATH an OUTFIL's.
  EXPECT_EQ(command.settings.output, "all=x.dat");
  // The names are folded to upper case, east to EAST and Out_1 to OUT_1, while the paths keep
  // their case. Comparing the whole vector checks order and count as well.
  const std::vector<std::pair<std::string, std::string>> named{{"EAST", "e.dat"},
                                                               {"OUT_1", "o.dat"}};
  EXPECT_EQ(batch.namedOutputs, named);
  EXPECT_TRUE(batch.unique);
  EXPECT_EQ(batch.duplicates, "d.dat");
  EXPECT_EQ(batch.skip, 3u);
  EXPECT_EQ(batch.stopAfter, 9u);
  // Without the batch options this sort would get a default key over all 10 bytes.
  EXPECT_TRUE(command.settings.keys.empty());
  EXPECT_EQ(Parse({"copy", "--record-length", "4"}).kind, CommandKind::Copy);
  // The slash keeps a/b from being an output name, so the whole text is taken as the path of the
  // main output.
  EXPECT_EQ(Parse({"sort", "--record-length", "4", "--output", "a/b=c"}).settings.output, "a/b=c");
  // --symnames alone asks for the batch step: the statements' keys, not the whole record.
  const Command symbols = Parse({"sort", "--record-length", "4", "--symnames", "s.sym"});
  EXPECT_EQ(symbols.batch.symnames, "s.sym");
  EXPECT_TRUE(symbols.settings.keys.empty());
}

TEST(ToolCommandLine, RecordFormatsTakeTheirLengthsAndKeys) {
  // Format names are read in any case: f and F are fixed, V, VB and vb are variable. The key
  // 4,26,char ends exactly at byte 30 of a 30-byte record, which is still allowed.
  const struct {
    std::vector<std::string> args;
    filesort::RecordFormat format;
    // 4 and 65535 are the two ends of the range for variable records. Lines need no length: 0
    // stands for none given, and 80 is kept when it is.
    size_t recordLength;
    // The fixed rows expect 1 without a -k because the whole-record key is added there, while the
    // variable and line rows count just what -k gave.
    size_t keys;  // given keys; a variable format has no default key added
    bool pad;
  } cases[] = {
      {{"sort", "--record-length", "8"}, filesort::RecordFormat::Fixed, 8, 1, false},
      {{"sort", "--record-format", "f", "--record-length", "8"},
       filesort::RecordFormat::Fixed,
       8,
       1,
       false},
      {{"sort", "--record-format", "VB", "--record-length", "4"},
       filesort::RecordFormat::Variable,
       4,
       0,
       false},
      {{"merge", "--record-format", "vb", "--record-length", "30", "-k", "4,26,char",
        "--pad-short"},
       filesort::RecordFormat::Variable,
       30,
       1,
       true},
      {{"check", "--record-format", "V", "--record-length", "65535"},
       filesort::RecordFormat::Variable,
       65535,
       0,
       false},
      {{"sort", "--record-format", "lines"}, filesort::RecordFormat::Lines, 0, 0, false},
      {{"sort", "--record-format", "LINES", "-k", "1000,5,char"},
       filesort::RecordFormat::Lines,
       0,
       1,
       false},
      {{"copy", "--record-format", "lines", "--record-length", "80"},
       filesort::RecordFormat::Lines,
       80,
       0,
       false},
  };
  for (const auto& c : cases) {
    // The rows have no name, so the printed arguments tell which one failed.
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Command command = Parse(c.args);
    EXPECT_EQ(command.settings.recordFormat, c.format);
    EXPECT_EQ(command.settings.recordLength, c.recordLength);
    EXPECT_EQ(command.settings.keys.size(), c.keys);
    EXPECT_EQ(command.settings.padShortRecords, c.pad);
  }
}

TEST(ToolCommandLine, HelpAndVersionWinWhereverTheyStand) {
  EXPECT_EQ(Parse({"--help"}).kind, CommandKind::Help);
  // The unknown --bogus comes first and would be refused on its own, so help has to be looked for
  // before any refusal is raised.
  EXPECT_EQ(Parse({"sort", "--bogus", "-h"}).kind, CommandKind::Help);
  EXPECT_EQ(Parse({"help"}).kind, CommandKind::Help);
  EXPECT_EQ(Parse({"--version"}).kind, CommandKind::Version);
  // A complete and valid check command still gives way to --version at its end.
  EXPECT_EQ(Parse({"check", "--record-length", "3", "--version"}).kind, CommandKind::Version);
  // rfind with position 0 tests just the start of the text, so the version number behind the name
  // is free to change.
  EXPECT_EQ(VersionText().rfind("fixrec ", 0), 0u);
}

// Pins the exact text of each refusal. Several rows sit just outside a limit: 257 threads where
// 256 is the most, a VB length of 3 or 65536 where 4 to 65535 is allowed, and key 9,2 whose end 9
// + 2 = 11 passes a record of 10 bytes.
TEST(ToolCommandLine, RefusalsNameTheOptionAndReason) {
  // A repeated option is refused even when both values agree, as with --record-length 10 twice.
  // Names before = are compared in upper case, so a=x and A=y clash as A, and the message still
  // quotes both as they were typed.
  const struct {
    std::vector<std::string> args;
    // A missing value is reported under the spelling that was typed, '-o' or '--output'. A repeat
    // is reported under the long name, so -o a followed by --output=b names '--output'.
    const char* message;
  } cases[] = {
      {{}, "a command is needed: sort, merge, copy or check"},
      {{"order"}, "unknown command 'order' (sort, merge, copy or check)"},
      {{"sort", "--record-length", "10", "--colour"}, "unknown option '--colour'"},
      {{"sort", "--record-length", "10", "-x"}, "unknown option '-x'"},
      {{"sort", "--record-length"}, "option '--record-length' needs a value"},
      {{"sort", "--record-length", "10", "-o"}, "option '-o' needs a value"},
      {{"sort", "--record-length", "10", "-o", "a", "--output=b"},
       "option '--output' is given more than once"},
      {{"sort", "--record-length", "10", "--record-length", "10"},
       "option '--record-length' is given more than once"},
      {{"sort", "--record-length", "10", "--tie", "input", "--tie", "input"},
       "option '--tie' is given more than once"},
      {{"sort", "--record-length", "10", "-o", ""},
       "option '-o' needs a file name (\"-\" is standard output)"},
      {{"sort", "--record-length", "10", "--output="},
       "option '--output' needs a file name (\"-\" is standard output)"},
      {{"check", "--record-length", "4", "--threads", "2"}, "check takes no option '--threads'"},
      {{"check", "--record-length", "4", "-o", "x"}, "check takes no option '-o'"},
      {{"merge", "--record-length", "4", "--tie", "speed"},
       "tie order 'speed' is not input or reverse"},
      {{"sort", "--record-length", "0"}, "record length '0' is not a number from 1 to 1048576"},
      {{"sort", "--record-length", "10", "--threads", "257"},
       "thread count '257' is not a number from 1 to 256"},
      {{"sort", "--record-length", "10", "-S", "12X"},
       "memory size '12X' is not a byte count like 64M (suffixes K, M, G) or a percentage of "
       "the machine's memory from 1% to 100%"},
      {{"sort", "--record-length", "10", "-T", ""}, "option '-T' needs a folder name"},
      {{"sort", "-k", "0,2,char"}, "--record-length is needed"},
      {{"sort", "--record-length", "10", "-k", "9,2,char"},
       "key '9,2,char,asc' ends at byte 11, outside the record of 10 bytes"},
      {{"check", "--record-length", "10", "a", "b"}, "check takes one input"},
      {{"check", "--record-length", "4", "-c", "SORT FIELDS=COPY"}, "check takes no option '-c'"},
      {{"copy", "--record-length", "4", "--unique"}, "copy takes no option '--unique'"},
      {{"copy", "--record-length", "4", "-k", "0,1,char"}, "copy takes no option '-k'"},
      {{"sort", "--record-length", "4", "--skip", "x"}, "record count 'x' is not a number"},
      {{"sort", "--record-length", "4", "--unique", "--unique"},
       "option '--unique' is given more than once"},
      {{"sort", "--record-length", "4", "--duplicates", ""},
       "option '--duplicates' needs a file name"},
      // A join's inputs by name: each once, with a path; each named length once and in range.
      {{"sort", "--record-length", "4", "--input", "SORTJNF1"},
       "option '--input SORTJNF1' is not NAME=PATH"},
      {{"sort", "--record-length", "4", "--input", "SORTJNF1="},
       "option '--input SORTJNF1=' is not NAME=PATH"},
      {{"sort", "--record-length", "4", "--input", "a=x", "--input", "A=y"},
       "the input A is given twice: --input A=x and --input A=y"},
      {{"sort", "--record-length", "IN1=0"},
       "record length '0' of IN1 is not a number from 1 to 1048576"},
      {{"sort", "--record-length", "IN1=4", "--record-length", "in1=5"},
       "--record-length IN1 is given twice"},
      {{"merge", "--record-length", "4", "--input", "A=x"}, "merge takes no option '--input'"},
      {{"check", "--record-length", "4", "--input", "A=x"}, "check takes no option '--input'"},
      // An OUTFIL's file must be named; standard output is never a silent fallback.
      {{"sort", "--record-length", "4", "--output", "A="},
       "option '--output A=' needs a file name (\"-\" is standard output)"},
      // The same OUTFIL twice: one of the two files would be dropped without a word.
      {{"sort", "--record-length", "4", "--output", "A=o/a", "--output", "a=o/b"},
       "the output A is given twice: --output A=o/a and --output a=o/b"},
      {{"sort", "--record-length", "4", "--output", "A=o/a", "--output", "A=o/a"},
       "the output A is given twice: --output A=o/a and --output A=o/a"},
      {{"sort", "--record-length", "10", "--record-format", "FB"},
       "record format 'FB' is not F, VB, V or lines"},
      {{"sort", "--record-format", "VB"}, "--record-length is needed"},
      {{"sort", "--record-format", "VB", "--record-length", "3"},
       "the record length of VB records is from 4 to 65535, the descriptor word included"},
      {{"sort", "--record-format", "V", "--record-length", "65536"},
       "the record length of VB records is from 4 to 65535, the descriptor word included"},
      {{"sort", "--record-format", "VB", "--record-length", "20", "-k", "18,3,char"},
       "key '18,3,char,asc' ends at byte 21, outside the record of 20 bytes"},
      {{"sort", "--record-format", "lines", "--unique"},
       "--unique, --duplicates, --skip, --stop-after and named outputs take fixed-length or "
       "VB records, not lines"},
      {{"copy", "--record-format", "lines", "--skip", "2"},
       "--unique, --duplicates, --skip, --stop-after and named outputs take fixed-length or "
       "VB records, not lines"},
      {{"copy", "--record-format", "lines", "--pad-short"}, "copy takes no option '--pad-short'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    // Parse has to throw, so the line after it is reached just when a bad command line was
    // accepted. An exception of another type is not caught here and fails the test too.
    try {
      Parse(c.args);
      ADD_FAILURE() << "accepted";
    } catch (const UsageError& error) {
      // Both sides are C strings, so STREQ is needed to compare the characters; EXPECT_EQ would
      // compare the pointers.
      EXPECT_STREQ(error.what(), c.message);
    }
  }
}

// What users of other sort programs type, read with the meaning it has there. Each row
// gives every setting such a habit could change, so a habit that leaks into another
// setting shows too.
TEST(ToolCommandLine, HabitsOfOtherSortProgramsKeepTheirMeaning) {
  // Built from size_t so that 8 * GiB is not computed in int, where it would overflow.
  constexpr size_t GiB = size_t{1} << 30;
  // The fourth value is the machine memory that percentages are taken of. With 8 GiB, 25% gives 2
  // GiB, 50% gives 4 GiB and 100% gives all 8. Parse leaves this value out, so this test builds
  // its own argv below.
  const Defaults defaults{1 << 20, "/tmp", 2, 8 * GiB};
  using Folders = std::vector<std::string>;
  // One-letter names keep the direction lists in the rows short.
  const int32_t A = SORT_ASCENDING;
  const int32_t D = SORT_DESCENDING;
  const struct {
    std::vector<std::string> args;
    // The command that results, which may differ from the word typed: sort with -m is a merge, and
    // sort with -C or --check is a check. A merge given --merge stays a merge.
    CommandKind kind;
    // Set by -C and by --check=quiet or silent. A plain --check and --check=diagnose-first leave
    // it false.
    bool quiet;
    // -r flips each key on its own: 0,1,char becomes descending, and 1,1,char,desc becomes
    // ascending. The list is empty for -u alone, because --unique is a batch option and those get
    // no default key; adding -r puts one descending key back.
    std::vector<int32_t> directions;  // of the keys, in order
    // 3M is 3 << 20. Rows that give no size keep the 1 << 20 from the defaults.
    size_t memory;
    unsigned threads;
    // The first given folder replaces the default /tmp instead of being added to it: -T /a -T/b
    // gives /a and /b.
    Folders folders;  // the first -T, then the later ones
    bool unique;
  } cases[] = {
      // -s is fixrec's own order: nothing changes.
      {{"sort", "-s"}, CommandKind::Sort, false, {A}, 1 << 20, 2, {"/tmp"}, false},
      {{"sort", "--stable", "--tie", "input"},
       CommandKind::Sort,
       false,
       {A},
       1 << 20,
       2,
       {"/tmp"},
       false},
      // -r turns the whole-record key and every given key round.
      {{"sort", "-r"}, CommandKind::Sort, false, {D}, 1 << 20, 2, {"/tmp"}, false},
      {{"sort", "--reverse", "-k", "0,1,char", "-k", "1,1,char,desc"},
       CommandKind::Sort,
       false,
       {D, A},
       1 << 20,
       2,
       {"/tmp"},
       false},
      {{"check", "-r", "-k", "1,2,uint"},
       CommandKind::Check,
       false,
       {D},
       1 << 20,
       2,
       {"/tmp"},
       false},
      // -u is --unique; with -r the whole record is the key the job is given.
      {{"sort", "-u"}, CommandKind::Sort, false, {}, 1 << 20, 2, {"/tmp"}, true},
      {{"sort", "-u", "-r"}, CommandKind::Sort, false, {D}, 1 << 20, 2, {"/tmp"}, true},
      // -m and -C turn a sort into a merge or a check; -C and --check=quiet are quiet.
      {{"sort", "-m", "a", "b"}, CommandKind::Merge, false, {A}, 1 << 20, 2, {"/tmp"}, false},
      {{"merge", "--merge", "a", "b"}, CommandKind::Merge, false, {A}, 1 << 20, 2, {"/tmp"}, false},
      {{"sort", "-C"}, CommandKind::Check, true, {A}, 1 << 20, 2, {"/tmp"}, false},
      {{"sort", "--check"}, CommandKind::Check, false, {A}, 1 << 20, 2, {"/tmp"}, false},
      {{"sort", "--check=quiet"}, CommandKind::Check, true, {A}, 1 << 20, 2, {"/tmp"}, false},
      {{"sort", "--check=silent"}, CommandKind::Check, true, {A}, 1 << 20, 2, {"/tmp"}, false},
      {{"sort", "--check=diagnose-first", "-r"},
       CommandKind::Check,
       false,
       {D},
       1 << 20,
       2,
       {"/tmp"},
       false},
      {{"check", "-C"}, CommandKind::Check, true, {A}, 1 << 20, 2, {"/tmp"}, false},
      // --parallel, --buffer-size, --temporary-directory are --threads, -S and -T.
      {{"sort", "--parallel=5"}, CommandKind::Sort, false, {A}, 1 << 20, 5, {"/tmp"}, false},
      {{"sort", "--buffer-size", "3M"}, CommandKind::Sort, false, {A}, 3 << 20, 2, {"/tmp"}, false},
      {{"sort", "-S", "50%"}, CommandKind::Sort, false, {A}, 4 * GiB, 2, {"/tmp"}, false},
      {{"sort", "--buffer-size=25%"}, CommandKind::Sort, false, {A}, 2 * GiB, 2, {"/tmp"}, false},
      {{"sort", "-S", "100%"}, CommandKind::Sort, false, {A}, 8 * GiB, 2, {"/tmp"}, false},
      {{"sort", "--temporary-directory=/a"},
       CommandKind::Sort,
       false,
       {A},
       1 << 20,
       2,
       {"/a"},
       false},
      {{"sort", "-T", "/a", "-T/b", "--temporary-directory", "/c"},
       CommandKind::Sort,
       false,
       {A},
       1 << 20,
       2,
       {"/a", "/b", "/c"},
       false},
      {{"merge", "-T", "/a", "--temp-dir=/b", "a", "b"},
       CommandKind::Merge,
       false,
       {A},
       1 << 20,
       2,
       {"/a", "/b"},
       false},
      // Key texts in any case, as the control statements take names.
      {{"sort", "-k", "0,1,CHAR", "-k", "1,1,Uint,DESC", "-k", "2,1,char,d"},
       CommandKind::Sort,
       false,
       {A, D, D},
       1 << 20,
       2,
       {"/tmp"},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    std::vector<std::string> args = c.args;
    // Goes in behind the command word, and before the program name is added: {sort, -s} becomes
    // fixrec sort --record-length 3 -s. With the two inserts swapped, the option would land in
    // front of sort. Three bytes are just enough for the key 2,1,char,d, which ends at byte 3.
    args.insert(args.begin() + 1, {"--record-length", "3"});
    args.insert(args.begin(), "fixrec");
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    const Command command = ParseCommandLine(static_cast<int>(argv.size()), argv.data(), defaults);
    EXPECT_EQ(command.kind, c.kind);
    EXPECT_EQ(command.quietCheck, c.quiet);
    // Collecting the directions first lets one comparison check their number and their order.
    std::vector<int32_t> directions;
    for (const SortKey& key : command.settings.keys) directions.push_back(key.direction);
    EXPECT_EQ(directions, c.directions);
    EXPECT_EQ(command.settings.memoryLimit, c.memory);
    EXPECT_EQ(command.settings.threads, c.threads);
    // The settings keep the first folder apart from the later ones, so they are joined here to
    // compare with one list.
    Folders folders{command.settings.tempFolder};
    for (const std::string& later : command.settings.laterTempFolders) folders.push_back(later);
    EXPECT_EQ(folders, c.folders);
    EXPECT_EQ(command.batch.unique, c.unique);
  }
}

// Works on SortSettings directly, without a command line. The turn number picks the folder and
// wraps round at the end of the list.
TEST(ToolCommandLine, TemporaryFilesTakeTheFoldersInTurn) {
  filesort::SortSettings settings;
  settings.tempFolder = "/a";
  EXPECT_EQ(settings.TempFolder(0), "/a");
  // With no later folders, a turn past the first must still give the one folder.
  EXPECT_EQ(settings.TempFolder(1), "/a");
  settings.laterTempFolders = {"/b", "/c"};
  // Five turns over three folders: turns 3 and 4 start again with /a and /b.
  const char* expected[] = {"/a", "/b", "/c", "/a", "/b"};
  for (size_t turn = 0; turn < std::size(expected); ++turn) {
    EXPECT_EQ(settings.TempFolder(turn), expected[turn]) << turn;
  }
}

// Habits whose meaning differs here, or that mean nothing for fixed-length records: each
// refusal says what fixrec means instead.
TEST(ToolCommandLine, HabitsThatDoNotFitSayWhy) {
  // A -c text that names an existing file is a check's -c from habit.
  const std::string file = testing::TempDir() + "/fixrec-habit-XXXXXX";
  // mkstemp writes the final name over the XXXXXX in place, so it needs a writable buffer that
  // ends in a zero byte.
  std::vector<char> name(file.begin(), file.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  ASSERT_GE(fd, 0);
  // The test needs just a name that exists on disk, not the open file.
  close(fd);
  // Copied after mkstemp, when the buffer holds the real name. The file has to stay until the loop
  // is done, because the -c rows depend on finding it.
  const std::string existing(name.data());
  // The shared end of several messages. It begins with the closing quote, so a row supplies the
  // start up to the value: memory size '101% and then this.
  const std::string notASize =
      "' is not a byte count like 64M (suffixes K, M, G) or a percentage of the machine's "
      "memory from 1% to 100%";
  // Joined in the same way, behind the spelling that was typed, -z or --zero-terminated.
  const std::string noEnds =
      "' (lines ended by a zero byte) does not apply: fixrec's records have a fixed length "
      "and no end marks; give --record-length N";
  // Some rows show that the order of options does not matter: --threads is refused although the -m
  // that makes the command a merge comes after it, and --stable clashes with --tie whether it
  // stands before or behind. The row with --buffer-size and then -S shows that another program's
  // name counts as the same option, reported as --memory.
  const struct {
    std::vector<std::string> args;
    // A std::string and not a pointer as in the earlier refusal table, since some messages are
    // joined at run time.
    std::string message;
  } cases[] = {
      {{"sort", "-z"}, "option '-z" + noEnds},
      {{"sort", "--zero-terminated"}, "option '--zero-terminated" + noEnds},
      {{"sort", "-c", existing},
       "'-c' takes control statements; did you mean --control FILE, or fixrec check?"},
      {{"sort", "--control-text", existing},
       "'--control-text' takes control statements; did you mean --control FILE, or fixrec "
       "check?"},
      {{"sort", "-m", "-C"}, "'-m' merges and '-C' checks: give one of them"},
      {{"sort", "--threads", "2", "-m"},
       "-m makes this merge, and merge takes no option "
       "'--threads'"},
      {{"sort", "-C", "-o", "x"}, "-C makes this check, and check takes no option '-o'"},
      {{"sort", "--check=loud"}, "check mode 'loud' is not quiet, silent or diagnose-first"},
      {{"sort", "-Cquiet"}, "option '-C' takes no value"},
      {{"sort", "--stable=yes"}, "option '--stable' takes no value"},
      {{"sort", "-s", "--tie", "speed"},
       "--stable keeps equal records in input order; it does not go with --tie speed"},
      {{"sort", "--tie", "reverse", "--stable"},
       "--stable keeps equal records in input order; it does not go with --tie reverse"},
      {{"sort", "-r", "-c", "SORT FIELDS=(1,1,CH,A)"},
       "--reverse reverses the --key directions; with control statements, write D in SORT "
       "FIELDS instead"},
      {{"sort", "-S", "101%"}, "memory size '101%" + notASize},
      {{"sort", "-S", "0%"}, "memory size '0%" + notASize},
      {{"sort", "--buffer-size=5%%"}, "memory size '5%%" + notASize},
      {{"sort", "--buffer-size", "1M", "-S", "2M"}, "option '--memory' is given more than once"},
      {{"copy", "-r"}, "copy takes no option '-r'"},
      // Keys written as fields of a line: the grammar's hint (tests/key_texts.tsv has more).
      {{"sort", "-k", "2,2"},
       "bad key '2,2': expected POSITION,LENGTH,TYPE[,DIRECTION] (bytes from 0 and a type, not "
       "fields of a line)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    std::vector<std::string> args = c.args;
    // Gives the rows a valid record length, so that the refusal comes from the habit under test
    // and not from a missing --record-length.
    args.insert(args.begin() + 1, {"--record-length", "3"});
    try {
      Parse(args);
      ADD_FAILURE() << "accepted";
    } catch (const UsageError& error) {
      // The expected side is a std::string, so EXPECT_EQ compares the text here.
      EXPECT_EQ(error.what(), c.message);
    }
  }
  unlink(existing.c_str());
  // Statements and "-" are no file names, whatever the folder holds.
  EXPECT_EQ(Parse({"sort", "--record-length", "3", "-c", "-", "in"}).batch.controls.size(), 1u);
}

// Ties the help text to the option table and to the library constants, so that an option added
// without help, or a limit changed in just one place, fails here.
TEST(ToolCommandLine, HelpListsEveryOptionOfTheTableWithTheLibraryLimits) {
  const std::string usage = UsageText();
  // Looks for the long name with its two dashes anywhere in the text; the loop itself does not
  // check short names or descriptions.
  for (const OptionRow& row : ToolOptions()) {
    EXPECT_NE(usage.find(std::string("--") + row.longName), std::string::npos) << row.longName;
  }
  EXPECT_NE(usage.find("-k, --key KEY"), std::string::npos);
  // The expected numbers are built from the library's constants, so the test follows them when
  // they change.
  EXPECT_NE(usage.find("1 to " + std::to_string(SORT_MAX_RECORD_LENGTH)), std::string::npos);
  EXPECT_NE(usage.find("up to " + std::to_string(SORT_MAX_KEY_COUNT)), std::string::npos);
  // Other programs' names for an option are listed with it, and a value that may be left
  // out is shown in brackets.
  EXPECT_NE(usage.find("(also --buffer-size)"), std::string::npos);
  EXPECT_NE(usage.find("-C, --check[=quiet]"), std::string::npos);
  // The one counting difference between keys and statements, with the same field both ways.
  const size_t keys = usage.find("\nKEYS\n");
  // Without the heading, keys would be npos and the search below would have no meaningful start.
  ASSERT_NE(keys, std::string::npos);
  // The search starts at the heading, so the same sentence further up would not count. The heading
  // with its two line breaks is 6 characters, so keys + 10 puts the sentence 4 characters into the
  // next line: it must be the first thing said under KEYS.
  EXPECT_EQ(usage.find("--key positions count from 0, control statements' from 1", keys),
            keys + 10);
}

}  // namespace
}  // namespace fixrec::tool
