// The removal of temporary files on signals, in a child process that a signal ends: any
// number of registered names are removed and forgotten ones kept, and a signal held back
// acts only when the hold ends.
#include "program_support/removal_on_signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace fixrec {
namespace {

class RemovalOnSignals : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/fixrec-removal-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + folder + "'").c_str()); }

  std::string Path(int i) const { return folder + "/f" + std::to_string(i); }
  bool Exists(const std::string& path) const { return access(path.c_str(), F_OK) == 0; }

  // Runs `body` in a child with the handlers installed and standard error in a file;
  // returns the signal that ended it (0: it exited).
  int InChild(const std::function<void()>& body) {
    const pid_t pid = fork();
    if (pid == 0) {
      std::freopen((folder + "/stderr").c_str(), "w", stderr);
      InstallRemovalOnSignals("test");
      body();
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }

  std::string folder;
};

// More names than a chunk of the table holds, some forgotten again: the signal removes
// exactly those still registered, says so once, and ends the process as the signal does.
TEST_F(RemovalOnSignals, EveryRegisteredNameIsRemovedHoweverMany) {
  constexpr int Files = 300;
  for (int i = 0; i < Files; ++i) std::ofstream(Path(i)) << i;
  const int signal = InChild([&] {
    for (int i = 0; i < Files; ++i) {
      const int slot = RegisterRemovalOnSignal(Path(i));
      if (slot < 0) _exit(3);
      if (i % 3 == 0) UnregisterRemovalOnSignal(slot);  // renamed into place, say
    }
    raise(SIGTERM);
  });
  EXPECT_EQ(signal, SIGTERM);
  for (int i = 0; i < Files; ++i) EXPECT_EQ(Exists(Path(i)), i % 3 == 0) << i;
  std::ifstream err(folder + "/stderr");
  const std::string said((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
  EXPECT_EQ(said, "test: interrupted, removing temporary files\n");
}

// A slot given back is taken again: registering and forgetting in turn, many times over,
// keeps working and removes the one name left registered.
TEST_F(RemovalOnSignals, SlotsGivenBackAreTakenAgain) {
  std::ofstream(Path(0)) << 0;
  const int signal = InChild([&] {
    for (int round = 0; round < 100000; ++round) {
      UnregisterRemovalOnSignal(RegisterRemovalOnSignal(Path(1)));
    }
    if (RegisterRemovalOnSignal(Path(0)) != 0) _exit(3);  // the first slot is free again
    raise(SIGINT);
  });
  EXPECT_EQ(signal, SIGINT);
  EXPECT_FALSE(Exists(Path(0)));
}

// A signal that arrives while held back waits for the hold to end, then acts; one outside
// a hold acts at once.
TEST_F(RemovalOnSignals, AHeldSignalActsWhenTheHoldEnds) {
  std::ofstream(Path(0)) << 0;
  const int signal = InChild([&] {
    RegisterRemovalOnSignal(Path(0));
    {
      const EndingSignalsHeldBack held;
      raise(SIGTERM);
      std::ofstream(Path(1)) << "still running";  // the signal waits
      if (!Exists(Path(0))) _exit(3);
    }
    std::ofstream(Path(2)) << "not reached";
  });
  EXPECT_EQ(signal, SIGTERM);
  EXPECT_FALSE(Exists(Path(0)));
  EXPECT_TRUE(Exists(Path(1)));
  EXPECT_FALSE(Exists(Path(2)));
}

// Once the program ends with its own message, a signal still removes what is registered
// and ends the process, but says nothing more: one message, and no wait for ever.
TEST_F(RemovalOnSignals, ASignalAfterTheProgramsOwnMessageEndsItSilently) {
  std::ofstream(Path(0)) << 0;
  const int signal = InChild([&] {
    RegisterRemovalOnSignal(Path(0));
    EndingWithAMessage();
    std::fputs("test: the program's own message\n", stderr);
    std::fflush(stderr);
    raise(SIGTERM);
  });
  EXPECT_EQ(signal, SIGTERM);
  EXPECT_FALSE(Exists(Path(0)));
  std::ifstream err(folder + "/stderr");
  const std::string said((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
  EXPECT_EQ(said, "test: the program's own message\n");
}

}  // namespace
}  // namespace fixrec
