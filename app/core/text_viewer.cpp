/*
 * Starts viewer programs as separate processes and falls back to a second command when the first
 * one fails. Opening a file picks the viewer, spawns it and hands the process id to a background
 * thread, whose exit handler starts the fallback if the viewer did not exit with status 0. The
 * fallback goes through the same start and reap steps, but its handler only prints a line, so the
 * chain ends there. The fallback command is shared between threads, since exit handlers run on the
 * reaping threads, and is therefore read and replaced under a mutex.
 */
#include "app/core/text_viewer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

extern char** environ;

namespace fixrec {
namespace {

std::mutex fallbackMutex;
std::vector<std::string> fallbackCommand;

// Returns a copy, so the lock is not held while a process is started from it.
std::vector<std::string> CurrentFallback() {
  std::lock_guard<std::mutex> lock(fallbackMutex);
  return fallbackCommand;
}

// Waits for the child on a thread of its own, so that the caller never blocks and no zombie
// is left behind.
void ReapInBackground(pid_t pid, ProgramExitHandler onExit) {
  auto reap = [pid, onExit = std::move(onExit)] {
    int status = 0;
    pid_t done;
    // A signal can interrupt waitpid before the child has ended, so EINTR means wait again.
    do {
      done = waitpid(pid, &status, 0);
    } while (done == -1 && errno == EINTR);
    // The done == pid test matters: if waitpid fails, status keeps its initial 0, which would
    // otherwise read as a successful exit.
    const bool succeeded = done == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (onExit) onExit(succeeded);
  };
  try {
    std::thread(std::move(reap)).detach();
  } catch (const std::system_error&) {
    // No thread to be had: the child stays unreaped until the program ends.
  }
}

// Spawn attributes: a session of its own and default handling of the signals a terminal
// program cares about, whatever this process does with them.
class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawnattr_init(&attributes_);
    posix_spawn_file_actions_init(&actions_);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD}) {
      sigaddset(&defaults, signal);
    }
    sigset_t mask;
    sigemptyset(&mask);
    posix_spawnattr_setsigdefault(&attributes_, &defaults);
    posix_spawnattr_setsigmask(&attributes_, &mask);
    // The signal set and mask above take effect only with their flags set here. Without them the
    // child would inherit blocked signals and keep ignoring those this process ignores.
    posix_spawnattr_setflags(&attributes_,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  // The destructor destroys both C objects, so a copy would destroy them twice.
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attributes_);
  }

  const posix_spawnattr_t* attributes() const { return &attributes_; }
  const posix_spawn_file_actions_t* actions() const { return &actions_; }

 private:
  posix_spawnattr_t attributes_;
  posix_spawn_file_actions_t actions_;
};

void ReportNoViewer(const std::string& fileName) {
  std::fprintf(stderr, "fixrec: no text viewer could open %s\n", fileName.c_str());
}

void OpenInFallbackViewer(const std::string& fileName) {
  const std::vector<std::string> command = CurrentFallback();
  if (command.empty()) {
    ReportNoViewer(fileName);
    return;
  }
  // These pointers borrow from command and fileName, which outlive the StartProgram call; the
  // handler runs later and so captures its own copy of the name.
  std::vector<const char*> argv;
  for (const std::string& part : command) argv.push_back(part.c_str());
  argv.push_back(fileName.c_str());
  argv.push_back(nullptr);
  const auto onExit = [fileName](bool succeeded) {
    if (!succeeded) ReportNoViewer(fileName);
  };
  if (StartProgram(argv.data(), nullptr, onExit) == 0) ReportNoViewer(fileName);
}

}  // namespace

int32_t BuildViewerPath(char* path) {
  const char* chosen = std::getenv(ViewerVariable);
  if (chosen == nullptr || chosen[0] == '\0') chosen = DefaultViewer;
  const size_t length = std::strlen(chosen);
  // Leaves room for the terminating null: 255 characters fit, 256 are refused.
  if (length >= ViewerPathCapacity) {
    path[0] = '\0';
    return 0;
  }
  std::memcpy(path, chosen, length + 1);
  return 1;
}

int32_t StartProgram(const char* const* argv, pid_t* processId, ProgramExitHandler onExit) {
  if (argv == nullptr || argv[0] == nullptr) return 0;
  const SpawnSetup setup;
  pid_t pid = 0;
  // posix_spawnp takes char* const[] for historical reasons; it does not change the strings.
  const int failed = posix_spawnp(&pid, argv[0], setup.actions(), setup.attributes(),
                                  const_cast<char* const*>(argv), environ);
  if (failed != 0) return 0;
  if (processId != nullptr) *processId = pid;
  ReapInBackground(pid, std::move(onExit));
  return 1;
}

void SetFallbackViewer(std::vector<std::string> command) {
  std::lock_guard<std::mutex> lock(fallbackMutex);
  fallbackCommand = std::move(command);
}

int32_t OpenInTextViewer(const char* fileName) {
  const std::string file = fileName != nullptr ? fileName : "";
  char viewer[ViewerPathCapacity];
  if (BuildViewerPath(viewer) == 0) {
    OpenInFallbackViewer(file);
    return 1;
  }
  const char* argv[] = {viewer, file.c_str(), nullptr};
  const auto onExit = [file](bool succeeded) {
    if (!succeeded) OpenInFallbackViewer(file);
  };
  if (StartProgram(argv, nullptr, onExit) == 0) OpenInFallbackViewer(file);
  return 1;
}

}  // namespace fixrec
