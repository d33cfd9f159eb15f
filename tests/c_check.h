/* The checks of the C tests of the public headers: CHECK(condition) counts a passed or
 * failed check and names a failed one on standard error; CHECK_SUMMARY() prints the
 * counts and gives main's exit status. For one C program each. */
#ifndef FIXREC_TESTS_C_CHECK_H
#define FIXREC_TESTS_C_CHECK_H

#include <stdio.h>

static int c_check_passed = 0;
static int c_check_failed = 0;

static void CheckCondition(int condition, const char* what) {
  if (condition) {
    ++c_check_passed;
  } else {
    ++c_check_failed;
    fprintf(stderr, "failed: %s\n", what);
  }
}

static int CheckSummary(void) {
  printf("%d passed, %d failed\n", c_check_passed, c_check_failed);
  return c_check_failed == 0 ? 0 : 1;
}

#define CHECK(condition) CheckCondition((condition), #condition)

#endif /* FIXREC_TESTS_C_CHECK_H */
