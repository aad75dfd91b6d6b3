#pragma once

// Support for tests that drive real windows under the (virtual) display.
// Link the target zephyr_wx_test_main: its main() answers --gtest_list_tests
// without touching the display, sets up one wxApp for the test binary, and
// installs an assert handler that fails the current test instead of opening a
// dialog.

#include <chrono>
#include <string>
#include <vector>

#include <wx/modalhook.h>

class wxWindow;

namespace testsupport {

struct SeenMessageBox {
    std::string message;
    std::string caption;
    long style = 0;
    // The top-level window the box belongs to, null for none: the toolkit
    // parents a box to the top-level window of the window it is given (a
    // wizard page's box belongs to the wizard), and a box given none to the
    // active window, if any. For comparison only: the window may be gone by
    // the time a test looks.
    const wxWindow* parent = nullptr;
};

// While alive, every wxMessageDialog (so every wxMessageBox) is answered at
// once with `answer` instead of being shown, and recorded. Other modal dialogs
// (a wizard, for instance) are shown as usual.
class MessageBoxRecorder : public wxModalDialogHook {
public:
    explicit MessageBoxRecorder(int answer = wxID_OK);
    ~MessageBoxRecorder() override;

    const std::vector<SeenMessageBox>& seen() const { return seen_; }
    void clear() { seen_.clear(); }

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog* dialog) override;

private:
    int answer_;
    std::vector<SeenMessageBox> seen_;
};

// Runs the event loop (pending events and idle handlers) for about `duration`.
void processEventsFor(std::chrono::milliseconds duration);
// Runs the event loop until `done()` is true or `timeout` passes; returns done().
template <typename Pred>
bool processEventsUntil(Pred done, std::chrono::milliseconds timeout);

}  // namespace testsupport

#include "wx_test_support_inl.h"
