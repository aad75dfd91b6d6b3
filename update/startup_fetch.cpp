/*
 * Takes the folder's update lock unless this lock already holds that folder's, then fetches the
 * server files only while holding it; every failure except a busy lock prints the failed-fetch
 * line.
 */
#include "update/startup_fetch.h"

#include "net/fetch.h"
#include "platform/platform.h"

bool startupFetch(const TextString& baseUrl, const TextString& folder, UpdateLock& lock, std::ostream& log,
                  const std::atomic<bool>* stop) {
    const bool usable = folder.length() > 0 && platform::isUsableFolderName(folder);
    if (usable && !(lock.held() && lock.isFor(folder))) lock.acquire(folder);
    if (usable && !lock.held() && lock.busy()) return false;
    if (usable && lock.held() && fetchConfigAndStatus(baseUrl, folder, log, stop)) {
        log << "Config file downloaded!" << std::endl;
        return true;
    }
    log << "*** There was an error getting the config file - sorry :/" << std::endl;
    return false;
}
