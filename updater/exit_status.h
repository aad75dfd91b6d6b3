#pragma once

#include "platform/console.h"

namespace updater {

constexpr int kExitUpToDate = 0;  // up to date, or updated
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitInterrupted = 130;  // as shells report a program ended by SIGINT

// The exit status of a run: `runResult` is runUpdate's, `outdated` whether the
// server declared this client outdated (nothing could be checked or fetched),
// `signal` the stop request received while it ran.
inline int exitStatusOf(int runResult, bool outdated, platform::StopSignal signal) {
    if (signal == platform::StopSignal::Interrupt) return kExitInterrupted;
    if (signal == platform::StopSignal::Terminate) return kExitFailed;
    if (runResult != 0 || outdated) return kExitFailed;
    return kExitUpToDate;
}

}  // namespace updater
