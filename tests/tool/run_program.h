// Runs the fixrec program as a user would and captures what it says.
#ifndef FIXREC_TESTS_TOOL_RUN_PROGRAM_H
#define FIXREC_TESTS_TOOL_RUN_PROGRAM_H

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace fixrec::test {

struct ProgramResult {
  int exitCode = -1;  // -1 when ended by a signal
  std::string out;
  std::string err;
};

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Starts the program (FIXREC_PROGRAM unless `program` names a copy) with the arguments;
// standard input from stdinFd, standard output into stdoutPath (default: a file in folder)
// and standard error into a file in folder. inChild (may be empty) runs in the child before
// the program starts: limits, a user. Exit status 127: the program could not be started.
// Returns the child's pid.
inline pid_t StartProgram(const std::vector<std::string>& args, const std::string& folder,
                          int stdinFd, const std::function<void()>& inChild = {},
                          const std::string& stdoutPath = "",
                          const std::string& program = FIXREC_PROGRAM) {
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(stdinFd, STDIN_FILENO);
    const int out = open((stdoutPath.empty() ? folder + "/.stdout" : stdoutPath).c_str(),
                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open((folder + "/.stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    if (inChild) inChild();
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  return pid;
}

inline ProgramResult FinishProgram(pid_t pid, const std::string& folder) {
  int status = 0;
  waitpid(pid, &status, 0);
  ProgramResult result;
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = ReadWholeFile(folder + "/.stdout");
  result.err = ReadWholeFile(folder + "/.stderr");
  unlink((folder + "/.stdout").c_str());
  unlink((folder + "/.stderr").c_str());
  return result;
}

inline ProgramResult RunProgram(const std::vector<std::string>& args, const std::string& folder,
                                const std::string& stdinPath = "/dev/null",
                                const std::function<void()>& inChild = {},
                                const std::string& stdoutPath = "",
                                const std::string& program = FIXREC_PROGRAM) {
  const int in = open(stdinPath.c_str(), O_RDONLY);
  const pid_t pid = StartProgram(args, folder, in, inChild, stdoutPath, program);
  close(in);
  return FinishProgram(pid, folder);
}

}  // namespace fixrec::test

#endif  // FIXREC_TESTS_TOOL_RUN_PROGRAM_H
