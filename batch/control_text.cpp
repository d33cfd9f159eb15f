#include "batch/control_text.h"

#include <cctype>

namespace fixrec::batch {
namespace {

// A line of 73 to 80 characters whose column 72 is blank is a card: columns 73-80 hold its
// sequence number, which the statements ignore.
constexpr size_t CardTextColumns = 72;
constexpr size_t CardColumns = 80;
// A quoted bad line shows at most this many bytes on each side of the column.
constexpr size_t QuotedBytesEachSide = 60;

bool IsNameStart(unsigned char c) {
  return std::isalpha(c) || c == '_' || c == '@' || c == '#' || c == '$';
}
bool IsNameChar(unsigned char c) { return IsNameStart(c) || std::isdigit(c) || c == '-'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// The statement text of a raw line: without its line end, without a card's sequence field.
std::string_view StatementText(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.size() > CardTextColumns && line.size() <= CardColumns &&
      line[CardTextColumns - 1] == ' ') {
    line = line.substr(0, CardTextColumns);
  }
  return line;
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

// The length of the UTF-8 sequence of a printable character at text[i] (code point U+00A0
// or above), or 0 when the bytes there are no such character.
size_t PrintableUtf8Length(std::string_view text, size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  const size_t length = lead >= 0xF0 && lead < 0xF5 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (length == 0 ||
      (lead == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0)) {
    return 0;  // a stray byte, or a C1 control (U+0080-U+009F)
  }
  if (i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
  }
  return length;
}

// Appends text[from, to) so that a terminal shows it and does not act on it: control bytes,
// stray bytes and C1 controls as \xNN, a backslash doubled. Returns the characters shown.
size_t AppendShown(std::string& out, std::string_view text, size_t from, size_t to) {
  static constexpr char Hex[] = "0123456789ABCDEF";
  size_t shown = 0;
  for (size_t i = from; i < to; ++shown) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F) {
      if (c == '\\') out += '\\';
      out += static_cast<char>(c);
      shown += c == '\\' ? 1 : 0;
      ++i;
    } else if (const size_t length = c >= 0x80 ? PrintableUtf8Length(text, i) : 0) {
      out.append(text.substr(i, length));
      i += length;
    } else {
      out += "\\x";
      out += Hex[c >> 4];
      out += Hex[c & 15];
      shown += 3;
      ++i;
    }
  }
  return shown;
}

// Reads tokens from one control text, one character class at a time.
class Tokenizer {
 public:
  explicit Tokenizer(const ControlSource& source) : source_(source) {}

  std::vector<Token> Run() {
    std::string_view rest = source_.text;
    while (!rest.empty()) {
      ++lineNumber_;
      const size_t newline = rest.find('\n');
      line_ = StatementText(rest.substr(0, newline));
      rest.remove_prefix(newline == std::string_view::npos ? rest.size() : newline + 1);
      ReadLine();
    }
    TextPlace end{&source_, lineNumber_ == 0 ? 1 : lineNumber_, 0};
    if (statementOpen_) {
      end = tokens_.back().place;  // a trailing comma that nothing follows
      ++end.column;
    } else {
      end.column = LineText(source_, end.line).size() + 1;
    }
    tokens_.push_back({TokenKind::End, {}, end});
    return std::move(tokens_);
  }

 private:
  void ReadLine() {
    i_ = 0;
    SkipBlanks();
    if (i_ < line_.size() && line_[i_] == '*') return;  // a comment line
    while (i_ < line_.size()) {
      const size_t before = i_;
      SkipBlanks();
      if (i_ < line_.size() && i_ > before && StartsRemark()) break;
      if (i_ == line_.size()) break;
      tokens_.push_back(ReadToken());
      if (!statementOpen_) operandsStart_ = tokens_.size();
      statementOpen_ = true;
    }
    // A trailing comma carries the statement on to the next line.
    if (statementOpen_ && tokens_.back().kind != TokenKind::Comma) {
      tokens_.push_back({TokenKind::LineEnd, {}, {&source_, lineNumber_, line_.size() + 1}});
      statementOpen_ = false;
      depth_ = 0;
    }
  }

  void SkipBlanks() {
    while (i_ < line_.size() && IsBlank(line_[i_])) ++i_;
  }

  // True when the rest of the line after the blanks before i_ is a remark: after the
  // statement's complete operands (not right after , = ( :) unless , = or ) follows; or
  // after a comma when what follows cannot begin an operand.
  bool StartsRemark() const {
    if (!statementOpen_) return false;
    const TokenKind last = tokens_.back().kind;
    const char c = line_[i_];
    if (last == TokenKind::Comma) return !CanBeginOperand();
    if (depth_ > 0 || tokens_.size() <= operandsStart_) return false;
    if (last == TokenKind::Equals || last == TokenKind::Open || last == TokenKind::Colon) {
      return false;
    }
    return c != ',' && c != '=' && c != ')';
  }

  bool CanBeginOperand() const {
    const char c = line_[i_];
    if (std::isalnum(static_cast<unsigned char>(c))) return true;
    if (c == '-') return i_ + 1 < line_.size() && IsDigit(line_[i_ + 1]);
    static constexpr std::string_view Starters = "'(),=:&|+._";
    return Starters.find(c) != std::string_view::npos;
  }

  Token ReadToken() {
    Token token{TokenKind::End, {}, {&source_, lineNumber_, i_ + 1}};
    const char c = line_[i_];
    const bool quoteNext = i_ + 1 < line_.size() && line_[i_ + 1] == '\'';
    if (c == '\'' ||
        (quoteNext && std::string_view("CcXxBbYy").find(c) != std::string_view::npos)) {
      ReadConstant(token);
    } else if (IsNameStart(static_cast<unsigned char>(c))) {
      ReadName(token);
    } else if (IsDigit(c) ||
               ((c == '+' || c == '-') && i_ + 1 < line_.size() && IsDigit(line_[i_ + 1]))) {
      ReadNumber(token);
    } else {
      ReadPunctuation(token);
    }
    return token;
  }

  // name: letters, digits and - _ @ # $, starting with a letter or _ @ # $
  void ReadName(Token& token) {
    token.kind = TokenKind::Name;
    const size_t start = i_;
    while (i_ < line_.size() && IsNameChar(static_cast<unsigned char>(line_[i_]))) ++i_;
    token.text = line_.substr(start, i_ - start);
  }

  // number: [+|-] digits
  void ReadNumber(Token& token) {
    token.kind = TokenKind::Number;
    const size_t start = i_++;
    while (i_ < line_.size() && IsDigit(line_[i_])) ++i_;
    token.text = line_.substr(start, i_ - start);
  }

  // constant: [C]'text' (a doubled quote is one) | X'hex digits' | B'binary digits'
  //         | Y'digits' | Y'DATE1' | Y'DATE2' | Y'DATE3'
  void ReadConstant(Token& token) {
    const bool bare = line_[i_] == '\'';  // 'text', as report lines write it
    const char kind =
        bare ? 'C' : static_cast<char>(std::toupper(static_cast<unsigned char>(line_[i_])));
    i_ += bare ? 1 : 2;
    std::string raw;
    for (;;) {
      if (i_ >= line_.size())
        ThrowAt(token.place, "this constant has no closing quote on its line");
      if (line_[i_] == '\'') {
        if (kind == 'C' && i_ + 1 < line_.size() && line_[i_ + 1] == '\'') {
          raw += '\'';
          i_ += 2;
          continue;
        }
        break;
      }
      raw += line_[i_++];
    }
    ++i_;
    if (kind == 'C') {
      token.kind = TokenKind::CharText;
      token.text = std::move(raw);
    } else if (kind == 'Y') {
      token.kind = TokenKind::DateText;
      token.text = std::move(raw);
    } else if (kind == 'X') {
      token.kind = TokenKind::HexText;
      token.text = HexBytes(raw, token.place);
    } else {
      token.kind = TokenKind::BitText;
      for (const char bit : raw) {
        if (bit != '0' && bit != '1' && bit != '.') {
          ThrowAt(token.place, "expected binary digits 0, 1 and . only");
        }
      }
      if (raw.empty() || raw.size() % 8 != 0) {
        ThrowAt(token.place, "expected a multiple of 8 binary digits");
      }
      token.text = std::move(raw);
    }
  }

  static std::string HexBytes(const std::string& raw, const TextPlace& place) {
    if (raw.size() % 2 != 0) ThrowAt(place, "expected an even number of hex digits");
    std::string bytes;
    for (size_t k = 0; k < raw.size(); k += 2) {
      const int high = HexDigit(raw[k]);
      const int low = HexDigit(raw[k + 1]);
      if (high < 0 || low < 0) ThrowAt(place, "expected hex digits 0-9 and A-F only");
      bytes += static_cast<char>(high << 4 | low);
    }
    return bytes;
  }

  // punctuation: , = ( ) : & |
  void ReadPunctuation(Token& token) {
    switch (line_[i_]) {
      case ',':
        token.kind = TokenKind::Comma;
        break;
      case '=':
        token.kind = TokenKind::Equals;
        break;
      case '(':
        token.kind = TokenKind::Open;
        ++depth_;
        break;
      case ')':
        token.kind = TokenKind::Close;
        if (depth_ > 0) --depth_;
        break;
      case ':':
        token.kind = TokenKind::Colon;
        break;
      case '&':
        if (i_ + 1 < line_.size() && std::isalpha(static_cast<unsigned char>(line_[i_ + 1]))) {
          const size_t start = i_++;  // &DATE, &TIME: names of constants
          ReadName(token);
          token.text = line_.substr(start, i_ - start);
          return;
        }
        token.kind = TokenKind::Name;
        token.text = "AND";
        break;
      case '|':
        token.kind = TokenKind::Name;
        token.text = "OR";
        break;
      default: {
        const auto u = static_cast<unsigned char>(line_[i_]);
        if (u > 0x20 && u < 0x7F) {
          token.kind = TokenKind::Symbol;
          token.text = line_.substr(i_, 1);
          break;
        }
        std::string shown;
        AppendShown(shown, line_, i_, i_ + 1);
        ThrowAt(token.place,
                "unexpected character '" + shown + "'" +
                    (u < 0x20 || u >= 0x7F ? " (byte " + std::to_string(u) + ")" : std::string()));
      }
    }
    ++i_;
  }

  const ControlSource& source_;
  std::vector<Token> tokens_;
  std::string_view line_;
  size_t lineNumber_ = 0;
  size_t i_ = 0;
  size_t depth_ = 0;            // parentheses open in the statement
  size_t operandsStart_ = 0;    // index of the token after the statement's name
  bool statementOpen_ = false;  // tokens since the last LineEnd
};

}  // namespace

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string_view SourceLine(const TextPlace& place) { return LineText(*place.source, place.line); }

void ThrowAt(const TextPlace& place, const std::string& problem) {
  std::string message = place.source->name + " line " + std::to_string(place.line) + ", column " +
                        std::to_string(place.column) + ": " + problem;
  const std::string_view line = LineText(*place.source, place.line);
  const size_t at = std::min(place.column == 0 ? 0 : place.column - 1, line.size());
  const size_t from = at > QuotedBytesEachSide ? at - QuotedBytesEachSide : 0;
  const size_t to = std::min(line.size(), at + QuotedBytesEachSide);
  message += "\n    ";
  size_t caret = 0;
  if (from > 0) caret += AppendShown(message, "...", 0, 3);
  caret += AppendShown(message, line, from, at);
  AppendShown(message, line, at, to);
  if (to < line.size()) message += "...";
  message += "\n    ";
  message.append(caret, ' ');
  message += '^';
  throw StatementError(message);
}

std::vector<Token> Tokenize(const ControlSource& source) { return Tokenizer(source).Run(); }

std::string DescribeToken(const Token& token) {
  switch (token.kind) {
    case TokenKind::Name:
    case TokenKind::Number:
    case TokenKind::Symbol: {
      std::string shown = "'";
      AppendShown(shown, token.text, 0, std::min<size_t>(token.text.size(), 40));
      return shown + (token.text.size() > 40 ? "...'" : "'");
    }
    case TokenKind::CharText:
      return "a C'...' constant";
    case TokenKind::HexText:
      return "an X'...' constant";
    case TokenKind::BitText:
      return "a B'...' constant";
    case TokenKind::DateText:
      return "a Y'...' constant";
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
