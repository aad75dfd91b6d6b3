#pragma once

#include <memory>

#include <wx/thread.h>

#include "update/update_lock.h"

class FrameUpdateView;
class PatcherFrame;
class WorkerControl;

// The update worker: a detached thread that performs one update run for the
// main frame and deletes itself when the run is over. Create it on the GUI
// thread; stopUpdateWorker() stops it. It takes over the working folder's
// update lock that the frame took for its start-up fetch and holds it until
// the run is over.
class UpdateThread : public wxThread {
public:
    UpdateThread(PatcherFrame* frame, UpdateLock lock);
    ~UpdateThread() override;

protected:
    void OnExit() override {}
    ExitCode Entry() override;

private:
    PatcherFrame* frame;  // not owned; reached only through the view
    std::shared_ptr<WorkerControl> control_;
    std::unique_ptr<FrameUpdateView> view_;
    UpdateLock lock_;
};
