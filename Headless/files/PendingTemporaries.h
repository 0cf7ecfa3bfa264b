#pragma once

// Temporary files that a signal ending the program removes on its way out, so that an
// interrupted save leaves nothing behind (SIGKILL cannot be caught: it leaves them).
namespace Headless::Files {

// Notes Path as a temporary file to remove if SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGALRM,
// SIGUSR1 or SIGUSR2 ends the program (SIGXFSZ is ignored from then on, so that a write past the
// file size limit fails as any failed write does); gives a token for ForgetTemporary, or -1 when
// it cannot be noted.
int RememberTemporary(const char* Path);

// Removes every noted temporary file and ends the program by Signal as its default action
// would: what the handlers do, for a handler of the caller's own that gives up. Safe in a
// signal handler.
void EndBySignal(int Signal);

// The temporary file of Token is in place or gone: a signal leaves its name alone from now on.
void ForgetTemporary(int Token);

} // namespace Headless::Files
