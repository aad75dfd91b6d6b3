#pragma once

// A main frame built in a temporary working folder against a loopback update
// server (or a closed port), with the running log captured.

#include <gtest/gtest.h>

#include <wx/weakref.h>

#include <memory>
#include <sstream>
#include <string>

#include "app/patcher_frame.h"
#include "core/log.h"
#include "core/text_string.h"
#include "support/http_test_server.h"
#include "support/temp_dir.h"

namespace apptest {

// A server root where nothing listens: the port of a server that was stopped.
std::string closedServerRoot();

class FrameFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // serverUp false points the program at a closed port. The frame starts its
    // update worker as usual.
    PatcherFrame* openFrame(bool serverUp = true);
    // A frame whose update worker has been stopped and whose queued effects have
    // been applied: nothing changes it any more but the test.
    PatcherFrame* openSettledFrame();
    // Processes events until the frame is gone; false when it is still alive.
    bool frameClosed();
    // Processes events until the update run has enabled "Done! :D".
    bool runFinished();
    // Status field 0 of the open frame.
    std::string status() const;

    // A frame whose worker is in the middle of a slow download that would
    // replace maps/big.bsp ("the old map") and record version 1.1 over 1.0;
    // null when the download did not get going.
    PatcherFrame* openFrameDuringSlowDownload();
    // After the frame closed during that download: the transfer was aborted,
    // the old file and current.cfg are as they were, no partial file is left.
    void expectSlowDownloadAborted();
    static std::string bigMapPart();

    testsupport::TempDir work_;
    testsupport::HttpTestServer server_;
    std::ostringstream log_;
    wxWeakRef<PatcherFrame> frame_;

private:
    TextString previousDir_;
    TextString previousRoot_;
};

}  // namespace apptest
