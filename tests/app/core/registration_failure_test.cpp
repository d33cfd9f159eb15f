// A hash run whose index cannot be built shows the library's code and searches nothing, and
// releases exactly what it obtained.
#include <gtest/gtest.h>

#include <cstdlib>

#include "searchlib/search_internal.h"
#include "window_fixtures.h"

namespace fixrec::testing {
namespace {

// While armed is false, CountingAllocate hands out blocks freely. Once armed, it grants
// allowedAfterArming more blocks and then returns nullptr for every further request.
bool armed = false;
int allowedAfterArming = 0;
int liveBlocks = 0;
int allocations = 0;

// A refused request returns before the counters are touched, so liveBlocks and allocations count
// just the blocks really handed out.
void* CountingAllocate(size_t bytes) {
  if (armed) {
    if (allowedAfterArming == 0) return nullptr;
    --allowedAfterArming;
  }
  void* block = std::malloc(bytes);
  if (block != nullptr) {
    ++liveBlocks;
    ++allocations;
  }
  return block;
}

void CountingRelease(void* block) {
  --liveBlocks;
  std::free(block);
}

class RegistrationFailure : public SearchWindowTest {
 protected:
  // The counters are file-wide and outlive a test, so they are reset before the hooks go in.
  void SetUp() override {
    SearchWindowTest::SetUp();
    armed = false;
    liveBlocks = 0;
    search::SetAllocationHooks(CountingAllocate, CountingRelease);
  }
  void TearDown() override {
    search::SetAllocationHooks(nullptr, nullptr);
    SearchWindowTest::TearDown();
  }

  // Blocks one HashListInit obtains.
  static int ListInitAllocations() {
    // The number is measured instead of written down, so the quota of the packed index case
    // follows the library.
    allocations = 0;
    HashList list{};
    EXPECT_EQ(HashListInit(&list, 10), 1);
    HashListFree(&list);
    return allocations;
  }
};

TEST_F(RegistrationFailure, ShowsTheCodeAndSearchesNothing) {
  // A quota of 0 refuses the first block after the question. The packed index case grants as many
  // blocks as one HashListInit takes, which moves the refusal to a later block.
  const struct {
    SearchRunReport (SearchWindow::*run)();
    int allowed;  // blocks the run may still obtain after the question
    const char* what;
  } cases[] = {{&SearchWindow::RunHashSearch, 0, "bucket lists"},
               {&SearchWindow::RunFastHashSearch, ListInitAllocations(), "packed index"},
               {&SearchWindow::RunFastSimpleHashSearch, 0, "one-call index"}};
  MakeTable(200, 0);
  ChooseKey(9, 50, 20);
  port.runAnswers = {true};
  // A successful run fills the labels first, so the comparisons below show that a failed run keeps
  // real measurements.
  window.RunHashSearch();
  const std::string labels[] = {window.hashStatusText(), window.registrationTimeText(),
                                window.hashMatchText()};

  for (const auto& c : cases) {
    port.messages.clear();
    // Arming inside the question leaves the estimate, which is made before it, with working
    // allocation.
    port.onAsk = [&] {
      armed = true;
      allowedAfterArming = c.allowed;
    };
    port.runAnswers = {true};
    const SearchRunReport report = (window.*c.run)();
    armed = false;
    EXPECT_TRUE(report.registrationFailed) << c.what;
    EXPECT_FALSE(report.ran) << c.what;
    EXPECT_EQ(port.messages,
              (std::vector<DialogMessage>{{SearchErrorText(HASH_OUT_OF_MEMORY), ""}}))
        << c.what;
    EXPECT_EQ(liveBlocks, 0) << c.what << ": everything obtained was released";
    EXPECT_EQ(window.hashStatusText(), labels[0]) << c.what;
    EXPECT_EQ(window.registrationTimeText(), labels[1]) << c.what;
    EXPECT_EQ(window.hashMatchText(), labels[2]) << c.what;
  }
}

}  // namespace
}  // namespace fixrec::testing
