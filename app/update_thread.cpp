/*
 * Runs one update on a detached thread. The constructor builds the view on the GUI thread. The run
 * ends by freeing the lock and the view, then marking the worker finished.
 */
#include "app/update_thread.h"

#include <utility>

#include "app/frame_update_view.h"
#include "net/server_address.h"
#include "platform/platform.h"
#include "update/update_run.h"
#include "update/working_folder.h"
#include "update/worker_control.h"

UpdateThread::UpdateThread(PatcherFrame* frame, UpdateLock lock)
    : wxThread(wxTHREAD_DETACHED),
      frame(frame),
      control_(registerUpdateWorker()),
      view_(new FrameUpdateView(frame, control_)),
      lock_(std::move(lock)) {}

// Also covers a thread that never ran: nobody is left waiting for it.
UpdateThread::~UpdateThread() { control_->markFinished(); }

wxThread::ExitCode UpdateThread::Entry() {
    runUpdate(updateBaseUrl(), currentWorkingFolder(), *view_, control_->stopFlag(), &lock_);
    lock_.release();
    // Destroying the view here, off the GUI thread, makes it hand its frame link over to the GUI
    // thread.
    view_.reset();
    control_->markFinished();
    return 0;
}
