/* Compiles the public header as C11 and calls the library from C. */
#include <stdio.h>

#include "searchlib/searchlib.h"

int main(void) {
  static const char table[] = "abcdabcdxyz!";
  HashSearch* search = HashSearchBuild(table, 4, 3, 0, 4);
  int32_t* code = &HashLastError; /* readable (and addressable) as an int32_t */
  int failures = 0;
  if (KeyHash("abc", 3) != 35403) ++failures;
  if (search == NULL || *code != HASH_OK) ++failures;
  if (HashFind(search, "abcd", 4) != (const void*)table) ++failures;
  if (HashFindNext(search) != (const void*)(table + 4)) ++failures;
  if (HashFindNext(search) != NULL || HashLastError != HASH_END_OF_LIST) ++failures;
  if (HashSearchFree(search) != 1) ++failures;
  if (failures != 0) fprintf(stderr, "%d checks failed\n", failures);
  return failures == 0 ? 0 : 1;
}
