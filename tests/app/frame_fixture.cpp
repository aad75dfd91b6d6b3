#include "frame_fixture.h"

#include "net/server_address.h"
#include "platform/platform.h"
#include "update/worker_control.h"
#include "support/wx_test_support.h"

using namespace std::chrono_literals;

namespace apptest {

std::string closedServerRoot() {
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

}  // namespace apptest
