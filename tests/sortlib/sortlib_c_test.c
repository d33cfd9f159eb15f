/* The public header compiles as C11 and the library is called and linked from C. */
#include <string.h>

#include "c_check.h"
#include "sortlib/sortlib.h"

typedef struct {
  uint32_t id;
  char name[8];
} Row;

/* Each step starts from the rows the step before left, so the order of the checks matters: ids 3,
   1, 2 become 1, 2, 3, then 3, 2, 1, and in the end 1, 2, 3 again. */
int main(void) {
  Row rows[3] = {{3, "carol"}, {1, "alice"}, {2, "bob"}};
  const int32_t length = (int32_t)sizeof(Row);
  int32_t follow = 0;
  SortKey key = {0, 4, SORT_KEY_UNSIGNED, SORT_ASCENDING};
  int32_t order[3];

  /* follow starts at place 0, carol's, and must come out as 2, where id 3 lands. */
  CHECK(PicUpSortKeys(rows, length, 3, 1, &key, 1, &follow) == SORT_OK);
  CHECK(rows[0].id == 1 && rows[2].id == 3 && follow == 2);
  CHECK(strcmp(rows[2].name, "carol") == 0);
  CHECK(SortCheck1(rows, length, 3, 0, 4, SORT_KEY_UNSIGNED, SORT_ASCENDING) == 1);
  CHECK(QuickSortFast1(rows, length, 3, 0, 4, 0, SORT_DESCENDING, &follow, SORT_TIE_INPUT_ORDER,
                       32) == SORT_OK);
  CHECK(follow == 0);
  CHECK(SortOrderKeys(rows, length, 3, 1, &key, SORT_TIE_INPUT_ORDER, order) == SORT_OK);
  /* The order is 2, 1, 0, while id 3 still in front shows that no row has moved. */
  CHECK(order[0] == 2 && order[2] == 0 && rows[0].id == 3);
  CHECK(ApplySortOrder(rows, length, 3, order) == SORT_OK && rows[0].id == 1);
  CHECK(ApplySortOrder(rows, length, 3, NULL) == SORT_NULL_ORDER);
  CHECK(SortErrorText(SORT_NULL_TABLE) != NULL && SortErrorText(SORT_OK) == NULL);

  return CheckSummary();
}
