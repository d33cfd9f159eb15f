/*
 * Turns a symbols file into a table of ready-made tokens, and later swaps those tokens into a
 * statement's token list. ReadSymbols walks the tokens of its source once, carrying two running
 * positions from one field to the next, so the order of the definitions matters; the first bad one
 * throws. ReplaceSymbols needs only the finished table. Both fold names to capitals through Upper,
 * which is what makes the lookups ignore case.
 */
#include "batch/symbols.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "batch/field_format.h"
#include "filesort/key_text.h"
#include "sortlib/sortlib.h"

namespace fixrec::batch {
namespace {

// Words of the statements that a symbol may not be called, so that an order, an operator
// or a format is never taken for a symbol.
constexpr std::string_view ReservedWords[] = {
    "A",   "D",    "AND",   "OR",   "EQ",   "NE",   "GT",       "GE",   "LT",     "LE",
    "SS",  "NUM",  "X",     "Z",    "BO",   "BZ",   "BM",       "BNO",  "BNZ",    "BNM",
    "ALL", "NONE", "MIXED", "INIT", "NEXT", "COPY", "LTOU",     "UTOL", "SEQNUM", "ADD",
    "SUB", "MUL",  "DIV",   "MOD",  "MIN",  "MAX",  "POSITION", "SKIP"};

std::string Upper(std::string text) {
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // plain char above 0x7F can have.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// `name` must already be in capitals, since the list is compared exactly. Format names are left to
// ParseFieldFormat, so they need no entry in the list.
bool IsReserved(const std::string& name) {
  return std::find(std::begin(ReservedWords), std::end(ReservedWords), name) !=
             std::end(ReservedWords) ||
         ParseFieldFormat(name).has_value();
}

// A position or length: digits alone (no sign) from 1 to the longest record.
uint64_t Whole(const Token& token, const char* what) {
  // A number token of digits alone is a count, however large; anything else is no count.
  const bool digits =
      token.kind == TokenKind::Number && std::all_of(token.text.begin(), token.text.end(),
                                                     [](char c) { return c >= '0' && c <= '9'; });
  if (!digits) {
    ThrowAt(token.place, std::string("expected ") + what + ", found " + DescribeToken(token));
  }
  // No value back is treated like 0: both end in the message that gives the allowed range.
  const std::optional<uint64_t> value = filesort::ParseNumber(token.text, SORT_MAX_RECORD_LENGTH);
  if (!value || *value < 1) {
    ThrowAt(token.place, std::string("expected ") + what + " from 1 to " +
                             std::to_string(SORT_MAX_RECORD_LENGTH) + ", found " + token.text);
  }
  return *value;
}

Token NumberToken(uint64_t value, const TextPlace& place) {
  return {TokenKind::Number, std::to_string(value), place};
}

}  // namespace

SymbolTable ReadSymbols(const ControlSource& source) {
  SymbolTable table;
  std::map<std::string, uint64_t> positions;  // of the field symbols
  const std::vector<Token> tokens = Tokenize(source);
  uint64_t next = 1;      // the position * stands for
  uint64_t previous = 1;  // the position = stands for
  size_t i = 0;
  // Tests the kind before stepping on, so a failure names the token it stopped at. The reference
  // it returns stays valid because `tokens` never changes after Tokenize.
  const auto expect = [&](TokenKind kind, const char* what) -> const Token& {
    if (tokens[i].kind != kind) {
      ThrowAt(tokens[i].place,
              std::string("expected ") + what + ", found " + DescribeToken(tokens[i]));
    }
    return tokens[i++];
  };
  // The loop has no bounds check of its own: it rests on an End token closing the list.
  while (tokens[i].kind != TokenKind::End) {
    if (tokens[i].kind == TokenKind::LineEnd) {
      ++i;
      continue;
    }
    const Token& nameToken = expect(TokenKind::Name, "a symbol name");
    const std::string name = Upper(nameToken.text);
    expect(TokenKind::Comma, "','");
    if (name == "POSITION") {
      if (tokens[i].kind == TokenKind::Name) {
        // `positions` holds only the fields read so far, so the name of a constant, or of a field
        // defined further down, is unknown here.
        const auto found = positions.find(Upper(tokens[i].text));
        if (found == positions.end()) {
          ThrowAt(tokens[i].place, "unknown symbol '" + tokens[i].text + "'");
        }
        next = found->second;
        ++i;
      } else {
        next = Whole(tokens[i++], "a position");
      }
    } else if (name == "SKIP") {
      // Counts from wherever `next` stands: after a field at 5 of length 10 it is 15, and SKIP,3
      // makes it 18. `previous` stays as it was.
      next += Whole(tokens[i++], "a count of bytes");
    } else {
      if (IsReserved(name)) {
        ThrowAt(nameToken.place,
                "'" + nameToken.text + "' is a word of the statements, not a symbol");
      }
      if (table.tokens.count(name) != 0) {
        ThrowAt(nameToken.place, "the symbol '" + nameToken.text + "' is given twice");
      }
      std::vector<Token> value;
      const Token& first = tokens[i];
      // The comma after the first operand tells a field from a constant: 5,10 is a field, 5 alone
      // a number. Reading i + 1 stays in range because the kinds tested before it are never the
      // closing End.
      const bool field = (first.kind == TokenKind::Number || first.kind == TokenKind::Equals ||
                          (first.kind == TokenKind::Symbol && first.text == "*")) &&
                         tokens[i + 1].kind == TokenKind::Comma;
      if (field) {
        uint64_t position = next;
        if (first.kind == TokenKind::Number) position = Whole(first, "a position");
        if (first.kind == TokenKind::Equals) position = previous;
        ++i;
        expect(TokenKind::Comma, "','");
        const uint64_t length = Whole(tokens[i++], "a length");
        // * and = are stored as the plain numbers they stand for now, so a symbol means the same
        // wherever it is used later.
        value = {NumberToken(position, first.place),
                 {TokenKind::Comma, {}, first.place},
                 NumberToken(length, first.place)};
        if (tokens[i].kind == TokenKind::Comma) {
          ++i;
          const Token& format = expect(TokenKind::Name, "a format");
          if (!ParseFieldFormat(format.text)) ThrowAt(format.place, "expected a format");
          value.push_back({TokenKind::Comma, {}, format.place});
          value.push_back(format);
        }
        // For example, a field 5,10 leaves `previous` at 5 and `next` at 15. A following *,4 lies
        // at 15 and moves `next` to 19; then =,2 lies at 15 again and sets `next` back to 17.
        positions[name] = position;
        previous = position;
        next = position + length;
      } else if (first.kind == TokenKind::CharText || first.kind == TokenKind::HexText ||
                 first.kind == TokenKind::BitText || first.kind == TokenKind::Number) {
        value = {first};
        ++i;
      } else {
        ThrowAt(first.place,
                "expected p,l[,f], *,l or =,l, or a constant, found " + DescribeToken(first));
      }
      table.tokens[name] = std::move(value);
    }
    // Checked for POSITION and SKIP lines too. The LineEnd is left in place for the top of the
    // loop to step over.
    if (tokens[i].kind != TokenKind::LineEnd && tokens[i].kind != TokenKind::End) {
      ThrowAt(tokens[i].place,
              "expected the end of the definition, found " + DescribeToken(tokens[i]));
    }
  }
  return table;
}

void ReplaceSymbols(std::vector<Token>& tokens, const SymbolTable& symbols) {
  if (symbols.tokens.empty()) return;
  std::vector<Token> out;
  out.reserve(tokens.size());
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Token& token = tokens[i];
    // The neighbours are looked up in the original list, not in `out`, so earlier replacements do
    // not affect the test. A name at either end of the list is never an operand.
    const bool operand =
        token.kind == TokenKind::Name && i > 0 && i + 1 < tokens.size() &&
        (tokens[i - 1].kind == TokenKind::Open || tokens[i - 1].kind == TokenKind::Comma ||
         tokens[i - 1].kind == TokenKind::Colon) &&
        (tokens[i + 1].kind == TokenKind::Comma || tokens[i + 1].kind == TokenKind::Close);
    const auto found = operand ? symbols.tokens.find(Upper(token.text)) : symbols.tokens.end();
    // A name without an entry is no error here; it passes through unchanged.
    if (found == symbols.tokens.end()) {
      out.push_back(token);
      continue;
    }
    // Each token is copied, since the table serves further uses of the name. The copies are not
    // looked up again, so one symbol cannot lead to another. With NAME given as 5,10, the text
    // (NAME,A) becomes (5,10,A).
    for (Token replacement : found->second) {
      replacement.place = token.place;
      out.push_back(std::move(replacement));
    }
  }
  tokens = std::move(out);
}

}  // namespace fixrec::batch
