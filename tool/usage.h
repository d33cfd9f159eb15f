// The text of "fixrec --help" and "fixrec --version".
#ifndef FIXREC_TOOL_USAGE_H
#define FIXREC_TOOL_USAGE_H

#include <string>

namespace fixrec::tool {

std::string UsageText();
std::string VersionText();

}  // namespace fixrec::tool

#endif  // FIXREC_TOOL_USAGE_H
