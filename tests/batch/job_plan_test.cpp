// Planning a job: the record lengths of its stages, its ordering and its keys (an AQ key as
// a character key on its field's mapped bytes after the record), and the conflicts between
// statements and options, each refused with its reason before any record is read.
#include "batch/job_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fixrec::batch {
namespace {

// Each text becomes a control source of its own, in the order given, so a case can spread a job
// over several sources. Errors of parsing and of planning both pass through to the caller, which
// the refusal test below relies on.
JobPlan PlanOf(const std::vector<std::string>& texts, const JobOptions& options) {
  std::vector<ControlSource> sources;
  for (const std::string& text : texts) sources.push_back({"control", text});
  return PlanJob(ParseStatements(sources), options);
}

// The default of 10 bytes is the length the tables below count on: the copies placed at offset 10
// and the refusals that speak of 10 bytes both rest on it.
JobOptions OptionsFor(Ordering command, size_t recordLength = 10) {
  JobOptions options;
  options.command = command;
  options.recordLength = recordLength;
  return options;
}

// Compares the lists pair by pair, so the order of the keys counts as well as their contents: the
// same keys in another order would sort differently.
bool SameKeys(const std::vector<SortKey>& a, const std::vector<SortKey>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].position != b[i].position || a[i].length != b[i].length || a[i].type != b[i].type ||
        a[i].direction != b[i].direction) {
      return false;
    }
  }
  return true;
}

constexpr int32_t Ch = SORT_KEY_CHARACTERS;
constexpr int32_t Asc = SORT_ASCENDING;
constexpr int32_t Desc = SORT_DESCENDING;

TEST(JobPlanTest, PlansTheStagesLengthsOrderingAndKeys) {
  // Each row is one job: its statements, the command's ordering, and the ordering, lengths and
  // keys the plan must come to. The command and the planned ordering differ only in the last two
  // rows, where a statement turns a sort or merge into a copy.
  const struct {
    std::vector<std::string> texts;
    Ordering command;
    Ordering ordering;
    // The record as the sort sees it after INREC, that record with the staged key copies behind
    // it, and the record written out. In the Y2T row the date copy takes 5 bytes at offset 10 and
    // the AQ copy 2 bytes at 15, so sortedLength is 10 + 5 + 2 = 17; the CH key needs no copy and
    // stays at offset 6.
    size_t sortLength, sortedLength, outputLength;
    // Positions here count from 0, while the statements count from 1. A staged key points at its
    // copy behind the record and has become a character key, keeping only its direction.
    std::vector<SortKey> keys;
    const char* why;
  } cases[] = {
      {{"SORT FIELDS=(1,4,CH,A)"},
       Ordering::Sort,
       Ordering::Sort,
       10,
       10,
       10,
       {{0, 4, Ch, Asc}},
       "positions from 1 become offsets from 0"},
      {{},
       Ordering::Sort,
       Ordering::Sort,
       10,
       10,
       10,
       {{0, 10, Ch, Asc}},
       "no keys: the whole record"},
      {{"INREC BUILD=(1,3)", "SORT FIELDS=(2,2,ZD,D)"},
       Ordering::Sort,
       Ordering::Sort,
       3,
       3,
       3,
       {{1, 2, SORT_KEY_ZONED, Desc}},
       "keys are on the record after INREC"},
      {{"SORT FIELDS=(1,1,CH,A)", "OUTREC BUILD=(1,2,C'xy',5:3,1)"},
       Ordering::Sort,
       Ordering::Sort,
       10,
       10,
       5,
       {{0, 1, Ch, Asc}},
       "OUTREC sets the output's length"},
      {{"SORT FIELDS=(3,2,AQ,D,1,1,CH,A)"},
       Ordering::Sort,
       Ordering::Sort,
       10,
       12,
       10,
       {{10, 2, Ch, Desc}, {0, 1, Ch, Asc}},
       "an AQ key reads its mapped bytes after the record"},
      {{"SORT FIELDS=(1,2,AQ,A,5,3,A),FORMAT=AQ", "ALTSEQ CODE=(6141)"},
       Ordering::Sort,
       Ordering::Sort,
       10,
       15,
       10,
       {{10, 2, Ch, Asc}, {12, 3, Ch, Asc}},
       "each AQ key its own mapped bytes, in key order"},
      {{"MERGE FIELDS=(1,2,AQ,A)"},
       Ordering::Merge,
       Ordering::Merge,
       10,
       12,
       10,
       {{10, 2, Ch, Asc}},
       "a merge's AQ key likewise"},
      {{"SORT FIELDS=(1,6,Y2T,D,9,2,AQ,A,7,1,CH,A)"},
       Ordering::Sort,
       Ordering::Sort,
       10,
       17,
       10,
       {{10, 5, Ch, Desc}, {15, 2, Ch, Asc}, {6, 1, Ch, Asc}},
       "a date key reads its sortable copy (5 bytes), beside AQ copies"},
      {{"MERGE FIELDS=(1,3,A,4,2,Y2C,D),FORMAT=Y2U"},
       Ordering::Merge,
       Ordering::Merge,
       10,
       20,
       10,
       {{10, 5, Ch, Asc}, {15, 5, Ch, Desc}},
       "FORMAT=Y2U gives the keys without a format, in a merge too"},
      {{"OPTION COPY"}, Ordering::Sort, Ordering::Copy, 10, 10, 10, {}, "OPTION COPY copies"},
      {{"SORT FIELDS=COPY"},
       Ordering::Merge,
       Ordering::Copy,
       10,
       10,
       10,
       {},
       "FIELDS=COPY copies under merge too"},
  };
  for (const auto& c : cases) {
    const JobPlan plan = PlanOf(c.texts, OptionsFor(c.command));
    EXPECT_EQ(plan.ordering, c.ordering) << c.why;
    // The same number for all rows, because INREC and OUTREC change the later lengths but not the
    // input's.
    EXPECT_EQ(plan.inputLength, 10u) << c.why;
    EXPECT_EQ(plan.sortLength, c.sortLength) << c.why;
    EXPECT_EQ(plan.sortedLength, c.sortedLength) << c.why;
    EXPECT_EQ(plan.outputLength, c.outputLength) << c.why;
    EXPECT_TRUE(SameKeys(plan.keys, c.keys)) << c.why;
    // The staging exists exactly when it adds bytes, so the expected answer follows from the two
    // lengths and needs no column of its own.
    EXPECT_EQ(plan.stagedKeys.has_value(), c.sortedLength != c.sortLength) << c.why;
  }
}

// The mapped bytes of AQ keys, written after the record by the table.
TEST(JobPlanTest, AqKeysFillTheirMappedBytes) {
  // The two ALTSEQ pairs are hexadecimal, from and to: 61 to 41 and 24 to 58. The CH key between
  // the two AQ keys gets no mapped bytes, so the copies of 2 and 1 bytes lie side by side.
  const JobPlan plan =
      PlanOf({"SORT FIELDS=(2,2,AQ,A,1,1,CH,D,4,1,AQ,A)", "ALTSEQ CODE=(6141,2458)"},
             OptionsFor(Ordering::Sort, 4));
  // Stops the test here when nothing was staged, since the lines below dereference stagedKeys.
  ASSERT_TRUE(plan.stagedKeys);
  // Fill writes behind the 4 record bytes, so the buffer must already hold room for all copies: 2
  // + 1 = 3 more. The question marks would show a byte that was not written.
  std::string record = "xa$b" + std::string(3, '?');
  plan.stagedKeys->Fill(reinterpret_cast<uint8_t*>(record.data()));
  EXPECT_EQ(record, "xa$bAXb");  // 'a' as 'A', '$' as 'X', 'b' as itself; the record kept
  // The checks that compare keys with other fields see the keys on their own fields.
  EXPECT_TRUE(SameKeys(plan.stagedKeys->OnFields(plan.keys),
                       {{1, 2, Ch, Asc}, {0, 1, Ch, Desc}, {3, 1, Ch, Asc}}));
}

// Every conflict must surface as an exception while parsing or planning; no record data exists in
// this test.
TEST(JobPlanTest, RefusesStatementsAndOptionsThatConflict) {
  JobOptions withKey = OptionsFor(Ordering::Sort);
  // A key from the options already counts from 0, so this is the field a statement would write as
  // 1,2.
  withKey.keys.push_back({0, 2, Ch, Asc});
  JobOptions withSkip = OptionsFor(Ordering::Sort);
  withSkip.skip = 3;
  JobOptions withDuplicates = OptionsFor(Ordering::Sort);
  withDuplicates.duplicates = "dups";
  // A field's last byte is position + length - 1, so 9,4 ends at 12 in a record of 10. In the AQ
  // row with SUM, the key covers bytes 1 to 4 and the sum field 3 to 4: the overlap shows only on
  // the key's own field, not on its copy behind the record.
  const struct {
    std::vector<std::string> texts;
    JobOptions options;
    const char* message;
  } cases[] = {
      {{"SORT FIELDS=(1,2,CH,A)"},
       OptionsFor(Ordering::Merge),
       "SORT FIELDS does not fit 'fixrec merge'"},
      {{"OPTION COPY", "SORT FIELDS=(1,2,CH,A)"},
       OptionsFor(Ordering::Sort),
       "OPTION COPY copies the records; this statement would order them"},
      {{"SORT FIELDS=(1,2,CH,A)"}, withKey, "--key and this statement both say how to order"},
      {{"OPTION COPY"}, withKey, "OPTION COPY copies the records; --key would order them"},
      {{"SORT FIELDS=(9,4,CH,A)"},
       OptionsFor(Ordering::Sort),
       "this field ends at byte 12, past the end of the record being sorted (10 bytes)"},
      {{"SORT FIELDS=(9,4,AQ,A)"},
       OptionsFor(Ordering::Sort),
       "this field ends at byte 12, past the end of the record being sorted (10 bytes)"},
      {{"SORT FIELDS=(1,3,FLOAT,A)"}, OptionsFor(Ordering::Sort), "a float field is 2, 4 or 8"},
      {{"SORT FIELDS=(1,7,Y2T,A)"}, OptionsFor(Ordering::Sort), "a Y2T field is 3 to 6 bytes"},
      {{"SORT FIELDS=(5,8,Y4T,A)"},
       OptionsFor(Ordering::Sort),
       "this field ends at byte 12, past the end of the record being sorted (10 bytes)"},
      {{"SORT FIELDS=(1,6,Y2T,A)", "SUM FIELDS=(5,2,ZD)"},
       OptionsFor(Ordering::Sort),
       "this sum field overlaps a sort key"},
      {{"SORT FIELDS=(1,6,A),FORMAT=Y2T,FORMAT=CH"}, OptionsFor(Ordering::Sort), "FORMAT"},
      {{"SUM FIELDS=(1,2,ZD)"}, OptionsFor(Ordering::Copy), "SUM needs SORT or MERGE, not a copy"},
      {{"SORT FIELDS=(1,2,CH,A)"},
       withDuplicates,
       "--duplicates needs --unique or a SUM statement"},
      {{"SORT FIELDS=(1,2,CH,A)", "SUM FIELDS=NONE,XSUM"},
       OptionsFor(Ordering::Sort),
       "XSUM needs --output SORTXSUM=PATH"},
      {{"SORT FIELDS=(1,4,AQ,A)", "SUM FIELDS=(3,2,ZD)"},
       OptionsFor(Ordering::Sort),
       "this sum field overlaps a sort key"},
      {{"SORT FIELDS=(1,4,CH,A)", "SUM FIELDS=(1,1,AQ)"},
       OptionsFor(Ordering::Sort),
       "SUM adds BI, FI, PD, ZD and fixrec's integer and float fields, not AQ"},
      {{"OPTION SKIPREC=2"}, withSkip, "--skip and this statement say the same"},
      {{"OUTFIL FNAMES=EAST"},
       OptionsFor(Ordering::Sort),
       "the output EAST needs --output EAST=PATH"},
  };
  for (const auto& c : cases) {
    // Stays empty when nothing is thrown. No row expects an empty text, so a job that is accepted
    // by mistake fails its row.
    std::string message;
    try {
      // The plan itself is dropped; only the exception matters.
      PlanOf(c.texts, c.options);
    } catch (const StatementError& error) {
      // Either exception type will do, so a row fixes the wording but not whether the parser or
      // the planner refuses. Any other type escapes and fails the test.
      message = error.what();
    } catch (const JobConflict& error) {
      message = error.what();
    }
    EXPECT_NE(message.find(c.message), std::string::npos) << c.message << "\n got: " << message;
  }
}

}  // namespace
}  // namespace fixrec::batch
