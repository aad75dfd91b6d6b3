/*
 * Test fixture that runs the patcher frame against a local HTTP test server from a scratch working
 * directory. SetUp saves the current directory and server root, moves into the scratch directory
 * and serves a configuration with nothing to update. TearDown stops the worker, destroys any open
 * frame and restores what SetUp changed. The open helpers point the server root at the test server
 * or at a closed one before creating a frame. The wait helpers pump events until a condition holds
 * or a timeout passes.
 */
#include "frame_fixture.h"

#include <wx/button.h>
#include <wx/statusbr.h>

#include "core/own_files.h"
#include "net/server_address.h"
#include "platform/platform.h"
#include "update/worker_control.h"
#include "support/wx_test_support.h"

using namespace std::chrono_literals;

namespace apptest {

std::string closedServerRoot() {
    // The server is destroyed when this returns, so the URL names a server that is gone.
    testsupport::HttpTestServer stopped;
    return stopped.url("");
}

void FrameFixture::SetUp() {
    previousDir_ = platform::currentDirectory();
    previousRoot_ = serverRoot();
    ASSERT_TRUE(platform::changeDirectory(work_.path().c_str()));
    // A configuration without versions: a worker that reads it has nothing to do.
    server_.setFile("/zephyr/1/serverconfig.cfg", "OK\nWelcome\n-5\n-\n-5\n");
    server_.setFile("/zephyr/1/status.html", "<html><body>Server news</body></html>\n");
    setLogStream(&log_);
}

void FrameFixture::TearDown() {
    // The worker writes to log_, which goes away with the fixture.
    stopUpdateWorker();
    if (frame_) {
        frame_->Destroy();
        // Destroy does not delete the frame at once, so events are pumped for up to 2 s until
        // frame_ reads empty.
        testsupport::processEventsUntil([this] { return !frame_; }, 2000ms);
    }
    setLogStream(nullptr);
    setServerRootForTesting(previousRoot_);
    platform::changeDirectory(previousDir_);
}

PatcherFrame* FrameFixture::openFrame(bool serverUp) {
    setServerRootForTesting(serverUp ? server_.url("").c_str() : closedServerRoot().c_str());
    auto* frame = new PatcherFrame("Zephyr BETA");
    frame_ = frame;
    return frame;
}

PatcherFrame* FrameFixture::openSettledFrame() {
    PatcherFrame* frame = openFrame();
    stopUpdateWorker();
    testsupport::processEventsFor(100ms);
    return frame;
}

bool FrameFixture::frameClosed() {
    return testsupport::processEventsUntil([this] { return !frame_; }, 3000ms);
}

bool FrameFixture::runFinished() {
    return testsupport::processEventsUntil([this] { return frame_ && frame_->m_doneButton->IsEnabled(); },
                                           10000ms);
}

std::string FrameFixture::status() const { return frame_->GetStatusBar()->GetStatusText(0).utf8_string(); }

PatcherFrame* FrameFixture::openFrameDuringSlowDownload() {
    work_.write("current.cfg", "1.0");
    work_.write("maps/big.bsp", "the old map");
    server_.setTrickle("/f/big", std::string(400000, 'b'), 1000, 20ms);
    server_.setFile("/zephyr/1/serverconfig.cfg",
                    "OK\n\n1.1 v\n-5\nFILES\n1.1 " + server_.url("/f/big") + " maps\\big.bsp\n-5\n");
    PatcherFrame* frame = openFrame();
    // Returns null unless the part file grows past 2000 bytes within 10 s, so callers know the
    // worker is mid-download.
    const bool downloading = testsupport::processEventsUntil(
        [this] { return work_.read(bigMapPart()).size() > 2000; }, 10000ms);
    return downloading ? frame : nullptr;
}

// The part file that stands in for the big map while it downloads.
std::string FrameFixture::bigMapPart() { return partFilePath("maps/big.bsp").c_str(); }

void FrameFixture::expectSlowDownloadAborted() {
    EXPECT_FALSE(work_.exists(bigMapPart())) << "the worker still runs";
    EXPECT_EQ("the old map", work_.read("maps/big.bsp"));
    EXPECT_EQ("1.0", work_.read("current.cfg"));
    EXPECT_NE(std::string::npos, log_.str().find("   Finished! ERROR=42\n")) << log_.str();
}

}  // namespace apptest
