// Writes fixrec's manual page (roff) to the file named by its argument, from the same text as
// "fixrec --help". Run by the build; the page is installed as man1/fixrec.1.
#include <cstdio>
#include <fstream>

#include "tool/man_page.h"
#include "tool/usage.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_man_page OUTPUT\n");
    return 2;
  }
  const std::string version = fixrec::tool::VersionText();
  const std::string page = fixrec::tool::ManPageFromUsage(fixrec::tool::UsageText(),
                                                          version.substr(0, version.find('\n')));
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << page;
  out.close();
  if (!out) {
    std::perror(argv[1]);
    return 2;
  }
  return 0;
}
