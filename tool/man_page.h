// The manual page of fixrec, made from the text of --help so that the two cannot drift: the
// option table gives both.
#ifndef FIXREC_TOOL_MAN_PAGE_H
#define FIXREC_TOOL_MAN_PAGE_H

#include <string>
#include <string_view>

namespace fixrec::tool {

// The roff source of a section-1 manual page for usage, a --help text in its own layout:
// each line that starts in the first column is a section heading ("NAME", "OPTIONS", ...),
// the lines under it are indented by four. The NAME section becomes the one line that
// whatis and apropos read ("fixrec \- ..."); every other section is shown as it stands,
// line for line, so that its tables and examples keep their columns. version names the
// program's version in the page's footer.
std::string ManPageFromUsage(std::string_view usage, std::string_view version);

}  // namespace fixrec::tool

#endif  // FIXREC_TOOL_MAN_PAGE_H
