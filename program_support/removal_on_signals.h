// Removal of temporary files when a signal ends the program.
//
// A signal handler may only use async-signal-safe calls, so the paths to remove live in a
// table of atomic pointers to C strings that the handler walks with unlink(). The table
// grows in chunks that are never freed, so any number of files can be registered and the
// handler never meets freed memory. Only files that have a name while they are incomplete
// are registered (whole_file.h names its file only once it is complete, where the file
// system allows).
#ifndef FIXREC_PROGRAM_SUPPORT_REMOVAL_ON_SIGNALS_H
#define FIXREC_PROGRAM_SUPPORT_REMOVAL_ON_SIGNALS_H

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
// background jobs) stays ignored. However many threads meet a signal at once, one of them
// ends the process and says its message once, in one write; the others wait for the end.
void InstallRemovalOnSignals(const char* program);

// Registers a path for removal on a signal; returns its slot, or -1 when no memory is
// left for it (the file is then left to the normal exit paths).
int RegisterRemovalOnSignal(const std::string& path);

// Forgets a slot (after the file was renamed or removed). -1 is ignored.
void UnregisterRemovalOnSignal(int slot);

// Names the file whose mapping is being read (empty: none), for the SIGBUS message.
void SetMappedFileName(const std::string& name);

// For a program about to end with its own message (an error, after every file of its was
// removed): a handler that runs from now on, in any thread, says nothing, so that one
// message comes (it still removes what is registered and ends the process as its signal
// demands). When a handler is ending the process already, this waits for that end.
void EndingWithAMessage();

// While one of these lives, the ending signals above are held back: one that arrives is
// acted on (the message, the removal, the end) when the last of them is destroyed. For a
// short series of steps that a signal must not split, such as outputs that take their
// names together. SIGBUS and SIGKILL are not held back.
class EndingSignalsHeldBack {
 public:
  EndingSignalsHeldBack();
  ~EndingSignalsHeldBack();
  EndingSignalsHeldBack(const EndingSignalsHeldBack&) = delete;
  EndingSignalsHeldBack& operator=(const EndingSignalsHeldBack&) = delete;
};

}  // namespace fixrec

#endif  // FIXREC_PROGRAM_SUPPORT_REMOVAL_ON_SIGNALS_H
