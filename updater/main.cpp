// zephyr-update: the update run of the Zephyr patcher without its window, for
// servers and scheduled jobs.

#include <atomic>
#include <iostream>

#include "core/log.h"
#include "net/server_address.h"
#include "platform/console.h"
#include "platform/platform.h"
#include "update/startup_fetch.h"
#include "update/working_folder.h"
#include "update/update_lock.h"
#include "update/update_run.h"
#include "updater/console_view.h"
#include "updater/exit_status.h"
#include "updater/options.h"

namespace {

const char* const kProgram = "zephyr-update";

// Set from the signal handler; lives as long as the process.
std::atomic<bool> gStop{false};

int usageError(const std::string& problem) {
    std::cerr << kProgram << ": " << problem << "; try --help" << std::endl;
    return updater::kExitUsage;
}

// Enters the folder to update; returns 0 or the exit status of the failure.
int enterFolder(const std::string& folder) {
    if (!folder.empty()) {
        if (!platform::isDirectory(folder.c_str())) return usageError("no such folder '" + folder + "'");
        if (!platform::changeDirectory(folder.c_str())) {
            std::cerr << kProgram << ": cannot enter folder '" << folder << "'" << std::endl;
            return updater::kExitFailed;
        }
    }
    const TextString current = platform::currentDirectory();
    if (current.length() == 0 || !platform::isWritableDirectory(current)) {
        std::cerr << kProgram << ": cannot write in folder '"
                  << (folder.empty() ? std::string(current.c_str()) : folder) << "'" << std::endl;
        return updater::kExitFailed;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const updater::Options options = updater::parseOptions(argc, argv);
    switch (options.action) {
        case updater::Options::Action::Help:
            std::cout << updater::helpText(serverRoot().c_str());
            return updater::kExitUpToDate;
        case updater::Options::Action::Version:
            std::cout << kProgram << " " << ZEPHYR_UPDATE_VERSION << " (update server "
                      << serverRoot() << ")" << std::endl;
            return updater::kExitUpToDate;
        case updater::Options::Action::Usage:
            return usageError(options.problem);
        case updater::Options::Action::Update:
            break;
    }
    if (const int failed = enterFolder(options.folder)) return failed;

    platform::catchStopSignals(&gStop);
    updater::ConsoleView view(std::cout, std::cerr, platform::standardErrorIsTerminal(),
                              platform::standardOutputIsTerminal());
    setLogStream(&view.log());

    // The window's start-up fetch, then its worker's run, in this folder,
    // holding the folder's update lock from the first to the last step.
    const TextString folder = currentWorkingFolder();
    UpdateLock lock;
    startupFetch(updateBaseUrl(), folder, lock, view.log(), &gStop);
    int result = 1;
    if (!gStop.load()) result = runUpdate(updateBaseUrl(), folder, view, &gStop, &lock);
    lock.release();

    view.finish();
    setLogStream(nullptr);
    return updater::exitStatusOf(result, view.outdatedNoticeShown(), platform::stopSignalReceived());
}
