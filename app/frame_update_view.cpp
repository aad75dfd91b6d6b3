#include "app/frame_update_view.h"

#include <chrono>
#include <istream>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/html/htmlwin.h>
#include <wx/msgdlg.h>
#include <wx/thread.h>
#include <wx/weakref.h>

#include "app/patcher_frame.h"
#include "app/status_page_check.h"
#include "app/status_page_view.h"
#include "platform/platform.h"

// The frame as the GUI thread sees it. A weak reference may only be made,
// read and released on the GUI thread, so the worker passes this object
// around by shared pointer and never looks inside.
struct FrameUpdateView::Link {
    explicit Link(PatcherFrame* frame) : frame(frame) {}

    // The frame when it can still be drawn on; null once it is gone or
    // scheduled for destruction.
    PatcherFrame* live() const {
        PatcherFrame* f = frame.get();
        if (f == nullptr || f->IsBeingDeleted() || (wxTheApp && wxTheApp->IsScheduledForDestruction(f)))
            return nullptr;
        return f;
    }

    wxWeakRef<PatcherFrame> frame;
};

namespace {

std::string bytes(const TextString& text) { return std::string(text.c_str(), static_cast<std::size_t>(text.length())); }

// Texts from the server are UTF-8 as a rule; other bytes are shown one
// character each rather than dropped.
wxString toDisplay(const std::string& text) {
    wxString shown = wxString::FromUTF8(text.c_str(), text.size());
    if (shown.empty() && !text.empty()) shown = wxString(text.c_str(), wxConvISO8859_1, text.size());
    return shown;
}

}  // namespace

FrameUpdateView::FrameUpdateView(PatcherFrame* frame, std::shared_ptr<WorkerControl> control)
    : link_(std::make_shared<Link>(frame)), control_(std::move(control)) {}

FrameUpdateView::~FrameUpdateView() {
    if (wxThread::IsMain()) return;
    // Hand the last reference to the GUI thread, which alone may release the
    // weak reference inside. After a stop the application is ending and may
    // take no more calls: the link is then left, not released off-thread.
    auto* last = new std::shared_ptr<Link>(std::move(link_));
    control_->postUnlessStopped([last] { wxTheApp->CallAfter([last] { delete last; }); });
}

template <typename Effect>
void FrameUpdateView::post(Effect effect) {
    std::shared_ptr<Link> link = link_;
    control_->postUnlessStopped([&] {
        wxTheApp->CallAfter([link, effect] {
            if (PatcherFrame* frame = link->live()) effect(*frame);
        });
    });
}

void FrameUpdateView::setStatus(const TextString& text) {
    post([text = bytes(text)](PatcherFrame& frame) { frame.SetStatusText(toDisplay(text), 0); });
}

void FrameUpdateView::setGaugeRange(int range) {
    post([range](PatcherFrame& frame) { frame.m_gauge->SetRange(range); });
}

void FrameUpdateView::setGaugeValue(int value) {
    post([value](PatcherFrame& frame) { frame.m_gauge->SetValue(value); });
}

void FrameUpdateView::enableDone() {
    post([](PatcherFrame& frame) { frame.m_doneButton->Enable(true); });
}

void FrameUpdateView::redraw() {
    post([](PatcherFrame& frame) { frame.Refresh(true, nullptr); });
}

void FrameUpdateView::showStatusPage(const TextString& fullPath) {
    // Read and checked here on the worker's thread; the GUI thread only lays
    // out a page that passed the check.
    std::string page;
    bool safe = false;
    if (std::unique_ptr<std::istream> in = platform::openTextInput(fullPath)) {
        const StatusPageLimits limits;
        page.resize(limits.maxBytes + 1);
        in->read(&page[0], static_cast<std::streamsize>(page.size()));
        page.resize(static_cast<std::size_t>(in->gcount()));
        safe = statusPageIsSafe(page, limits);
    }
    if (!safe) page.clear();
    post([page = std::move(page), safe](PatcherFrame& frame) {
        // The frame's own status page view, found by its window name.
        auto* view = dynamic_cast<StatusPageView*>(wxWindow::FindWindowByName("htmlWindow", &frame));
        if (view != nullptr) view->ShowPage(page, safe);
    });
}

void FrameUpdateView::showOutdatedNotice(const TextString& message) {
    // Set when the posted notice has run or been dropped unrun: the signal
    // fires when the last copy of the effect goes away.
    auto dismissed = std::make_shared<std::atomic<bool>>(false);
    {
        std::shared_ptr<void> signal(nullptr, [dismissed](void*) { dismissed->store(true); });
        post([signal, text = bytes(message)](PatcherFrame&) {
            wxMessageBox(toDisplay(text), "Ack", wxOK | wxICON_EXCLAMATION);
        });
    }
    while (!dismissed->load() && !control_->stopRequested())
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}
