#pragma once

// The hand-shake between the GUI thread and an update worker: a stop flag that
// aborts the worker's transfer, a gate that lets the worker post to the window
// only while no stop has been asked for, and the worker's end. No toolkit type
// appears here.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

class WorkerControl {
public:
    const std::atomic<bool>* stopFlag() const { return &stop_; }
    bool stopRequested() const { return stop_.load(); }

    // Runs `post` unless a stop has been asked for; a stop asked for meanwhile
    // waits until `post` has returned. Keep `post` short and non-blocking.
    template <typename Post>
    bool postUnlessStopped(Post&& post) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stop_.load()) return false;
        post();
        return true;
    }

    // After this returns, no post of this worker runs any more.
    void requestStop();
    // Called by the worker when its run is over (or by its owner when it never ran).
    void markFinished();
    bool waitFinished(std::chrono::milliseconds timeout);

private:
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable finishedChanged_;
    bool finished_ = false;
};

// A control for a new worker, known to stopUpdateWorker() until it finishes.
std::shared_ptr<WorkerControl> registerUpdateWorker();

// How long stopUpdateWorker() waits for running workers to end.
constexpr std::chrono::milliseconds kWorkerStopWait{1500};

// Asks a running update worker to stop, aborts its transfer (removing the
// temporary file, leaving the target as it was) and waits until it has ended,
// kWorkerStopWait at most. Does nothing when no worker runs. GUI thread only.
void stopUpdateWorker();
