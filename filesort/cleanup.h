// Removal of temporary files when the process is interrupted.
//
// A signal handler may only use async-signal-safe calls, so the paths to remove live in a
// small fixed table of character arrays that the handler walks with unlink(). The sort's
// run files never appear here: they are unlinked as soon as they are created and vanish
// with the process. Only the output's temporary file, which must keep a name until it is
// renamed into place, is registered.
#pragma once

#include <string>

namespace fixrec::filesort {

// Installs the handler for SIGINT, SIGTERM, SIGHUP and SIGPIPE: it removes every
// registered path, restores the default action and raises the signal again, so the
// process ends as the signal demands (a shell sees the usual status). Idempotent.
void InstallCleanupHandlers();

// Registers a path for removal on a signal; returns its slot, or -1 when the table is
// full or the path too long (the file is then left to the normal exit paths).
int RegisterCleanupPath(const std::string& path);

// Forgets a slot (after the file was renamed or removed). -1 is ignored.
void UnregisterCleanupPath(int slot);

}  // namespace fixrec::filesort
