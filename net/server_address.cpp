/*
 * Keeps the server root in one string built on first use and guarded by one mutex, so readers get
 * copies while tests may replace it.
 */
#include "net/server_address.h"

#include <mutex>

namespace {
std::mutex gRootMutex;
TextString& rootStorage() {
    static TextString root(ZEPHYR_SERVER_ROOT);
    return root;
}
}  // namespace

TextString serverRoot() {
    std::lock_guard<std::mutex> lock(gRootMutex);
    // The copy is made before the lock is released.
    return rootStorage();
}

void setServerRootForTesting(const TextString& root) {
    std::lock_guard<std::mutex> lock(gRootMutex);
    rootStorage() = root;
}

TextString updateBaseUrl() { return serverRoot() + "/zephyr/1/"; }
TextString listingBaseUrl() { return serverRoot() + "/zephyr/"; }
