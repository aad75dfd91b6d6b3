/*
 * Wraps one platform file lock on the folder's update lock file: acquire drops any earlier handle,
 * remembers the lock path for isFor and sets busy only when the platform reports another holder.
 */
#include "update/update_lock.h"

#include <utility>

#include "core/own_files.h"

UpdateLock::UpdateLock(UpdateLock&& other) noexcept
    : handle_(std::exchange(other.handle_, platform::kNoLock)), busy_(other.busy_), lockPath_(other.lockPath_) {}

UpdateLock& UpdateLock::operator=(UpdateLock&& other) noexcept {
    if (this != &other) {
        release();
        handle_ = std::exchange(other.handle_, platform::kNoLock);
        busy_ = other.busy_;
        lockPath_ = other.lockPath_;
    }
    return *this;
}

bool UpdateLock::acquire(const TextString& folder) {
    release();
    // Reset first, so a kFailed result leaves busy false and callers can tell a missing or
    // read-only folder from a contended one.
    busy_ = false;
    lockPath_ = updateLockPath(folder);
    platform::LockHandle handle = platform::kNoLock;
    switch (platform::lockFile(lockPath_, handle)) {
        case platform::LockResult::kAcquired:
            handle_ = handle;
            return true;
        case platform::LockResult::kBusy:
            busy_ = true;
            return false;
        case platform::LockResult::kFailed:
            break;
    }
    return false;
}

void UpdateLock::release() {
    if (handle_ != platform::kNoLock) platform::unlockFile(std::exchange(handle_, platform::kNoLock));
}

bool UpdateLock::isFor(const TextString& folder) const {
    return lockPath_.length() > 0 && lockPath_ == updateLockPath(folder);
}
