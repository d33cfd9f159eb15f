// The deleter of blocks obtained with malloc, for std::unique_ptr.
#ifndef FIXREC_COMMON_FREE_DELETER_H
#define FIXREC_COMMON_FREE_DELETER_H

#include <cstdlib>

namespace fixrec {

struct FreeDeleter {
  void operator()(void* block) const { std::free(block); }
};

}  // namespace fixrec

#endif  // FIXREC_COMMON_FREE_DELETER_H
