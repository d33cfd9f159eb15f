// Sorts a table of structs by two keys with the shared libraries, from C++.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "searchlib/searchlib.h"
#include "sortlib/sortlib.h"

struct Item {
  int32_t price;
  char code[4];
};

int main() {
  std::vector<Item> items = {{300, "b"}, {-5, "a"}, {300, "a"}};
  const SortKey keys[] = {{0, 4, SORT_KEY_SIGNED, SORT_DESCENDING},
                          {4, 4, SORT_KEY_CHARACTERS, SORT_ASCENDING}};
  int32_t mark = 1;  // follow the item with price -5
  const int32_t status = QuickSortKeys(items.data(), sizeof(Item),
                                       static_cast<int32_t>(items.size()), 2, keys, 1, &mark, 32);
  if (status != SORT_OK || mark != 2 || items[0].code[0] != 'a' || items[2].price != -5) return 1;
  if (SortCheckKeys(items.data(), sizeof(Item), 3, 2, keys) != 1) return 2;
  if (KeyHash("a", 1) != 194) return 3;
  std::puts("consumer_cpp: ok");
  return 0;
}
