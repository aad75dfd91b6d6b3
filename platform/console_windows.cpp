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

bool isWritableDirectory(const TextString& path) {
    if (!isDirectory(path)) return false;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) == 0;
}

void catchStopSignals(std::atomic<bool>* flag) {
    gStopFlag.store(flag);
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

StopSignal stopSignalReceived() { return static_cast<StopSignal>(gFirstSignal.load()); }

}  // namespace platform
