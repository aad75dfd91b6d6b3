#pragma once

// What a command-line program needs of the operating system: whether standard
// error is a terminal, whether a folder may be written, and a stop request
// from outside (Ctrl-C, a termination request) turned into a flag.

#include <atomic>

#include "core/text_string.h"

namespace platform {

// True when standard error (standard output) is a terminal, not a file, a
// pipe or a journal.
bool standardErrorIsTerminal();
bool standardOutputIsTerminal();

// True when `path` names a folder that this process may create files in.
bool isWritableDirectory(const TextString& path);

enum class StopSignal { None, Interrupt, Terminate };

// From now on an interrupt (SIGINT, Ctrl-C) or a termination request
// (SIGTERM; on Windows Ctrl-Break and closing the console) no longer ends the
// process: it stores true in `*flag`, which must outlive the process. Call once.
void catchStopSignals(std::atomic<bool>* flag);

// The first stop request received since catchStopSignals, or None.
StopSignal stopSignalReceived();

}  // namespace platform
