// The real main frame and its update worker against the loopback server,
// under the virtual display.

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/html/htmlwin.h>
#include <wx/statusbr.h>
#include <wx/weakref.h>

#include <chrono>
#include <sstream>
#include <string>

#include "app/patcher_frame.h"
#include "../app/frame_fixture.h"
#include "core/log.h"
#include "net/server_address.h"
#include "platform/platform.h"
#include "support/http_test_server.h"
#include "support/temp_dir.h"
#include "support/wx_test_support.h"
#include "update/update_lock.h"
#include "update/update_run.h"
#include "update/worker_control.h"

using namespace std::chrono_literals;

namespace {

using WorkerWindowTest = apptest::FrameFixture;

TEST_F(WorkerWindowTest, UpdateRunEndsWithFullGaugeDoneEnabledAndLastStatus) {
    work_.write("current.cfg", "1.0");
    server_.setFile("/f/readme.txt", "new\n");
    server_.setFile("/zephyr/1/serverconfig.cfg",
                    "OK\n\n1.1 v\n-5\nFILES\n1.1 " + server_.url("/f/readme.txt") + " docs\\readme.txt\n-5\n");

    PatcherFrame* frame = openFrame();
    ASSERT_TRUE(runFinished());

    EXPECT_EQ(1, frame->m_gauge->GetRange());
    EXPECT_EQ(1, frame->m_gauge->GetValue());
    EXPECT_EQ("Update completed!", status());
    EXPECT_NE(wxNOT_FOUND, gHtmlWindow->ToText().Find("Server news")) << "the fetched status page is shown";
    EXPECT_EQ("new\r\n", work_.read("docs/readme.txt"));
    EXPECT_EQ("1.1", work_.read("current.cfg"));
    EXPECT_NE(std::string::npos, log_.str().find("Congratulations, your ZP has been updated!\n"));
}

TEST_F(WorkerWindowTest, OutdatedClientSeesTheNoticeAndTheRunFinishes) {
    server_.setFile("/zephyr/1/serverconfig.cfg", "X\n\n1.1 v\n-5\n");
    testsupport::MessageBoxRecorder boxes;

    PatcherFrame* frame = openFrame();
    ASSERT_TRUE(runFinished());

    ASSERT_EQ(1u, boxes.seen().size());
    EXPECT_EQ(std::string(outdatedNoticeText().c_str()), boxes.seen()[0].message);
    EXPECT_EQ("Ack", boxes.seen()[0].caption);
    EXPECT_EQ(wxOK | wxICON_EXCLAMATION, boxes.seen()[0].style & (wxOK | wxCANCEL | wxYES_NO | wxICON_MASK));
    EXPECT_EQ(1, frame->m_gauge->GetValue());
    EXPECT_EQ("Done Config...", status());
}

TEST_F(WorkerWindowTest, FailedFetchLeavesTheWindowUnfinished) {
    server_.setFile("/zephyr/1/serverconfig.cfg", "gone", 404);

    PatcherFrame* frame = openFrame();
    EXPECT_TRUE(testsupport::processEventsUntil(
        [this] { return status() == "Could not get the server config!"; }, 10000ms));
    testsupport::processEventsFor(100ms);

    EXPECT_EQ(50, frame->m_gauge->GetValue());
    EXPECT_FALSE(frame->m_doneButton->IsEnabled());
}

// A second patcher in a folder where an update runs: it fetches and writes
// nothing, says so, and its window ends as after a failed fetch.
TEST_F(WorkerWindowTest, FolderWithAnUpdateRunningIsLeftAlone) {
    work_.write("current.cfg", "1.0");
    server_.setFile("/zephyr/1/serverconfig.cfg", "OK\n\n1.1 v\n-5\nFILES\n-5\n");
    UpdateLock otherRun;
    ASSERT_TRUE(otherRun.acquire(TextString(work_.path().c_str())));
    const auto before = work_.listAll();

    PatcherFrame* frame = openFrame();
    EXPECT_TRUE(testsupport::processEventsUntil([this] { return status() == "Update already running!"; }, 10000ms));
    testsupport::processEventsFor(100ms);

    EXPECT_EQ(50, frame->m_gauge->GetValue());
    EXPECT_FALSE(frame->m_doneButton->IsEnabled());
    EXPECT_EQ("*** Another update is running in this folder - please try again :/\n", log_.str());
    EXPECT_TRUE(server_.requests().empty());
    EXPECT_EQ(before, work_.listAll());
    EXPECT_EQ("1.0", work_.read("current.cfg"));
}

// Closing the frame in the middle of a slow download stops the worker and its
// transfer: the window goes at once, the old file stays, nothing is left over.
TEST_F(WorkerWindowTest, ClosingDuringADownloadStopsTheWorkerCleanly) {
    PatcherFrame* frame = openFrameDuringSlowDownload();
    ASSERT_NE(nullptr, frame);

    const auto start = std::chrono::steady_clock::now();
    wxCommandEvent cancel(wxEVT_BUTTON, PatcherFrame::ID_CLOSE);
    cancel.SetEventObject(frame->m_cancelButton);
    frame->m_cancelButton->GetEventHandler()->ProcessEvent(cancel);
    EXPECT_TRUE(testsupport::processEventsUntil([this] { return !frame_; }, 3000ms));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    testsupport::processEventsFor(300ms);  // late effects of the worker find no frame

    expectSlowDownloadAborted();
}

}  // namespace
