// The one-, two- and three-key entry forms: a key array built from the arguments,
// and one mark when the caller passed a pointer to it.
#ifndef FIXREC_SORTLIB_KEY_FORMS_H
#define FIXREC_SORTLIB_KEY_FORMS_H

#include <cstdint>
#include <initializer_list>

#include "sortlib/sortlib.h"

namespace fixrec::sort {

struct KeyForm {
  SortKey keys[3] = {};
  int32_t keyCount = 0;
  int32_t markCount = 0;
  int32_t* marks = nullptr;

  KeyForm(std::initializer_list<SortKey> list, int32_t* mark)
      : markCount(mark ? 1 : 0), marks(mark) {
    for (const SortKey& key : list) keys[keyCount++] = key;
  }
};

}  // namespace fixrec::sort

#endif  // FIXREC_SORTLIB_KEY_FORMS_H
