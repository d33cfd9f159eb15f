/* The public header compiles as C11 and the library is called and linked from C. */
#include <string.h>

#include "c_check.h"
#include "searchlib/searchlib.h"

int main(void) {
  static const char table[] = "abcdabcdxyz!";
  HashSearch* search = HashSearchBuild(table, 4, 3, 0, 4);
  int32_t* code = &HashLastError; /* readable (and addressable) as an int32_t */

  CHECK(KeyHash("abc", 3) == 35403);
  CHECK(search != NULL && *code == HASH_OK);
  CHECK(HashFind(search, "abcd", 4) == (const void*)table);
  CHECK(HashFindNext(search) == (const void*)(table + 4));
  CHECK(HashFindNext(search) == NULL && HashLastError == HASH_END_OF_LIST);
  CHECK(HashSearchFree(search) == 1);
  CHECK(SearchErrorText(HASH_OUT_OF_MEMORY) != NULL && SearchErrorText(HASH_OK) != NULL);

  return CheckSummary();
}
