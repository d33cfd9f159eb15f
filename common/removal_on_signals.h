// Removal of temporary files when a signal ends the program.
//
// A signal handler may only use async-signal-safe calls, so the paths to remove live in a
// small fixed table of character arrays that the handler walks with unlink(). Only files
// that have a name while they are incomplete are registered (whole_file.h names its file
// only once it is complete, where the file system allows).
#ifndef FIXREC_COMMON_REMOVAL_ON_SIGNALS_H_
#define FIXREC_COMMON_REMOVAL_ON_SIGNALS_H_

#include <string>

namespace fixrec {

// Installs the handlers, once per process; `program` prefixes the messages (kept, not
// copied). SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGXCPU and SIGPIPE remove every
// registered path, restore the default action and raise the signal again, so the process
// ends as the signal demands (a shell sees the usual status); all but SIGPIPE first say
// "PROGRAM: interrupted, removing temporary files" on standard error, since the system may
// take seconds to free a large temporary file. SIGXFSZ is ignored, so a write beyond the
// file size limit fails with "File too large" and takes the program's usual error path. A
// SIGBUS while a mapped file is registered means the file shrank under the mapping: the
// paths are removed, "PROGRAM: 'NAME': input changed while it was read" is said and the
// process exits with status 2. A signal that was ignored when the program started (nohup,
// background jobs) stays ignored.
void InstallRemovalOnSignals(const char* program);

// Registers a path for removal on a signal; returns its slot, or -1 when the table is full
// or the path too long (the file is then left to the normal exit paths).
int RegisterRemovalOnSignal(const std::string& path);

// Forgets a slot (after the file was renamed or removed). -1 is ignored.
void UnregisterRemovalOnSignal(int slot);

// Names the file whose mapping is being read (empty: none), for the SIGBUS message.
void SetMappedFileName(const std::string& name);

}  // namespace fixrec

#endif  // FIXREC_COMMON_REMOVAL_ON_SIGNALS_H_
