#include "update/update_lock.h"

#include <utility>

#include "core/own_files.h"

UpdateLock::UpdateLock(UpdateLock&& other) noexcept
    : handle_(std::exchange(other.handle_, platform::kNoLock)), busy_(other.busy_) {}

UpdateLock& UpdateLock::operator=(UpdateLock&& other) noexcept {
    if (this != &other) {
        release();
        handle_ = std::exchange(other.handle_, platform::kNoLock);
        busy_ = other.busy_;
    }
    return *this;
}

bool UpdateLock::acquire(const TextString& folder) {
    release();
    busy_ = false;
    platform::LockHandle handle = platform::kNoLock;
    switch (platform::lockFile(updateLockPath(folder), handle)) {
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
