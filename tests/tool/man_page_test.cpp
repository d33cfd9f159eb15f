// The manual page made from --help: headings, the whatis line, text kept line for line, and
// what roff would otherwise read as its own (escapes, requests, hyphens).
#include "tool/man_page.h"

#include <gtest/gtest.h>

#include <string>

#include "tool/usage.h"

namespace fixrec::tool {
namespace {

struct ManCase {
  const char* usage;
  const char* page;  // after the .TH line
  const char* reason;
};

const ManCase ManCases[] = {
    {"NAME\n    fixrec - sorts\n", ".SH \"NAME\"\nfixrec \\- sorts\n", "the whatis line"},
    {"KEYS\n    -k, --key KEY\n        POSITION  from 0\n",
     ".SH \"KEYS\"\n.nf\n\\-k, \\-\\-key KEY\n    POSITION  from 0\n.fi\n",
     "indent below the body's own kept, minus signs that paste back into a shell"},
    {"A\n    one\n\n    two\nB\n    three\n",
     ".SH \"A\"\n.nf\none\n\ntwo\n.fi\n.SH \"B\"\n.nf\nthree\n.fi\n",
     "blank lines kept, each section its own block"},
    {"X\n    .request\n    'quote\n    a\\b\n",
     ".SH \"X\"\n.nf\n\\&.request\n\\&'quote\na\\eb\n.fi\n", "requests and escapes shown as text"},
    {"EXIT STATUS\n    0  ok\n", ".SH \"EXIT STATUS\"\n.nf\n0  ok\n.fi\n",
     "a heading of two words"},
};

TEST(ManPage, MadeFromTheHelpLayout) {
  for (const ManCase& c : ManCases) {
    const std::string page = ManPageFromUsage(c.usage, "fixrec 1.0");
    const std::string head = ".TH FIXREC 1 \"\" \"fixrec 1.0\" \"User Commands\"\n";
    ASSERT_EQ(page.substr(0, head.size()), head) << c.reason;
    EXPECT_EQ(page.substr(head.size()), c.page) << c.reason;
  }
}

// The real page: every section of --help is a section of the page, and every line of --help
// stands in it, escaped, so the page says what --help says.
TEST(ManPage, HoldsEveryLineOfHelp) {
  const std::string usage = UsageText();
  const std::string page = ManPageFromUsage(usage, "fixrec 1.0");
  for (const char* heading :
       {"NAME", "SYNOPSIS", "DESCRIPTION", "KEYS", "OPTIONS", "EXIT STATUS"}) {
    EXPECT_NE(page.find(std::string(".SH \"") + heading + "\"\n"), std::string::npos) << heading;
  }
  size_t start = 0;
  while (start < usage.size()) {
    size_t end = usage.find('\n', start);
    if (end == std::string::npos) end = usage.size();
    std::string line = usage.substr(start, end - start);
    start = end + 1;
    if (line.rfind("    ", 0) == 0) line.erase(0, 4);
    std::string escaped;
    for (char c : line)
      escaped += c == '-' ? std::string("\\-") : c == '\\' ? std::string("\\e") : std::string(1, c);
    EXPECT_NE(page.find(escaped), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace fixrec::tool
