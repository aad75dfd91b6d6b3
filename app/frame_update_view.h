#pragma once

#include <memory>

#include "update/update_view.h"
#include "update/worker_control.h"

class PatcherFrame;

// The main frame's side of the update view. Each call, made on the worker's
// thread, is carried to the GUI thread and carried out there in the order of
// the calls; it is dropped once the frame is gone (or being destroyed) and
// once a stop of the worker has been asked for. Construct it on the GUI thread.
class FrameUpdateView : public UpdateView {
public:
    FrameUpdateView(PatcherFrame* frame, std::shared_ptr<WorkerControl> control);
    ~FrameUpdateView() override;
    FrameUpdateView(const FrameUpdateView&) = delete;
    FrameUpdateView& operator=(const FrameUpdateView&) = delete;

    void setStatus(const TextString& text) override;
    void setGaugeRange(int range) override;
    void setGaugeValue(int value) override;
    void enableDone() override;
    void redraw() override;
    void showStatusPage(const TextString& fullPath) override;
    // Shows the message box (caption "Ack") and waits until it is dismissed,
    // the frame is gone, or a stop is asked for.
    void showOutdatedNotice(const TextString& message) override;

    struct Link;

private:
    template <typename Effect>
    void post(Effect effect);

    std::shared_ptr<Link> link_;  // read and released on the GUI thread only
    std::shared_ptr<WorkerControl> control_;
};
