/*
 * Event pumping and message box capture for window tests. pumpEventsOnce dispatches what is
 * pending at one moment. MessageBoxRecorder hooks every modal dialog for its lifetime, answering
 * and recording the message boxes among them.
 */
#include "support/wx_test_support.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/msgdlg.h>

namespace testsupport {

namespace detail {

void pumpEventsOnce()
{
    // Without an active loop, only wx's own queued events and idle handlers run.
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) {
        // Bounded, so a window that keeps repainting cannot hold the test here.
        for (int i = 0; i < 1000 && loop->Pending(); ++i)
            loop->Dispatch();
    }
    if (wxTheApp) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
    }
}

}  // namespace detail

MessageBoxRecorder::MessageBoxRecorder(int answer) : answer_(answer)
{
    Register();
}

MessageBoxRecorder::~MessageBoxRecorder()
{
    Unregister();
}

int MessageBoxRecorder::Enter(wxDialog* dialog)
{
    auto* box = dynamic_cast<wxMessageDialogBase*>(dialog);
    // Returning wxID_NONE lets a dialog that is not a message box be shown as usual.
    if (box == nullptr)
        return wxID_NONE;
    SeenMessageBox seen;
    seen.message = std::string(box->GetMessage().utf8_str());
    seen.caption = std::string(box->GetCaption().utf8_str());
    seen.style = box->GetMessageDialogStyle();
    seen.parent = dialog->GetParent();
    seen_.push_back(seen);
    return answer_;
}

void MessageBoxRecorder::Exit(wxDialog*) {}

void processEventsFor(std::chrono::milliseconds duration)
{
    // The predicate is never true, so this runs until the timeout.
    processEventsUntil([] { return false; }, duration);
}

}  // namespace testsupport
