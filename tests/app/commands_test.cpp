// The frame's commands: closing, About, the wizard and its cancel note.

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/statusbr.h>
#include <wx/uiaction.h>
#include <wx/wizard.h>

#include <chrono>
#include <functional>
#include <regex>
#include <string>

#include "frame_fixture.h"
#include "support/wx_test_support.h"

using namespace std::chrono_literals;

namespace {

void click(wxWindow* control) {
    wxCommandEvent event(wxEVT_BUTTON, control->GetId());
    event.SetEventObject(control);
    control->ProcessWindowEvent(event);
}

void chooseMenu(wxFrame* frame, int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(frame);
    frame->ProcessWindowEvent(event);
}

wxString statusText(wxFrame* frame) { return frame->GetStatusBar()->GetStatusText(0); }

// Cancels every wizard that is shown modally, with its own Cancel button, and
// remembers its parent.
class WizardCanceller : public wxModalDialogHook {
public:
    WizardCanceller() { Register(); }
    ~WizardCanceller() override { Unregister(); }
    int shown = 0;
    wxWindow* parent = nullptr;

protected:
    int Enter(wxDialog* dialog) override {
        if (auto* wizard = dynamic_cast<wxWizard*>(dialog)) {
            ++shown;
            parent = wizard->GetParent();
            wizard->CallAfter([wizard] { click(wizard->FindWindow(wxID_CANCEL)); });
        }
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}
};

using CommandTest = apptest::FrameFixture;

TEST_F(CommandTest, EveryCloseCommandClosesTheFrame) {
    struct Way {
        const char* name;
        std::function<void(PatcherFrame*)> use;
    };
    const Way ways[] = {
        {"Cancel", [](PatcherFrame* f) { click(f->m_cancelButton); }},
        {"Done! :D, once enabled", [](PatcherFrame* f) {
             f->m_doneButton->Enable();
             click(f->m_doneButton);
         }},
        {"Go on the chat panel", [](PatcherFrame* f) {
             for (wxWindow* child : f->m_chatPanel->GetChildren())
                 if (child->GetLabel() == "Go")
                     click(child);
         }},
        {"File > Exit", [](PatcherFrame* f) { chooseMenu(f, PatcherFrame::ID_QUIT); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        way.use(openFrame());
        EXPECT_TRUE(frameClosed());
    }
}

// The window manager's close (a plain Close) goes through none of the frame's
// commands; the update worker must still stop before the process can end under
// it: its transfer aborted, the old file kept, no partial file left.
TEST_F(CommandTest, ClosingFromOutsideStopsTheWorkerToo) {
    PatcherFrame* frame = openFrameDuringSlowDownload();
    ASSERT_NE(nullptr, frame);

    frame->Close();
    ASSERT_TRUE(frameClosed());
    expectSlowDownloadAborted();
}

TEST_F(CommandTest, AboutShowsTheBoxAndLeavesTheFrameAsItWas) {
    PatcherFrame* frame = openSettledFrame();
    frame->SetStatusText("Downloading files...", 0);
    testsupport::MessageBoxRecorder boxes;
    chooseMenu(frame, PatcherFrame::ID_ABOUT);
    ASSERT_EQ(boxes.seen().size(), 1u);
    const testsupport::SeenMessageBox& box = boxes.seen()[0];
    EXPECT_EQ(box.caption, "About DEVov Launcher");
    EXPECT_EQ(box.parent, frame);
    EXPECT_EQ(box.style & (wxOK | wxCANCEL | wxYES_NO | wxICON_MASK), wxOK | wxICON_INFORMATION);
    // "Zephyr", then a copyright notice and a web address, each after a blank and four tabs.
    EXPECT_TRUE(std::regex_match(box.message, std::regex("Zephyr\n \t\t\t\t[^\n\t]+\n \t\t\t\t[^\n\t ]+")))
        << box.message;
    testsupport::processEventsFor(50ms);
    EXPECT_TRUE(frame_);
    EXPECT_EQ(statusText(frame), "Downloading files...");
}

TEST_F(CommandTest, WizardCancelEventWithAnyIdWritesTheNote) {
    PatcherFrame* frame = openSettledFrame();
    for (int id : {int(wxID_ANY), 0, 4711}) {
        SCOPED_TRACE(id);
        frame->SetStatusText("Downloading files...", 0);
        wxWizardEvent cancelled(wxEVT_WIZARD_CANCEL, id);
        frame->ProcessWindowEvent(cancelled);
        EXPECT_EQ(statusText(frame), "The wizard was cancelled.");
    }
    EXPECT_TRUE(frame_);
}

// The wizard command runs the wizard as a child of the frame; cancelling it
// leaves the note.
TEST_F(CommandTest, WizardCommandRunsTheWizardAndCancelLeavesTheNote) {
    PatcherFrame* frame = openSettledFrame();
    WizardCanceller canceller;
    frame->SetStatusText("Downloading files...", 0);
    chooseMenu(frame, PatcherFrame::ID_WIZARD);
    EXPECT_EQ(canceller.shown, 1);
    EXPECT_EQ(canceller.parent, frame);
    EXPECT_EQ(statusText(frame), "The wizard was cancelled.");
    EXPECT_TRUE(frame_);
}

// Real input through the display: the keys and a mouse click on "Cancel".
// These tests run alone, so no other window takes the input.
using RealInputTest = apptest::FrameFixture;

TEST_F(RealInputTest, KeysAndClicksReachTheCommands) {
    wxUIActionSimulator sim;
    auto pressOn = [&sim](wxWindow* window, int key, int modifiers) {
        const wxRect r = window->GetScreenRect();
        sim.MouseMove(r.x + r.width / 2, r.y + r.height / 2);
        testsupport::processEventsFor(50ms);
        window->SetFocus();
        testsupport::processEventsFor(50ms);
        sim.Char(key, modifiers);
    };

    PatcherFrame* frame = openSettledFrame();
    {
        testsupport::MessageBoxRecorder boxes;
        pressOn(frame->m_cancelButton, WXK_F1, wxMOD_NONE);
        EXPECT_TRUE(testsupport::processEventsUntil([&] { return !boxes.seen().empty(); }, 2000ms));
        ASSERT_EQ(boxes.seen().size(), 1u);
        EXPECT_EQ(boxes.seen()[0].caption, "About DEVov Launcher");
    }
    {
        WizardCanceller canceller;
        frame->SetStatusText("Downloading files...", 0);
        pressOn(frame->m_cancelButton, 'w', wxMOD_CONTROL);
        EXPECT_TRUE(testsupport::processEventsUntil([&] { return canceller.shown == 1; }, 2000ms));
        testsupport::processEventsFor(100ms);
        EXPECT_EQ(statusText(frame), "The wizard was cancelled.");
    }
    pressOn(frame->m_cancelButton, 'x', wxMOD_ALT);
    EXPECT_TRUE(frameClosed());

    frame = openFrame();
    testsupport::processEventsFor(150ms);
    const wxRect cancel = frame->m_cancelButton->GetScreenRect();
    sim.MouseMove(cancel.x + cancel.width / 2, cancel.y + cancel.height / 2);
    testsupport::processEventsFor(50ms);
    sim.MouseClick();
    EXPECT_TRUE(frameClosed());
}

}  // namespace
