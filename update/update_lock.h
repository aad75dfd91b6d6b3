#pragma once

#include "core/text_string.h"
#include "platform/platform.h"

// The lock that lets only one update run in a working folder at a time: an
// advisory lock on a lock file in the folder, which the system releases when
// the process ends, so a killed run never blocks the next one. Whoever starts
// a run takes it before the first file of the folder is touched and keeps it
// until the run has ended. Released on destruction; move-only.
class UpdateLock {
public:
    UpdateLock() = default;
    ~UpdateLock() { release(); }
    UpdateLock(UpdateLock&& other) noexcept;
    UpdateLock& operator=(UpdateLock&& other) noexcept;
    UpdateLock(const UpdateLock&) = delete;
    UpdateLock& operator=(const UpdateLock&) = delete;

    // Takes the lock of `folder` without waiting (releasing any lock held
    // before). False when another run holds it (busy() is then true) or the
    // lock file cannot be made (the folder is missing or read-only, say).
    bool acquire(const TextString& folder);
    bool held() const { return handle_ != platform::kNoLock; }
    // True when the last acquire failed because another run holds the lock.
    bool busy() const { return busy_; }
    // True when the last acquire was for `folder` (spelled with or without a
    // trailing separator).
    bool isFor(const TextString& folder) const;
    void release();

private:
    platform::LockHandle handle_ = platform::kNoLock;
    bool busy_ = false;
    TextString lockPath_;
};
