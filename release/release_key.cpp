/*
 * Keeps the release public key in one process-wide string, set from the build on first use and
 * replaceable by tests, with reads and writes under one mutex.
 */
#include "release/release_key.h"

#include <mutex>

namespace release {

namespace {
std::mutex gKeyMutex;
std::string& keyStorage() {
    static std::string key(ZEPHYR_RELEASE_KEY);
    return key;
}
}  // namespace

std::string releaseKey() {
    std::lock_guard<std::mutex> lock(gKeyMutex);
    return keyStorage();
}

void setReleaseKeyForTesting(const std::string& key) {
    std::lock_guard<std::mutex> lock(gKeyMutex);
    keyStorage() = key;
}

}  // namespace release
