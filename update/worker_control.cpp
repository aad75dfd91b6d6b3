/*
 * Keeps each registered worker's control in one process-wide list so the GUI thread can stop them
 * all: registerUpdateWorker adds it, markFinished wakes waiters and removes it, stopUpdateWorker
 * flags each one and waits for each under one shared deadline. requestStop takes the same mutex as
 * postUnlessStopped, so once it returns no post is running.
 */
#include "update/worker_control.h"

#include <algorithm>
#include <vector>

namespace {

struct Registry {
    std::mutex mutex;
    std::vector<std::shared_ptr<WorkerControl>> running;
};

// Never destroyed: a worker may still finish while the process exits.
Registry& registry() {
    static Registry* r = new Registry;
    return *r;
}

void forget(const WorkerControl* control) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.running.erase(std::remove_if(r.running.begin(), r.running.end(),
                                   [control](const std::shared_ptr<WorkerControl>& c) {
                                       return c.get() == control;
                                   }),
                    r.running.end());
}

}  // namespace

void WorkerControl::requestStop() {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_.store(true);
}

void WorkerControl::markFinished() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        finished_ = true;
    }
    finishedChanged_.notify_all();
    forget(this);
}

bool WorkerControl::waitFinished(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate makes an already finished worker return true at once and ignores spurious
    // wakeups.
    return finishedChanged_.wait_for(lock, timeout, [this] { return finished_; });
}

std::shared_ptr<WorkerControl> registerUpdateWorker() {
    auto control = std::make_shared<WorkerControl>();
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.running.push_back(control);
    return control;
}

void stopUpdateWorker() {
    std::vector<std::shared_ptr<WorkerControl>> workers;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        // Copied so the stop requests and waits run without the registry mutex, which markFinished
        // needs to remove itself.
        workers = r.running;
    }
    for (auto& worker : workers) worker->requestStop();
    // One deadline for all: if the first of two workers takes 1000 ms, the second is waited for at
    // most 500 ms.
    const auto deadline = std::chrono::steady_clock::now() + kWorkerStopWait;
    for (auto& worker : workers) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        worker->waitFinished(std::max(left, std::chrono::milliseconds(0)));
    }
}
