// Windows side of the command-line helpers.

#include "platform/console.h"

#include <windows.h>

#include <io.h>

#include "platform/platform.h"

namespace platform {

namespace {

std::atomic<std::atomic<bool>*> gStopFlag{nullptr};
std::atomic<int> gFirstSignal{0};  // a StopSignal value

BOOL WINAPI onConsoleEvent(DWORD event) {
    const StopSignal kind = event == CTRL_C_EVENT ? StopSignal::Interrupt : StopSignal::Terminate;
    int none = 0;
    gFirstSignal.compare_exchange_strong(none, static_cast<int>(kind));
    std::atomic<bool>* flag = gStopFlag.load();
    if (flag != nullptr) flag->store(true);
    // Closing the console ends the process when this returns; until then the
    // run has the usual time to stop.
    return TRUE;
}

}  // namespace

bool standardErrorIsTerminal() { return _isatty(_fileno(stderr)) != 0; }
bool standardOutputIsTerminal() { return _isatty(_fileno(stdout)) != 0; }

// Windows does not honour the read-only attribute on folders (Explorer sets it
// on customised ones), so it says nothing about writing there. What the access
// rules allow shows only when a file is made: an update run that cannot take
// its lock file touches nothing and fails.
bool isWritableDirectory(const TextString& path) { return isDirectory(path); }

void catchStopSignals(std::atomic<bool>* flag) {
    gStopFlag.store(flag);
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

StopSignal stopSignalReceived() { return static_cast<StopSignal>(gFirstSignal.load()); }

}  // namespace platform
