/* The public header compiles as C11 and its entries link from C. */
#include <stdio.h>
#include <string.h>

#include "sortlib/sortlib.h"

typedef struct {
  uint32_t id;
  char name[8];
} Row;

int main(void) {
  Row rows[3] = {{3, "carol"}, {1, "alice"}, {2, "bob"}};
  int32_t follow = 0;
  SortKey key = {0, 4, SORT_KEY_UNSIGNED, SORT_ASCENDING};
  if (PicUpSortKeys(rows, (int32_t)sizeof(Row), 3, 1, &key, 1, &follow) != SORT_OK) return 1;
  if (rows[0].id != 1 || rows[2].id != 3 || follow != 2 || strcmp(rows[2].name, "carol") != 0) {
    return 2;
  }
  if (SortCheck1(rows, (int32_t)sizeof(Row), 3, 0, 4, SORT_KEY_UNSIGNED, SORT_ASCENDING) != 1) {
    return 3;
  }
  if (QuickSortFast1(rows, (int32_t)sizeof(Row), 3, 0, 4, 0, SORT_DESCENDING, &follow,
                     SORT_TIE_INPUT_ORDER, 32) != SORT_OK ||
      follow != 0) {
    return 4;
  }
  {
    int32_t order[3];
    if (SortOrderKeys(rows, (int32_t)sizeof(Row), 3, 1, &key, SORT_TIE_INPUT_ORDER, order) !=
            SORT_OK ||
        order[0] != 2 || order[2] != 0 || rows[0].id != 3) {
      return 5;
    }
    if (ApplySortOrder(rows, (int32_t)sizeof(Row), 3, order) != SORT_OK || rows[0].id != 1 ||
        ApplySortOrder(rows, (int32_t)sizeof(Row), 3, NULL) != SORT_NULL_ORDER) {
      return 6;
    }
  }
  puts("1 passed, 0 failed");
  return 0;
}
