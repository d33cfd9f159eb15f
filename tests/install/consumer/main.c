/* Sorts three records and finds one of them again, from C. */
#include <stdio.h>
#include <string.h>

#include "searchlib/searchlib.h"
#include "sortlib/sortlib.h"

/* The two fields fill 12 bytes, with id at 0 and name at 4, which are the key positions the sort
   and the search below are given. */
typedef struct {
  uint32_t id;
  char name[8];
} Row;

int main(void) {
  Row rows[3] = {{3, "carol"}, {1, "alice"}, {2, "bob"}};
  if (QuickSortFast1(rows, (int32_t)sizeof(Row), 3, 0, 4, SORT_KEY_UNSIGNED, SORT_ASCENDING, NULL,
                     SORT_TIE_INPUT_ORDER, 32) != SORT_OK) {
    return 1;
  }
  if (rows[0].id != 1 || strcmp(rows[2].name, "carol") != 0) return 2;
  HashSearch* search = HashSearchBuild(rows, (int32_t)sizeof(Row), 3, 4, 8);
  if (search == NULL) return 3;
  /* The array form pads "bob" with zeros to 8 bytes, matching the whole name field that the search
     compares. */
  const char key[8] = "bob";
  const void* found = HashFind(search, key, 8);
  const int ok = found == &rows[1];
  HashSearchFree(search);
  if (!ok) return 4;
  puts("consumer_c: ok");
  return 0;
}
