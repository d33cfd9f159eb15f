// ALTSEQ as statements give it: CODE= entries read into the table (each entry four hex
// digits, however the tokens cut them), the refusals with their reasons, and TRAN=ALTSEQ
// writing the mapped bytes in BUILD, OVERLAY and an IFTHEN clause.
#include "batch/alternate_sequence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/job_statements.h"
#include "batch/record_build.h"

namespace fixrec::batch {
namespace {

// Runs statement texts through the parser and checks the resulting table, the error text or the
// bytes written through the table. Parse gives each text a control source of its own, so a case
// with two texts shows that a second ALTSEQ is refused across sources, and that a table given
// after OUTREC still reaches it. The writing test goes the whole way: parse, UseAlternateSequence
// on the job, then a RecordBuild that takes the OUTREC as that step left it and is applied to one
// record.
JobStatements Parse(const std::vector<std::string>& texts) {
  std::vector<ControlSource> sources;
  for (const std::string& text : texts) sources.push_back({"control", text});
  return ParseStatements(sources);
}

TEST(AlternateSequenceTest, ReadsEveryEntryIntoTheTable) {
  const struct {
    const char* statement;
    std::vector<std::pair<int, int>> moved;  // byte, its place
    const char* why;
  } cases[] = {
      {"ALTSEQ CODE=(C1F1)", {{0xC1, 0xF1}}, "letters first: one name"},
      {"ALTSEQ CODE=(5BEA)", {{0x5B, 0xEA}}, "a digit first: a number and a name"},
      {"ALTSEQ CODE=(0040)", {{0x00, 0x40}}, "digits only: a number"},
      {"ALTSEQ CODE=(00C1,f1c1)", {{0x00, 0xC1}, {0xF1, 0xC1}}, "two bytes at one place, any case"},
      {"ALTSEQ CODE=(8141,\n 8242)", {{0x81, 0x41}, {0x82, 0x42}}, "continued on the next line"},
      {"ALTSEQ CODE=(4141)", {{0x41, 0x41}}, "a byte at its own place"},
      {"ALTSEQ CODE=(FF00,00FF)", {{0xFF, 0x00}, {0x00, 0xFF}}, "two bytes swapped"},
  };
  for (const auto& c : cases) {
    const JobStatements job = Parse({c.statement});
    // Stops the test here on a missing table, since the comparison below dereferences it.
    ASSERT_TRUE(job.altseq) << c.why;
    ByteTable expected = IdentityTable();
    // For C1F1 this sets expected[0xC1] to 0xF1 and leaves the other 255 bytes at their own
    // places, so an entry that moved a further byte fails the comparison of whole tables.
    for (const auto& [byte, place] : c.moved) expected[byte] = static_cast<uint8_t>(place);
    EXPECT_TRUE(job.altseq->table == expected) << c.why;
  }
  EXPECT_FALSE(Parse({"SORT FIELDS=(1,2,AQ,A)"}).altseq) << "no ALTSEQ: no table of its own";
}

TEST(AlternateSequenceTest, RefusesWhatIsNoEntry) {
  const struct {
    std::vector<std::string> texts;
    const char* message;
  } cases[] = {
      {{"ALTSEQ CODE=(614)"},
       "expected four hex digits ffpp (byte ff collates as byte pp), found '614'"},
      {{"ALTSEQ CODE=(61414)"}, "found '61414'"},
      {{"ALTSEQ CODE=(61 41)"}, "found '61'"},
      {{"ALTSEQ CODE=(6G41)"}, "found '6G41'"},
      {{"ALTSEQ CODE=(X'6141')"}, "expected four hex digits ffpp"},
      {{"ALTSEQ CODE=(+6141)"}, "found '+6141'"},
      {{"ALTSEQ CODE=()"}, "expected four hex digits ffpp"},
      {{"ALTSEQ CODE=(6141,6142)"}, "column 19: the place of X'61' is given twice"},
      {{"ALTSEQ CODE=(6141)", "ALTSEQ CODE=(6242)"}, "ALTSEQ is given twice"},
      {{"ALTSEQ CODE=(6141"}, "this '(' is not closed"},
      {{"ALTSEQ CODE=6141"}, "expected '('"},
      {{"ALTSEQ FIELDS=(6141)"}, "expected CODE"},
      {{"OUTREC BUILD=(1,2,AQ)"}, "to write bytes through the ALTSEQ table give p,l,TRAN=ALTSEQ"},
  };
  for (const auto& c : cases) {
    // Stays in place when the statement parses without an error; no expected text occurs in it, so
    // the case then fails and prints it.
    std::string message = "(no error)";
    try {
      Parse(c.texts);
    } catch (const StatementError& error) {
      message = error.what();
    }
    // A part of the message is enough. Column 19 in the case of the repeated byte is where the
    // second entry, 6142, starts.
    EXPECT_NE(message.find(c.message), std::string::npos) << c.message << "\n got: " << message;
  }
}

TEST(AlternateSequenceTest, TranAltseqWritesTheMappedBytes) {
  const char* const table = "ALTSEQ CODE=(6141,6242,2458)";  // a, b as A, B; '$' as 'X'
  const struct {
    const char* statement;
    const char* altseq;
    const char* record;
    const char* built;
  } cases[] = {
      {"OUTREC BUILD=(1,4,TRAN=ALTSEQ)", table, "ab$c", "ABXc"},
      {"OUTREC BUILD=(1,4,TRAN=ALTSEQ)", "", "ab$c", "ab$c"},  // no ALTSEQ: bytes as they are
      {"OUTREC BUILD=(3,2,TRAN=ALTSEQ,C'|',1,2)", table, "ab$c", "Xc|ab"},
      {"OUTREC OVERLAY=(2:2,2,TRAN=ALTSEQ)", table, "ab$c", "aBXc"},
      {"OUTREC IFTHEN=(WHEN=(4,1,CH,EQ,C'c'),OVERLAY=(1:1,1,TRAN=ALTSEQ))", table, "ab$c", "Ab$c"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> texts{c.statement};
    // An empty altseq adds no source at all, which is how the case without a table is made.
    if (*c.altseq != '\0') texts.push_back(c.altseq);
    JobStatements job = Parse(texts);
    UseAlternateSequence(job);
    const RecordBuild build(*job.outrec, 4, "the record");
    // The question marks occur in no expected result, so an output byte that Apply left unwritten
    // would show up.
    std::string out(build.outputLength(), '?');
    // For OVERLAY=(2:2,2,TRAN=ALTSEQ) the bytes b$ become BX and go back to positions 2 and 3,
    // while a and c keep their places: aBXc.
    build.Apply(reinterpret_cast<const uint8_t*>(c.record), reinterpret_cast<uint8_t*>(out.data()));
    EXPECT_EQ(out, c.built) << c.statement << " " << c.altseq;
  }
}

}  // namespace
}  // namespace fixrec::batch
