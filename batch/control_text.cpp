/*
 * Splits control text into tokens and reports problems with the source line and a caret under the
 * place. Tokenize walks the source line by line, hands quoted constants to ReadConstant and closes
 * a statement with a LineEnd token unless a trailing comma carries it on; one End token finishes
 * the list. Errors go through ThrowAt, which looks the line up again with LineText. Tokens keep a
 * pointer to the ControlSource in their place, so the source has to outlive them.
 */
#include "batch/control_text.h"

#include <cctype>

namespace fixrec::batch {
namespace {

// Takes an unsigned char because std::isalpha is undefined for negative values, which a plain char
// above 0x7F can give.
bool IsNameStart(unsigned char c) {
  return std::isalpha(c) || c == '_' || c == '@' || c == '#' || c == '$';
}
// A hyphen may continue a name but not start one, so A-1 is one name, while A -1 is a name and a
// number.
bool IsNameChar(unsigned char c) { return IsNameStart(c) || std::isdigit(c) || c == '-'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The line of the source that holds `line` (from 1), without its line end.
std::string_view LineText(const ControlSource& source, size_t line) {
  std::string_view text = source.text;
  for (size_t n = 1; n < line; ++n) {
    const size_t end = text.find('\n');
    if (end == std::string_view::npos) return {};
    text.remove_prefix(end + 1);
  }
  text = text.substr(0, text.find('\n'));
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  return text;
}

// Reads the constant whose quote is at line[open]; returns the index after its closing
// quote. Throws StatementError.
size_t ReadConstant(std::string_view line, size_t open, const TextPlace& place, bool hex,
                    std::string& bytes) {
  // In C'IT''S' open is 1; the doubled quote at 4 and 5 adds one quote, the quote at 7 ends the
  // constant, and 8 is returned with IT'S in bytes. In hex text a doubled quote is no escape, so
  // the first quote ends it.
  size_t i = open + 1;
  std::string raw;
  for (;;) {
    // ThrowAt does not return, which is what keeps the reads of line[i] below in range.
    if (i >= line.size()) ThrowAt(place, "this constant has no closing quote on its line");
    if (line[i] == '\'') {
      if (i + 1 < line.size() && line[i + 1] == '\'' && !hex) {
        raw += '\'';
        i += 2;
        continue;
      }
      break;
    }
    raw += line[i++];
  }
  if (!hex) {
    bytes = raw;
    return i + 1;
  }
  if (raw.size() % 2 != 0) ThrowAt(place, "expected an even number of hex digits");
  bytes.clear();
  for (size_t k = 0; k < raw.size(); k += 2) {
    const int high = HexDigit(raw[k]);
    const int low = HexDigit(raw[k + 1]);
    if (high < 0 || low < 0) ThrowAt(place, "expected hex digits 0-9 and A-F only");
    bytes += static_cast<char>(high << 4 | low);
  }
  return i + 1;
}

}  // namespace

void ThrowAt(const TextPlace& place, const std::string& problem) {
  std::string message = place.source->name + " line " + std::to_string(place.line) + ", column " +
                        std::to_string(place.column) + ": " + problem;
  const std::string_view line = LineText(*place.source, place.line);
  message += "\n    ";
  message += line;
  message += "\n    ";
  // Tabs are copied into the padding, so the caret lines up at any tab width; past the line's end
  // spaces fill in.
  for (size_t i = 1; i < place.column; ++i)
    message += i - 1 < line.size() && line[i - 1] == '\t' ? '\t' : ' ';
  message += '^';
  throw StatementError(message);
}

std::vector<Token> Tokenize(const ControlSource& source) {
  std::vector<Token> tokens;
  std::string_view rest = source.text;
  size_t lineNumber = 0;
  bool statementOpen = false;  // tokens since the last LineEnd
  while (!rest.empty()) {
    ++lineNumber;
    const size_t newline = rest.find('\n');
    std::string_view line = rest.substr(0, newline);
    rest.remove_prefix(newline == std::string_view::npos ? rest.size() : newline + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    size_t i = 0;
    while (i < line.size() && IsBlank(line[i])) ++i;
    // This also skips the LineEnd step below, so a comment line after a trailing comma leaves the
    // statement open.
    if (i < line.size() && line[i] == '*') continue;  // a comment line
    while (i < line.size()) {
      const char c = line[i];
      if (IsBlank(c)) {
        ++i;
        continue;
      }
      Token token{TokenKind::End, {}, {&source, lineNumber, i + 1}};
      const auto u = static_cast<unsigned char>(c);
      const bool quoteNext = i + 1 < line.size() && line[i + 1] == '\'';
      // Tested before names, because C and X may also start one: C'A' is a constant, CA a name.
      if ((c == 'C' || c == 'c' || c == 'X' || c == 'x') && quoteNext) {
        const bool hex = c == 'X' || c == 'x';
        token.kind = hex ? TokenKind::HexText : TokenKind::CharText;
        i = ReadConstant(line, i + 1, token.place, hex, token.text);
      } else if (IsNameStart(u)) {
        token.kind = TokenKind::Name;
        const size_t start = i;
        while (i < line.size() && IsNameChar(static_cast<unsigned char>(line[i]))) ++i;
        token.text = line.substr(start, i - start);
      } else if (std::isdigit(u) || ((c == '+' || c == '-') && i + 1 < line.size() &&
                                     std::isdigit(static_cast<unsigned char>(line[i + 1])))) {
        token.kind = TokenKind::Number;
        // Steps over the sign or first digit, which the condition above has checked. The sign
        // stays in the text, so 5-3 becomes the two numbers 5 and -3.
        const size_t start = i++;
        while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) ++i;
        token.text = line.substr(start, i - start);
      } else {
        switch (c) {
          case ',':
            token.kind = TokenKind::Comma;
            break;
          case '=':
            token.kind = TokenKind::Equals;
            break;
          case '(':
            token.kind = TokenKind::Open;
            break;
          case ')':
            token.kind = TokenKind::Close;
            break;
          case ':':
            token.kind = TokenKind::Colon;
            break;
          default: {
            std::string shown =
                u >= 0x20 && u < 0x7F ? std::string(1, c) : "byte " + std::to_string(u);
            ThrowAt(token.place, "unexpected character '" + shown + "'");
          }
        }
        ++i;
      }
      tokens.push_back(std::move(token));
      statementOpen = true;
    }
    // A trailing comma carries the statement on to the next line.
    if (statementOpen && tokens.back().kind != TokenKind::Comma) {
      // A=1, followed by B=2 on the next line gives a single LineEnd, after the 2. Blank lines add
      // none, as either no statement is open or the last token is still the comma.
      tokens.push_back({TokenKind::LineEnd, {}, {&source, lineNumber, line.size() + 1}});
      statementOpen = false;
    }
  }
  const size_t endLine = lineNumber == 0 ? 1 : lineNumber;
  tokens.push_back({TokenKind::End, {}, {&source, endLine, LineText(source, endLine).size() + 1}});
  return tokens;
}

std::string DescribeToken(const Token& token) {
  switch (token.kind) {
    case TokenKind::Name:
    case TokenKind::Number:
      return "'" + token.text + "'";
    case TokenKind::CharText:
      return "a C'...' constant";
    case TokenKind::HexText:
      return "an X'...' constant";
    case TokenKind::Comma:
      return "','";
    case TokenKind::Equals:
      return "'='";
    case TokenKind::Open:
      return "'('";
    case TokenKind::Close:
      return "')'";
    case TokenKind::Colon:
      return "':'";
    case TokenKind::LineEnd:
      return "the end of the line";
    case TokenKind::End:
      return "the end of the control text";
  }
  return "?";
}

}  // namespace fixrec::batch
