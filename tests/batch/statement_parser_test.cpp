// The control statement parser: what it reads from the dialect, and the message (line,
// column, what was expected) for each kind of bad statement.
#include <gtest/gtest.h>

#include <string>

#include "batch/job_statements.h"
#include "batch/symbols.h"

namespace fixrec::batch {
namespace {

JobStatements Parse(const std::string& text) {
  const std::vector<ControlSource> sources{{"control", text}};
  return ParseStatements(sources);
}

// Turns a refusal into its message, so that the tests can search it with find(). Text that parses
// gives the marker "(no error)", which doubles as the expected value where a statement must be
// accepted. Only StatementError is caught: another exception type fails the test instead of
// passing for a parser message.
std::string ErrorOf(const std::string& text) {
  try {
    Parse(text);
  } catch (const StatementError& error) {
    return error.what();
  }
  return "(no error)";
}

TEST(StatementParserTest, ReadsSortFieldsWithFormatsOrDefaultFormat) {
  // Lower-case words and a blank after a comma inside the parentheses are part of the case: both
  // must read like the upper-case, unspaced form.
  const JobStatements job = Parse(" sort fields=(1,5,ch,a, 7,2,PD,D)\n");
  ASSERT_TRUE(job.order);
  // The size is asserted, not just expected, because the lines below index into the list.
  ASSERT_EQ(job.order->fields.size(), 2u);
  // Statements count positions from 1 and the parsed field counts from 0, so position 1 is stored
  // as 0. Lengths are stored as written.
  EXPECT_EQ(job.order->fields[0].field.position, 0u);
  EXPECT_EQ(job.order->fields[0].field.length, 5u);
  EXPECT_FALSE(job.order->fields[0].descending);
  EXPECT_EQ(job.order->fields[1].field.format, FieldFormat::Packed);
  EXPECT_TRUE(job.order->fields[1].descending);

  // The field 3,4,A names no format and takes BI from the FORMAT= that comes after it, so a
  // missing format cannot be refused until the whole statement has been read.
  const JobStatements withDefault = Parse("SORT FIELDS=(3,4,A),FORMAT=BI");
  EXPECT_EQ(withDefault.order->fields[0].field.format, FieldFormat::UnsignedBe);
  // FIELDS=COPY has no list of fields; it shows in the ordering alone.
  EXPECT_EQ(Parse("SORT FIELDS=COPY").order->ordering, Ordering::Copy);
  // MERGE fills the same order member as SORT. The format name uint-be gives the same UnsignedBe
  // as BI does above.
  EXPECT_EQ(Parse("MERGE FIELDS=(1,2,uint-be,A)").order->fields[0].field.format,
            FieldFormat::UnsignedBe);
}

TEST(StatementParserTest, AndBindsTighterThanOr) {
  // Written without inner parentheses as A OR B AND C, this must become A OR (B AND C): an Or root
  // whose operands are the first comparison and an And of the other two. Reading strictly from
  // left to right would put And at the root instead.
  const JobStatements job =
      Parse("INCLUDE COND=(1,1,CH,EQ,C'A',OR,2,1,CH,EQ,C'B',AND,3,1,CH,EQ,C'C')");
  const Condition& root = job.select->condition;
  ASSERT_EQ(root.kind, Condition::Kind::Or);
  ASSERT_EQ(root.operands.size(), 2u);
  EXPECT_EQ(root.operands[0].kind, Condition::Kind::Compare);
  EXPECT_EQ(root.operands[1].kind, Condition::Kind::And);

  // Here the parentheses turn the grouping round, so And is the root. No comparison names a
  // format, and the FORMAT=CH after the condition serves them all. The last one, 3,1,EQ,3,1,
  // compares a field with a field, so its right operand is a Field and not a constant. OMIT uses
  // the same select member as INCLUDE, with the omit flag set.
  const JobStatements grouped =
      Parse("OMIT COND=((1,1,EQ,C'A',OR,2,1,EQ,C'B'),AND,3,1,EQ,3,1),FORMAT=CH");
  EXPECT_TRUE(grouped.select->omit);
  EXPECT_EQ(grouped.select->condition.kind, Condition::Kind::And);
  EXPECT_EQ(grouped.select->condition.operands[1].right.kind, Operand::Kind::Field);
}

TEST(StatementParserTest, ReadsConstantsAndBuildItems) {
  // Each constant yields bytes that are ready to write: a doubled quote stands for one, a count
  // repeats what follows it (2C'ab' is abab, 3X three blanks, 2Z two zero bytes), and X is a blank
  // unless a quote follows, which makes it hex. The pair 1,3 is a single copy item, which gives
  // seven items in all.
  const JobStatements job = Parse(
      "INREC BUILD=(1,3,C'it''s',2C'ab',X,3X,X'00FF',2Z)\n"
      "INCLUDE COND=(1,2,ZD,GT,-15)");
  ASSERT_TRUE(job.inrec->reformat);
  const BuildList& items = job.inrec->reformat->items;
  ASSERT_EQ(items.size(), 7u);
  EXPECT_EQ(items[0].kind, BuildItem::Kind::Copy);
  EXPECT_EQ(items[1].bytes, "it's");
  EXPECT_EQ(items[2].bytes, "abab");
  EXPECT_EQ(items[3].bytes, " ");
  EXPECT_EQ(items[4].bytes, "   ");
  // The explicit length 2 is needed because the constant starts with a zero byte; built from the
  // bare literal, the expected string would be empty.
  EXPECT_EQ(items[5].bytes, std::string("\x00\xFF", 2));
  EXPECT_EQ(items[6].bytes, std::string(2, '\0'));
  // The cast gives gtest a plain integer to compare and print. Constants may have up to 31 digits,
  // more than a long long holds, but -15 fits.
  EXPECT_EQ(static_cast<long long>(job.select->condition.right.value), -15);
}

TEST(StatementParserTest, ContinuesAfterATrailingCommaAndSkipsComments) {
  // A comment line between a trailing comma and the next operands must not end the statement. The
  // two OPTION statements add to one another, one giving SKIPREC and the other STOPAFT, while each
  // OUTFIL becomes an entry of its own, in the order written.
  const JobStatements job = Parse(
      "* a comment line\n"
      "  SORT FIELDS=(1,2,CH,A,\n"
      "* a comment inside the statement\n"
      "               3,2,CH,D)\n"
      "  OPTION EQUALS,SKIPREC=2\n"
      "  OPTION STOPAFT=10\n"
      "  OUTFIL FNAMES=(one,Two),INCLUDE=(1,1,CH,EQ,C'x'),\n"
      "         BUILD=(1,4)\n"
      "  OUTFIL FNAMES=REST,SAVE\n");
  EXPECT_EQ(job.order->fields.size(), 2u);
  EXPECT_EQ(job.skipRecords->value, 2u);
  EXPECT_EQ(job.stopAfter->value, 10u);
  ASSERT_EQ(job.outfils.size(), 2u);
  // Names are folded to upper case: one and Two are stored as ONE and TWO.
  EXPECT_EQ(job.outfils[0].names, (std::vector<std::string>{"ONE", "TWO"}));
  EXPECT_TRUE(job.outfils[0].build);
  EXPECT_TRUE(job.outfils[1].save);
}

TEST(StatementParserTest, ReadsOutfilNamesRangesAndSplits) {
  // Covers the long and the short form of the same operands: SAMPLE=(4,2) takes 2 records of every
  // 4 and SAMPLE=3 takes 1 of every 3, while SPLIT alone means the same as SPLITBY=1.
  const JobStatements job = Parse(
      "  OPTION NULLOFL=RC4\n"
      "  OUTFIL FILES=(1,02,a),STARTREC=3,ENDREC=9,SAMPLE=(4,2),ACCEPT=5,SPLITBY=2\n"
      "  OUTFIL FILES=7,SAMPLE=3,ACCEPT=ALL,SPLIT\n"
      "  OUTFIL SPLIT1R=4\n");
  EXPECT_EQ(job.emptyOutfil, EmptyOutfil::Warning);
  ASSERT_EQ(job.outfils.size(), 3u);
  const OutfilStatement& first = job.outfils[0];
  // Each FILES value is appended to SORTOF as characters, not as a number, so 02 keeps its zero
  // and differs from 2. The letter is folded to upper case.
  EXPECT_EQ(first.names, (std::vector<std::string>{"SORTOF1", "SORTOF02", "SORTOFA"}));
  EXPECT_EQ(first.range.startRecord, 3u);
  EXPECT_EQ(first.range.endRecord, std::optional<uint64_t>(9));
  EXPECT_EQ(first.range.sampleEvery, 4u);
  EXPECT_EQ(first.range.sampleTake, 2u);
  EXPECT_EQ(first.range.accept, std::optional<uint64_t>(5));
  EXPECT_EQ(first.split.kind, OutfilSplit::Kind::Rotate);
  EXPECT_EQ(first.split.count, 2u);
  const OutfilStatement& second = job.outfils[1];
  EXPECT_EQ(second.names, (std::vector<std::string>{"SORTOF7"}));
  EXPECT_EQ(second.range.sampleEvery, 3u);
  EXPECT_EQ(second.range.sampleTake, 1u);
  // ACCEPT=ALL is stored as no limit at all, the same as leaving ACCEPT out, and not as some very
  // large number.
  EXPECT_FALSE(second.range.accept);
  EXPECT_EQ(second.split.kind, OutfilSplit::Kind::Rotate);
  EXPECT_EQ(second.split.count, 1u);
  // Without FNAMES or FILES an OUTFIL writes the main output.
  EXPECT_EQ(job.outfils[2].names, (std::vector<std::string>{"SORTOUT"}));
  EXPECT_EQ(job.outfils[2].split.kind, OutfilSplit::Kind::FirstThenLast);
  EXPECT_EQ(job.outfils[2].split.count, 4u);
}

// One deck that must parse, with the number of sort fields expected from it. The count shows
// whether the statement stopped at a remark or went on to the next line.
struct DeckCase {
  const char* text;
  size_t sortFields;  // of the SORT statement read
  const char* why;
};

TEST(StatementParserTest, ReadsRemarksAndCardsAsDecksHoldThem) {
  // The statement takes 24 characters and the 48 blanks bring it to column 72, so the eight digits
  // fill columns 73 to 80. The string is a named local because the table keeps only its c_str(),
  // which must stay valid until the loop has finished.
  const std::string card = "  SORT FIELDS=(1,2,CH,A)" + std::string(48, ' ') + "00010000";
  const DeckCase cases[] = {
      {"  SORT FIELDS=(1,2,CH,A)   sort by the key", 1, "a remark after complete operands"},
      {"  SORT FIELDS=(1,2,CH,A,   - the key\n   3,1,CH,D)", 2,
       "a remark after a comma: the statement goes on"},
      {"  SORT FIELDS=(1, 2, CH, A)", 1, "blanks after commas are still blanks"},
      {"  SORT FIELDS = (1,2,CH,A)", 1, "blanks before = and after it"},
      {"  SORT FIELDS=(1,2,CH,A) , EQUALS", 1, "a comma after the blank goes on"},
      {card.c_str(), 1, "columns 73-80 of a card are its sequence number"},
      {"* a comment\n  SORT FIELDS=(1,2,A),FORMAT=CH", 1, "a comment line, FORMAT= after FIELDS="},
      {"  SORT FORMAT=CH,FIELDS=(1,2,A,3,1,D),EQUALS,SKIPREC=2", 2, "FORMAT= before FIELDS="},
  };
  for (const DeckCase& c : cases) {
    // Parse throws on a refused deck, so a remark read as an operand by mistake fails the test
    // here, before the fields are counted.
    const JobStatements job = Parse(c.text);
    ASSERT_TRUE(job.order) << c.why;
    EXPECT_EQ(job.order->fields.size(), c.sortFields) << c.why;
  }
  // The sequence field of a card after a trailing comma: ignored on a card, so the
  // statement goes on; a line of 81 characters is no card, and the digits are read.
  std::string continued = "  SORT FIELDS=(1,2,CH,A,";
  // This text is also 24 characters long, so filling it to 72 puts whatever is appended at column
  // 73. Eight digits then make a line of exactly 80 characters, nine make one of 81.
  continued.resize(72, ' ');
  EXPECT_EQ(Parse(continued + "00010000\n  3,1,CH,D)").order->fields.size(), 2u);
  EXPECT_NE(ErrorOf(continued + "000100001\n  3,1,CH,D)"), "(no error)");
}

// A symbols file, a statement that uses it, and the same statement with the symbols written out by
// hand. Both statements are parsed and compared, so the expected values need not be spelled out
// field by field.
struct SymbolCase {
  const char* symbols;
  const char* statement;
  const char* same;  // the statement written without symbols
  const char* why;
};

// Symbols stand for their fields and constants: a statement with them parses as the same
// statement written out.
TEST(StatementParserTest, SymbolsStandForTheirFieldsAndConstants) {
  // In the third case F covers bytes 1 and 2, which leaves the next position at 3; SKIP,3 moves it
  // to 6, where G lands. POSITION,F then sets it back to 1, where H starts. G has a format of its
  // own, and H too, so FORMAT=CH changes neither.
  const SymbolCase cases[] = {
      {"KEY,1,4,CH\nAMOUNT,*,3,PD", "SORT FIELDS=(AMOUNT,D,KEY,A)",
       "SORT FIELDS=(5,3,PD,D,1,4,CH,A)", "* is the position after the previous field"},
      {"A1,5,2,ZD\nA2,=,1", "SORT FIELDS=(A2,A),FORMAT=BI", "SORT FIELDS=(5,1,A),FORMAT=BI",
       "= is the previous field's position; no format of its own"},
      {"F,1,2\nSKIP,3\nG,*,1,CH\nPOSITION,F\nH,*,1,CH", "SORT FIELDS=(G,A,H,D),FORMAT=CH",
       "SORT FIELDS=(6,1,A,1,1,D),FORMAT=CH", "SKIP and POSITION move the next position"},
      {"NY,C'NY'\nST,1,2,CH  the state", "INCLUDE COND=(ST,EQ,NY)",
       "INCLUDE COND=(1,2,CH,EQ,C'NY')", "a constant symbol; a remark in the symbols file"},
  };
  for (const SymbolCase& c : cases) {
    const ControlSource symbolSource{"symbols", c.symbols};
    // The symbols are read into a table first, and ParseStatements gets a pointer to it. The table
    // must therefore outlive that call.
    const SymbolTable symbols = ReadSymbols(symbolSource);
    const std::vector<ControlSource> sources{{"control", c.statement}};
    const JobStatements job = ParseStatements(sources, &symbols);
    const JobStatements same = Parse(c.same);
    // The written-out statement decides which part is compared: its sort fields if it has an
    // order, otherwise its condition. A new case with any other statement would reach the branch
    // for conditions and needs a branch of its own.
    if (same.order) {
      ASSERT_TRUE(job.order) << c.why;
      // Both lists must have the same size before the loop, which runs over one and indexes both.
      ASSERT_EQ(job.order->fields.size(), same.order->fields.size()) << c.why;
      for (size_t i = 0; i < same.order->fields.size(); ++i) {
        EXPECT_EQ(job.order->fields[i].field.position, same.order->fields[i].field.position)
            << c.why;
        EXPECT_EQ(job.order->fields[i].field.length, same.order->fields[i].field.length) << c.why;
        EXPECT_EQ(job.order->fields[i].field.format, same.order->fields[i].field.format) << c.why;
        EXPECT_EQ(job.order->fields[i].descending, same.order->fields[i].descending) << c.why;
      }
    } else {
      ASSERT_TRUE(job.select) << c.why;
      EXPECT_EQ(job.select->condition.left.position, same.select->condition.left.position);
      EXPECT_EQ(job.select->condition.right.bytes, same.select->condition.right.bytes);
    }
  }
  // Lines of a symbols file that must be refused, each with a part of the message. Some entries
  // give line and column to pin the place; the shorter ones check the wording only.
  const struct {
    const char* symbols;
    const char* message;
  } refusals[] = {
      {"A,1,2,CH", "line 1, column 1: 'A' is a word of the statements, not a symbol"},
      {"K,1,2\nK,3,1", "line 2, column 1: the symbol 'K' is given twice"},
      {"K,0,2", "expected a position from 1"},
      // positions and lengths read by the program's one number reader, the line named
      {"J,1,2\nK,99999999999999999999999,2", "line 2, column 3: expected a position from 1 to"},
      {"K,1,1000000000000", "line 1, column 5: expected a length from 1 to"},
      {"K,1,+2", "line 1, column 5: expected a length, found"},
      {"POSITION,-3", "line 1, column 10: expected a position, found '-3'"},
      {"SKIP,0", "line 1, column 6: expected a count of bytes from 1 to"},
      {"POSITION,NOPE", "unknown symbol 'NOPE'"},
      {"K,1,2,QQ", "expected a format"},
  };
  for (const auto& r : refusals) {
    // Starts as the marker for success, so a line that is wrongly accepted fails the search below
    // and the output shows "(no error)".
    std::string message = "(no error)";
    try {
      ReadSymbols({"symbols", r.symbols});
    } catch (const StatementError& error) {
      message = error.what();
    }
    EXPECT_NE(message.find(r.message), std::string::npos) << message;
  }
}

TEST(StatementParserTest, VlshrtPadsShortRecordsAndTheLastOptionWins) {
  // VLSHRT and NOVLSHRT may follow one another, in one OPTION or across several, and the later one
  // counts. This differs from options such as SKIPREC or COPY, where a second one is an error.
  const struct {
    const char* text;
    bool pad;
  } cases[] = {
      {"  SORT FIELDS=(5,2,CH,A)\n", false},  // NOVLSHRT is the default
      {"  OPTION VLSHRT\n", true},
      {"  OPTION EQUALS,VLSHRT,STOPAFT=3\n", true},
      {"  OPTION VLSHRT\n  OPTION NOVLSHRT\n", false},
      {"  OPTION NOVLSHRT,VLSHRT\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Parse(c.text).padShortRecords, c.pad);
  }
}

TEST(StatementParserTest, ReadsTheConversionsOfVariableLengthRecords) {
  using Conversion = OutfilStatement::Conversion;
  // VTOF and CONVERT are two spellings of one conversion, to fixed length. VLTRIM is accepted with
  // FTOV and also alone, where it leaves the conversion at None.
  const JobStatements job = Parse(
      "  OUTFIL FNAMES=A,VTOF,BUILD=(5,10),VLFILL=C'*'\n"
      "  OUTFIL FNAMES=B,CONVERT,OUTREC=(1,2)\n"
      "  OUTFIL FNAMES=C,FTOV,VLTRIM=X'40'\n"
      "  OUTFIL FNAMES=D,VLTRIM=C' '\n"
      "  OUTREC BUILD=(1,4,C'*',12)\n");
  ASSERT_EQ(job.outfils.size(), 4u);
  EXPECT_EQ(job.outfils[0].conversion, Conversion::ToFixed);
  ASSERT_TRUE(job.outfils[0].fill);
  EXPECT_EQ(job.outfils[0].fill->byte, "*");
  // The text flag tells a byte written as a character, C'*', from one written in hex, X'40', which
  // is kept exactly as given.
  EXPECT_TRUE(job.outfils[0].fill->text);
  EXPECT_FALSE(job.outfils[0].trim);
  EXPECT_EQ(job.outfils[1].conversion, Conversion::ToFixed);
  EXPECT_EQ(job.outfils[2].conversion, Conversion::ToVariable);
  ASSERT_TRUE(job.outfils[2].trim);
  EXPECT_EQ(job.outfils[2].trim->byte, "\x40");
  EXPECT_FALSE(job.outfils[2].trim->text);
  EXPECT_EQ(job.outfils[3].conversion, Conversion::None);
  EXPECT_EQ(job.outfils[3].trim->byte, " ");
  // A position alone, last: the rest of the record.
  const BuildList& items = job.outrec->reformat->items;
  // The list 1,4,C'*',12 makes three items: a copy with a length, a constant, and a copy from
  // position 12 to the end, stored as 11. Only the last item may leave out its length, as the
  // error cases below show with 5,X.
  ASSERT_EQ(items.size(), 3u);
  EXPECT_FALSE(items[0].toEnd);
  EXPECT_EQ(items[2].kind, BuildItem::Kind::Copy);
  EXPECT_TRUE(items[2].toEnd);
  EXPECT_EQ(items[2].position, 11u);
}

// One statement that must be refused. The message is a fragment searched for inside the full text,
// so a case can check the place and the wording, or the wording alone.
struct ErrorCase {
  const char* text;
  const char* message;  // expected inside the error
  const char* why;
};

TEST(StatementParserTest, NamesThePlaceAndWhatWasExpected) {
  // Columns count from 1 and point at the start of the item refused. In the first case SORT
  // FIELDS=( takes 13 characters, so 1 stands in column 14, 5 in column 16 and QQ in column 18.
  // Where the text runs out after a comma, the column is the one just past that comma: 22
  // characters give column 23.
  const ErrorCase cases[] = {
      {"SORT FIELDS=(1,5,QQ,A)", "line 1, column 18: expected a format or an order",
       "unknown format"},
      {"SORT FIELDS=(1,5,CH)", "line 1, column 20: expected ','", "no order"},
      {"SORT FIELDS=(1,5,A)", "line 1, column 14: this field needs a format",
       "no format and no FORMAT="},
      {"SORT FIELDS=(0,5,CH,A)", "column 14: expected a position from 1", "position 0"},
      {"OPTION EQUALS\nSORT FIELDS=(1,5,CH,A)extra",
       "line 2, column 23: expected the end of the statement, found 'extra'",
       "a word right after the operands, with no blank to start a remark"},
      {"SROT FIELDS=(1,5,CH,A)", "line 1, column 1: expected a statement", "misspelt name"},
      {"SORT FIELDS=(1,5,CH,A)\nSORT FIELDS=(1,5,CH,A)",
       "line 2, column 1: SORT or MERGE is given twice", "statement twice"},
      {"SUM FIELDS=NONE\nSUM FIELDS=NONE", "line 2, column 1: SUM is given twice", "SUM twice"},
      {"INCLUDE COND=(1,1,CH,EQ,C'A')\nOMIT COND=(1,1,CH,EQ,C'A')",
       "line 2, column 1: INCLUDE or OMIT is given twice", "both selections"},
      {"OPTION SKIPREC=1\nOPTION SKIPREC=2", "line 2, column 8: SKIPREC is given twice",
       "option twice"},
      {"INCLUDE COND=(1,1,CH,XX,C'A')", "column 22: expected an operator", "bad operator"},
      {"INCLUDE COND=(1,1,CH,EQ,C'A',AND)", "column 33: expected ','", "dangling AND"},
      {"INCLUDE COND=(1,1,CH,EQ,C'A)", "column 25: this constant has no closing quote",
       "open quote"},
      {"INCLUDE COND=(1,1,CH,EQ,X'ABC')", "column 25: expected an even number of hex digits",
       "odd hex"},
      {"INCLUDE COND=(1,1,CH,EQ,X'GG')", "column 25: expected hex digits", "bad hex digit"},
      {"INREC BUILD=(1,3,Q)", "column 18: unknown symbol 'Q' (expected an item", "bad build item"},
      {"OUTFIL FNAMES=A,FILES=1", "column 17: FNAMES or FILES is given twice",
       "both kinds of name"},
      {"OUTFIL FILES=(1,123)", "column 17: expected a FILES name", "a FILES name of three digits"},
      {"OUTFIL FILES=AB", "expected a FILES name", "a FILES name of two letters"},
      {"OUTFIL STARTREC=5,ENDREC=4", "ENDREC=4 is before STARTREC=5", "an empty range"},
      {"OUTFIL STARTREC=0", "expected a record number from 1", "records count from 1"},
      {"OUTFIL SAMPLE=(2,3)", "m is more than n", "a sample larger than its interval"},
      {"OUTFIL SAMPLE=0", "expected a sampling interval from 1", "a sampling interval of 0"},
      {"OUTFIL SPLIT,SPLITBY=2", "SPLIT, SPLITBY or SPLIT1R is given twice", "two splits"},
      {"OUTFIL SPLIT1R=0", "expected a count of records from 1", "a split of no records"},
      {"OUTFIL ACCEPT=-1", "expected a count of records", "a negative ACCEPT"},
      {"OPTION NULLOFL=RC8", "expected RC0, RC4 or RC16", "an unknown NULLOFL"},
      {"OPTION NULLOFL=RC0,NULLOFL=RC4", "NULLOFL is given twice", "NULLOFL twice"},
      {"OUTFIL FNAMES=A,SAVE,INCLUDE=(1,1,CH,EQ,C'A')", "column 22: SAVE takes the records",
       "SAVE with a condition"},
      {"SORT FIELDS=(1,5,CH,A,", "line 1, column 23: expected a position",
       "continuation that never comes"},
      {"SORT FIELDS=(1,5,CH,A);", "column 23: expected the end of the statement, found ';'",
       "stray character"},
      {"SORT FIELDS=(1,5,CH,A)\x1b]0;x\x07", "unexpected character '\\x1B' (byte 27)",
       "a control byte is shown escaped"},
      {"INCLUDE COND=(1,2,ZD,EQ,12345678901234567890123456789012)",
       "expected a number of at most 31 digits", "constant too long"},
      {"INCLUDE COND=((1,2,CH,EQ,C'AB'),OR,(3,1,CH,EQ,C'C')", "column 14: this '(' is not closed",
       "an unclosed parenthesis is named where it opens"},
      {"SORT FIELDS=(1,2,CH,A),\n\n\n", "line 1, column 24: expected",
       "a trailing comma followed by blank lines, at the statement's line"},
      {"MODS E15=(EXIT1,100)", "MODS is not supported yet", "a later statement"},
      {"INCLUDE COND=(1,2,CH,EQ,C'')", "expected a constant of at least one byte", "C''"},
      {"OUTREC BUILD=(X'')", "expected a constant of at least one byte", "X'' in BUILD"},
      {"OPTION COPY,COPY", "COPY is given twice", "an option twice"},
      {"SORT FIELDS=(1,2,CH,A),FORMAT=CH,FORMAT=BI", "FORMAT is given twice", "FORMAT twice"},
      {"INCLUDE COND=(1,2,CH,GT,(C'A',C'B'))", "a list of constants takes EQ",
       "a list with an order operator"},
      {"OPTION DYNALLOC=(SYSDA", "this '(' is not closed", "an ignored option's value"},
      {"OUTREC BUILD=(DATE5-C)", "column 15: unknown symbol 'DATE5-C'",
       "a name like a date offset"},
      {"OUTREC BUILD=(1,2,ZD,M12,SIGNS=(+,,S:))", "SIGNS takes one character for each sign",
       "a sign of two characters"},
      {"OUTFIL VTOF,FTOV", "column 13: VTOF (CONVERT) or FTOV is given once", "both ways"},
      {"OUTFIL VLFILL=C'AB'", "column 15: expected one byte, C'x' or X'hh'", "two fill bytes"},
      {"OUTFIL VLTRIM=5", "column 15: expected one byte", "a number to trim"},
      {"OUTFIL VLFILL=C' ',VLFILL=X'00'", "column 20: VLFILL is given twice", "VLFILL twice"},
      {"OUTREC BUILD=(1,4,5,X)", "column 21: unknown symbol 'X' (expected a length",
       "a position alone that is not the last item"},
  };
  for (const ErrorCase& c : cases) {
    const std::string message = ErrorOf(c.text);
    EXPECT_NE(message.find(c.message), std::string::npos) << c.why << ": " << message;
  }
}

// Deep nesting used to overflow the stack; it is refused at the first parenthesis too many.
TEST(StatementParserTest, RefusesConditionsNestedTooDeep) {
  // Builds depth parentheses inside the one that COND= itself needs, hence the one extra at the
  // close. The statement is balanced at any depth, so only the nesting limit can refuse it.
  const auto nested = [](size_t depth) {
    return "INCLUDE COND=(" + std::string(depth, '(') + "1,1,CH,EQ,C'A'" +
           std::string(depth + 1, ')');
  };
  EXPECT_EQ(ErrorOf(nested(100)), "(no error)");
  // INCLUDE COND=( fills 14 columns and its own parenthesis does not count towards the 100, so the
  // 101st nested one stands in column 14 + 101 = 115.
  EXPECT_NE(ErrorOf(nested(101)).find("column 115: expected at most 100 nested parentheses"),
            std::string::npos);
  EXPECT_NE(ErrorOf(nested(1000000)).find("nested parentheses"), std::string::npos);
}

TEST(StatementParserTest, QuotesTheLineWithACaretUnderTheColumn) {
  const std::string message = ErrorOf("SORT FIELDS=(1,5,CH,A)\n  SUM FIELDS=(1,2,CH),\n  X=1");
  EXPECT_NE(message.find("control line 3, column 3: expected FIELDS=, FORMAT= or XSUM, found 'X'"),
            std::string::npos)
      << message;
  // The quoted line is indented by four blanks and keeps its own two, so X and the caret below it
  // both follow six blanks.
  EXPECT_NE(message.find("\n      X=1\n      ^"), std::string::npos) << message;
}

}  // namespace
}  // namespace fixrec::batch
