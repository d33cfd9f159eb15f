#include "tool/man_page.h"

#include <vector>

namespace fixrec::tool {
namespace {

// How far --help indents the text under a heading.
constexpr size_t BodyIndent = 4;

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// text as roff shows it literally: a backslash is roff's escape, a '-' would become a hyphen
// that cannot be pasted back into a shell, and a line starting with '.' or '\'' would be a
// request.
std::string Literal(std::string_view text) {
  std::string roff;
  if (!text.empty() && (text.front() == '.' || text.front() == '\'')) roff += "\\&";
  for (char c : text) {
    if (c == '\\') {
      roff += "\\e";
    } else if (c == '-') {
      roff += "\\-";
    } else {
      roff += c;
    }
  }
  return roff;
}

std::string_view WithoutIndent(std::string_view line) {
  size_t blanks = 0;
  while (blanks < BodyIndent && blanks < line.size() && line[blanks] == ' ') ++blanks;
  return line.substr(blanks);
}

bool IsHeading(std::string_view line) { return !line.empty() && line.front() != ' '; }

}  // namespace

std::string ManPageFromUsage(std::string_view usage, std::string_view version) {
  std::string page = ".TH FIXREC 1 \"\" \"" + Literal(version) + "\" \"User Commands\"\n";
  std::string section;
  bool literalBlock = false;
  for (std::string_view line : Lines(usage)) {
    if (IsHeading(line)) {
      if (literalBlock) page += ".fi\n";
      literalBlock = false;
      section = std::string(line);
      page += ".SH \"" + Literal(line) + "\"\n";
      continue;
    }
    if (section == "NAME") {
      // "fixrec - what it does" as one filled line.
      if (!WithoutIndent(line).empty()) page += Literal(WithoutIndent(line)) + "\n";
      continue;
    }
    if (!literalBlock) {
      page += ".nf\n";
      literalBlock = true;
    }
    page += Literal(WithoutIndent(line)) + "\n";
  }
  if (literalBlock) page += ".fi\n";
  return page;
}

}  // namespace fixrec::tool
