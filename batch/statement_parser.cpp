// The parser of control statements: one recursive-descent reader over the tokens of
// each control text.
#include <cctype>
#include <charconv>
#include <functional>

#include "batch/job_statements.h"
#include "sortlib/sortlib.h"

namespace fixrec::batch {
namespace {

// Largest position, length, repeat count or decimal constant digits accepted.
constexpr uint64_t MaxFieldNumber = 1u << 30;
constexpr size_t MaxDecimalDigits = 31;
// Parentheses nest at most this deep, so that reading, resolving and testing a condition
// stays well inside the stack.
constexpr size_t MaxConditionDepth = 100;

bool Is(const Token& token, std::string_view name) {
  if (token.kind != TokenKind::Name || token.text.size() != name.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(token.text[i])) != name[i]) return false;
  }
  return true;
}

// A field whose format may still come from FORMAT=.
struct PendingField {
  FieldRef field;
  bool hasFormat = false;
};

class StatementParser {
 public:
  StatementParser(const std::vector<Token>& tokens, JobStatements& job)
      : tokens_(tokens), job_(job) {}

  void ParseAll() {
    while (Peek().kind != TokenKind::End) {
      if (Peek().kind == TokenKind::LineEnd) {
        ++next_;
        continue;
      }
      ParseStatement();
      if (Peek().kind != TokenKind::LineEnd && Peek().kind != TokenKind::End) {
        Fail("expected the end of the statement");
      }
    }
  }

 private:
  const Token& Peek(size_t ahead = 0) const {
    const size_t i = std::min(next_ + ahead, tokens_.size() - 1);
    return tokens_[i];
  }
  const Token& Take() {
    const Token& token = Peek();
    if (next_ < tokens_.size() - 1) ++next_;
    return token;
  }
  [[noreturn]] void Fail(const std::string& expected) const {
    ThrowAt(Peek().place, expected + ", found " + DescribeToken(Peek()));
  }
  void Expect(TokenKind kind, const char* shown) {
    if (Peek().kind != kind) Fail(std::string("expected ") + shown);
    ++next_;
  }
  bool TakeIf(TokenKind kind) {
    if (Peek().kind != kind) return false;
    ++next_;
    return true;
  }
  bool TakeName(std::string_view name) {
    if (!Is(Peek(), name)) return false;
    ++next_;
    return true;
  }
  void ExpectName(std::string_view name) {
    if (!TakeName(name)) Fail("expected " + std::string(name));
  }

  uint64_t Count(const char* what, uint64_t low, uint64_t high) {
    const Token& token = Peek();
    if (token.kind != TokenKind::Number || token.text[0] == '+' || token.text[0] == '-') {
      Fail(std::string("expected ") + what);
    }
    uint64_t value = 0;
    const auto [end, status] =
        std::from_chars(token.text.data(), token.text.data() + token.text.size(), value);
    if (status != std::errc() || value < low || value > high) {
      ThrowAt(token.place, std::string("expected ") + what + " from " + std::to_string(low) +
                               " to " + std::to_string(high) + ", found '" + token.text + "'");
    }
    ++next_;
    return value;
  }

  FieldFormat Format() {
    if (Peek().kind == TokenKind::Name) {
      if (const auto format = ParseFieldFormat(Peek().text)) {
        ++next_;
        return *format;
      }
    }
    Fail("expected a format (CH, AC, BI, FI, PD, ZD, CSF, FS or a fixrec key type)");
  }
  bool AtFormat() const {
    return Peek().kind == TokenKind::Name && ParseFieldFormat(Peek().text).has_value();
  }

  // p,l and the format when one follows; a missing format may come from FORMAT= later.
  PendingField Field() {
    PendingField pending;
    pending.field.place = Peek().place;
    pending.field.position = Count("a position", 1, MaxFieldNumber) - 1;
    Expect(TokenKind::Comma, "','");
    pending.field.length = Count("a length", 1, MaxFieldNumber);
    if (Peek().kind == TokenKind::Comma && AtFormatAfterComma()) {
      ++next_;
      pending.field.format = Format();
      pending.hasFormat = true;
    }
    return pending;
  }
  bool AtFormatAfterComma() const {
    const Token& token = Peek(1);
    return token.kind == TokenKind::Name && ParseFieldFormat(token.text).has_value();
  }

  // Gives every pending field the default format, or fails at the first without one.
  static void Resolve(std::vector<PendingField>& fields, std::optional<FieldFormat> format) {
    for (PendingField& pending : fields) {
      if (pending.hasFormat) continue;
      if (!format) ThrowAt(pending.field.place, "this field needs a format (or give FORMAT=)");
      pending.field.format = *format;
      pending.hasFormat = true;
    }
  }

  // Reads an optional ",FORMAT=f" after a field list and resolves the list with it.
  void ResolveWithTrailingFormat(std::vector<PendingField>& fields) {
    std::optional<FieldFormat> format;
    if (TakeIf(TokenKind::Comma)) {
      ExpectName("FORMAT");
      format = FormatOperand();
    }
    Resolve(fields, format);
  }

  // --- conditions ---------------------------------------------------------------------

  CompareOperator Operator() {
    static constexpr std::pair<std::string_view, CompareOperator> Operators[] = {
        {"EQ", CompareOperator::Equal},   {"NE", CompareOperator::NotEqual},
        {"GT", CompareOperator::Greater}, {"GE", CompareOperator::GreaterEqual},
        {"LT", CompareOperator::Less},    {"LE", CompareOperator::LessEqual}};
    for (const auto& [name, op] : Operators) {
      if (TakeName(name)) return op;
    }
    Fail("expected an operator (EQ, NE, GT, GE, LT or LE)");
  }

  // Fields of a condition are collected in `fields`; Condition members hold indices into
  // it until the FORMAT= default is known.
  Condition Comparison(std::vector<PendingField>& fields) {
    Condition condition;
    fields.push_back(Field());
    Expect(TokenKind::Comma, "','");
    condition.op = Operator();
    Expect(TokenKind::Comma, "','");
    Operand& right = condition.right;
    right.place = Peek().place;
    const Token& token = Peek();
    if (token.kind == TokenKind::CharText || token.kind == TokenKind::HexText) {
      right.kind =
          token.kind == TokenKind::CharText ? Operand::Kind::Characters : Operand::Kind::Hex;
      right.bytes = token.text;
      ++next_;
    } else if (token.kind == TokenKind::Number && Peek(1).kind == TokenKind::Comma &&
               Peek(2).kind == TokenKind::Number) {
      right.kind = Operand::Kind::Field;
      fields.push_back(Field());
    } else if (token.kind == TokenKind::Number) {
      right.kind = Operand::Kind::Decimal;
      right.value = Decimal(token);
      ++next_;
    } else {
      Fail("expected a constant (C'...', X'...' or a number) or a field");
    }
    return condition;
  }

  Int128 Decimal(const Token& token) {
    const bool negative = token.text[0] == '-';
    const size_t start = token.text[0] == '-' || token.text[0] == '+' ? 1 : 0;
    if (token.text.size() - start > MaxDecimalDigits) {
      ThrowAt(token.place, "expected a number of at most 31 digits");
    }
    Int128 value = 0;
    for (size_t i = start; i < token.text.size(); ++i) value = value * 10 + (token.text[i] - '0');
    return negative ? -value : value;
  }

  Condition Factor(std::vector<PendingField>& fields) {
    if (Peek().kind == TokenKind::Open) {
      if (depth_ == MaxConditionDepth) {
        ThrowAt(Peek().place,
                "expected at most " + std::to_string(MaxConditionDepth) + " nested parentheses");
      }
      ++next_;
      ++depth_;
      Condition inner = Expression(fields);
      Expect(TokenKind::Close, "')'");
      --depth_;
      return inner;
    }
    if (Peek().kind != TokenKind::Number) Fail("expected a field (position,length,...) or '('");
    return Comparison(fields);
  }

  // Joins operands read by `read` while ",NAME," follows.
  template <typename Read>
  Condition Joined(std::string_view name, Condition::Kind kind, Read read) {
    Condition first = read();
    if (!(Peek().kind == TokenKind::Comma && Is(Peek(1), name))) return first;
    Condition joined;
    joined.kind = kind;
    joined.operands.push_back(std::move(first));
    while (Peek().kind == TokenKind::Comma && Is(Peek(1), name)) {
      next_ += 2;
      Expect(TokenKind::Comma, "','");
      joined.operands.push_back(read());
    }
    return joined;
  }

  Condition Term(std::vector<PendingField>& fields) {
    return Joined("AND", Condition::Kind::And, [&] { return Factor(fields); });
  }
  Condition Expression(std::vector<PendingField>& fields) {
    return Joined("OR", Condition::Kind::Or, [&] { return Term(fields); });
  }

  // Puts the resolved fields back into the comparisons, in the order they were read.
  static void PlaceFields(Condition& condition, const std::vector<PendingField>& fields,
                          size_t& next) {
    if (condition.kind != Condition::Kind::Compare) {
      for (Condition& operand : condition.operands) PlaceFields(operand, fields, next);
      return;
    }
    condition.left = fields[next++].field;
    if (condition.right.kind == Operand::Kind::Field) condition.right.field = fields[next++].field;
  }

  // "(cond)" as after COND= or an OUTFIL's INCLUDE=; formats resolved by the caller.
  Condition ParenthesizedCondition(std::vector<PendingField>& fields) {
    Expect(TokenKind::Open, "'('");
    Condition condition = Expression(fields);
    Expect(TokenKind::Close, "')'");
    return condition;
  }

  void FinishCondition(Condition& condition, std::vector<PendingField>& fields,
                       std::optional<FieldFormat> format) {
    Resolve(fields, format);
    size_t next = 0;
    PlaceFields(condition, fields, next);
  }

  std::optional<FieldFormat> FormatOperand() {
    Expect(TokenKind::Equals, "'='");
    return Format();
  }

  // --- statements ---------------------------------------------------------------------

  void ParseStatement() {
    const Token& name = Peek();
    if (name.kind != TokenKind::Name) Fail("expected a statement (SORT, MERGE, OPTION, ...)");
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
    Fail(
        "expected a statement (SORT, MERGE, OPTION, INCLUDE, OMIT, INREC, OUTREC, SUM or "
        "OUTFIL)");
  }

  template <typename T>
  static void Once(const std::optional<T>& existing, const TextPlace& place, const char* what) {
    if (existing) ThrowAt(place, std::string(what) + " is given twice (expected it once)");
  }

  void OrderStatementOf(Ordering ordering, const TextPlace& place) {
    if (job_.order) ThrowAt(place, "SORT or MERGE is given twice (expected one of them once)");
    OrderStatement statement;
    statement.ordering = ordering;
    statement.place = place;
    ExpectName("FIELDS");
    Expect(TokenKind::Equals, "'='");
    if (TakeName("COPY")) {
      statement.ordering = Ordering::Copy;
    } else {
      std::vector<PendingField> fields;
      std::vector<bool> descending;
      Expect(TokenKind::Open, "'('");
      do {
        PendingField pending = Field();
        Expect(TokenKind::Comma, "','");
        if (TakeName("A")) {
          descending.push_back(false);
        } else if (TakeName("D")) {
          descending.push_back(true);
        } else {
          Fail(pending.hasFormat ? "expected an order (A or D)"
                                 : "expected a format or an order (A or D)");
        }
        fields.push_back(pending);
      } while (TakeIf(TokenKind::Comma));
      Expect(TokenKind::Close, "')'");
      ResolveWithTrailingFormat(fields);
      for (size_t i = 0; i < fields.size(); ++i) {
        statement.fields.push_back({fields[i].field, descending[i]});
      }
    }
    job_.order = std::move(statement);
  }

  void OptionStatement() {
    do {
      const TextPlace place = Peek().place;
      if (TakeName("EQUALS") || TakeName("NOEQUALS")) continue;  // fixrec is always stable
      if (TakeName("VLSHRT")) {  // variable-length records only; fixed ones have every field
        job_.padShortRecords = true;
        continue;
      }
      if (TakeName("NOVLSHRT")) {
        job_.padShortRecords = false;
        continue;
      }
      std::optional<CountOption>* target = nullptr;
      const char* what = nullptr;
      if (TakeName("SKIPREC")) {
        target = &job_.skipRecords;
        what = "SKIPREC";
      } else if (TakeName("STOPAFT")) {
        target = &job_.stopAfter;
        what = "STOPAFT";
      } else {
        Fail("expected an option (EQUALS, NOEQUALS, VLSHRT, NOVLSHRT, SKIPREC=n or STOPAFT=n)");
      }
      Once(*target, place, what);
      Expect(TokenKind::Equals, "'='");
      *target = CountOption{Count("a record count", 0, UINT64_MAX), place};
    } while (TakeIf(TokenKind::Comma));
  }

  void SelectStatementOf(bool omit, const TextPlace& place) {
    if (job_.select) ThrowAt(place, "INCLUDE or OMIT is given twice (expected one of them once)");
    SelectStatement statement;
    statement.omit = omit;
    statement.place = place;
    std::vector<PendingField> fields;
    std::optional<FieldFormat> format;
    bool haveCondition = false;
    do {
      if (TakeName("COND")) {
        if (haveCondition) ThrowAt(tokens_[next_ - 1].place, "COND is given twice");
        Expect(TokenKind::Equals, "'='");
        statement.condition = ParenthesizedCondition(fields);
        haveCondition = true;
      } else if (TakeName("FORMAT")) {
        format = FormatOperand();
      } else {
        Fail("expected COND= or FORMAT=");
      }
    } while (TakeIf(TokenKind::Comma));
    if (!haveCondition) ThrowAt(place, "expected COND=(...) in this statement");
    FinishCondition(statement.condition, fields, format);
    job_.select = std::move(statement);
  }

  BuildList BuildItems() {
    BuildList items;
    size_t constantBytes = 0;  // held in memory: bounded by the longest record
    Expect(TokenKind::Open, "'('");
    do {
      BuildItem item;
      item.place = Peek().place;
      size_t repeat = 1;
      const Token& token = Peek();
      const bool repeated =
          token.kind == TokenKind::Number &&
          (Peek(1).kind == TokenKind::CharText || Peek(1).kind == TokenKind::HexText ||
           Is(Peek(1), "X") || Is(Peek(1), "Z"));
      if (repeated) repeat = Count("a repeat count", 1, MaxFieldNumber);
      const Token& body = Peek();
      if (!repeated && body.kind == TokenKind::Number) {
        item.copy = true;
        item.position = Count("a position", 1, MaxFieldNumber) - 1;
        Expect(TokenKind::Comma, "','");
        item.length = Count("a length", 1, MaxFieldNumber);
        items.push_back(std::move(item));
        continue;
      }
      std::string unit;
      if (body.kind == TokenKind::CharText || body.kind == TokenKind::HexText) {
        if (body.text.empty()) Fail("expected a constant of at least one byte");
        unit = body.text;
      } else if (Is(body, "X")) {
        unit = " ";
      } else if (Is(body, "Z")) {
        unit = std::string(1, '\0');
      } else {
        Fail("expected an item (p,l, C'text', nC'text', X, nX, X'hex', Z or nZ)");
      }
      ++next_;
      constantBytes += unit.size() * repeat;
      if (repeat > SORT_MAX_RECORD_LENGTH || constantBytes > SORT_MAX_RECORD_LENGTH) {
        ThrowAt(item.place, "the new record would be longer than " +
                                std::to_string(SORT_MAX_RECORD_LENGTH) + " bytes");
      }
      for (size_t i = 0; i < repeat; ++i) item.bytes += unit;
      items.push_back(std::move(item));
    } while (TakeIf(TokenKind::Comma));
    Expect(TokenKind::Close, "')'");
    return items;
  }

  void BuildStatementOf(std::optional<BuildStatement>& target, const char* what,
                        const TextPlace& place) {
    Once(target, place, what);
    if (!TakeName("FIELDS") && !TakeName("BUILD")) Fail("expected FIELDS= or BUILD=");
    Expect(TokenKind::Equals, "'='");
    target = BuildStatement{BuildItems(), place};
  }

  void SumStatementOf(const TextPlace& place) {
    Once(job_.sum, place, "SUM");
    SumStatement statement;
    statement.place = place;
    ExpectName("FIELDS");
    Expect(TokenKind::Equals, "'='");
    if (!TakeName("NONE")) {
      std::vector<PendingField> fields;
      Expect(TokenKind::Open, "'('");
      do {
        fields.push_back(Field());
      } while (TakeIf(TokenKind::Comma));
      Expect(TokenKind::Close, "')'");
      ResolveWithTrailingFormat(fields);
      for (const PendingField& field : fields) statement.fields.push_back(field.field);
    }
    job_.sum = std::move(statement);
  }

  std::string OutputName() {
    if (Peek().kind != TokenKind::Name) Fail("expected an output name");
    std::string name = Take().text;
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
  }

  void OutfilStatementOf(const TextPlace& place) {
    OutfilStatement statement;
    statement.place = place;
    do {
      const TextPlace operand = Peek().place;
      if (TakeName("FNAMES")) {
        if (!statement.names.empty()) ThrowAt(operand, "FNAMES is given twice");
        Expect(TokenKind::Equals, "'='");
        if (TakeIf(TokenKind::Open)) {
          do {
            statement.names.push_back(OutputName());
          } while (TakeIf(TokenKind::Comma));
          Expect(TokenKind::Close, "')'");
        } else {
          statement.names.push_back(OutputName());
        }
      } else if (Is(Peek(), "INCLUDE") || Is(Peek(), "OMIT")) {
        if (statement.select) ThrowAt(operand, "INCLUDE or OMIT is given twice in this OUTFIL");
        const bool omit = Is(Take(), "OMIT");
        Expect(TokenKind::Equals, "'='");
        std::vector<PendingField> fields;
        SelectStatement select{omit, ParenthesizedCondition(fields), operand};
        FinishCondition(select.condition, fields, std::nullopt);
        statement.select = std::move(select);
      } else if (Is(Peek(), "BUILD") || Is(Peek(), "OUTREC")) {
        if (statement.build) ThrowAt(operand, "BUILD or OUTREC is given twice in this OUTFIL");
        ++next_;
        Expect(TokenKind::Equals, "'='");
        statement.build = BuildStatement{BuildItems(), operand};
      } else if (TakeName("SAVE")) {
        statement.save = true;
      } else {
        Fail("expected FNAMES=, INCLUDE=, OMIT=, BUILD=, OUTREC= or SAVE");
      }
    } while (TakeIf(TokenKind::Comma));
    if (statement.names.empty()) ThrowAt(place, "expected FNAMES=name in this OUTFIL");
    if (statement.save && statement.select) {
      ThrowAt(statement.select->place,
              "SAVE takes the records no other OUTFIL took; it has no "
              "INCLUDE or OMIT of its own");
    }
    job_.outfils.push_back(std::move(statement));
  }

  const std::vector<Token>& tokens_;
  JobStatements& job_;
  size_t next_ = 0;
  size_t depth_ = 0;  // parentheses open inside the condition being read
};

}  // namespace

JobStatements ParseStatements(const std::vector<ControlSource>& sources) {
  JobStatements job;
  for (const ControlSource& source : sources) {
    const std::vector<Token> tokens = Tokenize(source);
    StatementParser(tokens, job).ParseAll();
  }
  return job;
}

}  // namespace fixrec::batch
