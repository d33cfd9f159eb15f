// The control statements of one job as parsed: what each says, where it stands in its
// control text (for messages), not yet checked against record lengths (see job_plan.h).
#ifndef FIXREC_BATCH_JOB_STATEMENTS_H
#define FIXREC_BATCH_JOB_STATEMENTS_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/alternate_sequence.h"
#include "batch/control_text.h"
#include "batch/date_format.h"
#include "batch/field_format.h"
#include "batch/field_value.h"
#include "batch/report/report_statements.h"
#include "batch/smf_format.h"

namespace fixrec::batch {

// A field of a record: position (from 0; the statements count from 1), length, format.
struct FieldRef {
  size_t position = 0;
  size_t length = 0;
  FieldFormat format = FieldFormat::Characters;
  TextPlace place;
  DateFormat date = DateFormat::None;  // a date format (format is then Characters)
  int centuryStart = 1900;             // date: the first year of CENTWIN's window
  SmfFormat smf = SmfFormat::None;     // a reformatting item's DT1-DT3 or TM1-TM4
};

enum class CompareOperator {
  Equal,
  NotEqual,
  Greater,
  GreaterEqual,
  Less,
  LessEqual,
  // Bit tests of a field against an X'...' mask: every mask bit on (BO, ALL), every mask
  // bit off (BZ, NONE), some on and some off (BM, MIXED), and their negations.
  BitsOn,
  BitsOff,
  BitsMixed,
  NotBitsOn,
  NotBitsOff,
  NotBitsMixed,
};

// The right side of a comparison: another field, a constant, NUM (the field holds a
// valid number of its format), a bit pattern B'...' or a date Y'...'. A list of constants is read
// as comparisons joined by OR (EQ) or AND (NE).
struct Operand {
  enum class Kind { Field, Characters, Hex, Decimal, Numeric, Bits, Date };
  Kind kind = Kind::Field;
  FieldRef field;     // Kind::Field
  std::string bytes;  // Characters, Hex; Bits: the digits 0, 1 and . (any); Date: digits
  Int128 value = 0;   // Decimal; Date: 1 when the digits begin with a four-digit year
  TextPlace place;
};

// A condition: one comparison, or AND / OR over two or more conditions.
struct Condition {
  enum class Kind { Compare, And, Or };
  Kind kind = Kind::Compare;
  FieldRef left;
  bool substring = false;  // SS: the constant found anywhere in the field (or the field in it)
  CompareOperator op = CompareOperator::Equal;
  Operand right;
  std::vector<Condition> operands;  // And, Or
  // Compare of AQ fields: the ALTSEQ table (set as the job is planned; none: the identity)
  const ByteTable* collation = nullptr;
};

// How a numeric value is written into a new record: edited as text by a mask, or converted
// to a numeric format. Without either, M0 edits it.
struct NumericOutput {
  enum class Kind { Mask, Convert };
  Kind kind = Kind::Mask;
  std::string mask;                     // Mask: a predefined mask name (M0-M26), or empty
  std::string pattern;                  // Mask: EDIT=(pattern) when no name is given
  std::array<std::string, 4> signs;     // SIGNS=: leading +, leading -, trailing +, trailing -
  std::array<bool, 4> signGiven{};      // which of them SIGNS= gave
  FieldFormat to = FieldFormat::Zoned;  // Convert: TO=
  std::optional<size_t> length;         // LENGTH=
};

// An arithmetic expression over numeric fields and decimal constants (ADD, SUB, MUL, DIV,
// MOD, MIN, MAX, parentheses), as a tree.
struct Arithmetic {
  enum class Kind { Field, Constant, Add, Sub, Mul, Div, Mod, Min, Max };
  Kind kind = Kind::Constant;
  FieldRef field;                    // Field
  Int128 value = 0;                  // Constant
  std::vector<Arithmetic> operands;  // the two operands of an operator
  TextPlace place;
};

// p,m,Yxx with TOJUL=, TOGREG=, WEEKDAY=, DT= or DTNS=: the date of a field written anew;
// p,m,Y2x alone (Widen): its digits as characters, the year widened to four digits.
struct DateConversion {
  // Difference: DATEDIFF with `other`, the days between as C'sddddddd'
  enum class Kind { Julian, Gregorian, Weekday, Ordered, Widen, Difference };
  Kind kind = Kind::Gregorian;
  FieldRef field;                    // its date format set
  DateFormat to = DateFormat::None;  // Julian, Gregorian: TOJUL=, TOGREG=
  std::string separator;             // Julian, Gregorian: (s); Ordered: DT='s separator
  std::string order;                 // Ordered: M, D, Y (yy) and 4 (yyyy), as DT=(DM4/)
  enum class Weekday { Char3, Char9, Digit1 };
  Weekday weekday = Weekday::Char3;  // Weekday
  // Date arithmetic before the date is written: ADDDAYS/SUBDAYS, ADDMONS/SUBMONS,
  // ADDYEARS/SUBYEARS by `amount` (negative to subtract), NEXTDday/PREVDday (`amount` the
  // week day, 0 for Sunday), LASTDAYW/M/Q/Y.
  enum class Shift {
    None,
    Days,
    Months,
    Years,
    NextWeekday,
    PreviousWeekday,
    LastOfWeek,
    LastOfMonth,
    LastOfQuarter,
    LastOfYear
  };
  Shift shift = Shift::None;
  int64_t amount = 0;
  FieldRef other;  // Difference: the date counted from
};

// One item of INREC, OUTREC or an OUTFIL's BUILD (and of an OVERLAY or IFTHEN clause).
struct BuildItem {
  enum class Kind {
    Copy,       // p,l: bytes copied from the record
    Constant,   // C'..', X'..', nX, nZ, a date or time constant: `bytes`
    Column,     // c: the next item starts at column c (blanks fill up to it)
    Seqnum,     // SEQNUM,n,f with START=, INCR=, RESTART=(p,l)
    Numeric,    // p,l,f (or arithmetic) edited or converted: `numeric`
    Translate,  // p,l,TRAN=LTOU|UTOL
    Change,     // p,l,CHANGE=(v,find,set,...),NOMATCH=(...)
    Date,       // p,m,Yxx,TOJUL=|TOGREG=|WEEKDAY=|DT=|DTNS=, or p,m,Y2x: `date`
  };
  Kind kind = Kind::Constant;
  size_t position = 0;  // Copy, Translate, Change: from 0
  size_t length = 0;    // Copy, Translate, Change; Seqnum: digits or bytes
  bool toEnd = false;   // Copy: p alone, the last item: from p to the record's end (VB)
  size_t column = 0;    // Column: from 0
  std::string bytes;    // Constant
  bool text = false;    // Constant: C'..', X blanks or a date or time, in the records' charset
  // Numeric: the value (a field or an expression) and how it is written.
  Arithmetic value;
  NumericOutput numeric;
  // Seqnum
  FieldFormat format = FieldFormat::Zoned;
  Int128 start = 1;
  Int128 increment = 1;
  std::optional<FieldRef> restart;
  // Translate: letters to capitals or small letters, TRAN=ETOA / TRAN=ATOE, or
  // TRAN=ALTSEQ through the ALTSEQ table
  enum class Translation { LowerToUpper, UpperToLower, EbcdicToAscii, AsciiToEbcdic, Alternate };
  Translation translation = Translation::LowerToUpper;
  // Translate: the byte table of ETOA or ATOE (set with the records' character set), or
  // of ALTSEQ (set as the job is planned)
  const std::array<uint8_t, 256>* table = nullptr;
  // Change: pairs of (find, set); set may copy a field (setField)
  struct ChangePair {
    std::string find;
    std::string set;  // as written; blanks (C'..') or zeros (X'..') fill it to `width`
    std::optional<FieldRef> setField;
    bool findText = false;  // C'..', in the records' character set
    bool setText = false;
  };
  size_t width = 0;  // Change: the new field's length
  std::vector<ChangePair> changes;
  std::optional<ChangePair> noMatch;  // NOMATCH=(C'..') or (p,l); absent: no match is an error
  DateConversion date;                // Date
  TextPlace place;
};
using BuildList = std::vector<BuildItem>;

// FINDREP=(IN=..,OUT=.. | INOUT=(in,out,...),STARTPOS=,ENDPOS=,DO=)
struct FindReplace {
  std::vector<std::pair<std::string, std::string>> pairs;  // find, replacement
  std::vector<std::array<bool, 2>> text;  // per pair: find, replacement written as C'..'
  size_t startPosition = 0;               // from 0
  std::optional<size_t> endPosition;      // from 0, inclusive
  std::optional<uint64_t> most;           // DO=
  TextPlace place;
};

// How one clause of a reformat makes its record.
struct Reformat {
  enum class Kind { Build, Overlay, FindReplace };
  Kind kind = Kind::Build;
  BuildList items;          // Build, Overlay
  FindReplace findReplace;  // FindReplace
  TextPlace place;
};

// IFTHEN=(WHEN=INIT|(cond)|NONE, BUILD|OVERLAY|FINDREP=(...), HIT=NEXT)
struct IfThenClause {
  enum class When { Init, Condition, None };
  When when = When::Init;
  Condition condition;  // When::Condition
  Reformat reformat;
  bool hitNext = false;
  TextPlace place;
};

struct SortField {
  FieldRef field;
  bool descending = false;
};

enum class Ordering { Sort, Merge, Copy };

struct OrderStatement {
  Ordering ordering = Ordering::Sort;  // Copy: FIELDS=COPY
  std::vector<SortField> fields;       // empty for Copy
  TextPlace place;                     // of the statement's name
};

struct SelectStatement {
  bool omit = false;
  Condition condition;
  TextPlace place;
};

struct SumStatement {
  std::vector<FieldRef> fields;  // empty: FIELDS=NONE
  bool xsum = false;             // XSUM: the dropped records go to the output SORTXSUM
  TextPlace place;
};

// INREC, OUTREC, or an OUTFIL's reformat: one reformat, or IFTHEN clauses.
struct BuildStatement {
  std::optional<Reformat> reformat;
  std::vector<IfThenClause> clauses;   // IFTHEN=, in order
  std::optional<size_t> outputLength;  // IFOUTLEN=
  TextPlace place;
};

// How an OUTFIL deals its records among its outputs: each record to every output, or
// SPLITBY=n (SPLIT is SPLITBY=1) n at a time to each in turn, or SPLIT1R=n: n to each,
// the rest to the last.
struct OutfilSplit {
  enum class Kind { None, Rotate, FirstThenLast };
  Kind kind = Kind::None;
  uint64_t count = 1;
};

// Which of the records an OUTFIL receives (counted from 1) it writes: STARTREC to
// ENDREC; of those, SAMPLE=(every, take) keeps the first `take` of each `every`; ACCEPT
// writes at most that many of the records INCLUDE/OMIT kept.
struct OutfilRange {
  uint64_t startRecord = 1;
  std::optional<uint64_t> endRecord;
  uint64_t sampleEvery = 1;
  uint64_t sampleTake = 1;
  std::optional<uint64_t> accept;
};

// One byte of VLFILL= or VLTRIM=: C'x' (in the records' charset) or X'hh'.
struct ByteOperand {
  std::string byte;
  bool text = false;
  TextPlace place;
};

enum class EmptyOutfil;  // below: what an output that receives no record makes of the run

// IFTRAIL=(HD=YES,TRLID=(cond),TRLUPD=(c:COUNT,c:TOT=(p,l,f),...)): with HD=YES the first
// record is a header, written as it is; the last record, when it meets TRLID, is the
// trailer, written with the updated fields at their columns (counting the records between
// that the OUTFIL wrote); neither passes through the OUTFIL's selection or BUILD.
struct TrailerUpdate {
  bool header = false;
  Condition trailer;
  ReportLine updates;            // columns, each followed by a statistic
  std::vector<FieldRef> fields;  // the fields the statistics read
  TextPlace place;
};

struct OutfilStatement {
  std::vector<std::string> names;  // FNAMES or FILES (SORTOFnn), in capitals; none: SORTOUT
  std::optional<SelectStatement> select;
  std::optional<BuildStatement> build;
  // VTOF (or CONVERT): VB records written as fixed-length ones; FTOV: fixed-length
  // records written as VB ones.
  enum class Conversion { None, ToFixed, ToVariable };
  Conversion conversion = Conversion::None;
  std::optional<ByteOperand> fill;  // VLFILL=
  std::optional<ByteOperand> trim;  // VLTRIM=
  bool save = false;
  OutfilRange range;
  OutfilSplit split;
  std::optional<ReportStatement> report;       // headers, trailers, sections, LINES=, ...
  std::optional<EmptyOutfil> emptyOutfil;      // this OUTFIL's NULLOFL=, over OPTION NULLOFL=
  std::optional<TrailerUpdate> trailerUpdate;  // IFTRAIL=
  TextPlace place;
};

// The output an OUTFIL without FNAMES or FILES writes: the main output (-o).
inline constexpr std::string_view MainOutputName = "SORTOUT";

// OPTION NULLOFL=: what an OUTFIL output that receives no record makes of the run. Every
// output is written either way, empty ones included, except with Error.
enum class EmptyOutfil { Success, Warning, Error };

struct CountOption {
  uint64_t value = 0;
  TextPlace place;
};

struct JoinStatements;  // batch/join/join_statements.h

struct JobStatements {
  std::optional<OrderStatement> order;
  std::optional<CountOption> skipRecords;  // SKIPREC
  std::optional<CountOption> stopAfter;    // STOPAFT
  std::optional<TextPlace> copyOption;     // OPTION COPY
  std::optional<CountOption>
      centuryWindow;  // CENTWIN=: the first year of a two-digit year's century
  // VLSHRT: a variable-length record too short for a sort field has the field padded
  // with binary zeros, instead of being an error (NOVLSHRT, the default).
  bool padShortRecords = false;
  std::optional<SelectStatement> select;  // INCLUDE or OMIT
  std::optional<BuildStatement> inrec;
  std::optional<BuildStatement> outrec;
  std::optional<SumStatement> sum;
  std::vector<OutfilStatement> outfils;
  EmptyOutfil emptyOutfil = EmptyOutfil::Success;  // NULLOFL=RC0, RC4 or RC16
  std::optional<AlternateSequence> altseq;         // ALTSEQ CODE=
  // JOINKEYS, JOIN and REFORMAT: the job's records are those of a join (null: none).
  std::shared_ptr<const JoinStatements> join;
};

// The operands of OPTION that change nothing in fixrec: accepted and ignored.
const std::vector<std::string_view>& IgnoredOptionOperands();

// Parses the control texts in order into one job's statements. The sources must outlive
// the result (its places point into them). Throws StatementError naming the place and
// what was expected: a token out of place, an unknown statement, operand, format or
// operator, a statement given twice (only OPTION and OUTFIL may repeat), both INCLUDE and
// OMIT, a number out of range, a field without a format.
// With symbols, their names stand for their fields and constants.
struct SymbolTable;
JobStatements ParseStatements(const std::vector<ControlSource>& sources,
                              const SymbolTable* symbols = nullptr);

}  // namespace fixrec::batch

#endif  // FIXREC_BATCH_JOB_STATEMENTS_H
