// The text of control statements: where it comes from, its tokens with their line and
// column, and the error that names a place in it.
//
// Free form: blanks may stand between tokens, a statement goes on to the next line after
// a trailing comma, and a line whose first non-blank character is '*' is a comment.
// A remark starts after a blank that follows a statement's complete operands (parentheses
// closed, not right after , = ( or :) unless , = or ) comes next; and after a comma and a
// blank when what follows cannot begin an operand. A line of 73 to 80 characters whose
// column 72 is blank is a card: columns 73-80 (its sequence number) are ignored.
#ifndef FIXREC_BATCH_CONTROL_TEXT_H
#define FIXREC_BATCH_CONTROL_TEXT_H

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace fixrec::batch {

// One control text: a file's contents or one -c value. `name` appears in messages.
struct ControlSource {
  std::string name;
  std::string text;
};

// A place in a control text, line and column counted from 1.
struct TextPlace {
  const ControlSource* source = nullptr;
  size_t line = 0;
  size_t column = 0;
};

// A statement that cannot be run; the message names the control text, the line and
// column, quotes the text around the place, and says what was expected.
class StatementError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws StatementError "NAME line L, column C: PROBLEM", then the line around the column
// (control bytes shown as \xNN, a long line cut to the bytes near the column) and a caret.
[[noreturn]] void ThrowAt(const TextPlace& place, const std::string& problem);

// The value of a hexadecimal digit (0-9, a-f, A-F), or -1 for any other character.
int HexDigit(char c);

enum class TokenKind {
  Name,      // letters, digits and - _ @ # $, starting with a letter or _ @ # $;
             // & and | are read as the names AND and OR
  Number,    // digits, with a sign when one stands before them
  CharText,  // C'...' or '...': `text` holds the bytes, a doubled quote read as one
  HexText,   // X'...': `text` holds the bytes
  BitText,   // B'...': `text` holds the digits 0, 1 and . (a bit that does not matter)
  DateText,  // Y'...': `text` holds the characters (digits, or DATE1, DATE2, DATE3)
  Comma,
  Equals,
  Open,
  Close,
  Colon,
  Symbol,   // any other printable character (/ . - + ...), for separators and masks
  LineEnd,  // the end of a statement's line (not after a trailing comma)
  End,      // the end of the control text
};

struct Token {
  TokenKind kind;
  std::string text;  // the name, digits or constant bytes
  TextPlace place;
};

// Splits a control text into tokens; comment lines and continuations are dropped, every
// other line end gives a LineEnd; a trailing comma that nothing follows puts the End just
// after it. Throws StatementError for a character no token starts with, an unterminated
// constant, hex text of odd length or with a non-hex digit, or bad binary digits.
std::vector<Token> Tokenize(const ControlSource& source);

// The line of its control text that holds the place, without its line end.
std::string_view SourceLine(const TextPlace& place);

// How a token is shown in "found ..." parts of messages.
std::string DescribeToken(const Token& token);

}  // namespace fixrec::batch

#endif  // FIXREC_BATCH_CONTROL_TEXT_H
