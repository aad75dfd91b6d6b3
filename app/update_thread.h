#pragma once

#include <memory>

#include <wx/thread.h>

class FrameUpdateView;
class PatcherFrame;
class WorkerControl;

// The update worker: a detached thread that performs one update run for the
// main frame and deletes itself when the run is over. Create it on the GUI
// thread; stopUpdateWorker() stops it.
class UpdateThread : public wxThread {
public:
    explicit UpdateThread(PatcherFrame* frame);
    ~UpdateThread() override;

protected:
    void OnExit() override {}
    ExitCode Entry() override;

private:
    PatcherFrame* frame;  // not owned; reached only through the view
    std::shared_ptr<WorkerControl> control_;
    std::unique_ptr<FrameUpdateView> view_;
};
