// POSIX side of the command-line helpers.

#include "platform/console.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>

#include "platform/platform.h"

namespace platform {

namespace {

// Held as an atomic pointer so the signal handler reads it with a lock-free load; null until
// catchStopSignals stores the caller's flag.
std::atomic<std::atomic<bool>*> gStopFlag{nullptr};
// Zero until the first SIGINT or SIGTERM arrives; later signals never change it.
std::atomic<int> gFirstSignal{0};

static_assert(std::atomic<bool>::is_always_lock_free, "the stop flag is set from a signal handler");
static_assert(std::atomic<int>::is_always_lock_free, "the signal is recorded from a signal handler");

// Only lock-free atomic stores: safe in a signal handler.
extern "C" void onStopSignal(int signal) {
    int none = 0;
    // Succeeds only while the value is still zero, so the first signal wins: SIGINT followed by
    // SIGTERM still reports Interrupt.
    gFirstSignal.compare_exchange_strong(none, signal);
    std::atomic<bool>* flag = gStopFlag.load();
    if (flag != nullptr) flag->store(true);
}

}  // namespace

bool standardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }
bool standardOutputIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

bool isWritableDirectory(const TextString& path) {
    // Search permission (X_OK) is checked with write permission, since creating a file in a folder
    // needs both.
    return isDirectory(path) && ::access(nativePath(path).c_str(), W_OK | X_OK) == 0;
}

void catchStopSignals(std::atomic<bool>* flag) {
    gStopFlag.store(flag);
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    // SA_RESETHAND is not set, so the handler stays installed and a second Ctrl-C is caught too
    // instead of ending the process.
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // Restart interrupted reads and writes: the flag is polled, not waited on.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

StopSignal stopSignalReceived() {
    // Zero, or any value other than the two caught signals, maps to None.
    switch (gFirstSignal.load()) {
        case SIGINT: return StopSignal::Interrupt;
        case SIGTERM: return StopSignal::Terminate;
        default: return StopSignal::None;
    }
}

}  // namespace platform
