// The parser of control statements: one recursive-descent reader over the tokens of
// each control text. Each grammar rule stands in a comment above the function that reads
// it; `[x]` is optional, `{x}` repeats, `|` separates choices.
#include <algorithm>
#include <cctype>

#include "batch/date_statements.h"
#include "batch/job_statements.h"
#include "batch/join/join_statements.h"
#include "batch/reformat/job_clock.h"
#include "batch/reformat/numeric_edit.h"
#include "batch/symbols.h"
#include "sortlib/sortlib.h"

namespace fixrec::batch {
namespace {

// Largest position, length, repeat count or column accepted.
constexpr uint64_t MaxFieldNumber = 1u << 30;
// A signed 128-bit integer reaches about 1.7 x 10^38, so a number of 31 digits can be built up
// digit by digit without overflow.
constexpr size_t MaxDecimalDigits = 31;
// Parentheses nest at most this deep, so that reading, resolving and testing a condition
// or an expression stays well inside the stack.
constexpr size_t MaxConditionDepth = 100;
// A report's header or trailer has at most the lines of the longest page.
constexpr size_t MaxReportLines = 255;

// OPTION operands that change nothing here (fixrec sizes its own memory and work files,
// lists nothing, and is always stable): accepted with any value and ignored.
constexpr std::string_view IgnoredOptions[] = {
    "AVGRLEN",  "BLKSET", "CINV",    "DSPSIZE",  "DYNALLOC", "DYNSPC",  "EFS",
    "FILSZ",    "FSZEST", "HIPRMAX", "LIST",     "MAINSIZE", "MSGDDN",  "MSGPRT",
    "NOBLKSET", "NOCINV", "NOLIST",  "NOWRKREL", "NOWRKSEC", "ODMAXBF", "RESINV",
    "SIZE",     "SORTDD", "WRKREL",  "WRKSEC",
};

// Statements of the dialect that fixrec does not run yet.
constexpr std::string_view UnsupportedStatements[] = {"MODS", "RECORD", "DEBUG", "ALTER"};
// OUTFIL operands that fixrec does not run yet.
constexpr std::string_view UnsupportedOutfilOperands[] = {"PARSE"};

// Compares the whole token, folding its case but not that of `name`, which must be given in upper
// case. The kind is tested first, so a quoted C'SORT' is not taken for the keyword SORT.
bool Is(const Token& token, std::string_view name) {
  if (token.kind != TokenKind::Name || token.text.size() != name.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(token.text[i])) != name[i]) return false;
  }
  return true;
}

// Works on its own copy, so the token keeps its spelling for messages. The cast to unsigned char
// is needed because toupper is undefined for a negative char.
std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// A field whose format may still come from FORMAT=.
struct PendingField {
  FieldRef field;
  // Set by a format after the field, by SS or by FORMAT=. While it is false, field.format holds a
  // mere default that must not be read as the user's choice.
  bool hasFormat = false;
};

// The date constants' texts: DATE1 yyyymmdd, DATE2 yyyymm, DATE3 yyyyddd, DATE4
// yyyy-mm-dd-hh.mm.ss, with a separator c between the parts for DATE1(c)..DATE3(c).
std::string DateText(int kind, const CalendarTime& t, const std::string& separator) {
  // For 3 January 2027, kind 1 with separator '-' gives 2027-01-03, kind 2 without one gives
  // 202701 and kind 3 gives 2027003. The separator is used for kinds 1 to 3; kind 4 has its own
  // fixed punctuation.
  const std::string year = ZeroFilled(t.year, 4);
  switch (kind) {
    case 1:
      return year + separator + ZeroFilled(t.month, 2) + separator + ZeroFilled(t.day, 2);
    case 2:
      return year + separator + ZeroFilled(t.month, 2);
    case 3:
      return year + separator + ZeroFilled(t.dayOfYear, 3);
    default:
      return year + "-" + ZeroFilled(t.month, 2) + "-" + ZeroFilled(t.day, 2) + "-" +
             ZeroFilled(t.hour, 2) + "." + ZeroFilled(t.minute, 2) + "." + ZeroFilled(t.second, 2);
  }
}

// Reads one control text with a single cursor, next_, that moves forward over the tokens. A
// function for a rule either takes its tokens or throws at the place of the trouble; one that
// returns false or nullopt has left the cursor where it was, so the caller can try the next rule.
// Finished statements go into job_, which the parsers of several texts share, so a second SORT in
// a later text is still found to be a repeat.
class StatementParser {
 public:
  // Both arguments are kept by reference and must outlive the parser. `tokens` must not be empty,
  // since Peek falls back on its last element, and its last token must be End, which is what stops
  // ParseAll.
  StatementParser(const std::vector<Token>& tokens, JobStatements& job)
      : tokens_(tokens), job_(job) {}

  // text := { [statement] line-end }
  void ParseAll() {
    while (Peek().kind != TokenKind::End) {
      if (Peek().kind == TokenKind::LineEnd) {
        ++next_;
        continue;
      }
      ParseStatement();
      // A rule stops at the first token it cannot use, so anything left over before the line end,
      // such as a word after a complete SORT, is reported here.
      if (Peek().kind != TokenKind::LineEnd && Peek().kind != TokenKind::End) {
        Fail("expected the end of the statement");
      }
    }
  }

 private:
  // --- tokens -------------------------------------------------------------------------

  const Token& Peek(size_t ahead = 0) const {
    // Looking past the end gives the last token again, so rules may look several tokens ahead, as
    // SUM does with Peek(4), without testing how many are left.
    const size_t i = std::min(next_ + ahead, tokens_.size() - 1);
    return tokens_[i];
  }
  const Token& Take() {
    const Token& token = Peek();
    // The last token is not passed, so End can be taken again and again. The reference returned
    // points into tokens_, so it stays valid after the cursor has moved on.
    if (next_ < tokens_.size() - 1) ++next_;
    return token;
  }
  [[noreturn]] void Fail(const std::string& expected) const {
    // Names the token at the cursor, so call it before taking the token that is wrong.
    ThrowAt(Peek().place, expected + ", found " + DescribeToken(Peek()));
  }
  // Fail where a field or constant stands: a name there is a symbol no symbols file has.
  [[noreturn]] void FailOperand(const std::string& expected) const {
    if (Peek().kind == TokenKind::Name) {
      ThrowAt(Peek().place, "unknown symbol " + DescribeToken(Peek()) + " (" + expected +
                                " or a symbol of --symnames)");
    }
    Fail(expected);
  }
  void Expect(TokenKind kind, const char* shown) {
    if (Peek().kind != kind) Fail(std::string("expected ") + shown);
    ++next_;
  }
  // Takes the '(' that opens a list; returns its place for CloseAt.
  TextPlace Open() {
    const TextPlace place = Peek().place;
    Expect(TokenKind::Open, "'('");
    return place;
  }
  // Takes the ')' that closes the '(' at `open`; a line or text that ends first is reported
  // where the '(' stands.
  void CloseAt(const TextPlace& open) {
    // Tested before Expect, because an error at the line end would say little about which of
    // several parentheses was left open.
    if (Peek().kind == TokenKind::LineEnd || Peek().kind == TokenKind::End) {
      ThrowAt(open, "this '(' is not closed");
    }
    Expect(TokenKind::Close, "')'");
  }
  bool TakeIf(TokenKind kind) {
    if (Peek().kind != kind) return false;
    ++next_;
    return true;
  }
  bool TakeName(std::string_view name) {
    // Moves on a match alone, so a chain of TakeName calls works as a switch over keywords. After
    // a match, tokens_[next_ - 1] is the keyword, which several callers use for its place.
    if (!Is(Peek(), name)) return false;
    ++next_;
    return true;
  }
  void ExpectName(std::string_view name) {
    if (!TakeName(name)) Fail("expected " + std::string(name));
  }
  // '='
  void Equals() { Expect(TokenKind::Equals, "'='"); }

  // --- numbers ------------------------------------------------------------------------

  // A whole number without sign from low to high (read as a decimal).
  uint64_t Count(const char* what, uint64_t low, uint64_t high) {
    // A sign is refused even for a positive number, because elsewhere in the grammar it tells a
    // constant or an offset from a position: +5 is a number to add, 5 is a column.
    const Token& token = Peek();
    if (token.kind != TokenKind::Number || token.text[0] == '+' || token.text[0] == '-') {
      FailOperand(std::string("expected ") + what);
    }
    // A number of more than 31 digits skips Decimal, which would throw its own message; the one
    // below names what was expected and its range.
    const bool tooLong = token.text.size() > MaxDecimalDigits;
    const Int128 value = tooLong ? 0 : Decimal();
    // Compared as 128-bit numbers, so a `high` of UINT64_MAX and a value above it are told apart;
    // the cast to 64 bits is made once the value is known to fit.
    if (tooLong || value < static_cast<Int128>(low) || value > static_cast<Int128>(high)) {
      ThrowAt(token.place, std::string("expected ") + what + " from " + std::to_string(low) +
                               " to " + std::to_string(high) + ", found '" + token.text + "'");
    }
    return static_cast<uint64_t>(value);
  }

  // decimal := [+|-] digits (at most 31)
  Int128 Decimal() {
    const Token& token = Peek();
    if (token.kind != TokenKind::Number) Fail("expected a number");
    // The sign is not counted among the 31 digits. For -12 the digits start at index 1, build up
    // to 12 and are negated at the end.
    const bool negative = token.text[0] == '-';
    const size_t start = token.text[0] == '-' || token.text[0] == '+' ? 1 : 0;
    if (token.text.size() - start > MaxDecimalDigits) {
      ThrowAt(token.place, "expected a number of at most 31 digits");
    }
    Int128 value = 0;
    for (size_t i = start; i < token.text.size(); ++i) value = value * 10 + (token.text[i] - '0');
    ++next_;
    return negative ? -value : value;
  }

  // --- fields -------------------------------------------------------------------------

  // format := CH | BI | FI | PD | ZD | CSF | FS | ... | a fixrec key type
  FieldFormat Format() {
    // Moves past the name only when it is a known format, so the message below shows the name that
    // was not understood.
    if (Peek().kind == TokenKind::Name) {
      if (const auto format = ParseFieldFormat(Peek().text)) {
        ++next_;
        return *format;
      }
    }
    Fail("expected a format (CH, AC, BI, FI, PD, ZD, CSF, FS or a fixrec key type)");
  }
  // Asks without moving the cursor, so that Field can decide whether a comma belongs to it.
  bool AtFormat(size_t ahead) const {
    const Token& token = Peek(ahead);
    return token.kind == TokenKind::Name && ParseFieldFormat(token.text).has_value();
  }

  // field := position ',' length [',' (format | date-format)]
  // A date format (Y2T, Y4T, ...) stands only where `dates` allows it.
  PendingField Field(bool dates = false) {
    PendingField pending;
    pending.field.place = Peek().place;
    // Statements count positions from 1, FieldRef from 0: in 5,3,CH the position becomes 4 and the
    // length stays 3.
    pending.field.position = Count("a position", 1, MaxFieldNumber) - 1;
    Expect(TokenKind::Comma, "','");
    pending.field.length = Count("a length", 1, MaxFieldNumber);
    // Looks behind the comma before taking it. In 5,3,EQ,C'ABC' the name EQ is no format, so the
    // comma stays for the caller, which expects one before its operator.
    if (Peek().kind == TokenKind::Comma && AtFormat(1)) {
      ++next_;
      pending.field.format = Format();
      pending.hasFormat = true;
    } else if (Peek().kind == TokenKind::Comma && Peek(1).kind == TokenKind::Name) {
      if (const auto date = ParseDateFormat(Peek(1).text)) {
        // Reported here rather than left to the caller, which would only find an unexpected name
        // after the length.
        if (!dates) {
          ThrowAt(Peek(1).place, "a date format (" + Upper(Peek(1).text) +
                                     ") stands only in conditions, SORT and MERGE keys and "
                                     "reformatting items");
        }
        next_ += 2;
        // A date field is marked by `date` and its format keeps the default, so code that tells
        // field kinds apart must look at `date` before `format`.
        pending.field.date = *date;
        pending.hasFormat = true;
      }
    }
    return pending;
  }

  // FORMAT=Y2T (any date format): the pending fields without a format are dates of it.
  static void GiveDateFormat(std::vector<PendingField>& fields,
                             const std::optional<DateFormat>& dateFormat) {
    // Call this before Resolve, which fails on a field that still has no format. A format written
    // at a field stands against the one of FORMAT=.
    if (!dateFormat) return;
    for (PendingField& pending : fields) {
      if (pending.hasFormat) continue;
      pending.field.date = *dateFormat;
      pending.hasFormat = true;
    }
  }

  // Gives every pending field the default format, or fails at the first without one.
  static void Resolve(std::vector<PendingField>& fields, std::optional<FieldFormat> format) {
    // Runs when the whole statement has been read, because FORMAT= may stand after the fields it
    // applies to. The error points at the field, not at the statement.
    for (PendingField& pending : fields) {
      if (pending.hasFormat) continue;
      if (!format) ThrowAt(pending.field.place, "this field needs a format (or give FORMAT=)");
      pending.field.format = *format;
      pending.hasFormat = true;
    }
  }

  // FORMAT '=' (format | date-format), once in a statement: a date format into
  // `dateFormat`, else a format into `format`.
  void FormatOrDateOperand(std::optional<FieldFormat>& format,
                           std::optional<DateFormat>& dateFormat) {
    // Checks both variables, whichever kind of format comes now, so FORMAT=CH followed by
    // FORMAT=Y2T is refused, and so is the reverse. The place is that of the word FORMAT, which
    // the caller has just taken.
    Once(dateFormat, tokens_[next_ - 1].place, "FORMAT");
    if (Peek().kind == TokenKind::Equals && Peek(1).kind == TokenKind::Name &&
        ParseDateFormat(Peek(1).text)) {
      Once(format, tokens_[next_ - 1].place, "FORMAT");
      dateFormat = ParseDateFormat(Peek(1).text);
      next_ += 2;
    } else {
      FormatOperand(format);
    }
  }

  // FORMAT '=' format, once in a statement.
  void FormatOperand(std::optional<FieldFormat>& format) {
    const TextPlace place = tokens_[next_ - 1].place;
    Once(format, place, "FORMAT");
    Equals();
    format = Format();
  }

  // --- conditions ---------------------------------------------------------------------

  // operator := EQ | NE | GT | GE | LT | LE | BO | BZ | BM | BNO | BNZ | BNM | ALL | NONE
  //           | MIXED
  CompareOperator Operator() {
    // ALL, NONE and MIXED are other names of BO, BZ and BM. Whole names are compared, so the order
    // of the entries does not matter and BNO is not taken for BO.
    static constexpr std::pair<std::string_view, CompareOperator> Operators[] = {
        {"EQ", CompareOperator::Equal},        {"NE", CompareOperator::NotEqual},
        {"GT", CompareOperator::Greater},      {"GE", CompareOperator::GreaterEqual},
        {"LT", CompareOperator::Less},         {"LE", CompareOperator::LessEqual},
        {"BO", CompareOperator::BitsOn},       {"ALL", CompareOperator::BitsOn},
        {"BZ", CompareOperator::BitsOff},      {"NONE", CompareOperator::BitsOff},
        {"BM", CompareOperator::BitsMixed},    {"MIXED", CompareOperator::BitsMixed},
        {"BNO", CompareOperator::NotBitsOn},   {"BNZ", CompareOperator::NotBitsOff},
        {"BNM", CompareOperator::NotBitsMixed}};
    for (const auto& [name, op] : Operators) {
      if (TakeName(name)) return op;
    }
    Fail("expected an operator (EQ, NE, GT, GE, LT, LE or a bit test BO, BZ, BM, ...)");
  }

  // constant := C'text' | X'hex' | B'bits' | decimal | Y'...' [(+|-) n]
  //           | (DATE1 | DATE2 | DATE3) ['(' c ')'] [(+|-) n] | DATE4
  Operand Constant() {
    Operand operand;
    operand.place = Peek().place;
    const Token& token = Peek();
    if (token.kind == TokenKind::DateText) {
      // The operand is replaced as a whole, with the place set above, by what DateConstant
      // returns.
      operand = DateConstant(tokens_, next_);
    } else if (token.kind == TokenKind::BitText) {
      operand.kind = Operand::Kind::Bits;
      operand.bytes = Take().text;
    } else if (token.kind == TokenKind::CharText || token.kind == TokenKind::HexText) {
      // An empty constant would leave nothing to compare the field with.
      if (token.text.empty()) Fail("expected a constant of at least one byte");
      operand.kind =
          token.kind == TokenKind::CharText ? Operand::Kind::Characters : Operand::Kind::Hex;
      operand.bytes = token.text;
      ++next_;
    } else if (token.kind == TokenKind::Number) {
      operand.kind = Operand::Kind::Decimal;
      operand.value = Decimal();
    } else if (token.kind == TokenKind::Name && token.text.size() > 4 &&
               Upper(token.text).compare(0, 4, "DATE") == 0 &&
               std::isdigit(static_cast<unsigned char>(token.text[4]))) {
      // DateItem fills an item of a BUILD, so a scratch item is read and its bytes moved into a
      // character operand. The test above lets in names of DATE and a digit alone; DATE= and the
      // time constants are not constants of a condition.
      BuildItem date;  // DATE1 ... DATE4: today's date as text
      date.place = token.place;
      if (!DateItem(date))
        FailOperand("expected a constant (C'...', X'...' or a number) or a field");
      operand.kind = Operand::Kind::Characters;
      operand.bytes = date.bytes;
    } else {
      FailOperand("expected a constant (C'...', X'...' or a number) or a field");
    }
    return operand;
  }

  // comparison := field [',' SS] ',' operator ',' (field | constant | NUM
  //               | '(' constant {',' constant} ')')
  // Fields of a condition are collected in `fields` until the FORMAT= default is known.
  Condition Comparison(std::vector<PendingField>& fields) {
    Condition condition;
    // Pushed before the right-hand field, if there is one: PlaceFields later hands the fields back
    // in that same order, left then right.
    fields.push_back(Field(true));
    // SS settles the format as characters at once, so a FORMAT= of the statement does not reach
    // this field.
    if (!fields.back().hasFormat && Peek().kind == TokenKind::Comma && Is(Peek(1), "SS")) {
      next_ += 2;
      condition.substring = true;
      fields.back().field.format = FieldFormat::Characters;
      fields.back().hasFormat = true;
    }
    Expect(TokenKind::Comma, "','");
    condition.op = Operator();
    Expect(TokenKind::Comma, "','");
    if (Is(Peek(), "NUM")) {
      condition.right.kind = Operand::Kind::Numeric;
      // NUM has no value of its own; the kind alone says that the test is whether the field holds
      // a number.
      condition.right.place = Take().place;
    } else if (Peek().kind == TokenKind::Open) {
      return ConstantList(condition, fields);
    } else if (Peek().kind == TokenKind::Number && Peek(1).kind == TokenKind::Comma &&
               Peek(2).kind == TokenKind::Number) {
      // A number, a comma and another number can only be position and length. In 1,4,ZD,EQ,5 no
      // number follows the 5, so it is a decimal constant; in 1,4,ZD,EQ,5,4,ZD it begins a second
      // field.
      condition.right.kind = Operand::Kind::Field;
      condition.right.place = Peek().place;
      fields.push_back(Field(true));
    } else {
      condition.right = Constant();
    }
    return condition;
  }

  // A list of constants: EQ is any of them (an OR of comparisons), NE none of them (an
  // AND); the field is read once for each.
  Condition ConstantList(Condition& first, std::vector<PendingField>& fields) {
    const TextPlace place = Peek().place;
    // With GT or another operator it would not be clear whether one constant or the whole list has
    // to pass, so a list is limited to the two operators with a plain meaning.
    if (first.op != CompareOperator::Equal && first.op != CompareOperator::NotEqual) {
      ThrowAt(place, "a list of constants takes EQ (any of them) or NE (none of them)");
    }
    Condition joined;
    joined.kind = first.op == CompareOperator::Equal ? Condition::Kind::Or : Condition::Kind::And;
    // The field was pushed once by Comparison, but each comparison made here needs its own entry
    // for PlaceFields to use up. So it is taken off and pushed again for each constant:
    // 1,2,CH,EQ,(C'AB',C'CD') becomes an Or of two comparisons with two entries for the field 1,2.
    const PendingField left = fields.back();
    fields.pop_back();
    const TextPlace open = Open();
    do {
      // Copies the operator and the SS mark of the comparison; only the constant differs.
      Condition one = first;
      one.right = Constant();
      fields.push_back(left);
      joined.operands.push_back(std::move(one));
    } while (TakeIf(TokenKind::Comma));
    CloseAt(open);
    return joined;
  }

  // factor := '(' expression ')' | comparison
  Condition Factor(std::vector<PendingField>& fields) {
    if (Peek().kind == TokenKind::Open) {
      // Tested before the parenthesis is opened, so the recursion through Expression, Term and
      // Factor is bounded. The outer parentheses that ParenthesizedCondition takes are not
      // counted.
      if (depth_ == MaxConditionDepth) {
        ThrowAt(Peek().place,
                "expected at most " + std::to_string(MaxConditionDepth) + " nested parentheses");
      }
      const TextPlace open = Open();
      ++depth_;
      Condition inner = Expression(fields);
      CloseAt(open);
      // Counts the parentheses now open, not those of the whole condition, so (a),OR,(b) is one
      // level deep.
      --depth_;
      return inner;
    }
    // A comparison starts with a position, so a name here can only be a symbol that was not
    // replaced, which FailOperand reports as such.
    if (Peek().kind != TokenKind::Number) {
      FailOperand("expected a field (position,length,...) or '('");
    }
    return Comparison(fields);
  }

  // Joins operands read by `read` while ",NAME," follows.
  template <typename Read>
  Condition Joined(std::string_view name, Condition::Kind kind, Read read) {
    Condition first = read();
    // A lone operand is returned as it is, so the tree has no And or Or node with a single child.
    if (!(Peek().kind == TokenKind::Comma && Is(Peek(1), name))) return first;
    Condition joined;
    joined.kind = kind;
    joined.operands.push_back(std::move(first));
    // The comma is taken together with the name behind it, or not at all. So the loop for AND
    // stops before ",OR," and leaves that comma to the loop for OR.
    while (Peek().kind == TokenKind::Comma && Is(Peek(1), name)) {
      next_ += 2;
      Expect(TokenKind::Comma, "','");
      joined.operands.push_back(read());
    }
    return joined;
  }

  // term := factor {',' (AND | &) ',' factor}
  Condition Term(std::vector<PendingField>& fields) {
    // AND binds tighter than OR because Expression reads whole terms: a,OR,b,AND,c becomes Or(a,
    // And(b, c)).
    return Joined("AND", Condition::Kind::And, [&] { return Factor(fields); });
  }
  // expression := term {',' (OR | |) ',' term}
  Condition Expression(std::vector<PendingField>& fields) {
    return Joined("OR", Condition::Kind::Or, [&] { return Term(fields); });
  }

  // Puts the resolved fields back into the comparisons, in the order they were read.
  static void PlaceFields(Condition& condition, const std::vector<PendingField>& fields,
                          size_t& next) {
    // Walks the tree from left to right, which is the order in which Comparison and ConstantList
    // pushed the fields. `next` is shared by the whole walk; a change to the order on either side
    // would give comparisons the wrong fields.
    if (condition.kind != Condition::Kind::Compare) {
      for (Condition& operand : condition.operands) PlaceFields(operand, fields, next);
      return;
    }
    condition.left = fields[next++].field;
    if (condition.right.kind == Operand::Kind::Field) condition.right.field = fields[next++].field;
  }

  // condition := '(' expression ')', as after COND=, WHEN= or an OUTFIL's INCLUDE=.
  Condition ParenthesizedCondition(std::vector<PendingField>& fields) {
    const TextPlace open = Open();
    Condition condition = Expression(fields);
    CloseAt(open);
    return condition;
  }

  void FinishCondition(Condition& condition, std::vector<PendingField>& fields,
                       std::optional<FieldFormat> format) {
    // The formats must be settled first, because PlaceFields copies the fields into the condition
    // and later changes to the list would not reach them.
    Resolve(fields, format);
    size_t next = 0;
    PlaceFields(condition, fields, next);
  }

  // A condition that stands alone (an OUTFIL's, a WHEN=): its fields carry their formats.
  Condition StandaloneCondition() {
    // There is no FORMAT= to fall back on, so nullopt makes Resolve refuse the first field without
    // a format of its own.
    std::vector<PendingField> fields;
    Condition condition = ParenthesizedCondition(fields);
    FinishCondition(condition, fields, std::nullopt);
    return condition;
  }

  // --- statements ---------------------------------------------------------------------

  // statement := SORT ... | MERGE ... | OPTION ... | INCLUDE ... | OMIT ... | INREC ...
  //            | OUTREC ... | SUM ... | OUTFIL ... | ALTSEQ ... | END
  void ParseStatement() {
    const Token& name = Peek();
    if (name.kind != TokenKind::Name) Fail("expected a statement (SORT, MERGE, OPTION, ...)");
    // Copied before the name is taken; the statements use it for errors that concern them as a
    // whole, such as a missing FIELDS=.
    const TextPlace place = name.place;
    if (TakeName("SORT")) return OrderStatementOf(Ordering::Sort, place);
    if (TakeName("MERGE")) return OrderStatementOf(Ordering::Merge, place);
    if (TakeName("OPTION")) return OptionStatement();
    if (TakeName("INCLUDE")) return SelectStatementOf(false, place);
    if (TakeName("OMIT")) return SelectStatementOf(true, place);
    if (TakeName("INREC")) return BuildStatementOf(job_.inrec, "INREC", place);
    if (TakeName("OUTREC")) return BuildStatementOf(job_.outrec, "OUTREC", place);
    if (TakeName("SUM")) return SumStatementOf(place);
    if (TakeName("OUTFIL")) return OutfilStatementOf(place);
    if (TakeName("ALTSEQ")) return AltseqStatementOf(place);
    if (TakeName("JOINKEYS")) return JoinKeysStatementOf(place);
    if (TakeName("JOIN")) return JoinStatementOf(place);
    if (TakeName("REFORMAT")) return ReformatStatementOf(place);
    // Takes the word and nothing else: ParseAll goes on with the lines that follow.
    if (TakeName("END")) return;  // the end of the statements, as decks mark it
    // These names get a message of their own, so that a valid statement of the dialect is not
    // reported as a typing error. `name` still refers to the token, since no TakeName matched.
    for (const std::string_view unsupported : UnsupportedStatements) {
      if (Is(name, unsupported)) {
        ThrowAt(place, std::string(unsupported) + " is not supported yet");
      }
    }
    Fail(
        "expected a statement (SORT, MERGE, OPTION, INCLUDE, OMIT, INREC, OUTREC, SUM, "
        "OUTFIL, ALTSEQ, JOINKEYS, JOIN or REFORMAT)");
  }

  // altseq := ALTSEQ CODE '=' '(' entry {',' entry} ')'
  // entry := four hex digits ffpp, read from the adjacent names and numbers they make
  void AltseqStatementOf(const TextPlace& place) {
    // Statements are checked for a repeat before they are read and stored when they are complete,
    // here and below, so job_ does not hold a half-read one.
    Once(job_.altseq, place, "ALTSEQ");
    AlternateSequence sequence;
    sequence.place = place;
    ExpectName("CODE");
    Equals();
    const TextPlace open = Open();
    do {
      const Token& first = Peek();
      if (first.kind != TokenKind::Name && first.kind != TokenKind::Number) {
        Fail("expected four hex digits ffpp");
      }
      std::string entry = Take().text;
      TextPlace end = first.place;
      end.column += entry.size();
      // An entry such as 00C1 can come as a number and a name, so tokens are joined while the next
      // one starts in the column where the last one ended. If 00 stands in column 20, C1 must
      // stand in column 22; a blank between them ends the entry, and the missing comma is then
      // reported.
      while ((Peek().kind == TokenKind::Name || Peek().kind == TokenKind::Number) &&
             Peek().place.line == end.line && Peek().place.column == end.column) {
        end.column += Peek().text.size();
        entry += Take().text;
      }
      sequence.Add(entry, first.place);
    } while (TakeIf(TokenKind::Comma));
    CloseAt(open);
    job_.altseq = std::move(sequence);
  }

  // The one check of an operand or statement that may stand once.
  static void Once(bool given, const TextPlace& place, std::string_view what) {
    // Callers ask before they store the new value, so the place in the message is that of the
    // second occurrence.
    if (given) ThrowAt(place, std::string(what) + " is given twice (expected it once)");
  }
  // For operands whose own optional tells whether they were given, which saves a separate flag.
  template <typename T>
  static void Once(const std::optional<T>& existing, const TextPlace& place,
                   std::string_view what) {
    Once(existing.has_value(), place, what);
  }

  // After FIELDS (once in a statement): '=' and the word that stands for the list (COPY,
  // NONE) when it follows.
  bool FieldsAre(std::string_view word, bool& haveFields) {
    // Returns true when the word was taken and there is no list to read. FIELDS counts as given in
    // either case, so FIELDS=COPY followed by FIELDS=(...) is refused.
    Once(haveFields, tokens_[next_ - 1].place, "FIELDS");
    haveFields = true;
    Equals();
    return TakeName(word);
  }

  // SKIPREC '=' n | STOPAFT '=' n, on OPTION, SORT and MERGE alike.
  bool CountOperand() {
    const TextPlace place = Peek().place;
    // Both operands are handled alike through this pointer. They are kept in job_, not in the
    // statement, so SKIPREC= on OPTION and again on SORT is a repeat.
    std::optional<CountOption>* target = nullptr;
    const char* what = nullptr;
    if (TakeName("SKIPREC")) {
      target = &job_.skipRecords;
      what = "SKIPREC";
    } else if (TakeName("STOPAFT")) {
      target = &job_.stopAfter;
      what = "STOPAFT";
    } else {
      return false;
    }
    // Points at the keyword, whose place was noted before it was taken.
    Once(*target, place, what);
    Equals();
    *target = CountOption{Count("a record count", 0, UINT64_MAX), place};
    return true;
  }

  // An operand that changes nothing here: NAME ['=' (value | '(' ... ')')].
  bool IgnoredOperand() {
    for (const std::string_view ignored : IgnoredOptions) {
      // The value is skipped without being understood, so a mistake inside it goes unreported; the
      // loop ends at the first name that matches.
      if (!TakeName(ignored)) continue;
      if (TakeIf(TokenKind::Equals)) SkipValue();
      return true;
    }
    return false;
  }
  void SkipValue() {
    // Without parentheses the value is one token, whatever its kind.
    if (Peek().kind != TokenKind::Open) {
      if (Peek().kind == TokenKind::LineEnd || Peek().kind == TokenKind::End)
        Fail("expected a value");
      ++next_;
      return;
    }
    const TextPlace open = Open();
    size_t depth = 1;
    // Counts nested parentheses, so ((A),B) ends at its last one: the depth goes 1, 2, 1, 0. A
    // line end before that is reported at the first '('. Adding -1 to the unsigned depth wraps to
    // one less, which the language defines.
    while (depth > 0) {
      if (Peek().kind == TokenKind::LineEnd || Peek().kind == TokenKind::End) {
        ThrowAt(open, "this '(' is not closed");
      }
      depth += Peek().kind == TokenKind::Open ? 1 : Peek().kind == TokenKind::Close ? -1 : 0;
      ++next_;
    }
  }

  // order := (SORT | MERGE) operand {',' operand}
  // operand := FIELDS '=' ('(' key {',' key} ')' | COPY) | FORMAT '=' (format | date-format)
  //          | EQUALS | NOEQUALS | SKIPREC '=' n | STOPAFT '=' n | SIZE '=' value
  //          | FILSZ '=' value
  // key := position ',' length [',' (format | date-format)] ',' (A | D)
  void OrderStatementOf(Ordering ordering, const TextPlace& place) {
    // SORT and MERGE share one slot, so a job has one or the other.
    Once(job_.order, place, "SORT or MERGE");
    OrderStatement statement;
    statement.ordering = ordering;
    statement.place = place;
    std::vector<PendingField> fields;
    // Runs parallel to `fields`: both get one entry per key, so index i means the same key in
    // each. The formats must wait for FORMAT=, which is why the two are joined at the end.
    std::vector<bool> descending;
    std::optional<FieldFormat> format;
    std::optional<DateFormat> dateFormat;
    bool haveFields = false;
    do {
      if (TakeName("FIELDS")) {
        if (FieldsAre("COPY", haveFields)) {
          statement.ordering = Ordering::Copy;
          // In a do-while loop, continue goes to the condition at the bottom, so the comma after
          // COPY is still taken and the next operand read. The other loops here use it the same
          // way.
          continue;
        }
        const TextPlace open = Open();
        do {
          PendingField pending = Field(true);
          Expect(TokenKind::Comma, "','");
          if (TakeName("A")) {
            descending.push_back(false);
          } else if (TakeName("D")) {
            descending.push_back(true);
          } else {
            // Field leaves an unknown name where it is, so without a format the wrong word may
            // have been meant as one; the message then offers both.
            Fail(pending.hasFormat ? "expected an order (A or D)"
                                   : "expected a format or an order (A or D)");
          }
          fields.push_back(pending);
        } while (TakeIf(TokenKind::Comma));
        CloseAt(open);
      } else if (TakeName("FORMAT")) {
        FormatOrDateOperand(format, dateFormat);
      } else if (TakeName("EQUALS") || TakeName("NOEQUALS")) {
        // fixrec keeps equal keys in input order always
      } else if (CountOperand()) {
      } else if (TakeName("SIZE") || TakeName("FILSZ")) {
        // These two also stand on OPTION, where IgnoredOperand skips them.
        Equals();
        SkipValue();
      } else {
        Fail("expected FIELDS=, FORMAT=, EQUALS, NOEQUALS, SKIPREC=, STOPAFT= or SIZE=");
      }
    } while (TakeIf(TokenKind::Comma));
    if (!haveFields) ThrowAt(place, "expected FIELDS=(...) or FIELDS=COPY in this statement");
    // COPY has no keys, so a FORMAT= beside it has nothing to apply to and is dropped.
    if (statement.ordering != Ordering::Copy) {
      // The date format goes first: what it fills no longer needs a format, and Resolve would
      // otherwise refuse fields that FORMAT=Y2T is meant for.
      GiveDateFormat(fields, dateFormat);
      Resolve(fields, format);
      for (size_t i = 0; i < fields.size(); ++i) {
        statement.fields.push_back({fields[i].field, descending[i]});
      }
    }
    job_.order = std::move(statement);
  }

  // option := OPTION operand {',' operand}
  // operand := COPY | EQUALS | NOEQUALS | SKIPREC '=' n | STOPAFT '=' n | CENTWIN '=' n
  //          | NULLOFL '=' (RC0 | RC4 | RC16)
  //          | an operand that changes nothing here (see IgnoredOptions)
  void OptionStatement() {
    // OPTION itself may stand more than once; the operands that may not be repeated check that for
    // themselves.
    do {
      const TextPlace place = Peek().place;
      if (TakeName("EQUALS") || TakeName("NOEQUALS")) continue;  // fixrec is always stable
      if (TakeName("VLSHRT")) {  // variable-length records only; fixed ones have every field
        // No check for a repeat: of VLSHRT and NOVLSHRT, the last one read holds.
        job_.padShortRecords = true;
        continue;
      }
      if (TakeName("NOVLSHRT")) {
        job_.padShortRecords = false;
        continue;
      }
      if (CountOperand() || IgnoredOperand()) continue;
      if (TakeName("COPY")) {
        Once(job_.copyOption, place, "COPY");
        // The place doubles as the flag, and lets a later check point at the word COPY.
        job_.copyOption = place;
      } else if (TakeName("CENTWIN")) {
        Once(job_.centuryWindow, place, "CENTWIN");
        Equals();
        job_.centuryWindow = CountOption{Count("a window (0-100 or a year)", 0, 9999), place};
      } else if (TakeName("NULLOFL")) {
        // The flag, not the value in job_, tells whether NULLOFL was given, as RC0 may also be
        // what holds without it.
        Once(nullOutfilGiven_, place, "NULLOFL");
        nullOutfilGiven_ = true;
        job_.emptyOutfil = EmptyOutputOperand();
      } else {
        Fail(
            "expected an option (COPY, EQUALS, NOEQUALS, VLSHRT, NOVLSHRT, SKIPREC=n, STOPAFT=n, "
            "CENTWIN=n, NULLOFL=, ...)");
      }
    } while (TakeIf(TokenKind::Comma));
  }

  // select := (INCLUDE | OMIT) operand {',' operand}
  // operand := COND '=' condition | FORMAT '=' (format | date-format)
  void SelectStatementOf(bool omit, const TextPlace& place) {
    Once(job_.select, place, "INCLUDE or OMIT");
    SelectStatement statement;
    statement.omit = omit;
    statement.place = place;
    // Collects the condition's fields until the end of the statement, so that COND= and FORMAT=
    // may come in either order.
    std::vector<PendingField> fields;
    std::optional<FieldFormat> format;
    std::optional<DateFormat> dateFormat;
    bool haveCondition = false;
    do {
      if (TakeName("COND")) {
        // The word COND has just been taken, so its token lies one before the cursor.
        Once(haveCondition, tokens_[next_ - 1].place, "COND");
        Equals();
        statement.condition = ParenthesizedCondition(fields);
        haveCondition = true;
      } else if (TakeName("FORMAT")) {
        FormatOrDateOperand(format, dateFormat);
      } else {
        Fail("expected COND= or FORMAT=");
      }
    } while (TakeIf(TokenKind::Comma));
    if (!haveCondition) ThrowAt(place, "expected COND=(...) in this statement");
    // The same order as for the keys of SORT: dates first, then the plain format, which also puts
    // the fields into the condition.
    GiveDateFormat(fields, dateFormat);
    FinishCondition(statement.condition, fields, format);
    job_.select = std::move(statement);
  }

  // --- reformatting -------------------------------------------------------------------

  // items := '(' item {',' item} ')'
  // item := [column ':'] body
  BuildList BuildItems() {
    BuildList items;
    // Runs over the constants of the whole list, so many short ones are bounded as well as one
    // long one.
    size_t constantBytes = 0;  // held in memory: bounded by the longest record
    const TextPlace open = Open();
    do {
      ColumnItem(items);
      // A number right before the ')' has no length, so it is the position of a copy that runs to
      // the end of the record. Nothing can follow such an item, hence the break, which leaves the
      // ')' to CloseAt.
      if (Peek().kind == TokenKind::Number && Peek(1).kind == TokenKind::Close) {
        items.push_back(ToEndItem());  // p alone: the rest of a VB record
        break;
      }
      items.push_back(Item(constantBytes));
    } while (TakeIf(TokenKind::Comma));
    CloseAt(open);
    return items;
  }

  // [column ':']: the next item starts at the column.
  void ColumnItem(BuildList& items) {
    // Needs both tokens, so a number that begins a field or a repeat count is left for Item.
    if (Peek().kind != TokenKind::Number || Peek(1).kind != TokenKind::Colon) return;
    BuildItem column;
    column.kind = BuildItem::Kind::Column;
    column.place = Peek().place;
    // The column becomes an item of its own in front of the one it places, counted from 0: 11:C'A'
    // gives a Column item of 10 and then the constant.
    column.column = Count("a column", 1, SORT_MAX_RECORD_LENGTH) - 1;
    ++next_;
    items.push_back(std::move(column));
  }

  // body := [n] (C'text' | X'hex') | [n] X | [n] Z | position ',' length [field-use]
  //       | SEQNUM ',' n ',' format {',' (START | INCR) '=' n | ',' RESTART '=' '(' p ',' l ')'}
  //       | date-constant
  BuildItem Item(size_t& constantBytes) {
    BuildItem item;
    item.place = Peek().place;
    const Token& token = Peek();
    // A number is a repeat count when a constant, X or Z follows, as in 3C'AB' or 10X; otherwise
    // it is the position of a field.
    const bool repeated = token.kind == TokenKind::Number && (Peek(1).kind == TokenKind::CharText ||
                                                              Peek(1).kind == TokenKind::HexText ||
                                                              Is(Peek(1), "X") || Is(Peek(1), "Z"));
    if (token.kind == TokenKind::Number && !repeated) {
      FieldItem(item);
      return item;
    }
    if (TakeName("SEQNUM")) {
      SeqnumItem(item);
      return item;
    }
    // Tried before the constants below; a name that is no date, such as X or Z, comes back with
    // the cursor still on it.
    if (token.kind == TokenKind::Name && DateItem(item)) {
      AddConstantBytes(constantBytes, item.bytes.size(), 1, item.place);
      return item;
    }
    // Takes the number, so the token read next is the constant, X or Z itself. The names X and Z
    // stand for a blank and a zero byte.
    const size_t repeat = repeated ? Count("a repeat count", 1, MaxFieldNumber) : 1;
    const Token& body = Peek();
    std::string unit;
    if (body.kind == TokenKind::CharText || body.kind == TokenKind::HexText) {
      if (body.text.empty()) Fail("expected a constant of at least one byte");
      unit = body.text;
    } else if (Is(body, "X")) {
      unit = " ";
    } else if (Is(body, "Z")) {
      unit = std::string(1, '\0');
    } else {
      FailOperand(
          "expected an item (p,l, c:, C'text', nC'text', X, nX, X'hex', Z, nZ, SEQNUM or a date)");
    }
    // Marks bytes that stand for characters, as the date constants do; X'hex' and Z are bytes to
    // be written as they are.
    item.text = body.kind == TokenKind::CharText || Is(body, "X");
    ++next_;
    // Must come before the loop that builds the bytes: a repeat count may be as large as 2^30, and
    // the limit has to refuse it before the memory is used.
    AddConstantBytes(constantBytes, unit.size(), repeat, item.place);
    item.kind = BuildItem::Kind::Constant;
    for (size_t i = 0; i < repeat; ++i) item.bytes += unit;
    return item;
  }

  BuildItem ToEndItem() {
    BuildItem item;
    item.place = Peek().place;
    item.kind = BuildItem::Kind::Copy;
    // `length` is left unset, so code that handles a Copy item must look at toEnd first.
    item.toEnd = true;
    item.position = Count("a position", 1, SORT_MAX_RECORD_LENGTH) - 1;
    return item;
  }

  static void AddConstantBytes(size_t& total, size_t unit, size_t repeat, const TextPlace& place) {
    // 3C'AB' adds 2 * 3 = 6 bytes. The repeat count is tested by itself as well, and the total
    // carries over from item to item.
    total += unit * repeat;
    if (repeat > SORT_MAX_RECORD_LENGTH || total > SORT_MAX_RECORD_LENGTH) {
      ThrowAt(place, "the new record would be longer than " +
                         std::to_string(SORT_MAX_RECORD_LENGTH) + " bytes");
    }
  }

  // Tells whether a comma is followed by something NumericOperands can read. Any other name leaves
  // the comma to the list the item stands in.
  bool AtNumericOperand(size_t ahead) const {
    const Token& token = Peek(ahead);
    if (token.kind != TokenKind::Name) return false;
    static constexpr std::string_view Names[] = {"ADD", "SUB",  "MUL",   "DIV",    "MOD", "MIN",
                                                 "MAX", "EDIT", "SIGNS", "LENGTH", "TO"};
    for (const std::string_view name : Names) {
      if (Is(token, name)) return true;
    }
    const std::string upper = Upper(token.text);
    // Accepts M and digits, such as M11; whether that mask exists is not decided here.
    return upper.size() >= 2 && upper[0] == 'M' &&
           std::all_of(upper.begin() + 1, upper.end(), [](char c) { return std::isdigit(c); });
  }

  // field-use := ',' format {numeric-operand} | ',' TRAN '=' (LTOU | UTOL)
  //            | ',' CHANGE '=' '(' v {',' find ',' set} ')' [',' NOMATCH '=' '(' set ')']
  void FieldItem(BuildItem& item) {
    // The format decides the kind of item, and the order of the tests matters: first what Field
    // does not know (DTn, TMn), then dates, then numbers, and what is left is a copy of the bytes.
    const PendingField field = Field(true);
    item.position = field.field.position;
    item.length = field.field.length;
    if (field.hasFormat && field.field.format == FieldFormat::AlternateCharacters) {
      ThrowAt(field.field.place,
              "AQ orders keys and conditions; to write bytes through the ALTSEQ table give "
              "p,l,TRAN=ALTSEQ");
    }
    // Field leaves a name like DT1 behind its comma, since it is neither a field format nor a date
    // format. Without this test the item would become a plain copy with a stray name after it.
    if (!field.hasFormat && Peek().kind == TokenKind::Comma && Peek(1).kind == TokenKind::Name) {
      if (const auto smf = ParseSmfFormat(Peek(1).text)) return SmfItem(item, field.field, *smf);
    }
    if (field.field.date != DateFormat::None) {
      item.kind = BuildItem::Kind::Date;
      item.date.field = field.field;
      DateConversionOperands(tokens_, next_, item.date);
      return;
    }
    if (field.hasFormat && field.field.format != FieldFormat::Characters) {
      item.kind = BuildItem::Kind::Numeric;
      // The value of a numeric item is a tree; this one field is its first leaf, and
      // NumericOperands may put arithmetic on top of it.
      item.value.kind = Arithmetic::Kind::Field;
      item.value.field = field.field;
      item.value.place = field.field.place;
      NumericOperands(item);
      return;
    }
    // Reached without a format or with CH. TRAN= and CHANGE= turn the copy into another kind
    // below; a comma before anything else belongs to the next item.
    item.kind = BuildItem::Kind::Copy;
    if (Peek().kind != TokenKind::Comma) return;
    if (Is(Peek(1), "TRAN")) {
      next_ += 2;
      Equals();
      item.kind = BuildItem::Kind::Translate;
      using Translation = BuildItem::Translation;
      if (TakeName("LTOU")) {
        item.translation = Translation::LowerToUpper;
      } else if (TakeName("UTOL")) {
        item.translation = Translation::UpperToLower;
      } else if (TakeName("ETOA")) {
        item.translation = Translation::EbcdicToAscii;
      } else if (TakeName("ATOE")) {
        item.translation = Translation::AsciiToEbcdic;
      } else if (TakeName("ALTSEQ")) {
        item.translation = Translation::Alternate;
      } else {
        Fail("expected LTOU, UTOL, ETOA, ATOE or ALTSEQ (other tables are not supported yet)");
      }
    } else if (Is(Peek(1), "CHANGE")) {
      next_ += 2;
      Equals();
      ChangeOperands(item);
    }
  }

  // p,4,DTn | p,4,TMn {numeric-operand}: a system-record date or time as a number, edited
  // (M11 unless a mask or EDIT= is given) or converted with TO=; no arithmetic.
  void SmfItem(BuildItem& item, FieldRef field, SmfFormat smf) {
    // Takes the comma and the format name, which the caller has only looked at.
    next_ += 2;
    if (field.length != SmfFieldLength) {
      ThrowAt(field.place, std::string(SmfFormatName(smf)) + " takes a field of " +
                               std::to_string(SmfFieldLength) + " bytes, not " +
                               std::to_string(field.length));
    }
    // The choice of format below depends on the order of the enumeration: DT1 to DT3 must stand
    // before TM1 to TM4.
    field.smf = smf;
    // the bytes as they are stored: a packed date, a binary time
    field.format = smf <= SmfFormat::DT3 ? FieldFormat::Packed : FieldFormat::UnsignedBe;
    item.kind = BuildItem::Kind::Numeric;
    item.value.kind = Arithmetic::Kind::Field;
    item.value.field = field;
    item.value.place = field.place;
    NumericOperands(item);
    // NumericOperands makes an operator the root of the tree, so a root that is no longer a field
    // shows that arithmetic was given.
    if (item.value.kind != Arithmetic::Kind::Field) {
      ThrowAt(field.place, std::string(SmfFormatName(smf)) + " takes no arithmetic");
    }
    // TO= sets another kind and so keeps its own output. SIGNS= or LENGTH= without a mask still
    // gets M11.
    if (item.numeric.kind == NumericOutput::Kind::Mask && item.numeric.mask.empty() &&
        item.numeric.pattern.empty()) {
      item.numeric.mask = "M11";
    }
  }

  // CHANGE=(v,find,set,...) with NOMATCH=: find is C'..' or X'..', set a constant or p,l.
  void ChangeOperands(BuildItem& item) {
    item.kind = BuildItem::Kind::Change;
    const TextPlace open = Open();
    // The width of the output field, which is not the length of the input field:
    // 1,1,CHANGE=(3,C'A',C'YES',C'B',C'NO') looks at one byte and writes three.
    const size_t width = Count("the length of the new field", 1, SORT_MAX_RECORD_LENGTH);
    item.width = width;
    while (TakeIf(TokenKind::Comma)) {
      BuildItem::ChangePair pair;
      pair.findText = Peek().kind == TokenKind::CharText;
      // item.length must be set by now, as a constant to find is compared with the whole field and
      // has to be just as long.
      pair.find = ChangeConstant(item.length, "a constant to find");
      Expect(TokenKind::Comma, "','");
      ChangeSet(pair, width);
      item.changes.push_back(std::move(pair));
    }
    if (item.changes.empty()) Fail("expected ',' and a pair of find and set constants");
    CloseAt(open);
    if (Peek().kind == TokenKind::Comma && Is(Peek(1), "NOMATCH")) {
      next_ += 2;
      Equals();
      const TextPlace inner = Open();
      // Holds a value to set and no constant to find, since it is for the case where no pair
      // matched.
      BuildItem::ChangePair pair;
      ChangeSet(pair, width);
      CloseAt(inner);
      item.noMatch = std::move(pair);
    }
  }

  std::string ChangeConstant(size_t length, const char* what) {
    const Token& token = Peek();
    if (token.kind != TokenKind::CharText && token.kind != TokenKind::HexText) {
      Fail(std::string("expected ") + what + " (C'...' or X'...')");
    }
    if (token.text.empty()) Fail("expected a constant of at least one byte");
    // Checked at the constant, so that with several pairs the message points at the one that is
    // wrong.
    if (token.text.size() != length) {
      ThrowAt(token.place, "this constant of " + std::to_string(token.text.size()) +
                               " bytes does not match its field of " + std::to_string(length) +
                               " bytes");
    }
    return Take().text;
  }

  void ChangeSet(BuildItem::ChangePair& pair, size_t width) {
    const Token& token = Peek();
    if (token.kind == TokenKind::Number) {
      PendingField field = Field();
      // Only a field that is too long is refused; a shorter one keeps its own length here, whereas
      // constants are filled up to the width.
      if (field.field.length > width) {
        ThrowAt(field.field.place,
                "this field is longer than the new field (" + std::to_string(width) + " bytes)");
      }
      pair.setField = field.field;
      return;
    }
    if (token.kind != TokenKind::CharText && token.kind != TokenKind::HexText) {
      Fail("expected a constant to set (C'...', X'...') or a field p,l");
    }
    if (token.text.empty()) Fail("expected a constant of at least one byte");
    if (token.text.size() > width) {
      ThrowAt(token.place,
              "this constant is longer than the new field (" + std::to_string(width) + " bytes)");
    }
    pair.set = token.text;
    pair.setText = token.kind == TokenKind::CharText;
    // Text is filled with blanks and hex with zero bytes: with a width of 4, C'NO' becomes NO and
    // two blanks, and X'01' becomes X'01000000'. setText is set on the line above because the
    // choice depends on it.
    pair.set.resize(width, pair.setText ? ' ' : '\0');
    ++next_;
  }

  // numeric-operand := ',' (ADD | SUB | MUL | DIV | MOD | MIN | MAX) ',' operand
  //                  | ',' Mn | ',' EDIT '=' '(' pattern ')' | ',' SIGNS '=' '(' s,s,s,s ')'
  //                  | ',' LENGTH '=' n | ',' TO '=' format
  // operand := position ',' length ',' format | (+|-) digits
  // With `leading`, the first operand has no ',' before it (a report's COUNT=(M11,...)).
  void NumericOperands(BuildItem& item, bool leading = false) {
    // operators[i] stands between operands[i] and operands[i + 1], so there is one operand more
    // than operators. The value the item came with is the first.
    std::vector<Arithmetic> operands{item.value};
    std::vector<Arithmetic::Kind> operators;
    NumericOutput& output = item.numeric;
    bool haveEdit = false;
    while ((leading && AtNumericOperand(0)) ||
           (Peek().kind == TokenKind::Comma && AtNumericOperand(1))) {
      // The comma is taken when there is one; after the first operand `leading` is off and commas
      // are needed as usual.
      if (!leading) ++next_;
      leading = false;
      const Token& name = Take();
      const std::string upper = Upper(name.text);
      // Arithmetic makes the value and the rest edits it, so an operator after a mask or LENGTH=
      // is refused by the flag haveEdit.
      if (const auto op = ArithmeticOperator(upper)) {
        if (haveEdit)
          ThrowAt(name.place, "arithmetic comes before the mask, EDIT=, TO= or LENGTH=");
        Expect(TokenKind::Comma, "','");
        operators.push_back(*op);
        operands.push_back(ArithmeticOperand());
        continue;
      }
      haveEdit = true;
      if (upper[0] == 'M' && upper != "MIN" && upper != "MAX" && upper.size() > 1 &&
          std::isdigit(static_cast<unsigned char>(upper[1]))) {
        // A named mask and an EDIT= pattern fill the same role, so either one makes the other a
        // second mask.
        if (!output.mask.empty() || !output.pattern.empty()) ThrowAt(name.place, "a second mask");
        output.mask = upper;
      } else if (upper == "EDIT") {
        if (!output.mask.empty() || !output.pattern.empty()) ThrowAt(name.place, "a second mask");
        Equals();
        // The pattern is read from the source text, since the tokens would lose its blanks and
        // punctuation. RawList returns at least one part, so [0] exists.
        output.pattern = RawList(false)[0];
        if (output.pattern.empty()) ThrowAt(name.place, "expected a pattern in EDIT=(...)");
      } else if (upper == "SIGNS") {
        Equals();
        const std::vector<std::string> signs = RawList(true);
        // Tested before the loop, which uses the index for the four places of the output.
        if (signs.size() > 4) ThrowAt(name.place, "SIGNS takes at most four signs");
        for (size_t i = 0; i < signs.size(); ++i) {
          if (signs[i].size() > 1) {
            ThrowAt(name.place, "SIGNS takes one character for each sign, found '" +
                                    signs[i].substr(0, 8) + "'");
          }
          // An empty place means that the sign is not given, not that it is blank: SIGNS=(,-)
          // leaves the first unset and makes the second '-'.
          output.signGiven[i] = !signs[i].empty();
          output.signs[i] = signs[i];
        }
      } else if (upper == "LENGTH") {
        Equals();
        output.length = Count("a length", 1, SORT_MAX_RECORD_LENGTH);
      } else if (upper == "TO") {
        Equals();
        const TextPlace at = Peek().place;
        output.kind = NumericOutput::Kind::Convert;
        output.to = Format();
        if (output.to == FieldFormat::Characters) {
          ThrowAt(at, "TO= takes a numeric format (ZD, PD, BI, FI, FS or CSF)");
        }
      }
    }
    // Tested after the loop, because the mask and TO= may come in either order.
    if (output.kind == NumericOutput::Kind::Convert &&
        (!output.mask.empty() || !output.pattern.empty())) {
      ThrowAt(item.place, "give a mask or EDIT=, or TO=, not both");
    }
    // With no operators this gives the first operand back, so a field that is just edited stays a
    // plain field; SmfItem and StatisticItem rely on that.
    item.value = Precedence(operands, operators);
  }

  // The name must already be in upper case.
  static std::optional<Arithmetic::Kind> ArithmeticOperator(const std::string& name) {
    static constexpr std::pair<std::string_view, Arithmetic::Kind> Operators[] = {
        {"ADD", Arithmetic::Kind::Add}, {"SUB", Arithmetic::Kind::Sub},
        {"MUL", Arithmetic::Kind::Mul}, {"DIV", Arithmetic::Kind::Div},
        {"MOD", Arithmetic::Kind::Mod}, {"MIN", Arithmetic::Kind::Min},
        {"MAX", Arithmetic::Kind::Max}};
    for (const auto& [text, kind] : Operators) {
      if (name == text) return kind;
    }
    return std::nullopt;
  }

  Arithmetic ArithmeticOperand() {
    Arithmetic operand;
    operand.place = Peek().place;
    const Token& token = Peek();
    // The sign is what tells a constant from a position: +5 is the number five, while 5 begins a
    // field such as 5,3,ZD.
    if (token.kind == TokenKind::Number && (token.text[0] == '+' || token.text[0] == '-')) {
      operand.kind = Arithmetic::Kind::Constant;
      operand.value = Decimal();
      return operand;
    }
    if (token.kind != TokenKind::Number) Fail("expected a field p,l,f or a constant +n or -n");
    const PendingField field = Field();
    // Field also accepts CH, so both a missing format and a character format have to be refused
    // here.
    if (!field.hasFormat || field.field.format == FieldFormat::Characters) {
      ThrowAt(field.field.place, "a field in arithmetic needs a numeric format");
    }
    operand.kind = Arithmetic::Kind::Field;
    operand.field = field.field;
    return operand;
  }

  // MUL, DIV, MOD, MIN and MAX bind tighter than ADD and SUB; both left to right.
  static Arithmetic Precedence(std::vector<Arithmetic> operands,
                               const std::vector<Arithmetic::Kind>& operators) {
    // The node takes the place of its left operand, so an error in a long expression points at
    // where that part begins.
    const auto join = [](Arithmetic::Kind kind, Arithmetic left, Arithmetic right) {
      Arithmetic node;
      node.kind = kind;
      node.place = left.place;
      node.operands.push_back(std::move(left));
      node.operands.push_back(std::move(right));
      return node;
    };
    // Two passes: the first folds the tight operators into terms, the second joins the terms with
    // ADD and SUB. For a ADD b MUL c SUB d the terms are a, Mul(b, c) and d, and the result is
    // Sub(Add(a, Mul(b, c)), d).
    std::vector<Arithmetic> terms{operands[0]};
    std::vector<Arithmetic::Kind> additive;
    for (size_t i = 0; i < operators.size(); ++i) {
      const Arithmetic::Kind op = operators[i];
      if (op == Arithmetic::Kind::Add || op == Arithmetic::Kind::Sub) {
        additive.push_back(op);
        terms.push_back(operands[i + 1]);
      } else {
        // Joins with the last term, so a run of tight operators works from the left: a DIV b MUL c
        // is Mul(Div(a, b), c).
        terms.back() = join(op, std::move(terms.back()), operands[i + 1]);
      }
    }
    Arithmetic result = terms[0];
    // There is one term more than there are additive operators, so terms[i + 1] exists for each of
    // them.
    for (size_t i = 0; i < additive.size(); ++i) result = join(additive[i], result, terms[i + 1]);
    return result;
  }

  // '(' raw text ')': the characters of the source between the parentheses, as written.
  // Split at commas when `split` (a quoted 'x' or C'x' is one character; a bare ) stands
  // for itself before the closing one). Skips the tokens it covers.
  std::vector<std::string> RawList(bool split) {
    // Columns count from 1 and characters of the line from 0, so the column of '(' is also the
    // index of the character behind it.
    const TextPlace open = Peek().place;
    Expect(TokenKind::Open, "'('");
    const std::string_view line = SourceLine(open);
    size_t i = open.column;  // just after '('
    std::vector<std::string> parts(1);
    for (;;) {
      if (i >= line.size()) ThrowAt(open, "this '(' is not closed");
      const char c = line[i];
      if (split &&
          (c == '\'' || ((c == 'C' || c == 'c') && i + 1 < line.size() && line[i + 1] == '\''))) {
        // Handles a quoted piece as a whole, so a comma or parenthesis between the quotes is taken
        // as a character. The quotes and the C are dropped.
        const size_t quote = c == '\'' ? i : i + 1;
        const size_t end = line.find('\'', quote + 1);
        if (end == std::string_view::npos) ThrowAt(open, "a sign has no closing quote");
        parts.back() += line.substr(quote + 1, end - quote - 1);
        i = end + 1;
        continue;
      }
      // When splitting, a ')' right after a comma and right before another ')' is a sign: in
      // SIGNS=(+,-,(,)) the fourth sign is ')' and the last parenthesis closes the list.
      if (c == ')' &&
          !(split && i + 1 < line.size() && line[i + 1] == ')' && (i == 0 || line[i - 1] == ','))) {
        break;
      }
      if (split && c == ',') {
        parts.emplace_back();
      } else if (c != ' ' || !split) {
        // Blanks are dropped between signs but kept in an EDIT= pattern, where they are part of
        // what is printed.
        parts.back() += c;
      }
      ++i;
    }
    // Skip the tokens up to the closing parenthesis at column i + 1.
    while (!(Peek().place.line == open.line && Peek().place.column >= i + 1) &&
           Peek().kind != TokenKind::End && Peek().kind != TokenKind::LineEnd) {
      ++next_;
    }
    // The text was read past the tokens, so the cursor has to catch up. It must land on the very
    // ')' the text ended at, index i and column i + 1; if not, the tokens split the line in
    // another way and going on would misread what follows.
    if (Peek().kind != TokenKind::Close || Peek().place.column != i + 1) {
      ThrowAt(open, "this '(' is not closed where expected");
    }
    ++next_;
    return parts;
  }

  void SeqnumItem(BuildItem& item) {
    item.kind = BuildItem::Kind::Seqnum;
    Expect(TokenKind::Comma, "','");
    // The length is in bytes of the output field, in the format that follows.
    item.length = Count("a length", 1, 16);
    Expect(TokenKind::Comma, "','");
    const TextPlace at = Peek().place;
    item.format = Format();
    if (!IsConvertTarget(item.format)) {
      ThrowAt(at, "SEQNUM takes ZD, PD, BI, FI, FS or CSF");
    }
    // Looks at the name before taking the comma, since the comma may just as well lead to the next
    // item of the list.
    while (Peek().kind == TokenKind::Comma &&
           (Is(Peek(1), "START") || Is(Peek(1), "INCR") || Is(Peek(1), "RESTART"))) {
      ++next_;
      const Token& name = Take();
      Equals();
      if (Is(name, "START")) {
        // START and INCR are read as signed decimals, so a sequence may count down.
        item.start = Decimal();
      } else if (Is(name, "INCR")) {
        item.increment = Decimal();
      } else {
        const TextPlace open = Open();
        PendingField field = Field();
        // RESTART watches the bytes of the field for a change, so a format has no use there.
        if (field.hasFormat) ThrowAt(field.field.place, "RESTART takes p,l without a format");
        CloseAt(open);
        item.restart = field.field;
      }
    }
  }

  // date-constant := DATE1 | DATE2 | DATE3 ['(' c ')'] [(+|-) n] | DATE4
  //                | (&DATE | DATE | &DATENS | DATENS) ['=' '(' order [c] ')']
  //                | &TIME | TIME1 | TIME2 ['(' c ')'] | TIME3 | &TIMENS '=' '(' 24 ')'
  // In a report, DATE alone is DATE=(MDY/) and TIME, TIMENS are &TIME, &TIMENS.
  bool DateItem(BuildItem& item, bool report = false) {
    // The caller must have set item.place, which the errors use. Nothing is taken until the name
    // is known to be a date or time, so false leaves the token to other rules. `report` lets in
    // the short names a report line has for them.
    std::string name = Upper(Peek().text);
    if (report && (name == "TIME" || name == "TIMENS")) name = "&" + name;
    if (report && name == "DATE" && Peek(1).kind != TokenKind::Equals) name = "&DATE";
    std::optional<int64_t> offset;
    // DATE1-30 comes as one name, because '-' may be part of a name. It is cut into DATE1 and an
    // offset of -30; the limit of 10 characters leaves room for four digits. DATE1+30 comes as two
    // tokens and is read further down.
    if (name.size() > 6 && name.size() <= 10 && name.compare(0, 4, "DATE") == 0 && name[5] == '-' &&
        std::isdigit(static_cast<unsigned char>(name[4])) &&
        std::all_of(name.begin() + 6, name.end(),
                    [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
      offset = -std::stoll(name.substr(6, 9));  // DATE1-30: the name reader took the '-'
      name = name.substr(0, 5);
    }
    static constexpr std::string_view Known[] = {"DATE1", "DATE2",   "DATE3",   "DATE4", "&DATE",
                                                 "DATE",  "&DATENS", "DATENS",  "&TIME", "TIME1",
                                                 "TIME2", "TIME3",   "&TIMENS", "&TIME"};
    if (std::find(std::begin(Known), std::end(Known), name) == std::end(Known)) return false;
    // DATE without '=' is left to the caller, where it may be reported as an unknown symbol.
    if (name == "DATE" && Peek(1).kind != TokenKind::Equals) return false;
    ++next_;
    CalendarTime now;
    try {
      now = JobNow();
    } catch (const std::runtime_error& error) {
      // An error of the clock is rethrown as a statement error, so the message names the place of
      // the constant.
      ThrowAt(item.place, error.what());
    }
    item.kind = BuildItem::Kind::Constant;
    item.text = true;  // digits and separators, in the records' character set
    if (name == "&DATE" || name == "DATE" || name == "&DATENS" || name == "DATENS") {
      // The names with NS give the date without separators, and so take a form of three letters
      // instead of four.
      const bool separated = name.find("NS") == std::string::npos;
      std::string order = "MDY";
      std::string separator = "/";
      if (TakeIf(TokenKind::Equals)) {
        // A form is three letters for the order and, for the separated names, one separator: 4MD-
        // gives the order 4MD and '-'. The size is tested after the cutting, which does no harm to
        // a shorter form because substr stops at its end.
        const std::string form = Upper(RawList(false)[0]);
        order = form.substr(0, 3);
        separator = form.size() > 3 ? form.substr(3, 1) : "";
        const bool valid = form.size() == (separated ? 4u : 3u) && IsDateOrder(order);
        if (!valid) {
          ThrowAt(item.place, separated ? "expected a date form such as (MD4/) or (4MD-)"
                                        : "expected a date form such as (4MD) or (DMY)");
        }
      }
      item.bytes = OrderedDate(order, separated ? separator : "", now);
      return true;
    }
    if (name == "&TIME" || name == "&TIMENS") {
      const bool separated = name == "&TIME";
      if (TakeIf(TokenKind::Equals)) {
        const std::string form = Upper(RawList(false)[0]);
        if (form != (separated ? "24:" : "24")) {
          ThrowAt(item.place, separated ? "expected (24:)" : "expected (24)");
        }
      } else if (!separated) {
        // &TIMENS has no default form, unlike &TIME, which stands for the 24-hour time with
        // colons.
        Fail("expected '=(24)'");
      }
      const std::string s = separated ? ":" : "";
      item.bytes =
          ZeroFilled(now.hour, 2) + s + ZeroFilled(now.minute, 2) + s + ZeroFilled(now.second, 2);
      return true;
    }
    std::string separator;
    // DATE4 and TIME3 take no separator: the first has fixed punctuation and the second has a
    // single part.
    const bool separable = name != "DATE4" && name != "TIME3";
    if (separable && Peek().kind == TokenKind::Open) {
      // Read as raw text, so that characters such as '/' or ',' can serve as the separator.
      const std::string raw = RawList(false)[0];
      if (raw.size() != 1 || raw == " ")
        ThrowAt(item.place, "expected one separator character in (c)");
      separator = raw;
    }
    // The names left that begin with T are TIME1 to TIME3. At 09:05:07, TIME1(:) gives 09:05:07,
    // TIME2 gives 0905 and TIME3 gives 09.
    if (name[0] == 'T') {
      const std::string s = separator;
      item.bytes = ZeroFilled(now.hour, 2);
      if (name != "TIME3") item.bytes += s + ZeroFilled(now.minute, 2);
      if (name == "TIME1") item.bytes += s + ZeroFilled(now.second, 2);
      return true;
    }
    const int kind = name[4] - '0';
    // An offset cut from the name above wins, so a second one is not read.
    if (!offset && kind != 4 && Peek().kind == TokenKind::Number &&
        (Peek().text[0] == '+' || Peek().text[0] == '-')) {
      const Int128 days = Decimal();
      if (days > 9999 || days < -9999) ThrowAt(item.place, "expected an offset of at most 9999");
      offset = static_cast<int64_t>(days);
    }
    CalendarTime date = now;
    // DATE2 shows no day, so its offset counts months, while the others count days: DATE2-1 in
    // January 2027 gives 202612.
    if (offset) date = kind == 2 ? AddMonths(now, *offset) : AddDays(now, *offset);
    item.bytes = DateText(kind, date, separator);
    return true;
  }

  // findrep := '(' (IN '=' constants ',' OUT '=' constant | INOUT '=' '(' constant {','
  //            constant} ')') {',' (STARTPOS | ENDPOS | DO) '=' n} ')'
  // constants := constant | '(' constant {',' constant} ')'
  FindReplace FindReplaceOperands(const TextPlace& place) {
    FindReplace findReplace;
    findReplace.place = place;
    const TextPlace open = Open();
    // IN and OUT are gathered apart and paired after the loop, because either may come first. The
    // vectors of flags say which constants were text.
    std::vector<std::string> ins;
    std::vector<bool> insText;
    std::optional<std::string> out;
    std::vector<bool> outText;
    bool inout = false;
    do {
      const TextPlace at = Peek().place;
      if (TakeName("IN")) {
        Equals();
        ins = FindConstants(true, insText);
      } else if (TakeName("OUT")) {
        Equals();
        out = FindConstants(false, outText)[0];
      } else if (TakeName("INOUT")) {
        Equals();
        std::vector<bool> text;
        const std::vector<std::string> pairs = FindConstants(false, text, true);
        // The constants alternate, find then replace, so an odd number leaves one without its
        // partner.
        if (pairs.size() % 2 != 0) ThrowAt(at, "INOUT takes pairs of constants: find, replace");
        for (size_t i = 0; i < pairs.size(); i += 2) {
          if (pairs[i].empty()) ThrowAt(at, "a constant to find has at least one byte");
          // pairs and text grow together; entry i of one describes entry i of the other.
          findReplace.pairs.emplace_back(pairs[i], pairs[i + 1]);
          findReplace.text.push_back({text[i], text[i + 1]});
        }
        inout = true;
      } else if (TakeName("STARTPOS")) {
        Equals();
        // Positions are kept from 0, here and for ENDPOS; the comparison of the two below depends
        // on both being shifted alike.
        findReplace.startPosition = Count("a position", 1, SORT_MAX_RECORD_LENGTH) - 1;
      } else if (TakeName("ENDPOS")) {
        Equals();
        findReplace.endPosition = Count("a position", 1, SORT_MAX_RECORD_LENGTH) - 1;
      } else if (TakeName("DO")) {
        Equals();
        findReplace.most = Count("a count", 1, UINT64_MAX);
      } else {
        Fail("expected IN=, OUT=, INOUT=, STARTPOS=, ENDPOS= or DO=");
      }
    } while (TakeIf(TokenKind::Comma));
    CloseAt(open);
    // Each constant of IN is paired with the single one of OUT: IN=(C'A',C'B'),OUT=C'X' gives the
    // pairs A, X and B, X. When INOUT was given, its pairs stand alone.
    if (!inout) {
      if (ins.empty() || !out) ThrowAt(place, "FINDREP needs IN= and OUT=, or INOUT=");
      for (size_t i = 0; i < ins.size(); ++i) {
        findReplace.pairs.emplace_back(ins[i], *out);
        findReplace.text.push_back({insText[i], outText[0]});
      }
    }
    if (findReplace.endPosition && *findReplace.endPosition < findReplace.startPosition) {
      ThrowAt(place, "ENDPOS is before STARTPOS");
    }
    return findReplace;
  }

  // The constants, and in `text` for each whether it is C'...' text.
  std::vector<std::string> FindConstants(bool nonEmpty, std::vector<bool>& text,
                                         bool list = false) {
    std::vector<std::string> constants;
    // Reads one constant and notes its kind beside it, so both vectors keep the same length.
    const auto one = [&] {
      const Token& token = Peek();
      if (token.kind != TokenKind::CharText && token.kind != TokenKind::HexText) {
        Fail("expected a constant (C'...' or X'...')");
      }
      // Only a constant to find must have a byte; a replacement may be empty, as in OUT=C''.
      if (nonEmpty && token.text.empty()) Fail("expected a constant of at least one byte");
      text.push_back(token.kind == TokenKind::CharText);
      constants.push_back(Take().text);
    };
    if (Peek().kind == TokenKind::Open) {
      const TextPlace open = Open();
      do {
        one();
      } while (TakeIf(TokenKind::Comma));
      CloseAt(open);
    } else if (list) {
      Fail("expected '('");
    } else {
      one();
    }
    return constants;
  }

  // A reformat operand: (FIELDS | BUILD | OVERLAY) '=' items | FINDREP '=' findrep.
  std::optional<Reformat> ReformatOperand() {
    Reformat reformat;
    reformat.place = Peek().place;
    // Three names for the same thing, a new record built from its items; OUTREC is read here as an
    // operand, not as the statement of that name.
    if (TakeName("FIELDS") || TakeName("BUILD") || TakeName("OUTREC")) {
      reformat.kind = Reformat::Kind::Build;
    } else if (TakeName("OVERLAY")) {
      reformat.kind = Reformat::Kind::Overlay;
    } else if (TakeName("FINDREP")) {
      // Takes its own '=' and returns at once, because what follows is a list of keywords and not
      // a list of items.
      Equals();
      reformat.kind = Reformat::Kind::FindReplace;
      reformat.findReplace = FindReplaceOperands(reformat.place);
      return reformat;
    } else {
      return std::nullopt;
    }
    Equals();
    reformat.items = BuildItems();
    return reformat;
  }

  // clause := '(' WHEN '=' (INIT | NONE | condition) [',' reformat] [',' HIT '=' NEXT] ')'
  IfThenClause IfThen(const TextPlace& place) {
    IfThenClause clause;
    clause.place = place;
    // WHEN= must come first; the operands after it may come in any order, and HIT=NEXT is checked
    // against the kind of clause already read.
    const TextPlace open = Open();
    ExpectName("WHEN");
    Equals();
    if (TakeName("INIT")) {
      clause.when = IfThenClause::When::Init;
    } else if (TakeName("NONE")) {
      clause.when = IfThenClause::When::None;
    } else if (Peek().kind == TokenKind::Open) {
      clause.when = IfThenClause::When::Condition;
      clause.condition = StandaloneCondition();
    } else {
      Fail("expected INIT, NONE or (condition)");
    }
    bool haveReformat = false;
    while (TakeIf(TokenKind::Comma)) {
      const TextPlace at = Peek().place;
      if (TakeName("HIT")) {
        Equals();
        ExpectName("NEXT");
        if (clause.when != IfThenClause::When::Condition) {
          ThrowAt(at, "HIT=NEXT belongs to a WHEN=(condition) clause");
        }
        clause.hitNext = true;
      } else if (auto reformat = ReformatOperand()) {
        // The second reformat has been read by now, but `at` still points at its first word.
        if (haveReformat) ThrowAt(at, "a clause takes one BUILD, OVERLAY or FINDREP");
        clause.reformat = std::move(*reformat);
        haveReformat = true;
      } else {
        Fail("expected BUILD=, OVERLAY=, FINDREP= or HIT=NEXT");
      }
    }
    CloseAt(open);
    // Points at the clause, since there is no single token to blame for something that is absent.
    if (!haveReformat) ThrowAt(place, "this IFTHEN clause needs BUILD=, OVERLAY= or FINDREP=");
    return clause;
  }

  // Reads one operand of a reformatting statement into it; false when the token is none.
  bool ReformatStatementOperand(BuildStatement& statement) {
    const TextPlace at = Peek().place;
    if (TakeName("IFTHEN")) {
      // IFTHEN clauses and a single BUILD, OVERLAY or FINDREP exclude each other; this covers one
      // order of the two and the test further down covers the other.
      if (statement.reformat) ThrowAt(at, "give IFTHEN clauses or one BUILD, OVERLAY or FINDREP");
      Equals();
      IfThenClause clause = IfThen(at);
      if (!statement.clauses.empty()) {
        // Comparing with the clause before is enough to keep the order INIT, conditions, NONE,
        // because that clause passed the same test: nothing follows a NONE, and an INIT follows
        // nothing but an INIT.
        const IfThenClause::When last = statement.clauses.back().when;
        if (last == IfThenClause::When::None) ThrowAt(at, "WHEN=NONE is the last clause");
        if (clause.when == IfThenClause::When::Init && last != IfThenClause::When::Init) {
          ThrowAt(at, "WHEN=INIT clauses come before the others");
        }
      }
      statement.clauses.push_back(std::move(clause));
      return true;
    }
    if (TakeName("IFOUTLEN")) {
      Once(statement.outputLength, at, "IFOUTLEN");
      Equals();
      statement.outputLength = Count("a length", 1, SORT_MAX_RECORD_LENGTH);
      return true;
    }
    if (auto reformat = ReformatOperand()) {
      if (statement.reformat || !statement.clauses.empty()) {
        ThrowAt(at, "give one BUILD, OVERLAY or FINDREP, or IFTHEN clauses");
      }
      statement.reformat = std::move(*reformat);
      return true;
    }
    return false;
  }

  void CheckReformatStatement(const BuildStatement& statement, const TextPlace& place) {
    // Call this when all operands are read: IFOUTLEN may stand before the IFTHEN clauses it
    // belongs to, so neither test can be made earlier.
    if (!statement.reformat && statement.clauses.empty()) {
      ThrowAt(place, "expected BUILD=, OVERLAY=, FINDREP= or IFTHEN= in this statement");
    }
    if (statement.outputLength && statement.clauses.empty()) {
      ThrowAt(place, "IFOUTLEN belongs to IFTHEN clauses");
    }
  }

  // reformat-statement := (INREC | OUTREC) operand {',' operand}
  // operand := (FIELDS | BUILD | OVERLAY) '=' items | FINDREP '=' findrep
  //          | IFTHEN '=' clause | IFOUTLEN '=' n
  void BuildStatementOf(std::optional<BuildStatement>& target, const char* what,
                        const TextPlace& place) {
    // INREC and OUTREC share this function; `target` is the slot in job_ and `what` the name for
    // the messages.
    Once(target, place, what);
    BuildStatement statement;
    statement.place = place;
    do {
      if (!ReformatStatementOperand(statement)) {
        Fail("expected BUILD=, FIELDS=, OVERLAY=, FINDREP=, IFTHEN= or IFOUTLEN=");
      }
    } while (TakeIf(TokenKind::Comma));
    CheckReformatStatement(statement, place);
    target = std::move(statement);
  }

  // sum := SUM operand {',' operand}
  // operand := FIELDS '=' ('(' field {',' field} ')' | NONE) | FORMAT '=' format | XSUM
  void SumStatementOf(const TextPlace& place) {
    Once(job_.sum, place, "SUM");
    SumStatement statement;
    statement.place = place;
    std::vector<PendingField> fields;
    std::optional<FieldFormat> format;
    bool haveFields = false;
    do {
      if (TakeName("FIELDS")) {
        // NONE sums no field; `fields` stays empty, and XSUM below is allowed in just that case.
        if (FieldsAre("NONE", haveFields)) continue;
        const TextPlace open = Open();
        do {
          // In p,l,f the format is the fifth token. Looking ahead to it here gives a message about
          // summing, where Field would speak of dates in general.
          const Token& format = Peek(4);  // position ',' length ',' format
          if (Peek(3).kind == TokenKind::Comma && format.kind == TokenKind::Name &&
              ParseDateFormat(format.text)) {
            ThrowAt(format.place, "SUM adds numbers; a date format (" + Upper(format.text) +
                                      ") is no format to sum");
          }
          fields.push_back(Field());
        } while (TakeIf(TokenKind::Comma));
        CloseAt(open);
      } else if (TakeName("FORMAT")) {
        if (Peek().kind == TokenKind::Equals && Peek(1).kind == TokenKind::Name &&
            ParseDateFormat(Peek(1).text)) {
          ThrowAt(Peek(1).place, "SUM adds numbers; a date format (" + Upper(Peek(1).text) +
                                     ") is no format to sum");
        }
        FormatOperand(format);
      } else if (TakeName("XSUM")) {
        statement.xsum = true;
      } else {
        Fail("expected FIELDS=, FORMAT= or XSUM");
      }
    } while (TakeIf(TokenKind::Comma));
    if (!haveFields) ThrowAt(place, "expected FIELDS=(...) or FIELDS=NONE in this statement");
    // Tested at the end, as XSUM may stand before FIELDS=.
    if (statement.xsum && !fields.empty()) {
      ThrowAt(place, "XSUM keeps the dropped records of SUM FIELDS=NONE only");
    }
    Resolve(fields, format);
    for (const PendingField& field : fields) statement.fields.push_back(field.field);
    job_.sum = std::move(statement);
  }

  // Output names are kept in upper case, so they match whatever case the statement was written in.
  std::string OutputName() {
    if (Peek().kind != TokenKind::Name) Fail("expected an output name");
    return Upper(Take().text);
  }

  // A FILES= name: one letter or digit, or two digits; the output is SORTOF and it.
  std::string FilesName() {
    const Token& token = Peek();
    // The test of the first character keeps out a sign, so +1 is not taken for two digits.
    const bool digits = token.kind == TokenKind::Number && token.text.size() <= 2 &&
                        std::isdigit(static_cast<unsigned char>(token.text[0]));
    const bool letter = token.kind == TokenKind::Name && token.text.size() == 1;
    if (!digits && !letter)
      FailOperand("expected a FILES name: one letter or digit, or two digits");
    // FILES=01 gives SORTOF01 and FILES=a gives SORTOFA.
    return "SORTOF" + Upper(Take().text);
  }

  // A list of names, or one name without parentheses.
  void NamesOf(std::vector<std::string>& names, std::string (StatementParser::*name)()) {
    // Shared by FNAMES and FILES, which differ in how one name is read; that reader is passed as a
    // pointer to a member function.
    Equals();
    if (Peek().kind != TokenKind::Open) {
      names.push_back((this->*name)());
      return;
    }
    const TextPlace open = Open();
    do {
      names.push_back((this->*name)());
    } while (TakeIf(TokenKind::Comma));
    CloseAt(open);
  }

  // The range, sample, acceptance and split operands of an OUTFIL; false for any other.
  // range := STARTREC '=' n | ENDREC '=' n | SAMPLE '=' (n | '(' n [',' m] ')')
  //        | ACCEPT '=' (n | ALL) | SPLIT | SPLITBY '=' n | SPLIT1R '=' n
  bool OutfilRangeOperand(OutfilStatement& statement, std::vector<bool>& given) {
    // The order matters: the index found here selects the case of the switch below, and the split
    // operands must stay last, from index 4 on.
    constexpr std::string_view Names[] = {"STARTREC", "ENDREC",  "SAMPLE", "ACCEPT",
                                          "SPLIT",    "SPLITBY", "SPLIT1R"};
    size_t which = std::size(Names);
    for (size_t i = 0; i < std::size(Names); ++i) {
      if (Is(Peek(), Names[i])) which = i;
    }
    if (which == std::size(Names)) return false;
    const TextPlace place = Take().place;
    // The three splits are one choice.
    const size_t slot = which >= 4 ? 4 : which;
    // The slots 0 to 3 belong to one operand each and slot 4 to the three splits, so `given` must
    // have five entries. SPLIT together with SPLITBY= is thereby refused as a repeat.
    Once(given[slot], place, which >= 4 ? "SPLIT, SPLITBY or SPLIT1R" : Names[which]);
    given[slot] = true;
    switch (which) {
      case 0:
        Equals();
        statement.range.startRecord = Count("a record number", 1, UINT64_MAX);
        break;
      case 1:
        Equals();
        statement.range.endRecord = Count("a record number", 1, UINT64_MAX);
        break;
      case 2: {
        Equals();
        if (Peek().kind != TokenKind::Open) {
          statement.range.sampleEvery = Count("a sampling interval", 1, UINT64_MAX);
          break;
        }
        const TextPlace open = Open();
        statement.range.sampleEvery = Count("a sampling interval", 1, UINT64_MAX);
        if (TakeIf(TokenKind::Comma)) {
          const TextPlace taken = Peek().place;
          statement.range.sampleTake = Count("a count of records", 1, UINT64_MAX);
          // SAMPLE=(10,2) takes two of every ten records; SAMPLE=(2,10) is refused, at its second
          // number.
          if (statement.range.sampleTake > statement.range.sampleEvery) {
            ThrowAt(taken, "SAMPLE=(n,m) takes m of every n records; m is more than n");
          }
        }
        CloseAt(open);
        break;
      }
      case 3:
        Equals();
        // ALL sets nothing, so the range keeps having no limit; a number is at least 1.
        if (!TakeName("ALL")) statement.range.accept = Count("a count of records", 1, UINT64_MAX);
        break;
      case 4:
        // SPLIT is the same as SPLITBY=1: the outputs take turns record by record.
        statement.split = {OutfilSplit::Kind::Rotate, 1};
        break;
      default:
        Equals();
        statement.split = {
            which == 5 ? OutfilSplit::Kind::Rotate : OutfilSplit::Kind::FirstThenLast,
            Count("a count of records", 1, UINT64_MAX)};
        break;
    }
    return true;
  }

  // conversion := VTOF | CONVERT | FTOV | (VLFILL | VLTRIM) '=' (C'x' | X'hh')
  bool OutfilConversionOperand(OutfilStatement& statement) {
    using Conversion = OutfilStatement::Conversion;
    const TextPlace place = Peek().place;
    // VTOF and CONVERT are two names for one conversion. It and FTOV share one field, so giving
    // any two of them is a repeat.
    const bool toFixed = Is(Peek(), "VTOF") || Is(Peek(), "CONVERT");
    if (toFixed || Is(Peek(), "FTOV")) {
      ++next_;
      if (statement.conversion != Conversion::None) {
        ThrowAt(place, "VTOF (CONVERT) or FTOV is given once per OUTFIL");
      }
      statement.conversion = toFixed ? Conversion::ToFixed : Conversion::ToVariable;
      return true;
    }
    const bool fill = Is(Peek(), "VLFILL");
    if (!fill && !Is(Peek(), "VLTRIM")) return false;
    ++next_;
    Equals();
    // Chooses which of the two operands to fill, so that both go through the same check for a
    // single byte.
    std::optional<ByteOperand>& operand = fill ? statement.fill : statement.trim;
    Once(operand, place, fill ? "VLFILL" : "VLTRIM");
    const Token& token = Peek();
    if ((token.kind != TokenKind::CharText && token.kind != TokenKind::HexText) ||
        token.text.size() != 1) {
      Fail("expected one byte, C'x' or X'hh'");
    }
    // Keeps whether the byte was written as text, since C'x' stands for a character and X'hh' for
    // a fixed byte.
    operand = ByteOperand{token.text, token.kind == TokenKind::CharText, place};
    ++next_;
    return true;
  }

  // --- reports ------------------------------------------------------------------------

  // report-items := '(' report-item {',' report-item} ')', the ',' optional beside '/'
  // report-item := [n] '/' | [column ':'] (item | PAGE | DATE | TIME | statistic)
  // Each '/' ends a line; n/ ends it n times (the lines between are blank).
  // The statistics' fields go into `fields`, each once.
  ReportLines ReportItems(std::vector<FieldRef>& fields, const char* what, bool trailer) {
    // Starts with one open line, and items go to the last line. Hence a list without '/' gives one
    // line, and a '/' at the end leaves an empty one behind it.
    ReportLines lines(1);
    lines[0].place = Peek().place;
    size_t constantBytes = 0;
    const TextPlace open = Open();
    // True while the last thing read was a '/', or nothing yet; a comma may then be left out.
    bool slash = true;  // no ',' needed before the first item
    for (;;) {
      const bool breakHere = Peek().kind == TokenKind::Symbol && Peek().text == "/";
      const bool breaksHere = Peek().kind == TokenKind::Number &&
                              Peek(1).kind == TokenKind::Symbol && Peek(1).text == "/";
      if (breakHere || breaksHere) {
        const TextPlace at = Peek().place;
        const uint64_t count = breaksHere ? Count("a count of line ends", 1, 255) : 1;
        ++next_;
        // Tested before the lines are added, so that a large count is refused before it grows the
        // report.
        if (lines.size() + count > MaxReportLines) {
          ThrowAt(at, std::string(what) + " holds at most " + std::to_string(MaxReportLines) +
                          " lines (those of a page)");
        }
        // Adds as many new lines as there are line ends: after text, 3/ leaves two blank lines and
        // makes the third the one for the next items.
        for (uint64_t i = 0; i < count; ++i) {
          lines.emplace_back();
          lines.back().place = tokens_[next_ - 1].place;
        }
        slash = true;
      } else {
        ReportItem(fields, lines.back(), constantBytes, what, trailer);
        slash = false;
      }
      // The closing parenthesis is looked for before the comma, so a list may end right after a
      // '/'.
      if (Peek().kind == TokenKind::Close) break;
      const bool comma = TakeIf(TokenKind::Comma);
      const bool nextSlash = (Peek().kind == TokenKind::Symbol && Peek().text == "/") ||
                             (Peek().kind == TokenKind::Number &&
                              Peek(1).kind == TokenKind::Symbol && Peek(1).text == "/");
      // Two items need a comma between them, but a '/' on either side separates them as well:
      // C'A'/C'B' is valid and C'A' C'B' is not.
      if (!comma && !slash && !nextSlash) Fail("expected ',' or ')'");
    }
    CloseAt(open);
    return lines;
  }

  void ReportItem(std::vector<FieldRef>& fields, ReportLine& line, size_t& constantBytes,
                  const char* what, bool trailer) {
    // A column may stand before any kind of item, so it is read first. PAGE, the statistics and
    // the report names of dates must be tried before Item, which would report them as unknown
    // symbols.
    ColumnItem(line.items);
    const TextPlace place = Peek().place;
    if (TakeName("PAGE")) {
      NumericOutput output;
      output.pattern = "IIIIIT";  // six characters, leading zeros suppressed
      return ValueItem(line, ReportValue{ReportValue::Kind::Page, false, 0, 6}, output, place);
    }
    if (StatisticItem(fields, line, what, trailer)) return;
    BuildItem item;
    item.place = place;
    if (Peek().kind == TokenKind::Name && DateItem(item, true)) {
      AddConstantBytes(constantBytes, item.bytes.size(), 1, item.place);
    } else {
      item = Item(constantBytes);
      // A report line is not a record of the output, so there is no sequence for a SEQNUM to
      // count.
      if (item.kind == BuildItem::Kind::Seqnum) {
        ThrowAt(place, std::string("SEQNUM belongs to a BUILD, not to ") + what);
      }
    }
    line.items.push_back(std::move(item));
  }

  void ValueItem(ReportLine& line, const ReportValue& value, const NumericOutput& output,
                 const TextPlace& place) {
    BuildItem item;
    item.kind = BuildItem::Kind::Numeric;
    // The number is not known until the report runs, so the item is made to edit a zoned field of
    // value.digits digits at position 0, where the digits of the value are to stand.
    item.place = place;
    item.value.kind = Arithmetic::Kind::Field;
    item.value.field = FieldRef{0, value.digits, FieldFormat::Zoned, place};
    item.value.place = place;
    item.numeric = output;
    // Links the value to its item by the item's index. It must be taken before the item is added,
    // while the size of the list is still that index; putting items in front later would break the
    // link.
    line.values.emplace_back(line.items.size(), value);
    line.items.push_back(std::move(item));
  }

  // statistic := (COUNT | COUNT15 | SUBCOUNT | SUBCOUNT15) ['=' '(' edit ')']
  //            | (TOT | TOTAL | SUBTOT | SUBTOTAL | MIN | MAX | AVG | SUBMIN | SUBMAX
  //               | SUBAVG) '=' '(' position ',' length ',' format [',' edit] ')'
  // edit := the numeric operands of a BUILD item: a mask, EDIT=, SIGNS=, TO=, LENGTH=
  bool StatisticItem(std::vector<FieldRef>& fields, ReportLine& line, const char* what,
                     bool trailer) {
    using Kind = ReportValue::Kind;
    // The names with SUB map to the same kinds as those without; the prefix is read from the name
    // below.
    static constexpr std::pair<std::string_view, Kind> Names[] = {
        {"COUNT", Kind::Count},    {"COUNT15", Kind::Count},  {"TOT", Kind::Total},
        {"TOTAL", Kind::Total},    {"MIN", Kind::Minimum},    {"MAX", Kind::Maximum},
        {"AVG", Kind::Average},    {"SUBCOUNT", Kind::Count}, {"SUBCOUNT15", Kind::Count},
        {"SUBTOT", Kind::Total},   {"SUBTOTAL", Kind::Total}, {"SUBMIN", Kind::Minimum},
        {"SUBMAX", Kind::Maximum}, {"SUBAVG", Kind::Average}};
    const Token& token = Peek();
    const auto found = std::find_if(std::begin(Names), std::end(Names),
                                    [&](const auto& entry) { return Is(token, entry.first); });
    if (found == std::end(Names)) return false;
    const std::string name(found->first);
    const TextPlace place = Take().place;
    // A header is written before the records it would have to count, so a statistic there is
    // refused. The name is tested first, so the message can say which one it was.
    if (!trailer) ThrowAt(place, name + " belongs to a trailer, not to " + what);
    // The last two members are the index of the field and the number of digits, 8 unless changed
    // below. TOT, MIN, MAX and AVG replace both.
    ReportValue value{found->second, name.compare(0, 3, "SUB") == 0, 0, 8};
    if (found->second == Kind::Count) value.digits = name.find("15") != std::string::npos ? 15 : 8;
    BuildItem scratch;  // holds what the edit operands say
    scratch.value.kind = Arithmetic::Kind::Field;
    const bool counted = found->second == Kind::Count;
    // A count may stand alone, since it needs no field; the others need '=' and their field in
    // parentheses.
    if (!counted || Peek().kind == TokenKind::Equals) {
      Equals();
      const TextPlace open = Open();
      if (!counted) {
        const PendingField field = Field();
        if (!field.hasFormat || field.field.format == FieldFormat::Characters) {
          ThrowAt(field.field.place, name + " needs a numeric field p,l,f");
        }
        const FieldRef& f = field.field;
        // Fields of up to 15 digits are shown with 15, longer ones with 31, which leaves room for
        // a total to grow beyond the digits of its field.
        value.digits = FieldDigits(f.format, f.length) <= 15 ? 15 : 31;
        value.field = StatisticField(fields, f);
      }
      // Passing `counted` as `leading` lets COUNT=(M11) begin with its mask; after a field, the
      // first operand has its comma as in a BUILD.
      NumericOperands(scratch, counted);
      // The scratch value was set to a plain field, so another kind here means that an operator
      // was read.
      if (scratch.value.kind != Arithmetic::Kind::Field) {
        ThrowAt(place, name + " takes an edit mask, EDIT=, SIGNS=, TO= and LENGTH=, no arithmetic");
      }
      CloseAt(open);
    }
    NumericOutput output = scratch.numeric;
    if (output.kind == NumericOutput::Kind::Mask && output.pattern.empty()) {
      // LENGTH= shorter than the mask's text: the mask shows fewer digits.
      if (output.length && output.mask.empty() && counted) {
        // Without a mask the count's text has one character per digit, so LENGTH= can be taken as
        // the number of digits: COUNT=(LENGTH=5) shows five.
        value.digits = std::min<size_t>(value.digits, *output.length);
      } else if (output.length) {
        const std::string mask = output.mask.empty() ? "M0" : output.mask;
        // The length of a mask's text depends on the number of digits, so digits are taken away
        // one by one until the text fits into LENGTH=. It ends at one digit, or when there is no
        // mask for that number of digits.
        for (size_t digits = value.digits; digits > 1; --digits) {
          const auto edited = PredefinedMask(mask, digits);
          if (!edited || edited->length <= *output.length) break;
          value.digits = digits - 1;
        }
      }
      if (output.mask.empty() && counted) {
        // Eight digits give IIIIIIIT. The T at the end makes the last digit show even when it is
        // zero, so a count of 0 is printed as 0 and not as blanks.
        output.pattern = std::string(value.digits - 1, 'I') + "T";  // leading zeros suppressed
      }
    }
    ValueItem(line, value, output, place);
    return true;
  }

  static size_t StatisticField(std::vector<FieldRef>& fields, const FieldRef& field) {
    // The same position, length and format is one field, so MIN and MAX of it, or totals in
    // several lines, share an entry. The index returned is what ReportValue keeps, so entries must
    // not be moved or removed afterwards.
    for (size_t i = 0; i < fields.size(); ++i) {
      const FieldRef& known = fields[i];
      if (known.position == field.position && known.length == field.length &&
          known.format == field.format) {
        return i;
      }
    }
    fields.push_back(field);
    return fields.size() - 1;
  }

  // SECTIONS '=' '(' field {',' field} ')', the fields major to minor;
  // field := position ',' length {',' (SKIP '=' (P | nL) | HEADER3 '=' report-items
  //                                  | TRAILER3 '=' report-items)}
  void SectionsOperand(ReportStatement& report, const TextPlace& place) {
    Once(!report.sections.empty(), place, "SECTIONS");
    Equals();
    const TextPlace open = Open();
    std::vector<ReportSection> sections;
    // One turn of this loop reads one section field with its operands. The inner loop takes
    // commas, and a number behind one starts the next field, so `more` is set when that comma has
    // already been taken.
    bool more = true;
    while (more) {
      ReportSection section;
      section.place = Peek().place;
      const PendingField field = Field();
      section.position = field.field.position;
      section.length = field.field.length;
      bool skipGiven = false;
      more = false;
      while (TakeIf(TokenKind::Comma)) {
        const TextPlace at = Peek().place;
        if (TakeName("SKIP")) {
          Once(skipGiven, at, "SKIP");
          skipGiven = true;
          Equals();
          if (TakeName("P")) {
            section.skip = ReportSection::Skip::Page;
          } else if (Peek().kind == TokenKind::Number && Is(Peek(1), "L")) {
            // 2L comes as a number and the name L, so the L still has to be taken. 0L is accepted.
            section.skipLines = Count("a count of lines", 0, 255);
            ++next_;
            section.skip = ReportSection::Skip::Lines;
          } else {
            Fail("expected P (a new page) or nL (n blank lines)");
          }
        } else if (TakeName("HEADER3")) {
          Once(section.header, at, "HEADER3");
          Equals();
          // The fields of statistics go into the list of the whole report, not of the section.
          // `false` refuses statistics here, while TRAILER3 below passes true.
          section.header = ReportItems(report.fields, "HEADER3", false);
        } else if (TakeName("TRAILER3")) {
          Once(section.trailer, at, "TRAILER3");
          Equals();
          section.trailer = ReportItems(report.fields, "TRAILER3", true);
        } else if (Peek().kind == TokenKind::Number) {
          more = true;  // the next, more minor, field
          break;
        } else {
          Fail("expected SKIP=, HEADER3=, TRAILER3= or the next section field p,l");
        }
      }
      sections.push_back(std::move(section));
    }
    CloseAt(open);
    report.sections = std::move(sections);
  }

  // The report operands of an OUTFIL; false for any other.
  // report := (HEADER1 | HEADER2 | TRAILER1 | TRAILER2) '=' report-items
  //         | SECTIONS '=' sections | LINES '=' (n | ANSI) | NODETAIL | REMOVECC
  //         | BLKCCH1 | BLKCCH2 | BLKCCT1
  bool ReportOperand(std::optional<ReportStatement>& report, std::optional<TextPlace>& lines) {
    static constexpr std::string_view Names[] = {
        "HEADER1",  "HEADER2", "TRAILER1", "TRAILER2", "SECTIONS", "LINES",   "NODETAIL",
        "REMOVECC", "BLKCCH1", "BLKCCH2",  "BLKCCT1",  "HEADER3",  "TRAILER3"};
    const auto found = std::find_if(std::begin(Names), std::end(Names),
                                    [&](std::string_view name) { return Is(Peek(), name); });
    if (found == std::end(Names)) return false;
    const std::string name(*found);
    const TextPlace place = Take().place;
    // The first report operand makes the report and gives it its place, so an OUTFIL without one
    // has none.
    if (!report) report.emplace().place = place;
    // The first four names are in the order of the slots: 0 and 1 are the headers, 2 and 3 the
    // trailers. A change to the order of the list must keep them in front.
    const size_t which = static_cast<size_t>(found - std::begin(Names));
    if (which < 4) {
      auto& slot = which < 2 ? report->headers[which] : report->trailers[which - 2];
      Once(slot, place, name);
      Equals();
      slot = ReportItems(report->fields, name.c_str(), which >= 2);
    } else if (name == "SECTIONS") {
      SectionsOperand(*report, place);
    } else if (name == "LINES") {
      Once(lines, place, "LINES");
      // Keeps the place for CheckPageLines, which can run when the headers and trailers are known,
      // since LINES= may stand before them.
      lines = place;
      Equals();
      if (TakeName("ANSI")) {
        report->unlimitedPage = true;
      } else {
        report->lines = Count("a page length (lines) or ANSI", 1, 255);
      }
    } else if (name == "HEADER3" || name == "TRAILER3") {
      // These two are in the list just so that they get this message when they stand outside
      // SECTIONS=.
      ThrowAt(place, name + " belongs inside SECTIONS=(p,l," + name + "=(...))");
    } else {
      // Chooses the flag for the five operands without a value; the last branch is BLKCCT1, the
      // one name left.
      bool& flag = name == "NODETAIL"   ? report->noDetail
                   : name == "REMOVECC" ? report->removeControl
                   : name == "BLKCCH1"  ? report->blankHeader1
                   : name == "BLKCCH2"  ? report->blankHeader2
                                        : report->blankTrailer1;
      Once(flag, place, name);
      flag = true;
    }
    return true;
  }

  // A page holds LINES less the page header's and trailer's lines of data; at least one.
  static void CheckPageLines(const ReportStatement& report, const TextPlace& place) {
    if (!report.lines) return;
    // Index 1 is HEADER2 and TRAILER2, the ones repeated on each page. With a header of three
    // lines and a trailer of two, LINES=5 is refused and LINES=6 leaves one line for data.
    const size_t taken = (report.headers[1] ? report.headers[1]->size() : 0) +
                         (report.trailers[1] ? report.trailers[1]->size() : 0);
    if (*report.lines <= taken) {
      ThrowAt(place, "LINES=" + std::to_string(*report.lines) + " leaves no line for data: " +
                         "HEADER2 and TRAILER2 take " + std::to_string(taken));
    }
  }

  // iftrail := IFTRAIL '=' '(' operand {',' operand} ')'
  // operand := HD '=' (YES | NO) | TRLID '=' condition
  //          | TRLUPD '=' '(' column ':' statistic {',' column ':' statistic} ')'
  TrailerUpdate TrailerUpdateOperand(const TextPlace& place) {
    TrailerUpdate update;
    update.place = place;
    Equals();
    const TextPlace open = Open();
    bool haveTrailer = false;
    bool haveUpdates = false;
    do {
      const TextPlace at = Peek().place;
      if (TakeName("HD")) {
        Equals();
        if (TakeName("YES")) {
          update.header = true;
        } else if (!TakeName("NO")) {
          // HD=NO changes nothing, as the header is off unless YES is given.
          Fail("expected YES or NO");
        }
      } else if (TakeName("TRLID")) {
        Once(haveTrailer, at, "TRLID");
        haveTrailer = true;
        Equals();
        update.trailer = StandaloneCondition();
      } else if (TakeName("TRLUPD")) {
        Once(haveUpdates, at, "TRLUPD");
        haveUpdates = true;
        Equals();
        // Uses the reader of report lines, with statistics allowed, and then accepts a narrower
        // shape: one line in which columns and statistics take turns.
        ReportLines lines = ReportItems(update.fields, "TRLUPD", true);
        update.updates = std::move(lines[0]);
        const ReportLine& line = update.updates;
        for (size_t i = 0; i < line.items.size(); ++i) {
          const bool column = line.items[i].kind == BuildItem::Kind::Column;
          // An item that is no column must follow a column and be linked to a value. In
          // 1:COUNT,10:TOT=(5,4,ZD) the items are column, value, column, value, with values linked
          // at 1 and 3. A constant has no link and is refused.
          const bool value = i > 0 && line.items[i - 1].kind == BuildItem::Kind::Column &&
                             std::any_of(line.values.begin(), line.values.end(),
                                         [&](const auto& entry) { return entry.first == i; });
          if (lines.size() > 1 || (!column && !value) || (column && i + 1 == line.items.size())) {
            ThrowAt(line.items[i].place,
                    "TRLUPD takes c:COUNT, c:TOT=(p,l,f), ... each at a column");
          }
        }
      } else {
        Fail("expected HD=, TRLID= or TRLUPD=");
      }
    } while (TakeIf(TokenKind::Comma));
    CloseAt(open);
    if (!haveTrailer) ThrowAt(place, "IFTRAIL needs TRLID=(condition) to know the trailer record");
    if (!haveUpdates) ThrowAt(place, "IFTRAIL needs TRLUPD=(c:COUNT, ...) to update the trailer");
    return update;
  }

  // NULLOFL '=' (RC0 | RC4 | RC16)
  EmptyOutfil EmptyOutputOperand() {
    Equals();
    if (TakeName("RC0")) return EmptyOutfil::Success;
    if (TakeName("RC4")) return EmptyOutfil::Warning;
    if (TakeName("RC16")) return EmptyOutfil::Error;
    FailOperand("expected RC0, RC4 or RC16");
  }

  // outfil := OUTFIL operand {',' operand}
  // operand := FNAMES '=' (name | '(' name {',' name} ')')
  //          | FILES '=' (files-name | '(' files-name {',' files-name} ')')
  //          | (INCLUDE | OMIT) '=' condition | SAVE | range | a reformat-statement operand
  //          | report | iftrail | NULLOFL '=' (RC0 | RC4 | RC16)
  // Without FNAMES and FILES the OUTFIL writes SORTOUT.
  void OutfilStatementOf(const TextPlace& place) {
    OutfilStatement statement;
    statement.place = place;
    // Reformatting operands are gathered apart and joined to the statement at the end, so that the
    // reader for INREC and OUTREC can be used as it is.
    BuildStatement build;
    build.place = place;
    bool named = false;
    // One entry for each slot of OutfilRangeOperand: STARTREC, ENDREC, SAMPLE, ACCEPT and the
    // splits together.
    std::vector<bool> rangeGiven(5);
    std::optional<TextPlace> linesPlace;
    do {
      const TextPlace operand = Peek().place;
      if (TakeName("FNAMES")) {
        Once(named, operand, "FNAMES or FILES");
        named = true;
        NamesOf(statement.names, &StatementParser::OutputName);
      } else if (TakeName("FILES")) {
        Once(named, operand, "FNAMES or FILES");
        named = true;
        NamesOf(statement.names, &StatementParser::FilesName);
      } else if (Is(Peek(), "INCLUDE") || Is(Peek(), "OMIT")) {
        Once(statement.select, operand, "INCLUDE or OMIT of an OUTFIL");
        const bool omit = Is(Take(), "OMIT");
        Equals();
        statement.select = SelectStatement{omit, StandaloneCondition(), operand};
      } else if (TakeName("SAVE")) {
        statement.save = true;
      } else if (OutfilConversionOperand(statement)) {
        continue;
      } else if (OutfilRangeOperand(statement, rangeGiven) ||
                 ReportOperand(statement.report, linesPlace)) {
        // The readers are tried in turn, and the one that knows the name takes the operand; the
        // rest leave the cursor alone. The reformatting operands come last, and a name none of
        // them knows ends in the error below.
        continue;
      } else if (TakeName("IFTRAIL")) {
        Once(statement.trailerUpdate, operand, "IFTRAIL");
        statement.trailerUpdate = TrailerUpdateOperand(operand);
      } else if (TakeName("NULLOFL")) {
        Once(statement.emptyOutfil, operand, "NULLOFL");
        statement.emptyOutfil = EmptyOutputOperand();
      } else if (!ReformatStatementOperand(build)) {
        for (const std::string_view unsupported : UnsupportedOutfilOperands) {
          if (Is(Peek(), unsupported)) {
            ThrowAt(operand, "OUTFIL " + std::string(unsupported) + " is not supported yet");
          }
        }
        Fail(
            "expected FNAMES=, FILES=, INCLUDE=, OMIT=, BUILD=, OUTREC=, OVERLAY=, FINDREP=, "
            "IFTHEN=, SAVE, STARTREC=, ENDREC=, SAMPLE=, ACCEPT=, SPLIT, SPLITBY=, SPLIT1R=, "
            "VTOF, CONVERT, FTOV, VLFILL=, VLTRIM=, HEADER1=, HEADER2=, TRAILER1=, TRAILER2=, "
            "SECTIONS=, LINES=, NODETAIL, REMOVECC, BLKCCH1, BLKCCH2, BLKCCT1, IFTRAIL= or "
            "NULLOFL=");
      }
    } while (TakeIf(TokenKind::Comma));
    if (!named) statement.names.emplace_back(MainOutputName);
    // The checks between operands stand after the loop, because operands may come in any order.
    if (statement.save && statement.select) {
      ThrowAt(statement.select->place,
              "SAVE takes the records no other OUTFIL took; it has no "
              "INCLUDE or OMIT of its own");
    }
    const OutfilRange& range = statement.range;
    // Equal numbers are allowed and select one record.
    if (range.endRecord && *range.endRecord < range.startRecord) {
      ThrowAt(place, "ENDREC=" + std::to_string(*range.endRecord) +
                         " is before STARTREC=" + std::to_string(range.startRecord));
    }
    if (statement.trailerUpdate) {
      if (statement.report) {
        ThrowAt(place,
                "IFTRAIL updates the input's own trailer record: it takes no report "
                "headers or trailers");
      }
      if (statement.split.kind != OutfilSplit::Kind::None) {
        ThrowAt(place,
                "the header and trailer of IFTRAIL go whole to each output: SPLIT, "
                "SPLITBY and SPLIT1R do not apply");
      }
    }
    if (statement.report) {
      // Without LINES= there is no place to report and nothing to check.
      if (linesPlace) CheckPageLines(*statement.report, *linesPlace);
      if (statement.split.kind != OutfilSplit::Kind::None) {
        ThrowAt(place,
                "a report goes whole to each output: SPLIT, SPLITBY and SPLIT1R do not "
                "apply to it");
      }
    }
    // IFOUTLEN by itself is let in here too, so that the check refuses it instead of it being
    // dropped without a word.
    if (build.reformat || !build.clauses.empty() || build.outputLength) {
      CheckReformatStatement(build, place);
      statement.build = std::move(build);
    }
    // OUTFIL may be given many times, so there is no check for a repeat; the statements are kept
    // in the order they were read.
    job_.outfils.push_back(std::move(statement));
  }

  // --- joins --------------------------------------------------------------------------

  // The join the statements so far gave, to add to (made by the first join statement).
  JoinStatements& Join(const TextPlace& place) {
    // Works on a copy and puts it in place of the old one, so another holder of the shared object
    // does not see it change. The reference returned is to the new copy and holds until the next
    // call, which replaces it again.
    auto join = job_.join ? std::make_shared<JoinStatements>(*job_.join)
                          : std::make_shared<JoinStatements>();
    if (!job_.join) join->firstPlace = place;
    job_.join = join;
    return *join;
  }

  // F1 or F2: the input's number from 0.
  size_t JoinSide() {
    // Returns the index used for sides and for unpaired, so F1 is 0 and F2 is 1.
    if (TakeName("F1")) return 0;
    if (TakeName("F2")) return 1;
    Fail("expected F1 or F2");
  }

  // joinkeys := JOINKEYS operand {',' operand}
  // operand := (FILE | FILES) '=' (F1 | F2) | (F1 | F2) '=' name
  //          | FIELDS '=' '(' key {',' key} ')' | SORTED | NOSEQCK | TYPE '=' F
  //          | TASKID '=' name | (INCLUDE | OMIT) '=' (condition | ALL | NONE)
  // key := position ',' length [',' format] ',' (A | D); without a format the bytes compare.
  void JoinKeysStatementOf(const TextPlace& place) {
    JoinKeysStatement statement;
    statement.place = place;
    std::optional<size_t> side;
    bool haveFields = false;
    bool filterGiven = false;
    do {
      const TextPlace operand = Peek().place;
      if (TakeName("FILE") || TakeName("FILES")) {
        Once(side, operand, "FILE= or F1=/F2=");
        Equals();
        side = JoinSide();
        // FILE=F1 names the side only, so the input gets its usual name; F1=name gives both at
        // once. The two forms set the same variable and exclude each other.
        statement.name = *side == 0 ? "SORTJNF1" : "SORTJNF2";
      } else if ((Is(Peek(), "F1") || Is(Peek(), "F2")) && Peek(1).kind == TokenKind::Equals) {
        Once(side, operand, "FILE= or F1=/F2=");
        side = JoinSide();
        Equals();
        if (Peek().kind != TokenKind::Name) Fail("expected the name of the input");
        statement.name = Upper(Take().text);
      } else if (TakeName("FIELDS")) {
        Once(haveFields, operand, "FIELDS");
        haveFields = true;
        Equals();
        const TextPlace open = Open();
        do {
          PendingField pending = Field();
          Expect(TokenKind::Comma, "','");
          bool descending = false;
          if (TakeName("D")) {
            descending = true;
          } else if (!TakeName("A")) {
            Fail(pending.hasFormat ? "expected an order (A or D)"
                                   : "expected a format or an order (A or D)");
          }
          // The format may be missing here, unlike for SORT, so there is no Resolve after the
          // list.
          statement.keys.push_back({pending.field, descending});
        } while (TakeIf(TokenKind::Comma));
        CloseAt(open);
      } else if (TakeName("SORTED")) {
        statement.sorted = true;
      } else if (TakeName("NOSEQCK")) {
        statement.checkOrder = false;
      } else if (TakeName("TYPE")) {
        Equals();
        if (!TakeName("F")) {
          Fail("expected TYPE=F (joins take fixed-length records; TYPE=V is not supported yet)");
        }
      } else if (TakeName("TASKID")) {
        Equals();
        SkipValue();  // names a subtask's messages, which fixrec has not
      } else if (Is(Peek(), "INCLUDE") || Is(Peek(), "OMIT")) {
        Once(filterGiven, operand, "INCLUDE or OMIT of a JOINKEYS");
        filterGiven = true;
        const bool omit = Is(Take(), "OMIT");
        Equals();
        // ALL and NONE need no condition: OMIT=ALL and INCLUDE=NONE keep no record, while
        // INCLUDE=ALL and OMIT=NONE keep all of them and so leave keepNone false.
        if (TakeName("ALL")) {
          statement.keepNone = omit;
        } else if (TakeName("NONE")) {
          statement.keepNone = !omit;
        } else {
          statement.select = SelectStatement{omit, StandaloneCondition(), operand};
        }
      } else {
        Fail(
            "expected FILE=, F1=, F2=, FIELDS=, SORTED, NOSEQCK, TYPE=, TASKID=, INCLUDE= or "
            "OMIT=");
      }
    } while (TakeIf(TokenKind::Comma));
    if (!side) ThrowAt(place, "this JOINKEYS needs FILE=F1, FILE=F2, F1=name or F2=name");
    if (!haveFields) ThrowAt(place, "this JOINKEYS needs FIELDS=(...)");
    // Tested at the end, because SORTED may stand after NOSEQCK.
    if (!statement.checkOrder && !statement.sorted) {
      ThrowAt(place, "NOSEQCK goes with SORTED (an input fixrec sorts needs no check)");
    }
    JoinStatements& join = Join(place);
    // The repeat is looked for after reading, since the side is not known before; the two JOINKEYS
    // may come in either order.
    Once(join.sides[*side], place, *side == 0 ? "JOINKEYS of F1" : "JOINKEYS of F2");
    join.sides[*side] = std::move(statement);
  }

  // join := JOIN UNPAIRED {',' (F1 | F2 | ONLY)}; UNPAIRED alone is both F1 and F2.
  void JoinStatementOf(const TextPlace& place) {
    // JOIN, JOINKEYS and REFORMAT all add to the same object, so they may come in any order.
    JoinStatements& join = Join(place);
    Once(join.joinPlace, place, "JOIN");
    join.joinPlace = place;
    ExpectName("UNPAIRED");
    bool named = false;
    while (TakeIf(TokenKind::Comma)) {
      if (TakeName("ONLY")) {
        join.onlyUnpaired = true;
      } else {
        join.unpaired[JoinSide()] = true;
        named = true;
      }
    }
    // Applies when no side was named, even if ONLY was: JOIN UNPAIRED,ONLY takes the unpaired
    // records of both inputs, and JOIN UNPAIRED,F1 those of F1 together with the paired ones.
    if (!named) join.unpaired = {true, true};
  }

  // reformat := REFORMAT FIELDS '=' '(' item {',' item} ')' [',' FILL '=' (C'x' | X'hh')]
  // item := (F1 | F2) ':' position ',' length | position ',' length | '?'; a field without
  // F1: or F2: is of the input the item before it named.
  void ReformatStatementOf(const TextPlace& place) {
    JoinStatements& join = Join(place);
    Once(join.reformat, place, "REFORMAT");
    join.reformatPlace = place;
    std::vector<ReformatField> fields;
    bool haveFields = false;
    do {
      const TextPlace operand = Peek().place;
      if (TakeName("FIELDS")) {
        Once(haveFields, operand, "FIELDS");
        haveFields = true;
        Equals();
        const TextPlace open = Open();
        // Carries over from field to field: in F1:1,4,9,2,F2:1,8 the second field is of F1 and the
        // third of F2. It is empty at first, so the first field has to name its input.
        std::optional<size_t> side;
        do {
          ReformatField field;
          field.place = Peek().place;
          if (Peek().kind == TokenKind::Symbol && Peek().text == "?") {
            ++next_;
            field.kind = ReformatField::Kind::Indicator;
            fields.push_back(field);
            // The indicator has no side and leaves the current one as it was, so it may even stand
            // first.
            continue;
          }
          if ((Is(Peek(), "F1") || Is(Peek(), "F2")) && Peek(1).kind == TokenKind::Colon) {
            side = JoinSide();
            ++next_;
          } else if (!side) {
            FailOperand("expected F1: or F2: before the first field");
          }
          field.side = *side;
          field.position = Count("a position", 1, MaxFieldNumber) - 1;
          Expect(TokenKind::Comma, "','");
          field.length = Count("a length", 1, MaxFieldNumber);
          fields.push_back(field);
        } while (TakeIf(TokenKind::Comma));
        CloseAt(open);
      } else if (TakeName("FILL")) {
        Once(join.fill, operand, "FILL");
        Equals();
        const Token& token = Peek();
        if ((token.kind != TokenKind::CharText && token.kind != TokenKind::HexText) ||
            token.text.size() != 1) {
          Fail("expected one byte, C'x' or X'hh'");
        }
        // Tells C'x', a character, from X'hh', a byte to be written as given.
        join.fillText = token.kind == TokenKind::CharText;
        join.fill = Take().text;
      } else {
        Fail("expected FIELDS= or FILL=");
      }
    } while (TakeIf(TokenKind::Comma));
    if (!haveFields) ThrowAt(place, "REFORMAT needs FIELDS=(...)");
    join.reformat = std::move(fields);
  }

  const std::vector<Token>& tokens_;
  JobStatements& job_;
  // Index of the token to be read next. tokens_[next_ - 1] is used in places, just after a token
  // was taken, so the index is not 0 there.
  size_t next_ = 0;
  size_t depth_ = 0;  // parentheses open inside the condition being read
  bool nullOutfilGiven_ = false;
};

}  // namespace

const std::vector<std::string_view>& IgnoredOptionOperands() {
  // Built at the first call and kept for the life of the program, so the reference and the names
  // in it stay valid.
  static const std::vector<std::string_view> names(std::begin(IgnoredOptions),
                                                   std::end(IgnoredOptions));
  return names;
}

JobStatements ParseStatements(const std::vector<ControlSource>& sources,
                              const SymbolTable* symbols) {
  // All texts fill this one job. The order of the sources matters where a later setting replaces
  // an earlier one, as with VLSHRT and NOVLSHRT.
  JobStatements job;
  for (const ControlSource& source : sources) {
    std::vector<Token> tokens = Tokenize(source);
    // Done before parsing, so the parser sees the values and not the names. A name still standing
    // where a field or constant belongs is therefore reported as an unknown symbol.
    if (symbols != nullptr) ReplaceSymbols(tokens, *symbols);
    StatementParser(tokens, job).ParseAll();
  }
  // Comes after the last text, because CENTWIN= may stand in a later statement or text than the
  // dates it applies to.
  ApplyCenturyWindow(job);
  return job;
}

}  // namespace fixrec::batch
