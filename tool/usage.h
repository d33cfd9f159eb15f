// The text of "fixrec --help".
#pragma once

namespace fixrec::tool {
extern const char kUsageText[];
}
