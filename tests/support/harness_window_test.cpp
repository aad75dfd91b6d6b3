// The window test main and helpers: message boxes are answered and recorded,
// a failed wx check fails the test instead of hanging, events get processed.

#include "support/wx_test_support.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/weakref.h>

#include <thread>

using namespace std::chrono_literals;
using testsupport::MessageBoxRecorder;

// While the recorder exists, wxMessageBox returns its answer at once, wxOK by default, and each
// call is stored in seen().
TEST(MessageBoxRecorderTest, AnswersAtOnceAndRecordsEachBox)
{
    MessageBoxRecorder okBoxes;
    EXPECT_EQ(wxMessageBox("Could not reach the server", "Ack", wxOK | wxICON_EXCLAMATION), wxOK);
    EXPECT_EQ(wxMessageBox("Second"), wxOK);
    ASSERT_EQ(okBoxes.seen().size(), 2u);
    EXPECT_EQ(okBoxes.seen()[0].message, "Could not reach the server");
    EXPECT_EQ(okBoxes.seen()[0].caption, "Ack");
    // Masked so that only the flags passed here are compared, and any other style bits do not
    // matter.
    EXPECT_EQ(okBoxes.seen()[0].style & (wxOK | wxICON_EXCLAMATION), wxOK | wxICON_EXCLAMATION);
    EXPECT_EQ(okBoxes.seen()[1].message, "Second");
}

TEST(MessageBoxRecorderTest, GivesTheChosenAnswer)
{
    // The recorder is given the dialog id wxID_NO, and wxMessageBox reports it as its own return
    // value wxNO.
    MessageBoxRecorder noBoxes(wxID_NO);
    EXPECT_EQ(wxMessageBox("Update now?", "Question", wxYES_NO), wxNO);
    ASSERT_EQ(noBoxes.seen().size(), 1u);
    EXPECT_EQ(noBoxes.seen()[0].style & wxYES_NO, wxYES_NO);
}

TEST(MessageBoxRecorderTest, LetsOtherDialogsRun)
{
    MessageBoxRecorder boxes;
    wxDialog dialog(nullptr, wxID_ANY, "Plain dialog");
    // CallAfter runs EndModal from inside the modal loop, so ShowModal returns wxID_APPLY; the
    // recorder leaves the plain dialog alone.
    dialog.CallAfter([&dialog] { dialog.EndModal(wxID_APPLY); });
    EXPECT_EQ(dialog.ShowModal(), wxID_APPLY);
    EXPECT_TRUE(boxes.seen().empty());
}

TEST(WxTestMainTest, FailedWxCheckFailsTheTest)
{
    // The wx check failure has to become a nonfatal gtest failure carrying its message, rather
    // than an assert dialog that would block.
    EXPECT_NONFATAL_FAILURE(wxFAIL_MSG("deliberate check failure"), "deliberate check failure");
    // The ON_ALL_THREADS form is needed because this failure is raised on a worker thread.
    EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(std::thread([] { wxFAIL_MSG("failure on a worker"); }).join(),
                                           "failure on a worker");
}

TEST(ProcessEventsTest, RunsCallsQueuedFromAWorkerAndDeferredDestruction)
{
    bool ran = false;
    // A call queued from a worker runs only when the main thread processes events, which
    // processEventsUntil does until the flag is set.
    std::thread([&ran] { wxTheApp->CallAfter([&ran] { ran = true; }); }).join();
    EXPECT_TRUE(testsupport::processEventsUntil([&ran] { return ran; }, 2000ms));

    auto* frame = new wxFrame(nullptr, wxID_ANY, "Short-lived");
    frame->Show();
    wxWeakRef<wxFrame> alive(frame);
    // Destroy defers the deletion until events are processed; the weak reference becomes null once
    // the frame is actually deleted.
    frame->Destroy();
    EXPECT_TRUE(testsupport::processEventsUntil([&alive] { return !alive; }, 2000ms));
}

TEST(ProcessEventsTest, GivesUpAtTheTimeout)
{
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(testsupport::processEventsUntil([] { return false; }, 100ms));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, 100ms);
    // The loop must return soon after the 100 ms limit rather than at some much later point.
    EXPECT_LT(took, 1000ms);
}
