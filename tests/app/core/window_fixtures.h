// Fixtures that open a window model on a scripted port and a scripted counter.
#ifndef FIXREC_TESTS_APP_CORE_WINDOW_FIXTURES_H
#define FIXREC_TESTS_APP_CORE_WINDOW_FIXTURES_H

#include <gtest/gtest.h>

#include "app/core/create_table_command.h"
#include "app/core/library_messages.h"
#include "app/core/search_window.h"
#include "app/core/sort_window.h"
#include "scripted_port.h"

namespace fixrec::testing {

inline constexpr int32_t FixedSeconds = 20240601;

// A window opened on a fresh state with a scripted port and counter; the events of the
// opening are cleared so that each test sees only its own.
template <class Window>
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.Open();
    port.events.clear();
    port.refreshes = 0;
  }
  void TearDown() override { window.Close(); }

  void MakeTable(int32_t recordCount, int32_t duplicatePercent) {
    port.recordCountAnswers.push_back(PackCountChoice(recordCount, duplicatePercent));
    window.CreateTable();
  }

  DemoState state;
  ScriptedPort port;
  ScriptedCounter counter;
  LibraryMessageForwarding forwarding{port};
  Window window{state, port, counter, [] { return FixedSeconds; }};
};

class SortWindowTest : public WindowTest<SortWindow> {
 protected:
  void ChooseKeys(int32_t code) {
    port.sortKeyAnswers.push_back(code);
    window.SetKeys();
  }
  // Runs kind, accepting its estimate question.
  SortRunReport RunAccepted(SortRunKind kind) {
    port.runAnswers.push_back(true);
    return window.TimedSortRun(kind);
  }
};

class SearchWindowTest : public WindowTest<SearchWindow> {
 protected:
  void ChooseKey(int32_t field, int32_t searchCount, int32_t hitPercent) {
    port.searchKeyAnswers.push_back({field, searchCount, hitPercent});
    window.SetKey();
  }
};

}  // namespace fixrec::testing

#endif  // FIXREC_TESTS_APP_CORE_WINDOW_FIXTURES_H
