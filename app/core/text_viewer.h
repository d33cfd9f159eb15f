// Showing a text file in a separate viewer process.
//
// The viewer is "xdg-open", or the program that the environment variable FIXREC_VIEWER names.
// It is started without a shell, in its own session, with its standard input from /dev/null,
// and never waited for on the calling thread: a background thread collects its exit status
// (so no zombie is left) and, if the viewer could not be started or reported a failure, opens
// the file with the fallback viewer instead.
#ifndef FIXREC_APP_CORE_TEXT_VIEWER_H
#define FIXREC_APP_CORE_TEXT_VIEWER_H

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fixrec {

inline constexpr size_t ViewerPathCapacity = 256;
inline constexpr const char* DefaultViewer = "xdg-open";
inline constexpr const char* ViewerVariable = "FIXREC_VIEWER";

// Fills path (ViewerPathCapacity bytes) with the viewer program: FIXREC_VIEWER when it is set
// and not empty, else "xdg-open". Returns 1, or 0 with an empty path when FIXREC_VIEWER is too
// long for the buffer (a cut name could name another program).
int32_t BuildViewerPath(char* path);

// Called on the reaping thread with true when the program exited with status 0.
using ProgramExitHandler = std::function<void(bool succeeded)>;

// Starts argv[0] (searched in PATH) with the arguments argv (ending in a null pointer), as
// described above, and returns at once: 1 when the process was started, with its id in
// *processId if processId is not null; 0 when it could not be started, and then onExit is
// not called.
int32_t StartProgram(const char* const* argv, pid_t* processId, ProgramExitHandler onExit = {});

// The command that opens a file when the viewer fails: the file name is appended as its last
// argument (for instance {"/path/to/fixrec-demo", "view"}). Empty, the default, means that a
// failure is reported with one line on standard error.
void SetFallbackViewer(std::vector<std::string> command);

// Opens fileName (relative to the current directory) in the viewer and returns 1 at once.
int32_t OpenInTextViewer(const char* fileName);

}  // namespace fixrec

#endif  // FIXREC_APP_CORE_TEXT_VIEWER_H
