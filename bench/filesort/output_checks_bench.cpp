// The cost of the checks that keep outputs and inputs safe, each against what it guards:
// telling an output's place (per output of a job) against making its new file; following a
// link with the shared-folder rule against following it without; the last size check of a
// mapped input; holding back signals around a step; registering many temporary names; and
// telling how many files may still be opened.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "filesort/input_files.h"
#include "filesort/output_file.h"
#include "program_support/removal_on_signals.h"
#include "program_support/whole_file.h"

namespace {

// A folder under /tmp with a file, a link to it and a dangling link; removed at exit.
struct Scene {
  std::string folder;
  Scene() {
    char pattern[] = "/tmp/fixrec-output-checks-XXXXXX";
    folder = mkdtemp(pattern);
    const int fd = open((folder + "/file").c_str(), O_WRONLY | O_CREAT, 0644);
    const ssize_t written = write(fd, "0123456789", 10);
    (void)written;
    close(fd);
    symlink("file", (folder + "/link").c_str());
    symlink("absent", (folder + "/dangling").c_str());
  }
  ~Scene() { std::system(("rm -rf '" + folder + "'").c_str()); }
};
const Scene scene;

void PlaceOfAnExistingOutput(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(fixrec::filesort::PlaceOfOutput(scene.folder + "/link"));
}
BENCHMARK(PlaceOfAnExistingOutput);

void PlaceOfANewOutput(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(fixrec::filesort::PlaceOfOutput(scene.folder + "/dangling"));
  }
}
BENCHMARK(PlaceOfANewOutput);

// What each output costs anyway: its new file made and abandoned.
void MakingAnOutputFile(benchmark::State& state) {
  for (auto _ : state) {
    fixrec::WholeFile file;
    benchmark::DoNotOptimize(file.Open(scene.folder + "/file"));
  }
}
BENCHMARK(MakingAnOutputFile);

void FollowingALinkWithTheSharedFolderRule(benchmark::State& state) {
  for (auto _ : state) {
    std::string path = scene.folder + "/link";
    benchmark::DoNotOptimize(fixrec::FollowLinks(path));
  }
}
BENCHMARK(FollowingALinkWithTheSharedFolderRule);

// The same walk without the rule: lstat and readlink of the link, lstat of the target.
void FollowingALinkPlainly(benchmark::State& state) {
  for (auto _ : state) {
    std::string path = scene.folder + "/link";
    struct stat info {};
    lstat(path.c_str(), &info);
    char text[256];
    const ssize_t length = readlink(path.c_str(), text, sizeof text);
    path = scene.folder + "/" + std::string(text, static_cast<size_t>(length));
    benchmark::DoNotOptimize(lstat(path.c_str(), &info));
  }
}
BENCHMARK(FollowingALinkPlainly);

void CheckingAMappedInputAtItsEnd(benchmark::State& state) {
  const fixrec::filesort::InputFile input = fixrec::filesort::OpenInput(scene.folder + "/file", 10);
  for (auto _ : state) fixrec::filesort::CheckUnchanged(input, 10, true);
}
BENCHMARK(CheckingAMappedInputAtItsEnd);

void HoldingBackSignals(benchmark::State& state) {
  for (auto _ : state) {
    const fixrec::EndingSignalsHeldBack held;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(HoldingBackSignals);

// Registering and forgetting one name while `range(0)` others are registered.
void RegisteringATemporaryName(benchmark::State& state) {
  std::vector<int> slots;
  for (int64_t i = 0; i < state.range(0); ++i) {
    slots.push_back(fixrec::RegisterRemovalOnSignal(scene.folder + "/.out." + std::to_string(i)));
  }
  const std::string name = scene.folder + "/.one.XXXXXX";
  for (auto _ : state) fixrec::UnregisterRemovalOnSignal(fixrec::RegisterRemovalOnSignal(name));
  for (int slot : slots) fixrec::UnregisterRemovalOnSignal(slot);
}
BENCHMARK(RegisteringATemporaryName)->Arg(0)->Arg(8)->Arg(3000);

void TellingTheOpenFileRoom(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(fixrec::filesort::OpenFileRoom());
}
BENCHMARK(TellingTheOpenFileRoom);

}  // namespace

BENCHMARK_MAIN();
